// Injuries: the four injury slots of each game team.
#pragma once
#include <cstdint>

// An injury slot's state byte: pending (duration not rolled yet) and healed.
static constexpr uint8_t INJSTATE_PENDING = 0xE0;
static constexpr uint8_t INJSTATE_HEALED = 0x80;

// 1 when the player in roster row `row` of game team `side` can play (in no injury slot of his
// team, or healed there), 0 when injured. A side or row that names no player gives 1.
int INJ_available(int side, int row);
// Whether the player with that id can play: false while he holds an injury slot of either game
// team that is not healed.
bool INJ_playeravailable(uint16_t id);
// Before a match: empties both game teams' injury slots, then brings in the season's injuries of
// their players.
void INJ_toteams();
