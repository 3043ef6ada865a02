#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/offence.h"
#include "engine/random.h"

#include "assign/passplay_fixture.h"

namespace {

// The ball in the air as a forward pass toward a landing point.
class Routes : public PassPlayTest {
protected:
    void flight(double x, double y, double z, int32_t vy, double lx, double ly, int16_t ticksleft)
    {
        BALL_release(BALL_FORWARDPASS);
        putball(x, y, z, 0, vy, 0);
        ball.targetx = int32_t(lx * YARD);
        ball.targety = int32_t(ly * YARD);
        ball.flighttime = ticksleft;
        ball.flightticks = 20;
    }
    // A receiver standing still at (0, y) yards goes for the ball in flight: one pass of step 12.
    PlayerRec* standandgo(double y)
    {
        PlayerRec* r = player(0, 2);
        place(r, 0, y);
        r->body->vel[0] = r->body->vel[1] = 0;
        r->body->flags &= ~BODY_SPECIALMOVE;
        give(r, ASSIGN_cmd(12));
        gamestate.currentplayer = r;
        ASSIGNO_goforball(r, true);
        gamestate.currentplayer = nullptr;
        return r;
    }
};

TEST_F(Routes, ARouteLegAimsAlongItsHeadingAndStaysShortOfTheEndLine)
{
    PlayerRec* p = player(0, 1);
    struct Case {
        const char* what;
        double x, y;
        uint8_t length, direction;   // quarter yards; direction x 32 is the heading
        bool mirrored;
        double tx, ty;
    };
    const Case cases[] = {
        {"upfield", 0, 0, 40, 0, false, 0, 10},
        {"past 57 yards", 0, 50, 40, 0, false, 0, 57},
        {"to +x past 25 yards: pulled back a third", 20, 0, 40, 32, false, 20 + 10 - 10.0 / 3, 0},
        {"mirrored play: turned around", 0, 0, 40, 0, true, 0, -10},
        {"mirrored, back past -58.5 yards", 0, -55, 40, 0, true, 0, -58.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_NAMEDRECEIVERS | (c.mirrored ? PLAYFLAG_POSSCHANGED : 0);
        place(p, c.x, c.y);
        give(p, ASSIGN_cmd(10, c.length, c.direction, 0));
        ASSERT_EQ(ASSIGN_current(p), 10);
        EXPECT_NEAR(double(p->work[0]) / YARD, c.tx, 0.01);
        EXPECT_NEAR(double(p->work[1]) / YARD, c.ty, 0.01);
        // He runs at his target until he has passed it.
        run(p, 1);
        EXPECT_EQ(ASSIGN_current(p), 10);
        place(p, c.tx, c.ty + (c.mirrored ? -1 : 1) * (c.direction ? 0 : 1));
        if (c.direction)
            p->body->pos[0] += YARD;
        run(p, 1);
        EXPECT_NE(ASSIGN_current(p), 10);
    }
}

TEST_F(Routes, ABackOnARunLegBlocksAFreeDefenderInFrontOrTheManWhoHitHim)
{
    PlayFlags = PLAYFLAG_BALLLIVE;   // a run play
    PlayerRec* back = player(0, 1);
    PlayerRec* mate = player(0, 5);
    PlayerRec* d = player(1, 0);
    back->ratings.position = POS_HB;
    struct Case {
        const char* what;
        double dx, dy;       // the defender from the back, who faces upfield
        uint8_t hole;
        bool hit;            // the defender hit him, while the team-mate was about to block him
        bool blocks;
    };
    const Case cases[] = {
        {"3 yards in front", 0.5, 3, 10, false, true},
        {"3 yards behind", 0, -3, 10, false, false},
        {"3 yards in front, inside hole", 0.5, 3, 3, false, false},
        {"1.5 yards in front, inside hole", 0, 1.5, 3, false, true},
        {"hit by him from behind", 0, -3, 10, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        offencedata.hole = c.hole;
        place(back, 0, -5);
        back->facing = 0;
        back->engagedwith = nullptr;
        back->knockback = int16_t(c.hit ? 20 : 0);
        back->attacker = c.hit ? d : nullptr;
        mate->engagedwith = c.hit ? d : nullptr;
        mate->engagetimer = 0;
        place(d, c.dx, -5 + c.dy);
        d->engaged = 0;
        give(back, ASSIGN_cmd(16, 40, 0, 0));
        run(back, 1);
        EXPECT_EQ(ASSIGN_current(back) != 16, c.blocks);
        EXPECT_EQ(back->engagedwith == d, c.blocks);
        if (c.hit) {
            EXPECT_EQ(mate->engagedwith, nullptr);
        }
    }
}

TEST_F(Routes, AMirroredFieldTurnsARunningLegAround)
{
    PlayerRec* p = player(0, 1);
    place(p, 3, 5);
    give(p, ASSIGN_cmd(10, 40, 0, 0));
    EXPECT_NEAR(p->work[1], 15 * YARD, YARD / 256);
    PlayFlags |= PLAYFLAG_POSSCHANGED;
    ASSIGN_restartall(gamestate.playerlist);
    EXPECT_NEAR(p->work[0], -3 * YARD, YARD / 256);
    EXPECT_NEAR(p->work[1], -15 * YARD, YARD / 256);
    // A second restart on the same field changes nothing.
    ASSIGN_restartall(gamestate.playerlist);
    EXPECT_NEAR(p->work[1], -15 * YARD, YARD / 256);
}

TEST_F(Routes, AnOpenSpaceSearchWithNowhereToGoRunsStraightBackAtTheDrawnRadius)
{
    // Every point of the search lies behind the line of scrimmage.
    PlayerRec* p = player(0, 1);
    for (uint32_t seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE(seed);
        RAND_fixseed(true, seed);
        RAND_init(8);
        place(p, 0, -17);
        give(p, ASSIGN_cmd(15));
        for (int i = 0; i < 10 && ASSIGN_current(p) == 15; i++)
            run(p, 1);
        ASSERT_EQ(ASSIGN_current(p), 10);
        EXPECT_EQ(p->queue[0].param[1], 4 * 4095 / 8 / 32);
        EXPECT_GE(p->queue[0].param[0], 32);   // 8 yards
        EXPECT_LT(p->queue[0].param[0], 64);   // under 16 yards
    }
}

TEST_F(Routes, ASpotScoresItsCrowding)
{
    int32_t positions[22][2];
    struct Case {
        const char* what;
        double defender;     // defender's distance straight upfield of the point
        double mate;         // team-mate slot 2's distance across, standing
        int16_t score;
    };
    const Case cases[] = {
        {"nobody near", 30, 30, 0},
        {"a defender 3 yards off", 3, 30, -7},
        {"a defender 9.5 yards off", 9.5, 30, -1},
        {"a team-mate 4 yards off", 30, 4, -16},
        {"both", 3, 4, -23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spread();
        for (int s = 0; s < 11; s++) {
            place(player(1, s), -25 + s, 58);
            place(player(0, s), 25, -50 + s * 2);
        }
        place(player(1, 0), 0, c.defender);
        place(player(0, 2), c.mate, 0);
        ASSIGNO_copypositions(positions);
        int32_t point[2] = {0, 0};
        EXPECT_EQ(ASSIGNO_spotscore(point, 1, positions), c.score);
        // His own place never counts.
        EXPECT_EQ(ASSIGNO_spotscore(point, 2, positions), c.score - (c.mate < 10 ? int(c.mate) - 20 : 0));
    }
}

TEST_F(Routes, ADeepDefenderNeverAttemptsACatch)
{
    for (uint8_t param : {0, 2}) {
        SCOPED_TRACE(int(param));
        PlayerRec* d = player(1, 3);
        flight(0, 7, 2, YARD / 10, 0, 10, 10);
        place(d, 0, 8.5);
        d->body->vel[0] = d->body->vel[1] = 0;
        give(d, ASSIGN_cmd(12, param));
        bool attempted = false;
        for (int i = 0; i < 12; i++) {
            run(d, 1);
            uint8_t code = ASSIGN_current(d);
            attempted |= code == 40 || code == 23;
            d->body->pos[0] = 0;
            d->body->pos[1] = int32_t(8.5 * YARD);
            d->body->vel[0] = d->body->vel[1] = 0;
        }
        EXPECT_EQ(attempted, param != 2);
    }
}

TEST_F(Routes, AtTheSidelineAReceiverTurnsAlongItUnlessHeIsTheTargetStillInside)
{
    struct Case {
        const char* what;
        double x;
        bool target;
        bool turned;
    };
    const Case cases[] = {
        {"beyond 24 yards", -24.2, false, true},
        {"the target inside 24.5 yards", -24.2, true, false},
        {"the target beyond 24.5 yards", -24.8, true, true},
        {"inside 24 yards", -23.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRec* r = player(0, 2);
        flight(0, 0, 3, YARD / 10, -40, 25, 60);
        place(r, c.x, 20);
        r->body->vel[0] = r->body->vel[1] = 0;
        gamestate.passtarget = c.target ? r : nullptr;
        give(r, ASSIGN_cmd(12));
        r->runrequest = 0;
        run(r, 1);
        EXPECT_EQ(ASSIGN_current(r), 12);
        EXPECT_EQ(r->runrequest, MOVE_RUN);
        // Toward the landing point out to -x and a little upfield, or straight upfield along the line.
        int32_t v[2] = {ball.targetx - r->body->pos[0], ball.targety - r->body->pos[1]};
        EXPECT_EQ(r->runheading, c.turned ? 0 : PHYS_vectoangle(v) & 4095);
    }
}

TEST_F(Routes, ACatchAttemptOnABallWithoutGroundSpeedUsesItsPresentHeight)
{
    struct Case {
        const char* what;
        double z;
        uint8_t step, kind;
    };
    const Case cases[] = {
        {"low", 0.3, 40, 2},
        {"waist", 1.5, 40, 3},
        {"high: a leap", 3, 23, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flight(0, 10, c.z, 0, 0, 10, 4);
        PlayerRec* r = standandgo(11);
        ASSERT_EQ(ASSIGN_current(r), c.step);
        if (c.step == 40) {
            EXPECT_EQ(r->queue[0].param[0], c.kind);
            EXPECT_EQ(r->queue[0].param[1], 2);   // standing
        }
    }
}

// A ball creeping sideways at the least speed, far from the player: its arrival lies billions of ticks
// ahead, by when it has long come down; the height is worked out without overflowing and is no call
// to leap for it.
TEST_F(Routes, ABallCreepingSidewaysFarAwayIsTakenAsComeDown)
{
    flight(0, 10, 3, 1, 0, 10, 4);
    PlayerRec* r = standandgo(80);
    EXPECT_NE(ASSIGN_current(r), 23);
}

// A receiver running to the landing point stops on it and waits there for the ball, however slow his
// re-plan: the ball comes down at that spot. Moves are played as the running module would: a run
// request sets his speed along its heading, no request leaves the body as it is.
TEST_F(Routes, AReceiverReachingTheLandingPointStandsOnIt)
{
    for (uint8_t awareness : {0, 120, 255}) {
        SCOPED_TRACE(int(awareness));
        PlayerRec* r = player(0, 2);
        r->ratings.awareness = awareness;
        flight(0, 0, 3, YARD / 4, 0, 12, 15);   // the last ticks: he runs at full speed
        place(r, 0, 6);
        const int32_t pace = YARD * 3 / 20;
        r->body->vel[0] = 0;
        r->body->vel[1] = pace;
        gamestate.passtarget = r;
        give(r, ASSIGN_cmd(12));
        bool arrived = false;
        double furthest = 0;
        for (int i = 0; i < 80; i++) {
            r->runrequest = 0;
            run(r, 1);
            ASSERT_EQ(ASSIGN_current(r), 12);
            if (r->runrequest == MOVE_RUN || r->runrequest == MOVE_BACKPEDAL) {
                int32_t factor = r->runrequest == MOVE_RUN ? SPEED_FULL : r->runfactor;
                PHYS_polartovec(r->runheading, r->body->vel, int32_t(int64_t(pace) * factor / SPEED_FULL));
            }
            r->body->pos[0] += r->body->vel[0];
            r->body->pos[1] += r->body->vel[1];
            double off = std::hypot(double(r->body->pos[0]), double(r->body->pos[1] - ball.targety)) / YARD;
            arrived |= off <= 0.5;
            if (arrived)
                furthest = std::max(furthest, off);
        }
        EXPECT_TRUE(arrived);
        EXPECT_LE(furthest, 0.55) << "he ran on past the landing point";
    }
}

// A ball whose target is cleared in flight (it was touched) leaves the receiver running on until his
// re-plan hands him on: there is no landing point left to stand on.
TEST_F(Routes, AReceiverWhoseBallLostItsTargetRunsOnUntilHisReplan)
{
    PlayerRec* r = player(0, 2);
    r->ratings.awareness = 0;   // the slowest re-plan
    flight(0, 0, 3, YARD / 4, 0, 12, 15);
    place(r, -2, 6);
    r->body->vel[1] = YARD * 3 / 20;
    gamestate.passtarget = r;
    give(r, ASSIGN_cmd(12));
    run(r, 1);
    ASSERT_EQ(ASSIGN_current(r), 12);
    ball.targetx = BALL_NOTARGET;
    run(r, 1);
    EXPECT_EQ(ASSIGN_current(r), 12);
    EXPECT_EQ(r->body->vel[1], YARD * 3 / 20) << "he stopped on a landing point that no longer exists";
}

}  // namespace
