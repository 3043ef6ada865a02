#include "engine/debug.h"
#include "engine/timer.h"
#include "platform/clock.h"
#include "platform/mmtimer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Spins in real time until the condition holds or two seconds pass.
template <typename Condition>
bool eventually(Condition condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

std::vector<std::string> messages;
void collect(const char* text) { messages.emplace_back(text); }

// Moves the virtual clock to the next tick's one-shot event (it fires a millisecond before the due
// time) and waits until the timer thread has counted the tick. The new due time is set by then.
// (At 1000 Hz the event can't come earlier than 1 ms after the last: then it fires at the due time.)
bool nexttick() {
    uint32_t ticks = TIMER_ticks();
    uint32_t due = TIMER_due();
    int32_t ahead = static_cast<int32_t>(due - 1 - PLAT_millis());
    if (ahead > 0) PLAT_advanceclock(static_cast<uint32_t>(ahead));
    for (int ms = 0; ms < 2 && TIMER_due() == due; ++ms) PLAT_advanceclock(1);
    return TIMER_due() != due && eventually([&] { return TIMER_ticks() >= ticks + 1; });
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { PLAT_usevirtualclock(50000, 1); }
    void TearDown() override {
        TIMER_stop();
        PLAT_settimeravailable(true);
        PLAT_userealclock();
        DBG_setsink(nullptr);
    }
};

TEST_F(TimerTest, RatesOutsideTheRangeRunAtOneHundredAndAboveAThousandFail) {
    struct Row {
        uint32_t asked;
        uint32_t running;
    };
    const Row rows[] = {{0, 100}, {20000, 100}, {10001, 100}, {1000, 1000}, {1001, 0}, {10000, 0}, {100, 100}, {30, 30}, {2, 2}};
    for (const Row& row : rows) {
        TIMER_start(row.asked);
        EXPECT_EQ(TIMER_rate(), row.running) << row.asked;
        if (row.running) {
            EXPECT_GT(TIMER_ticks(), 0u) << row.asked;  // it ticked before TIMER_start returned
            EXPECT_TRUE(nexttick()) << row.asked;
        } else {
            EXPECT_EQ(PLAT_timerpending(), 0u) << row.asked;
        }
        TIMER_stop();
        EXPECT_EQ(TIMER_rate(), 0u);
    }
}

TEST_F(TimerTest, NoTimerCapabilitiesLeaveItStopped) {
    PLAT_settimeravailable(false);
    TIMER_start(100);
    EXPECT_EQ(TIMER_rate(), 0u);
    EXPECT_EQ(PLAT_timerpending(), 0u);
}

TEST_F(TimerTest, ThirtyHertzDueTimesCarryTheFraction) {
    // Period 2184533/65536 ms: the whole milliseconds of each tick from the start.
    const std::array<uint32_t, 12> steps = {33, 33, 33, 34, 33, 33, 34, 33, 33, 34, 33, 33};
    uint32_t start = PLAT_millis();
    TIMER_start(30);
    ASSERT_EQ(TIMER_rate(), 30u);

    // TIMER_start returns after the first tick or a few: find how many steps the schedule has taken.
    size_t taken = 0;
    uint32_t due = start;
    while (taken < 6 && due != TIMER_due()) due += steps[taken++];
    ASSERT_EQ(due, TIMER_due());
    ASSERT_GE(taken, 1u);

    for (size_t k = taken; k < taken + 6; ++k) {
        uint32_t before = TIMER_due();
        PLAT_advanceclock(static_cast<uint32_t>(static_cast<int32_t>(before - 2 - PLAT_millis())));
        EXPECT_EQ(TIMER_due(), before);  // two milliseconds early: nothing fires
        ASSERT_TRUE(nexttick());
        EXPECT_EQ(TIMER_due() - before, steps[k]) << "step " << k;
    }
}

TEST_F(TimerTest, FallingBehindCatchesUpUnlessMoreThanASecondLate) {
    struct Row {
        uint32_t jump;
        bool restarts;
    };
    const Row rows[] = {{500, false}, {999, false}, {1500, true}, {60000, true}};
    for (const Row& row : rows) {
        TIMER_start(100);
        ASSERT_EQ(TIMER_rate(), 100u);
        uint32_t due = TIMER_due();
        uint32_t ticks = TIMER_ticks();
        PLAT_advanceclock(static_cast<uint32_t>(static_cast<int32_t>(due - 1 - PLAT_millis())) + row.jump);
        ASSERT_TRUE(eventually([&] { return TIMER_ticks() == ticks + 1; })) << row.jump;
        if (row.restarts) {
            EXPECT_EQ(TIMER_due(), PLAT_millis() + 1) << row.jump;
        } else {
            EXPECT_EQ(TIMER_due(), due + 10) << row.jump;  // still behind: the next one comes in 1 ms
            ticks = TIMER_ticks();
            PLAT_advanceclock(1);
            EXPECT_TRUE(eventually([&] { return TIMER_ticks() == ticks + 1; })) << row.jump;
            EXPECT_EQ(TIMER_due(), due + 20) << row.jump;
        }
        TIMER_stop();
    }
}

TEST_F(TimerTest, StopDisarmsAndTicksNoMore) {
    TIMER_start(100);
    ASSERT_EQ(TIMER_rate(), 100u);
    EXPECT_EQ(PLAT_timerpending(), 1u);
    TIMER_stop();
    EXPECT_EQ(TIMER_rate(), 0u);
    EXPECT_EQ(PLAT_timerpending(), 0u);
    uint32_t ticks = TIMER_ticks();
    PLAT_advanceclock(1000);
    EXPECT_EQ(TIMER_ticks(), ticks);
    TIMER_stop();  // stopping twice is harmless
    EXPECT_EQ(TIMER_rate(), 0u);
}

// On a driven clock the driver counts each tick within the advance that reaches it: the count right
// after every advance is exact, with no thread to wait for. Stopping still ends the thread.
TEST(TimerDrivenClock, TheDriverCountsEachTickWithinItsAdvance) {
    PLAT_usedrivenclock(9000);
    PLAT_driveclock();
    TIMER_start(100);
    ASSERT_EQ(TIMER_rate(), 100u);
    ASSERT_EQ(TIMER_ticks(), 1u);  // TIMER_start returns at the first tick
    uint32_t ticks = 1;
    for (int k = 0; k < 20; ++k) {
        uint32_t due = TIMER_due();
        PLAT_advanceclock(static_cast<uint32_t>(static_cast<int32_t>(due - 2 - PLAT_millis())));
        ASSERT_EQ(TIMER_ticks(), ticks) << "a millisecond before the event";
        PLAT_advanceclock(1);
        ASSERT_EQ(TIMER_ticks(), ++ticks) << "tick " << k;
        ASSERT_EQ(TIMER_due(), due + 10);
    }
    TIMER_stop();
    EXPECT_EQ(TIMER_rate(), 0u);
    PLAT_advanceclock(100);
    EXPECT_EQ(TIMER_ticks(), ticks);
    PLAT_userealclock();
}

TEST(TimerRealClock, TicksAtAboutTheRate) {
    TIMER_start(100);
    ASSERT_EQ(TIMER_rate(), 100u);
    // Against the time that really passed: a loaded machine may sleep well past the 200 ms asked.
    auto start = std::chrono::steady_clock::now();
    uint32_t first = TIMER_ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    uint32_t counted = TIMER_ticks() - first;
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    TIMER_stop();
    uint32_t expected = static_cast<uint32_t>(elapsed.count() / 10);
    EXPECT_GE(counted, expected / 2) << elapsed.count() << " ms";
    EXPECT_LE(counted, expected + 2) << elapsed.count() << " ms";
}

// ---- system tasks ----

constexpr int TASKS = 17;
std::array<std::vector<std::pair<uint32_t, uint32_t>>, TASKS> runs;  // (tick, late) per task

template <int N>
uint32_t task(void*, uint32_t late) {
    runs[N].emplace_back(TIMER_ticks(), late);
    return 1u << N;
}

template <int... N>
constexpr std::array<SystemTask, sizeof...(N)> tasklist(std::integer_sequence<int, N...>) {
    return {task<N>...};
}
const std::array<SystemTask, TASKS> tasksbyindex = tasklist(std::make_integer_sequence<int, TASKS>());

constexpr uint32_t PARKED = 0x40000000;  // a first delay far beyond any test

class SystemTasks : public TimerTest {
protected:
    void SetUp() override {
        TimerTest::SetUp();
        DBG_setsink(collect);
        TIMER_start(100);
        ASSERT_EQ(TIMER_rate(), 100u);
        // A wake-up from the start can still be on its way to the timer thread: let it land (the
        // virtual clock stands still, so nothing new fires).
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Park the first 16 test tasks: whatever other entries the table holds, these fill the rest.
        for (int i = 0; i < TASKS - 1; ++i) addsystemtask(tasksbyindex[static_cast<size_t>(i)], 0, PARKED);
        for (auto& list : runs) list.clear();
        messages.clear();
        runsystemtasks(nullptr);  // the tick so far counts as run
    }
};

TEST_F(SystemTasks, IntervalFiveDelayZeroRunsAtTheNextTickThenEveryFifth) {
    uint32_t added = TIMER_ticks();
    addsystemtask(task<0>, 5, 0);
    EXPECT_EQ(runsystemtasks(nullptr), 0u);  // the timer has not ticked since the last run
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    for (uint32_t k = 1; k <= 16; ++k) {
        ASSERT_TRUE(nexttick());
        uint32_t result = runsystemtasks(nullptr);
        EXPECT_EQ(runsystemtasks(nullptr), 0u);  // twice within one tick: nothing the second time
        bool due = k % 5 == 1;
        EXPECT_EQ(result, due ? 1u : 0u) << k;
        if (due) expected.emplace_back(added + k, k == 1 ? 1u : 0u);
    }
    EXPECT_EQ(runs[0], expected);
}

TEST_F(SystemTasks, ResultIsTheOrOfTheTasksThatRan) {
    addsystemtask(task<1>, 0, 0);
    addsystemtask(task<2>, 0, 0);
    addsystemtask(task<3>, 0, 2);
    ASSERT_TRUE(nexttick());
    EXPECT_EQ(runsystemtasks(nullptr), 0b0110u);
    ASSERT_TRUE(nexttick());
    EXPECT_EQ(runsystemtasks(nullptr), 0b1110u);
}

TEST_F(SystemTasks, AddingARoutineAgainReplacesItsEntry) {
    addsystemtask(task<4>, 0, 0);
    addsystemtask(task<4>, 2, 3);  // replaces: one entry, first run three ticks from now
    for (int k = 0; k < 6; ++k) {
        ASSERT_TRUE(nexttick());
        runsystemtasks(nullptr);
    }
    ASSERT_EQ(runs[4].size(), 2u);  // ticks 3 and 5 only, once each
    EXPECT_EQ(runs[4][1].first - runs[4][0].first, 2u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(SystemTasks, AFullTableGivesItsMessageAndAddsNothing) {
    addsystemtask(task<TASKS - 1>, 0, 0);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "addsystemtask - LIST FULL\n");
    ASSERT_TRUE(nexttick());
    runsystemtasks(nullptr);
    EXPECT_TRUE(runs[TASKS - 1].empty());
    addsystemtask(task<5>, 0, 0);  // already in the table: no message
    EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
