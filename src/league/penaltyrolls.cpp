#include "league/penaltyrolls.h"

// PLACEHOLDER: no penalty levels or rolls: every penalty is off, none is called and no flag
// is ever pending.

int32_t PEN_level(int32_t) { return 0; }
int32_t PEN_roll(int32_t, PlayerRec*, int32_t, int32_t) { return 0; }
bool PEN_flagpending() { return false; }
void PEN_checkcontact(PlayerRec*) {}
void PEN_checkall() {}
