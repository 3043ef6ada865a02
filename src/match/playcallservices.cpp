#include "match/playcallservices.h"
