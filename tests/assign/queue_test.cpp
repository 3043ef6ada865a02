/*
 * Checks the step queue of a player record: how steps are started, ticked, finished, given,
 * appended, swapped and searched, and what a starting step plays on a force feedback device. Tests
 * lay out a queue with setqueue, run one ASSIGN call or a short series, and compare the codes left
 * behind. They share the player p, plus globals such as gamestate.currentplayer, which decides
 * whether a given step is taken at once. A derived fixture adds a scripted input device and an
 * effect project built in memory.
 */
#include "assign/assign.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/controllers.h"
#include "engine/forcefeedback.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "platform/clock.h"

#include "match/player_fixture.h"
#include "mkdata/ffprojectwriter.h"
#include "testfiles.h"

namespace {

using Queue = std::array<uint8_t, ASSIGN_QUEUESIZE>;

// Copies the codes alone, so comparing two results ignores step arguments. A Queue written with
// fewer values is zero filled, so an expected {STEP_HOLD} also demands that the entries behind it
// are empty.
Queue codes(const PlayerRec* p)
{
    Queue q{};
    for (int i = 0; i < ASSIGN_QUEUESIZE; i++)
        q[i] = p->queue[i].code;
    return q;
}

// Fills the queue with the codes as they stand (no step started).
void setqueue(PlayerRec* p, std::initializer_list<uint8_t> list)
{
    // Clears the old entries first, so a shorter list is followed by code 0, which marks the end
    // of the queue.
    std::memset(p->queue, 0, sizeof(p->queue));
    uint8_t i = 0;
    for (uint8_t code : list) {
        // The entry's own index goes in as its argument, which lets a test tell two entries with
        // the same code apart.
        p->queue[i] = ASSIGN_cmd(code, i);
        i++;
    }
    // The table row is copied into the record, so a test can replace one routine for this player
    // and leave AssignTable as it is. A code past the table gets row 0.
    p->routines = AssignTable[p->queue[0].code < ASSIGN_CODES ? p->queue[0].code : 0];
    // With the flag cleared here, finding it set later proves that ASSIGN_start set it.
    p->flags &= ~PLAYERFLAG_JUSTSTARTED;
}

class AssignQueue : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        p = player(0, 3);
        spread();
    }
    PlayerRec* p = nullptr;
};

TEST_F(AssignQueue, StartsFallThroughStepsThatFinishAtOnce)
{
    // In the second case both leading steps finish at once and are dropped, so hold and wait move
    // from entries 2 and 3 to 0 and 1. In the last case the same kind of step stays, because it
    // stands behind a hold that does not finish.
    struct Case {
        std::initializer_list<uint8_t> queue;
        Queue after;
    } cases[] = {
        {{STEP_NOTHING}, {0}},                                       // nothing follows: idle
        {{STEP_NOTHING, STEP_NOTHING, STEP_HOLD, STEP_WAIT}, {STEP_HOLD, STEP_WAIT}},
        {{STEP_NOTHING, STEP_HOLD}, {STEP_HOLD}},
        {{STEP_HOLD, STEP_NOTHING}, {STEP_HOLD, STEP_NOTHING}},
    };
    for (const Case& c : cases) {
        setqueue(p, c.queue);
        ASSIGN_start(p);
        EXPECT_EQ(codes(p), c.after);
        EXPECT_EQ(p->routines.tick, AssignTable[c.after[0]].tick);
        EXPECT_TRUE(p->flags & PLAYERFLAG_JUSTSTARTED);
    }
}

TEST_F(AssignQueue, ACodePastTheTableRunsTheIdleRow)
{
    setqueue(p, {STEP_HOLD, STEP_WAIT});
    p->queue[0].code = ASSIGN_CODES + 3;
    // The row of the hold step is still loaded when the bad code is started, so the idle row seen
    // afterwards must come from ASSIGN_start.
    p->routines = AssignTable[STEP_HOLD];
    ASSIGN_start(p);
    EXPECT_EQ(p->routines.tick, AssignTable[STEP_IDLE].tick);
    EXPECT_EQ(p->routines.caninterrupt, AssignTable[STEP_IDLE].caninterrupt);
    EXPECT_EQ(ASSIGN_current(p), STEP_IDLE);
}

// A tick routine that gives its own figure a wait step and then says it is finished.
int16_t givesandfinishes(PlayerRec* p)
{
    ASSIGN_give(p, ASSIGN_cmd(STEP_WAIT, 10));
    return 1;
}
int16_t finishes(PlayerRec*) { return 1; }

TEST_F(AssignQueue, AFinishedStepIsPoppedUnlessItStartedANewOne)
{
    setqueue(p, {STEP_HOLD, STEP_CHASE});
    ASSIGN_start(p);
    // Has to follow ASSIGN_start, which loads the routines from the table and would overwrite the
    // replacement.
    p->routines.tick = givesandfinishes;
    gamestate.currentplayer = p;
    ASSIGN_update(p);
    // The tick reported that it was finished, but the wait it gave has taken entry 0. Popping on
    // the return value alone would throw that wait away and leave only the chase.
    EXPECT_EQ(codes(p), (Queue{STEP_WAIT, STEP_CHASE}));
    // The wait was given 10 and work[0] holds 40, four times that, so the new step has been
    // started and not merely stored.
    EXPECT_EQ(p->work[0], 40);

    setqueue(p, {STEP_HOLD, STEP_WAIT});
    ASSIGN_start(p);
    p->routines.tick = finishes;
    ASSIGN_update(p);
    EXPECT_EQ(codes(p), (Queue{STEP_WAIT}));
}

TEST_F(AssignQueue, GivingReplacesOnlyWhatMayBeInterrupted)
{
    // Caninterrupt of code 49 says yes, of code 4 (stance) no; the figure whose routines run takes
    // the step at once whatever his step says.
    struct Case {
        uint8_t current;
        bool running;
        Queue after;
        int16_t result;
    } cases[] = {
        {STEP_HOLD, false, {STEP_WAIT, STEP_HOLD + 1}, 0},
        {STEP_STANCE, false, {STEP_STANCE, STEP_WAIT, STEP_HOLD + 1}, 1},
        {STEP_STANCE, true, {STEP_WAIT, STEP_HOLD + 1}, 0},
    };
    for (const Case& c : cases) {
        setqueue(p, {c.current, STEP_HOLD + 1});
        gamestate.currentplayer = c.running ? p : nullptr;
        EXPECT_EQ(ASSIGN_give(p, ASSIGN_cmd(STEP_WAIT, 3)), c.result);
        EXPECT_EQ(codes(p), c.after);
    }
}

TEST_F(AssignQueue, AStepGivenToADiverWaitsBehindTheDive)
{
    ASSIGN_clear(p);
    gamestate.currentplayer = p;
    ASSIGN_give(p, ASSIGN_cmd(STEP_DIVE, 0));
    ASSERT_EQ(ASSIGN_current(p), STEP_DIVE);
    // With no figure running, the dive itself decides whether it may be interrupted, so the chase
    // is queued behind it.
    gamestate.currentplayer = nullptr;
    ASSIGN_give(p, ASSIGN_cmd(STEP_CHASE));
    EXPECT_EQ(codes(p), (Queue{STEP_DIVE, STEP_CHASE}));
}

TEST_F(AssignQueue, AppendUsesTheFirstFreeEntry)
{
    ASSIGN_clear(p);
    EXPECT_EQ(ASSIGN_append(p, ASSIGN_cmd(STEP_HOLD)), 0);     // an empty queue: given
    EXPECT_EQ(codes(p), (Queue{STEP_HOLD}));
    EXPECT_EQ(ASSIGN_append(p, ASSIGN_cmd(STEP_WAIT)), 1);
    EXPECT_EQ(ASSIGN_append(p, ASSIGN_cmd(STEP_CHASE)), 2);
    EXPECT_EQ(codes(p), (Queue{STEP_HOLD, STEP_WAIT, STEP_CHASE}));
}

TEST_F(AssignQueue, FullQueuesNeverGrowPastTenEntries)
{
    // Ten codes and no zero among them, so there is no free entry. Append then overwrites the last
    // one, 26 becoming 62, while insert and push shift the others back and let 26 drop off the
    // end.
    const std::initializer_list<uint8_t> full = {49, 1, 2, 3, 4, 13, 18, 17, 23, 26};
    int32_t sentinel = 0x5A5A5A5A;
    struct Case {
        const char* name;
        void (*operation)(PlayerRec*);
        Queue after;
    } cases[] = {
        {"append", [](PlayerRec* q) { ASSIGN_append(q, ASSIGN_cmd(STEP_PARK)); }, {49, 1, 2, 3, 4, 13, 18, 17, 23, 62}},
        {"insert", [](PlayerRec* q) { ASSIGN_insertnext(q, ASSIGN_cmd(STEP_PARK)); }, {49, 62, 1, 2, 3, 4, 13, 18, 17, 23}},
        {"push", [](PlayerRec* q) { ASSIGN_push(q, ASSIGN_cmd(STEP_HOLD)); }, {49, 49, 1, 2, 3, 4, 13, 18, 17, 23}},
    };
    for (const Case& c : cases) {
        setqueue(p, full);
        p->work[0] = sentinel;
        c.operation(p);
        EXPECT_EQ(codes(p), c.after) << c.name;
        EXPECT_EQ(p->work[0], sentinel) << c.name;   // the word right behind the queue
    }
    // Partial queues keep their end mark.
    setqueue(p, {49, 1});
    ASSIGN_insertnext(p, ASSIGN_cmd(STEP_PARK));
    EXPECT_EQ(codes(p), (Queue{49, 62, 1}));
    ASSIGN_pop(p);
    ASSIGN_pop(p);
    ASSIGN_pop(p);
    EXPECT_EQ(codes(p), Queue{});
}

TEST_F(AssignQueue, SwappingAnOutOfPlayQueueKeepsHisCurrentStep)
{
    PlayerRec* a = player(0, 1);
    PlayerRec* b = player(1, 1);
    PlayerRec* after = player(0, 2);   // the next record: nothing may reach it
    setqueue(a, {5, 1, 2, 3});
    // All ten entries are in use. Since a keeps its 5, these codes move in from entry 1 on, and
    // the last one, 19, finds no room and is dropped.
    setqueue(b, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
    Queue untouched = codes(after);
    a->flags |= PLAYERFLAG_OUTOFPLAY;
    ASSIGN_swapqueues(a, b);
    EXPECT_EQ(codes(a), (Queue{5, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(codes(b), (Queue{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(codes(after), untouched);

    // In play nothing is held back: the whole queues change places, current steps included.
    a->flags &= ~PLAYERFLAG_OUTOFPLAY;
    setqueue(a, {5, 1});
    setqueue(b, {10});
    ASSIGN_swapqueues(a, b);
    EXPECT_EQ(codes(a), (Queue{10}));
    EXPECT_EQ(codes(b), (Queue{5, 1}));
}

TEST_F(AssignQueue, FindQueuedAndSetTargetStopAtTheFirstEmptyEntry)
{
    PlayerRec* q = player(1, 4);
    setqueue(q, {STEP_WAIT, STEP_HOLD, STEP_WAIT, 0, STEP_TARGET});
    q->queue[2].param[0] = 77;
    AssignmentCommand out{};
    EXPECT_EQ(ASSIGN_findqueued(1, 4, STEP_WAIT, 0, &out), 1);
    EXPECT_EQ(out.param[0], 0);   // the first occurrence
    EXPECT_EQ(ASSIGN_findqueued(1, 4, STEP_WAIT, 1, &out), 1);
    EXPECT_EQ(out.param[0], 77);
    EXPECT_EQ(ASSIGN_findqueued(1, 4, STEP_WAIT, 2, nullptr), -1);
    EXPECT_EQ(ASSIGN_findqueued(1, 4, 0, 0, nullptr), 0);   // the empty entry itself
    // The target step is in entry 4, behind the empty entry 3 where the search ends.
    EXPECT_EQ(ASSIGN_findqueued(1, 4, STEP_TARGET, 0, nullptr), -1);
    EXPECT_EQ(ASSIGN_findqueued(2, 4, STEP_WAIT, 0, nullptr), -1);

    // A code-3 step behind the empty entry is not seen; one before it is.
    EXPECT_EQ(ASSIGN_settarget(q, &out, 3 * YARD, -7 * YARD), 1);
    EXPECT_EQ(out.code, STEP_TARGET);
    // Targets are stored in sixteenths of a yard, eleven to a side, so player 4 of side 1 has
    // index 15 and 3 yards become 48.
    EXPECT_EQ(assignshared.targets[11 + 4].x, 3 * 16);
    EXPECT_EQ(assignshared.targets[11 + 4].y, -7 * 16);
    q->queue[1].code = STEP_TARGET;
    EXPECT_EQ(ASSIGN_settarget(q, &out, 0, 0), 0);
}

TEST_F(AssignQueue, WeightedPicksNeverTakeAZeroWeight)
{
    const uint8_t sparse[] = {0, 5, 0};
    ASSIGN_setweights(3, sparse);
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(ASSIGN_pickweighted(), 1);

    // An empty list and a list of zeros both give 0 without drawing a random number, so the count
    // of draws must not move.
    uint32_t before = RAND_drawcount();
    ASSIGN_setweights(0, sparse);
    EXPECT_EQ(ASSIGN_pickweighted(), 0);
    const uint8_t zeros[] = {0, 0};
    ASSIGN_setweights(2, zeros);
    EXPECT_EQ(ASSIGN_pickweighted(), 0);
    EXPECT_EQ(RAND_drawcount(), before);

    // 150 weights of 255 sum past 32767 (and a longer list is cut to 150): every pick is in range
    // and the draw reaches the whole list.
    std::vector<uint8_t> heavy(200, 255);
    // Entry 149 is the last one kept and weighs nothing, so 148 is the highest valid pick. The
    // other 149 weights add up to 37995. A pick of 150 or more would mean the list had not been
    // cut.
    heavy[149] = 0;
    ASSIGN_setweights(int32_t(heavy.size()), heavy.data());
    int lowest = 150, highest = -1;
    for (int i = 0; i < 2000; i++) {
        int32_t pick = ASSIGN_pickweighted();
        ASSERT_GE(pick, 0);
        ASSERT_LT(pick, 149);
        lowest = std::min(lowest, pick);
        highest = std::max(highest, pick);
    }
    // With even weights about 134 of the 2000 picks fall below 10 and about 120 above 139, so
    // missing either end by chance is practically impossible.
    EXPECT_LT(lowest, 10);
    EXPECT_GT(highest, 139);
}

TEST_F(AssignQueue, ThePlayFlagIsTwoInThePlayEditor)
{
    ASSIGN_setplayflag(1);
    EXPECT_EQ(ASSIGN_getplayflag(), 1);
    EntryModeWord = 13;
    ASSIGN_setplayflag(0);
    EXPECT_EQ(ASSIGN_getplayflag(), 2);
}

int16_t restarts;
int16_t countrestart(PlayerRec*)
{
    restarts++;
    return 1;
}

TEST_F(AssignQueue, RestartSkipsPlayersOutOfPlay)
{
    restarts = 0;
    for (PlayerRec* q = gamestate.playerlist; q; q = q->next) {
        setqueue(q, {STEP_HOLD, STEP_WAIT});
        // Only the restart routine is replaced. It returns 1 for finished, so a restarted player
        // moves on to his wait, while the one out of play still has his hold. With one player
        // skipped, 21 calls stand for a list of 22.
        q->routines.restart = countrestart;
    }
    player(1, 0)->flags |= PLAYERFLAG_OUTOFPLAY;
    ASSIGN_restartall(gamestate.playerlist);
    EXPECT_EQ(restarts, 21);
    EXPECT_EQ(ASSIGN_current(player(0, 0)), STEP_WAIT);
    EXPECT_EQ(ASSIGN_current(player(1, 0)), STEP_HOLD);
}

// A user's figure on a controller whose device plays force feedback.
class AssignForceFeedback : public AssignQueue {
protected:
    void SetUp() override
    {
        AssignQueue::SetUp();
        PLAT_usevirtualclock(1000, 1);
        script = std::filesystem::temp_directory_path() / (TEST_uniquename("tolvar_assignff_") + ".txt");
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before INPUT_init runs with its path.
        std::ofstream(script) << "device pad \"Pad\" force\n";
        saved = launchoptions;
        launchoptions.input = script.string();
        ASSERT_EQ(INPUT_init(), 1);
        FF_releasedevice(0);
        auto condition = [](uint32_t type) { return std::vector<MkEffect>{{type, 0, 10000, 0, 10000}}; };
        std::vector<uint8_t> bytes = MKFF_build({{"Jump", {{FFTYPE_SINE, 300, 10000, 50, 8000}}},
                                                 {"Centering", condition(FFTYPE_SPRING)},
                                                 {"Damper LR", condition(FFTYPE_DAMPER)},
                                                 {"Damper FB", condition(FFTYPE_DAMPER)},
                                                 {"Inertia", condition(FFTYPE_INERTIA)}});
        ffproject = IFLoadProjectPointer(bytes.data(), uint32_t(bytes.size()));
        ASSERT_NE(ffproject, nullptr);
        // Links the player to the device: his controller is user 2, and controller 2 is bound to
        // device 0, whose effects the tests look at.
        controllers[2].device = 0;
        p->controller = PLAYERCTRL_USER + 2;
    }
    void TearDown() override
    {
        FF_releasedevice(0);
        INPUT_shutdown();
        launchoptions = saved;
        std::error_code error;
        // The overload with an error code does not throw, so a script that cannot be removed does
        // not stop the rest of the teardown.
        std::filesystem::remove(script, error);
        PLAT_userealclock();
        AssignQueue::TearDown();
    }
    static int sets()
    {
        int count = 0;
        // The node whose next is null ends the list and is not counted, so a list holding only
        // that node gives 0.
        for (LockedNode* node = inputdevices[0].effects.head; node->next; node = node->next)
            count++;
        return count;
    }
    std::filesystem::path script;
    LaunchOptions saved;
};

TEST_F(AssignForceFeedback, AStepStartingUnderAUserPlaysItsPair)
{
    setqueue(p, {STEP_WAIT});   // profile 6 (keep), effect 0: nothing
    ASSIGN_start(p);
    EXPECT_EQ(sets(), 0);
    setqueue(p, {STEP_CHASE});   // profile 1: the conditions, no effect
    ASSIGN_start(p);
    int conditions = sets();
    EXPECT_GT(conditions, 0);
    // Looked up before the leap starts, so the jump effect found at the end can only come from the
    // leap.
    EXPECT_EQ(FF_findset(0, FFKEY_JUMP), nullptr);
    setqueue(p, {STEP_LEAP});   // profile 3, effect 2: the jump as well
    ASSIGN_start(p);
    EXPECT_NE(FF_findset(0, FFKEY_JUMP), nullptr);
}

}  // namespace
