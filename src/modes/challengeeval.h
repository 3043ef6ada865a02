// Challenge evaluation as the match calls it: moment 1 after each play result, 2 at the end of the
// game, 4 when the game's result has been recorded in its mode.
#pragma once
#include <cstdint>

enum : int32_t { CHALMOMENT_PLAY = 1, CHALMOMENT_GAMEEND = 2, CHALMOMENT_RESULT = 4 };

void CHAL_evaluate(int32_t moment, int32_t x, int32_t y);
