#include "menus/fantasy.h"

#include "modes/seasonrec.h"

int FAN_teamcount()
{
    if (!FAN_active())
        return 0;
    int count = FantasyRecord[FANREC_TEAMCOUNT];
    return count == 8 || count == 16 ? count : 0;
}

int FAN_regularweeks()
{
    switch (FAN_teamcount()) {
    case 8: return 6;
    case 16: return 10;
    default: return -1;
    }
}

int FAN_playoffteams() { return FAN_regularweeks(); }

int FAN_playoffslot(int week)
{
    const int teams = FAN_teamcount();
    if (!teams)
        return 0;
    const int regular = FAN_regularweeks();
    if (week < regular)
        return teams / 2;
    // The rounds after the round-robin: 16 teams play quarter-finals, semi-finals and a final, 8
    // teams semi-finals and a final.
    int games = teams == 16 ? 4 : 2;
    for (int round = week - regular; round > 0 && games > 1; round--)
        games /= 2;
    return games;
}

int FAN_team(int slot)
{
    if (slot < 0 || slot >= FAN_teamcount())
        return -1;
    const uint8_t* id = FantasyRecord + FANREC_TEAMIDS + 2 * slot;
    return id[0] | id[1] << 8;
}

// PLACEHOLDER: no fantasy league play (hub, draft, week steps): the standings stay as loaded.
void FAN_standings() {}

// PLACEHOLDER: no fantasy league play-off step: the pairings are saved as they stand.
void FAN_playoffs() {}
