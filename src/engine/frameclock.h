// Display start-up and the 60 Hz frame clock.
#pragma once
#include <cstdint>

// Ticks elapsed in the last frame; per-frame code scales by it.
extern int32_t frameticks;
// The tick count noted at the last frame.
extern uint32_t framelasttick;
// Whole 60 Hz frames since the clock started.
extern int32_t framecounter;

void inithardware();
void shutdownhardware();
// Reads the frame clock and restarts the elapsed-tick count.
uint32_t readframeclock();
