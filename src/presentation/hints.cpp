#include "presentation/hints.h"

// PLACEHOLDER: no hints are shown.

void HINT_update() {}
bool HINT_allowed() { return false; }
void HINT_request(int32_t) {}
