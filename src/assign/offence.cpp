#include "assign/assign.h"

// PLACEHOLDER: the offence's per-play state (receiver list, reads, run hole) is not built and
// registers no snapshot region.

void ASSIGNO_registerstate() {}
