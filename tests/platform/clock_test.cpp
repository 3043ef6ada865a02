#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class DrivenClock : public ::testing::Test {
protected:
    void SetUp() override { PLAT_usedrivenclock(1000); }
    void TearDown() override { PLAT_userealclock(); }

    // Waits in real time until n threads sleep on the clock.
    static void waitsleepers(int n) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (PLAT_clocksleepers() < n && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        ASSERT_GE(PLAT_clocksleepers(), n);
    }
};

// A sleeper of 10 ms wakes at the first advance that reaches its end and sleeps again from there;
// each advance returns only after it has run, so the log seen after every advance is exactly what
// the virtual times give, on every run.
TEST_F(DrivenClock, SleepersWakeAtTheirVirtualTimesBeforeTheAdvanceReturns) {
    PLAT_driveclock();
    std::mutex lock;
    std::vector<uint32_t> wakes;
    std::atomic<bool> stop{false};
    std::thread sleeper([&] {
        while (!stop.load()) {
            PLAT_sleep(10);
            std::lock_guard<std::mutex> hold(lock);
            wakes.push_back(PLAT_millis());
        }
    });
    waitsleepers(1);
    std::vector<uint32_t> expected;
    uint32_t due = 1010;
    for (uint32_t now = 1007; now <= 1000 + 7 * 30; now += 7) {
        PLAT_advanceclock(7);
        if (now >= due) {
            expected.push_back(now);
            due = now + 10;
        }
        std::lock_guard<std::mutex> hold(lock);
        ASSERT_EQ(PLAT_millis(), now);
        ASSERT_EQ(wakes, expected) << "after the advance to " << now;
    }
    stop = true;
    PLAT_userealclock();  // wakes the sleeper so that it sees stop
    sleeper.join();
}

// Only the driver moves the clock: another thread's advance is ignored, a real sleep never moves it,
// and the driver's own sleep moves it by at least a millisecond.
TEST_F(DrivenClock, OnlyTheDriverMovesTheClock) {
    PLAT_driveclock();
    std::thread other([] { PLAT_advanceclock(500); });
    other.join();
    EXPECT_EQ(PLAT_millis(), 1000u);
    PLAT_realsleep(2);
    EXPECT_EQ(PLAT_millis(), 1000u);
    PLAT_sleep(0);
    EXPECT_EQ(PLAT_millis(), 1001u);
    PLAT_sleep(25);
    EXPECT_EQ(PLAT_millis(), 1026u);
    EXPECT_TRUE(PLAT_isdrivenclock());
}

// A thread woken by an advance that then ends (never sleeps again) does not hold up the next advance,
// and switching to the real clock ends a sleep that virtual time would never reach.
TEST_F(DrivenClock, EndedAndSwitchedSleepersReleaseTheDriver) {
    PLAT_driveclock();
    std::thread once([] { PLAT_sleep(5); });
    waitsleepers(1);
    PLAT_advanceclock(5);
    once.join();
    auto start = std::chrono::steady_clock::now();
    PLAT_advanceclock(5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    std::thread forever([] { PLAT_sleep(1000000); });
    waitsleepers(1);
    PLAT_userealclock();
    forever.join();
    EXPECT_FALSE(PLAT_isdrivenclock());
    EXPECT_FALSE(PLAT_isvirtualclock());
}

// ---- driven routines ----

// Each routine call appends (routine number, virtual time, whether it ran on the driver).
struct RoutineCall {
    int routine;
    uint32_t now;
    bool ondriver;
    bool operator==(const RoutineCall&) const = default;
};
std::mutex routinelock;
std::vector<RoutineCall> routinecalls;
std::thread::id routinedriver;

void noteroutine(int routine, uint32_t now) {
    std::lock_guard<std::mutex> hold(routinelock);
    routinecalls.push_back({routine, now, std::this_thread::get_id() == routinedriver});
}

// Sleeps the number of milliseconds its context points at.
uint32_t periodroutine(void* context, uint32_t now) {
    const uint32_t period = *static_cast<const uint32_t*>(context);
    noteroutine(static_cast<int>(period), now);
    return period;
}

// This thread drives the clock and the log is empty.
void driveroutines() {
    PLAT_driveclock();
    routinedriver = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(routinelock);
    routinecalls.clear();
}

std::vector<RoutineCall> calls() {
    std::lock_guard<std::mutex> hold(routinelock);
    return routinecalls;
}

// Routines of 10 and 15 ms run on the driver within the advance that reaches their due time, earliest
// due first, once per advance, and sleep again from the time they ran; a sleeping thread due at the
// same advance has run before them.
TEST_F(DrivenClock, RoutinesRunOnTheDriverAtTheirVirtualTimesEarliestFirst) {
    driveroutines();
    static const uint32_t periods[] = {15, 10};
    uint32_t due[] = {1015, 1010};
    for (const uint32_t& period : periods) ASSERT_TRUE(PLAT_addclockroutine(periodroutine, const_cast<uint32_t*>(&period), period));
    std::atomic<bool> stop{false};
    std::thread sleeper([&] {
        while (!stop.load()) {
            PLAT_sleep(10);
            noteroutine(0, PLAT_millis());
        }
    });
    waitsleepers(1);
    std::vector<RoutineCall> expected;
    uint32_t sleeperdue = 1010;
    const uint32_t steps[] = {7, 7, 7, 1, 13, 30, 2, 9};
    uint32_t now = 1000;
    for (uint32_t step : steps) {
        PLAT_advanceclock(step);
        now += step;
        if (PLAT_timereached(now, sleeperdue)) {
            expected.push_back({0, now, false});
            sleeperdue = now + 10;
        }
        // Both due: the earlier due time first.
        int order[] = {0, 1};
        if (static_cast<int32_t>(due[1] - due[0]) < 0) std::swap(order[0], order[1]);
        for (int i : order) {
            if (!PLAT_timereached(now, due[i])) continue;
            expected.push_back({static_cast<int>(periods[i]), now, true});
            due[i] = now + periods[i];
        }
        ASSERT_EQ(calls(), expected) << "after the advance to " << now;
    }
    stop = true;
    PLAT_userealclock();
    sleeper.join();
}

uint32_t sleepyroutine(void*, uint32_t now) {
    noteroutine(1, now);
    PLAT_sleep(5);  // moves the clock; runs no routine, itself included
    return 0;       // due again at once: runs at every advance
}

uint32_t selfremoving(void*, uint32_t now) {
    noteroutine(2, now);
    PLAT_removeclockroutine(selfremoving, nullptr);  // must not wait for itself
    return 1;
}

std::atomic<bool> blockerrunning{false};
std::atomic<bool> blockerrelease{false};
uint32_t blocker(void*, uint32_t) {
    blockerrunning = true;
    while (!blockerrelease.load()) std::this_thread::yield();
    return 1;
}

TEST_F(DrivenClock, RoutinesAddedRemovedNestedAndSwitched) {
    driveroutines();
    // A sleep inside a routine moves the clock without running routines; delay 0 means every advance.
    ASSERT_TRUE(PLAT_addclockroutine(sleepyroutine, nullptr, 0));
    ASSERT_TRUE(PLAT_addclockroutine(sleepyroutine, nullptr, 3));  // the same pair again: moved, not doubled
    PLAT_advanceclock(2);
    EXPECT_TRUE(calls().empty());
    PLAT_advanceclock(1);
    PLAT_advanceclock(1);
    EXPECT_EQ(calls(), (std::vector<RoutineCall>{{1, 1003, true}, {1, 1009, true}}));
    EXPECT_EQ(PLAT_millis(), 1014u);
    PLAT_removeclockroutine(sleepyroutine, nullptr);
    PLAT_advanceclock(10);
    EXPECT_EQ(calls().size(), 2u);

    // A routine may remove itself.
    ASSERT_TRUE(PLAT_addclockroutine(selfremoving, nullptr, 1));
    PLAT_advanceclock(1);
    PLAT_advanceclock(1);
    EXPECT_EQ(calls().size(), 3u);

    // Removing from another thread waits until the running routine has returned.
    ASSERT_TRUE(PLAT_addclockroutine(blocker, nullptr, 1));
    blockerrunning = false;
    blockerrelease = false;
    std::thread([] { PLAT_advanceclock(1); }).join();  // not the driver: moves nothing, runs nothing
    EXPECT_FALSE(blockerrunning.load());
    std::atomic<bool> removed{false};
    {
        // The driver runs the blocker; this thread removes it meanwhile.
        std::thread remover([&] {
            while (!blockerrunning.load()) std::this_thread::yield();
            PLAT_removeclockroutine(blocker, nullptr);
            removed = true;
        });
        std::thread releaser([&] {
            while (!blockerrunning.load()) std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(removed.load());
            blockerrelease = true;
        });
        PLAT_advanceclock(1);
        remover.join();
        releaser.join();
    }
    EXPECT_TRUE(removed.load());

    // A switch of the clock drops every routine; adding needs a driven clock and a routine.
    static const uint32_t period = 10;
    ASSERT_TRUE(PLAT_addclockroutine(periodroutine, const_cast<uint32_t*>(&period), 1));
    EXPECT_FALSE(PLAT_addclockroutine(nullptr, nullptr, 1));
    PLAT_usedrivenclock(2000);
    PLAT_driveclock();
    size_t before = calls().size();
    PLAT_advanceclock(50);
    EXPECT_EQ(calls().size(), before);
    PLAT_usevirtualclock(0, 1);
    EXPECT_FALSE(PLAT_addclockroutine(periodroutine, const_cast<uint32_t*>(&period), 1));
}

}  // namespace

namespace {

// The clock rate changes while other threads read the clock: each goes on from where the clock stood,
// so no reader ever sees it run backwards or leap ahead, and the new rate holds from there.
TEST(ClockRate, ChangesWhileOtherThreadsReadKeepTheClockSteady) {
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> worstback{0}, worstleap{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; r++) {
        readers.emplace_back([&] {
            uint32_t last = PLAT_millis();
            while (!stop.load(std::memory_order_relaxed)) {
                const uint32_t now = PLAT_millis();
                const int32_t step = static_cast<int32_t>(now - last);
                if (step < 0 && uint32_t(-step) > worstback.load()) worstback.store(uint32_t(-step));
                if (step > 0 && uint32_t(step) > worstleap.load()) worstleap.store(uint32_t(step));
                last = now;
            }
        });
    }
    for (int i = 0; i < 4000; i++) {
        PLAT_setclockrate(i % 2 ? 64 : 1);
        if (i % 64 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(worstback.load(), 0u);
    // A reader descheduled for a while at 64 times real speed may see a few seconds go by; a clock
    // that did not go on from where it stood would leap by all of its time since start.
    EXPECT_LT(worstleap.load(), 60000u);

    PLAT_setclockrate(16);
    const auto real0 = std::chrono::steady_clock::now();
    const uint32_t clock0 = PLAT_millis();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint32_t clock1 = PLAT_millis();
    const auto realms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - real0).count();
    PLAT_setclockrate(1);
    EXPECT_GE(clock1 - clock0, 16u * 100u - 16u);
    EXPECT_LE(clock1 - clock0, uint32_t(16 * realms + 16));
}

}  // namespace
