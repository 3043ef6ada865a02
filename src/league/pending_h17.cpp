#include "league/gamestats.h"
#include "league/penalties.h"

// PLACEHOLDER: the team's pass-attempt counters by zone are not kept.
void STAT_incteam(int, int) {}

// PLACEHOLDER: a throw-away is never checked for intentional grounding.
void PEN_spot(PlayerRec*) {}
