// Arcade extras: the effect slots of arcade rules and their per-step run, the rating boost of a
// player put on the field and the steps the arcade rules drop from play scripts.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

void ARCADE_init();
void ARCADE_free();
// Every match step under arcade rules.
void ARCADE_frame();
// Raises the ratings of a player put on the field under arcade rules.
void ARCADE_boostratings(int side, int slot);
// 0 for a step the arcade rules drop from play scripts (code 62, parked off the field), else 1.
int ARCADE_stepallowed(const AssignmentCommand& step);
