// The arcade rules' services to the league and the assignment code.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

// Raises the ratings of a player put on the field under arcade rules.
void ARCADE_boostratings(int side, int slot);
// 0 for a step the arcade rules drop from play scripts (code 62, parked off the field), else 1.
int ARCADE_stepallowed(const AssignmentCommand& step);
