// Challenge services that the play's ruling calls and that later work builds.
#pragma once
#include <cstdint>

void CHAL_evaluate(int32_t moment, int32_t a, int32_t b, int32_t c);
