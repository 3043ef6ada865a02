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

}  // namespace
