#include "platform/clock.h"
#include "platform/mmtimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Each callback appends its context (a small number) and the virtual time it saw.
std::mutex firedlock;
std::vector<std::pair<uintptr_t, uint32_t>> fired;

void record(void* context) {
    std::lock_guard<std::mutex> hold(firedlock);
    fired.emplace_back(reinterpret_cast<uintptr_t>(context), PLAT_millis());
}

std::vector<std::pair<uintptr_t, uint32_t>> firedsofar() {
    std::lock_guard<std::mutex> hold(firedlock);
    return fired;
}

// Re-arms itself with a 5 ms delay until it has run three times.
std::atomic<int> chainruns{0};
void chain(void*) {
    if (++chainruns < 3) PLAT_timersetevent(5, chain, nullptr);
}

class MMTimer : public ::testing::Test {
protected:
    void SetUp() override {
        std::lock_guard<std::mutex> hold(firedlock);
        fired.clear();
        ASSERT_EQ(PLAT_timerpending(), 0u);
    }
    void TearDown() override {
        PLAT_settimeravailable(true);
        PLAT_userealclock();
    }
};

TEST_F(MMTimer, VirtualEventsFireWhenTheClockReachesThemInDueOrder) {
    PLAT_usevirtualclock(5000, 1);
    uint32_t late = PLAT_timersetevent(30, record, reinterpret_cast<void*>(3));
    uint32_t early = PLAT_timersetevent(10, record, reinterpret_cast<void*>(1));
    uint32_t middle = PLAT_timersetevent(20, record, reinterpret_cast<void*>(2));
    ASSERT_NE(late, 0u);
    ASSERT_NE(early, 0u);
    ASSERT_NE(middle, 0u);
    EXPECT_EQ(PLAT_timerpending(), 3u);

    PLAT_advanceclock(9);
    EXPECT_TRUE(firedsofar().empty());  // one millisecond short
    PLAT_advanceclock(1);
    ASSERT_EQ(firedsofar().size(), 1u);  // seen as soon as the clock has moved
    EXPECT_EQ(firedsofar()[0], std::make_pair(uintptr_t{1}, 5010u));

    PLAT_advanceclock(100);  // both others are due now: they fire in due order
    std::vector<std::pair<uintptr_t, uint32_t>> all = firedsofar();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].first, 2u);
    EXPECT_EQ(all[2].first, 3u);
    EXPECT_EQ(PLAT_timerpending(), 0u);
    EXPECT_FALSE(PLAT_timerkillevent(early));  // fired already
}

TEST_F(MMTimer, SleepingOnTheVirtualClockFiresEventsToo) {
    PLAT_usevirtualclock(0, 1);
    ASSERT_NE(PLAT_timersetevent(3, record, nullptr), 0u);
    PLAT_sleep(0);
    PLAT_sleep(1);
    EXPECT_TRUE(firedsofar().empty());
    PLAT_sleep(0);
    EXPECT_EQ(firedsofar().size(), 1u);
}

TEST_F(MMTimer, AKilledEventNeverFires) {
    PLAT_usevirtualclock(0, 1);
    uint32_t id = PLAT_timersetevent(10, record, nullptr);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(PLAT_timerkillevent(id));
    EXPECT_FALSE(PLAT_timerkillevent(id));
    EXPECT_FALSE(PLAT_timerkillevent(0));
    PLAT_advanceclock(50);
    EXPECT_TRUE(firedsofar().empty());
    EXPECT_EQ(PLAT_timerpending(), 0u);
}

TEST_F(MMTimer, ACallbackMayArmTheNextEvent) {
    PLAT_usevirtualclock(0, 1);
    chainruns = 0;
    ASSERT_NE(PLAT_timersetevent(5, chain, nullptr), 0u);
    for (int ms = 0; ms < 20; ++ms) PLAT_advanceclock(1);
    EXPECT_EQ(chainruns.load(), 3);
    EXPECT_EQ(PLAT_timerpending(), 0u);
}

// On a driven clock the driver runs the due callbacks itself, in due order, before its advance
// returns; events armed by other threads wait for its next advance, and other threads' advances move
// nothing. Once the clock is switched back, the timer thread fires what is left.
std::mutex threadlock;
std::vector<std::thread::id> firingthreads;
void recordthread(void* context) {
    record(context);
    std::lock_guard<std::mutex> hold(threadlock);
    firingthreads.push_back(std::this_thread::get_id());
}

TEST_F(MMTimer, OnADrivenClockTheDriverFiresTheEvents) {
    {
        std::lock_guard<std::mutex> hold(threadlock);
        firingthreads.clear();
    }
    PLAT_usedrivenclock(7000);
    PLAT_driveclock();
    ASSERT_NE(PLAT_timersetevent(20, recordthread, reinterpret_cast<void*>(2)), 0u);
    ASSERT_NE(PLAT_timersetevent(10, recordthread, reinterpret_cast<void*>(1)), 0u);
    std::thread([] {
        EXPECT_NE(PLAT_timersetevent(0, recordthread, reinterpret_cast<void*>(3)), 0u);
        PLAT_advanceclock(100);  // not the driver
    }).join();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(firedsofar().empty());  // nothing fires between the driver's advances
    ASSERT_NE(PLAT_timersetevent(100, recordthread, reinterpret_cast<void*>(4)), 0u);

    PLAT_advanceclock(15);
    using Fired = std::vector<std::pair<uintptr_t, uint32_t>>;
    EXPECT_EQ(firedsofar(), (Fired{{3, 7015}, {1, 7015}}));
    PLAT_advanceclock(5);
    EXPECT_EQ(firedsofar().size(), 3u);
    {
        std::lock_guard<std::mutex> hold(threadlock);
        ASSERT_EQ(firingthreads.size(), 3u);
        for (std::thread::id id : firingthreads) EXPECT_EQ(id, std::this_thread::get_id());
    }

    PLAT_userealclock();  // the event of the driven clock is due at once, on the timer thread
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (firedsofar().size() < 4 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(firedsofar().size(), 4u);
    std::lock_guard<std::mutex> hold(threadlock);
    EXPECT_NE(firingthreads.back(), std::this_thread::get_id());
}

TEST_F(MMTimer, RealClockEventFiresAfterItsDelay) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point armed = Clock::now();
    ASSERT_NE(PLAT_timersetevent(20, record, nullptr), 0u);
    while (firedsofar().empty() && Clock::now() - armed < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Clock::duration took = Clock::now() - armed;
    ASSERT_EQ(firedsofar().size(), 1u);
    EXPECT_GE(took, std::chrono::milliseconds(20));
}

TEST_F(MMTimer, NoCapabilitiesRefusesEventsAndResolution) {
    EXPECT_TRUE(PLAT_timerbeginperiod(1));
    PLAT_timerendperiod(1);
    PLAT_settimeravailable(false);
    EXPECT_FALSE(PLAT_timeravailable());
    EXPECT_EQ(PLAT_timersetevent(10, record, nullptr), 0u);
    EXPECT_FALSE(PLAT_timerbeginperiod(1));
    PLAT_settimeravailable(true);
    EXPECT_EQ(PLAT_timersetevent(10, nullptr, nullptr), 0u);  // nothing to call
    EXPECT_FALSE(PLAT_timerbeginperiod(0));
}

}  // namespace
