// The ball object: who holds it, the record's spot block and compare routine, launches, the flight
// update, bounces and the random changes of course.
#include <gtest/gtest.h>

#include <cstdlib>

#include "match/ball_fixture.h"
#include "presentation/cameras.h"

// ---------------------------------------------------------------------------------------------
// The record

TEST_F(BallTest, PlayersAreKeptAsIndicesAndTheBodyAsAHandle)
{
    // Side 2 in the loop below means the officials. With 11 + 11 + 8 players there are 30 round
    // trips from player to index and back, and 30 itself must give no player.
    for (PlayerRec& official : gamestate.officials)
        official.side = PLAYERSIDE_OFFICIAL;
    for (int side = 0; side <= 2; side++)
        for (int slot = 0; slot < (side == 2 ? 8 : 11); slot++) {
            PlayerRec* p = PLAYER_get(side, slot);
            int16_t index = BALL_playerindex(p);
            EXPECT_EQ(BALL_player(index), p) << side << " " << slot;
        }
    EXPECT_EQ(BALL_playerindex(nullptr), BALL_NOPLAYER);
    EXPECT_EQ(BALL_player(BALL_NOPLAYER), nullptr);
    EXPECT_EQ(BALL_player(30), nullptr);
    EXPECT_EQ(body->type, 8);
    EXPECT_EQ(body->gravity, 0xD00);
    EXPECT_EQ(body->stopspeed, 0x800u);
    EXPECT_TRUE(body->flags & BODY_COLLIDES);
    EXPECT_EQ(body->volume->radius, 4);
    EXPECT_EQ(body->volume->zlow, -3);
    OBJ_destroy(list, body);
    EXPECT_EQ(BALL_body(), nullptr);   // a dead handle gives no body
}

TEST_F(BallTest, SpotBlockIsFourLittleEndianWords)
{
    ball.spotx = -2;
    ball.spoty = 0x12345678;
    ball.spotextra[0] = 7;
    ball.spotextra[1] = int32_t(0x80000000);
    uint8_t bytes[BALLSPOT_BYTES];
    BALL_writespot(bytes);
    // Each word is written lowest byte first: -2 becomes FE FF FF FF and 0x12345678 becomes 78 56
    // 34 12. The last word has only its sign bit set, which checks that the top byte survives the
    // round trip.
    const uint8_t expected[BALLSPOT_BYTES] = {0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12,
                                              7,    0,    0,    0,    0,    0,    0,    0x80};
    for (size_t i = 0; i < BALLSPOT_BYTES; i++)
        EXPECT_EQ(bytes[i], expected[i]) << i;
    // Clearing the fields first means the values checked below can only have come from the bytes.
    ball.spotx = ball.spoty = ball.spotextra[0] = ball.spotextra[1] = 0;
    BALL_readspot(bytes);
    EXPECT_EQ(ball.spotx, -2);
    EXPECT_EQ(ball.spoty, 0x12345678);
    EXPECT_EQ(ball.spotextra[1], int32_t(0x80000000));
}

TEST_F(BallTest, CreateKeepsTheSpotOnlyWhenResuming)
{
    struct Case {
        bool resuming;
        int32_t spoty;
    } cases[] = {{true, 17 * YARD}, {false, 0}};
    for (const Case& c : cases) {
        // Every field gets a value that differs from a fresh record, so the checks show which ones
        // BALL_create resets. The spot block depends on resuming, the goal plane survives both
        // ways, and state, target and last holder are reset both ways.
        ball.spotx = 3 * YARD;
        ball.spoty = 17 * YARD;
        ball.spotextra[1] = 99;
        ball.goalplaney = 60 * YARD;
        ball.state = BALL_LOOSE;
        BALL_create(list, c.resuming);
        EXPECT_EQ(ball.spoty, c.spoty);
        EXPECT_EQ(ball.spotextra[1], c.resuming ? 99 : 0);
        EXPECT_EQ(ball.goalplaney, 60 * YARD);
        EXPECT_EQ(ball.state, BALL_DEAD);
        EXPECT_EQ(ball.targetx, BALL_NOTARGET);
        EXPECT_EQ(ball.lastholder, BALL_NOPLAYER);
        EXPECT_NE(BALL_body(), nullptr);
    }
}

TEST_F(BallTest, CompareCountsTheMarkedFieldsOnly)
{
    BallRec a = ball;
    BallRec b = a;
    EXPECT_EQ(BALL_compare(&a, &b), 0);
    b.rotation[0] = 100;   // not marked
    b.spotx = 5;           // not marked
    EXPECT_EQ(BALL_compare(&a, &b), 0);
    // Six fields now differ, but rotation and spotx are not marked, so the result is 4: it is a
    // count of differences, not a yes or no.
    b.state = 3;
    b.securing = 20;
    b.lasttoucher = 4;
    b.touchback = 45;
    EXPECT_EQ(BALL_compare(&a, &b), 4);
}

// ---------------------------------------------------------------------------------------------
// Holding

TEST_F(BallTest, GivingAndReleasing)
{
    PlayerRec* qb = player(0, 0);
    place(qb, 1, -5);
    // Taking the ball moves the old state into possessionstate before state becomes BALL_DEAD, so
    // how it was gained is still known afterwards. The last toucher is set here to show that it is
    // forgotten.
    ball.state = BALL_SNAP;
    ball.lasttoucher = 3;
    BALL_givecarrier(qb);
    EXPECT_EQ(gamestate.ballcarrier, qb);
    EXPECT_EQ(ball.state, BALL_DEAD);
    EXPECT_EQ(ball.possessionstate, BALL_SNAP);
    EXPECT_EQ(ball.lasttoucher, BALL_NOPLAYER);
    EXPECT_EQ(body->pos[1], qb->body->pos[1]);

    // He moves after taking the ball, so the release line of -7 yards below proves that it is read
    // at the release and not at the -5 where he got it.
    place(qb, 1, -7);
    // The ball leaves his hands at his own speed, not at what its last flight left behind.
    body->vel[0] = 9 * YARD;
    body->vel[1] = -9 * YARD;
    body->vel[2] = YARD;
    qb->body->vel[0] = YARD / 8;
    qb->body->vel[1] = -YARD / 4;
    qb->body->vel[2] = 0;
    BALL_release(BALL_FORWARDPASS);
    EXPECT_EQ(body->vel[0], YARD / 8);
    EXPECT_EQ(body->vel[1], -YARD / 4);
    EXPECT_EQ(body->vel[2], 0);
    EXPECT_EQ(gamestate.ballcarrier, nullptr);
    EXPECT_EQ(ball.state, BALL_FORWARDPASS);
    // The state before the release is kept in releasestate, and the argument becomes the new
    // state.
    EXPECT_EQ(ball.releasestate, BALL_DEAD);
    EXPECT_EQ(ball.releaseline, -7 * YARD);
    EXPECT_EQ(BALL_player(ball.lastholder), qb);
    EXPECT_TRUE(body->flags & OBJF_ACTIVE);

    PlayerRec* official = PLAYER_get(2, 0);
    BALL_settee(official);
    EXPECT_EQ(gamestate.ballofficial, official);
    EXPECT_EQ(ball.lastholder, BALL_NOPLAYER);
    EXPECT_EQ(ball.releasestate, BALL_FORWARDPASS);
    // This leaves a speed on the ball that the release must overwrite, with the official's own
    // speed or with 0 when he has no body.
    body->vel[1] = YARD;
    BALL_release(BALL_ATSPOT);
    EXPECT_EQ(body->vel[1], official->body ? official->body->vel[1] : 0);
    EXPECT_EQ(gamestate.ballofficial, nullptr);
    EXPECT_EQ(ball.lastholder, BALL_NOPLAYER);   // an official is no holder of the play
}

// ---------------------------------------------------------------------------------------------
// Launches

TEST_F(BallTest, ShortLaunchLeavesTheBallStillButSetsTheTarget)
{
    // A launch moves the ball only when its distance d, shifted right by 12, is above 16. One yard
    // is 65536 units, which gives exactly 16, while 1.07 yards is about 70123 units and gives 17.
    struct Case {
        double dx, dy;
        bool moves;
    } cases[] = {
        {0.5, 0.5, false},       // 0.71 yards
        {0, 1.0, false},         // d >> 12 is exactly 16
        {0, 1.07, true},         // just over 1.0625 yards
        {-12, 30, true},
    };
    for (const Case& c : cases) {
        // The odd velocity and the flight time of 77 are markers. A short launch must clear the
        // velocity but leave the 77, and a long one must replace both. The target is the ball's
        // position plus the offset in either case.
        putball(2, 3, 0, 111, 222, 333);
        ball.flighttime = 77;
        int32_t offset[2] = {int32_t(c.dx * YARD), int32_t(c.dy * YARD)};
        BALL_launch(offset, 5, 2);
        EXPECT_EQ(ball.targetx, 2 * YARD + offset[0]);
        EXPECT_EQ(ball.targety, 3 * YARD + offset[1]);
        if (c.moves) {
            EXPECT_NE(body->vel[1], 0) << c.dy;
            EXPECT_NE(ball.flighttime, 77);
        } else {
            EXPECT_EQ(body->vel[0], 0) << c.dy;
            EXPECT_EQ(body->vel[1], 0);
            EXPECT_EQ(body->vel[2], 0);
            EXPECT_EQ(ball.flighttime, 77);
        }
    }
}

TEST_F(BallTest, LaunchKindsShareTheAimAndDifferInHeight)
{
    int32_t offset[2] = {0, 30 * YARD};
    struct Result {
        int32_t vy, vz, time;
    } r[4];
    // The results are stored under the kind's own number, so r[0] stays unused.
    for (int kind = 1; kind <= 3; kind++) {
        putball(0, 0, 0);
        ball.state = BALL_KICKOFF;
        BALL_launch(offset, 6, kind);
        r[kind] = {body->vel[1], body->vel[2], ball.flighttime};
        EXPECT_EQ(ball.flightticks, 0);
    }
    // Kinds 1 and 2 fly the same way at the same speed; the low kick climbs half as fast.
    EXPECT_EQ(r[2].vy, r[1].vy);
    EXPECT_EQ(r[2].time, r[1].time);
    // Halving whole numbers can lose a unit, hence the tolerance of 1.
    EXPECT_NEAR(r[2].vz, r[1].vz / 2, 1);
    // The high kick takes twice as long at half the speed.
    EXPECT_NEAR(r[3].vy, r[1].vy / 2, 1);
    EXPECT_NEAR(r[3].time, 2 * r[1].time, 1);
    EXPECT_GT(r[3].vz, r[1].vz);
}

TEST_F(BallTest, FlatLaunchComesDownAtTheTarget)
{
    PlayFlags = 0;   // no state routine
    struct Case {
        double dx, dy;
        int32_t power;
    } cases[] = {{0, 20, 4}, {-10, 35, 8}, {6, -15, 2}};
    for (const Case& c : cases) {
        putball(0, 0, 0.05);   // off the ground: no ground friction at the start
        ball.state = BALL_LOOSE;
        ball.spinflags = 0;
        int32_t offset[2] = {int32_t(c.dx * YARD), int32_t(c.dy * YARD)};
        BALL_launchflat(offset, c.power);
        // Taken before the flight, because each update counts the flight time down.
        int16_t time = ball.flighttime;
        int steps = flyuntillanded();
        ASSERT_GT(steps, 0);
        // One update covers two ticks, so a flight time of 60 should take about 30 steps. The
        // tolerance of 4 ticks allows for two steps either way.
        EXPECT_NEAR(steps * 2, time, 4) << c.dy;
        EXPECT_NEAR(double(ball.prevpos[0]) / YARD, c.dx, 1.0) << c.dy;
        EXPECT_NEAR(double(ball.prevpos[1]) / YARD, c.dy, 1.0) << c.dy;
    }
}

// ---------------------------------------------------------------------------------------------
// The update

TEST_F(BallTest, FlightTimeStopsAtZeroAndTicksCountOnTheGround)
{
    PlayFlags = 0;
    putball(0, 0, 0);
    ball.state = BALL_LOOSE;
    ball.flighttime = 3;
    ball.flightticks = 10;
    // Each update takes 2 off the flight time, but never below zero: 3 goes to 1, then to 0 and
    // not to -1. The tick count has no such stop and goes from 10 to 16 over the three updates.
    BALL_update(body);
    EXPECT_EQ(ball.flighttime, 1);
    BALL_update(body);
    EXPECT_EQ(ball.flighttime, 0);
    BALL_update(body);
    EXPECT_EQ(ball.flighttime, 0);
    EXPECT_EQ(ball.flightticks, 16);
    // Held, the ball is not moved and nothing counts.
    BALL_givecarrier(player(0, 4));
    BALL_update(body);
    EXPECT_EQ(ball.flightticks, 16);
}

TEST_F(BallTest, WobbleStaysWithinItsLimits)
{
    PlayFlags = 0;
    putball(0, 0, 2, 0, 0x30000, 0x6000);
    ball.state = BALL_LOOSE;
    BALL_orientflight(40, 300);
    // The low three bits of spinflags hold the way the ball turns; the other bits are masked off
    // before comparing.
    EXPECT_EQ(ball.spinflags & 0x7, BALLSPIN_FOLLOW);
    EXPECT_EQ(ball.wobble, 300);
    for (int step = 0; step < 30 && !(ball.spinflags & BALLSPIN_LANDED); step++) {
        BALL_update(body);
        // The limits are checked only while the ball still follows its flight, so the loop leaves
        // as soon as that mode ends.
        if (!(ball.spinflags & BALLSPIN_FOLLOW))
            break;
        EXPECT_LE(ball.rotation[0], ball.upper[0]);
        EXPECT_GE(ball.rotation[0], ball.lower[0]);
        EXPECT_LE(ball.rotation[1], ball.upper[1]);
        EXPECT_GE(ball.rotation[1], ball.lower[1]);
    }
}

TEST_F(BallTest, LandingStopsOrBounces)
{
    struct Case {
        const char* name;
        uint16_t spinflags;
        uint32_t playflags;
        int32_t vx, vy, vz;
        bool stops;
        uint32_t draws;         // stream-0 draws of the bounce
    } cases[] = {
        {"slow landing stops dead", BALLSPIN_FOLLOW, PLAYFLAG_KICKPLAY, 0x100, 0, -0x1000, true, 0},
        {"a pass skids on", BALLSPIN_FOLLOW, 0, 0, 0x40000, -0x8000, false, 0},
        {"a kick bounces off", BALLSPIN_FOLLOW, PLAYFLAG_KICKPLAY, 0, 0x40000, -0x8000, false, 2},
        {"a tumbling ball", BALLSPIN_TUMBLE, 0, 0x30000, 0x30000, -0x8000, false, 2},
        {"a rolling ball", BALLSPIN_ROLL, 0, 0x8000, 0, -0x1000, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayFlags = c.playflags;
        // The ball starts 0.01 yards up, about 655 units, and the slowest fall in the table is
        // 0x1000, or 4096, so a single update brings it to the ground. The pass and the kick have
        // the same spin mode and velocity: only PLAYFLAG_KICKPLAY separates a skid without draws
        // from a bounce with two.
        putball(0, 0, 0.01, c.vx, c.vy, c.vz);
        ball.state = BALL_LOOSE;
        ball.spinflags = c.spinflags;
        ball.spin[0] = 50;
        ball.wobble = 0;
        uint32_t mark = RAND_drawcount();
        BALL_update(body);
        // A ball that stops dead has all its spin flags cleared, the landed one included, so the
        // flag is required only of those that move on.
        EXPECT_TRUE(ball.spinflags & BALLSPIN_LANDED || c.stops);
        if (c.spinflags == BALLSPIN_ROLL) {
            // The rolling bounce keeps the wobble it swings the ball by.
            EXPECT_GT(ball.wobble, 0);
            // The wobble was zero before the update, so this value comes from the bounce. It
            // equals the room between the resting angle and the upper limit.
            EXPECT_EQ(ball.wobble, ball.upper[1] - ball.rest[1]);
        }
        EXPECT_EQ(body->pos[2], 0);
        EXPECT_EQ(RAND_drawcount() - mark, c.draws);
        if (c.stops) {
            EXPECT_EQ(body->vel[0], 0);
            EXPECT_EQ(body->vel[1], 0);
            EXPECT_EQ(body->vel[2], 0);
            EXPECT_EQ(ball.spin[0], 0);
            EXPECT_EQ(ball.spinflags, 0);
        } else {
            EXPECT_GT(body->vel[2], 0) << "bounces up";
            // The OR is nonzero when either component is, which is enough because a bounce may
            // leave one of them at zero.
            EXPECT_NE(body->vel[0] | body->vel[1], 0);
        }
    }
}

TEST_F(BallTest, AKickBouncesAtThreeQuartersOrHalfItsSpeed)
{
    PlayFlags = PLAYFLAG_KICKPLAY;
    int threequarters = 0;
    int half = 0;
    // The ball comes in at 0x40000, so three quarters is 0x30000 and half is 0x20000. At 70 in
    // 100, about 28 of the 40 kicks should keep the higher speed. The test asks only for a
    // majority and at least one of the other kind, not for exact counts.
    for (int i = 0; i < 40; i++) {
        putball(0, 0, 0.01, 0, 0x40000, -0x8000);
        ball.state = BALL_LOOSE;
        ball.spinflags = BALLSPIN_FOLLOW;
        BALL_update(body);
        int32_t v[2] = {body->vel[0], body->vel[1]};
        int32_t speed = PHYS_veclen(v);
        EXPECT_TRUE(std::abs(speed - 0x30000) < 0x800 || std::abs(speed - 0x20000) < 0x800) << speed;
        (std::abs(speed - 0x30000) < 0x800 ? threequarters : half)++;
        EXPECT_EQ(ball.spinflags & 0x7, BALLSPIN_TUMBLE);
    }
    EXPECT_GT(threequarters, half);   // 70 in 100
    EXPECT_GT(half, 0);
}

// ---------------------------------------------------------------------------------------------
// Random changes of course

TEST_F(BallTest, PopsAndFumbles)
{
    PlayerRec* carrier = player(0, 3);
    // A facing of 1024 points along positive x, which is why the sideways speed is checked for its
    // sign below.
    carrier->facing = 1024;
    for (int i = 0; i < 30; i++) {
        putball(0, 0, 1);
        ball.targetx = 5;
        BALL_pop(carrier);
        // The upward speed runs from 16384 up to but not including 28672, and the speed along the
        // ground from half a yard to one and a half. The 64 units of slack on the latter allow for
        // rounding when direction and speed become a vector.
        EXPECT_GE(body->vel[2], 32 * 512);
        EXPECT_LT(body->vel[2], 56 * 512);
        int32_t v[2] = {body->vel[0], body->vel[1]};
        EXPECT_GE(PHYS_veclen(v), 8 * 4096 - 64);
        EXPECT_LT(PHYS_veclen(v), 24 * 4096 + 64);
        EXPECT_GT(body->vel[0], 0) << "along his facing, give or take 284";
        EXPECT_EQ(ball.targetx, BALL_NOTARGET);
        // The soft pop also works without a player. It sends the ball down or level, never up.
        BALL_popsoft(nullptr);
        EXPECT_LE(body->vel[2], 0);
        EXPECT_GE(body->vel[2], -48 * 512);
    }
    uint32_t mark = RAND_drawcount();
    BALL_pop(carrier);
    std::vector<const char*> draws = drawssince(mark);
    // Stops the test here if the number of draws is wrong.
    ASSERT_EQ(draws.size(), 6u);   // vz, three spins, direction, speed: each from its own place
    for (size_t i = 1; i < draws.size(); i++)
        EXPECT_NE(draws[i], nullptr);

    // The earlier events are cleared so that exactly one, the fumble, is expected below.
    GAME_clearevents();
    offenceside = 1;
    defenceside = 0;
    putball(3, -4, 0);
    // The fumble forgets the receiver a pass was aimed at; the launch target is the caller's.
    ball.targetx = 0;
    gamestate.passtarget = player(1, 3);
    BALL_fumble();
    EXPECT_EQ(ball.state, BALL_LOOSE);
    EXPECT_EQ(gamestate.passtarget, nullptr);
    EXPECT_EQ(ball.targetx, 0);
    ASSERT_EQ(GAME_eventcount(), 1);
    const PlayEvent* e = GAME_getevent(0);
    EXPECT_EQ(e->op, EVENT_FUMBLE);
    EXPECT_EQ(e->aux, 1);
    // Events store positions in sixteenths of a yard: 3 yards becomes 48 and -4 becomes -64.
    EXPECT_EQ(e->x, 3 * 16);
    EXPECT_EQ(e->y, -4 * 16);
    // Side 0 is on defence here, and its player in slot 5 has been sent after the loose ball.
    EXPECT_EQ(ASSIGN_current(player(0, 5)), STEP_CHASE);
}

TEST_F(BallTest, DeflectionsOffAPlayerAndBackwards)
{
    PlayerRec* p = player(1, 2);
    place(p, 0, 10);
    int back = 0;
    for (int i = 0; i < 20; i++) {
        putball(0, 10.5, 0.5, 0, 0x40000, -0x1000);
        BALL_deflect(p);
        EXPECT_EQ(BALL_player(ball.lasttoucher), p);
        EXPECT_EQ(ball.spinflags & 0x7, BALLSPIN_TUMBLE);
        // Less than a yard above his body: always bounced back, at a sixteenth of the speed or less.
        int32_t v[2] = {body->vel[0], body->vel[1]};
        // The limit works out at 262144 / 32, or 8192, plus 64 for rounding.
        EXPECT_LE(PHYS_veclen(v), 0x40000 / 16 / 2 + 64);
        EXPECT_LE(body->vel[2], 0);
        // The ball comes in along positive y, so a y speed of zero or less means it was turned
        // back. The direction is random, so the test wants more than half of the 20 and not all of
        // them.
        back += body->vel[1] <= 0;
    }
    EXPECT_GT(back, 10);
}

TEST_F(BallTest, NearbyPlayersGoAfterATippedBall)
{
    // Players out of play get the chase queued behind their step.
    for (int side = 0; side < 2; side++)
        for (int slot = 0; slot < 11; slot++) {
            player(side, slot)->flags |= PLAYERFLAG_OUTOFPLAY;
            // The wait step stays in queue[0] and the chase is expected in queue[1], so the second
            // entry is emptied to make a new order visible.
            player(side, slot)->queue[0] = ASSIGN_cmd(STEP_WAIT);
            player(side, slot)->queue[1] = ASSIGN_cmd(0);
        }
    putball(0, 0, 1);
    place(player(0, 2), 6, 0);      // offence within 7 yards
    place(player(0, 7), 1, 1);      // offence, but not in slots 1 to 5
    place(player(1, 4), 30, 30);    // a defender far away
    player(1, 4)->ratings.awareness = 255;
    // The draw belongs to the defenders: the receiver 6 yards off is sent without one, and a draw
    // is made only once a defender is close. That keeps the count at mark for the first call and
    // at mark + 1 for the second.
    uint32_t mark = RAND_drawcount();
    BALL_alertnearby();
    EXPECT_EQ(player(0, 2)->queue[1].code, STEP_PURSUE);
    EXPECT_NE(player(0, 7)->queue[1].code, STEP_PURSUE);
    EXPECT_NE(player(1, 4)->queue[1].code, STEP_PURSUE);
    EXPECT_EQ(RAND_drawcount(), mark) << "no defender near: no draw";
    place(player(1, 4), 2, 2);
    BALL_alertnearby();
    EXPECT_EQ(RAND_drawcount(), mark + 1);
    EXPECT_EQ(player(1, 4)->queue[1].code, STEP_PURSUE) << "awareness 255: any draw above 0 sends him";
}

// ---------------------------------------------------------------------------------------------
// The camera

// The camera follows whoever takes the ball and the ball once it is released; a user on offence who
// plays a remembered receiver under the any-player option keeps the camera on that receiver.
TEST_F(BallTest, TheCameraFollowsTheBallUnlessTheAnyPlayerUserKeepsIt)
{
    CAM_gamereset();
    CameraRec camera{};
    // The ball calls below are not given the camera, yet they change its target, so it has to be
    // registered here. It lives on the stack and is therefore freed before the test returns.
    CAM_alloc(&camera);
    PlayerRec* qb = player(0, 0);
    PlayerRec* receiver = player(0, 3);
    struct Case {
        bool useroffence;
        uint8_t anyplayer;
        bool remembered;
        bool keeps;
    };
    // The camera stays on the receiver only when all three conditions hold; each of the next three
    // rows drops one of them, and the last drops all.
    const Case cases[] = {
        {true, 1, true, true},    {true, 1, false, false}, {true, 0, true, false},
        {false, 1, true, false},  {false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "user offence " << c.useroffence << ", any player " << int(c.anyplayer)
                                        << ", remembered " << c.remembered);
        // Only the one bit is changed, so the other play flags carry over from case to case.
        PlayFlags = c.useroffence ? (PlayFlags | PLAYFLAG_USEROFFENCE) : (PlayFlags & ~PLAYFLAG_USEROFFENCE);
        gamestate.anyplayer = c.anyplayer;
        gamestate.anyreceiver = c.remembered ? receiver : nullptr;
        // Each case starts on the receiver, so keeping him means the target was left alone and any
        // switch shows up as a different body.
        CAM_settarget(&camera, receiver->body);
        ball.state = BALL_SNAP;
        BALL_givecarrier(qb);
        EXPECT_EQ(camera.target, c.keeps ? receiver->body : qb->body);
        BALL_release(BALL_FORWARDPASS);
        EXPECT_EQ(camera.target, c.keeps ? receiver->body : BALL_body());
    }
    CAM_free(&camera);
}
