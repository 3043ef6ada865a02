#include "match/arcade.h"

// PLACEHOLDER: no arcade effects: no effect slots, highlight or rating boosts (a player keeps the
// ratings he was put on with).

void ARCADE_init() {}
void ARCADE_free() {}
void ARCADE_frame() {}
void ARCADE_boostratings(int, int) {}

int ARCADE_stepallowed(const AssignmentCommand& step) { return (step.code & 0x7F) == 62 ? 0 : 1; }
