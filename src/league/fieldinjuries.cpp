#include "league/fieldinjuries.h"

// PLACEHOLDER: no injuries on the field: nobody is injured, hits roll nothing and the injured
// player's step ends at once.

int32_t INJ_onfield(const PlayerRec*) { return 0; }
void INJ_rolltackle(PlayerRec*) {}
int16_t INJ_step(PlayerRec*) { return 1; }
