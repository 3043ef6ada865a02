// What the tournament tree screen does with a bracket, for the tests and fuzzers while no screen
// reaches it: start a tournament, then game by game take the current game with both teams played
// by the computer, simulate it to final and record it.
#pragma once
#include <cstdint>

// A tournament of `teamcount` teams in the season slot, the season's services connected; `teams`
// (null: teams 0..) names the league team of each participant.
void TOURNDRV_start(int teamcount, const uint8_t* teams);
// The current game simulated to final and recorded; false when the bracket has no game left.
bool TOURNDRV_game();
// Games until the final is decided (at most `limit`); the number of games played.
int TOURNDRV_run(int limit);
// The final's winning slot, 255 while undecided.
int TOURNDRV_champion();
