/*
 * Tests how a returner plays a punt or kickoff in the air: standing on the landing spot, running
 * to it, waiting near the sideline, chasing a ball with no landing point, and signalling a fair
 * catch. Tests set the ball with kick, place the player, hand him the assignment with give and
 * step it with update, then read his body, run request or the play flags. give and update set
 * gamestate.currentplayer just for the length of the call. Ball, flags and player carry over
 * between cases, so the loops reset what they check.
 */
#include "assign/offence.h"

#include "match/ball_fixture.h"

namespace {

enum : uint8_t { RETURNER = 8 };

// A punt or kickoff in the air toward side 0's returner.
class Returner : public BallTest {
protected:
    void SetUp() override
    {
        BallTest::SetUp();
        r = player(0, 4);
        ASSIGN_clear(r);
        r->facing = 0;
    }
    // The landing point is in yards; the ball itself hangs over the centre spot at height ballz,
    // wherever it is due to land.
    void kick(int16_t state, double lx, double ly, double ballz, int16_t flighttime)
    {
        ball.state = state;
        ball.targetx = int32_t(lx * YARD);
        ball.targety = int32_t(ly * YARD);
        ball.flighttime = flighttime;
        putball(0, 0, ballz);
    }
    void give()
    {
        gamestate.currentplayer = r;
        ASSIGN_give(r, ASSIGN_cmd(RETURNER));
        gamestate.currentplayer = nullptr;
    }
    void update()
    {
        gamestate.currentplayer = r;
        ASSIGN_update(r);
        gamestate.currentplayer = nullptr;
    }
    PlayerRec* r = nullptr;
};

TEST_F(Returner, EarlyUnderTheBallHeStandsOnTheSpotAndTurnsToTheBall)
{
    kick(BALL_PUNT, 5, -40, 20, 40);
    // 0.3 yd across and 0.4 yd back put him 0.5 yd from the spot, near enough to be set exactly
    // onto it.
    place(r, 5.3, -40.4);
    r->body->vel[1] = 30000;
    give();
    update();
    EXPECT_EQ(ASSIGN_current(r), RETURNER);
    EXPECT_EQ(r->body->pos[0], 5 * YARD);
    EXPECT_EQ(r->body->pos[1], -40 * YARD);
    EXPECT_EQ(r->body->vel[1], 0);
    EXPECT_EQ(r->runrequest, 0);
    // A quarter of the way toward the ball at the centre spot (it lies to his -x, up the field).
    int32_t v[2] = {-5 * YARD, 40 * YARD};
    int32_t toball = PHYS_vectoangle(v) & 0xFFF;
    // Wrapping to -2048..2047 before dividing makes him turn the short way: a ball at about 4015
    // becomes -81, a quarter is -20, and he faces 4076. Dividing 4015 directly would give 1003, a
    // turn to the wrong side.
    int32_t quarter = (((toball + 2048) & 0xFFF) - 2048) / 4;
    EXPECT_EQ(r->facing, (quarter + 4096) & 0xFFF);

    // Off the spot he runs to it; a kickoff's spot lies half a yard up the field.
    kick(BALL_KICKOFF, 0, -40, 20, 40);
    place(r, 0, -45);
    update();
    EXPECT_EQ(r->runrequest, MOVE_RUNFACING);
    EXPECT_EQ(r->runheading, 0);
    place(r, 0.1, -39.6);
    update();
    EXPECT_EQ(r->body->pos[1], -39 * YARD - YARD / 2);
}

TEST_F(Returner, NearTheSidelineHeWaitsRatherThanRunOut)
{
    struct Case {
        const char* what;
        int16_t state;
        double landingx, returnerx;
        bool runs;
    } cases[] = {
        {"punt landing out wide", BALL_PUNT, 25, 22.5, false},
        {"punt landing out wide, he is inside", BALL_PUNT, 25, 21.5, true},
        {"punt landing inside 24.5 yd", BALL_PUNT, 24, 23, true},
        {"kickoff landing beyond 23 yd", BALL_KICKOFF, -23.5, -21.5, false},
        {"kickoff landing at 23 yd", BALL_KICKOFF, -23, -21.5, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSIGN_clear(r);
        r->runrequest = 0;
        kick(k.state, k.landingx, -30, 20, 60);
        // Ten yards behind the landing point, so no run request here means he waits, not that he
        // has arrived.
        place(r, k.returnerx, -40);
        give();
        update();
        EXPECT_EQ(r->runrequest, k.runs ? MOVE_RUNFACING : 0);
        // work[2] keeps the heading he runs on, or -1 while he waits.
        EXPECT_EQ(r->work[2], k.runs ? int32_t(r->runheading) : -1);
    }
}

TEST_F(Returner, WithNoLandingPointHeChasesTheBallUnlessHeWaitsForADeepPunt)
{
    kick(BALL_PUNT, 0, 0, 5, 0);
    ball.targetx = BALL_NOTARGET;
    place(r, 0, -30);
    give();
    update();
    EXPECT_EQ(ASSIGN_current(r), STEP_CHASE);

    ASSIGN_clear(r);
    PlayFlags |= PLAYFLAG_POSSCHANGED;
    // The landing point is still unset; what differs is the possession flag and a ball now 15
    // yards behind him.
    putball(0, -45, 5);
    give();
    update();
    EXPECT_EQ(ASSIGN_current(r), RETURNER);
}

TEST_F(Returner, AShortHighKickoffIsFairCaughtOnceAndOnlyWhileHighEnough)
{
    gamestate.down = DOWN_KICKOFF;
    struct Case {
        const char* what;
        double landingy, ballz;
        uint8_t position;
        bool signals;
    } cases[] = {
        {"short and high", -20, 12, 0, true},
        {"deep", -40, 12, 0, false},
        {"too low already", -20, 7, 0, false},
        {"a returner who never calls it", -20, 12, 0x80, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        PlayFlags = PLAYFLAG_BALLLIVE;
        ASSIGN_clear(r);
        r->ratings.position = k.position;
        kick(BALL_KICKOFF, 0, k.landingy, k.ballz, 60);
        place(r, 0, k.landingy - 10);
        r->body->vel[0] = r->body->vel[1] = 0;
        give();
        update();   // the kickoff's start delay
        update();
        EXPECT_EQ((PlayFlags & PLAYFLAG_FAIRCATCH) != 0, k.signals);
    }
    // Signalled standing: he stops and lets go of the user's control; a second call changes nothing.
    r->flags |= PLAYERFLAG_USERTAKEN;
    r->body->vel[1] = 40000;
    // The last case left the flag clear and the ball 12 yards up, so this direct call is what sets
    // it, even with position still 0x80.
    ASSIGNO_faircatch(r);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_FAIRCATCH);
    EXPECT_FALSE(r->flags & PLAYERFLAG_USERTAKEN);
    EXPECT_EQ(r->body->vel[1], 0);

    // Too late: a user's offence with the ball at 6 yd or lower.
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_USEROFFENCE;
    putball(0, -20, 6);
    r->flags |= PLAYERFLAG_USERTAKEN;
    ASSIGNO_faircatch(r);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_FAIRCATCH);
    EXPECT_TRUE(r->flags & PLAYERFLAG_USERTAKEN);
}

}  // namespace
