#include "league/putplayer.h"

#include "league/players.h"

// PLACEHOLDER: only the on-field slot map is written; no adjusted rating copy into the on-field
// player record, no model description, no noise draws.

void SUB_putplayer(int side, int place, int rosterslot)
{
    TeamRecord* team = TEAM_data(side);
    if (!team || place < 0 || place >= 11 || rosterslot < 0 || rosterslot >= ROSTER_SLOTS)
        return;
    team->onfield[place] = int16_t(rosterslot);
}
