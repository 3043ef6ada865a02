#include "engine/tasks.h"

#include "arena_fixture.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;
TaskRecord* victim;

void callA(TaskRecord*) { calls.push_back("A"); }
void callB(TaskRecord*) { calls.push_back("B"); }
void callC(TaskRecord*) { calls.push_back("C"); }
void removeself(TaskRecord* task) {
    calls.push_back("self");
    TASK_remove(task);
}
void removevictim(TaskRecord*) {
    calls.push_back("killer");
    TASK_remove(victim);
}

class TaskTest : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        TASK_init(16);
        calls.clear();
    }
    void TearDown() override {
        TASK_shutdown();
        ArenaTest::TearDown();
    }
};

TEST_F(TaskTest, DueRunsFollowPeriodAndTicks) {
    struct Row {
        uint16_t period;
        std::vector<uint32_t> frames;  // ticks of each frame before the run
        size_t runs;
    };
    const Row rows[] = {
        {5, {12}, 2},        // due once every period + 1 ticks
        {5, {5}, 0},         // the countdown only reaches 0
        {5, {6}, 1},
        {0, {7}, 7},         // period 0: every tick
        {0, {45}, 30},       // at most 30 runs in one pass
        {2, {1, 1, 1, 1, 1, 1}, 2},
    };
    for (const Row& row : rows) {
        calls.clear();
        TaskRecord* task = TASK_add(callA, 1, row.period);
        for (uint32_t ticks : row.frames) TASK_tickby(ticks);
        TASK_run();
        EXPECT_EQ(calls.size(), row.runs) << "period " << row.period;
        EXPECT_EQ(task->due, 0) << "period " << row.period;
        TASK_remove(task);
    }
}

TEST_F(TaskTest, RunsMissedBeyondThirtyAreLost) {
    TaskRecord* task = TASK_add(callA, 1, 0);
    TASK_tickby(45);
    TASK_run();
    EXPECT_EQ(calls.size(), 30u);
    calls.clear();
    TASK_run();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(task->countdown, 0);
}

TEST_F(TaskTest, OneStepTickMatchesTickByTick) {
    // A frame's ticks are applied in one step; that must agree with advancing one tick at a time.
    for (uint16_t period = 0; period < 9; period++) {
        for (uint32_t lead = 0; lead < 4; lead++) {
            for (uint32_t ticks = 0; ticks < 40; ticks += 3) {
                TaskRecord* task = TASK_add(callA, 1, period);
                TASK_tickby(lead);
                TASK_tickby(ticks);
                int16_t due = task->due;
                uint16_t countdown = task->countdown;
                TASK_remove(task);

                task = TASK_add(callA, 1, period);
                for (uint32_t i = 0; i < lead + ticks; i++) TASK_tickby(1);
                EXPECT_EQ(task->due, due) << period << " " << lead << " " << ticks;
                EXPECT_EQ(task->countdown, countdown) << period << " " << lead << " " << ticks;
                TASK_remove(task);
            }
        }
    }
}

TEST_F(TaskTest, OrderFollowsKeysAsTheyArrive) {
    struct Row {
        std::vector<uint16_t> keys;
        std::string order;
    };
    const TaskCallback callbacks[] = {callA, callB, callC};
    const Row rows[] = {
        {{1, 5, 9}, "ABC"},
        {{5, 1}, "AB"},     // a smaller key still goes behind the first task
        {{5, 5}, "AB"},     // an equal key goes directly behind it
        {{3, 1, 2}, "ACB"},  // the walk stops at the first record whose key is not below
        {{1, 9, 0}, "CAB"},
    };
    for (const Row& row : rows) {
        calls.clear();
        std::vector<TaskRecord*> tasks;
        for (size_t i = 0; i < row.keys.size(); i++) tasks.push_back(TASK_add(callbacks[i], row.keys[i], 0));
        TASK_tickby(1);
        TASK_run();
        std::string order;
        for (const std::string& call : calls) order += call;
        EXPECT_EQ(order, row.order);
        for (TaskRecord* task : tasks) TASK_remove(task);
    }
}

TEST_F(TaskTest, RemovalDuringAPass) {
    // A task that removes itself stops its own calls; the pass goes on with its successor.
    TASK_add(removeself, 1, 0);
    TASK_add(callB, 2, 0);
    TASK_tickby(3);
    TASK_run();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "B", "B", "B"}));
    EXPECT_EQ(TASK_find(removeself), nullptr);

    // A callback that removes the successor noted before its calls ends the pass.
    calls.clear();
    TASK_clear();
    TASK_add(removevictim, 1, 0);
    victim = TASK_add(callB, 2, 0);
    TaskRecord* third = TASK_add(callC, 3, 0);
    TASK_tickby(1);
    TASK_run();
    EXPECT_EQ(calls, (std::vector<std::string>{"killer"}));
    EXPECT_FALSE(TASK_exists(victim));
    EXPECT_TRUE(TASK_exists(third));
    EXPECT_EQ(third->due, 1);
}

TEST_F(TaskTest, FullPoolAndUnknownTasksAreRefused) {
    // 16 records: one is the head, so 15 tasks fit.
    std::vector<TaskRecord*> tasks;
    for (int i = 0; i < 15; i++) tasks.push_back(TASK_add(callA, 1, 0));
    for (TaskRecord* task : tasks) EXPECT_NE(task, nullptr);
    EXPECT_EQ(TASK_add(callB, 1, 0), nullptr);
    TASK_remove(tasks[3]);
    TASK_remove(tasks[3]);  // not in the list any more: nothing happens
    EXPECT_NE(TASK_add(callB, 1, 0), nullptr);
    TASK_clear();
    EXPECT_EQ(TASK_find(callA), nullptr);
    EXPECT_EQ(TASK_find(callB), nullptr);
}

}  // namespace
