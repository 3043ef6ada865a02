#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "assign/assign.h"
#include "assign/offence.h"
#include "engine/animids.h"
#include "engine/animstate.h"
#include "league/playbook.h"
#include "match/events.h"

#include "assign/passplay_fixture.h"
#include "engine/memory.h"
#include "mkdata/animwriter.h"
#include "mkdata/posewriter.h"

namespace {

using Passing = PassPlayTest;

TEST_F(Passing, ASnapCloseByIsHandedOverAndALongerOneFliesToWhereTheTakerWillBe)
{
    BALL_clearholder(qb);
    gamestate.ballcarrier = nullptr;
    struct Case {
        const char* what;
        double dy;          // taker behind the ball after the ball moves back a yard
        int32_t vx;         // taker's x velocity
        bool handed;
    };
    const Case cases[] = {
        {"under the centre", -0.5, 0, true},
        {"1.9 yards", -0.9, 0, true},
        {"shotgun, standing", -5, 0, false},
        {"shotgun, moving to +x", -5, YARD / 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GAME_clearevents();
        gamestate.ballcarrier = nullptr;
        ball.state = BALL_ATSPOT;
        putball(0, 0, 0);
        place(qb, 0, -1 + c.dy);
        qb->body->vel[0] = c.vx;
        qb->body->vel[1] = 0;
        ASSIGNO_snap(qb);
        if (c.handed) {
            EXPECT_EQ(gamestate.ballcarrier, qb);
            ASSERT_EQ(GAME_eventcount(), 1);
            EXPECT_EQ(GAME_getevent(0)->op, EVENT_SNAPRECEIVED);
            EXPECT_EQ(GAME_getevent(0)->player, qb);
            continue;
        }
        EXPECT_EQ(body->pos[1], -YARD);
        EXPECT_EQ(gamestate.ballcarrier, nullptr);
        EXPECT_EQ(ball.state, BALL_SNAP);
        EXPECT_EQ(gamestate.snapreceiver, qb);
        int32_t f = ball.flighttime;
        EXPECT_EQ(f, 20 * 5 / 6);   // 5 yards = 20 quarter yards
        EXPECT_EQ(ball.targetx, qb->body->pos[0] + f * c.vx);
        EXPECT_EQ(ball.targety, qb->body->pos[1]);
        // The flight brings the ball to the target in f ticks.
        EXPECT_NEAR(double(body->pos[0]) + double(f) * body->vel[0], ball.targetx, f);
        EXPECT_NEAR(double(body->pos[1]) + double(f) * body->vel[1], ball.targety, f);
    }
}

TEST_F(Passing, WithNoUsableReadTheQuarterbackNeverThrowsToAReceiver)
{
    struct Case {
        const char* what;
        int16_t count;
        std::array<uint8_t, 5> weights;
        bool inactive;
        uint8_t firstslot;     // read slots from here on
    };
    const Case cases[] = {
        {"no reads", 0, {12, 8, 5, 3, 2}, false, 1},
        {"every weight 0, the first read inactive", 5, {0, 0, 0, 0, 0}, true, 1},
        {"every receiver inactive", 5, {12, 8, 5, 3, 2}, true, 1},
        {"read slots past the table", 5, {12, 8, 5, 3, 2}, false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        offencedata.readcount = c.count;
        for (int r = 0; r < 5; r++)
            offencedata.readslots[r] = uint8_t(c.firstslot + r);
        weights(c.weights);
        for (int r = 1; r <= 5; r++) {
            if (c.inactive)
                player(0, r)->body->flags &= ~OBJF_ACTIVE;
            else
                player(0, r)->body->flags |= OBJF_ACTIVE;
        }
        BALL_givecarrier(qb);
        place(qb, 0, -7);
        give(qb, ASSIGN_cmd(19));
        qb->work[1] = -1;   // reading from the first decision
        for (int i = 0; i < 200; i++) {
            run(qb, 1);
            uint8_t code = ASSIGN_current(qb);
            if (code == 14) {
                EXPECT_GE(qb->queue[0].param[0], THROW_NONE) << "thrown to slot " << int(qb->queue[0].param[0]);
            }
            if (code != 19)
                break;
        }
        for (int j = 0; j < 5; j++) {
            if (c.weights[j] == 0) {
                EXPECT_EQ(offencedata.readweights[j], 0);
            }
        }
    }
}

// Holding on covered reads wears their weights down to 0; the pick then comes back to the first
// read, and an open first read is thrown to instead of the ball being held until the sack.
TEST_F(Passing, WithEveryWeightWornDownTheQuarterbackComesBackToHisFirstRead)
{
    for (uint8_t first : {1, 3}) {
        SCOPED_TRACE(int(first));
        for (int r = 0; r < 5; r++)
            offencedata.readslots[r] = uint8_t(1 + (first - 1 + r) % 5);
        weights({0, 0, 0, 0, 0});
        BALL_givecarrier(qb);
        place(qb, 0, -7);
        give(qb, ASSIGN_cmd(19));
        qb->work[1] = -1;   // reading from the first decision
        int thrown = -1;
        for (int i = 0; i < 200 && thrown < 0; i++) {
            run(qb, 1);
            if (ASSIGN_current(qb) == 14)
                thrown = qb->queue[0].param[0];
            else if (ASSIGN_current(qb) != 19)
                break;
        }
        EXPECT_EQ(thrown, first);
    }
}

TEST_F(Passing, HoldingOnACoveredReadLowersItsWeightToZeroAtMost)
{
    // One read with weight 2, smothered by three man-covering defenders.
    offencedata.readcount = 5;
    weights({2, 0, 0, 0, 0});
    PlayerRec* R = player(0, 1);
    place(R, 0, 15);
    for (int s = 0; s < 3; s++) {
        PlayerRec* d = player(1, s);
        place(d, -1 + s, 16);
        d->queue[0] = ASSIGN_cmd(25);
    }
    give(qb, ASSIGN_cmd(19));
    qb->work[1] = -1;
    qb->work[0] = -1;
    run(qb, 1);
    EXPECT_EQ(ASSIGN_current(qb), 19);
    EXPECT_EQ(offencedata.readweights[0], 0);
    for (int j = 1; j < 5; j++)
        EXPECT_EQ(offencedata.readweights[j], 0) << j;
}

// Man coverage (25) and the zone steps 43 to 45 count around the read. Any other step does not, not
// even the deep zone (46) or the jam at the line (64): three such defenders on the read leave him open.
TEST_F(Passing, TheQuarterbackCountsTheCoverageStepsAroundHisRead)
{
    struct Case {
        uint8_t step;
        bool holds;
    };
    const Case cases[] = {{25, true}, {43, true}, {44, true}, {45, true}, {46, false}, {64, false}, {18, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.step));
        offencedata.readcount = 5;
        weights({2, 0, 0, 0, 0});
        PlayerRec* R = player(0, 1);
        place(R, 0, 15);
        for (int s = 0; s < 3; s++) {
            PlayerRec* d = player(1, s);
            place(d, -1 + s, 16);
            d->queue[0] = ASSIGN_cmd(c.step);
        }
        give(qb, ASSIGN_cmd(19));
        qb->work[1] = -1;
        qb->work[0] = -1;
        run(qb, 1);
        EXPECT_EQ(ASSIGN_current(qb) == 19, c.holds);
        if (!c.holds) {
            EXPECT_EQ(ASSIGN_current(qb), 14);
            EXPECT_EQ(qb->queue[0].param[0], R->slot);
        }
    }
}

// An open read is thrown to unless he is down: on the ground with his lower catch height 0. Whether
// his body collides does not matter (a receiver out of the pile may run through others).
TEST_F(Passing, AnOpenReadWhoIsDownIsNotThrownTo)
{
    struct Case {
        const char* what;
        int16_t catchlow;
        bool collides;
        bool thrown;
    };
    const Case cases[] = {
        {"upright", CATCH_LOW, true, true},
        {"upright, his body not colliding", CATCH_LOW, false, true},
        {"down, his body still colliding", 0, true, false},
        {"down", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        weights({15, 0, 0, 0, 0});
        PlayerRec* R = player(0, 1);
        place(R, 0, 20);
        R->catchlow = c.catchlow;
        if (c.collides)
            R->body->flags |= BODY_COLLIDES;
        else
            R->body->flags &= ~BODY_COLLIDES;
        BALL_givecarrier(qb);
        give(qb, ASSIGN_cmd(19));
        qb->work[1] = -1;   // reading from the first decision
        qb->work[0] = -1;
        run(qb, 1);
        EXPECT_EQ(ASSIGN_current(qb) == 14, c.thrown);
        if (c.thrown) {
            EXPECT_EQ(qb->queue[0].param[0], R->slot);
        }
    }
}

TEST_F(Passing, ABlitzingKeyDefenderMakesTheQuarterbackReadAtTheFirstDecision)
{
    // An open receiver: the first read throws at once.
    weights({15, 0, 0, 0, 0});
    place(player(0, 1), 0, 20);
    for (int blitz = 0; blitz < 2; blitz++) {
        SCOPED_TRACE(blitz ? "key defender beyond the line" : "key defender deep");
        for (int k : {5, 6}) {
            offencedata.second[k] = uint8_t(k);
            place(player(1, k), blitz ? 2 : -2, blitz ? -2 : 10);
        }
        BALL_givecarrier(qb);
        give(qb, ASSIGN_cmd(19));
        run(qb, 1);   // the first decision
        EXPECT_EQ(ASSIGN_current(qb) == 14, blitz == 1);
        if (blitz) {
            EXPECT_EQ(qb->queue[0].param[0], 1);
        }
    }
}

TEST_F(Passing, ThrowTargetsStayOnTheFieldAndLongPassesAreShortened)
{
    struct Case {
        const char* what;
        int32_t target;     // receiver slot, or a throw-away or spike
        double rx, ry;      // receiver position
        uint8_t power;
    };
    const Case cases[] = {
        {"short pass", 1, 3, 5, 200},
        {"to the sideline", 2, 25.5, 20, 200},
        {"deep", 3, -10, 55, 250},
        {"beyond range", 4, 0, 58, 0},
        {"spike", THROW_SPIKE, 0, 0, 200},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 40; seed++) {
            SCOPED_TRACE(::testing::Message() << c.what << " seed " << seed);
            RAND_fixseed(true, seed);
            RAND_init(8);
            BALL_givecarrier(qb);
            place(qb, 0, -7);
            qb->ratings.throwpower = c.power;
            qb->ratings.throwaccuracy = 60;
            qb->knockback = int16_t(seed % 3 == 0 ? 40 : 0);
            if (c.target < 11) {
                PlayerRec* R = player(0, c.target);
                place(R, c.rx, c.ry);
                R->body->vel[0] = R->body->vel[1] = YARD / 8;
            }
            ASSIGNO_throw(qb, c.target, nullptr, -1);
            EXPECT_EQ(gamestate.ballcarrier, nullptr);
            EXPECT_LE(std::abs(ball.targetx), 24 * YARD) << "a target out of bounds (|x| 25 yards)";
            EXPECT_LE(ball.targety, 60 * YARD);
            if (c.power == 0) {
                // Range 45 yards from the ball, plus the scatter the shortening adds.
                double along = double(ball.targety - body->pos[1]) / YARD;
                EXPECT_LT(along, 58);
            }
        }
    }
}

TEST_F(Passing, APassBeyondRangeIsShortenedAndWobblesMore)
{
    // The same seed and a target 47 yards away: a weak arm (range 45) against a strong one (60).
    auto pass = [&](uint8_t power, double* along) {
        RAND_fixseed(true, 7);
        RAND_init(8);
        BALL_givecarrier(qb);
        place(qb, 0, -7);
        qb->ratings.throwpower = power;
        qb->ratings.throwaccuracy = 250;
        PlayerRec* R = player(0, 1);
        place(R, 0, 40);
        R->body->vel[0] = R->body->vel[1] = 0;
        int32_t lead[2] = {0, 40 * YARD - body->pos[1]};
        ASSIGNO_throw(qb, 1, lead, -1);
        *along = double(ball.targety - body->pos[1]) / YARD;
        return int(ball.wobble);
    };
    double weak, strong;
    int weakwobble = pass(0, &weak);
    int strongwobble = pass(255, &strong);
    EXPECT_EQ(weakwobble - strongwobble, 68);
    EXPECT_NEAR(strong, 47, 4);
    EXPECT_NEAR(weak, 45, 4);
    EXPECT_LT(weak, strong);
}

TEST_F(Passing, AHardThrowRaisesTheBallsThrowQualityForTheDeepDefenders)
{
    // The ball leaves the hand 6.1 yards behind the line. A pass longer than the passer's easy
    // range (power / 32 yards) by e yards adds e / 2 to the throw quality the play call preset,
    // and 40 more for a passer who is not the quarterback; a deep defender then finds the ball
    // easier to take by twice the rise.
    struct Case {
        const char* what;
        uint8_t formationpos;
        uint8_t power;
        double ry;          // receiver, and the lead point
        int16_t preset;
        int16_t rise;
    };
    const Case cases[] = {
        {"quarterback, 19 yards, easy to 3", 0, 100, 13, 0, 8},
        {"the same, preset by the play call", 0, 100, 13, 12, 8},
        {"a back throwing", 1, 100, 13, 0, 48},
        {"quarterback within his range", 0, 255, 0, 0, 0},
        {"a back within his range", 1, 255, 0, 5, 0},
    };
    PlayerRec* deep = player(1, 5);
    place(deep, 0, 25);
    deep->facing = 2048;
    usersettings[28] = 5;   // the interceptions slider in the middle: difficulties unscaled
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RAND_fixseed(true, 5);
        RAND_init(8);
        BALL_givecarrier(qb);
        place(qb, 0, -7);
        qb->formationpos = c.formationpos;
        qb->ratings.throwpower = c.power;
        qb->ratings.throwaccuracy = 200;
        PlayerRec* R = player(0, 1);
        place(R, 0, c.ry);
        R->body->vel[0] = R->body->vel[1] = 0;
        ball.throwquality = c.preset;
        int32_t before = BALL_catchdifficulty(deep, false);
        int32_t lead[2] = {0, int32_t(c.ry * YARD) - body->pos[1]};
        ASSIGNO_throw(qb, 1, lead, -1);
        EXPECT_EQ(ball.throwquality, c.preset + c.rise);
        EXPECT_EQ(before - BALL_catchdifficulty(deep, false), 2 * c.rise);
    }
}

// The builder's skeleton with two poses, the release frame of a throw (0) and a carrier standing with
// the ball tucked (1), taken into an animation slot; a body shows one by its state's frames.
static uint32_t installthrowposes()
{
    EXPECT_TRUE(ANIMST_initslots(2, 0, nullptr, nullptr));
    MkAnimFile file{};
    file.posecount = 2;
    file.scripts = {{32, 0, {0, 1, ANIMST_command(ANIMOP_END)}}};
    file.transitions = {{0, {}, {{0, 0}}}};
    file.frames = {MKPOSE_frame(POSE_THROW, 4, 7, false, 4), MKPOSE_frame(POSE_CARRY, 0, 1, false, -1)};
    file.tree = MKPOSE_tree();
    std::vector<uint8_t> bytes = MKANIM_build(file);
    auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(bytes.size())));
    std::memcpy(buffer, bytes.data(), bytes.size());
    return ANIMST_adopt(1, buffer, uint32_t(bytes.size()));
}

static void showpose(ObjRecord* body, uint32_t slot, uint16_t pose)
{
    AnimTrack& track = ANIMST_of(body)->primary;
    track.frameslot = track.prevslot = uint16_t(slot);
    track.frame = track.prevframe = pose;
    ANIMST_of(body)->blenddesc = 0;
}

TEST_F(Passing, AnOverhandPassLeavesTheHandHighAndClearsTheRushersAtTheLine)
{
    const uint32_t slot = installthrowposes();
    // A standing defender reaches 37 sixteenths of a yard; the rushers stand within a couple of
    // yards of the line (y 0), the quarterback 7 yards behind it.
    const int32_t reach = 37 * (YARD / 16);
    struct Case {
        const char* what;
        uint16_t action;
        double rx, ry;      // receiver
    };
    const Case cases[] = {
        {"standing throw, 3 yards past the line", ACT_THROW, 2, 3},
        {"throw on the move, crossing 5 yards out", ACT_THROWMOVING, -6, 5},
        {"standing throw, a back in the flat", ACT_THROW, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RAND_fixseed(true, 3);
        RAND_init(8);
        BALL_givecarrier(qb);
        place(qb, 0, -7);
        qb->ratings.throwpower = 200;
        qb->ratings.throwaccuracy = 255;
        qb->knockback = 0;
        PlayerRec* R = player(0, 1);
        place(R, c.rx, c.ry);
        R->body->vel[0] = R->body->vel[1] = 0;
        ANIMST_of(qb->body)->event = c.action;
        showpose(qb->body, slot, 0);
        BALL_tohand();
        EXPECT_NEAR(body->pos[2], reach, YARD / 8);
        ASSIGNO_throw(qb, 1, nullptr, -1);
        ASSERT_EQ(ball.state, BALL_FORWARDPASS);
        int32_t lowest = INT32_MAX;
        for (int step = 0; step < 200 && body->pos[1] < YARD; step++) {
            if (body->pos[1] > -2 * YARD)
                lowest = std::min(lowest, body->pos[2]);
            BALL_update(body);
        }
        ASSERT_NE(lowest, INT32_MAX);
        EXPECT_GT(lowest, reach);
    }
    // Carrying, the ball is tucked at his chest.
    BALL_givecarrier(qb);
    ANIMST_of(qb->body)->event = ACT_STAND;
    showpose(qb->body, slot, 1);
    BALL_tohand();
    EXPECT_GT(body->pos[2], YARD);
    EXPECT_LT(body->pos[2], 3 * YARD / 2);
    ANIMST_freeslots();
}

TEST_F(Passing, TheArcOfAPassToAReceiverOnTheTargetFollowsHisFacing)
{
    PlayerRec* R = player(0, 1);
    place(R, 0, 10);
    struct Case {
        const char* what;
        uint16_t facing;
        bool ontarget;
        int lowest, highest;
    };
    const Case cases[] = {
        // Facing the passer: 8 + a draw of 0..2.
        {"on the target, facing back", 2048, true, 8, 9},
        // Facing upfield, though running back: 7 + a draw of 0..1.
        {"on the target, facing upfield", 0, true, 7, 8},
        // Target 5 yards to +x and 1 upfield of him: across, beyond the line: 8.
        {"off the target", 2048, false, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        R->facing = c.facing;
        R->body->vel[0] = 0;
        R->body->vel[1] = -YARD / 8;   // running back, whatever he faces
        int seen[10] = {};
        for (uint32_t seed = 1; seed <= 40; seed++) {
            RAND_fixseed(true, seed);
            RAND_init(8);
            int32_t T[2] = {R->body->pos[0] - body->pos[0] + (c.ontarget ? 0 : 5 * YARD),
                            R->body->pos[1] - body->pos[1] + (c.ontarget ? 0 : YARD)};
            int32_t flight = ASSIGNO_flighttime(qb, R, T);
            int arc = passrecord.arc;
            ASSERT_GE(arc, 5);
            ASSERT_LE(arc, 9);
            EXPECT_EQ(flight, arc * 32 / 13 + 10);   // 17 yards: no extra tick
            seen[arc]++;
        }
        for (int a = 5; a <= 9; a++) {
            if (a < c.lowest || a > c.highest) {
                EXPECT_EQ(seen[a], 0) << "arc " << a;
            }
        }
    }
}

TEST_F(Passing, AThrowStepNamingNoReceiverKeepsTheBall)
{
    const uint8_t targets[] = {THROW_NONE, 11, 200};
    for (uint8_t t : targets) {
        SCOPED_TRACE(int(t));
        BALL_givecarrier(qb);
        give(qb, ASSIGN_cmd(14, t, 0, 0));
        qb->body->flags |= BODY_KEYFRAME;   // the release event
        run(qb, 3);
        EXPECT_EQ(gamestate.ballcarrier, qb);
        EXPECT_EQ(ball.state == BALL_FORWARDPASS, false);
    }
}

TEST_F(Passing, TheReleaseThrowsToTheNamedReceiverWhoGoesForTheBall)
{
    PlayerRec* R = player(0, 2);
    place(R, 5, 15);
    GAME_clearevents();
    give(qb, ASSIGN_cmd(14, 2, 0, 0));
    qb->body->flags |= BODY_KEYFRAME;
    run(qb, 1);
    EXPECT_EQ(gamestate.ballcarrier, nullptr);
    EXPECT_EQ(ball.state, BALL_FORWARDPASS);
    EXPECT_EQ(gamestate.passtarget, R);
    EXPECT_EQ(ASSIGN_current(R), 12);
    ASSERT_GE(GAME_eventcount(), 1);
    EXPECT_EQ(GAME_getevent(GAME_eventcount() - 1)->op, EVENT_PASSTHROWN);
}

TEST_F(Passing, TheCoverageReadAddsZoneWeightsToRoutesThatCrossThem)
{
    // Two defenders in a short drop pick the second template; its middle zone spans x -7..7 at
    // 15..21 yards.
    qb->ratings.awareness = 255;
    for (int s = 0; s < 2; s++)
        player(1, s)->queue[0] = ASSIGN_cmd(43, 0, 0, 0);
    struct Case {
        const char* what;
        double x;            // the receiver's x; his route runs 8 then 40 yards upfield
        int16_t adjust;
    };
    const Case cases[] = {
        {"down the middle: the middle and the short zone", 0, 4},
        {"wide at 12: none", 12, 0},
        {"wide at 20: the outside zone", 20, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRec* R = player(0, 1);
        ASSIGN_clear(R);
        place(R, c.x, 0);
        R->queue[0] = ASSIGN_cmd(29, 28, 0);
        R->queue[1] = ASSIGN_cmd(10, 160, 0);
        // Seeds where both draws pass.
        bool done = false;
        for (uint32_t seed = 1; seed < 50 && !done; seed++) {
            RAND_fixseed(true, seed);
            RAND_init(8);
            ASSIGNO_readcoverage(qb);
            for (int r = 0; r < 5; r++)
                if (offencestate.readadjust[r] != 0)
                    done = true;
            if (c.adjust == 0 && seed > 20)
                done = true;
        }
        EXPECT_EQ(offencestate.readadjust[0], c.adjust);
    }
}

TEST_F(Passing, TheScrambleWaitsForAnOpenSide)
{
    qb->flags |= PLAYERFLAG_BEYONDLINE;
    qb->ratings.awareness = 255;
    place(qb, 3, -7);
    // A defender outside him on his side and beyond the line: no scramble.
    place(player(1, 0), 8, -2);
    for (int i = 0; i < 20; i++)
        EXPECT_FALSE(ASSIGNO_shouldscramble(qb));
    // Without the scramble flag: never.
    place(player(1, 0), -8, -2);
    qb->flags &= ~PLAYERFLAG_BEYONDLINE;
    for (int i = 0; i < 20; i++)
        EXPECT_FALSE(ASSIGNO_shouldscramble(qb));
    // Past the line: always.
    PlayFlags |= PLAYFLAG_CROSSEDLINE;
    EXPECT_TRUE(ASSIGNO_shouldscramble(qb));
}

}  // namespace

namespace {

// A receiver running straight at a steady speed, with nobody near him, is thrown to where he will be
// when the ball comes down: the lead covers his run during the ball's whole flight, not a part of it.
TEST_F(Passing, TheLeadMeetsAReceiverRunningStraightWhereHeWillBeAtTheBallsArrival)
{
    PlayerRec* R = player(0, 1);
    for (int s = 2; s <= 5; s++)
        place(player(0, s), -20, -20);   // out of his way
    struct Case {
        const char* what;
        double x, y;          // where he is at the throw
        int32_t vx, vy;       // his velocity, field units per tick
    };
    const Case cases[] = {
        {"crossing to +x 12 yards out", -6, 12, YARD / 8, 0},
        {"crossing to -x 18 yards out", 8, 18, -YARD / 8, 0},
        {"crossing slowly 10 yards out", -4, 10, YARD / 12, 0},
        {"deep across, 25 yards out", -10, 25, YARD / 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t seed = 1; seed <= 8; seed++) {
            running(R, seed, c.x, c.y, c.vx, c.vy);
            int32_t T[2];
            int32_t flight = ASSIGNO_leadtarget(qb, R, -1, T);
            BALL_release(BALL_FORWARDPASS);
            BALL_launchflat(T, flight);
            double ticks = ball.flighttime;
            double rx = R->body->pos[0] + ticks * c.vx, ry = R->body->pos[1] + ticks * c.vy;
            double run = ticks * std::hypot(double(c.vx), double(c.vy));
            double miss = std::hypot(ball.targetx - rx, ball.targety - ry);
            double along =
                (double(ball.targetx - R->body->pos[0]) * c.vx + double(ball.targety - R->body->pos[1]) * c.vy) /
                std::hypot(double(c.vx), double(c.vy));
            // The lead covers his whole run, give or take a stride or two; never a part of it that
            // leaves him waiting at the spot while the coverage closes.
            EXPECT_GT(along, run * 0.8) << "lead " << along / run << " of the run";
            EXPECT_LT(along, run * 1.4) << "lead " << along / run << " of the run";
            EXPECT_LT(miss, run * 0.4) << "flight " << ticks << " ticks, run " << run / YARD << " yd, missed by "
                                       << miss / YARD << " yd";
        }
    }
}

// The lead factor u, a 16.16 share of the pass's length: (53 - flight) x (g / 2) over
// (flight x 55 + 1320) / 64, and beyond the line less the heading weight h and 7808 x the cosine of the
// folded angle between the pass and the lead heading turned half about: a receiver running away from
// the passer is led most, one coming back least; never below 16.
TEST_F(Passing, TheLeadFactorFollowsFlightSpeedWeightAndAngle)
{
    struct Case {
        const char* what;
        int32_t flight;
        int64_t g;
        int32_t h, angle;
        bool beyond;
        int64_t u;
    };
    const Case cases[] = {
        {"running straight away", 27, YARD * 3 / 20, 7424, 0, true, 47551 - 7424 + 7808},
        {"crossing square", 27, YARD * 3 / 20, 7424, 1024, true, 47551 - 7424 - 12},
        {"coming back", 27, YARD * 3 / 20, 7424, 2047, true, 47551 - 7424 - 7808},
        {"behind the line: no correction", 27, YARD * 3 / 20, 7424, 1024, false, 47551},
        {"a given lead heading, 3/8 of a turn off", 31, YARD / 8, 4096, 512, true, 30676 - 4096 + 5516},
        {"slow and late: the floor", 40, 20000, 7424, 1024, true, 16},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ASSIGNO_leadfactor(c.flight, c.g, c.h, c.angle, c.beyond), c.u, 16) << c.what;
}

// The lead target moves the pass by its length times the factor along the lead heading, with the
// heading weight of the case: 7424 for his own run, 4096 for a given lead heading, and a third of
// either (with half his speed) when the heading points back toward the passer's half.
TEST_F(Passing, TheLeadTargetMovesThePassAlongTheLeadHeading)
{
    PlayerRec* R = player(0, 1);
    for (int s = 2; s <= 5; s++)
        place(player(0, s), -20, -20);
    struct Case {
        const char* what;
        double x, y;
        int32_t vx, vy;
        int32_t leadheading;   // -1: his own run
        int32_t h, gdiv;
    };
    const Case cases[] = {
        {"crossing to +x 12 yards out", -6, 12, YARD / 8, 0, -1, 7424, 1},
        {"a given lead heading up the field", 8, 15, YARD / 8, 0, 0, 4096, 1},
        {"coming back toward the line", 4, 14, 0, -YARD / 8, -1, 7424 / 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        running(R, 3, c.x, c.y, c.vx, c.vy);
        int32_t b[3];
        BALL_position(b);
        double tx = R->body->pos[0] - b[0], ty = R->body->pos[1] - b[1];
        int32_t T[2];
        int32_t flight = ASSIGNO_leadtarget(qb, R, c.leadheading, T);
        int32_t l = c.leadheading >= 0 ? c.leadheading : int32_t(std::lround(std::atan2(c.vx, c.vy) * 2048 / M_PI)) & 4095;
        int32_t pass = int32_t(std::lround(std::atan2(tx, ty) * 2048 / M_PI)) & 4095;
        int32_t angle = (pass - l) & 4095;
        angle = angle > 2047 ? 4095 - angle : angle;
        int64_t g = std::llround(std::hypot(c.vx, c.vy)) / c.gdiv;
        double lead = std::hypot(tx, ty) * double(ASSIGNO_leadfactor(flight, g, c.h, angle, R->body->pos[1] > ball.spoty)) / 65536;
        EXPECT_NEAR(T[0], tx + lead * std::sin(l * M_PI / 2048), YARD / 16);
        EXPECT_NEAR(T[1], ty + lead * std::cos(l * M_PI / 2048), YARD / 16);
    }
}

// The route lead counts what is left of the receiver's step-29 leg and of every step-10 leg queued
// after it: only when all of it is under 2.5 yd is the pass led along the next leg.
TEST_F(Passing, TheRouteLeadSumsTheLegsStillToRun)
{
    PlayerRec* R = player(0, 1);
    struct Case {
        const char* what;
        double left;                      // yards left of the current leg
        std::vector<uint8_t> legs;        // quarter yards of the step-10 legs after it
        uint8_t after;                    // the step that follows them
        int32_t lead;
    };
    const Case cases[] = {
        {"a yard left, one short leg after", 1, {2}, 15, 24 * 32},
        {"a yard left, then a 2-yard leg", 1, {8}, 15, -1},
        {"half a yard left, three legs of half a yard", 0.5, {2, 2, 2}, 0, 24 * 32},
        {"half a yard left, four legs of half a yard", 0.5, {2, 2, 2, 2}, 0, -1},
        {"three yards left", 3, {1}, 15, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSIGN_clear(R);
        place(R, 0, 10);
        R->queue[0] = ASSIGN_cmd(29, 20, 0);
        // he started 4 yards back along +y, on a leg of 4 yards + what is left
        R->work[0] = R->body->pos[0];
        R->work[1] = R->body->pos[1] - 4 * YARD;
        R->work[6] = int32_t((4 + c.left) * YARD);
        int q = 1;
        for (uint8_t length : c.legs)
            R->queue[q++] = ASSIGN_cmd(10, length, 24);
        R->queue[q++] = ASSIGN_cmd(c.after);
        if (c.after == 0)
            R->queue[q - 1] = ASSIGN_cmd(16, 4, 0);   // a third queued step that is no step-10 leg
        EXPECT_EQ(ASSIGNO_routelead(R), c.lead);
    }
}

// A quarterback pressed in front and throwing the ball away still wears down the covered read,
// raises the others and makes the pump-fake draw, as every hold does.
TEST_F(Passing, AThrowAwayStillUpdatesTheReadsAndDrawsForThePumpFake)
{
    PlayerRec* R = player(0, 1);
    int throwaways = 0, holds = 0;
    const char* pumpsite = nullptr;
    std::vector<const char*> throwawaylast;
    for (uint32_t seed = 1; seed <= 40; seed++) {
        RAND_fixseed(true, seed);
        RAND_init(8);
        offencedata.readcount = 5;
        weights({10, 0, 0, 0, 0});
        place(R, 0, 15);
        for (int s = 0; s < 3; s++) {
            PlayerRec* d = player(1, s);
            place(d, -1 + s, 16);
            d->queue[0] = ASSIGN_cmd(25);
        }
        // Rushers right in front of him and to his front right: pressure, away from octants 3 to 5.
        for (int s = 3; s < 5; s++) {
            place(player(1, s), (s - 3) * 1.0, -7 + 1.5);
            player(1, s)->queue[0] = ASSIGN_cmd(18);
        }
        BALL_givecarrier(qb);
        place(qb, 0, -7);
        qb->ratings.awareness = 255;
        qb->flags |= PLAYERFLAG_BEYONDLINE;   // the scramble-allowed bit
        qb->flags &= ~0x400;                  // no pump fake yet this play
        give(qb, ASSIGN_cmd(19));
        qb->work[1] = -1;
        qb->work[0] = -1;
        uint32_t mark = RAND_drawcount();
        run(qb, 1);
        std::vector<const char*> draws = drawssince(mark);
        bool thrownaway = false;
        for (const AssignmentCommand& step : qb->queue)
            thrownaway |= step.code == 14 && step.param[0] == THROW_AWAY;
        if (thrownaway) {
            throwaways++;
            EXPECT_LT(offencedata.readweights[0], 10) << "the covered read wears down";
            if (!draws.empty())
                throwawaylast.push_back(draws.back());
        } else if (ASSIGN_current(qb) == 19 && offencedata.readweights[0] < 10 && !draws.empty()) {
            holds++;
            pumpsite = draws.back();
        }
    }
    EXPECT_GT(throwaways, 0);
    ASSERT_GT(holds, 0);
    for (const char* site : throwawaylast)
        EXPECT_EQ(site, pumpsite) << "the last draw of a throw-away is the pump-fake draw";
}

}   // namespace
