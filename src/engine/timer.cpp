#include "engine/timer.h"

#include "platform/mmtimer.h"

// PLACEHOLDER: no tick thread, fraction accumulator or system tasks yet; the timer counts as running
// when the platform grants a timer.
static uint32_t timerrate;

void TIMER_start(uint32_t rate) {
    TIMER_stop();
    if (rate < 1 || rate > 10000) rate = 100;
    timerrate = PLAT_timeravailable() ? rate : 0;
}

void TIMER_stop() { timerrate = 0; }

uint32_t TIMER_rate() { return timerrate; }
