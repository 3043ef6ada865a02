#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <time.h>
#include <vector>

static std::atomic<bool> virtualclock{false};
static std::atomic<uint32_t> virtualnow{0};
static std::atomic<uint32_t> virtualstep{1};
static std::atomic<PlatClockHook> clockhook{nullptr};
static std::atomic<bool> drivenclock{false};  // mirrors the driven clock's flag for lock-free reads

// The driven clock's state: the driver, the threads sleeping on virtual time, and the woken ones the
// driver still waits for. The lock lives for the whole process, as sleepers may outlive any owner.
namespace {
struct SleepRecord {
    uint32_t due;
    bool woken;        // set by the advance that reached due
};

struct RoutineRecord {
    uint64_t id;
    PlatClockRoutine routine;
    void* context;
    uint32_t due;
    uint64_t pass;     // the last advance that ran it
};

struct DrivenClock {
    std::mutex mutex;
    std::condition_variable wake;      // sleepers look at the clock again
    std::condition_variable settled;   // a woken sleeper went back to sleep or ended
    std::thread::id driver;
    bool driven = false;
    bool hasdriver = false;
    uint64_t generation = 0;           // moves at each switch of the clock: waits in an old one end
    std::vector<SleepRecord*> sleepers;
    int running = 0;                   // woken by an advance, not yet asleep again
    std::vector<RoutineRecord> routines;  // in the order they were added
    uint64_t nextroutine = 1;
    uint64_t passes = 0;
    uint64_t runningid = 0;            // the routine the driver is running; 0: none
    PlatClockRoutine runningroutine = nullptr;
    void* runningcontext = nullptr;
    std::thread::id runner;
    std::condition_variable routinedone;  // the driver came back from a routine
};

// A thread woken by an advance counts as running until it sleeps again or ends.
struct SleeperMark {
    bool running = false;
    uint64_t generation = 0;
    ~SleeperMark();
};
}  // namespace

static DrivenClock& driven() {
    static DrivenClock* clock = new DrivenClock;
    return *clock;
}

static thread_local SleeperMark sleepermark;

// With the lock held: this thread no longer holds up the driver.
static void settle(DrivenClock& d) {
    if (!sleepermark.running) return;
    sleepermark.running = false;
    if (sleepermark.generation != d.generation) return;  // woken in a clock since switched
    if (d.running > 0) d.running--;
    d.settled.notify_all();
}

SleeperMark::~SleeperMark() {
    if (!running) return;
    DrivenClock& d = driven();
    std::lock_guard<std::mutex> hold(d.mutex);
    settle(d);
}

// How long a driver waits in real time for the threads it woke (a thread that never sleeps again).
static constexpr auto SETTLELIMIT = std::chrono::seconds(2);

static void clockmoved() {
    if (PlatClockHook hook = clockhook.load(std::memory_order_acquire)) hook();
}

static bool isdriver(const DrivenClock& d) { return d.hasdriver && d.driver == std::this_thread::get_id(); }

// The driver moved the clock: wake the sleepers now due and wait until they are asleep again.
static void dispatchsleepers(DrivenClock& d, std::unique_lock<std::mutex>& hold) {
    const uint32_t now = virtualnow.load(std::memory_order_acquire);
    bool woke = false;
    for (SleepRecord* sleeper : d.sleepers) {
        if (sleeper->woken || !PLAT_timereached(now, sleeper->due)) continue;
        sleeper->woken = true;
        d.running++;
        woke = true;
    }
    if (woke) d.wake.notify_all();
    if (d.running > 0) d.settled.wait_for(hold, SETTLELIMIT, [&d] { return d.running == 0; });
}

// The driver runs the routines now due, earliest due first (ties in the order they were added), each
// once; not within a routine, whose own sleeps only move the clock.
static void runroutines(DrivenClock& d, std::unique_lock<std::mutex>& hold) {
    if (d.runningid != 0 || d.routines.empty()) return;
    const uint64_t pass = ++d.passes;
    const uint64_t generation = d.generation;
    while (d.generation == generation) {
        const uint32_t now = virtualnow.load(std::memory_order_acquire);
        const RoutineRecord* next = nullptr;
        for (const RoutineRecord& r : d.routines) {
            if (r.pass == pass || !PLAT_timereached(now, r.due)) continue;
            if (!next || static_cast<int32_t>(r.due - next->due) < 0) next = &r;
        }
        if (!next) return;
        const uint64_t id = next->id;
        const PlatClockRoutine routine = next->routine;
        void* const context = next->context;
        d.runningid = id;
        d.runningroutine = routine;
        d.runningcontext = context;
        d.runner = std::this_thread::get_id();
        for (RoutineRecord& r : d.routines)
            if (r.id == id) r.pass = pass;
        hold.unlock();
        const uint32_t sleep = routine(context, now);
        hold.lock();
        d.runningid = 0;
        d.runningroutine = nullptr;
        d.runningcontext = nullptr;
        d.routinedone.notify_all();
        for (RoutineRecord& r : d.routines)
            if (r.id == id) r.due = virtualnow.load(std::memory_order_acquire) + sleep;
    }
}

static void advance(uint32_t ms) {
    DrivenClock& d = driven();
    {
        std::unique_lock<std::mutex> hold(d.mutex);
        if (d.driven) {
            if (!isdriver(d)) return;
            virtualnow.fetch_add(ms, std::memory_order_acq_rel);
            dispatchsleepers(d, hold);
            runroutines(d, hold);
        } else {
            virtualnow.fetch_add(ms, std::memory_order_acq_rel);
        }
    }
    clockmoved();
}

// A sleep on a driven clock by a thread other than the driver.
static void sleepdriven(DrivenClock& d, std::unique_lock<std::mutex>& hold, uint32_t ms) {
    settle(d);
    SleepRecord record{virtualnow.load(std::memory_order_acquire) + ms, false};
    const uint64_t generation = d.generation;
    d.sleepers.push_back(&record);
    d.wake.wait(hold, [&] { return d.generation != generation || record.woken; });
    std::erase(d.sleepers, &record);
    if (d.generation == generation) {
        sleepermark.running = true;
        sleepermark.generation = generation;
    }
}

void PLAT_setclockhook(PlatClockHook hook) { clockhook.store(hook, std::memory_order_release); }

// The clock rate: from realbase (real us) on, the platform clock runs rate times faster than the
// monotonic clock, starting at ratebase (ms). The rate may change while other threads read the clock:
// the three words are read as one under a sequence count (odd while a change is being written), so no
// reader mixes an old base with a new one and sees the clock jump. Every access is sequentially
// consistent, so the count's two reads bracket the words' reads in the one order of all the writer's
// stores, with no fences (which ThreadSanitizer cannot follow).
static std::atomic<uint32_t> clockrate{1};
static std::atomic<uint64_t> realbase{0};
static std::atomic<uint64_t> ratebase{0};
static std::atomic<uint32_t> rateversion{0};
static std::mutex ratechange;

static uint64_t monotonicus() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

static uint64_t scaled(uint64_t realus, uint32_t rate, uint64_t base, uint64_t start) {
    if (rate <= 1 && start == 0) return realus / 1000u;
    const uint64_t since = realus > base ? realus - base : 0;
    return start + since * rate / 1000u;
}

static uint64_t scaledms(uint64_t realus) {
    for (;;) {
        const uint32_t version = rateversion.load();
        if (version & 1u) {
            std::this_thread::yield();
            continue;
        }
        const uint32_t rate = clockrate.load();
        const uint64_t base = realbase.load();
        const uint64_t start = ratebase.load();
        if (rateversion.load() == version) return scaled(realus, rate, base, start);
    }
}

// The new base is read from the monotonic clock only once the count is odd: a reader that still
// took the old words read its real time before that, so its reading is no later than the new base
// (read after, at the old rate, it could pass the new base and the clock would step back).
void PLAT_setclockrate(uint32_t rate) {
    rate = rate < 1 ? 1 : rate > 64 ? 64 : rate;
    std::lock_guard<std::mutex> hold(ratechange);
    const uint32_t version = rateversion.load();
    rateversion.store(version + 1);
    const uint64_t now = monotonicus();
    const uint64_t current = scaled(now, clockrate.load(), realbase.load(), ratebase.load());
    realbase.store(now);
    ratebase.store(current);
    clockrate.store(rate);
    rateversion.store(version + 2);
}

uint32_t PLAT_clockrate() { return clockrate.load(std::memory_order_acquire); }

int64_t PLAT_scaledwaitns(uint32_t ms) {
    return static_cast<int64_t>(ms) * 1'000'000 / static_cast<int64_t>(clockrate.load(std::memory_order_acquire));
}

uint32_t PLAT_millis() {
    if (virtualclock.load(std::memory_order_acquire)) return virtualnow.load(std::memory_order_acquire);
    return static_cast<uint32_t>(scaledms(monotonicus()));
}

void PLAT_realsleep(uint32_t ms) {
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PLAT_sleep(uint32_t ms) {
    if (virtualclock.load(std::memory_order_acquire)) {
        uint32_t step = virtualstep.load(std::memory_order_relaxed);
        DrivenClock& d = driven();
        {
            std::unique_lock<std::mutex> hold(d.mutex);
            if (d.driven && !isdriver(d)) {
                if (ms == 0) {
                    hold.unlock();
                    std::this_thread::yield();
                } else {
                    sleepdriven(d, hold, ms);
                }
                return;
            }
        }
        advance(ms > step ? ms : step);
        std::this_thread::yield();
        return;
    }
    if (ms == 0 || clockrate.load(std::memory_order_acquire) == 1) {
        PLAT_realsleep(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(PLAT_scaledwaitns(ms)));
}

// Every switch of the clock ends the waits of the driven one and forgets its driver.
static void switchclock(bool virtualtime, bool drive, uint32_t start, uint32_t step) {
    DrivenClock& d = driven();
    {
        std::lock_guard<std::mutex> hold(d.mutex);
        if (virtualtime) {
            virtualnow.store(start, std::memory_order_release);
            virtualstep.store(step, std::memory_order_relaxed);
        }
        virtualclock.store(virtualtime, std::memory_order_release);
        d.driven = drive;
        drivenclock.store(drive, std::memory_order_release);
        d.hasdriver = false;
        d.generation++;
        d.running = 0;
        d.routines.clear();
        for (SleepRecord* sleeper : d.sleepers) sleeper->woken = true;
        d.wake.notify_all();
        d.settled.notify_all();
    }
    clockmoved();
}

void PLAT_usevirtualclock(uint32_t start, uint32_t sleepstep) { switchclock(true, false, start, sleepstep); }
void PLAT_usedrivenclock(uint32_t start) { switchclock(true, true, start, 1); }
void PLAT_userealclock() { switchclock(false, false, 0, 1); }

void PLAT_driveclock() {
    DrivenClock& d = driven();
    std::lock_guard<std::mutex> hold(d.mutex);
    if (!d.driven) return;
    d.driver = std::this_thread::get_id();
    d.hasdriver = true;
}

bool PLAT_isdrivenclock() { return drivenclock.load(std::memory_order_acquire); }

bool PLAT_isclockdriver() {
    DrivenClock& d = driven();
    std::lock_guard<std::mutex> hold(d.mutex);
    return d.driven && isdriver(d);
}

bool PLAT_addclockroutine(PlatClockRoutine routine, void* context, uint32_t delayms) {
    if (!routine) return false;
    DrivenClock& d = driven();
    std::lock_guard<std::mutex> hold(d.mutex);
    if (!d.driven) return false;
    const uint32_t due = virtualnow.load(std::memory_order_acquire) + delayms;
    for (RoutineRecord& r : d.routines) {
        if (r.routine != routine || r.context != context) continue;
        r.due = due;
        return true;
    }
    d.routines.push_back(RoutineRecord{d.nextroutine++, routine, context, due, 0});
    return true;
}

void PLAT_removeclockroutine(PlatClockRoutine routine, void* context) {
    DrivenClock& d = driven();
    std::unique_lock<std::mutex> hold(d.mutex);
    std::erase_if(d.routines, [&](const RoutineRecord& r) { return r.routine == routine && r.context == context; });
    d.routinedone.wait(hold, [&] {
        return d.runningroutine != routine || d.runningcontext != context || d.runner == std::this_thread::get_id();
    });
}

int PLAT_clocksleepers() {
    DrivenClock& d = driven();
    std::lock_guard<std::mutex> hold(d.mutex);
    return int(d.sleepers.size());
}

void PLAT_advanceclock(uint32_t ms) { advance(ms); }

bool PLAT_isvirtualclock() { return virtualclock.load(std::memory_order_acquire); }

namespace {
std::atomic<int> fixedmonth{0}, fixedday{0};
}

void PLAT_fixdate(int month, int day)
{
    fixedday = day;
    fixedmonth = month;
}

void PLAT_localdate(int* month, int* day)
{
    if (fixedmonth.load() != 0) {
        *month = fixedmonth.load();
        *day = fixedday.load();
        return;
    }
    std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    if (!localtime_r(&seconds, &local)) {
        *month = 1;
        *day = 1;
        return;
    }
    *month = local.tm_mon + 1;
    *day = local.tm_mday;
}
