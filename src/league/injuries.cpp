#include "league/injuries.h"

#include "league/players.h"

// PLACEHOLDER: only the availability query; no injury rolls, durations, reports, replacement ids
// or season list.

int INJ_available(int side, int row)
{
    const TeamRecord* team = TEAM_data(side);
    if (!team || row < 0 || row >= ROSTER_SLOTS)
        return 1;
    uint16_t id = team->ids[row];
    if (id == PLAYERID_NONE)
        return 1;
    for (const uint8_t* slot : team->injuries) {
        uint16_t injured = uint16_t(slot[0] | slot[1] << 8);   // signed 16-bit id, -1 empty
        if (injured == id && slot[3] != INJSTATE_HEALED)
            return 0;
    }
    return 1;
}
