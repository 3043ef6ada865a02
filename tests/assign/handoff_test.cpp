/*
 * Tests the ball exchanges behind the line: the hand-off and pitch step (code 11), the fake step
 * (54), and the check that turns a carrier's route leg (10) into a run or a pitch. Starting step
 * 11 decides whether and how the ball will go; a later update, on the key frame or at the end of
 * the action, moves it. No animation runs here: the tests set and clear the body flags by hand and
 * then run single updates. Carrier, play flags and body flags outlive a case, so the loops put
 * back what the case before changed.
 */
#include "assign/offence.h"

#include "assign/steproutines.h"
#include "match/ball_fixture.h"
#include "match/events.h"

namespace {

// The quarterback (offence slot 0) holds the ball a yard behind the line at the spot; a back
// (slot 1) stands behind him.
class HandOff : public BallTest {
protected:
    void SetUp() override
    {
        BallTest::SetUp();
        for (int s = 21; s <= 30; s++)
            usersettings[s] = 5;
        frameticks = 2;
        // With the spot at 0, 0 the y values given to place are yards from the line: the
        // quarterback at -1 is one yard behind it, the back at -3 two yards behind him.
        ball.spotx = 0;
        ball.spoty = 0;
        ASSIGNO_resetall();
        for (int side = 0; side < 2; side++)
            for (int s = 0; s < 11; s++)
                ASSIGN_clear(player(side, s));
        qb = player(0, 0);
        back = player(0, 1);
        qb->formationpos = 0;
        back->formationpos = 1;
        place(qb, 0, -1);
        place(back, 0, -3);
        // A full turn is 4096 units and 0 looks up the field, so 2048 faces the quarterback
        // straight back toward the back.
        qb->facing = 2048;
        BALL_givecarrier(qb);
        PlayFlags = PLAYFLAG_BALLLIVE;
    }
    // Runs one update of the player as the match does.
    static void update(PlayerRec* p)
    {
        // The current player is set only around the update, so nothing that runs between updates
        // sees a stale one.
        gamestate.currentplayer = p;
        ASSIGN_update(p);
        gamestate.currentplayer = nullptr;
    }
    // Starts a step with a long wait behind it. If the step declines or ends at once, the wait is
    // already current on return, which is how the tests tell a refusal. At four ticks per unit the
    // wait lasts some 800 ticks, about 400 updates of 2 ticks, so it cannot run out within a case.
    void give(PlayerRec* p, AssignmentCommand first)
    {
        ASSIGN_clear(p);
        p->queue[0] = first;
        p->queue[1] = ASSIGN_cmd(STEP_WAIT, 200);
        ASSIGN_start(p);
    }
    PlayerRec* qb = nullptr;
    PlayerRec* back = nullptr;
};

TEST_F(HandOff, TheBacksPlaceDecidesBetweenHandOffPitchAndKeeping)
{
    struct Case {
        const char* what;
        double x, y;        // the back
        uint8_t slot;
        int32_t action;     // 0: the quarterback keeps the ball and the step ends
    };
    // Distances count from the quarterback at y = -1. A back at -3 is 2 yards behind and gets
    // action 37; at -4 he is 3 yards behind and gets the pitch, 43. Being 3 yards wide also makes
    // it a pitch, though he is only half a yard behind. A back at 0 is a yard ahead, and one at -9
    // is 8 yards off: both are refused.
    const Case cases[] = {
        {"2 yards behind: hand-off", 0, -3, 1, 37},
        {"3 yards behind: pitch", 0, -4, 1, 43},
        {"3 yards wide and behind: pitch", 3, -1.5, 1, 43},
        {"ahead of the quarterback", 0, 0, 1, 0},
        {"8 yards away", 0, -9, 1, 0},
        {"slot out of range", 0, -3, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(back, c.x, c.y);
        PlayFlags = PLAYFLAG_BALLLIVE;
        // The slot shares its byte with the high bit: slot 1 goes in as 0x81 and must still find
        // the back. Slot 60 is beyond the eleven players and must be refused.
        give(qb, ASSIGN_cmd(11, uint8_t(0x80 | c.slot), 0));
        if (c.action) {
            ASSERT_EQ(ASSIGN_current(qb), 11);
            EXPECT_EQ(qb->work[0], c.action);
            EXPECT_TRUE(qb->body->flags & BODY_SPECIALMOVE);
        } else {
            EXPECT_NE(ASSIGN_current(qb), 11);
        }
        // Starting the step never moves the ball, whichever action was chosen.
        EXPECT_EQ(gamestate.ballcarrier, qb);
        // The step is dropped before its end, where this flag would be cleared, so the test lowers
        // it for the next case.
        qb->body->flags &= ~BODY_SPECIALMOVE;
    }
}

TEST_F(HandOff, AtTheExchangeEventTheBallChangesHandsOrIsPitched)
{
    struct Case {
        const char* what;
        double backy;
        bool event;         // the action reports its event (else it ends without one)
        bool handed;
    };
    // The back stands 2 yards behind for the hand-off and 3.5 yards behind for the pitch. In the
    // last case the action is over before any key frame came, and the ball must still change
    // hands.
    const Case cases[] = {
        {"hand-off", -3, true, true},
        {"pitch", -4.5, true, false},
        {"hand-off whose action ends without its event", -3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left the ball with the back or in the air.
        BALL_givecarrier(qb);
        place(back, 0, c.backy);
        give(qb, ASSIGN_cmd(11, 1, 0));
        ASSERT_EQ(ASSIGN_current(qb), 11);
        // The count taken here is also the index of the next event, so the pitch event is read at
        // this position below.
        uint16_t events = GAME_eventcount();
        // The key frame stands for the exchange event, and the pending flag says the action is
        // still running. With both set the step stays current after the exchange; with both clear
        // the next update ends it.
        if (c.event)
            qb->body->flags |= BODY_KEYFRAME | OBJF_ACTIONPENDING;
        else
            qb->body->flags &= ~(BODY_KEYFRAME | OBJF_ACTIONPENDING);
        update(qb);
        EXPECT_EQ(ASSIGN_current(qb) == 11, c.event);
        if (c.handed) {
            EXPECT_EQ(gamestate.ballcarrier, back);
            EXPECT_EQ(ball.catchword, BALLCATCH_TAKEN);
        } else {
            EXPECT_EQ(gamestate.ballcarrier, nullptr);
            EXPECT_EQ(ball.state, BALL_PITCH);
            EXPECT_GE(ball.flighttime, 1);
            // The pitch goes from y = -1 to y = -4.5, so the ball's velocity along the field must
            // be negative.
            EXPECT_LT(body->vel[1], 0);   // back toward the back
            ASSERT_EQ(GAME_eventcount(), events + 1);
            EXPECT_EQ(GAME_getevent(events)->op, EVENT_PITCHTHROWN);
            EXPECT_EQ(GAME_getevent(events)->player, back);
        }
        // The exchange happens once; the step ends with the action.
        update(qb);
        qb->body->flags &= ~OBJF_ACTIONPENDING;
        update(qb);
        EXPECT_NE(ASSIGN_current(qb), 11);
        EXPECT_FALSE(qb->body->flags & BODY_SPECIALMOVE);
    }
}

// A user's pitch (the quarterback with a receiver, or the carrier's pitch to the nearest team-mate)
// lets the ball go: a pitch far enough away flies, a close one is handed over; the fake step keeps it.
TEST_F(HandOff, AUsersPitchLetsTheBallGo)
{
    struct Case {
        const char* what;
        double backy;
        int32_t kind;
        uint8_t state;          // the ball's state after the exchange event
        bool backhasit;
    };
    // At y = -2 the back is one yard behind the quarterback, close enough to be handed the ball
    // even though a pitch was asked for. Kind 0 must change nothing.
    const Case cases[] = {
        {"pitch 3.5 yards back", -4.5, 1, BALL_PITCH, false},
        {"lateral at hand", -2, 1, 0, true},
        {"not a pitch kind", -4.5, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BALL_givecarrier(qb);
        place(back, 0, c.backy);
        give(qb, ASSIGN_cmd(STEP_WAIT, 200));
        // The pitch goes in front of the running wait and does not replace it, so the wait can
        // come back once the action ends.
        ASSIGNO_pitch(qb, c.kind, back->slot);
        if (c.kind != 1) {
            EXPECT_EQ(ASSIGN_current(qb), STEP_WAIT);
            EXPECT_EQ(gamestate.ballcarrier, qb);
            continue;
        }
        ASSERT_EQ(ASSIGN_current(qb), 11);
        qb->body->flags |= BODY_KEYFRAME | OBJF_ACTIONPENDING;
        update(qb);
        EXPECT_NE(gamestate.ballcarrier, qb);
        EXPECT_EQ(gamestate.ballcarrier == back, c.backhasit);
        if (!c.backhasit) {
            EXPECT_EQ(ball.state, c.state);
        }
        // Once the action ends he goes back to what he was doing.
        qb->body->flags &= ~(BODY_KEYFRAME | OBJF_ACTIONPENDING);
        update(qb);
        EXPECT_EQ(ASSIGN_current(qb), STEP_WAIT);
    }
}

TEST_F(HandOff, APitchToAPlayerAtTheBallStillFliesATick)
{
    // Ball and target share one point, so the distance is zero. The flight time must still come
    // out as at least one tick.
    place(back, 0, -1);
    body->pos[0] = back->body->pos[0];
    body->pos[1] = back->body->pos[1];
    ASSIGNO_pitchball(qb, back);
    EXPECT_GE(ball.flighttime, 1);
    EXPECT_EQ(gamestate.snapreceiver, back);
}

TEST_F(HandOff, AnOptionalExchangeIsMadeOnAboutItsChance)
{
    int exchanges = 0;
    const int plays = 400;
    for (int n = 0; n < plays; n++) {
        BALL_givecarrier(qb);
        // The last parameter is the chance of the exchange: 128 gives about one half. The draw
        // falls when the step starts, so the current step can be counted without an update.
        give(qb, ASSIGN_cmd(11, 1, 128));
        exchanges += ASSIGN_current(qb) == 11;
        qb->body->flags &= ~BODY_SPECIALMOVE;
    }
    // Around 200 of 400 are expected with a standard deviation of 10, so the limits of 160 and 240
    // lie four deviations out and a fair draw hardly ever fails.
    EXPECT_GT(exchanges, plays * 40 / 100);
    EXPECT_LT(exchanges, plays * 60 / 100);

    // With a user on the offence the computer quarterback never makes it, and draws nothing.
    PlayFlags |= PLAYFLAG_USEROFFENCE;
    // The refusal must come before the draw: an extra draw would shift every later random result
    // of the stream.
    uint32_t before = RAND_drawcount();
    give(qb, ASSIGN_cmd(11, 1, 128));
    EXPECT_NE(ASSIGN_current(qb), 11);
    EXPECT_EQ(RAND_drawcount(), before);
}

// A quarterback who keeps on an option runs to the mirrored hole: the hole the line blocks for and the
// carrier's run is pulled toward moves there with him; a hand-off leaves it with the back.
TEST_F(HandOff, AKeptOptionMovesTheRunHoleToTheKeepersSide)
{
    struct Case {
        int hole, mirror;
        double mirrorx;     // yards from the spot
    };
    // Odd and even holes pair up: 3 with 4, 1 with 2, 7 with 8. Odd ones lie at negative x, even
    // ones at positive x, so keeping on hole 3 moves the run to hole 4, 3 yards to the other side.
    // Holes 0 and 10 have no partner and keep their number.
    const Case cases[] = {{3, 4, 3.0}, {4, 3, -3.0}, {1, 2, 1.5}, {8, 7, -6.0}, {0, 0, 15.0}, {10, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hole);
        int kept = 0, given = 0;
        for (int n = 0; n < 60; n++) {
            // A kept ball changes the hole, so hole and x are set afresh on each pass; the x to
            // compare with is taken only after it has been worked out from the hole.
            offencedata.hole = uint8_t(c.hole);
            offencedata.holex = 0;
            ASSIGNO_setholex();
            int32_t before = offencedata.holex;
            BALL_givecarrier(qb);
            give(qb, ASSIGN_cmd(11, 1, 128));
            if (ASSIGN_current(qb) == 11) {
                given++;
                EXPECT_EQ(offencedata.hole, c.hole);
                EXPECT_EQ(offencedata.holex, before);
            } else {
                kept++;
                EXPECT_EQ(offencedata.hole, c.mirror);
                if (c.hole != 10) {
                    EXPECT_EQ(offencedata.holex, int32_t(c.mirrorx * YARD));
                }
            }
            qb->body->flags &= ~BODY_SPECIALMOVE;
        }
        // Both outcomes must have come up, or one branch above would have passed without checking
        // anything.
        EXPECT_GT(kept, 0);
        EXPECT_GT(given, 0);
    }
}

TEST_F(HandOff, APumpFakeNeverReleasesTheBall)
{
    place(back, 10, 10);
    ASSIGN_clear(qb);
    qb->queue[0] = ASSIGN_cmd(STEP_WAIT, 200);
    ASSIGN_start(qb);
    // Kind 0 is the pump fake and 1 the play-action; the last argument is the slot faked to. The
    // fake goes in front of the wait, which resumes afterwards.
    ASSIGNO_fake(qb, 0, 1);
    ASSERT_EQ(ASSIGN_current(qb), 54);
    EXPECT_TRUE(qb->flags & PLAYERFLAG_OUTOFPLAY);
    // The same key frame that releases the ball in step 11 must leave it with the quarterback
    // here.
    qb->body->flags |= BODY_KEYFRAME | OBJF_ACTIONPENDING;
    update(qb);
    EXPECT_TRUE(qb->flags & 0x400);
    EXPECT_EQ(gamestate.ballcarrier, qb);
    qb->body->flags &= ~OBJF_ACTIONPENDING;
    update(qb);
    EXPECT_EQ(ASSIGN_current(qb), STEP_WAIT);
    EXPECT_EQ(gamestate.ballcarrier, qb);
    EXPECT_FALSE(qb->flags & PLAYERFLAG_OUTOFPLAY);
    EXPECT_NE(ball.state, BALL_FORWARDPASS);

    // A fake toward a slot out of range, or of an unknown kind, ends at once.
    ASSIGNO_fake(qb, 0, 40);
    EXPECT_EQ(ASSIGN_current(qb), STEP_WAIT);
    ASSIGNO_fake(qb, 2, 1);
    EXPECT_EQ(ASSIGN_current(qb), STEP_WAIT);
}

TEST_F(HandOff, DefendersWhoSeeAFakeBiteWhenTheDrawBeatsTheirAwareness)
{
    struct Case {
        const char* what;
        uint8_t kind;
        uint8_t formation;
        uint8_t step;
        uint8_t awareness;
        bool facing;
        bool bites;
    };
    // Awareness 0 and 255 take the luck out of the draw: the first lets a defender bite, the
    // second prevents it. The play-action catches formation position 14 but not 11 or 19; the pump
    // fake catches 19 on step 43 but not 14 on step 18.
    const Case cases[] = {
        {"linebacker, play-action", 1, 14, 18, 0, true, true},
        {"alert linebacker", 1, 14, 18, 255, true, false},
        {"linebacker looking away", 1, 14, 18, 0, false, false},
        {"lineman, play-action", 1, 11, 18, 0, true, false},
        {"safety, play-action", 1, 19, 43, 0, true, false},
        {"deep safety, pump fake", 0, 19, 43, 0, true, true},
        {"linebacker in pursuit, pump fake", 0, 14, 18, 0, true, false},
    };
    PlayerRec* d = player(1, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSIGN_clear(d);
        // The step is only written into the queue, not started: the defender just has to show this
        // code as his current step.
        d->queue[0] = ASSIGN_cmd(c.step);
        d->formationpos = c.formation;
        d->ratings.awareness = c.awareness;
        d->flags &= ~PLAYERFLAG_BITE;
        place(d, 0, 5);
        // He stands up the field from the quarterback, so 2048 looks at the fake and 0 looks away
        // from it.
        d->facing = c.facing ? 2048 : 0;
        place(back, 1, -2);
        ASSIGN_clear(qb);
        qb->queue[0] = ASSIGN_cmd(STEP_WAIT, 200);
        ASSIGN_start(qb);
        qb->body->flags &= ~BODY_SPECIALMOVE;
        ASSIGNO_fake(qb, c.kind, 1);
        ASSERT_EQ(ASSIGN_current(qb), 54);
        qb->body->flags |= BODY_KEYFRAME | OBJF_ACTIONPENDING;
        update(qb);
        qb->body->flags &= ~OBJF_ACTIONPENDING;
        update(qb);
        EXPECT_EQ(ASSIGN_current(qb), STEP_WAIT);
        EXPECT_EQ((d->flags & PLAYERFLAG_BITE) != 0, c.bites);
        EXPECT_EQ(gamestate.ballcarrier, qb);
    }
}

TEST_F(HandOff, ACarrierOnARouteLegKeepsItBehindTheLineInOpenSpace)
{
    struct Case {
        const char* what;
        double y;
        uint8_t slot;
        uint8_t p3;
        uint32_t flags;
        bool queued11;
        int16_t result;
        uint8_t outcode;
    };
    // Three yards behind the line he stays on his route; one yard behind he gets a run (9), or a
    // pitch (11) when the leg's third parameter names a slot. The last three rows stand at the
    // same place and differ only in what forbids the change.
    const Case cases[] = {
        {"behind the line", -3, 1, 0, 0, false, 0, 0},
        {"at the line", -1, 1, 0, 0, false, 1, 9},
        {"at the line with a pitch slot", -1, 1, 2, 0, false, 1, 11},
        {"a user has the offence", -1, 1, 0, PLAYFLAG_USEROFFENCE, false, 0, 0},
        {"a hand-off queued behind", -1, 1, 0, 0, true, 0, 0},
        {"the quarterback", -1, 0, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRec* r = player(0, c.slot);
        ASSIGN_clear(r);
        r->queue[0] = ASSIGN_cmd(10, 20, 64, c.p3);
        if (c.queued11)
            r->queue[1] = ASSIGN_cmd(11, 2);
        // Clears the wait between checks, so that the first check of each case really runs.
        r->stepscratch[3] = 0;
        place(r, 0, c.y);
        r->facing = 0;
        PlayFlags = PLAYFLAG_BALLLIVE | c.flags;
        AssignmentCommand out{};
        EXPECT_EQ(ASSIGNO_carriercheck(r, &out), c.result);
        if (c.result) {
            EXPECT_EQ(out.code, c.outcode);
            if (c.outcode == 11) {
                EXPECT_EQ(out.param[0], c.p3);
            } else {
                // The run starts along the leg's direction (64 × 32: straight back down the field).
                AssignmentCommand leg = r->queue[0];
                // The run's start reads its parameters from the front of the queue, so the answer
                // is put there for the call and the leg is put back for the last check.
                r->queue[0] = out;
                ASSIGNO_carrierrunstart(r);
                // The mask keeps the heading within one turn of 4096 units.
                EXPECT_EQ(r->work[0] & 0xFFF, 2048);
                r->queue[0] = leg;
            }
            // The next check waits its interval.
            EXPECT_EQ(ASSIGNO_carriercheck(r, &out), 0);
        }
    }
}

}  // namespace
