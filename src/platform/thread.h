// Threads, re-entrant locks and events: the stand-ins for the system's threads, critical sections and
// event objects.
#pragma once
#include <cstdint>
#include <mutex>

// ---- threads ----

// A thread routine takes its argument and returns the thread's result.
using PlatThreadRoutine = uint32_t (*)(void* arg);
struct PlatThread;

// Starts a thread and returns once it runs (the start latch): by then PLAT_threadid gives its id.
// Null when the system cannot make another thread.
PlatThread* PLAT_startthread(PlatThreadRoutine routine, void* arg);
// Waits for the thread's end, frees the handle and returns the routine's result.
uint32_t PLAT_jointhread(PlatThread* thread);

// Ids are unique for the life of the process and never 0, so 0 can mean "no thread".
uint64_t PLAT_threadid(const PlatThread* thread);
uint64_t PLAT_currentthreadid();

enum : int {
    PLAT_PRIORITY_NORMAL = 0,
    PLAT_PRIORITY_ABOVENORMAL = 1,
    PLAT_PRIORITY_HIGHEST = 2,
};
// A hint: applied as a nice value when the system allows it, otherwise ignored. Null means the
// calling thread.
void PLAT_setthreadpriority(PlatThread* thread, int priority);

// ---- re-entrant locks (critical sections) ----

// The owning thread may enter again; it must leave as often as it entered.
struct PlatLock {
    std::recursive_mutex mutex;
};
void PLAT_enterlock(PlatLock& lock);
void PLAT_leavelock(PlatLock& lock);
bool PLAT_tryenterlock(PlatLock& lock);

// ---- events ----

// An auto-reset event releases one waiter per set and resets itself; a manual-reset event stays set,
// releasing every waiter, until it is reset. A pulse releases the waiters that are waiting at that
// moment (all of them on a manual-reset event, one on an auto-reset event) and leaves the event
// reset; with nobody waiting it does nothing. A waiter that has begun waiting is never missed.
struct PlatEvent;
PlatEvent* PLAT_createevent(bool manualreset, bool initiallyset);
// Nobody may be waiting on the event any more.
void PLAT_deleteevent(PlatEvent* event);
void PLAT_setevent(PlatEvent* event);
void PLAT_resetevent(PlatEvent* event);
void PLAT_pulseevent(PlatEvent* event);

constexpr uint32_t PLAT_INFINITE = 0xFFFFFFFFu;
constexpr int PLAT_WAITTIMEOUT = -1;

// Waits until the event releases the caller: 0, or PLAT_WAITTIMEOUT after timeoutms.
//
// Time-outs are measured on the platform clock. Under the virtual clock the wait ends when the
// virtual clock reaches the deadline or when the same span has passed in real time, whichever comes
// first: a test that moves the clock sees its time-outs at once, and a wait never hangs because
// nothing moves the clock. PLAT_INFINITE waits for ever; 0 only tests.
int PLAT_waitevent(PlatEvent* event, uint32_t timeoutms);
// Waits until any of the events releases the caller and returns its index (the lowest one when
// several are set already), or PLAT_WAITTIMEOUT. Only that one event is consumed.
int PLAT_waitany(PlatEvent* const* events, int count, uint32_t timeoutms);
// How many threads are waiting on the event now (tests use it to know a waiter has begun).
int PLAT_eventwaiters(PlatEvent* event);
