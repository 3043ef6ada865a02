// Statistics: the statistics mode word, and the season and career records that follow players
// through trades, releases and signings.
#pragma once
#include <cstdint>

// The statistics mode word (STATMODE_* of gameteams.h).
uint16_t STAT_mode();
// Tournament statistics are in force.
bool STAT_istournament();
// Season statistics are kept: the season block is attached (modes season, tournament and fantasy
// league).
bool STAT_seasonkept();
// The next listed player id after `id` (0xFFFF starts), 0xFFFF after the last.
uint16_t STAT_nextlisted(uint16_t id);
// A player's season and career records follow him to another team row (team 255: no team).
void STAT_moveplayer(uint16_t id, uint16_t team, uint16_t row);
// Two players' season records change places (league slot and roster row of each).
void STAT_swapplayers(int slota, int rowa, int slotb, int rowb);
// Clears the season and career records of a league slot's roster row.
void STAT_clearplayer(int slot, int row);
// A player's value in one statistic category, from his career totals with `career`, else from
// the game's.
int32_t STAT_categoryvalue(uint16_t id, int category, bool career);
// The attached season statistics block "STAT" and its size; null (size 0) when none is attached.
const uint8_t* STAT_seasonblock(uint32_t* size);
// Attaches the season statistics for the mode (0: a match starts), and detaches them.
void STAT_attachseason(int32_t mode);
void STAT_detachseason();
// The yards word the per-play statistics keep after a play.
int32_t STAT_afterplayyards();
