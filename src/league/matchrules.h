// What the league switches for a match: injuries on or off, penalty levels and the penalty state,
// the teams' injury slots and the hot and cold streaks.
#pragma once
#include <cstdint>

void INJ_setenabled(bool on);
bool INJ_enabled();
// Empties both game teams' injury slots.
void INJ_clearteams();
void PEN_setlevel(int32_t kind, int32_t level);
// The penalty state of a new match or period: no flag, nothing enforced.
void PEN_resetstate();
void STREAK_enable(bool on);
