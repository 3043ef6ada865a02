#include "assign/slotflags.h"

// The slot flags of a player's on-field slot choose his touchdown celebration. No play gives a slot
// any flags, so every scorer answers 0 and gets no celebration choice.

uint32_t PLAY_slotflags(const PlayerRec*) { return 0; }
