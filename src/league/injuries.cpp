#include "league/injuries.h"

#include "league/players.h"

#include <cstring>

// PLACEHOLDER: only the availability queries and the emptying of the slots before a match; no
// injury rolls, durations, reports, replacement ids or season list (INJ_toteams brings in no
// season injuries).

static uint16_t slotplayer(const uint8_t* slot) { return uint16_t(slot[0] | slot[1] << 8); }  // -1 empty

static bool injuredin(const TeamRecord& team, uint16_t id)
{
    for (const uint8_t* slot : team.injuries)
        if (slotplayer(slot) == id && slot[3] != INJSTATE_HEALED)
            return true;
    return false;
}

int INJ_available(int side, int row)
{
    const TeamRecord* team = TEAM_data(side);
    if (!team || row < 0 || row >= ROSTER_SLOTS)
        return 1;
    uint16_t id = team->ids[row];
    if (id == PLAYERID_NONE)
        return 1;
    return injuredin(*team, id) ? 0 : 1;
}

bool INJ_playeravailable(uint16_t id)
{
    if (id == PLAYERID_NONE)
        return true;
    for (int side = 0; side < 2; side++) {
        const TeamRecord* team = TEAM_data(side);
        if (team && injuredin(*team, id))
            return false;
    }
    return true;
}

void INJ_toteams()
{
    for (int side = 0; side < 2; side++)
        if (TeamRecord* team = TEAM_data(side))
            std::memset(team->injuries, 0xFF, sizeof team->injuries);
}
