// The end-of-game winner presentation.
#pragma once
#include <cstdint>

void WINNER_run();
// The presentation's state word: 1 asks for the winner clip after the match.
int32_t WINNER_getstate();
