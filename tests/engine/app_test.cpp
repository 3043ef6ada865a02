#include "engine/app.h"
#include "engine/debug.h"
#include "engine/divide.h"
#include "platform/clock.h"
#include "platform/crash.h"
#include "platform/system.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Polls the condition about once a millisecond. The condition is tested before the deadline, so
// one that already holds succeeds whatever the limit, and one that comes true during the last
// sleep still counts.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5000ms) {
    // Real time, not the platform clock: the tests swap that one for a virtual or driven clock,
    // which may stand still while a thread is blocked and would then never reach the deadline.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// ---- window procedure and application state ----

class Shell : public testing::Test {
protected:
    // Destroys a window an earlier test may have left before making a new one. The virtual clock
    // makes the millisecond limits in the activation rows exact, whatever the load on the machine.
    void SetUp() override {
        PLAT_destroywindow();
        PLAT_usevirtualclock(50000, 1);
        ASSERT_TRUE(PLAT_createwindow(true));
        APP_resetglobals();
        PLAT_showwindow(PLAT_SHOW_NORMAL);
    }
    void TearDown() override {
        APP_resetglobals();
        PLAT_destroywindow();
        PLAT_userealclock();
    }
    // Takes messages off the queue until it finds a quit with code 0, so asking consumes the
    // answer. Messages ahead of the quit are dropped, and a false result means the queue was
    // emptied.
    static bool quitqueued() {
        PlatMessage message;
        while (PLAT_peekmessage(&message)) {
            if (message.kind == PLAT_MSG_QUIT && message.param == 0) return true;
        }
        return false;
    }
    // Whether the window thread (this one) holds the activation lock: another thread tries to get
    // through APP_lock. A held lock is let go afterwards through the global reset. Where the lock is
    // expected free the other thread gets seconds to come through, so a loaded machine (a sanitizer
    // build among parallel tests) does not read a slow start as a held lock; where it is expected
    // held, a tenth of a second shows a free lock.
    static bool activationheld(bool expected) {
        // Atomic because the helper thread sets it while this thread polls it.
        std::atomic<bool> through{false};
        std::thread other([&] {
            APP_lock();
            through = true;
            APP_unlock();
        });
        bool held = !eventually([&] { return through.load(); }, expected ? 100ms : 5000ms);
        // Has to come before the join: the helper is still blocked in APP_lock, and joining it
        // with the lock held would wait forever.
        if (held) APP_resetglobals();
        other.join();
        return held;
    }
};

// Each row starts from a new window and a given state, plays its messages, then checks the state,
// the window's show state, whether a quit was posted and whether the activation lock is held.
TEST_F(Shell, ApplicationStateTable) {
    struct Step {
        uint32_t advance;  // ms on the clock before the message
        PlatMessage message;
    };
    const PlatMessage close{PLAT_MSG_CLOSE, 0, 0};
    const PlatMessage destroy{PLAT_MSG_DESTROY, 0, 0};
    const PlatMessage escape{PLAT_MSG_KEYDOWN, PLAT_KEY_ESCAPE, 0};  // leaves as closing does
    const PlatMessage activate{PLAT_MSG_ACTIVATE, 1, 0};
    const PlatMessage deactivate{PLAT_MSG_ACTIVATE, 0, 0};
    // 0x10000 has a low word of 0 and a high word of 1, so it must act as a deactivation even
    // though the whole parameter is not zero.
    const PlatMessage deactivatehighword{PLAT_MSG_ACTIVATE, 0x10000, 0};  // only the low word counts
    struct Row {
        const char* name;
        // By the rows below, 0 is starting, 1 inactive, 2 active, 3 exiting and 4 a quit already
        // asked for.
        uint32_t start;
        std::vector<Step> steps;
        uint32_t state;
        int show;
        bool quit;
        bool held;
    };
    // The 1000 ms run from the deactivation, not from the last refusal: in "refused, then accepted
    // later" the first activation comes 500 ms after it and is refused, the second 500 ms later,
    // at exactly 1000, and is accepted. In the row with two deactivations a single activation must
    // leave the lock free, which fails if the second one took it again.
    const Row rows[] = {
        {"close while starting is ignored", 0, {{0, close}}, 0, PLAT_SHOW_NORMAL, false, false},
        {"close while inactive is ignored", 1, {{0, close}}, 1, PLAT_SHOW_NORMAL, false, false},
        {"close while active asks to quit", 2, {{0, close}}, 4, PLAT_SHOW_NORMAL, false, false},
        {"close while exiting destroys", 3, {{0, close}}, 3, PLAT_SHOW_HIDDEN, true, false},
        {"close after a quit request is ignored", 4, {{0, close}}, 4, PLAT_SHOW_NORMAL, false, false},
        {"Escape while active asks to quit", 2, {{0, escape}}, 4, PLAT_SHOW_NORMAL, false, false},
        {"Escape while exiting destroys", 3, {{0, escape}}, 3, PLAT_SHOW_HIDDEN, true, false},
        {"destroy posts quit", 2, {{0, destroy}}, 2, PLAT_SHOW_NORMAL, true, false},
        {"deactivation", 2, {{0, deactivate}}, 1, PLAT_SHOW_MINIMISED, false, true},
        {"deactivation by the low word", 2, {{0, deactivatehighword}}, 1, PLAT_SHOW_MINIMISED, false, true},
        {"deactivation while exiting keeps 3", 3, {{0, deactivate}}, 3, PLAT_SHOW_MINIMISED, false, true},
        {"first activation", 0, {{0, activate}}, 2, PLAT_SHOW_NORMAL, false, false},
        {"reactivation within 1000 ms refused", 2, {{0, deactivate}, {999, activate}}, 1, PLAT_SHOW_MINIMISED,
         false, true},
        {"reactivation at 1000 ms accepted", 2, {{0, deactivate}, {1000, activate}}, 2, PLAT_SHOW_NORMAL, false,
         false},
        {"refused, then accepted later", 2, {{0, deactivate}, {500, activate}, {500, activate}}, 2,
         PLAT_SHOW_NORMAL, false, false},
        {"reactivation while exiting keeps 3", 3, {{0, deactivate}, {1000, activate}}, 3, PLAT_SHOW_NORMAL, false,
         false},
        {"two deactivations take the lock once", 2, {{0, deactivate}, {0, deactivate}, {1000, activate}}, 2,
         PLAT_SHOW_NORMAL, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PLAT_destroywindow();
        ASSERT_TRUE(PLAT_createwindow(true));
        APP_resetglobals();
        PLAT_showwindow(PLAT_SHOW_NORMAL);
        // Set after the reset and the window calls, so that nothing they do to the state can
        // replace the row's starting value.
        AppState = row.start;
        for (const Step& step : row.steps) {
            PLAT_advanceclock(step.advance);
            // The result is 1 for ignored messages too, such as a close while starting: being
            // handled does not mean that something changed.
            EXPECT_EQ(APP_windowproc(step.message), 1);
        }
        EXPECT_EQ(AppState.load(), row.state);
        EXPECT_EQ(PLAT_windowshowstate(), row.show);
        EXPECT_EQ(quitqueued(), row.quit);
        // Comes last because it resets the shell's globals when it finds the lock held, which
        // could spoil the other checks.
        EXPECT_EQ(activationheld(row.held), row.held);
    }
}

// Checks messages that must leave the application state alone: each row runs in the active state
// and must end there, whatever it does to the window or the cursor.
TEST_F(Shell, KeysMouseAndCommands) {
    struct Row {
        const char* name;
        PlatMessage message;
        // Expected result of the window procedure. It is separate from the effect: the left
        // Windows key minimises the window and still gives 0, while Tab without Alt gives 1 and
        // changes nothing.
        int handled;
        int show;
        bool cursorhidden;
    };
    const Row rows[] = {
        {"left Windows key minimises", {PLAT_MSG_KEYDOWN, PLAT_KEY_LWIN, 0}, 0, PLAT_SHOW_MINIMISED, false},
        {"other key", {PLAT_MSG_KEYDOWN, 'A', 0}, 0, PLAT_SHOW_NORMAL, false},
        {"Alt+Tab minimises", {PLAT_MSG_SYSKEYUP, PLAT_KEY_TAB, PLAT_MSGFLAG_ALT}, 1, PLAT_SHOW_MINIMISED, false},
        {"Tab without Alt", {PLAT_MSG_SYSKEYUP, PLAT_KEY_TAB, 0}, 1, PLAT_SHOW_NORMAL, false},
        {"system key down", {PLAT_MSG_SYSKEYDOWN, PLAT_KEY_TAB, PLAT_MSGFLAG_ALT}, 0, PLAT_SHOW_NORMAL, false},
        {"left button", {PLAT_MSG_LBUTTONDOWN, 0, 0}, 1, PLAT_SHOW_NORMAL, false},
        {"right double-click", {PLAT_MSG_RBUTTONDBLCLK, 0, 0}, 1, PLAT_SHOW_NORMAL, false},
        {"middle button up", {PLAT_MSG_MBUTTONUP, 0, 0}, 1, PLAT_SHOW_NORMAL, false},
        {"Alt+Enter command", {PLAT_MSG_COMMAND, 40001, 0}, 1, PLAT_SHOW_NORMAL, false},
        {"other command", {PLAT_MSG_COMMAND, 40002, 0}, 0, PLAT_SHOW_NORMAL, false},
        {"cursor inside", {PLAT_MSG_SETCURSOR, 1, 0}, 1, PLAT_SHOW_NORMAL, true},
        {"cursor on the frame", {PLAT_MSG_SETCURSOR, 0, 0}, 0, PLAT_SHOW_NORMAL, false},
        {"timer", {PLAT_MSG_TIMER, 1, 0}, 0, PLAT_SHOW_NORMAL, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PLAT_destroywindow();
        ASSERT_TRUE(PLAT_createwindow(true));
        AppState = APPSTATE_ACTIVE;
        PLAT_showwindow(PLAT_SHOW_NORMAL);
        EXPECT_EQ(APP_windowproc(row.message), row.handled);
        EXPECT_EQ(PLAT_windowshowstate(), row.show);
        EXPECT_EQ(PLAT_cursorhidden(), row.cursorhidden);
        EXPECT_EQ(AppState.load(), APPSTATE_ACTIVE);
    }
}

TEST_F(Shell, FatalErrorOffTheGameThreadShowsTheBoxAndPostsDestroy) {
    AppState = APPSTATE_ACTIVE;
    // The count carries over from earlier tests, so the check is for one more box and not for a
    // fixed number.
    uint32_t before = PLAT_lastmessagebox().count;
    testing::internal::CaptureStderr();
    fatalerror("Cannot open %s (%d)\n", "pix01.dat", 2);
    std::string printed = testing::internal::GetCapturedStderr();
    PlatBoxRecord box = PLAT_lastmessagebox();
    EXPECT_EQ(box.count, before + 1);
    EXPECT_STREQ(box.text, "Cannot open pix01.dat (2)\n");
    EXPECT_STREQ(box.caption, "Fatal Error");
    EXPECT_EQ(box.flags, PLAT_MB_OK | PLAT_MB_ICONSTOP | PLAT_MB_TOPMOST | PLAT_MB_SETFOREGROUND);
    EXPECT_EQ(printed, "Fatal Error: Cannot open pix01.dat (2)\n");
    PlatMessage message;
    // Unlike on the game thread, fatalerror returns here. The window is not destroyed within the
    // call; the request waits in the queue as its first message.
    ASSERT_TRUE(PLAT_peekmessage(&message));
    EXPECT_EQ(message.kind, PLAT_MSG_DESTROY);
    EXPECT_EQ(AppState.load(), APPSTATE_ACTIVE);  // only the game thread's fatal error sets 3
}

TEST(ShellGuid, DeviceIdentity) {
    uint8_t guid[16];
    // Filled with a pattern first, so the check depends on the bytes APP_deviceguid writes and not
    // on whatever the stack held.
    std::memset(guid, 0xAA, sizeof guid);
    APP_deviceguid(guid);
    EXPECT_EQ(isnullguid(guid), 0);
    // isnullguid gives 0 for the shell's device identity and non-zero once a single byte differs,
    // so its result reads like that of memcmp and not like a truth value.
    guid[15] = 1;
    EXPECT_NE(isnullguid(guid), 0);
}

// ---- periodic thread ----

std::atomic<int> periodiccalls{0};
// Holds the time passed to each of the first 256 calls. It is not atomic, so the tests read it
// only after stopping the thread, or when the rounds run on their own thread.
uint32_t periodicstamps[256];

// Stores the stamp before raising the count, so a count of n means the first n stamps, up to 256,
// are in place. The separate load and store are enough because calls come from one thread at a
// time. The result, 25, is the sleep in milliseconds until the next call.
uint32_t every25(uint32_t now) {
    int call = periodiccalls.load();
    if (call < 256) periodicstamps[call] = now;
    periodiccalls = call + 1;
    return 25;
}

class Periodic : public testing::Test {
protected:
    // The start at 1000 is what the tests measure from: the first stamp is 1000 and the time moved
    // is the clock less 1000. The state is set to active because the routine is not called while
    // exiting.
    void SetUp() override {
        PLAT_usevirtualclock(1000, 1);
        AppState = APPSTATE_ACTIVE;
        periodiccalls = 0;
    }
    // Stops the thread before taking away its routine and its clock, so that no round runs during
    // the change. Tests that have already stopped it rely on a second stop being harmless.
    void TearDown() override {
        APP_stopperiodic();
        APP_setperiodic(nullptr);
        AppState = APPSTATE_STARTING;
        PLAT_userealclock();
    }
    // Waits until the periodic thread has moved the virtual clock by at least ms.
    static bool clockmoves(uint32_t ms) {
        // The unsigned difference stays right even if the millisecond counter wraps between the
        // two readings.
        uint32_t from = PLAT_millis();
        return eventually([&] { return PLAT_millis() - from >= ms; });
    }
    // Whether the calls stop while the thread keeps running: a round under way when they were
    // stopped may still make its call (a loaded machine may hold it there a while), so the clock is
    // watched move after move until one passes with no call.
    static bool callsstop() {
        for (int attempt = 0; attempt < 5; attempt++) {
            const int before = periodiccalls.load();
            // A clock that does not move means the thread is no longer running its rounds, which
            // is a failure here and not a successful stop. At a sleep of 25 ms a routine still
            // being called would run about 20 times in these 500 ms, so a window without calls is
            // clear evidence.
            if (!clockmoves(500)) return false;
            if (periodiccalls.load() == before) return true;
        }
        return false;
    }
};

TEST_F(Periodic, WithoutARoutineItWakesEvery10msAndCallsNothing) {
    ASSERT_TRUE(APP_startperiodic());
    EXPECT_FALSE(APP_startperiodic());  // already running
    ASSERT_TRUE(clockmoves(200));
    APP_stopperiodic();
    // Read after the stop, so no sleep is still adding to the clock. SetUp started it at 1000, and
    // the rest came from the thread's sleeps: a single sleep of, say, 25 ms would leave a
    // remainder of 5.
    uint32_t moved = PLAT_millis() - 1000;
    EXPECT_EQ(moved % 10, 0u);  // every sleep was the 10 ms default
    EXPECT_EQ(periodiccalls.load(), 0);

    ASSERT_TRUE(APP_startperiodic());  // it can start again once stopped
}

TEST_F(Periodic, TheRoutinesResultIsTheSleep) {
    APP_setperiodic(every25);
    ASSERT_TRUE(APP_startperiodic());
    ASSERT_TRUE(eventually([] { return periodiccalls.load() >= 20; }));
    APP_stopperiodic();
    // The thread may run well past 20 calls before it stops, but only the first 256 have stamps.
    int calls = std::min(periodiccalls.load(), 256);
    EXPECT_EQ(periodicstamps[0], 1000u);
    // With the first call at 1000, the stamps must run 1025, 1050, 1075 and so on: the clock moves
    // by exactly what the routine returned.
    for (int i = 1; i < calls; ++i) EXPECT_EQ(periodicstamps[i] - periodicstamps[i - 1], 25u) << "call " << i;
}

TEST_F(Periodic, StopsCallingInState3AndWhileTheGameHoldsTheLock) {
    APP_setperiodic(every25);
    ASSERT_TRUE(APP_startperiodic());
    ASSERT_TRUE(eventually([] { return periodiccalls.load() >= 3; }));

    AppState = APPSTATE_EXITING;
    ASSERT_TRUE(callsstop());
    int frozen = periodiccalls.load();

    AppState = APPSTATE_ACTIVE;
    ASSERT_TRUE(eventually([&] { return periodiccalls.load() > frozen; }));

    // Passing false takes the periodic lock and true gives it back. Once it is taken no call is
    // under way, so the count read next is final until the release.
    APP_periodiclock(false);
    frozen = periodiccalls.load();
    // Sleeps in real time because the periodic thread is blocked on the lock and cannot move the
    // virtual clock; clockmoves would only run into its limit.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(periodiccalls.load(), frozen);
    APP_periodiclock(true);
    EXPECT_TRUE(eventually([&] { return periodiccalls.load() > frozen; }));

    // Without a routine the thread goes on with its default sleep, so the clock still moves and
    // callsstop can tell silence from a dead thread.
    APP_setperiodic(nullptr);
    EXPECT_TRUE(callsstop());
}

// On a driven clock the driver runs the rounds within its advances, at the virtual times the thread
// would wake, and on its own thread; while the driver holds the periodic lock a round waits for the
// first advance after it lets go. No round runs once stopped.
std::atomic<int> offdriver{0};
// Written before the periodic rounds start and only read by them, so it needs no lock.
std::thread::id periodicdriver;
uint32_t every25ondriver(uint32_t now) {
    if (std::this_thread::get_id() != periodicdriver) ++offdriver;
    return every25(now);
}

TEST_F(Periodic, OnADrivenClockTheDriverRunsTheRounds) {
    // Replaces the virtual clock from SetUp but keeps its start of 1000, so the stamps begin at
    // the same value.
    PLAT_usedrivenclock(1000);
    PLAT_driveclock();
    periodicdriver = std::this_thread::get_id();
    offdriver = 0;
    APP_setperiodic(every25ondriver);
    ASSERT_TRUE(APP_startperiodic());
    ASSERT_EQ(periodiccalls.load(), 1);  // the first round at once
    EXPECT_FALSE(APP_startperiodic());
    struct Step {
        uint32_t advance;
        bool lock;        // the driver holds the periodic lock over the advance
        int calls;        // rounds so far after it
        uint32_t stamp;   // the last round's time
    };
    // After the round at 1000 the next is due at 1025, so 24 ms bring nothing and 1 more brings
    // it. The advance of 30 passes 1050, and the round sees 1055, the time at the advance's end;
    // the next is then due at 1080. The lock covers 1080 and 1085, so that round comes with the
    // next free advance, at 1086, and the one after at 1111.
    const Step steps[] = {
        {24, false, 1, 1000}, {1, false, 2, 1025}, {30, false, 3, 1055}, {25, true, 3, 1055},
        {5, true, 3, 1055},   {1, false, 4, 1086}, {24, false, 4, 1086}, {1, false, 5, 1111},
    };
    for (const Step& step : steps) {
        if (step.lock) APP_periodiclock(false);
        PLAT_advanceclock(step.advance);
        // Letting go of the lock runs no overdue round by itself: the count must still be 3 right
        // after it.
        if (step.lock) APP_periodiclock(true);
        ASSERT_EQ(periodiccalls.load(), step.calls) << "at " << PLAT_millis();
        ASSERT_EQ(periodicstamps[step.calls - 1], step.stamp) << "at " << PLAT_millis();
    }
    EXPECT_EQ(offdriver.load(), 0);
    APP_stopperiodic();
    // Time enough for 20 more rounds, none of which may run after the stop.
    PLAT_advanceclock(500);
    EXPECT_EQ(periodiccalls.load(), 5);
}

// ---- crash filter ----

std::string debugtext;
int exits = 0;
int exitcode = 0;

void collectdebug(const char* text) { debugtext += text; }
// Stands in for ending the process and returns to the filter, so a test can look at what happens
// after the first exit.
void recordexit(int code) {
    ++exits;
    exitcode = code;
}

// Feeds faults straight to the filter, without raising them, and checks at which one the process
// would end, how often, and the exact debug text.
TEST(CrashFilter, CountsConsecutiveIdenticalFaults) {
    struct Fault {
        uint32_t code;
        uint64_t address;
    };
    const Fault av{PLAT_EXC_ACCESSVIOLATION, 0x401000};
    const Fault av2{PLAT_EXC_ACCESSVIOLATION, 0x401004};
    const Fault div{PLAT_EXC_INTDIVIDEBYZERO, 0x401000};
    const Fault bp{PLAT_EXC_BREAKPOINT, 0x401000};
    const Fault odd{0x12345678, 0x7FFF12345678};
    struct Row {
        const char* name;
        int depth;  // installed levels: the filter runs once per level for each fault
        std::vector<Fault> faults;
        int firstexit;  // 1-based fault that ended the process, 0: none
        int exitcount;
        const char* text;
    };
    // The fifth filter call in a row with the same code and address ends the process. Two nested
    // levels count each fault twice: two faults make four calls and nothing happens, and the third
    // fault's first call is the fifth. A different address or code starts the run again, so four,
    // another, four never reaches five; a breakpoint neither counts nor restarts it. Addresses
    // print with at least eight hex digits.
    const Row rows[] = {
        {"five identical faults", 1, {av, av, av, av, av}, 5, 1,
         "ACCESS VIOLATION at 00401000\r\n\r\nStarting hard shutdown\r\n"},
        {"four are not enough", 1, {av, av, av, av}, 0, 0, ""},
        {"alternating addresses never end", 1, {av, av2, av, av2, av, av2, av, av2, av, av2, av, av2}, 0, 0, ""},
        {"alternating codes never end", 1, {av, div, av, div, av, div, av, div, av, div, av, div}, 0, 0, ""},
        {"another fault restarts the count", 1, {av, av, av, av, av2, av, av, av, av}, 0, 0, ""},
        {"nested levels end on the third", 2, {av, av, av}, 3, 1,
         "ACCESS VIOLATION at 00401000\r\n\r\nStarting hard shutdown\r\n"},
        {"nested levels, two are not enough", 2, {av, av}, 0, 0, ""},
        {"a second end kills", 1, {av, av, av, av, av, av}, 5, 2,
         "ACCESS VIOLATION at 00401000\r\n\r\nStarting hard shutdown\r\n"
         "ACCESS VIOLATION at 00401000\r\nKilling process\r\n"},
        {"breakpoints are not counted", 1, {bp, bp, bp, bp, bp, bp}, 0, 0, ""},
        {"breakpoints do not break a run", 1, {av, av, bp, av, av, av}, 6, 1,
         "ACCESS VIOLATION at 00401000\r\n\r\nStarting hard shutdown\r\n"},
        {"division by zero", 1, {div, div, div, div, div}, 5, 1,
         "INT DIVIDE BY ZERO at 00401000\r\n\r\nStarting hard shutdown\r\n"},
        {"unknown code", 1, {odd, odd, odd, odd, odd}, 5, 1,
         "UNKNOWN EXCEPTION at 7FFF12345678\r\n\r\nStarting hard shutdown\r\n"},
    };
    DBG_setsink(collectdebug);
    APP_setexitroutine(recordexit);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The run count and the fact that a shutdown has begun outlive a row, so without the reset
        // the faults of one row would count towards the next.
        APP_resetcrash();
        debugtext.clear();
        exits = 0;
        exitcode = 0;
        int firstexit = 0;
        for (size_t i = 0; i < row.faults.size(); ++i) {
            // The process would be gone after an exit; the outer levels never see that fault.
            int exitsbefore = exits;
            for (int level = 0; level < row.depth && exits == exitsbefore; ++level)
                APP_crashfilter(row.faults[i].code, row.faults[i].address);
            if (exits > 0 && firstexit == 0) firstexit = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(firstexit, row.firstexit);
        EXPECT_EQ(exits, row.exitcount);
        if (row.exitcount) {
            // Checked only where an exit is expected, since exitcode is otherwise still the 0 set
            // above.
            EXPECT_EQ(exitcode, -1);
        }
        EXPECT_EQ(debugtext, row.text);
    }
    APP_setexitroutine(nullptr);
    DBG_setsink(nullptr);
    APP_resetcrash();
}

// A breakpoint is normally passed on to the next handler. Once five equal faults have begun the
// hard shutdown, the filter steps over it and lets execution go on.
TEST(CrashFilter, BreakpointContinuesOnlyDuringHardShutdown) {
    APP_setexitroutine(recordexit);
    APP_resetcrash();
    EXPECT_EQ(APP_crashfilter(PLAT_EXC_BREAKPOINT, 0x1000), PLAT_CRASH_CONTINUESEARCH);
    for (int i = 0; i < 5; ++i) APP_crashfilter(PLAT_EXC_ACCESSVIOLATION, 0x2000);
    EXPECT_EQ(APP_crashfilter(PLAT_EXC_BREAKPOINT, 0x1000), PLAT_CRASH_CONTINUEEXECUTION);
    APP_setexitroutine(nullptr);
    APP_resetcrash();
}

// The names are matched exactly. A breakpoint's code, 0x80000003, is reported as ASSERT, and the
// last row shows that a code without a name of its own gets the general text.
TEST(CrashFilter, ExceptionNames) {
    struct Row {
        uint32_t code;
        const char* name;
    };
    const Row rows[] = {
        {0x80000001, "GUARD PAGE"},          {0x80000002, "DATATYPE MISALIGNMENT"},
        {0x80000003, "ASSERT"},              {0x80000004, "SINGLE STEP"},
        {0xC0000005, "ACCESS VIOLATION"},    {0xC0000006, "IN PAGE ERROR"},
        {0xC000001D, "ILLEGAL INSTRUCTION"}, {0xC0000025, "NONCONTINUABLE EXCEPTION"},
        {0xC0000026, "INVALID DISPOSITION"}, {0xC000008C, "ARRAY BOUNDS EXCEEDED"},
        {0xC000008D, "FLT DENORMAL OPERAND"}, {0xC000008E, "FLT DIVIDE BY ZERO"},
        {0xC000008F, "FLT INEXACT RESULT"},  {0xC0000090, "FLT INVALID OPERATION"},
        {0xC0000091, "FLT OVERFLOW"},        {0xC0000092, "FLT STACK CHECK"},
        {0xC0000093, "FLT UNDERFLOW"},       {0xC0000094, "INT DIVIDE BY ZERO"},
        {0xC0000095, "INT OVERFLOW"},        {0xC0000096, "PRIV INSTRUCTION"},
        {0xC00000FD, "STACK OVERFLOW"},      {0xC0000007, "UNKNOWN EXCEPTION"},
    };
    for (const Row& row : rows) EXPECT_STREQ(APP_exceptionname(row.code), row.name) << std::hex << row.code;
}

// Real faults on a thread under the handler end the process with exit code -1 (255).
volatile int zero = 0;
// Volatile, like its neighbours, so that the compiler cannot work out the value and remove or
// rewrite the fault. Address 16 lies in the first page, which a process normally leaves unmapped.
volatile uintptr_t invalidaddress = 16;
volatile bool stoprecursion = false;

// A real integer division by zero (the sanitizers would report a C++ one before it runs).
void dividebyzero() {
#if defined(__x86_64__) || defined(__i386__)
    // idivl divides the 64-bit value in edx:eax, so cltd first extends the sign of eax into edx.
    // Listing edx as clobbered also keeps the compiler from placing the divisor there, where cltd
    // would overwrite it.
    int32_t quotient = 7;
    int32_t divisor = zero;
    asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(divisor) : "edx", "cc");
    zero = quotient;
#else
    zero = 7 / zero;
#endif
}

// Uses up stack until it overflows. The volatile 512-byte frame must really exist, and reading it
// after the inner call keeps that call from becoming a loop. The volatile stop flag leaves a way
// out that the compiler has to assume possible.
int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (stoprecursion) return frame[0];
    return recurse(depth + 1) + frame[0];
}

// Runs in the death test's child process. Debug text goes to stderr because that is where the test
// looks for its pattern, and the handlers are installed on the thread that faults, once per level.
void faultunderhandlers(int levels, void (*fault)()) {
    DBG_setsink(DBG_stderrsink);
    APP_resetcrash();
    PLAT_setcrashfilter(APP_crashfilter);
    std::thread([levels, fault] {
        for (int i = 0; i < levels; ++i) PLAT_crashinstall();
        fault();
    }).join();
    // Reached only if the fault did not end the process. Code 0 is not the expected 255, so the
    // test then fails, and _Exit leaves without running destructors.
    std::_Exit(0);
}

class ShellCrashDeathTest : public testing::Test {
protected:
    // In this style the child runs the test program afresh instead of carrying on from a fork,
    // which matters as other tests in this process start threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ShellCrashDeathTest, RealFaultsEndTheProcess) {
    struct Row {
        const char* name;
        int levels;
        void (*fault)();
        const char* pattern;
    };
    const Row rows[] = {
        {"invalid address", 1, [] { *reinterpret_cast<volatile int*>(invalidaddress) = 1; },
         "ACCESS VIOLATION at [0-9A-F]+\r\n\r\nStarting hard shutdown\r\n"},
        {"invalid address in the nested loop", 2, [] { *reinterpret_cast<volatile int*>(invalidaddress) = 1; },
         "ACCESS VIOLATION at [0-9A-F]+\r\n\r\nStarting hard shutdown\r\n"},
        {"integer division by zero", 1, dividebyzero,
         "INT DIVIDE BY ZERO at [0-9A-F]+\r\n\r\nStarting hard shutdown\r\n"},
        {"stack overflow", 1, [] { zero = recurse(0); }, "STACK OVERFLOW at [0-9A-F]+\r\n\r\nStarting hard shutdown\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The exit code is -1, of which the system keeps the low eight bits, 255. The patterns
        // leave the address open because it changes with each build and run.
        EXPECT_EXIT(faultunderhandlers(row.levels, row.fault), testing::ExitedWithCode(255), row.pattern);
    }
}

// ---- the whole shell ----

std::atomic<bool> pastfatal{false};
std::atomic<bool> pastlock{false};
std::atomic<bool> sawheadless{false};
std::string sawcommandline;

void fatalgame() {
    fatalerror("Out of %s\n", "memory");
    pastfatal = true;
}

// As the program's start-up does when no timer runs: wait six seconds on the platform clock.
void slowfatalgame() {
    // Its row runs on a virtual clock, so the six seconds do not have to pass in real time.
    uint32_t t0 = PLAT_millis();
    while (!PLAT_timereached(PLAT_millis(), t0 + 6000)) PLAT_sleep(0);
    fatalerror("Out of %s\n", "memory");
    pastfatal = true;
}

// The main loop's handler is still installed when the fatal error comes.
void nestedfatalgame() {
    PLAT_crashinstall();
    fatalerror("Out of %s\n", "memory");
    pastfatal = true;
}

// The game dies holding the shell's locks while the periodic routine wants the periodic lock.
void lockedfatalgame() {
    APP_setperiodic(every25);
    APP_periodiclock(false);
    APP_lock();
    std::this_thread::sleep_for(30ms);  // the periodic thread is now waiting for the lock
    fatalerror("Out of %s\n", "memory");
    pastfatal = true;
}

// Runs as the game thread. It waits for the window thread to turn the close request into the quit
// state, notes what the shell reports about its command line, and then destroys the window so that
// APP_main can end.
void closinggame() {
    AppState = APPSTATE_ACTIVE;
    APP_closewindow();
    eventually([] { return AppState.load() == APPSTATE_QUITASKED; });
    sawheadless = APP_isheadless();
    sawcommandline = APP_commandline();
    APP_destroywindow();
}

void pausedgame() {
    AppState = APPSTATE_ACTIVE;
    PLAT_postmessage(PlatMessage{PLAT_MSG_ACTIVATE, 0, 0});
    eventually([] { return AppState.load() == APPSTATE_INACTIVE; });
    // Must come before APP_lock: the lock is held while the window is inactive, and once blocked
    // there this thread could no longer ask for the end that sets it free.
    APP_destroywindow();
    APP_lock();  // blocks until the window thread lets go of the activation lock
    pastlock = true;
    APP_unlock();
}

TEST(AppMain, FatalErrorOnTheGameThreadEndsTheRunCleanly) {
    struct Row {
        const char* name;
        void (*game)();
        bool virtualclock;
    };
    // The order matters for the last row: it repeats the first game after runs that ended inside a
    // handler and with locks held, and passes only if they left nothing behind that hinders a new
    // run.
    const Row rows[] = {
        {"real clock", fatalgame, false},
        {"virtual clock, after six seconds", slowfatalgame, true},
        {"inside the main loop's handler", nestedfatalgame, false},
        {"holding the shell's locks", lockedfatalgame, false},
        {"again in the same process", fatalgame, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Chosen before APP_main starts its work; the real clock is put back after each run so the
        // next row does not inherit this one.
        if (row.virtualclock) PLAT_usevirtualclock(0, 1);
        APP_setgameroutine(row.game);
        pastfatal = false;
        uint32_t before = PLAT_lastmessagebox().count;
        testing::internal::CaptureStderr();
        EXPECT_EQ(APP_main("tolvar --headless"), 1);  // a fatal end is not a success
        std::string printed = testing::internal::GetCapturedStderr();
        PLAT_userealclock();
        PlatBoxRecord box = PLAT_lastmessagebox();
        EXPECT_EQ(box.count, before + 1);
        EXPECT_STREQ(box.text, "Out of memory\n");
        EXPECT_STREQ(box.caption, "Fatal Error");
        EXPECT_EQ(printed, "Fatal Error: Out of memory\n");
        EXPECT_EQ(AppState.load(), APPSTATE_EXITING);
        EXPECT_FALSE(pastfatal.load());  // the game thread ended inside fatalerror
    }
    APP_setgameroutine(nullptr);
}

TEST(AppMain, CloseRequestThenDestroy) {
    APP_setgameroutine(closinggame);
    sawheadless = false;
    EXPECT_EQ(APP_main("tolvar --seed 3 --headless"), 0);
    // The state stays at quit asked to the end, since destroying the window does not change it;
    // only a fatal end leaves the exiting state.
    EXPECT_EQ(AppState.load(), APPSTATE_QUITASKED);
    EXPECT_TRUE(sawheadless.load());
    EXPECT_EQ(sawcommandline, "tolvar --seed 3 --headless");
    APP_setgameroutine(nullptr);
}

TEST(AppMain, EndsWhileTheGameWaitsAtItsPausePoint) {
    APP_setgameroutine(pausedgame);
    pastlock = false;
    EXPECT_EQ(APP_main("tolvar --headless"), 0);
    EXPECT_TRUE(pastlock.load());  // joined after it got through
    APP_setgameroutine(nullptr);
}

// A missing game routine goes through the same fatal message path: text on stderr, a message box
// and the result 1.
TEST(AppMain, WithoutAGameTheApplicationCannotStart) {
    APP_setgameroutine(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(APP_main("tolvar --headless"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal Error: Application could not be started.\n");
    EXPECT_STREQ(PLAT_lastmessagebox().text, "Application could not be started.\n");
}

// ---- saturating division ----

TEST(Divide, Saturates) {
    struct Row {
        int32_t dividend, divisor, quotient;
    };
    // A zero divisor gives the limit on the dividend's side, and 0/0 gives 0. INT32_MIN / -1 would
    // be 2147483648, one more than an int32_t holds, so it becomes INT32_MAX. Other quotients are
    // cut towards zero: -7/2 is -3, not -4.
    const Row rows[] = {
        {7, 0, INT32_MAX},          {-7, 0, INT32_MIN},        {0, 0, 0},
        {INT32_MIN, -1, INT32_MAX}, {INT32_MIN, 1, INT32_MIN}, {INT32_MAX, -1, -INT32_MAX},
        {7, 2, 3},                  {-7, 2, -3},               {7, -2, -3},
    };
    for (const Row& row : rows) EXPECT_EQ(DIV_sat(row.dividend, row.divisor), row.quotient) << row.dividend << "/" << row.divisor;

    struct Row64 {
        int64_t dividend;
        int32_t divisor, quotient;
    };
    // A 64-bit dividend can exceed the result even with divisor 1: 2^40 saturates, while -(2^31)
    // still fits exactly as INT32_MIN. 5 << 16 is 327680, and half of it is 163840, or 5 << 15.
    // INT64_MIN / -1 would overflow even in 64 bits, so it has to be caught before dividing.
    const Row64 rows64[] = {
        {int64_t{5} << 16, 2, 5 << 15},        {int64_t{1} << 40, 1, INT32_MAX}, {-(int64_t{1} << 40), 1, INT32_MIN},
        {-(int64_t{1} << 40), -1, INT32_MAX},  {int64_t{1} << 40, 0, INT32_MAX}, {-1, 0, INT32_MIN},
        {0, 0, 0},                             {INT64_MIN, -1, INT32_MAX},       {int64_t{INT32_MIN}, -1, INT32_MAX},
        {-(int64_t{1} << 31), 1, INT32_MIN},
    };
    for (const Row64& row : rows64) EXPECT_EQ(DIV_sat64(row.dividend, row.divisor), row.quotient) << row.dividend << "/" << row.divisor;
    // Holds DIV_sat to being usable at compile time, where an actual division by zero would be a
    // compile error.
    static_assert(DIV_sat(1, 0) == INT32_MAX);
}

}  // namespace
