// The end-of-game winner presentation: the milestone scene when a user's team passed its milestone
// value during the game, the champions' scene after a user's season final.
#pragma once
#include <cstdint>

enum : int32_t { WINNERSTATE_MILESTONE = 1, WINNERSTATE_CHAMPIONS = 2, WINNERSTATE_NONE = 3, WINNERSTATE_LOST = 4 };
constexpr int32_t WINNER_MILESTONE = 1457;

// No scene (state 3): when the display is set up for a match.
void WINNER_setstate();
int32_t WINNER_getstate();
// The statistics' report of a user team's milestone value crossing 1457: the team and value kept,
// state 1 above it, else 4.
void WINNER_setresult(int32_t team, int32_t value);
int32_t WINNER_team();
const char* WINNER_valuetext();
// The scene the ended game (game phase 8) shows: the milestone's (state 1), the champions' (2) after
// a season final (week 20) with a user's controller and a winner, else none (0).
int32_t WINNER_scene();
bool WINNER_champions(bool usercontroller, int32_t score0, int32_t score1, int32_t entrymode, int32_t week);
constexpr int32_t WINNER_FINALWEEK = 20;
// At the match's end: shows the chosen scene; the champions' scene sets state 2.
void WINNER_run();
