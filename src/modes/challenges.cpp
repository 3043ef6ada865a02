#include "modes/challenges.h"

// PLACEHOLDER: no challenges: no texts to open, tracking is off and nothing unlocks.

void CHAL_opentext() {}
void CHAL_closetext() {}
bool CHAL_isenabled() { return false; }
void CHAL_closebox() {}
void CHAL_checkunlocks() {}
// PLACEHOLDER: no challenge is ever completed, so nothing is announced; no points table or texts.
int32_t CHAL_nextcompleted(int32_t*, int32_t) { return 100; }
int32_t CHAL_getlevelvalue(int32_t, int32_t) { return 0; }
const char* CHAL_getentry(int32_t) { return ""; }
