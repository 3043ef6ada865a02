#include "league/gamestats.h"

#include "league/players.h"

#include <cstring>

// PLACEHOLDER: no statistics accounting: the game lines are cleared, no season block is attached
// and no play leaves a yards word.

void STAT_clearplayers()
{
    for (int side = 0; side < 2; side++) {
        TeamRecord* team = TEAM_data(side);
        std::memset(team->stats, 0, sizeof team->stats);
    }
}

void STAT_attachseason(int32_t) {}
void STAT_detachseason() {}
int32_t STAT_afterplayyards() { return 0; }
