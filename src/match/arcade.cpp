#include "match/arcade.h"

// PLACEHOLDER: no arcade rating boost: the player keeps the ratings he was put on with.
void ARCADE_boostratings(int, int) {}

int ARCADE_stepallowed(const AssignmentCommand& step) { return (step.code & 0x7F) == 62 ? 0 : 1; }
