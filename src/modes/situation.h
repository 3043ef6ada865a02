// Situation games as the match starts them.
#pragma once
#include <cstdint>

constexpr int SITUATION_RECORDSIZE = 27;

// Copies the stored situation record (24 bytes and 3 more).
void SITU_copy(uint8_t* out);
// Starts a situation-mode game from the stored situation.
void SITU_startgame();
// The number of situation games in the current run.
int32_t SITU_count();
