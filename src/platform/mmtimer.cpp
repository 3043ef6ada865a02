#include "platform/mmtimer.h"

#include "platform/clock.h"
#include "platform/thread.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <time.h>

namespace {

constexpr int MAXEVENTS = 64;
// The longest single sleep on the real clock: an event armed by another thread while the timer thread
// sleeps towards a later deadline fires at most this late.
constexpr int64_t SLICENS = 10'000'000;
// How long a thread that moved the virtual clock waits (in real time) for the due callbacks.
constexpr auto DISPATCHLIMIT = std::chrono::seconds(2);

struct TimerEvent {
    uint32_t id;  // 0: slot free
    bool virtualtime;  // armed on the virtual clock: duems counts; otherwise deadlinens
    uint32_t duems;
    int64_t deadlinens;
    PlatTimerCallback callback;
    void* context;
};

// Lives for the whole process (never destroyed) so the detached timer thread never outlives it.
struct TimerFacility {
    std::mutex mutex;
    std::condition_variable wake;      // the timer thread looks again
    std::condition_variable finished;  // a callback has finished
    TimerEvent events[MAXEVENTS] = {};
    uint32_t nextid = 1;
    uint32_t periods = 0;
    bool incallback = false;
    std::thread::id callbackthread;    // the thread running the callback
    bool threadrunning = false;
    std::thread::id threadid;
};

}  // namespace

static std::atomic<bool> timeravailable{true};

static TimerFacility& facility() {
    static TimerFacility* f = new TimerFacility;
    return *f;
}

static int64_t monotonicns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Nanoseconds until the event is due (<= 0: due now). An event armed on the other kind of clock
// than the one running now is due at once: its time means nothing any more.
static int64_t remainingns(const TimerEvent& e, bool virtualclock, uint32_t nowms, int64_t nowns) {
    if (e.virtualtime != virtualclock) return 0;
    if (virtualclock) return static_cast<int64_t>(static_cast<int32_t>(e.duems - nowms)) * 1'000'000;
    return e.deadlinens - nowns;
}

// The earliest pending event and its remaining time; -1 when none is pending.
static int earliest(TimerFacility& f, int64_t* remaining) {
    bool virtualclock = PLAT_isvirtualclock();
    uint32_t nowms = PLAT_millis();
    int64_t nowns = monotonicns();
    int best = -1;
    for (int i = 0; i < MAXEVENTS; ++i) {
        if (f.events[i].id == 0) continue;
        int64_t r = remainingns(f.events[i], virtualclock, nowms, nowns);
        if (best < 0 || r < *remaining) {
            best = i;
            *remaining = r;
        }
    }
    return best;
}

// With the lock held: takes the event out of the table, runs its callback on this thread without
// the lock, and tells the waiters it has finished.
static void fire(TimerFacility& f, std::unique_lock<std::mutex>& hold, int index) {
    TimerEvent fired = f.events[index];
    f.events[index].id = 0;
    f.incallback = true;
    f.callbackthread = std::this_thread::get_id();
    hold.unlock();
    fired.callback(fired.context);
    hold.lock();
    f.incallback = false;
    f.finished.notify_all();
}

static void timerthread(TimerFacility* f) {
    PLAT_setthreadpriority(nullptr, PLAT_PRIORITY_HIGHEST);
    std::unique_lock<std::mutex> hold(f->mutex);
    for (;;) {
        if (PLAT_isdrivenclock()) {
            // The driver fires the events itself; a switch of the clock wakes us.
            f->wake.wait(hold);
            continue;
        }
        int64_t remaining = 0;
        int next = earliest(*f, &remaining);
        if (next >= 0 && remaining <= 0) {
            fire(*f, hold, next);
            continue;
        }
        if (next < 0 || PLAT_isvirtualclock()) {
            // Nothing pending, or waiting for virtual time: arming and the clock hook wake us.
            f->wake.wait(hold);
            continue;
        }
        int64_t target = f->events[next].deadlinens;
        int64_t cap = monotonicns() + SLICENS;
        if (target > cap) target = cap;
        timespec ts{static_cast<time_t>(target / 1'000'000'000), static_cast<long>(target % 1'000'000'000)};
        hold.unlock();
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
        hold.lock();
    }
}

// On a driven clock the driver fires the due callbacks on its own thread, in due order, so that an
// advance hands nothing over to the timer thread. A callback that moves the clock fires nothing more.
static void firedue(TimerFacility& f, std::unique_lock<std::mutex>& hold) {
    const std::thread::id self = std::this_thread::get_id();
    for (;;) {
        if (f.incallback && f.callbackthread == self) return;
        // One the timer thread began before the clock was driven.
        f.finished.wait(hold, [&f] { return !f.incallback; });
        int64_t remaining = 0;
        int next = earliest(f, &remaining);
        if (next < 0 || remaining > 0) return;
        fire(f, hold, next);
    }
}

// The virtual clock moved: let the timer thread fire what is due, and wait until it has; on a driven
// clock the driver fires it itself.
static void clockmoved() {
    const bool drivenclock = PLAT_isdrivenclock();
    const bool driver = drivenclock && PLAT_isclockdriver();
    TimerFacility& f = facility();
    std::unique_lock<std::mutex> hold(f.mutex);
    if (drivenclock) {
        if (driver) firedue(f, hold);
        return;
    }
    f.wake.notify_all();
    if (!PLAT_isvirtualclock() || std::this_thread::get_id() == f.threadid) return;
    f.finished.wait_for(hold, DISPATCHLIMIT, [&f] {
        int64_t remaining = 0;
        return !f.incallback && (earliest(f, &remaining) < 0 || remaining > 0);
    });
}

// With the facility's lock held.
static bool startthread(TimerFacility& f) {
    if (f.threadrunning) return true;
    try {
        std::thread thread(timerthread, &f);
        f.threadid = thread.get_id();
        thread.detach();
    } catch (...) {
        return false;
    }
    f.threadrunning = true;
    PLAT_setclockhook(clockmoved);
    return true;
}

bool PLAT_timeravailable() { return timeravailable.load(std::memory_order_acquire); }
void PLAT_settimeravailable(bool available) { timeravailable.store(available, std::memory_order_release); }

bool PLAT_timerbeginperiod(uint32_t ms) {
    if (ms == 0 || !PLAT_timeravailable()) return false;
    timespec res{};
    if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return false;
    if (res.tv_sec != 0 || static_cast<uint64_t>(res.tv_nsec) > static_cast<uint64_t>(ms) * 1'000'000) return false;
    TimerFacility& f = facility();
    std::lock_guard<std::mutex> hold(f.mutex);
    ++f.periods;
    return true;
}

void PLAT_timerendperiod(uint32_t ms) {
    (void)ms;
    TimerFacility& f = facility();
    std::lock_guard<std::mutex> hold(f.mutex);
    if (f.periods > 0) --f.periods;
}

uint32_t PLAT_timersetevent(uint32_t delayms, PlatTimerCallback callback, void* context) {
    if (!callback || !PLAT_timeravailable()) return 0;
    TimerFacility& f = facility();
    std::lock_guard<std::mutex> hold(f.mutex);
    if (!startthread(f)) return 0;
    for (TimerEvent& e : f.events) {
        if (e.id != 0) continue;
        e.id = f.nextid++;
        if (f.nextid == 0) f.nextid = 1;
        e.virtualtime = PLAT_isvirtualclock();
        e.duems = PLAT_millis() + delayms;
        e.deadlinens = monotonicns() + PLAT_scaledwaitns(delayms);
        e.callback = callback;
        e.context = context;
        if (!PLAT_isdrivenclock()) f.wake.notify_all();  // on a driven clock the driver fires it
        return e.id;
    }
    return 0;
}

bool PLAT_timerkillevent(uint32_t id) {
    if (id == 0) return false;
    TimerFacility& f = facility();
    std::lock_guard<std::mutex> hold(f.mutex);
    for (TimerEvent& e : f.events) {
        if (e.id != id) continue;
        e.id = 0;
        return true;
    }
    return false;
}

uint32_t PLAT_timerpending() {
    TimerFacility& f = facility();
    std::lock_guard<std::mutex> hold(f.mutex);
    uint32_t count = 0;
    for (const TimerEvent& e : f.events) count += e.id != 0 ? 1u : 0u;
    return count;
}
