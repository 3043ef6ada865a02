// The season's week: users' games marked, the computer's games simulated and their scores revealed
// period by period, final games counted in the standings, the week closed and the play-off games of
// the next built; and the calendar date and kick-off time of every game.
#pragma once
#include <cstdint>

struct ScheduleEntry;

// Period scores of the current week's 16 games: byte (period - 1) x 2 + side, periods 1-5.
extern uint8_t SeasonPeriodScores[16][10];

void SEAS_markusergames(int team);
void SEAS_markallweeks(int team);
void SEAS_setuserteam(int slot, int flag);
int SEAS_gamesinweek(int week);
// One step of game n of the current week (six steps take a computer game to final).
void SEAS_simgame(int n);
// Simulates the computer games that kick off before the users' next game; the users' games of the
// week still unplayed (the next one copied to out).
int SEAS_simunplayed(ScheduleEntry* out, int preferred);
void SEAS_closeweek();
void SEAS_endweek();
void SEAS_clearweek();
int SEAS_teamwins(int team, int first, int last);
int SEAS_countwins(int team, int first, int last);
bool SEAS_teamplaysthisweek(int team, int* game);
// The winner of a game: the first team with the higher first score, else the second.
int SEAS_winner(const ScheduleEntry& e);
const char* SEAS_datetext(int week, int game);
const char* SEAS_kickofftime(int week, int game);
