// Hints to the user during play.
#pragma once
#include <cstdint>

void HINT_update();
// Whether a hint may be shown now.
bool HINT_allowed();
// Asks for hint n.
void HINT_request(int32_t hint);
