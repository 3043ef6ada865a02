// The headless scoreboard: with no window the match reports itself on standard output, one line per
// score and per period end, and a box score when it ends.
#pragma once
#include <cstdio>
#include <string>

// Forgets the last scores and period (at the match start).
void SCORE_reset();
// Once per frame: prints the scores and period ends since the last call.
void SCORE_frame();
// The final box score, ending with the "FINAL" line.
void SCORE_final();
// The box score as text (what SCORE_final prints).
std::string SCORE_boxscore();
// Where the lines go: standard output, or a test's stream; null turns the board off.
void SCORE_setoutput(FILE* out);
