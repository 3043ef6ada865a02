// The play-by-play text log of simulated games of human-coached franchise teams: the simulator hands
// it every text; it writes them to "FranchNN.txt" (the season week) only while a log is open.
#pragma once
#include <cstdint>

struct SimContext;

// Opens the log of the week for the game (6-byte schedule entry).
void AISTAT_openlog(const uint8_t* game, int week);
void AISTAT_closelog();
bool AISTAT_logopen();
// The box score of a finished game.
void AISTAT_boxscore(const SimContext& ctx);
// A fixed text piece ("First down. ", "\n" at a change of possession, ...).
void AISTAT_logtext(const char* text);
// "word of n yards. "
void AISTAT_logyards(const char* word, int yards);
// "kind by first[ to second]. " with the players' names; a negative slot is no player.
void AISTAT_logplayers(const char* kind, int side, int first, int side2, int second);
// The situation line after each play.
void AISTAT_logsituation(const SimContext& ctx);
// The injury line of an injury slot just filled on game team `side`.
void AISTAT_loginjury(int side, int slot);
