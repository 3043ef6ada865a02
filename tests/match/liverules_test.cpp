// The live-ball rules: the line of scrimmage, sidelines, end lines and goal line, incompletions, the
// carrier going down and the reviews.
#include <gtest/gtest.h>

#include "engine/random.h"

#include "match/officials_fixture.h"

namespace {

// A carrier's skeleton for the tests: the two feet at offsets from his body.
struct Feet {
    int32_t dx[2];   // joint 3, joint 8
    int32_t z[2];
};
// Shared with testskeleton, whose parameters leave no room for test data. A test sets it before
// calling the rule, and SetUp puts both feet back under the body.
Feet feet;

void testskeleton(ObjRecord* body, int32_t joint, int32_t position[3], int32_t orientation[3])
{
    // Joints other than 3 and 8 get index -1 and land on the body's own position, so the offset
    // arrays are never read out of range.
    int k = joint == 3 ? 0 : joint == 8 ? 1 : -1;
    position[0] = body->pos[0] + (k >= 0 ? feet.dx[k] : 0);
    position[1] = body->pos[1];
    position[2] = body->pos[2] + (k >= 0 ? feet.z[k] : 0);
    orientation[0] = orientation[1] = orientation[2] = 0;
}

class LiveTest : public OfficialsTest {
protected:
    // The fixture's own set-up runs first so that the values here are the ones in force. The
    // lowest possible progress mark means no forward progress yet: the ball's own position is used
    // until a test sets a mark.
    void SetUp() override
    {
        OfficialsTest::SetUp();
        PlayFlags = PLAYFLAG_BALLLIVE;
        gamestate.progress.best = INT32_MIN;
        feet = Feet{};
        GAME_clearevents();
    }
    // A carrier with the ball at (x, y) yards, on the ground unless lifted.
    PlayerRec* carrier(double x, double y, uint16_t heading = 0, double z = 0)
    {
        // Body and ball get the same coordinates, so a rule that reads either one sees the carrier
        // in the same place.
        PlayerRec* c = player(0, 5);
        place(c, x, y, z);
        c->facing = heading;
        BALL_givecarrier(c);
        placeball(x, y, z);
        return c;
    }
    // Reads the delay that the rules set when they end a play. It stays set until cleared, so a
    // test that expects the play to go on must zero it first.
    static bool ended() { return gamestate.deadballdelay != 0; }
};

TEST_F(LiveTest, BallBeyondTheLineIsLoggedOnce)
{
    // The line lies at 5 yards and the carrier at 6, one yard beyond. The second REF_liveball call
    // sees the same position and must add no second event.
    ball.spoty = 5 * YARD;
    PlayerRec* c = carrier(0, 6);
    PlayFlags |= PLAYFLAG_KICKPLAY | PLAYFLAG_NAMEDRECEIVERS;
    REF_liveball();
    REF_liveball();
    EXPECT_EQ(countop(EVENT_PASTSCRIMMAGE), 1);
    const PlayEvent* e = findop(EVENT_PASTSCRIMMAGE);
    ASSERT_NE(e, nullptr);
    // Events hold positions in sixteenths of a yard, so 6 yards is logged as 96.
    EXPECT_EQ(e->y, 6 * 16);
    EXPECT_EQ(e->player, c);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_CROSSEDLINE);
    EXPECT_FALSE(PlayFlags & (PLAYFLAG_KICKPLAY | PLAYFLAG_NAMEDRECEIVERS));
    EXPECT_FALSE(ended());
    // Not on a free kick.
    GAME_clearevents();
    // A plain assignment, which also drops the crossed-line flag left by the first half. The
    // missing event is then due to the free kick and not to a crossing already recorded.
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_FREEKICK;
    REF_liveball();
    EXPECT_EQ(countop(EVENT_PASTSCRIMMAGE), 0);
}

TEST_F(LiveTest, GroundedCarrierAtTheSidelineIsJudgedByHisFeet)
{
    // With the body at 24 yards, the inner foot stands at 23 and the outer one at 24.95. The table
    // expects 24.95 to count as out, while the body's centre is out at 25.
    constexpr int32_t in = -YARD;           // a foot a yard inside of him
    constexpr int32_t out = YARD * 95 / 100;  // a foot 0.95 yards outside of him
    struct Case {
        const char* name;
        double x;
        uint16_t heading;
        // Above zero while the catch is still being secured. Both feet are then judged whatever
        // the heading, which is why joint 8 counts in a case that otherwise reads joint 3 alone.
        int16_t securing;
        int32_t foot3, foot8;   // x offsets from the body, toward the sideline for x > 0
        int32_t lift3;          // height of joint 3
        bool expect;
    };
    // The heading picks the foot nearer the sideline: toward +y it is joint 3 on the right and
    // joint 8 on the left, and toward -y on the right it is joint 8. Headings 100 and 4000 both
    // count as toward +y, one on each side of the wrap. In the last case the feet reach 26 yards,
    // but a body at 22 is too far inside for them to be looked at.
    const Case cases[] = {
        {"right sideline toward +y: joint 3 out", 24, 0, 0, out, in, 0, true},
        {"right sideline toward +y: joint 8 is not read", 24, 0, 0, in, out, 0, false},
        {"right sideline toward -y: joint 8 out", 24, 2048, 0, in, out, 0, true},
        {"right sideline toward -y: joint 3 is not read", 24, 2048, 0, out, in, 0, false},
        {"left sideline toward +y: joint 8 is read", -24, 4000, 0, -in, -out, 0, true},
        {"left sideline toward +y: joint 3 is not read", -24, 100, 0, -out, -in, 0, false},
        {"running across: both feet", 24, 1024, 0, out, in, 0, true},
        {"running across: both feet (joint 8)", 24, 1024, 0, in, out, 0, true},
        {"catch not secured: both feet", 24, 0, 5, in, out, 0, true},
        {"foot in the air does not count", 24, 0, 0, out, in, YARD / 4, false},
        {"foot just below a quarter yard counts", 24, 0, 0, out, in, YARD / 4 - 1, true},
        {"centre on the line is out whatever the feet", 25, 0, 0, in, in, 0, true},
        {"within 22 yards never out", 22, 0, 0, 4 * YARD, 4 * YARD, 0, false},
    };
    REF_jointpos = testskeleton;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both delays are cleared because the table mixes cases that end the play with cases that
        // must not. A value left from the case before would block the call or make ended() true.
        extradelay = 0;
        gamestate.deadballdelay = 0;
        GAME_clearevents();
        PlayerRec* p = carrier(c.x, 10, c.heading);
        ball.securing = c.securing;
        // With catch word 6, leaving the field before the catch is secured logs no incompletion,
        // so the out-of-bounds event can be counted by itself.
        ball.catchword = 6;
        feet.dx[0] = c.foot3;
        feet.dx[1] = c.foot8;
        // Only joint 3 is ever lifted. The limit is strict: a foot at exactly a quarter yard is in
        // the air, one unit lower it is on the ground.
        feet.z[0] = c.lift3;
        REF_liveball();
        EXPECT_EQ(ended(), c.expect);
        EXPECT_EQ(countop(EVENT_OUTOFBOUNDS), c.expect ? 1 : 0);
        if (c.expect) {
            EXPECT_EQ(findop(EVENT_OUTOFBOUNDS)->player, p);
            EXPECT_EQ(gamestate.deadballdelay, 30);
        }
    }
}

// The limits belong to the late side: 300 seconds in period 4 and 120 in period 2 already give
// WHISTLE_READY, one second more gives WHISTLE_SNAP. Period 1 has no such limit, and a carrier in
// the air gets WHISTLE_SNAP even there.
TEST_F(LiveTest, OutOfBoundsWhistleLevelByPeriodAndClock)
{
    struct Case {
        const char* name;
        int16_t phase;
        int16_t seconds;
        double z;        // the carrier's height
        uint8_t expect;
    };
    const Case cases[] = {
        {"period 4 at 4:59", PHASE_PERIOD4, 299, 0, WHISTLE_READY},
        {"period 4 at 5:01", PHASE_PERIOD4, 301, 0, WHISTLE_SNAP},
        {"period 4 at 5:00", PHASE_PERIOD4, 300, 0, WHISTLE_READY},
        {"period 2 above two minutes", PHASE_PERIOD2, 121, 0, WHISTLE_SNAP},
        {"period 2 at two minutes", PHASE_PERIOD2, 120, 0, WHISTLE_READY},
        {"period 1", PHASE_PERIOD1, 600, 0, WHISTLE_READY},
        {"carrier in the air", PHASE_PERIOD1, 600, 1, WHISTLE_SNAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        extradelay = 0;
        gamestate.whistlelevel = 0;
        gamestate.gamephase = c.phase;
        gamestate.secondsleft = c.seconds;
        carrier(26, 0, 0, c.z);   // clear of a close call: no review
        REF_liveball();
        EXPECT_TRUE(ended());
        EXPECT_EQ(gamestate.whistlelevel, c.expect);
    }
}

TEST_F(LiveTest, LooseBallsOutOfBounds)
{
    struct Case {
        const char* name;
        int16_t state;
        double x, y;
        // Expected counts of EVENT_OUTOFBOUNDS, EVENT_KICKOFFDEAD and EVENT_INCOMPLETE, in that
        // order.
        int ops24, ops12, ops23;
        // Kicks set 60; passes and loose balls must leave the -1 written before each call.
        int16_t touchback;
        uint32_t penaltyrolls;   // the kickoff out-of-bounds penalty is rolled (one draw)
    };
    // A kickoff over the sideline logs EVENT_KICKOFFDEAD twice and no out-of-bounds event, while
    // one over the end line logs one of each. The penalty is still rolled at exactly -50 yards,
    // but not at -50.1, inside the end zone. A forward pass adds the out-of-bounds event to its
    // incompletion only when it crosses an end line.
    const Case cases[] = {
        {"punt rolls out untouched", BALL_PUNT, 26, 10, 1, 0, 0, 60, 0},
        {"kickoff out of bounds", BALL_KICKOFF, -26, 20, 0, 2, 0, 60, 1},
        {"kickoff out of bounds at the receiving goal line", BALL_KICKOFF, -26, -50, 0, 2, 0, 60, 1},
        {"kickoff out of bounds in the end zone", BALL_KICKOFF, 26, -50.1, 0, 2, 0, 60, 0},
        {"kickoff out of the back of the end zone", BALL_KICKOFF, 0, -59.5, 1, 1, 0, 60, 0},
        {"forward pass out of bounds", BALL_FORWARDPASS, 27, 5, 0, 0, 1, -1, 0},
        {"forward pass beyond the far end line", BALL_FORWARDPASS, 3, 60.5, 1, 0, 1, -1, 0},
        {"forward pass out of the back of the own end zone", BALL_FORWARDPASS, 3, -60.5, 1, 0, 1, -1, 0},
        {"loose ball out", BALL_LOOSE, 25.5, 5, 1, 0, 0, -1, 0},
    };
    // The level outlives the test, so the value found here is put back at the end. The loop uses
    // EXPECT throughout because a failing ASSERT would return before that.
    int32_t level = PEN_level(PEN_ILLEGALPROCEDURE);
    PEN_setlevel(PEN_ILLEGALPROCEDURE, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        extradelay = 0;
        gamestate.ballcarrier = nullptr;
        GAME_clearevents();
        ball.state = c.state;
        ball.touchback = -1;
        // Any real target will do: it lets the check below see that a dead forward pass clears it
        // to BALL_NOTARGET.
        ball.targetx = 5;
        placeball(c.x, c.y);
        PEN_reset();
        // Read after PEN_reset so that only draws made by REF_liveball are counted.
        uint32_t draws = RAND_drawcount();
        REF_liveball();
        EXPECT_EQ(RAND_drawcount() - draws, c.penaltyrolls);
        EXPECT_TRUE(ended());
        EXPECT_EQ(countop(EVENT_OUTOFBOUNDS), c.ops24);
        EXPECT_EQ(countop(EVENT_KICKOFFDEAD), c.ops12);
        EXPECT_EQ(countop(EVENT_INCOMPLETE), c.ops23);
        EXPECT_EQ(ball.touchback, c.touchback);
        if (const PlayEvent* e = findop(EVENT_OUTOFBOUNDS)) {
            EXPECT_EQ(e->player, nullptr);
        }
        if (c.state == BALL_FORWARDPASS) {
            EXPECT_EQ(ball.state, BALL_DEAD);
            EXPECT_EQ(ball.targetx, BALL_NOTARGET);
        }
    }
    PEN_setlevel(PEN_ILLEGALPROCEDURE, level);
}

TEST_F(LiveTest, BackwardPassOutOfBoundsIsAFumble)
{
    ball.state = BALL_FORWARDPASS;
    // The ball state still says forward pass; this flag alone turns the incompletion into a
    // fumble.
    PlayFlags |= PLAYFLAG_BACKWARDPASS;
    gamestate.ballcarrier = nullptr;
    ball.targetx = 3;
    placeball(26, 0);
    REF_liveball();
    EXPECT_EQ(countop(EVENT_FUMBLE), 1);
    EXPECT_EQ(countop(EVENT_INCOMPLETE), 0);
    EXPECT_EQ(ball.targetx, BALL_NOTARGET);
    EXPECT_EQ(countop(EVENT_OUTOFBOUNDS), 1);
}

TEST_F(LiveTest, CarrierOutIsSpottedAtHisForwardProgress)
{
    // The ball is at 10 yards and the progress mark at 12, so the event carries 12 * 16 = 192 and
    // the mark's heading 1500 in place of the carrier's 900.
    PlayerRec* c = carrier(26, 10, 900);
    gamestate.progress.best = 12 * YARD;
    gamestate.progress.facing = 1500;
    REF_liveball();
    const PlayEvent* e = findop(EVENT_OUTOFBOUNDS);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->y, 12 * 16);
    EXPECT_EQ(e->aux, EVENTAUX_PROGRESS);
    EXPECT_EQ(e->value, 1500);
    EXPECT_EQ(e->player, c);

    // A mark behind the ball is not used: his own heading goes with the event.
    GAME_clearevents();
    extradelay = 0;
    // Now the mark at 8 yards lies behind the ball at 10, so the spot is 10 * 16 = 160 with the
    // carrier's own heading.
    gamestate.progress.best = 8 * YARD;
    carrier(26, 10, 900);
    REF_liveball();
    e = findop(EVENT_OUTOFBOUNDS);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->y, 10 * 16);
    EXPECT_EQ(e->value, 900);
}

TEST_F(LiveTest, LeavingTheFieldBeforeTheCatchIsSecuredIsIncomplete)
{
    struct Case {
        int16_t catchword;
        // Read only as yes or no: above zero expects a single EVENT_INCOMPLETE, zero expects none.
        int incompletes;
    };
    for (const Case& c : {Case{3, 2}, Case{6, 0}}) {
        SCOPED_TRACE(testing::Message() << "catch word " << c.catchword);
        extradelay = 0;
        GAME_clearevents();
        carrier(0, -62);   // out of the back of his own end zone
        // The securing count must be back at 0 after either catch word, so leaving the field
        // closes the catch even when no incompletion is logged.
        ball.securing = 12;
        ball.catchword = c.catchword;
        REF_liveball();
        EXPECT_EQ(ball.securing, 0);
        EXPECT_EQ(countop(EVENT_INCOMPLETE), c.incompletes > 0 ? 1 : 0);
        EXPECT_EQ(countop(EVENT_OUTOFBOUNDS), 1);
        EXPECT_TRUE(PlayFlags & PLAYFLAG_OWNENDZONE);
    }
}

TEST_F(LiveTest, GoalLineAndEndLine)
{
    struct Case {
        const char* name;
        double y;
        bool withcarrier;
        int16_t securing;
        uint8_t expectop;       // EVENT_NONE: nothing logged
        bool expectend;
    };
    // Both lines count as crossed when reached: 50 yards scores and 60 is out. A touchdown also
    // needs a carrier and a secured catch, so the loose ball at 55 and the catch at 51 leave the
    // play running.
    const Case cases[] = {
        {"short of the goal line", 49.9, true, 0, EVENT_NONE, false},
        {"in the end zone: touchdown", 50, true, 0, EVENT_TOUCHDOWN, true},
        {"in the end zone, catch not secured: wait", 51, true, 8, EVENT_NONE, false},
        {"loose ball in the end zone", 55, false, 0, EVENT_NONE, false},
        {"beyond the end line", 60, false, 0, EVENT_OUTOFBOUNDS, true},
        {"carrier beyond the end line", 61, true, 0, EVENT_OUTOFBOUNDS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        extradelay = 0;
        gamestate.deadballdelay = 0;
        // The crossing of the line of scrimmage is marked as already logged. Otherwise its event
        // could come first in the log, where the check below expects the goal-line result.
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_CROSSEDLINE;
        GAME_clearevents();
        ball.state = BALL_LOOSE;
        if (c.withcarrier)
            carrier(0, c.y);
        else {
            gamestate.ballcarrier = nullptr;
            placeball(0, c.y);
        }
        ball.securing = c.securing;
        ball.catchword = 6;
        REF_liveball();
        EXPECT_EQ(GAME_eventcount() > 0 ? GAME_getevent(0)->op : uint8_t(EVENT_NONE), c.expectop);
        EXPECT_EQ(ended(), c.expectend);
        // The unsecured catch in the end zone leaves this flag behind instead of a touchdown.
        // REF_carrierdown later reads it to award the score, as the CarrierDown test shows.
        EXPECT_EQ((PlayFlags & PLAYFLAG_SECUREDSCORE) != 0, c.securing > 0);
        if (c.expectend) {
            EXPECT_EQ(gamestate.whistlelevel, WHISTLE_SNAP);
        }
    }
}

// An incompletion holds the dead ball for 40, against 30 for a carrier out of bounds. It also
// leaves extradelay above zero, the sign that the play is already ending.
TEST_F(LiveTest, IncompletePassEndsThePlay)
{
    placeball(10, 20);
    gamestate.ballcarrier = nullptr;
    REF_incomplete();
    const PlayEvent* e = findop(EVENT_INCOMPLETE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->x, 10 * 16);
    EXPECT_EQ(e->y, 20 * 16);
    EXPECT_EQ(gamestate.whistlelevel, WHISTLE_SNAP);
    EXPECT_EQ(gamestate.deadballdelay, 40);
    EXPECT_EQ(extradelay, 210);
}

// The steps build on each other's state. A tackle can be called again without clearing extradelay,
// so only the events are cleared between steps.
TEST_F(LiveTest, CarrierDown)
{
    PlayerRec* tackler = player(1, 7);
    PlayerRec* c = carrier(3, 20);
    REF_carrierdown(tackler);
    const PlayEvent* e = findop(EVENT_CARRIERDOWN);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->player, tackler);
    EXPECT_EQ(e->y, 20 * 16);
    EXPECT_EQ(e->aux, 0);
    EXPECT_EQ(e->value, 0);

    // Spotted at his forward progress when it lies beyond the ball.
    GAME_clearevents();
    gamestate.progress.best = 22 * YARD;
    REF_carrierdown(tackler);
    EXPECT_EQ(findop(EVENT_CARRIERDOWN)->y, 22 * 16);

    // In the end zone inside the securing window: a touchdown on the goal line.
    GAME_clearevents();
    PlayFlags |= PLAYFLAG_SECUREDSCORE;
    REF_carrierdown(tackler);
    e = findop(EVENT_TOUCHDOWN);
    ASSERT_NE(e, nullptr);
    // 50 yards times 16. The goal line is used although the ball is at 20 yards and the progress
    // mark at 22.
    EXPECT_EQ(e->y, 800);
    EXPECT_EQ(e->player, c);
    EXPECT_EQ(countop(EVENT_CARRIERDOWN), 0);
    EXPECT_EQ(gamestate.whistlelevel, WHISTLE_SNAP);

    // Without a carrier the ball state goes with the event.
    GAME_clearevents();
    // Assigned rather than masked so that the secured-score flag goes too; with it still set the
    // tackle would be judged as a touchdown.
    PlayFlags = PLAYFLAG_BALLLIVE;
    gamestate.ballcarrier = nullptr;
    ball.state = BALL_LOOSE;
    REF_carrierdown(tackler);
    e = findop(EVENT_CARRIERDOWN);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->aux, EVENTAUX_NOPLAYER);
    EXPECT_EQ(e->value, BALL_LOOSE);

    // Nothing once the play is ending.
    GAME_clearevents();
    extradelay = 100;
    REF_carrierdown(tackler);
    EXPECT_EQ(GAME_eventcount(), 0);
}

// Repeats the call from the same state until a review starts (5 in 100), at most 400 times.
template <typename Fn> bool untilreview(Fn attempt)
{
    // At 5 in 100, the chance that 400 independent draws all miss is about one in a billion. The
    // attempt must itself undo what a miss leaves behind, and reviewkind must be REVIEW_NONE on
    // entry or the first pass would count as a hit.
    for (int i = 0; i < 400; i++) {
        attempt();
        if (gamestate.reviewkind != REVIEW_NONE)
            return true;
    }
    return false;
}

// Counts random draws instead of reviews: a review seldom follows, but the draw itself shows that
// all the conditions held.
TEST_F(LiveTest, ReviewDrawsOnlyWhenEveryConditionHolds)
{
    struct Case {
        const char* name;
        int16_t phase;
        int16_t seconds;
        int16_t down;
        uint16_t entrymode;
        double x;
        bool draws;
    };
    // Unlike the whistle rule, the clock limit excludes its end: 119 seconds draws, 120 does not.
    // On distance, 0.1 yards past the sideline is close enough, half a yard on either side is not.
    const Case cases[] = {
        {"close call late in period 2", PHASE_PERIOD2, 100, 2, 2, 25.1, true},
        {"close call late in period 4", PHASE_PERIOD4, 119, 2, 2, 25.1, true},
        {"two minutes left", PHASE_PERIOD4, 120, 2, 2, 25.1, false},
        {"period 3", PHASE_PERIOD3, 100, 2, 2, 25.1, false},
        {"on a try", PHASE_PERIOD2, 100, DOWN_TRY, 2, 25.1, false},
        {"demo game", PHASE_PERIOD2, 100, 2, ENTRYMODE_DEMO, 25.1, false},
        {"well out", PHASE_PERIOD2, 100, 2, 2, 25.5, false},
        {"inside", PHASE_PERIOD2, 100, 2, 2, 24.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gamestate.gamephase = c.phase;
        gamestate.secondsleft = c.seconds;
        gamestate.down = c.down;
        EntryModeWord = c.entrymode;
        // A case that draws may really start a review, which must not carry over into the next
        // one.
        gamestate.reviewkind = REVIEW_NONE;
        extradelay = 0;
        carrier(c.x, 0, 0, 1);   // in the air: the ball's x decides
        uint32_t before = RAND_drawcount();
        REF_liveball();
        EXPECT_EQ(RAND_drawcount() - before, c.draws ? 1u : 0u);
    }
    EntryModeWord = 0;
}

TEST_F(LiveTest, SidelineReviewHoldsThePlayThirtyFrames)
{
    gamestate.gamephase = PHASE_PERIOD2;
    gamestate.secondsleft = 90;
    PlayerRec* c = nullptr;
    ASSERT_TRUE(untilreview([&] {
        extradelay = 0;
        // Attempts without a review end the play. Their delay has to go, or the check below that
        // the play goes on would fail.
        gamestate.deadballdelay = 0;
        GAME_clearevents();
        c = carrier(25.2, 10, 0, 1);
        REF_liveball();
    }));
    EXPECT_EQ(gamestate.reviewkind, REVIEW_SIDELINE);
    EXPECT_EQ(gamestate.reviewplayer, c->slot);
    EXPECT_EQ(gamestate.reviewy, 10 * 16);
    EXPECT_FALSE(ended()) << "the play goes on";
    EXPECT_EQ(countop(EVENT_OUTOFBOUNDS), 1);
    // The counter moves before each call, so frames 1 to 30 after the review began still hold the
    // play and the 31st releases it.
    for (int frame = 1; frame <= 30; frame++) {
        framecounter++;
        REF_liveball();
        ASSERT_FALSE(ended()) << "frame " << frame;
    }
    framecounter++;
    REF_liveball();
    EXPECT_TRUE(ended());
    EXPECT_EQ(gamestate.reviewkind, REVIEW_NONE);
    EXPECT_EQ(countop(EVENT_OUTOFBOUNDS), 1) << "logged when the review began";
}

TEST_F(LiveTest, GoalLineReviewHoldsTheTouchdown)
{
    gamestate.gamephase = PHASE_PERIOD4;
    gamestate.secondsleft = 30;
    ASSERT_TRUE(untilreview([&] {
        extradelay = 0;
        gamestate.deadballdelay = 0;
        GAME_clearevents();
        // A tenth of a yard past the goal line, near enough for a review.
        carrier(0, 50.1);
        REF_liveball();
    }));
    EXPECT_EQ(gamestate.reviewkind, REVIEW_GOALLINE);
    EXPECT_EQ(countop(EVENT_TOUCHDOWN), 1);
    EXPECT_FALSE(ended());
    // Deeper into the end zone the review ends at once.
    placeball(0, 50.5);
    // The frame counter has not moved since the review began, so it is the ball's new position
    // that ends the review and not the thirty-frame limit.
    REF_liveball();
    EXPECT_TRUE(ended());
    EXPECT_EQ(gamestate.reviewkind, REVIEW_NONE);
    EXPECT_EQ(countop(EVENT_TOUCHDOWN), 1);
}

TEST_F(LiveTest, TackleReviewAtTheGoalLine)
{
    gamestate.gamephase = PHASE_PERIOD2;
    gamestate.secondsleft = 60;
    PlayerRec* c = nullptr;
    ASSERT_TRUE(untilreview([&] {
        GAME_clearevents();
        // 0.3 yards short of the goal line is near enough to draw for a review, while the 0.5
        // yards tried below is not.
        c = carrier(0, 49.7);
        REF_carrierdown(player(1, 1));
    }));
    EXPECT_EQ(gamestate.reviewkind, REVIEW_TACKLE);
    EXPECT_EQ(gamestate.reviewplayer, c->slot);

    // 0.5 yards short is too far from the line: no draw at all.
    gamestate.reviewkind = REVIEW_NONE;
    carrier(0, 49.5);
    uint32_t before = RAND_drawcount();
    REF_carrierdown(player(1, 1));
    EXPECT_EQ(RAND_drawcount(), before);
}

}  // namespace
