/*
 * Drives the queue of deferred display events and the state its routines share: the busy flag, the
 * wait counter, the pending result message and the game phase. An event goes in at the back or the
 * front. DISP_runevent then takes one, calls its routine on a copy and puts the copy's count in
 * the wait counter, but does nothing while the busy flag is up. The tests stand in for the frame
 * loop by lowering that flag themselves between runs. Three small routines write letters to a
 * shared string, so a test can read back which events ran and in what order.
 */
#include "presentation/reports.h"

#include "../match/ruling_fixture.h"
#include "assign/assign.h"
#include "messages.h"
#include "engine/random.h"
#include "presentation/penaltypanel.h"
#include "presentation/resultcues.h"

#include <string>

namespace {

// Event routines that record the order they ran in and leave the counts alone.
std::string ran;
void evA(DispEvent*) { ran += 'A'; }
void evB(DispEvent*) { ran += 'B'; }
// Rewrites its count through the pointer, which shows whether the wait counter takes the count as
// queued or as the routine left it: queued with 1, it must give 7.
void evC(DispEvent* event) {
    ran += 'C';
    event->count = 7;
}

// Only the first argument can be set; the other two are 0. Tests pass -1 where the routine should
// find no player, the value DISP_playerarg gives for null.
DispEvent event(DispEventFn routine, uint16_t count = 1, int32_t a = 0) { return DispEvent{routine, {a, 0, 0}, count}; }

class Reports : public RulingTest {
protected:
    void SetUp() override {
        RulingTest::SetUp();
        ran.clear();
        DISP_setwaitcounter(0);
        // Emptied before collecting starts, so that the message counts in a test begin at zero.
        TEST_clearmessages();
        TEST_collectmessages();
    }
    void TearDown() override {
        DBG_setsink(nullptr);
        // One test hands over the carrier; cleared here so that the pointer does not outlive that
        // test.
        TDANIM_setplayer(nullptr);
        RulingTest::TearDown();
    }
    // Runs every queued event as if each one's wait had run out.
    static void runall() {
        // The cap of 64 rounds stops an event that keeps putting itself back from hanging the
        // test. It must be no smaller than DISP_QUEUESIZE, since a full queue is run out this way.
        for (int i = 0; i < 64 && DISP_haseventqueued(); i++) {
            DISP_setmsgactive(0);
            DISP_runevent();
        }
    }
};

TEST_F(Reports, EventsRunInOrderWithTheirCounts) {
    DISP_queueevent(event(evA, 175));
    DISP_queueevent(event(evB, 45));
    DISP_pusheventfront(event(evC, 1));
    EXPECT_EQ(DISP_queuelength(), 3);
    DISP_runevent();
    EXPECT_EQ(ran, "C");
    EXPECT_EQ(DISP_waitcounter(), 7);      // as the routine left its copy's count
    // The wait counter still stands at 7 here and the next event runs all the same: DISP_runevent
    // does not look at the count, only at the busy flag. Counting down is left to the caller.
    DISP_runevent();
    EXPECT_EQ(DISP_waitcounter(), 175);
    // While the display is busy nothing runs.
    DISP_setmsgactive(1);
    DISP_runevent();
    EXPECT_EQ(ran, "CA");
    DISP_setmsgactive(0);
    DISP_runevent();
    EXPECT_EQ(ran, "CAB");
    EXPECT_EQ(DISP_waitcounter(), 45);
    // An empty queue leaves the wait counter at 1.
    DISP_runevent();
    EXPECT_EQ(DISP_waitcounter(), 1);
    EXPECT_FALSE(DISP_haseventqueued());
}

TEST_F(Reports, IsolatedCameraHoldRunsLast) {
    struct Row {
        const char* name;
        const char* queue;      // H = the hold
        const char* order;
    } rows[] = {{"hold first", "HAB", "ABH"}, {"hold in the middle", "AHB", "ABH"}, {"hold alone", "H", "H"},
                {"no hold", "AB", "AB"}};
    // A hold is passed over as long as anything else is queued: from "AHB" the takes give A, then
    // B, and H only when it is alone.
    for (const Row& row : rows) {
        DISP_resetqueue();
        for (const char* c = row.queue; *c; c++)
            DISP_queueevent(event(*c == 'H' ? DISP_evisocamhold : *c == 'A' ? evA : evB));
        std::string order;
        DispEvent out;
        // Taking from an empty queue leaves a null routine, which ends the loop.
        for (DISP_takeevent(&out); out.routine; DISP_takeevent(&out))
            order += out.routine == DISP_evisocamhold ? 'H' : out.routine == evA ? 'A' : 'B';
        EXPECT_EQ(order, row.order) << row.name;
    }
}

TEST_F(Reports, FullQueueRefusesEvents) {
    for (int i = 0; i < DISP_QUEUESIZE; i++) ASSERT_EQ(DISP_queueevent(event(evA)), 1);
    EXPECT_EQ(DISP_queueevent(event(evB)), 0);
    EXPECT_EQ(DISP_pusheventfront(event(evB)), 0);
    EXPECT_EQ(DISP_queuelength(), DISP_QUEUESIZE);
    EXPECT_EQ(TEST_countmessages("DISP_queueevent - QUEUE FULL\n"), 1u);
    EXPECT_EQ(TEST_countmessages("DISP_pusheventfront - QUEUE FULL\n"), 1u);
    // Running the queue out proves that neither refused event overwrote a stored one: the string
    // must hold only the letter A, once for each slot.
    runall();
    EXPECT_EQ(ran, std::string(DISP_QUEUESIZE, 'A'));
}

TEST_F(Reports, IsolatedCameraHoldCountsToItsEnd) {
    struct Row {
        uint32_t started;
        uint32_t now;
        uint16_t count;
    } rows[] = {{100, 100, 360}, {100, 400, 60}, {100, 459, 1}, {100, 900, 1}};
    // The hold lasts 360 frames from the start frame carried in its first argument, and the count
    // is what remains, never less than 1. Started at 100, it has 360 - 300 = 60 left at frame 400;
    // at 900 the difference would be negative, so it gives 1.
    for (const Row& row : rows) {
        framecounter = row.now;
        DispEvent hold = event(DISP_evisocamhold, 1, int32_t(row.started));
        DISP_evisocamhold(&hold);
        EXPECT_EQ(hold.count, row.count) << row.now;
    }
    framecounter = 0;
}

TEST_F(Reports, WaitingForAMeasurement) {
    gamestate.measurementpending = 1;
    DISP_queueevent(event(DISP_evwaitgame, 0));
    DISP_queueevent(event(evA, 175));
    // Each round lowers the flag as if the wait had run out. The waiting event must return to the
    // front every time, or the event behind it would run while the measurement is still pending.
    // It was queued with count 0, yet leaves a wait of 1.
    for (int i = 0; i < 5; i++) {
        DISP_setmsgactive(0);
        DISP_runevent();
        EXPECT_EQ(DISP_getmsgactive(), 1);
        EXPECT_EQ(DISP_waitcounter(), 1);
    }
    EXPECT_EQ(ran, "");
    gamestate.measurementpending = 0;
    runall();
    EXPECT_EQ(ran, "A");
}

TEST_F(Reports, ScoreChecksEndTheMatch) {
    gamestate.gamephase = PHASE_GAMEOVER;
    DISP_queueevent(event(DISP_evscorechecks, 15));
    DISP_runevent();
    EXPECT_EQ(DISP_getmsgactive(), 1);
    EXPECT_EQ(DISP_waitcounter(), 15);
    EXPECT_EQ(gamestate.gamephase, PHASE_GAMEOVER);
    // The first run left the phase alone, so the change must come from a follow-up event that it
    // queued. The flag is lowered before every event here, so finding it up afterwards means the
    // last one raised it.
    runall();
    EXPECT_EQ(gamestate.gamephase, PHASE_ENDSEQUENCE);
    EXPECT_EQ(DISP_getmsgactive(), 1);
}

TEST_F(Reports, BoxEventsHoldTheDisplayWithoutOne) {
    struct Row {
        const char* name;
        DispEventFn routine;
        uint16_t count;
        uint16_t held;
        int32_t busy;
    } rows[] = {
        {"result", DISP_evresult, 175, 175, 1},       {"done", DISP_evdone, 45, 45, 1},
        {"time-out", DISP_evtimeout, 175, 175, 1},    {"two minutes", DISP_evtwominute, 175, 175, 1},
        {"player card of no player", DISP_evplayercard, 350, 350, 0}, {"team card", DISP_evteamcard, 600, 600, 1},
        {"no challenge completed", DISP_evchallengebox, 300, 300, 0},
        {"drive summary without a score", DISP_evdrivesummary, 0, 0, 0},
        {"celebration camera", DISP_evcelebcam, 1, 1, 0},
    };
    for (const Row& row : rows) {
        // The reset has to lower the busy flag as well: the result box leaves it up, and the next
        // row's event would otherwise not run.
        DISP_resetqueue();
        DISP_queueevent(event(row.routine, row.count, -1));
        DISP_runevent();
        EXPECT_EQ(DISP_waitcounter(), row.held) << row.name;
        // A count alone does not hold the display. The card of no player leaves 350 in the counter
        // but the flag down, so the next event may run at once.
        EXPECT_EQ(DISP_getmsgactive(), row.busy) << row.name;
    }
}

TEST_F(Reports, ResultMessagePriority) {
    struct Row {
        int32_t pending;
        int32_t offered;
        int32_t kind;          // the pending kind afterwards
        // The pending message is set with value 1 and the offered one with 2, so this tells whose
        // value survived even when both kinds are equal. Kind and value are decided separately: 1
        // offered over 3 keeps kind 3 but takes value 2.
        int32_t value;
    } rows[] = {
        {5, 6, 5, 1},  {19, 6, 19, 1}, {6, 6, 6, 1},   {1, 6, 6, 2},   {5, 11, 5, 1},  {6, 12, 6, 1},
        {5, 19, 5, 1}, {1, 19, 19, 2}, {3, 1, 3, 2},   {4, 1, 4, 2},   {18, 1, 18, 2}, {10, 9, 10, 1},
        {1, 18, 18, 2}, {2, 1, 1, 2},  {7, 0, 0, 2},
    };
    for (const Row& row : rows) {
        // Kind 0 replaces whatever is pending, so it clears the previous row's message, which
        // might otherwise outrank this one.
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        DISP_setresultmsg(row.pending, 1, nullptr, nullptr);
        DISP_setresultmsg(row.offered, 2, nullptr, nullptr);
        EXPECT_EQ(DISP_resultmsg()->kind, row.kind) << row.pending << " then " << row.offered;
        EXPECT_EQ(DISP_resultmsg()->value, row.value) << row.pending << " then " << row.offered;
    }
}

TEST_F(Reports, ResultMessagePrefixAndReturns) {
    DISP_setbigmsg("TOUCHDOWN! ");
    DISP_setresultmsg(15, 0, nullptr, nullptr);
    // A dropped prefix reads as a null pointer, not as an empty string. "FIRST DOWN! " below
    // outlasts kinds 15 and 3 and goes with kind 11.
    EXPECT_EQ(DISP_bigmsg(), nullptr);
    DISP_setbigmsg("FIRST DOWN! ");
    DISP_setresultmsg(15, 0, nullptr, nullptr);
    EXPECT_STREQ(DISP_bigmsg(), "FIRST DOWN! ");
    DISP_setresultmsg(3, 0, nullptr, nullptr);
    EXPECT_STREQ(DISP_bigmsg(), "FIRST DOWN! ");
    DISP_setresultmsg(11, 0, nullptr, nullptr);
    EXPECT_EQ(DISP_bigmsg(), nullptr);

    // A return: the first offer sets the kind and marks the return value; the same kind again only
    // updates the return.
    DISP_setresultmsg(13, 20, carrier, nullptr);
    EXPECT_EQ(DISP_resultmsg()->returnvalue, 0x7FFE);
    // The second offer passes null for the first player, which must not wipe the carrier. Its 35
    // goes to the return value, while the 20 of the first offer stays.
    DISP_setresultmsg(13, 35, nullptr, defender);
    EXPECT_EQ(DISP_resultmsg()->kind, 13);
    EXPECT_EQ(DISP_resultmsg()->value, 20);
    EXPECT_EQ(DISP_resultmsg()->player, carrier);
    EXPECT_EQ(DISP_resultmsg()->player2, defender);
    EXPECT_EQ(DISP_resultmsg()->returnvalue, 35);
}

TEST_F(Reports, WaitingForTheCelebration) {
    // The step sits in slot 3, not at the head of the queue: a celebration still to come also
    // keeps the wait going.
    carrier->queue[3] = ASSIGN_cmd(STEP_TDCHOICE, 2);
    TDANIM_setplayer(carrier);
    DISP_queueevent(event(DISP_evwaitceleb, 0, -1));
    DISP_queueevent(event(evA, 175));
    DISP_runevent();
    EXPECT_EQ(DISP_getmsgactive(), 1);
    for (int i = 0; i < 3; i++) {
        DISP_celebrationwait();
        EXPECT_EQ(DISP_getmsgactive(), 1);
        // Does nothing while the flag is up, so evA stays queued until DISP_celebrationwait lowers
        // it.
        DISP_runevent();
    }
    EXPECT_EQ(ran, "");
    carrier->queue[3] = ASSIGN_cmd(STEP_IDLE);
    DISP_celebrationwait();
    EXPECT_EQ(DISP_getmsgactive(), 0);
    DISP_runevent();
    EXPECT_EQ(ran, "A");
    // Once over, the wait no longer holds the display.
    DISP_setmsgactive(1);
    // With no wait in progress the poll must leave the flag alone, since another event may have
    // raised it.
    DISP_celebrationwait();
    EXPECT_EQ(DISP_getmsgactive(), 1);
}

TEST_F(Reports, WaitCounterWhileTheDelayRuns) {
    struct Row {
        int16_t counter;
        int16_t ticks;
        int16_t after;
    } rows[] = {{20, 2, 18}, {2, 2, 15}, {1, 4, 15}, {0, 2, 0}, {16, 1, 15}};
    // A running counter stops at 15 and is even lifted to it: 20 - 2 gives 18, but 2 - 2 gives 15,
    // and so does 1 - 4. A counter already at 0 stays there.
    for (const Row& row : rows) {
        DISP_setwaitcounter(row.counter);
        DISP_waitqueue(row.ticks);
        EXPECT_EQ(DISP_waitcounter(), row.after) << row.counter << " - " << row.ticks;
    }
}

// The celebration camera draws from stream 0 only when the result names a player for it, so both
// machines of a network game draw alike.
TEST_F(Reports, CelebrationCameraDrawsForAPlayer) {
    struct Row {
        const char* name;
        int32_t kind;
        int32_t value;
        bool first, second;    // the result names its player, its second player
        // For a run the value decides whose name counts: at 40 the first player is enough for a
        // draw, at -8 he is not, and at 0 with a second player named there is one.
        uint32_t draws;
    } rows[] = {
        {"a run", 1, 40, true, false, 1},
        {"a run stopped, with a tackler", 1, 0, true, true, 1},
        {"a run stopped, no tackler", 1, -8, true, false, 0},
        {"an extra point", 5, 0, false, false, 0},
        {"a field goal", 7, 30, true, false, 0},
        {"a two-point try", 11, 0, true, false, 0},
        {"incomplete, no receiver named", 9, 0, true, false, 0},
        {"incomplete to a receiver", 9, 0, true, true, 1},
        {"a fumble recovered", 18, 0, true, true, 1},
        {"a sack", 3, -80, true, false, 1},
        {"nothing", 0, 0, false, false, 0},
    };
    for (const Row& row : rows) {
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        DISP_setresultmsg(row.kind, row.value, row.first ? carrier : nullptr, row.second ? defender : nullptr);
        // The draw counter runs on from row to row, so only the difference is compared.
        uint32_t before = RAND_drawcount();
        DispEvent cam = event(DISP_evcelebcam, 1, -1);
        DISP_evcelebcam(&cam);
        EXPECT_EQ(RAND_drawcount() - before, row.draws) << row.name;
        EXPECT_EQ(cam.count, 1) << row.name;
    }
    // A player in his celebration step takes the camera without a draw.
    defender->queue[0] = ASSIGN_cmd(STEP_CELEBRATE);
    // The same result costs one draw in the first row above, so a difference of zero can only come
    // from the defender's step.
    DISP_setresultmsg(1, 40, carrier, nullptr);
    uint32_t before = RAND_drawcount();
    DispEvent cam = event(DISP_evcelebcam, 1, -1);
    DISP_evcelebcam(&cam);
    EXPECT_EQ(RAND_drawcount(), before);
}

TEST_F(Reports, ChallengeBoxLoopEnds) {
    // Closing a box puts itself and the next box back in front while the queue has room for both.
    DispEvent close = event(DISP_closechallengebox, 1);
    DISP_closechallengebox(&close);
    // The box must be in front of the closing event, so that it is shown before it is closed
    // again.
    ASSERT_EQ(DISP_queuelength(), 2);
    DispEvent first;
    DISP_takeevent(&first);
    EXPECT_EQ(first.routine, DISP_evchallengebox);
    EXPECT_EQ(first.count, 300);
    // Put back in front so that the loop runs on from the state it was taken from.
    DISP_pusheventfront(first);
    // With no completed challenge left the cursor reaches 100 and the loop ends.
    runall();
    EXPECT_EQ(DISP_challengecursor(), 100);
    EXPECT_FALSE(DISP_haseventqueued());
    DISP_closechallengebox(&close);
    EXPECT_FALSE(DISP_haseventqueued());
    // A queue without room for both ends the loop instead of spinning.
    DISP_resetqueue();
    // Leaves one free slot where the pair needs two. The length must not change, so neither event
    // may be queued without the other.
    for (int i = 0; i < DISP_QUEUESIZE - 1; i++) DISP_queueevent(event(evA));
    DISP_closechallengebox(&close);
    EXPECT_EQ(DISP_queuelength(), DISP_QUEUESIZE - 1);
}

TEST_F(Reports, PlayerArguments) {
    PlayerRec* official = addofficial(2, 0, 0);
    // Event arguments are int32_t, so a player travels as a number. The round trip must hold for
    // both sides and for officials; a number out of range, such as 500, gives null.
    for (PlayerRec* p : {carrier, defender, official}) EXPECT_EQ(DISP_argplayer(DISP_playerarg(p)), p);
    EXPECT_EQ(DISP_playerarg(nullptr), -1);
    EXPECT_EQ(DISP_argplayer(-1), nullptr);
    EXPECT_EQ(DISP_argplayer(500), nullptr);
}

}  // namespace

namespace {

// The penalty panel is a deferred event: when it runs it holds the dead-ball flow (busy, with a
// wait above the flow's clearing point) so the next play is not called under it; closing it frees
// the display.
TEST_F(Reports, PenaltyPanelHoldsTheDisplayWhileItIsUp) {
    DISP_queuepenaltypanel(3, 5 << 20, 1, -2 << 20, 2);
    ASSERT_TRUE(DISP_haseventqueued());
    EXPECT_FALSE(DISP_penaltyopen());
    DISP_runevent();
    EXPECT_TRUE(DISP_penaltyopen());
    EXPECT_TRUE(DISP_getmsgactive());
    // 15 is also the value at which DISP_waitqueue stops counting down, so the panel's wait has to
    // start above it.
    EXPECT_GT(DISP_waitcounter(), 15);
    EXPECT_TRUE(DISP_penaltystep(2));
    EXPECT_TRUE(DISP_getmsgactive());
    // Closing must lower the busy flag itself, without waiting for the count to run out.
    DISP_closepenaltypanel();
    EXPECT_FALSE(DISP_penaltyopen());
    EXPECT_FALSE(DISP_getmsgactive());
}

}  // namespace
