#include "modes/challenges.h"

// PLACEHOLDER: no challenges: no texts to open and tracking is off.

void CHAL_opentext() {}
void CHAL_closetext() {}
bool CHAL_isenabled() { return false; }
void CHAL_closebox() {}
