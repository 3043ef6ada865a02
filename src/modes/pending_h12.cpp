#include "modes/pending_h12.h"

// PLACEHOLDER: no challenges: they are never enabled and nothing is evaluated.

bool CHAL_isenabled() { return false; }
void CHAL_evaluate(int32_t, int32_t, int32_t, int32_t) {}
