#include "match/resultservices.h"

// PLACEHOLDER: the called-play word is only stored.
uint32_t calledplay = 0xFFFF;
