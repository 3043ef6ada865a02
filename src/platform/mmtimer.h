// The multimedia timer facility: one-shot timer events, each armed with a delay in milliseconds and a
// callback that runs on the facility's own timer thread when the delay has passed.
//
// On the real clock the timer thread sleeps on the monotonic clock to absolute deadlines. On the
// virtual clock (platform/clock.h) an event fires when virtual time reaches its due time: whoever
// moves the virtual clock returns only after the timer thread has run every callback that became due,
// so a test that advances the clock sees the callbacks' effects at once. On a driven clock the driver
// runs the due callbacks itself, within its advance and on its own thread, so that advancing costs no
// hand-over between threads; events armed there wait for the driver's next advance.
#pragma once
#include <cstdint>

// Whether the system offers timer capabilities at all. Tests simulate a system that has none.
bool PLAT_timeravailable();
void PLAT_settimeravailable(bool available);

// Asks for (and gives back) a timer resolution of ms milliseconds; false when the system can't
// give it.
bool PLAT_timerbeginperiod(uint32_t ms);
void PLAT_timerendperiod(uint32_t ms);

using PlatTimerCallback = void (*)(void* context);
// Arms a one-shot event that calls callback(context) after delayms; its id (never 0), or 0 when the
// system refuses (no timer capabilities, no callback, too many pending events, no timer thread).
uint32_t PLAT_timersetevent(uint32_t delayms, PlatTimerCallback callback, void* context);
// Disarms a pending event; false when it is not pending (it has fired, or never existed). A callback
// that is already running is not waited for.
bool PLAT_timerkillevent(uint32_t id);
// The number of events armed and not yet fired.
uint32_t PLAT_timerpending();
