#include "assign/pending_h12.h"

// PLACEHOLDER: no offensive per-player state to reset, no defender ranking and no slot flags.

void ASSIGNO_resetall() {}
void ASSIGND_rankbydistance() {}
uint32_t PLAY_slotflags(const PlayerRec*) { return 0; }
