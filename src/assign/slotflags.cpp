#include "assign/slotflags.h"

// PLACEHOLDER: no slot flags.

uint32_t PLAY_slotflags(const PlayerRec*) { return 0; }
