// The officials: creation, roles and positioning, the hit pause, sending an official for the dead ball,
// fetching and spotting it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "match/physics.h"

#include "match/officials_fixture.h"

namespace {

// Each test starts with four officials at rest in a row at y -40, with x running from -40 to -10
// in tens, and the ball neither live nor changed hands. Tests write assignment queues, ball state
// and flags directly, call the officials' routines, then read back the front of a queue, the
// chosen octant or the ball's state. Tests that need time to pass call step(), which runs the
// assignment steps first, then moves the bodies, then settles the animations and finally ticks the
// clock, so each stage sees what the one before it left.
class RefTest : public OfficialsTest {
protected:
    void SetUp() override
    {
        OfficialsTest::SetUp();
        PlayFlags = 0;
        for (int i = 0; i < REF_OFFICIALS; i++) {
            PlayerRec* o = referee(i);
            place(o, -40 + 10 * i, -40);
            o->body->vel[0] = o->body->vel[1] = 0;
        }
    }
    // The officials' animations as the tests see them: a requested action is taken at once, and a
    // pick-up or set-down reaches its key frame at once.
    static void animate(PlayerRec* o)
    {
        // Current and requested action differ only while a request is outstanding, so taking it
        // over also clears the pending flag. Equal values leave the flag as it was.
        if (o->requestedaction != o->action) {
            o->action = o->requestedaction;
            o->body->flags &= ~OBJF_ACTIONPENDING;
        }
        // The key-frame flag follows the action just taken over, so a pick-up or set-down has its
        // flag by the next step, and a later action does not inherit it.
        if (o->action == REFACT_PICKUP || o->action == REFACT_SETBALL)
            o->body->flags |= BODY_PUTDOWN;
        else
            o->body->flags &= ~BODY_PUTDOWN;
    }
    // One step: the officials' steps, their running (half a yard along the request) and animation.
    static void step()
    {
        REF_updateofficials();
        for (int i = 0; i < REF_OFFICIALS; i++) {
            PlayerRec* o = referee(i);
            // Velocity is rebuilt from nothing each step, so an official who made no request
            // counts as still when the stand and run rule looks at him below.
            o->body->vel[0] = o->body->vel[1] = 0;
            if (o->runrequest) {
                int32_t v[2];
                PHYS_polartovec(o->runheading, v, YARD / 2);
                o->body->vel[0] = v[0];
                o->body->vel[1] = v[1];
                o->body->pos[0] += v[0];
                o->body->pos[1] += v[1];
                // The request is used up here. An official keeps moving only if his step asks
                // again on the next pass.
                o->runrequest = 0;
            }
        }
        // This has to follow the velocity update, because the choice between standing and running
        // depends on whether the body is moving.
        REF_animateofficials();
        for (int i = 0; i < REF_OFFICIALS; i++)
            animate(referee(i));
        REF_clocktick(2);
    }
    // Finds the lowest-numbered official with a fetch anywhere in his queue, not just at the
    // front, since a busy official has it waiting behind his current step. The result is -1 when
    // nobody was sent.
    static int fetcher()
    {
        for (int i = 0; i < REF_OFFICIALS; i++)
            for (const AssignmentCommand& c : referee(i)->queue)
                if (c.code == STEP_FETCH)
                    return i;
        return -1;
    }
};

TEST_F(RefTest, CreationKeepsTheClockOfAResumedGame)
{
    for (bool resuming : {false, true}) {
        SCOPED_TRACE(resuming ? "resuming" : "new match");
        // Both passes need records made from scratch, so the officials are released before the
        // object system is restarted, and the new list gets its players before its officials.
        REF_freeofficials();
        OBJ_shutdown();
        list = OBJ_init(matchobjtypes);
        PLAYER_createall(MATCH_PLAYERS, list);
        // Every value is nonzero so that keeping and clearing can be told apart. The game clock
        // and the line to gain survive only a resumed game, the down and the phase survive both
        // ways, and the play clock and review kind are cleared both ways.
        gamestate.clockticks = 17;
        gamestate.secondsleft = 431;
        gamestate.linetogain = 7 * YARD;
        gamestate.down = 3;
        gamestate.gamephase = PHASE_PERIOD3;
        gamestate.playclock = 12;
        gamestate.reviewkind = 2;
        REF_createofficials(list, resuming);
        EXPECT_EQ(gamestate.clockticks, resuming ? 17 : 0);
        EXPECT_EQ(gamestate.secondsleft, resuming ? 431 : 0);
        EXPECT_EQ(gamestate.linetogain, resuming ? 7 * YARD : 0);
        EXPECT_EQ(gamestate.down, 3) << "beyond the officials' part";
        EXPECT_EQ(gamestate.gamephase, PHASE_PERIOD3);
        EXPECT_EQ(gamestate.playclock, 0) << "the rest is cleared";
        EXPECT_EQ(gamestate.reviewkind, 0);
        // The loop runs past the officials into the marker records that share the array. Those are
        // sprites that do not collide, and no standing step is expected of them.
        for (int i = 0; i < MATCH_OFFICIALRECORDS; i++) {
            const PlayerRec& r = gamestate.officials[i];
            ASSERT_NE(r.body, nullptr);
            EXPECT_EQ(r.side, PLAYERSIDE_OFFICIAL);
            EXPECT_EQ(r.slot, i);
            EXPECT_EQ(r.body->type, i < REF_OFFICIALS ? OBJTYPE_PLAYER : OBJTYPE_SPRITE);
            EXPECT_EQ((r.body->flags & BODY_COLLIDES) != 0, i < REF_OFFICIALS);
            if (i < REF_OFFICIALS) {
                EXPECT_EQ(r.queue[0].code, STEP_OFFICIALSTAND);
            }
            EXPECT_EQ(r.body->gravity, 0x2000);
        }
        EXPECT_EQ(refblock.cartstate, CART_NONE);
    }
}

// The row is picked by whether possession changed and the column by the official. After a change
// official 0 takes role 1 and official 1 takes role 0, while 2 and 3 keep their own.
TEST_F(RefTest, OfficialsZeroAndOneSwapRolesAfterAChangeOfPossession)
{
    const int expect[2][4] = {{0, 1, 2, 3}, {1, 0, 2, 3}};
    for (int changed = 0; changed < 2; changed++) {
        PlayFlags = changed ? PLAYFLAG_POSSCHANGED : 0;
        for (int i = 0; i < REF_OFFICIALS; i++)
            EXPECT_EQ(REF_role(i), expect[changed][i]) << "official " << i << ", changed " << changed;
    }
}

// Octants count in steps of 512 heading units, with 0 toward +y, 2 toward +x, 4 toward -y and 6
// toward -x. An official sent to octant 2 must therefore ask for a run at heading 1024.
TEST_F(RefTest, OfficialHeadsForHisRoleBoxAndStandsInIt)
{
    struct Case {
        const char* name;
        int official;
        uint32_t flags;
        double x, y;          // where he stands; the ball is at the centre spot
        int8_t expect;        // octant chosen
    };
    const Case cases[] = {
        {"sideline official far inside runs toward +x", 2, 0, 0, 0, 2},
        {"other sideline official runs toward -x", 3, 0, 0, 0, 6},
        {"deep official ahead of his box runs back and across", 0, 0, 15, 10, 4},
        {"deep official becomes the downfield one after a change", 0, PLAYFLAG_POSSCHANGED, -6, 0, 0},
        {"sideline official in his box stands", 2, 0, 24, 3, OCTANT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayFlags = c.flags;
        REF_placeofficials();   // the start of step 66 makes each choose at once
        PlayerRec* o = referee(c.official);
        // The position is set after the placing, so the choice is made from the case's own
        // coordinates.
        place(o, c.x, c.y);
        o->runrequest = 0;
        REF_updateofficials();
        EXPECT_EQ(refblock.octant[c.official], c.expect);
        // The top bit marks the value that is no direction. It must be ruled out before the octant
        // is multiplied into a heading, and it means no run may be requested.
        if (c.expect & 0x80) {
            EXPECT_EQ(o->runrequest, 0);
            EXPECT_EQ(o->work[0], 1) << "inside his box";
        } else {
            EXPECT_EQ(o->runrequest, MOVE_RUN);
            EXPECT_EQ(o->runheading, c.expect * 512);
        }
    }
}

TEST_F(RefTest, OfficialChoosesEveryFourthTickAndKeepsRunningBetween)
{
    REF_placeofficials();
    PlayerRec* o = referee(2);
    place(o, 0, 0);
    for (int tick = 0; tick < 9; tick++) {
        o->runrequest = 0;
        refblock.octant[2] = 2;
        REF_updateofficials();
        // A choice overwrites the octant (set to 2 again here); between choices he runs in it.
        EXPECT_EQ(o->runrequest, MOVE_RUN) << "tick " << tick;
    }
    // At the centre spot this official's own choice is octant 2, so a planted 5 that changes
    // reveals a tick on which he chose. Twelve ticks in a row hold exactly three choices at one in
    // four, whatever point of the cycle the nine ticks above ended on.
    int choices = 0;
    for (int tick = 0; tick < 12; tick++) {
        refblock.octant[2] = 5;
        REF_updateofficials();
        choices += refblock.octant[2] != 5;
    }
    EXPECT_EQ(choices, 3);
}

TEST_F(RefTest, LiveBallCrowdSendsHimAwayFromIt)
{
    PlayFlags = PLAYFLAG_BALLLIVE;
    REF_placeofficials();
    PlayerRec* o = referee(2);
    place(o, 0, 0);
    // With a dead ball the same official at the same spot would run to octant 2 for his box. The
    // player stands in that very octant, so the answer 6, four octants round, shows that the crowd
    // outweighs the box.
    place(player(0, 0), 1, 0);   // a player one yard toward +x
    REF_updateofficials();
    EXPECT_EQ(refblock.octant[2], 6) << "opposite the most crowded octant";
}

// A pause needs a hard enough hit, where 50 counts and 40 does not, and also either a ball close
// by or a hitter controlled by a user. The third case differs from the second only in the hitter.
TEST_F(RefTest, HitOfficialPausesOnlyNearTheBallOrAfterAUsersHit)
{
    struct Case {
        const char* name;
        int16_t meter;
        double ballyards;   // the ball's distance from him along y
        bool userhit;
        bool expect;
    };
    const Case cases[] = {
        {"hard hit near the ball", 50, 5, false, true},
        {"hard hit far from the ball", 50, 20, false, false},
        {"hard hit far away by a user's player", 50, 20, true, true},
        {"light hit near the ball", 40, 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRec* o = referee(3);
        place(o, 0, 0);
        placeball(0, c.ballyards);
        PlayerRec* hitter = player(1, 4);
        hitter->controller = c.userhit ? PLAYERCTRL_USER + 1 : 0;
        o->attacker = hitter;
        // The same official serves every case, so a pause left at the front by an earlier one has
        // to go before the next is judged.
        ASSIGN_clear(o);
        ASSIGN_give(o, ASSIGN_cmd(STEP_OFFICIALSTAND));
        o->hitmeter = c.meter;
        REF_updateofficials();
        EXPECT_EQ(o->queue[0].code == STEP_HITPAUSE, c.expect);
        if (c.expect) {
            EXPECT_FALSE(o->body->flags & BODY_COLLIDES) << "he stops colliding";
        }
    }
}

TEST_F(RefTest, HitPauseRunsItsTimerAndEnds)
{
    PlayerRec* o = referee(2);
    ASSIGN_clear(o);
    ASSIGN_give(o, ASSIGN_cmd(STEP_HITPAUSE));
    ASSIGN_append(o, ASSIGN_cmd(STEP_OFFICIALSTAND));
    // Starting above the clamp makes the clamp visible. From 40, a loss of 2 ticks plus 2 decay
    // per step takes 10 steps, while an unclamped 70 would take about 18 and break the upper bound
    // of 14.
    o->hitmeter = 70;
    int steps = 0;
    // The limit of 200 turns a pause that never ends into a failed check instead of a hang.
    while (o->queue[0].code == STEP_HITPAUSE && steps < 200) {
        step();
        steps++;
    }
    EXPECT_EQ(o->queue[0].code, STEP_OFFICIALSTAND);
    // The meter is clamped to 40 and then runs down by the step's ticks and the decay of 2.
    EXPECT_GE(steps, 10);
    EXPECT_LE(steps, 14);
}

// The nearest official other than 1 goes, and a tie goes to the lower number. With the ball at
// -30, -40 it lies at official 1's feet and 10 yards from both 0 and 2, so 0 is sent. At -28
// official 2 is 8 yards away against 12 for official 0, so 2 goes.
TEST_F(RefTest, OfficialOneIsNeverSentForTheBall)
{
    struct Case {
        double ballx, bally;
        int expect;
    };
    // Officials stand at x -40, -30, -20, -10 (0..3), y -40.
    const Case cases[] = {{-30, -40, 0}, {-30, -38, 0}, {-10, -40, 3}, {-19, -41, 2}, {-28, -40, 2}, {-36, -40, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ball at " << c.ballx << ", " << c.bally);
        for (int i = 0; i < REF_OFFICIALS; i++) {
            ASSIGN_clear(referee(i));
            ASSIGN_give(referee(i), ASSIGN_cmd(STEP_OFFICIALSTAND));
        }
        gamestate.ballofficial = nullptr;
        placeball(c.ballx, c.bally);
        REF_officialtoball();
        EXPECT_EQ(fetcher(), c.expect);
        EXPECT_EQ(referee(c.expect)->queue[0].code, STEP_FETCH) << "pushed to the front of an idle one";
        // A second call while the fetch is still queued must add nothing. Both front places are
        // counted, because a repeated order could land behind the first.
        REF_officialtoball();
        int fetches = 0;
        for (int i = 0; i < REF_OFFICIALS; i++)
            fetches += referee(i)->queue[0].code == STEP_FETCH || referee(i)->queue[1].code == STEP_FETCH;
        EXPECT_EQ(fetches, 1) << "busy officials are not sent again";
    }
}

TEST_F(RefTest, OfficialZeroIsNotSentWhileAFlagIsPending)
{
    // The penalty level outlives the test, so it is saved here and put back as soon as a flag is
    // pending.
    int32_t level = PEN_level(PEN_OFFSIDES);
    PEN_setlevel(PEN_OFFSIDES, 7);
    // One roll need not produce a flag, so rolls repeat until one is pending. The cap of 400 keeps
    // the loop finite, and the assertion after it stops the test if none came.
    for (int i = 0; i < 400 && !PEN_flagpending(); i++)
        PEN_roll(PEN_OFFSIDES, player(1, 0), 0, 0);
    PEN_setlevel(PEN_OFFSIDES, level);
    ASSERT_TRUE(PEN_flagpending());
    // Official 0 is one yard away but held back by the flag, and official 1 is never sent. That
    // leaves 2 at about 20 yards and 3 at about 30, so 2 goes.
    placeball(-40, -39);   // at official 0's feet
    REF_officialtoball();
    EXPECT_EQ(fetcher(), 2);
    PEN_reset();
}

// Only the standing step may be displaced by a fetch. Any official in a hit pause finishes it
// first, so the fetch takes the second place in his queue.
TEST_F(RefTest, BusyOfficialGetsTheFetchAfterHisStep)
{
    for (int i = 0; i < REF_OFFICIALS; i++) {
        ASSIGN_clear(referee(i));
        ASSIGN_give(referee(i), ASSIGN_cmd(STEP_HITPAUSE));
    }
    placeball(-20, -39);
    REF_officialtoball();
    EXPECT_EQ(referee(2)->queue[0].code, STEP_HITPAUSE);
    EXPECT_EQ(referee(2)->queue[1].code, STEP_FETCH);
}

// The queue is read from the front, and a standing step there ends the reading, while a pause lets
// the fetch behind it count. A spotting step stops counting as busy once its work value shows the
// ball is down.
TEST_F(RefTest, OfficialsBusyWhileHandlingTheBall)
{
    struct Case {
        const char* name;
        uint8_t steps[3];
        int32_t work0;
        bool holding;
        int16_t expect;
    };
    const Case cases[] = {
        {"standing", {STEP_OFFICIALSTAND, 0, 0}, 0, false, 0},
        {"fetching", {STEP_FETCH, 0, 0}, 0, false, 1},
        {"fetch behind a pause", {STEP_HITPAUSE, STEP_FETCH, 0}, 0, false, 1},
        {"fetch behind the standing step is not read", {STEP_OFFICIALSTAND, STEP_FETCH, 0}, 0, false, 0},
        {"walking to the spot", {STEP_SPOT, 0, 0}, 0, false, 1},
        {"ball already set down", {STEP_SPOT, 0, 0}, 3, false, 0},
        {"holding the ball", {STEP_OFFICIALSTAND, 0, 0}, 0, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < REF_OFFICIALS; i++) {
            PlayerRec* o = referee(i);
            // The whole queue is zeroed, so no step from an earlier case remains behind the ones
            // set here.
            std::memset(o->queue, 0, sizeof o->queue);
            o->queue[0] = ASSIGN_cmd(STEP_OFFICIALSTAND);
        }
        PlayerRec* o = referee(3);
        for (int k = 0; k < 3; k++)
            o->queue[k] = ASSIGN_cmd(c.steps[k]);
        o->work[0] = c.work0;
        // The holder is official 0 while the table's steps go to official 3. In the last case
        // everyone is standing, so the busy answer can come only from the held ball.
        gamestate.ballofficial = c.holding ? referee(0) : nullptr;
        EXPECT_EQ(REF_officialsbusy(), c.expect);
    }
}

// Collision and speed switch together: solid officials collide and have a speed rating of -32, the
// others pass through and have 128. The marker record after the officials is left out of both.
TEST_F(RefTest, SolidOfficialsCollideAndRunSlowly)
{
    REF_officialsolid(true);
    for (int i = 0; i < REF_OFFICIALS; i++) {
        EXPECT_TRUE(referee(i)->body->flags & BODY_COLLIDES);
        EXPECT_EQ(referee(i)->ratings.speed, -32);
    }
    REF_officialsolid(false);
    for (int i = 0; i < REF_OFFICIALS; i++) {
        EXPECT_FALSE(referee(i)->body->flags & BODY_COLLIDES);
        EXPECT_EQ(referee(i)->ratings.speed, 128);
    }
    EXPECT_FALSE(gamestate.officials[REF_OFFICIALS].body->flags & BODY_COLLIDES) << "markers never collide";
}

TEST_F(RefTest, PushPlayersStepsAsideAroundThePoint)
{
    const int32_t point[2] = {0, 0};
    PlayerRec* nearby = player(0, 1);
    PlayerRec* left = player(0, 2);
    PlayerRec* far = player(1, 1);
    PlayerRec* spared = player(1, 2);
    place(nearby, 1, -1);
    place(left, -1.5, 0.5);
    place(far, 0, 4);
    place(spared, 0.5, 0.5);
    for (PlayerRec* p : {nearby, left, far, spared}) {
        ASSIGN_clear(p);
        ASSIGN_give(p, ASSIGN_cmd(STEP_WAIT));
    }
    // The 4 and 8 are quarter yards of sidestep in x and y, and the 2 is the reach in yards. The
    // first two players are about 1.4 and 1.6 yards away and move. The spared one is nearest at
    // about 0.7 yards, so only being named here keeps him in place.
    REF_pushplayers(point, 4, 8, 2, spared);
    EXPECT_EQ(nearby->queue[0].code, STEP_TARGET);
    EXPECT_EQ(left->queue[0].code, STEP_TARGET);
    EXPECT_EQ(far->queue[0].code, STEP_WAIT) << "beyond 2 yards";
    EXPECT_EQ(spared->queue[0].code, STEP_WAIT) << "the one left alone";
    // Away from the point: +1 yard in x and -2 yards in y for the first, -1 and +2 for the second.
    const AssignTarget& a = assignshared.targets[nearby->side * 11 + nearby->slot];
    // Targets are in sixteenths of a yard and stored per player at 11 to a side. The first player
    // at 1, -1 is sent to 2, -3, which is stored as 32, -48.
    EXPECT_EQ(a.x, 2 * 16);
    EXPECT_EQ(a.y, -3 * 16);
    const AssignTarget& b = assignshared.targets[left->side * 11 + left->slot];
    EXPECT_EQ(b.x, int16_t(-2.5 * 16));
    EXPECT_EQ(b.y, int16_t(2.5 * 16));
}

TEST_F(RefTest, EveryDeadBallIsSetDownAtTheSpot)
{
    struct Case {
        double ballx, bally;      // where the ball lies dead
        double spotx, spoty;      // the spot of the next play
        uint8_t whistle;
    };
    const Case cases[] = {
        {5, 12, 0, 10, WHISTLE_READY}, {-20, -30, -2, -30, WHISTLE_SNAP}, {24, 40, 2.375, 40, WHISTLE_READY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ball " << c.ballx << ", " << c.bally);
        for (int i = 0; i < REF_OFFICIALS; i++) {
            ASSIGN_clear(referee(i));
            ASSIGN_give(referee(i), ASSIGN_cmd(STEP_OFFICIALSTAND));
            place(referee(i), -40 + 10 * i, -40);
        }
        gamestate.ballofficial = nullptr;
        gamestate.ballcarrier = nullptr;
        ball.state = BALL_DEAD;
        placeball(c.ballx, c.bally);
        // The spot differs from where the ball lies in every case, so the ball has to be carried
        // and a check of its position cannot pass by standing still.
        ball.spotx = int32_t(c.spotx * YARD);
        ball.spoty = int32_t(c.spoty * YARD);
        PlayFlags = 0;
        // The play clock is stopped and nothing is left pending, so a running play clock at the
        // end can only have been started by the spotting.
        REF_stopplayclock();
        gamestate.pendingplayclock = PLAYCLOCK_NONE;
        gamestate.whistlelevel = c.whistle;
        // Clock events are counted per case, so those of the case before must not remain.
        GAME_clearevents();
        REF_officialtoball();
        int steps = 0;
        // The longest trip is the last case, where official 3 is nearest at about 87 yards. At
        // half a yard a step that is some 175 steps, plus about 45 back to the spot, well within
        // 600.
        while (ball.state != BALL_ATSPOT && steps < 600) {
            step();
            steps++;
        }
        ASSERT_EQ(ball.state, BALL_ATSPOT);
        EXPECT_EQ(BALL_body()->pos[0], ball.spotx);
        EXPECT_EQ(BALL_body()->pos[1], ball.spoty);
        EXPECT_EQ(BALL_body()->pos[2], 0);
        EXPECT_EQ(gamestate.ballofficial, nullptr);
        EXPECT_TRUE(PlayFlags & PLAYFLAG_PLAYCLOCK) << "the play clock starts";
        // A level-2 whistle lets the clock run again once the ball is ready.
        EXPECT_EQ((PlayFlags & PLAYFLAG_GAMECLOCK) != 0, c.whistle == WHISTLE_READY);
        EXPECT_EQ(countop(EVENT_CLOCKSTARTED), c.whistle == WHISTLE_READY ? 1 : 0);
        EXPECT_EQ(REF_ballatspot(), 1);
        // The ball is at its spot before the official has finished his own steps, so he gets 40
        // more to complete them before the queues are searched.
        for (int k = 0; k < 40; k++)
            step();
        EXPECT_EQ(fetcher(), -1) << "the officials go back to their places";
    }
}

TEST_F(RefTest, PracticeOfficialsTakeTheShortPath)
{
    EntryModeWord = ENTRYMODE_PRACTICE;
    placeball(3, 8);
    ball.spotx = 0;
    ball.spoty = 5 * YARD;
    ball.state = BALL_DEAD;
    REF_officialtoball();
    int steps = 0;
    // The nearest official allowed to go is about 50 yards from the ball, roughly 100 steps of
    // running. Finishing within 4 steps is possible only if the distance is skipped.
    while (ball.state != BALL_ATSPOT && steps < 20) {
        step();
        steps++;
    }
    EXPECT_EQ(ball.state, BALL_ATSPOT);
    EXPECT_LE(steps, 4) << "no walking";
    EXPECT_EQ(BALL_body()->pos[1], 5 * YARD);
    // The entry mode is a global, so it is put back for the tests that follow.
    EntryModeWord = 0;
}


// In the arcade style and in practice the officials are hidden, and hidden figures are never animated:
// an action they were given (the stand at their placing) is never taken by an animation. They still
// fetch and spot every ball and go back to standing.
TEST_F(RefTest, HiddenOfficialsNeverWaitForAnAnimation)
{
    struct Case {
        const char* what;
        uint16_t entrymode;
        uint8_t arcade;
    };
    const Case cases[] = {{"arcade style", 0, 1}, {"practice", ENTRYMODE_PRACTICE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntryModeWord = c.entrymode;
        arcademode = c.arcade;
        // The officials are made and placed again after the mode is set, so that they come out
        // hidden. The assertion below confirms it before the ball is handed to them.
        REF_freeofficials();
        REF_createofficials(list, false);
        REF_placeofficials();
        for (int i = 0; i < REF_OFFICIALS; i++) {
            ASSERT_FALSE(referee(i)->body->flags & OBJF_ACTIVE);
            referee(i)->body->flags |= OBJF_ACTIONPENDING;   // the stand of the placing, never played
        }
        placeball(3, 8);
        ball.spotx = 0;
        ball.spoty = 5 * YARD;
        ball.state = BALL_DEAD;
        gamestate.ballofficial = nullptr;
        gamestate.ballcarrier = nullptr;
        REF_officialtoball();
        ASSERT_NE(fetcher(), -1);
        int steps = 0;
        for (; steps < 40 && (ball.state != BALL_ATSPOT || fetcher() != -1 || REF_officialsbusy()); steps++) {
            REF_updateofficials();
            REF_animateofficials();
            REF_clocktick(2);
        }
        EXPECT_EQ(ball.state, BALL_ATSPOT);
        EXPECT_EQ(BALL_body()->pos[1], 5 * YARD);
        EXPECT_EQ(fetcher(), -1);
        EXPECT_EQ(REF_officialsbusy(), 0);
        EXPECT_LT(steps, 10);
    }
    EntryModeWord = 0;
    arcademode = 0;
}

}  // namespace

namespace {

// The stand and run rule reads the official's current action: standing still in the run he stands,
// moving in the stand he runs. An action his step asked for this tick is left as it is.
TEST_F(RefTest, AStillOfficialStandsAndAMovingOneRunsUnlessHisStepAsked)
{
    struct Case {
        const char* what;
        bool moving;
        uint8_t current, requested, applied;
    };
    const Case cases[] = {
        {"still in the run", false, REFACT_RUN, REFACT_RUN, REFACT_STAND},
        {"moving in the stand", true, REFACT_STAND, REFACT_STAND, REFACT_RUN},
        {"still, his step asks for the run", false, REFACT_STAND, REFACT_RUN, REFACT_RUN},
        {"moving, his step asks for the stand", true, REFACT_RUN, REFACT_STAND, REFACT_STAND},
        {"still in the run, his step asks for another action", false, REFACT_RUN, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRec* r = referee(0);
        ASSIGN_clear(r);
        ASSIGN_give(r, ASSIGN_cmd(STEP_OFFICIALSTAND));
        place(r, 10, 10);
        r->body->vel[0] = c.moving ? YARD / 8 : 0;
        r->body->vel[1] = 0;
        // Equal current and requested actions mean that no step asked for anything this tick, and
        // different ones mean that one did. In the third case a rule reading the requested run
        // would wrongly turn it back into a stand. In the last, the current run of a still
        // official would call for a stand, but the request for action 3 wins.
        r->action = c.current;
        r->requestedaction = c.requested;
        REF_animateofficials();
        EXPECT_EQ(r->requestedaction, c.applied);
    }
}

}  // namespace
