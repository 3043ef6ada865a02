#include "modes/challengeeval.h"

// PLACEHOLDER: no challenges are evaluated.

void CHAL_evaluate(int32_t, int32_t, int32_t, int32_t) {}
