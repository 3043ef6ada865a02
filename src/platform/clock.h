// The platform clock: every piece of time the game sees comes through here, so tests can swap the
// real monotonic clock for a virtual one and run timers, waits and pacing deterministically.
#pragma once
#include <cstdint>

// Milliseconds on a monotonic clock, 32 bits, wrapping like the system tick count it stands for.
uint32_t PLAT_millis();
// Sleeps for ms milliseconds; 0 gives up the rest of the time slice.
void PLAT_sleep(uint32_t ms);

// Makes the real monotonic clock run rate (1 to 64) times faster for every reader and every wait
// (sleeps, timed waits, socket waits, the timer thread), so that tests of two processes cover minutes
// of network time in seconds. Virtual clocks are not affected. The clock goes on from where it stands,
// and threads reading it meanwhile see it move forward only.
void PLAT_setclockrate(uint32_t rate);
uint32_t PLAT_clockrate();
// Real nanoseconds a wait of ms platform milliseconds takes at the clock rate.
int64_t PLAT_scaledwaitns(uint32_t ms);

// Wrap-safe comparison of two 32-bit millisecond times: true once now is at or past due.
inline bool PLAT_timereached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }
// Milliseconds from then to now, wrap-safe.
inline uint32_t PLAT_elapsed(uint32_t now, uint32_t then) { return now - then; }

// Virtual clock for tests: time starts at start and moves only when advanced, or when somebody sleeps
// (a sleep of n ms moves it by max(n, sleepstep)), so a loop of zero-length sleeps still reaches its
// deadline. PLAT_userealclock puts the monotonic clock back.
void PLAT_usevirtualclock(uint32_t start, uint32_t sleepstep);
void PLAT_advanceclock(uint32_t ms);
void PLAT_userealclock();
bool PLAT_isvirtualclock();

// Called (outside any clock state) whenever the virtual clock moves or the clock is switched, so
// that timers waiting on virtual time can look again. One hook; null removes it.
using PlatClockHook = void (*)();
void PLAT_setclockhook(PlatClockHook hook);

// Driven virtual clock, for headless runs that never wait for real time: it starts at start and only
// the driver (the thread that called PLAT_driveclock) moves it, by its sleeps and advances; advances
// from other threads are ignored. A sleep on any other thread waits until virtual time reaches its
// end, and each advance returns only after every sleeper it woke has gone back to sleep or ended, so
// those threads run at the same virtual times on every run. PLAT_userealclock ends it and wakes them.
void PLAT_usedrivenclock(uint32_t start);
void PLAT_driveclock();
bool PLAT_isdrivenclock();
// Threads now waiting for virtual time on a driven clock.
int PLAT_clocksleepers();
// True on the thread that drives a driven clock.
bool PLAT_isclockdriver();

// Driven routines: work that a thread would do between sleeps on a driven clock, run by the driver
// itself at the virtual times those sleeps would end, so an advance hands nothing over to another
// thread. The routine gets the virtual time and returns its next sleep in ms. Each advance first
// wakes the sleeping threads that are due, then runs the routines that are due (earliest due first,
// each at most once), then calls the clock hook. A routine that sleeps moves the clock without
// running routines. Adding fails unless the clock is driven; every switch of the clock drops them.
using PlatClockRoutine = uint32_t (*)(void* context, uint32_t now);
bool PLAT_addclockroutine(PlatClockRoutine routine, void* context, uint32_t delayms);
// Drops the routine and returns once it is not running (at once when called from the routine).
void PLAT_removeclockroutine(PlatClockRoutine routine, void* context);
// Sleeps in real time whatever the clock, and never moves a virtual one: for waits on another
// thread's work (file transfers, loads), which take the same real time on any clock.
void PLAT_realsleep(uint32_t ms);

// The local calendar date (month 1-12, day 1-31); a fixed date set with PLAT_fixdate is given
// instead while one is set (month 0 goes back to the real date), so tests can pin it.
void PLAT_localdate(int* month, int* day);
void PLAT_fixdate(int month, int day);
