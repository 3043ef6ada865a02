#include "platform/clock.h"
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Spins (in real time) until the condition holds or two seconds pass.
template <typename Condition>
bool eventually(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Waiters that each wait once on an event and count their release.
struct WaiterGroup {
    std::vector<std::thread> threads;
    std::atomic<int> released{0};

    void start(PlatEvent* event, int count) {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this, event] {
                if (PLAT_waitevent(event, PLAT_INFINITE) == 0) released++;
            });
        }
        ASSERT_TRUE(eventually([&] { return PLAT_eventwaiters(event) == count; }));
    }
    void join() {
        for (std::thread& t : threads) t.join();
        threads.clear();
    }
};

TEST(Thread, StartLatchIdsAndResult) {
    static std::atomic<uint64_t> seenid{0};
    uint32_t argument = 41;
    PlatThread* thread = PLAT_startthread(
        [](void* arg) -> uint32_t {
            seenid = PLAT_currentthreadid();
            return *static_cast<uint32_t*>(arg) + 1;
        },
        &argument);
    ASSERT_NE(thread, nullptr);
    uint64_t id = PLAT_threadid(thread);
    EXPECT_NE(id, 0u);  // known as soon as start returns
    EXPECT_NE(id, PLAT_currentthreadid());
    EXPECT_EQ(PLAT_currentthreadid(), PLAT_currentthreadid());
    EXPECT_EQ(PLAT_jointhread(thread), 42u);
    EXPECT_EQ(seenid.load(), id);
}

TEST(Thread, LockIsReentrantAndExcludesOthers) {
    PlatLock lock;
    PLAT_enterlock(lock);
    ASSERT_TRUE(PLAT_tryenterlock(lock));  // the owner enters again
    auto othertry = [&] {
        bool got = false;
        std::thread([&] {
            got = PLAT_tryenterlock(lock);
            if (got) PLAT_leavelock(lock);
        }).join();
        return got;
    };
    EXPECT_FALSE(othertry());
    PLAT_leavelock(lock);
    EXPECT_FALSE(othertry());  // still held once
    PLAT_leavelock(lock);
    EXPECT_TRUE(othertry());
}

TEST(Event, AutoResetReleasesExactlyOneWaiterPerSet) {
    PlatEvent* event = PLAT_createevent(false, false);
    WaiterGroup group;
    group.start(event, 3);
    for (int set = 1; set <= 3; ++set) {
        PLAT_setevent(event);
        ASSERT_TRUE(eventually([&] { return group.released.load() == set; }));
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(group.released.load(), set);
        EXPECT_EQ(PLAT_eventwaiters(event), 3 - set);
    }
    group.join();
    EXPECT_EQ(PLAT_waitevent(event, 0), PLAT_WAITTIMEOUT);  // every set went to a waiter

    // With nobody waiting a set stays until one wait takes it.
    PLAT_setevent(event);
    EXPECT_EQ(PLAT_waitevent(event, 0), 0);
    EXPECT_EQ(PLAT_waitevent(event, 0), PLAT_WAITTIMEOUT);
    PLAT_deleteevent(event);
}

TEST(Event, ManualResetReleasesAllUntilReset) {
    PlatEvent* event = PLAT_createevent(true, false);
    WaiterGroup group;
    group.start(event, 3);
    PLAT_setevent(event);
    group.join();
    EXPECT_EQ(group.released.load(), 3);
    EXPECT_EQ(PLAT_waitevent(event, 0), 0);
    EXPECT_EQ(PLAT_waitevent(event, 0), 0);
    PLAT_resetevent(event);
    EXPECT_EQ(PLAT_waitevent(event, 0), PLAT_WAITTIMEOUT);
    PLAT_deleteevent(event);

    PlatEvent* initially = PLAT_createevent(true, true);
    EXPECT_EQ(PLAT_waitevent(initially, 0), 0);
    PLAT_deleteevent(initially);
}

TEST(Event, PulseReleasesTheCurrentWaitersAndLeavesTheEventReset) {
    struct Case {
        bool manual;
        int waiters;
        int released;
    };
    const Case cases[] = {
        {true, 3, 3},
        {false, 3, 1},
        {true, 0, 0},
        {false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manual << " waiters " << c.waiters);
        PlatEvent* event = PLAT_createevent(c.manual, false);
        WaiterGroup group;
        group.start(event, c.waiters);
        PLAT_pulseevent(event);
        ASSERT_TRUE(eventually([&] { return group.released.load() == c.released; }));
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(group.released.load(), c.released);
        // Nothing is left set for a later waiter.
        EXPECT_EQ(PLAT_waitevent(event, 0), PLAT_WAITTIMEOUT);
        for (int i = c.released; i < c.waiters; ++i) PLAT_setevent(event);
        group.join();
        PLAT_deleteevent(event);
    }
}

TEST(Event, PulseIsNeverLostForARegisteredWaiter) {
    // Many rounds of: the waiter registers, the pulse comes right after registration.
    PlatEvent* event = PLAT_createevent(false, false);
    std::atomic<int> released{0};
    std::thread waiter([&] {
        for (int round = 0; round < 200; ++round) {
            if (PLAT_waitevent(event, 5000) == 0) released++;
        }
    });
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(eventually([&] { return PLAT_eventwaiters(event) == 1; }));
        PLAT_pulseevent(event);
        ASSERT_TRUE(eventually([&] { return released.load() == round + 1; }));
    }
    waiter.join();
    EXPECT_EQ(released.load(), 200);
    PLAT_deleteevent(event);
}

TEST(Event, WaitAnyReturnsTheIndexAndConsumesOnlyThatEvent) {
    PlatEvent* events[3] = {PLAT_createevent(false, false), PLAT_createevent(false, false),
                            PLAT_createevent(true, false)};
    EXPECT_EQ(PLAT_waitany(events, 3, 0), PLAT_WAITTIMEOUT);

    PLAT_setevent(events[2]);
    EXPECT_EQ(PLAT_waitany(events, 3, 0), 2);
    EXPECT_EQ(PLAT_waitany(events, 3, 0), 2);  // manual: still set
    PLAT_resetevent(events[2]);

    PLAT_setevent(events[1]);
    PLAT_setevent(events[0]);
    EXPECT_EQ(PLAT_waitany(events, 3, 0), 0);  // the lowest of the set ones
    EXPECT_EQ(PLAT_waitany(events, 3, 0), 1);  // the other one is still there
    EXPECT_EQ(PLAT_waitany(events, 3, 0), PLAT_WAITTIMEOUT);

    // A waiter released by one auto-reset event does not swallow a second set meant for another.
    std::atomic<int> result{-2};
    std::thread waiter([&] { result = PLAT_waitany(events, 2, PLAT_INFINITE); });
    ASSERT_TRUE(eventually([&] { return PLAT_eventwaiters(events[0]) == 1; }));
    PLAT_setevent(events[1]);
    PLAT_setevent(events[0]);
    waiter.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_EQ(PLAT_waitevent(events[0], 0), 0);
    for (PlatEvent* e : events) PLAT_deleteevent(e);
}

TEST(Event, TimeOutOnTheRealClock) {
    PlatEvent* event = PLAT_createevent(false, false);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PLAT_waitevent(event, 30), PLAT_WAITTIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 29ms);
    PLAT_deleteevent(event);
}

TEST(Event, TimeOutOnTheVirtualClock) {
    PLAT_usevirtualclock(5000, 1);
    PlatEvent* event = PLAT_createevent(false, false);

    // Moving the clock past the deadline ends a long wait at once.
    std::atomic<int> result{-2};
    auto start = std::chrono::steady_clock::now();
    std::thread waiter([&] { result = PLAT_waitevent(event, 600000); });
    ASSERT_TRUE(eventually([&] { return PLAT_eventwaiters(event) == 1; }));
    PLAT_advanceclock(599999);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(result.load(), -2);
    PLAT_advanceclock(1);
    waiter.join();
    EXPECT_EQ(result.load(), PLAT_WAITTIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    // With nobody moving the clock the wait still ends after its span in real time.
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(PLAT_waitevent(event, 40), PLAT_WAITTIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 39ms);
    EXPECT_EQ(PLAT_millis(), 5000u + 600000u);  // a wait never moves the clock

    // A set still wakes a waiter before its time-out.
    std::thread setter([&] {
        std::this_thread::sleep_for(10ms);
        PLAT_setevent(event);
    });
    EXPECT_EQ(PLAT_waitevent(event, 60000), 0);
    setter.join();
    PLAT_deleteevent(event);
    PLAT_userealclock();
}

}  // namespace
