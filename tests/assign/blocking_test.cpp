#include "assign/offence.h"

#include <algorithm>
#include <cstdlib>

#include "assign/steproutines.h"
#include "frontend/usersettings.h"
#include "match/collide.h"
#include "match/physics.h"
#include "match/player_fixture.h"

namespace {

// A blocker (offence slot 5, a guard) and a defender (defence slot 1, a lineman) a yard apart at the
// line of scrimmage, facing each other, on a live run play.
class Blocking : public PlayStateTest {
protected:
    Blocking() : PlayStateTest(0) {}
    void SetUp() override
    {
        PlayStateTest::SetUp();
        for (int s = 21; s <= 30; s++)
            usersettings[s] = 5;
        arcademode = 0;
        frameticks = 2;
        ball.spotx = 0;
        ball.spoty = 0;
        ASSIGNO_resetall();
        offencestate.sincesnap = 100;
        offencedata.hole = 10;
        k = player(0, 5);
        d = player(1, 1);
        k2 = player(0, 6);
        k->formationpos = 6;
        k2->formationpos = 7;
        d->formationpos = 10;
        place(k, 0, -0.5);
        place(d, 0, 0.5);
        place(k2, 0.8, -0.6);
        k->facing = 0;
        k2->facing = 0;
        d->facing = 2048;
        for (PlayerRec* p : {k, k2, d}) {
            p->catchlow = CATCH_LOW;
            p->ratings = FieldRatings{};
            p->ratings.awareness = p->ratings.tackle = p->ratings.runblock = p->ratings.passblock = 100;
            p->ratings.weight = p->ratings.agility = p->ratings.strength = 100;
        }
    }
    static bool volumeis(const PlayerRec* p, int shape)
    {
        const CollisionVolume* v = p->body->volume;
        const VolumeShape& s = collideshapes[shape];
        return v && v->zlow == s.zlow && v->zhigh == s.zhigh && v->radius == s.radius;
    }
    PlayerRec* k = nullptr;
    PlayerRec* k2 = nullptr;
    PlayerRec* d = nullptr;
};

TEST_F(Blocking, EngagingSetsTheBoutAndTheLastBlockerOffLeavesTheDefenderHisNormalVolume)
{
    ASSERT_NE(d->body->volume, nullptr);
    k->engagedwith = d;
    ASSIGNO_engage(k, 4);
    k2->engagedwith = d;
    ASSIGNO_engage(k2, 3);
    EXPECT_EQ(k->engagetimer, 4);
    EXPECT_EQ(d->engaged, 2);
    EXPECT_EQ(d->engagedwith, k2);
    EXPECT_EQ(k->idlecounter, 0);
    EXPECT_EQ(d->idlecounter, 0);
    EXPECT_TRUE(volumeis(d, SHAPE_LINEMAN));
    int32_t tod[2] = {d->body->pos[0] - k2->body->pos[0], d->body->pos[1] - k2->body->pos[1]};
    EXPECT_EQ(k2->facing, PHYS_vectoangle(tod) & 4095);

    ASSIGNO_disengage(k2);
    EXPECT_EQ(d->engaged, 1);
    EXPECT_TRUE(volumeis(d, SHAPE_LINEMAN));
    ASSIGNO_disengage(k);
    EXPECT_EQ(d->engaged, 0);
    EXPECT_TRUE(volumeis(d, SHAPE_STANDING));
    // Without a running bout nothing more is taken off.
    ASSIGNO_disengage(k);
    EXPECT_EQ(d->engaged, 0);
}

TEST_F(Blocking, BoutsEndWhenTheDefenderTurnsWithTheBlockerOrTheTimeRunsOut)
{
    struct Case {
        const char* what;
        uint16_t dfacing;
        int16_t timer;
        uint8_t dstep;
        uint32_t kbody;          // extra body flags of the blocker
        bool ends;
    };
    const Case cases[] = {
        {"head-on", 2048, 6, 0, 0, false},
        {"same way", 0, 6, 0, 0, true},
        {"375 off", 375, 6, 0, 0, true},
        {"376 off", 376, 6, 0, 0, false},
        {"375 off the other way", 4096 - 375, 6, 0, 0, true},
        {"timer runs out", 2048, 2, 0, 0, true},
        {"blocker down", 2048, 6, 0, BODY_WET, true},
        {"defender tackled", 2048, 6, STEP_TACKLED, 0, true},
        {"defender wraps up", 2048, 6, STEP_WRAPTACKLER, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSIGNO_resetall();
        place(k, 0, -0.5);
        place(d, 0, 0.5);
        k->facing = 0;
        k->action = ACT_STAND;
        k->body->flags = (k->body->flags & ~BODY_WET) | c.kbody;
        d->queue[0] = ASSIGN_cmd(c.dstep);
        k->engagedwith = d;
        ASSIGNO_engage(k, c.timer);
        d->facing = c.dfacing;
        k->facing = 0;
        ASSIGNO_blockcontest(k);
        if (c.ends) {
            EXPECT_EQ(k->engagetimer, 0);
            EXPECT_EQ(d->engaged, 0);
            EXPECT_TRUE(volumeis(d, SHAPE_STANDING));
        } else {
            EXPECT_EQ(k->engagetimer, c.timer - 2);
            EXPECT_EQ(d->engaged, 1);
        }
        d->queue[0] = ASSIGN_cmd(0);
    }
}

TEST_F(Blocking, BoutLengthFollowsTheBlockersMargin)
{
    struct Case {
        int32_t G;
        int32_t bout;
    };
    const Case cases[] = {{-60, 2}, {0, 2}, {1, 3}, {69, 3}, {70, 4}, {139, 4}, {140, 5}, {200, 5}, {201, 6}, {300, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.G);
        // The two draws the length takes (defender first), replayed to aim at the margin G.
        uint32_t saved = RandStreams[0];
        int32_t rd = int32_t(RAND_range(0, 200, "test"));
        int32_t rk = int32_t(RAND_range(0, 200, "test"));
        RandStreams[0] = saved;
        // Run play, neutral sliders: G = block + weight/2 + awareness + rk - (tackle + awareness + weight/2 + rd).
        int32_t need = c.G - rk + rd;
        k->ratings = d->ratings = FieldRatings{};
        uint8_t* parts[2] = {&k->ratings.runblock, &k->ratings.awareness};
        if (need < 0) {
            parts[0] = &d->ratings.tackle;
            parts[1] = &d->ratings.awareness;
        }
        int32_t left = std::abs(need);
        for (uint8_t* part : parts) {
            *part = uint8_t(std::min(left, 255));
            left -= *part;
        }
        ASSERT_EQ(left, 0);
        k->engagedwith = d;
        EXPECT_EQ(ASSIGNO_engagestrength(k), c.bout);
    }
}

TEST_F(Blocking, NoBoutBeyondReachOrBehindTheDefender)
{
    k->engagedwith = d;
    place(k, 0, 0.5 - 1.5);
    EXPECT_EQ(ASSIGNO_engagestrength(k), 0);
    // Behind him (he faces away) and not a lineman at the line: no bout, and no draw either.
    k->formationpos = 1;
    place(k, 0, -0.5);
    d->facing = 0;
    uint32_t before = RAND_drawcount();
    EXPECT_EQ(ASSIGNO_engagestrength(k), 0);
    EXPECT_EQ(RAND_drawcount(), before);
    EXPECT_FALSE(ASSIGNO_canengage(k));
    d->facing = 2048;
    EXPECT_TRUE(ASSIGNO_canengage(k));
    d->body->flags |= BODY_WET;
    EXPECT_FALSE(ASSIGNO_canengage(k));
}

// Reach is the straight-line distance. Two blocking volumes (11 sixteenths each) keep the bodies 1.375 yd
// apart, so off the axes the octagonal measure (up to an eighth longer) never came within reach.
TEST_F(Blocking, ReachIsTheStraightLineDistance)
{
    struct Case {
        const char* what;
        double dx, dy;     // the blocker's place from the defender
        bool bout, canengage;
    };
    const Case cases[] = {
        {"1.34 yd off the axis (octagonal 1.5)", 0.6, -1.2, true, true},
        {"1.375 yd straight ahead", 0, -1.375, true, true},
        {"1.41 yd off the axis", 0.63, -1.26, false, true},
        {"1.91 yd off the axis (octagonal 2.03)", 0.85, -1.71, false, true},
        {"2 yd straight ahead", 0, -2, false, false},
    };
    k->formationpos = 1;   // not a lineman at the line: only the facing test lets him engage
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(d, 0, 0.5);
        place(k, c.dx, 0.5 + c.dy);
        d->facing = 2048;
        k->engagedwith = d;
        EXPECT_EQ(ASSIGNO_engagestrength(k) > 0, c.bout);
        EXPECT_EQ(ASSIGNO_canengage(k), c.canengage);
    }
}

// Lying on the ground is the body's down flag. A stance is not lying: a defender waiting in his ready
// stance, or a blocker in any stance, can be engaged and stays in the bout.
TEST_F(Blocking, AStanceIsNotLyingOnTheGround)
{
    for (int32_t stance : {ACT_READY, ACT_UNDERCENTRE, ACT_STANCE3}) {
        SCOPED_TRACE(stance);
        ASSIGNO_resetall();
        place(k, 0, -0.5);
        place(d, 0, 0.5);
        k->facing = 0;
        d->facing = 2048;
        d->action = stance;
        k->engagedwith = d;
        EXPECT_TRUE(ASSIGNO_canengage(k));
        EXPECT_GT(ASSIGNO_engagestrength(k), 0);
        k->action = stance;
        ASSIGNO_engage(k, 6);
        ASSIGNO_blockcontest(k);
        EXPECT_EQ(k->engagetimer, 4);
        EXPECT_EQ(d->engaged, 1);
        k->action = d->action = ACT_STAND;
    }
}

TEST_F(Blocking, OnAPassPlayTheWinningBlockerMovesNobodyAndOnlySlowsTheDefender)
{
    // The blocker outweighs the defender by far and the sliders lean his way: he wins every push and
    // every hold (a defender winning the hold would work round him).
    k->ratings.runblock = k->ratings.passblock = k->ratings.weight = 255;
    k->ratings.agility = k->ratings.awareness = 255;
    d->ratings = FieldRatings{};
    usersettings[22] = usersettings[25] = 10;
    usersettings[29] = 0;
    struct Case {
        const char* what;
        uint32_t flags;
        bool moves;
    };
    const Case cases[] = {{"pass play", PLAYFLAG_NAMEDRECEIVERS, false}, {"run play", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayFlags = PLAYFLAG_BALLLIVE | c.flags;
        for (int round = 0; round < 20; round++) {
            ASSIGNO_resetall();
            offencestate.sincesnap = 100;
            place(k, 0, -0.5);
            place(d, 0, 0.5);
            k->facing = 0;
            d->facing = 2048;
            d->body->vel[0] = 0;
            d->body->vel[1] = -0x4000;
            d->engageheading = 0xFFFF;   // as each update leaves it
            k->engagedwith = d;
            ASSIGNO_engage(k, 6);
            d->facing = 2048;
            int32_t dx = d->body->pos[0], dy = d->body->pos[1];
            ASSIGNO_blockcontest(k);
            bool dmoved = d->body->pos[0] != dx || d->body->pos[1] != dy;
            EXPECT_EQ(dmoved, c.moves);
            EXPECT_GT(d->body->vel[1], -0x4000);
            EXPECT_LE(d->body->vel[1], 0);
        }
    }
}

// A defender who beats his blocker's hold turns the pair about its midpoint so that he comes round
// the blocker toward where he wants to go (-y): the blocker beside him swings back (+y), alone or with
// a second blocker helping (the double team turns the pair when the defender wins the push). The
// defender's ratings, his user control and the sliders make every draw go his way. A single blocker
// is not pushed from beside; a double team's push moves blocker and defender alike, so there the
// blocker's y is taken from the defender's.
TEST_F(Blocking, ADefenderWhoWinsTheHoldComesRoundHisBlocker)
{
    struct Case {
        const char* what;
        bool doubleteam;
    };
    const Case cases[] = {{"one blocker", false}, {"double team", true}};
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_NAMEDRECEIVERS;
    usersettings[22] = 0;
    usersettings[29] = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSIGNO_resetall();
        offencestate.sincesnap = 100;
        for (PlayerRec* p : {k, k2})
            p->ratings = FieldRatings{};
        d->ratings.tackle = d->ratings.agility = d->ratings.awareness = d->ratings.weight = 255;
        d->controller = PLAYERCTRL_USER;
        place(d, 0, 1);
        place(k, 1, 1);   // beside him; he wants to go toward -y
        place(k2, 5, 5);
        d->facing = 2048;
        d->engageheading = 2048;
        k->engagedwith = d;
        ASSIGNO_engage(k, 6);
        if (c.doubleteam) {
            k2->engagedwith = nullptr;
            d->blockdata[0] = uint8_t(k2->slot + 1);
        }
        auto behind = [&] { return k->body->pos[1] - (c.doubleteam ? d->body->pos[1] : 0); };
        int32_t before = behind();
        ASSIGNO_blockcontest(k);
        EXPECT_GT(behind(), before);
    }
}

TEST_F(Blocking, AContestStepWithoutTicksMovesNobody)
{
    frameticks = 0;
    k->engagedwith = d;
    ASSIGNO_engage(k, 6);
    d->facing = 2048;
    d->body->vel[1] = -0x4000;
    int32_t kpos[2] = {k->body->pos[0], k->body->pos[1]}, dpos[2] = {d->body->pos[0], d->body->pos[1]};
    ASSIGNO_blockcontest(k);
    EXPECT_EQ(k->body->pos[0], kpos[0]);
    EXPECT_EQ(k->body->pos[1], kpos[1]);
    EXPECT_EQ(d->body->pos[0], dpos[0]);
    EXPECT_EQ(d->body->pos[1], dpos[1]);
    EXPECT_EQ(d->body->vel[1], -0x4000);
    EXPECT_EQ(k->engagetimer, 6);
}

TEST_F(Blocking, ADoubleTeamTickMakesItsUnusedDrawsAndClearsTheLink)
{
    struct Case {
        const char* what;
        bool helperbusy;
    };
    const Case cases[] = {{"free helper", false}, {"helper holds his own man", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSIGNO_resetall();
        k->catchlow = k2->catchlow = d->catchlow = 0;   // no contact: no moves and no knock-down rolls
        k->engagedwith = d;
        ASSIGNO_engage(k, 6);
        d->facing = 2048;
        k2->engagedwith = c.helperbusy ? player(1, 2) : nullptr;
        k2->idlecounter = 500;
        d->blockdata[0] = uint8_t(k2->slot + 1);
        uint32_t before = RAND_drawcount();
        ASSIGNO_blockcontest(k);
        EXPECT_EQ(d->blockdata[0], 0);
        if (c.helperbusy) {
            EXPECT_EQ(k2->idlecounter, 500);
        } else {
            // The wear roll and six draws of 0..199, two of them unused.
            EXPECT_EQ(RAND_drawcount() - before, 7u);
            EXPECT_EQ(k2->idlecounter, 0);
            EXPECT_EQ(k2->facing, k2->engageheading);
        }
    }
}

TEST_F(Blocking, BlockersLeaveTheirStepWhenTheyGetTheBallOrThePlayChanges)
{
    struct Case {
        const char* what;
        uint8_t step;
        bool carrier;
        uint32_t flags;
        bool defender;
        uint8_t next;
    };
    const Case cases[] = {
        {"run blocker gets the ball", 17, true, 0, false, 9},
        {"pass blocker gets the ball", 27, true, PLAYFLAG_NAMEDRECEIVERS, false, 9},
        {"lead blocker gets the ball", 47, true, 0, false, 9},
        {"run blocker on a pass play", 17, false, PLAYFLAG_NAMEDRECEIVERS, false, 27},
        {"pass blocker past the line", 27, false, PLAYFLAG_NAMEDRECEIVERS | PLAYFLAG_CROSSEDLINE, false, 17},
        {"defender in a blocking step", 17, false, 0, true, 18},
        {"defender in pass protection", 27, false, PLAYFLAG_NAMEDRECEIVERS, true, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRec* p = c.defender ? player(1, 4) : k;
        ASSIGN_clear(p);
        PlayFlags = PLAYFLAG_BALLLIVE | c.flags;
        gamestate.ballcarrier = c.carrier ? p : nullptr;
        p->queue[0] = ASSIGN_cmd(c.step);
        p->queue[1] = ASSIGN_cmd(STEP_NOTHING);
        ASSIGN_start(p);
        ASSERT_EQ(ASSIGN_current(p), c.step);
        gamestate.currentplayer = p;
        ASSIGN_update(p);
        gamestate.currentplayer = nullptr;
        // Steps of other modules may end at once as they stand; the blocking step is gone all the same.
        EXPECT_NE(ASSIGN_current(p), c.step);
        if (c.next == 17 || c.next == 27) {
            EXPECT_EQ(ASSIGN_current(p), c.next);
        }
    }
}

// A blocker handed the ball (a lateral, a tipped pass) runs on the way he faces: the run step he
// gives himself starts its run heading there, to the run step's 32nd of a heading.
TEST_F(Blocking, ABlockerWhoGetsTheBallRunsOnAlongHisFacing)
{
    struct Case {
        uint8_t step;
        uint32_t flags;
        uint16_t facing;
    };
    const Case cases[] = {
        {17, 0, 1024},
        {17, 0, 3000},
        {27, PLAYFLAG_NAMEDRECEIVERS, 2048},
        {47, 0, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << int(c.step) << " facing " << c.facing);
        ASSIGN_clear(k);
        PlayFlags = PLAYFLAG_BALLLIVE | c.flags;
        gamestate.ballcarrier = k;
        k->queue[0] = ASSIGN_cmd(c.step);
        k->queue[1] = ASSIGN_cmd(STEP_NOTHING);
        ASSIGN_start(k);
        k->facing = c.facing;
        gamestate.currentplayer = k;
        ASSIGN_update(k);
        gamestate.currentplayer = nullptr;
        ASSERT_EQ(ASSIGN_current(k), 9);
        EXPECT_EQ(k->work[0] & 0xFFF, c.facing & ~31);   // the run step's run heading
    }
}

// The blocker's intercept heading towards his partner, as -2048..2047.
static int32_t signedintercept(PlayerRec* k, PlayerRec* d)
{
    k->engagedwith = d;
    ASSIGNO_interceptheading(k);
    int32_t h = k->work[1] & 4095;
    return h >= 2048 ? h - 4096 : h;
}

TEST_F(Blocking, TheInterceptCourseLeadsTheDefendersRun)
{
    // The blocker at the origin, the defender 5 yards downfield.
    struct Case {
        const char* what;
        int32_t vx, vy;
        int32_t low, high;   // the heading as -2048..2047
    };
    const Case cases[] = {
        {"standing", 0, 0, -2, 2},
        {"running toward +x", 0x8000, 0, 100, 1100},
        {"running toward -x", -0x8000, 0, -1100, -100},
        {"running straight at him", 0, -0x8000, -2, 2},
        {"running straight away", 0, 0x8000, -2, 2},
    };
    place(k, 0, 0);
    place(d, 0, 5);
    k->ratings.speed = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d->body->vel[0] = c.vx;
        d->body->vel[1] = c.vy;
        int32_t h = signedintercept(k, d);
        EXPECT_GE(h, c.low);
        EXPECT_LE(h, c.high);
    }
}

// The blocker's speed from his rating is in yards with 16 fraction bits per tick (speed 200: about 7.8
// yd/s); the partner's velocity must be taken in the same unit. A partner at 4 yd/s crossing at 45
// degrees then needs a lead of about atan(4/7.8), some 310 of 4096, to the side he runs toward, whether
// he comes at the blocker or runs away from him.
TEST_F(Blocking, TheInterceptLeadMatchesTheTwoSpeeds)
{
    struct Case {
        const char* what;
        int32_t heading;   // of the partner's run
        int32_t low, high; // the blocker's heading as -2048..2047
    };
    const Case cases[] = {
        {"coming at him toward +x", 1536, 200, 450},
        {"coming at him toward -x", 2560, -450, -200},
        {"running away toward +x", 512, 200, 450},
        {"running away toward -x", 3584, -450, -200},
        // Crossing square in front of him: he leads by the angle whose sine is the speed ratio (some 350),
        // not parallel to the defender, who would then never be reached.
        {"crossing square toward +x", 1024, 300, 420},
        {"crossing square toward -x", 3072, -420, -300},
    };
    place(k, 0, 0);
    place(d, 0, 5);
    k->ratings.speed = 200;
    const int32_t fourydps = 4 * YARD / 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t v[2];
        PHYS_polartovec(c.heading, v, fourydps);
        d->body->vel[0] = v[0];
        d->body->vel[1] = v[1];
        int32_t h = signedintercept(k, d);
        EXPECT_GE(h, c.low);
        EXPECT_LE(h, c.high);
    }
}

TEST_F(Blocking, AStrongDefenderShedsAWeakBlockerOnlyHeadOnAtArmsLength)
{
    k->ratings = FieldRatings{};
    d->ratings.strength = d->ratings.tackle = d->ratings.weight = 255;
    struct Case {
        const char* what;
        double dy;
        uint16_t dfacing;
        uint32_t flags;
        bool sheds;
    };
    const Case cases[] = {
        {"head-on at 2.4 yards", 2.4, 2048, 0, true},
        {"too close", 1.0, 2048, 0, false},
        {"too far", 2.7, 2048, 0, false},
        {"defender looks away", 2.4, 0, 0, false},
        {"kick play", 2.4, 2048, PLAYFLAG_KICKPLAY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSIGN_clear(k);
        ASSIGN_clear(d);
        PlayFlags = PLAYFLAG_BALLLIVE | c.flags;
        place(k, 0, 0);
        place(d, 0, c.dy);
        k->facing = 0;
        d->facing = c.dfacing;
        k->engagedwith = d;
        EXPECT_EQ(ASSIGNO_shedblock(k), c.sheds);
        EXPECT_EQ(k->engagedwith == nullptr, c.sheds);
    }
}

TEST_F(Blocking, AScrimmageKeepsTheBlockerCountsInStepWithTheRunningBouts)
{
    struct Case {
        const char* what;
        uint32_t flags;
        uint8_t step;
    };
    const Case cases[] = {
        {"run play", 0, 17},
        {"designed run", PLAYFLAG_READORDER, 17},
        {"pass play", PLAYFLAG_NAMEDRECEIVERS, 27},
        {"lead blocking", 0, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSIGNO_resetall();
        PlayFlags = PLAYFLAG_BALLLIVE | c.flags;
        offencedata.hole = 3;
        ASSIGNO_setholex();
        for (int side = 0; side < 2; side++)
            for (int s = 0; s < 11; s++) {
                PlayerRec* p = player(side, s);
                ASSIGN_clear(p);
                p->catchlow = CATCH_LOW;
                p->engageheading = 0xFFFF;
            }
        PlayerRec* qb = player(0, 0);
        place(qb, 0, -3);
        gamestate.ballcarrier = qb;
        qb->queue[0] = ASSIGN_cmd(STEP_WAIT, 250);
        ASSIGN_start(qb);
        for (int i = 0; i < 5; i++) {
            PlayerRec* b = player(0, 5 + i);
            b->formationpos = uint8_t(5 + i);
            place(b, -3 + 1.5 * i, -0.7);
            b->facing = 0;
            b->queue[0] = ASSIGN_cmd(c.step);
            ASSIGN_start(b);
            PlayerRec* d = player(1, 1 + i);
            d->formationpos = uint8_t(10 + i % 3);
            place(d, -3.4 + 1.6 * i, 0.6);
            d->facing = 2048;
            d->queue[0] = ASSIGN_cmd(STEP_WAIT, 250);
            ASSIGN_start(d);
        }
        ASSIGNO_setpassprotection();
        int bouts = 0;
        for (int tick = 0; tick < 300; tick++) {
            for (int side = 0; side < 2; side++)
                for (int s = 0; s < 11; s++) {
                    gamestate.currentplayer = player(side, s);
                    ASSIGN_update(player(side, s));
                }
            gamestate.currentplayer = nullptr;
            ASSIGNO_updateblocks();
            ASSIGNO_update();
            for (int s = 0; s < 11; s++) {
                PlayerRec* d = player(1, s);
                int holding = 0;
                for (int o = 0; o < 11; o++)
                    holding += player(0, o)->engagedwith == d && player(0, o)->engagetimer != 0;
                ASSERT_EQ(d->engaged, holding) << "tick " << tick << " defender " << s;
                EXPECT_EQ(d->blockdata[0], 0);
                bouts += holding;
                EXPECT_LT(std::abs(d->body->pos[0]), 60 * YARD);
                EXPECT_LT(std::abs(d->body->pos[1]), 60 * YARD);
            }
        }
        EXPECT_GT(bouts, 0);
    }
}

}  // namespace
