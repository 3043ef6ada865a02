#include "assign/assign.h"

// PLACEHOLDER: the offence's per-play state (receiver list, reads, run hole), its live updates, block
// contests and per-player reset are not built; it registers no snapshot region.

void ASSIGNO_registerstate() {}
void ASSIGNO_updateblocks() {}
void ASSIGNO_update() {}
void ASSIGNO_resetall() {}
