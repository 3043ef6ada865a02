// The multimedia timer that ticks at a fixed rate (100 Hz in this program) on a high-priority
// thread, and the table of system tasks that run on the game thread whenever it passes a service
// point and the timer has ticked.
#pragma once
#include <cstdint>

// Stops the timer, then starts it at the rate (below 1 or above 10000: 100 Hz). The outcome shows in
// TIMER_rate: 0 when the timer could not start (no timer capabilities, a rate above 1000 Hz, no timer
// thread or resolution, or no tick within the start-up wait).
void TIMER_start(uint32_t rate);
void TIMER_stop();
// The running rate in Hz, 0 while the timer does not run.
uint32_t TIMER_rate();
// The tick counter system tasks use as their clock.
uint32_t TIMER_ticks();
// The due time of the next tick, in milliseconds on the platform clock.
uint32_t TIMER_due();

using SystemTask = uint32_t (*)(void* argument, uint32_t late);
// Adds a task that runs every interval ticks, the first time delay ticks from now; a routine already
// in the table gets its interval and due time replaced. The table holds 16 tasks.
void addsystemtask(SystemTask routine, uint32_t interval, uint32_t delay);
// Runs the due system tasks once per timer tick; the OR of their results, 0 when the timer has not
// ticked since the last run.
uint32_t runsystemtasks(void* argument);
