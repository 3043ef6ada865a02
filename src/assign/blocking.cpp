#include "assign/steproutines.h"

// PLACEHOLDER: the run, pass and lead blocking steps are not built: each such step ends at once, so the
// figure falls through to the next queued step.

int16_t ASSIGNO_runblockstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_passblockstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_leadblockstart(PlayerRec*) { return 1; }

#include "assign/offence.h"

// PLACEHOLDER: no block contest runs, no blocker can engage at once, and no lineman angle test passes.
void ASSIGNO_blockcontest(PlayerRec*) {}
bool ASSIGNO_canengage(PlayerRec*) { return false; }
bool ASSIGNO_linemanangle(PlayerRec*, PlayerRec*) { return false; }
