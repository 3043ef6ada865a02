#include "league/statistics.h"

#include "league/gameteams.h"
#include "league/players.h"

// PLACEHOLDER: no statistics blocks or records: no season statistics are attached (mode 3), the
// previous mode is not kept, players are listed in id order and every value is 0.

uint16_t STAT_mode() { return STATMODE_NONE; }

bool STAT_istournament() { return STAT_mode() == STATMODE_TOURNAMENT; }

bool STAT_seasonkept()
{
    uint16_t mode = STAT_mode();
    return mode == STATMODE_SEASON || mode == STATMODE_TOURNAMENT || mode == STATMODE_FANTASY;
}

uint16_t STAT_nextlisted(uint16_t id)
{
    if (id == PLAYERID_NONE)
        return 0;
    return id + 1 < LEAGUE_PLAYERS ? uint16_t(id + 1) : PLAYERID_NONE;
}

void STAT_moveplayer(uint16_t, uint16_t, uint16_t) {}

void STAT_swapplayers(int, int, int, int) {}

void STAT_clearplayer(int, int) {}

int32_t STAT_categoryvalue(uint16_t, int, bool) { return 0; }

const uint8_t* STAT_seasonblock(uint32_t* size)
{
    if (size)
        *size = 0;
    return nullptr;
}

void STAT_attachseason(int32_t) {}
void STAT_detachseason() {}
int32_t STAT_afterplayyards() { return 0; }
