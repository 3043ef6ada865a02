#include "assign/pending_h12.h"

// PLACEHOLDER: no defender ranking and no slot flags.

void ASSIGND_rankbydistance() {}
uint32_t PLAY_slotflags(const PlayerRec*) { return 0; }
