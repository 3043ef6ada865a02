#include "match/matchinput.h"

// PLACEHOLDER: the controller lists are not built from the controller set-up: no controller is in
// play until the match input reads the set-up.

uint8_t ctrlactive[12] = {CTRLLIST_END};
uint8_t ctrlside[16];
