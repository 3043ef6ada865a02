// Practice services that the result reads and that later work builds.
#pragma once
#include <cstdint>

// 1 while practice plays on from where the last play ended.
uint8_t PRACTICE_playon();
// The practice start spot (x, y).
void PRACTICE_startspot(int32_t spot[2]);
