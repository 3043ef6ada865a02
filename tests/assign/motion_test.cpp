/*
 * Drives the man in motion before the snap, and the false start step. A one-play book is built and
 * called, the set-up turns its legs into a path, and the man is then placed at chosen spots and
 * ticked by hand. His work array holds the path's packed points from entry 0, the point he left in
 * work[4] and the one he makes for in work[5]; the two are equal while he stands at an end. The
 * user-offence flag must be set before the set-up, which may otherwise draw for an automatic
 * start.
 */
#include "assign/offence.h"

#include "assign/playbook_fixture.h"
#include "league/penalties.h"
#include "match/player_fixture.h"
#include "match/playscripts.h"

namespace {

using namespace playfixture;

constexpr uint8_t MOTION = 56;

class Motion : public PlayStateTest {
protected:
    Motion() : PlayStateTest(0) {}
    void SetUp() override
    {
        PlayStateTest::SetUp();
        PlayFlags = PLAYFLAG_PRESNAP;
        PEN_reset();
        // With the ball at 0, 0 a distance from the ball is also a field coordinate, so the
        // expected points can be read off directly.
        ball.spoty = 0;
        ball.spotx = 0;
    }
    // Side 0 calls a play whose player `slot` runs the legs (all others pass block).
    void callplay(int slot, MkScript legs)
    {
        std::array<MkScript, 11> scripts{};
        scripts[slot] = legs;
        book0 = MKPB_buildbook(book({slot0()}, {play(0, 1, scripts)}));
        hand(0, book0);
        call(0, 0, 0);
    }
    // Needed because the parameter slot of callplay hides the fixture's function of that name, so
    // slot(0) would not compile there.
    static MkSlot slot0() { return slot(0); }
    // Sets up the side's motion as the play set-up does and starts every player's queue.
    void setup()
    {
        for (int s = 0; s < 11; s++)
            ASSIGNO_setupmotion(player(0, s));
    }
    // A point is packed into one work entry, x in the low and y in the high 16 bits, both signed
    // and in sixteenths of a yard. The cast to int16_t brings the sign back: -10 yards is -160,
    // stored as 0xFF60.
    static int32_t pointx(const PlayerRec* p, int n) { return int16_t(p->work[n] & 0xFFFF); }
    static int32_t pointy(const PlayerRec* p, int n) { return int16_t(uint32_t(p->work[n]) >> 16); }
    Bytes book0;
};

TEST_F(Motion, TheMotionManStandsAtHisFirstPointUntilStarted)
{
    PlayerRec* man = player(0, 5);
    place(man, -10, -1);
    // Motion man, no automatic start: 4 yards towards +x, then 2 yards back towards the line.
    callplay(5, {{MOTION, 16, 32, 0x1}, {MOTION, 8, 64, 0}});
    PlayFlags |= PLAYFLAG_USEROFFENCE;   // no automatic-start draw for a user's offence
    uint32_t draws = RAND_drawcount();
    setup();
    EXPECT_EQ(RAND_drawcount(), draws);
    EXPECT_EQ(offencedata.motionslot, 5);
    ASSERT_EQ(ASSIGN_current(man), MOTION);
    EXPECT_EQ(man->queue[0].param[1], 0);
    EXPECT_EQ(man->queue[0].param[2], 5);
    EXPECT_EQ(offencedata.motioncounter, 0) << "his step started at once";
    // The start at -10 yards is -160, and 4 yards towards +x add 64 to give -96. In y the start is
    // -16, and the second leg takes off another 2 yards, or 32. The tolerance of 1 allows for
    // rounding.
    EXPECT_EQ(pointx(man, 0), -160);
    EXPECT_NEAR(pointx(man, 1), -96, 1);
    EXPECT_NEAR(pointy(man, 2), -16 - 32, 1);
    for (int i = 0; i < 20; i++) {
        // Cleared before each tick, so a run asked for on any of the twenty would show.
        man->runrequest = 0;
        EXPECT_EQ(man->routines.tick(man), 0);
        EXPECT_EQ(man->runrequest, 0);
    }
    EXPECT_EQ(man->work[4], 0);
    EXPECT_EQ(man->work[5], 0);

    // A right step (along his path) starts him towards point 1 and the others' motion.
    ASSIGNO_motionright(man);
    EXPECT_EQ(man->work[5], 1);
    EXPECT_EQ(offencedata.motionstarted, 1);
    man->routines.tick(man);
    EXPECT_EQ(man->runrequest, MOVE_BACKPEDAL);
    EXPECT_NEAR(man->runheading, 1024, 4);
    // 1366 of 4096 is about 120 degrees, and his heading of 1024 is only 90 degrees from
    // downfield.
    EXPECT_EQ(man->runfacing, man->runheading) << "within 1366 of downfield he faces his way";
}

TEST_F(Motion, AnAutomaticStartRunsOnceEverybodyIsSet)
{
    PlayerRec* man = player(0, 5);
    place(man, 10, -1);
    // Flag 0x1 marks the motion man and 0x2 asks for the automatic start, which the set-up keeps
    // in param[1]. 16 quarter yards from x = 10 end at x = 6.
    callplay(5, {{MOTION, 16, 96, 0x1 | 0x2}});   // 4 yards towards -x
    setup();
    ASSERT_EQ(ASSIGN_current(man), MOTION);
    EXPECT_EQ(man->queue[0].param[1], 1);
    man->routines.tick(man);
    EXPECT_EQ(man->queue[0].param[1], 0) << "the automatic start is used up";
    EXPECT_EQ(man->work[5], 1);
    EXPECT_NEAR(man->runheading, 3072, 4);
    EXPECT_FALSE(man->body->flags & BODY_COLLIDES);
    // On arrival at his last point he stops, faces downfield and collides again.
    place(man, 6.2, -1);
    // At 6.2 he is 0.2 yards short of the end, which is near enough. The path has one leg, so
    // point 1 is the last, and both work entries become 1.
    man->routines.tick(man);
    EXPECT_EQ(man->work[4], 1);
    EXPECT_EQ(man->work[5], 1);
    EXPECT_EQ(man->facing, 0);
    EXPECT_TRUE(man->body->flags & BODY_COLLIDES);
}

TEST_F(Motion, ALegThatMayNotBeWalkedBackHoldsAgainstTheStick)
{
    PlayerRec* man = player(0, 5);
    place(man, -10, -1);
    // Points at x = -10, -6 and -2; leg 1 may be walked back, leg 2 may not.
    callplay(5, {{MOTION, 16, 32, 0x1}, {MOTION, 16, 32, 0x4}});
    PlayFlags |= PLAYFLAG_USEROFFENCE;
    setup();
    ASSERT_EQ(ASSIGN_current(man), MOTION);
    enum { NONE, LEFT, RIGHT };
    struct Step {
        const char* what;
        int stick;
        double x;          // where he stands at the stick step (then one tick)
        int previous, target;
    };
    // The rows are one continuous run: each starts from the work[4] and work[5] that the row
    // before left, so they can't be reordered. Left at -8 turns 0 to 1 into 1 to 0, right turns it
    // back, and arriving at -6 moves on to 1 to 2. Leg 2 has flag 0x4, so left changes nothing on
    // it or at its end.
    const Step steps[] = {
        {"right from the start", RIGHT, -10, 0, 1},
        {"left on leg 1: turns back", LEFT, -8, 1, 0},
        {"right while going back: turns again", RIGHT, -8.5, 0, 1},
        {"arrives at point 1 and goes on", NONE, -6, 1, 2},
        {"left on leg 2: may not turn", LEFT, -4, 1, 2},
        {"arrives at the end", NONE, -2, 2, 2},
        {"left at the end: leg 2 may not be walked back", LEFT, -2, 2, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        place(man, s.x, -1);
        if (s.stick == LEFT)
            ASSIGNO_motionleft(man);
        else if (s.stick == RIGHT)
            ASSIGNO_motionright(man);
        man->routines.tick(man);
        EXPECT_EQ(man->work[4], s.previous);
        EXPECT_EQ(man->work[5], s.target);
    }
}

TEST_F(Motion, APathKeepsItsFirstThreeLegs)
{
    PlayerRec* man = player(0, 5);
    place(man, 0, -1);
    callplay(5, {{MOTION, 4, 32, 0x1}, {MOTION, 4, 32, 0}, {MOTION, 4, 32, 0x8}, {MOTION, 40, 32, 0}});
    PlayFlags |= PLAYFLAG_USEROFFENCE;
    setup();
    ASSERT_EQ(ASSIGN_current(man), MOTION);
    EXPECT_NEAR(pointx(man, 3), 48, 2) << "three legs of one yard; the ten-yard fourth is left out";
    // The low byte counts points, not legs: the start and the ends of three legs make 4.
    EXPECT_EQ(man->work[7] & 0xFF, 4);
    EXPECT_EQ(man->work[6], 47) << "the third leg ends in action 47";
}

TEST_F(Motion, TheCentreNeverFalseStarts)
{
    PEN_setlevel(PEN_FALSESTART, 9);
    falsestartwindow = 10;
    // 7 is the centre, who must have left step 39 after each of the 40 starts. For 5 and 3 the
    // outcome depends on the draws, so only their number is checked. The centre draws twice as
    // well, so the random sequence moves on by the same amount whoever gets the step.
    for (uint8_t position : {uint8_t(7), uint8_t(5), uint8_t(3)}) {
        SCOPED_TRACE(int(position));
        for (int round = 0; round < 40; round++) {
            PlayerRec* p = player(0, 6);
            p->formationpos = position;
            ASSIGN_clear(p);
            p->queue[0] = ASSIGN_cmd(39);
            uint32_t draws = RAND_drawcount();
            ASSIGN_start(p);
            EXPECT_EQ(RAND_drawcount(), draws + 2) << "the window and the level are drawn";
            if (position == 7) {
                EXPECT_NE(ASSIGN_current(p), 39);
            }
        }
    }
    // The levels are global and would carry over into later tests.
    PEN_defaultlevels();
}

TEST_F(Motion, AFiredFalseStartFlinchesOnceAndWaits)
{
    PEN_setlevel(PEN_FALSESTART, 9);
    PEN_setlevel(PEN_OFFSIDES, 0);
    PEN_setlevel(PEN_ENCROACHMENT, 0);
    falsestartwindow = 10;
    PlayerRec* p = player(0, 8);
    p->formationpos = 3;
    p->queue[0] = ASSIGN_cmd(39);
    // The routines come straight from the step's table row. ASSIGN_start would draw a window of
    // its own, and the test needs a fixed one.
    p->routines = *ASSIGN_row(39);
    p->work[0] = 1;   // a window that always fires
    p->work[1] = 0;
    EXPECT_EQ(p->routines.tick(p), 0);
    // work[1] records that he has flinched, and 2048 sends him back from the line. The next tick
    // finds it set, so he neither moves nor draws again.
    EXPECT_EQ(p->work[1], 1);
    EXPECT_EQ(p->runrequest, MOVE_BACKPEDAL);
    EXPECT_EQ(p->runheading, 2048);
    uint32_t draws = RAND_drawcount();
    p->runrequest = 0;
    EXPECT_EQ(p->routines.tick(p), 0);
    EXPECT_EQ(p->runrequest, 0);
    EXPECT_EQ(RAND_drawcount(), draws);
    // The snap ends the step.
    PlayFlags &= ~PLAYFLAG_PRESNAP;
    EXPECT_EQ(p->routines.tick(p), 1);
    PEN_defaultlevels();
}

}  // namespace
