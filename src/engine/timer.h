// The multimedia timer that ticks at a fixed rate on a high-priority thread.
#pragma once
#include <cstdint>

void TIMER_start(uint32_t rate);
void TIMER_stop();
// The running rate in Hz, 0 while the timer does not run.
uint32_t TIMER_rate();
