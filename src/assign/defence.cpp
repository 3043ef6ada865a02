#include "assign/assign.h"

// PLACEHOLDER: the defence's per-play state (orders, roles, coverage pairings, zone boxes) and its live
// re-evaluations are not built; it registers no snapshot regions; no kicker is named.

void ASSIGND_registerstate() {}

PlayerRec* ASSIGND_playkicker() { return nullptr; }
void ASSIGND_update() {}
