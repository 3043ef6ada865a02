#include "platform/thread.h"

#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <new>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

// ---- threads ----

struct PlatThread {
    std::thread thread;
    PlatThreadRoutine routine = nullptr;
    void* arg = nullptr;
    uint32_t result = 0;
    uint64_t id = 0;
    pid_t tid = 0;
    std::mutex latchmutex;
    std::condition_variable latch;
    bool started = false;
};

static std::atomic<uint64_t> nextthreadid{1};
static thread_local uint64_t currentid = 0;

uint64_t PLAT_currentthreadid() {
    if (currentid == 0) currentid = nextthreadid.fetch_add(1, std::memory_order_relaxed);
    return currentid;
}

static void threadentry(PlatThread* thread) {
    {
        std::lock_guard<std::mutex> hold(thread->latchmutex);
        thread->id = PLAT_currentthreadid();
        thread->tid = gettid();
        thread->started = true;
    }
    thread->latch.notify_all();
    thread->result = thread->routine(thread->arg);
}

PlatThread* PLAT_startthread(PlatThreadRoutine routine, void* arg) {
    PlatThread* thread = new (std::nothrow) PlatThread;
    if (!thread) return nullptr;
    thread->routine = routine;
    thread->arg = arg;
    try {
        thread->thread = std::thread(threadentry, thread);
    } catch (...) {
        delete thread;
        return nullptr;
    }
    std::unique_lock<std::mutex> hold(thread->latchmutex);
    thread->latch.wait(hold, [thread] { return thread->started; });
    return thread;
}

uint32_t PLAT_jointhread(PlatThread* thread) {
    if (!thread) return 0;
    if (thread->thread.joinable()) thread->thread.join();
    uint32_t result = thread->result;
    delete thread;
    return result;
}

uint64_t PLAT_threadid(const PlatThread* thread) { return thread ? thread->id : 0; }

void PLAT_setthreadpriority(PlatThread* thread, int priority) {
    int nice = 0;
    if (priority == PLAT_PRIORITY_ABOVENORMAL) nice = -2;
    if (priority == PLAT_PRIORITY_HIGHEST) nice = -5;
    pid_t tid = thread ? thread->tid : gettid();
    // Raising a priority needs privileges most users lack; the hint is then simply not applied.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

// ---- locks ----

void PLAT_enterlock(PlatLock& lock) { lock.mutex.lock(); }
void PLAT_leavelock(PlatLock& lock) { lock.mutex.unlock(); }
bool PLAT_tryenterlock(PlatLock& lock) { return lock.mutex.try_lock(); }

// ---- events ----
//
// All events share one mutex and one condition variable, which is what lets a thread wait for any of
// several events. Each waiter registers a record on every event it waits for; set and pulse hand the
// release to registered records directly (the record notes which event released it), so a release is
// never lost between a waiter's registration and its wake-up, and an auto-reset event never
// releases a waiter that another event has already released.

namespace {
struct Waiter {
    int fired = -1;  // index of the event that released this waiter
};
struct Registration {
    Waiter* waiter;
    int index;
};
}  // namespace

struct PlatEvent {
    bool manual = false;
    bool set = false;
    std::vector<Registration> waiters;  // in order of arrival
};

// Never destroyed: a worker still waiting when the process exits would otherwise hang the exit
// in the condition variable's destructor.
static std::mutex& eventmutex = *new std::mutex;
static std::condition_variable& eventwake = *new std::condition_variable;

PlatEvent* PLAT_createevent(bool manualreset, bool initiallyset) {
    PlatEvent* event = new PlatEvent;
    event->manual = manualreset;
    event->set = initiallyset;
    return event;
}

void PLAT_deleteevent(PlatEvent* event) { delete event; }

// Releases the first waiter not yet released (all of them when every is true); false when none.
static bool releasewaiters(PlatEvent* event, bool every) {
    bool any = false;
    for (Registration& r : event->waiters) {
        if (r.waiter->fired >= 0) continue;
        r.waiter->fired = r.index;
        any = true;
        if (!every) break;
    }
    return any;
}

void PLAT_setevent(PlatEvent* event) {
    {
        std::lock_guard<std::mutex> hold(eventmutex);
        if (event->manual) {
            event->set = true;
            releasewaiters(event, true);
        } else if (!releasewaiters(event, false)) {
            event->set = true;
        }
    }
    eventwake.notify_all();
}

void PLAT_resetevent(PlatEvent* event) {
    std::lock_guard<std::mutex> hold(eventmutex);
    event->set = false;
}

void PLAT_pulseevent(PlatEvent* event) {
    {
        std::lock_guard<std::mutex> hold(eventmutex);
        releasewaiters(event, event->manual);
        event->set = false;
    }
    eventwake.notify_all();
}

int PLAT_waitany(PlatEvent* const* events, int count, uint32_t timeoutms) {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> hold(eventmutex);
    for (int i = 0; i < count; ++i) {
        if (!events[i]->set) continue;
        if (!events[i]->manual) events[i]->set = false;
        return i;
    }
    if (timeoutms == 0 || count <= 0) return PLAT_WAITTIMEOUT;

    Waiter waiter;
    for (int i = 0; i < count; ++i) events[i]->waiters.push_back(Registration{&waiter, i});

    const bool forever = timeoutms == PLAT_INFINITE;
    const Clock::time_point realdeadline = Clock::now() + std::chrono::nanoseconds(PLAT_scaledwaitns(timeoutms));
    const uint32_t clockdeadline = PLAT_millis() + timeoutms;
    while (waiter.fired < 0) {
        if (forever) {
            eventwake.wait(hold);
            continue;
        }
        Clock::time_point now = Clock::now();
        if (now >= realdeadline) break;
        if (PLAT_isvirtualclock()) {
            // The virtual clock moves without notifying anybody: look at it again every millisecond.
            if (PLAT_timereached(PLAT_millis(), clockdeadline)) break;
            eventwake.wait_until(hold, std::min(realdeadline, now + std::chrono::milliseconds(1)));
        } else {
            eventwake.wait_until(hold, realdeadline);
        }
    }

    for (int i = 0; i < count; ++i) {
        std::vector<Registration>& list = events[i]->waiters;
        for (size_t k = 0; k < list.size(); ++k) {
            if (list[k].waiter != &waiter) continue;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
            break;
        }
    }
    return waiter.fired >= 0 ? waiter.fired : PLAT_WAITTIMEOUT;
}

int PLAT_waitevent(PlatEvent* event, uint32_t timeoutms) {
    PlatEvent* one[1] = {event};
    return PLAT_waitany(one, 1, timeoutms);
}

int PLAT_eventwaiters(PlatEvent* event) {
    std::lock_guard<std::mutex> hold(eventmutex);
    int count = 0;
    for (const Registration& r : event->waiters) count += r.waiter->fired < 0 ? 1 : 0;
    return count;
}
