/*
 * Runs the platform window in its headless form and checks its message queue, timers, blocking
 * timer wait, show state and cursor flag. Each test gets a new window on a virtual clock that
 * reads 1000, so a timer normally comes due when the test advances that clock. Messages are read
 * back one at a time, and their order is what most tests assert. Some tests post, send or advance
 * the clock from a second thread, and two measure real elapsed time around a wait.
 */
#include "platform/clock.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class HeadlessWindow : public testing::Test {
protected:
    void SetUp() override {
        // Only one main window can exist, so a leftover one would make the creation below return
        // false.
        PLAT_destroywindow();
        PLAT_usevirtualclock(1000, 1);
        ASSERT_TRUE(PLAT_createwindow(true));
    }
    void TearDown() override {
        PLAT_destroywindow();
        PLAT_userealclock();
    }
    // Takes the next message off the queue; an empty queue reads as PLAT_MSG_NONE, so tests can
    // compare the kind without checking a result first.
    static PlatMessage peek() {
        PlatMessage message;
        if (!PLAT_peekmessage(&message)) message.kind = PLAT_MSG_NONE;
        return message;
    }
};

TEST_F(HeadlessWindow, QueueIsFirstInFirstOutAcrossThreads) {
    EXPECT_TRUE(PLAT_isheadless());
    EXPECT_FALSE(PLAT_createwindow(true));  // one main window
    EXPECT_EQ(peek().kind, PLAT_MSG_NONE);

    PLAT_postmessage({PLAT_MSG_ACTIVATE, 0, 0});
    // Joining before the next post fixes the order across the two threads: activate, close, quit.
    std::thread([] { PLAT_postmessage({PLAT_MSG_CLOSE, 0, 0}); }).join();
    PLAT_postmessage({PLAT_MSG_QUIT, 7, 0});
    PlatMessage first = peek();
    EXPECT_EQ(first.kind, PLAT_MSG_ACTIVATE);
    EXPECT_EQ(first.param, 0u);
    EXPECT_EQ(peek().kind, PLAT_MSG_CLOSE);
    PlatMessage quit = peek();
    EXPECT_EQ(quit.kind, PLAT_MSG_QUIT);
    EXPECT_EQ(quit.param, 7u);
    EXPECT_EQ(peek().kind, PLAT_MSG_NONE);

    PLAT_postmessage({PLAT_MSG_CLOSE, 0, 0});
    // TearDown destroys the window again, so a second destroy has to be harmless.
    PLAT_destroywindow();  // the queue goes with the window
    EXPECT_EQ(peek().kind, PLAT_MSG_NONE);
}

TEST_F(HeadlessWindow, TimerFiresEachPeriodOfThePlatformClock) {
    PLAT_settimer(1, 200);
    EXPECT_EQ(peek().kind, PLAT_MSG_NONE);
    // Set at 1000 with a period of 200, the timer is due at 1200: nothing at 1199, one message a
    // tick later.
    PLAT_advanceclock(199);
    EXPECT_EQ(peek().kind, PLAT_MSG_NONE);
    PLAT_advanceclock(1);
    PlatMessage timer = peek();
    EXPECT_EQ(timer.kind, PLAT_MSG_TIMER);
    EXPECT_EQ(timer.param, 1u);
    EXPECT_EQ(peek().kind, PLAT_MSG_NONE);  // one message per period, not a flood
    PLAT_advanceclock(200);
    EXPECT_EQ(peek().kind, PLAT_MSG_TIMER);

    // Queued messages come before a due timer.
    PLAT_advanceclock(200);
    // The clock stands at 1600 and the timer is already due, yet the close posted after that is
    // read first.
    PLAT_postmessage({PLAT_MSG_CLOSE, 0, 0});
    EXPECT_EQ(peek().kind, PLAT_MSG_CLOSE);
    EXPECT_EQ(peek().kind, PLAT_MSG_TIMER);

    PLAT_killtimer(1);
    PLAT_advanceclock(1000);
    EXPECT_EQ(peek().kind, PLAT_MSG_NONE);
}

TEST_F(HeadlessWindow, WaitForTimerLeavesOtherMessagesQueued) {
    PlatMessage message;
    EXPECT_FALSE(PLAT_waittimermessage(&message));  // no timer: nothing to wait for

    PLAT_settimer(3, 200);
    PLAT_postmessage({PLAT_MSG_CLOSE, 0, 0});
    PLAT_postmessage({PLAT_MSG_DESTROY, 0, 0});
    // The wait blocks this thread, so another one must move the clock to 1200. Should it move
    // before the wait begins, the timer is simply due already.
    std::thread mover([] {
        std::this_thread::sleep_for(10ms);
        PLAT_advanceclock(200);
    });
    ASSERT_TRUE(PLAT_waittimermessage(&message));
    mover.join();
    EXPECT_EQ(message.kind, PLAT_MSG_TIMER);
    EXPECT_EQ(message.param, 3u);
    EXPECT_EQ(peek().kind, PLAT_MSG_CLOSE);
    EXPECT_EQ(peek().kind, PLAT_MSG_DESTROY);
}

// A sent message comes before the posted ones, and a timer wait takes it at once, whichever clock
// runs: the run's last message (destroy) must not wait for the next timer.
TEST_F(HeadlessWindow, SentMessagesEndATimerWaitAndComeFirst) {
    for (bool virtualclock : {true, false}) {
        if (!virtualclock) PLAT_userealclock();
        // The period is far above the 1000 ms limit checked below, so a wait that slept until the
        // timer would fail.
        PLAT_settimer(3, 2000);
        PLAT_postmessage({PLAT_MSG_CLOSE, 0, 0});
        auto start = std::chrono::steady_clock::now();
        std::thread sender([] {
            std::this_thread::sleep_for(10ms);
            PLAT_sendmessage({PLAT_MSG_DESTROY, 0, 0});
        });
        PlatMessage message;
        ASSERT_TRUE(PLAT_waittimermessage(&message));
        auto waited = std::chrono::steady_clock::now() - start;
        sender.join();
        EXPECT_EQ(message.kind, PLAT_MSG_DESTROY) << virtualclock;
        EXPECT_LT(waited, 1000ms) << virtualclock;
        EXPECT_EQ(peek().kind, PLAT_MSG_CLOSE);  // the posted one stayed queued

        PLAT_postmessage({PLAT_MSG_CLOSE, 0, 0});
        PLAT_sendmessage({PLAT_MSG_ACTIVATE, 1, 0});
        EXPECT_EQ(peek().kind, PLAT_MSG_ACTIVATE);
        EXPECT_EQ(peek().kind, PLAT_MSG_CLOSE);
        EXPECT_EQ(peek().kind, PLAT_MSG_NONE);
        PLAT_killtimer(3);
    }
}

TEST_F(HeadlessWindow, TimerWaitEndsInRealTimeWhenTheVirtualClockStandsStill) {
    PLAT_settimer(1, 50);
    auto start = std::chrono::steady_clock::now();
    PlatMessage message;
    ASSERT_TRUE(PLAT_waittimermessage(&message));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(message.kind, PLAT_MSG_TIMER);
    // The bound sits 5 ms under the period to leave slack between clocks; the upper one only
    // catches a hang.
    EXPECT_GE(waited, 45ms);
    EXPECT_LT(waited, 5s);
    EXPECT_EQ(PLAT_millis(), 1000u);  // the window never moves the clock
}

TEST_F(HeadlessWindow, ShowStateAndCursor) {
    EXPECT_FALSE(PLAT_cursorhidden());
    PLAT_hidecursor();
    EXPECT_TRUE(PLAT_cursorhidden());
    const int shows[] = {PLAT_SHOW_MAXIMISED, PLAT_SHOW_MINIMISED, PLAT_SHOW_NORMAL};
    for (int show : shows) {
        // The join makes sure the state is set before it is read.
        std::thread([show] { PLAT_showwindow(show); }).join();  // from any thread
        EXPECT_EQ(PLAT_windowshowstate(), show);
    }
}

}  // namespace
