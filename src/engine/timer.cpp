#include "engine/timer.h"

#include "engine/debug.h"
#include "engine/threads.h"
#include "platform/clock.h"
#include "platform/mmtimer.h"

#include <atomic>
#include <mutex>

// ---- the timer ----
//
// A chain of one-shot platform events, each armed for the time left to the next due tick, so the
// ticks do not drift. Each event wakes the timer thread, which counts the tick; on a driven clock the
// event runs on the driver, which counts the tick itself rather than hand it over to the thread.

namespace {
struct TimerState {
    std::atomic<uint32_t> rate;      // Hz; 0 while stopped
    uint32_t period;                 // 1/65536 ms per tick
    uint32_t fraction;               // below 65536: the part of a millisecond carried over
    uint32_t due;                    // ms on the platform clock
    uint32_t eventid;                // the pending one-shot event
    std::atomic<bool> running;
    uint32_t resolution;             // ms of timer resolution held; 0 when none
    std::atomic<uint32_t> ticks;     // the system tasks' clock
    std::atomic<uint32_t> watched;   // TIMER_start waits for this to move
    ThreadRecord thread;
    SysEvent* wake;                  // the timer thread's wake-up (auto-reset); null once it has ended
    SysEvent* counted;               // set (manual reset) when the thread has counted its first tick
    std::atomic<uint32_t> woken;     // wake-ups given to the thread
    uintptr_t run;                   // which start the pending events belong to
};
}  // namespace

static TimerState timer;
// Guards the timer's words against the one-shot callback, which runs on the platform's timer thread.
static std::mutex timerlock;

static constexpr uint32_t RESOLUTIONMS = 1;
static constexpr int32_t BEHINDLIMITMS = 1000;
static constexpr uint32_t COUNTWAITMS = 1000;

static void TIMER_event(void* context);

// Advances the due time by one period and arms the next event; wakes the timer thread unless told
// not to. With timerlock held.
static void timerevent(uintptr_t run, bool wakethread) {
    if (run != timer.run) return;  // a late event of an earlier start
    timer.fraction += timer.period;
    timer.due += timer.fraction >> 16;
    timer.fraction &= 0xFFFFu;
    if (timer.running.load()) {
        uint32_t now = PLAT_millis();
        int32_t delay = static_cast<int32_t>(timer.due - now) - 1;
        if (delay < 1) {
            if (delay < -BEHINDLIMITMS) timer.due = now + 1;  // too far behind: restart, no burst
            delay = 1;
        }
        timer.eventid = PLAT_timersetevent(static_cast<uint32_t>(delay), TIMER_event, reinterpret_cast<void*>(run));
        if (timer.eventid == 0) {
            timer.rate = 0;
            timer.running = false;
            if (timer.resolution) PLAT_timerendperiod(timer.resolution);
            timer.resolution = 0;
        }
    }
    if (wakethread && timer.wake) {
        setevent(timer.wake);
        timer.woken.fetch_add(1);
    }
}

static void counttick() {
    timer.ticks.fetch_add(1);
    if (timer.watched.fetch_add(1) == 0) setevent(timer.counted);
}

static void TIMER_event(void* context) {
    const bool driver = PLAT_isclockdriver();
    const uintptr_t run = reinterpret_cast<uintptr_t>(context);
    std::lock_guard<std::mutex> hold(timerlock);
    timerevent(run, !driver);
    if (driver && run == timer.run && timer.running.load()) counttick();
}

static uint32_t TIMER_thread(void* argument) {
    SysEvent* wake = static_cast<SysEvent*>(argument);
    for (;;) {
        waitevent(wake);
        if (!timer.running.load()) break;
        counttick();
    }
    {
        std::lock_guard<std::mutex> hold(timerlock);
        timer.wake = nullptr;
        timer.rate = 0;
    }
    closeevent(wake);
    return 0;
}

void TIMER_stop() {
    {
        std::lock_guard<std::mutex> hold(timerlock);
        if (timer.running.load()) {
            timer.rate = 0;
            timer.running = false;
            PLAT_timerkillevent(timer.eventid);
            if (timer.resolution) PLAT_timerendperiod(timer.resolution);
            timer.resolution = 0;
        }
        if (timer.wake) setevent(timer.wake);
    }
    // The thread leaves at its next wake-up now that the timer is not running.
    if (timer.thread.handle) endthread(&timer.thread);
    closeevent(timer.counted);
    timer.counted = nullptr;
    std::lock_guard<std::mutex> hold(timerlock);
    timer.fraction = 0;
    timer.resolution = 0;
    timer.eventid = 0;
}

void TIMER_start(uint32_t rate) {
    TIMER_stop();
    if (rate < 1 || rate > 10000) rate = 100;
    uint32_t period = 65536000u / rate;
    {
        std::lock_guard<std::mutex> hold(timerlock);
        timer.period = period;
        timer.fraction = 0;
        timer.ticks = 0;
        timer.watched = 0;
        timer.woken = 0;
    }
    if (!PLAT_timeravailable() || period < 65536) return;

    SysEvent* wake = makeautoevent();
    if (!wake) return;
    timer.counted = makemanualevent();
    {
        std::lock_guard<std::mutex> hold(timerlock);
        timer.wake = wake;
    }
    if (!startthread(TIMER_thread, wake, 0, THREADLEVEL_HIGHEST, &timer.thread)) {
        std::lock_guard<std::mutex> hold(timerlock);
        timer.wake = nullptr;
        closeevent(wake);
        closeevent(timer.counted);
        timer.counted = nullptr;
        return;
    }
    if (!PLAT_timerbeginperiod(RESOLUTIONMS)) {
        TIMER_stop();
        return;
    }

    {
        std::lock_guard<std::mutex> hold(timerlock);
        timer.resolution = RESOLUTIONMS;
        timer.rate = rate;
        timer.running = true;
        timer.due = PLAT_millis();
        ++timer.run;
        timerevent(timer.run, false);  // arms the first event; no tick for this run
    }

    // Wait for the first tick: rate x 5 ms, and never less than two periods, so that slow rates can
    // start too.
    uint32_t wait = rate * 5;
    if (wait < 2000 / rate + 1) wait = 2000 / rate + 1;
    // Once the thread has been woken, give it the moment it needs to count: on the virtual clock
    // the sleeps take no real time and would otherwise run out before the thread is scheduled.
    uint32_t start = PLAT_millis();
    while (timer.watched.load() == 0 && !PLAT_timereached(PLAT_millis(), start + wait)) {
        if (timer.woken.load() != 0) {
            SysEvent* counted[] = {timer.counted};
            if (waitanyevent(counted, 1, COUNTWAITMS)) break;
        }
        PLAT_sleep(1);  // waits for time itself: moves a clock this thread drives
    }
    if (timer.watched.load() == 0) TIMER_stop();
}

uint32_t TIMER_rate() { return timer.rate.load(); }

uint32_t TIMER_ticks() { return timer.ticks.load(); }

uint32_t TIMER_due() {
    std::lock_guard<std::mutex> hold(timerlock);
    return timer.due;
}

// ---- system tasks ----

namespace {
struct TaskEntry {
    std::atomic<SystemTask> routine;  // null: free
    std::atomic<bool> armed;          // interval and due are set
    std::atomic<uint32_t> interval;
    std::atomic<uint32_t> due;
    std::atomic<bool> busy;
};
}  // namespace

static constexpr int MAXSYSTEMTASKS = 16;
static TaskEntry tasks[MAXSYSTEMTASKS];
static std::atomic<int> addnesting{0};
static std::atomic<uint32_t> lastrun{0};

// The routine's entry, or a free one claimed for it: the first free entry after skipping as many as
// other callers are busy adding, so concurrent callers pick different entries.
static TaskEntry* taskentry(SystemTask routine, int skip) {
    for (TaskEntry& entry : tasks)
        if (entry.routine.load() == routine) return &entry;
    for (int pass = 0; pass < 2; ++pass) {
        int toskip = pass == 0 ? skip : 0;
        for (TaskEntry& entry : tasks) {
            if (entry.routine.load() != nullptr) continue;
            if (toskip > 0) {
                --toskip;
                continue;
            }
            SystemTask none = nullptr;
            if (entry.routine.compare_exchange_strong(none, routine)) return &entry;
        }
    }
    return nullptr;
}

void addsystemtask(SystemTask routine, uint32_t interval, uint32_t delay) {
    if (!routine) return;
    int others = addnesting.fetch_add(1);
    TaskEntry* entry = taskentry(routine, others);
    if (!entry) {
        addnesting.fetch_sub(1);
        format_message("addsystemtask - LIST FULL\n");
        return;
    }
    entry->interval = interval;
    entry->due = TIMER_ticks() + delay;
    entry->busy = false;
    entry->armed = true;
    addnesting.fetch_sub(1);
}

uint32_t runsystemtasks(void* argument) {
    uint32_t tick = TIMER_ticks();
    if (lastrun.exchange(tick) == tick) return 0;
    uint32_t result = 0;
    for (TaskEntry& entry : tasks) {
        SystemTask routine = entry.routine.load();
        if (!routine || !entry.armed.load()) continue;
        uint32_t due = entry.due.load();
        if (!PLAT_timereached(tick, due)) continue;
        if (entry.busy.exchange(true)) continue;
        result |= routine(argument, tick - due);
        entry.due = tick + entry.interval.load();
        entry.busy = false;
    }
    return result;
}
