#include "league/matchrules.h"

#include "league/players.h"

#include <cstring>

// PLACEHOLDER: the switches are kept but nothing reads them yet: no injury rolls, penalty calls or
// streaks follow them.

static bool injurieson = true;
static uint8_t penaltylevels[19];
static bool streakson;

void INJ_setenabled(bool on) { injurieson = on; }
bool INJ_enabled() { return injurieson; }

void INJ_clearteams()
{
    for (int side = 0; side < 2; side++)
        std::memset(TEAM_data(side)->injuries, 0, sizeof TEAM_data(side)->injuries);
}

void PEN_setlevel(int32_t kind, int32_t level)
{
    if (kind >= 0 && kind < int32_t(sizeof penaltylevels))
        penaltylevels[kind] = uint8_t(level);
}

void PEN_resetstate() {}
void STREAK_enable(bool on) { streakson = on; }
