/*
 * Storage for the two descriptor pointers, both null from program start.
 */
#include "match/matchsnap.h"

SnapDesc* matchsnapdesc[2];
