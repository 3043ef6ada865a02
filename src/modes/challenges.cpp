#include "modes/challenges.h"

// PLACEHOLDER: no challenges: no texts to open, tracking is off and nothing unlocks.

void CHAL_opentext() {}
void CHAL_closetext() {}
bool CHAL_isenabled() { return false; }
void CHAL_closebox() {}
void CHAL_checkunlocks() {}
