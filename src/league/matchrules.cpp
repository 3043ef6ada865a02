#include "league/matchrules.h"

// The match's state reset switches streaks on for a fresh match. Nothing reads the switch: the
// streaks themselves are given to the game teams' player copies when the front end sets up a match.
static bool streakson;

void STREAK_enable(bool on) { streakson = on; }
