#include "league/matchrules.h"

// PLACEHOLDER: the switch is kept but nothing reads it yet: no streaks follow it.

static bool streakson;

void STREAK_enable(bool on) { streakson = on; }
