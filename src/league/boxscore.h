// Box scores: every season game's two game teams kept in the season save's "GSTT" block (22 weeks
// of 16 games), so a past game can be loaded back into the game teams.
#pragma once
#include <cstdint>

static constexpr uint32_t GSTT_SIZE = 1193984;
static constexpr int GSTT_WEEKS = 22;
static constexpr int GSTT_GAMES = 16;
static constexpr uint32_t GSTT_GAMESIZE = 3392;
static constexpr uint32_t GSTT_SIDESIZE = 1696;
static constexpr uint32_t GSTT_RECORDS = 110;    // offset of the 55 compact records in a side
static constexpr uint32_t GSTT_TOTALS = 1650;    // offset of the 23 team words in a side

// Byte offset of a game in the block; 0xFFFFFFFF outside the 22 x 16 games.
uint32_t GSTT_offset(int week, int game);
// Writes both game teams at (week, game) and re-sums the block; nothing outside the block.
void GSTT_store(int week, int game);
// Reads a stored game back into both game teams (their team ids set first).
bool GSTT_load(int week, int game);
