#include "assign/coverage.h"

#include "assign/defence.h"
#include "assign/offence.h"
#include "assign/playbook_fixture.h"
#include "assign/steproutines.h"
#include "match/physics.h"
#include "match/player_fixture.h"

namespace {

using namespace playfixture;

class Coverage : public PlayStateTest {
protected:
    Coverage() : PlayStateTest(1) {}
    void SetUp() override
    {
        PlayStateTest::SetUp();
        ball.spotx = 0;
        ball.spoty = 0;
        ASSIGND_buildzones();
        // Receivers 1..5 in the read list, all far behind the line until a test places them.
        offencedata.readcount = 5;
        for (int i = 0; i < 5; i++) {
            offencedata.readslots[i] = uint8_t(i + 1);
            place(player(0, i + 1), -20 + 8 * i, -15);
        }
        for (int e = 1; e <= 5; e++) {
            defenceorders.man[e] = uint8_t(e);
            defencestate.mancopy[e - 1] = uint8_t(e);
        }
        defencestate.timer40 = 40;   // no jams unless a test asks
        for (int i = 0; i < 5; i++)
            defencestate.marks[i] = uint8_t(i + 1);
        defencestate.timer150 = 0;
        frameticks = 2;
    }
    // The defender on a step, started, with a queue that keeps a given step behind it.
    PlayerRec* defender(int slot, AssignmentCommand step, double x, double y, uint8_t position = POS_FS)
    {
        PlayerRec* d = player(1, slot);
        place(d, x, y);
        d->ratings.position = position;
        d->ratings.awareness = 128;
        d->queue[0] = step;
        d->queue[1].code = 0;
        d->routines = *ASSIGN_row(step.code);
        d->routines.caninterrupt = nullptr;
        d->routines.start(d);
        return d;
    }
    Bytes book1;
    static void moving(PlayerRec* p, int32_t vx, int32_t vy)
    {
        p->body->vel[0] = vx;
        p->body->vel[1] = vy;
    }
    static int32_t aimto(const PlayerRec* p, double x, double y)
    {
        int32_t v[2] = {int32_t(x * YARD) - p->body->pos[0], int32_t(y * YARD) - p->body->pos[1]};
        return PHYS_vectoangle(v) & 0xFFF;
    }
    // The QB holds the ball at the spot, standing: the threat read answers 0 (keep the coverage).
    static void quietpocket()
    {
        gamestate.ballcarrier = player(0, 0);
        place(player(0, 0), 0, -5);
        gamestate.carrierticks = 0;
        ball.state = BALL_DEAD;
    }
};

TEST_F(Coverage, ZoneSidesFollowTheSidelines)
{
    struct Row {
        int box, side;
    };
    const Row rows[] = {{0, -1}, {1, 1}, {3, 0}, {4, 1}, {6, 0}, {9, -1}, {10, 1}, {11, -1}, {12, 1},
                        {13, 0}, {ZONE_HOOKBOX, 0}, {-1, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(ASSIGND_zoneside(r.box), r.side) << r.box;
}

TEST_F(Coverage, DeepBoxesReachDownToTheDefenderButNotBelowTheSpot)
{
    // Box 2 (left third): y low 7 yards; a receiver in the middle of its x range.
    struct Row {
        double defender, receiver;
        int inside;
    };
    const Row rows[] = {
        {8, 6, 1},      // lower bound the defender's y - 3 = 5
        {20, 6, 0},     // the box's own 7 yards
        {5, 4.5, 1},    // the defender's 2 is below spot + 4: the bound is 4
        {5, 3.5, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.defender);
        PlayerRec* d = defender(0, ASSIGN_cmd(46, 0, 2), -18, r.defender);
        place(player(0, 3), -18, r.receiver);
        EXPECT_EQ(ASSIGND_receiversinzone(d, 2), r.inside);
        EXPECT_EQ(defencestate.inzone[2], r.inside);
        EXPECT_EQ(ASSIGND_isinzone(player(0, 3)), r.inside == 1);
    }
}

TEST_F(Coverage, ZoneReceiversTakeOneExchangePassOnly)
{
    // Receivers 1, 2, 3 in the box at y 20, 15, 25: one pass by y gives 20, 25, 15 (not fully sorted).
    place(player(0, 1), -3, 20);
    place(player(0, 2), 4, 15);
    place(player(0, 3), 1, 25);
    // The three flagged, the others not.
    defencestate.inzone[0] = defencestate.inzone[1] = defencestate.inzone[2] = 1;
    defencestate.inzone[3] = defencestate.inzone[4] = 0;
    EXPECT_EQ(ASSIGND_zonereceiver(0), player(0, 1));
    EXPECT_EQ(ASSIGND_zonereceiver(1), player(0, 3));
    EXPECT_EQ(ASSIGND_zonereceiver(2), player(0, 2));
    EXPECT_EQ(ASSIGND_zonereceiver(3), nullptr);
    // By x (-3, 4, 1): one pass gives -3, 1, 4. Left-sideline boxes count from the front.
    EXPECT_EQ(ASSIGND_zonereceiverbyside(9, 0), player(0, 1));
    EXPECT_EQ(ASSIGND_zonereceiverbyside(9, 1), player(0, 3));
    EXPECT_EQ(ASSIGND_zonereceiverbyside(10, 0), player(0, 2));
    EXPECT_EQ(ASSIGND_zonereceiverbyside(6, 0), player(0, 2));
    EXPECT_EQ(ASSIGND_zonereceiverbyside(10, 3), nullptr);
}

TEST_F(Coverage, HookBoxesShareTheGroundBetweenNeighbours)
{
    // Three hook defenders with targets at -10, -2 and 12 yards.
    PlayerRec* a = defender(0, ASSIGN_cmd(44, 0, 0), -10, 5);
    PlayerRec* b = defender(1, ASSIGN_cmd(44, 0, 0), -2, 5);
    PlayerRec* c = defender(2, ASSIGN_cmd(44, 0, 0), 12, 5);
    a->work[ZONE_TARGETX] = -10 * YARD;
    b->work[ZONE_TARGETX] = -2 * YARD;
    c->work[ZONE_TARGETX] = 12 * YARD;
    int32_t lo, hi;
    ASSIGND_hookbox(b, &lo, &hi);
    EXPECT_EQ(lo, -7 * YARD);       // midpoint -6 - 1
    EXPECT_EQ(hi, 5 * YARD);        // 12 - 7 lies beyond 5: no overlap
    ASSIGND_hookbox(a, &lo, &hi);
    EXPECT_EQ(lo, -17 * YARD);
    EXPECT_EQ(hi, -5 * YARD);       // midpoint -6 + 1
    // The hook box's y range: spot - 3 to spot + 18 yards.
    place(player(0, 1), -4, 17);
    place(player(0, 2), -4, 19);
    EXPECT_EQ(ASSIGND_receiversinzone(b, ZONE_HOOKBOX), 1);
    EXPECT_EQ(defencestate.inzone[0], 1);
}

TEST_F(Coverage, PickUpScoresSkipCoveredAndRetreatingReceivers)
{
    PlayerRec* d = defender(0, ASSIGN_cmd(25, 0, 0), 0, 10);
    PlayerRec* r = player(0, 2);
    place(r, 0, 0);
    struct Row {
        const char* what;
        int coverers;
        double covererdistance;
        uint16_t facing;
        int32_t score;
    };
    const Row rows[] = {
        {"free", 0, 0, 0, 190},
        {"one coverer 5 yards off", 1, 5, 0, 190},
        {"one coverer 2 yards off", 1, 2, 0, -1},
        {"two coverers", 2, 5, 0, -1},
        {"heading back", 0, 0, 2048, -1},
        {"heading across", 0, 0, 1024, -1},
        {"heading 512 off", 0, 0, 512, 190},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        r->facing = row.facing;
        for (int k = 0; k < 2; k++) {
            PlayerRec* c = player(1, 5 + k);
            c->queue[0] = ASSIGN_cmd(k < row.coverers ? 25 : STEP_HOLD);
            c->work[MANWORK_COVERED] = 2;
            place(c, row.covererdistance, 0);
        }
        EXPECT_EQ(ASSIGND_pickreceiver(2, d), row.score);
    }
}

TEST_F(Coverage, ManWithoutEntryNeverJamsAndPicksUpTheBestReceiver)
{
    quietpocket();
    defencestate.timer40 = 0;
    place(player(0, 1), -15, 12);   // the first mark's receiver: 12 yards beyond the spot
    player(0, 1)->facing = 0;
    place(player(0, 2), 5, 10);
    player(0, 2)->facing = 0;
    place(player(0, 5), 1, 12);
    player(0, 5)->facing = 0;
    PlayerRec* d = defender(3, ASSIGN_cmd(25, 0, 0, 0), 0, 15, POS_LCB);
    EXPECT_EQ(d->queue[0].code, 25);   // no jam step pushed
    EXPECT_EQ(d->work[MANWORK_COVERED], -1);
    EXPECT_EQ(ASSIGND_man(d), 0);
    EXPECT_EQ(d->work[MANWORK_COVERED], 5);   // 3 yards off beats 5 and 15
    EXPECT_EQ(d->queue[1].code, 0);
}

TEST_F(Coverage, ACornerOnAWideReceiverJamsAtTheSnap)
{
    defencestate.timer40 = 0;
    player(0, 1)->ratings.position = POS_WR;
    player(0, 1)->ratings.speed = player(0, 1)->ratings.acceleration = player(0, 1)->ratings.strength = 0;
    int jams = 0;
    for (int i = 0; i < 40; i++) {
        PlayerRec* d = defender(3, ASSIGN_cmd(25, 1, 0, 0), 0, 5, POS_LCB);
        if (d->queue[0].code == 64) {
            EXPECT_EQ(d->queue[0].param[0], 1);
            EXPECT_EQ(d->queue[0].param[1], 1);
            EXPECT_EQ(d->queue[1].code, 25);
            jams++;
        }
        ASSIGN_clear(d);
    }
    // Chance 60 with no deep zones in the play.
    EXPECT_GT(jams, 10);
    EXPECT_LT(jams, 40);
}

TEST_F(Coverage, AManGoesForAPassToHisReceiverAtHisNextDecision)
{
    gamestate.ballcarrier = nullptr;
    ball.state = BALL_FORWARDPASS;
    ball.flightticks = 5;
    gamestate.passtarget = player(0, 2);
    place(player(0, 2), 10, 20);
    for (uint8_t awareness : {0, 255}) {
        PlayerRec* d = defender(4, ASSIGN_cmd(25, 2, 0, 1), 0, 30, POS_RCB);
        d->ratings.awareness = awareness;
        d->facing = 0;   // looking away from the ball
        d->work[MAN_REACT] = 3;
        EXPECT_EQ(ASSIGND_man(d), 0) << "no decision before the countdown runs out";
        EXPECT_EQ(ASSIGND_man(d), 1);
        EXPECT_EQ(d->queue[1].code, 12);
    }
}

TEST_F(Coverage, ManStepParametersOutOfRangeMeanNone)
{
    quietpocket();
    // Receiver 1 standing 4 yards short of the defender and 1 yard to his left.
    place(player(0, 1), -1, 6);
    player(0, 1)->facing = 0;
    struct Row {
        uint8_t entry, technique;
        int32_t covered, speed;
    };
    const Row rows[] = {
        {1, 4, 1, SPEED_WALK},     // short trail holds
        {1, 3, 1, SPEED_JOG},      // deep trail holds
        {1, 5, 1, SPEED_FULL},     // no technique: mirror
        {1, 200, 1, SPEED_FULL},   // above 5 reads as none
        {6, 4, -1, SPEED_FULL},    // no such entry: no man, deep spot
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.technique) + 1000 * r.entry);
        PlayerRec* d = defender(4, ASSIGN_cmd(25, r.entry, 0, r.technique), 0, 10);
        ASSIGND_man(d);
        EXPECT_EQ(d->work[MANWORK_COVERED], r.covered);
        EXPECT_EQ(d->work[MAN_SPEED], r.speed);
    }
}

TEST_F(Coverage, TurnAndRunLevelWithAReceiverGoingStraightUp)
{
    quietpocket();
    struct Row {
        double receivery;
        uint16_t facing;
        int32_t aim;
    };
    const Row rows[] = {
        {6, 0, 0},              // 4 yards short: run with him
        {3.5, 0, AIM_NONE},     // 6.5 yards short: stand
        {6, 300, 767},          // heading to the right
        {6, 3500, 3328},        // heading to the left
        {8, 0, -2},             // within 2.5 yards: leaves the technique and mirrors
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.receivery);
        place(player(0, 1), 0.5, r.receivery);
        player(0, 1)->facing = r.facing;
        PlayerRec* d = defender(4, ASSIGN_cmd(25, 1, 0, 0), 0, 10);
        ASSIGND_man(d);
        if (r.aim == -2) {
            EXPECT_EQ(d->work[MAN_INTECHNIQUE], 0);
            EXPECT_EQ(d->work[MAN_SPEED], SPEED_FULL);
        } else {
            EXPECT_EQ(d->work[MAN_AIM], r.aim);
            EXPECT_EQ(d->work[MAN_SPEED], SPEED_WALK);
        }
    }
}

TEST_F(Coverage, MirroringLeadsTheReceiverOnTheChosenSide)
{
    quietpocket();
    // Receiver 5 yards short, right of the ball, running straight up the field at half a yard per tick.
    PlayerRec* r = player(0, 1);
    place(r, 3, 5);
    r->facing = 0;
    moving(r, 0, YARD / 2);
    for (uint8_t bits : {0, 1}) {
        PlayerRec* d = defender(4, ASSIGN_cmd(25, 1, bits, 5), 3, 10);
        d->facing = 0;
        ASSIGND_mirrorpath(d);
        int32_t aim = d->work[MAN_AIM];
        EXPECT_LT(PHYS_anglediff(aim, 0), 512) << "the lead keeps him going up the field";
        if (bits)
            EXPECT_TRUE(aim > 0 && aim < 1024) << aim;
        else
            EXPECT_TRUE(aim > 3072) << aim;
    }
}

TEST_F(Coverage, BadZoneBoxesSendTheDefenderToPursuit)
{
    quietpocket();
    for (uint8_t code : {43, 45, 46})
        for (uint8_t box : {13, 14, 255}) {
            SCOPED_TRACE(code * 1000 + box);
            PlayerRec* d = defender(5, ASSIGN_cmd(code, 0, box), 0, 10);
            EXPECT_EQ(d->routines.tick(d), 1);
            EXPECT_EQ(d->queue[1].code, STEP_PURSUE);
        }
}

TEST_F(Coverage, DeepZoneWithNobodyInItSinksToTheSpotDepth)
{
    quietpocket();
    int32_t centre[2];
    ASSIGND_zonecentre(nullptr, 3, centre);
    struct Row {
        int16_t timer150;
        double y;
        int32_t aim, speed;
    };
    // Before the timer of 150: 20 yards beyond the spot at 0.6; after it 15 yards at 0.4.
    const Row rows[] = {{100, 17, 0, SPEED_JOG}, {150, 17, 2048, SPEED_WALK}, {150, 13, 0, SPEED_WALK}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.timer150 * 100 + r.y);
        defencestate.timer150 = r.timer150;
        PlayerRec* d = defender(6, ASSIGN_cmd(43, 0, 3), double(centre[0]) / YARD, r.y);
        EXPECT_EQ(ASSIGND_deepzone(d), 0);
        EXPECT_EQ(d->work[ZONE_AIM], r.aim);
        EXPECT_EQ(d->work[ZONE_SPEED], r.speed);
        // The deep zone moves before its decision: the aim shows in the next update.
        d->runrequest = 0;
        ASSIGND_deepzone(d);
        EXPECT_EQ(d->runrequest, MOVE_BACKPEDAL);
        EXPECT_EQ(d->runheading, r.aim);
        EXPECT_EQ(d->runfacing, 2047);
    }
}

TEST_F(Coverage, ZoneDecisionsWaitForTheirCountdown)
{
    quietpocket();
    struct Row {
        uint8_t code;
        uint8_t awareness;
        int32_t countdown;
    };
    const Row rows[] = {{43, 0, 15}, {43, 255, 0}, {44, 0, 7}, {45, 255, 0}, {46, 96, 4}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code * 1000 + r.awareness);
        PlayerRec* d = defender(6, ASSIGN_cmd(r.code, 0, 9), -15, 5);
        d->ratings.awareness = r.awareness;
        d->routines.tick(d);
        EXPECT_EQ(d->work[ZONE_COUNTDOWN], r.countdown);
        EXPECT_NE(d->work[ZONE_AIM], AIM_NONE);
        d->work[ZONE_AIM] = 1234;
        int decisions = 0;
        for (int i = 0; i < 10; i++) {
            d->routines.tick(d);
            decisions += d->work[ZONE_AIM] != 1234;
            d->work[ZONE_AIM] = 1234;
        }
        // With 2 ticks per update a countdown of C runs out in the (C / 2 + 1)-th update.
        EXPECT_EQ(decisions, 10 / (r.countdown / 2 + 1));
    }
}

TEST_F(Coverage, CurlDefenderWithNobodyHoldsInsideHisOwnSide)
{
    quietpocket();
    ball.spotx = 3 * YARD;
    ASSIGND_buildzones();
    struct Row {
        uint8_t box;
        double holdx;
    };
    // c = 1 yard: the left wide box ends at -7 yards, the right one begins at 9.
    const Row rows[] = {{9, -11}, {11, -11}, {10, 13}, {12, 13}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.box);
        PlayerRec* d = defender(7, ASSIGN_cmd(46, 0, r.box), 0, 2);
        d->work[ZONE_TIME] = 60;
        ASSIGND_curlzone(d);
        EXPECT_EQ(d->work[ZONE_AIM], aimto(d, r.holdx, 5));
        EXPECT_EQ(d->work[ZONE_SPEED], SPEED_WALK);
    }
}

TEST_F(Coverage, CurlSinksWithHisReceiverInTheFirstSixtyTicks)
{
    quietpocket();
    PlayerRec* r = player(0, 1);
    struct Row {
        uint8_t box;
        int32_t vx, vy, aim;
    };
    // Velocity headings: (+1, +1) is 512, (-1, +1) is 3584.
    const Row rows[] = {
        {12, 1000, 1000, 341},           // two thirds of 512
        {11, -1000, 1000, 4096 - 341},   // mirrored for the left sideline
        {12, -1000, 1000, 0},            // moving away from the box: 5 yards straight up
        {11, 1000, 1000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box);
        moving(r, row.vx, row.vy);
        PlayerRec* d = defender(7, ASSIGN_cmd(46, 1, row.box), 0, 5);
        ASSIGND_curlzone(d);
        EXPECT_EQ(d->work[ZONE_AIM], row.aim);
    }
}

TEST_F(Coverage, CurlClosesOnAReceiverAtFullSpeedFacingTheField)
{
    quietpocket();
    PlayerRec* r = player(0, 3);
    place(r, 18, 8);
    r->facing = 0;
    PlayerRec* d = defender(7, ASSIGN_cmd(46, 0, 12), 5, 3);
    d->work[ZONE_TIME] = 60;
    ASSIGND_curlzone(d);
    EXPECT_EQ(d->work[ZONE_SPEED], 65535);
    EXPECT_EQ(d->runfactor, 65535);
    EXPECT_EQ(d->runfacing, 2047);
    // Target: 2.5 yards inside him, 1 yard short of him (8 - 1 = 7 is within spot + 10).
    EXPECT_EQ(d->work[ZONE_AIM], aimto(d, 15.5, 7));
}

TEST_F(Coverage, ZonesPlayAThrowIntoThem)
{
    gamestate.ballcarrier = nullptr;
    ball.state = BALL_FORWARDPASS;
    ball.flightticks = 80;
    ball.targetx = 2 * YARD;
    ball.targety = 12 * YARD;
    gamestate.passtarget = nullptr;
    for (uint8_t code : {43, 44, 45, 46}) {
        SCOPED_TRACE(code);
        PlayerRec* d = defender(8, ASSIGN_cmd(code, 0, 2), 0, 10);
        EXPECT_EQ(d->routines.tick(d), 1);
        EXPECT_EQ(d->queue[1].code, 12);
    }
}

TEST_F(Coverage, ZoneDropRunsToItsPointAndMirrorsWithTheField)
{
    quietpocket();
    PlayFlags |= PLAYFLAG_USERDEFENCE;
    // 5 yards (20 quarter yards) towards +x (direction 32 x 32 = 1024).
    PlayerRec* d = defender(9, ASSIGN_cmd(22, 20, 32), 2, 4, POS_LOLB);
    EXPECT_NEAR(d->work[0], 7 * YARD, 300);
    EXPECT_NEAR(d->work[1], 4 * YARD, 300);
    EXPECT_EQ(d->work[2], 2 * YARD);
    ASSIGND_droprestart(d);
    EXPECT_NEAR(d->work[0], -7 * YARD, 300);
    EXPECT_EQ(d->work[2], -2 * YARD);
    EXPECT_EQ(d->work[3], -4 * YARD);
    // Short of the distance the drop steers to the target; past it, it ends.
    d = defender(9, ASSIGN_cmd(22, 20, 32), 2, 4, POS_LOLB);
    gamestate.ballcarrier = nullptr;
    ball.state = BALL_FORWARDPASS;
    EXPECT_EQ(ASSIGND_drop(d), 0);
    EXPECT_EQ(d->runrequest, MOVE_RUN);
    EXPECT_EQ(d->runheading, 1024);
    place(d, 7.25, 4);
    EXPECT_EQ(ASSIGND_drop(d), 1);
    EXPECT_EQ(d->queue[1].code, 0);
    // More than 2 yards behind the line: pursuit.
    d = defender(9, ASSIGN_cmd(22, 20, 32), 0, -2.5, POS_LOLB);
    EXPECT_EQ(ASSIGND_drop(d), 1);
    EXPECT_EQ(d->queue[1].code, STEP_PURSUE);
}

TEST_F(Coverage, FlatDefenderSquatsJumpsHisManOrHoldsTheFlat)
{
    quietpocket();
    // c = 0: box 9 spans -25..-8 yards and -5.5..8 yards deep, box 10 begins at 8 yards.
    struct Row {
        const char* what;
        uint8_t box;
        double rx, ry, dx, dy, tx, ty;
        int32_t speed;
    };
    const Row rows[] = {
        {"his man at the line beside him: across", 9, -12, 0.5, -14, 5, -12.5, 5, SPEED_JOG},
        {"his man up the flat: on him", 9, -15, 4, -16, 2, -16, 4, SPEED_COVER},
        {"nobody: the left flat", 9, 10, -15, -12, 3, -12, 6, SPEED_WALK},
        {"nobody, left wide box: the left flat", 11, 10, -15, -12, 3, -12, 6, SPEED_WALK},
        {"nobody: the right flat", 10, -10, -15, 12, 3, 12, 6, SPEED_WALK},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        place(player(0, 1), r.rx, r.ry);
        player(0, 1)->facing = 0;
        PlayerRec* d = defender(8, ASSIGN_cmd(45, 1, r.box), r.dx, r.dy);
        ASSIGND_flatzone(d);
        EXPECT_EQ(d->work[ZONE_AIM], aimto(d, r.tx, r.ty));
        EXPECT_EQ(d->work[ZONE_SPEED], r.speed);
    }
}

TEST_F(Coverage, HookDefenderSitsUnderHisReceiver)
{
    quietpocket();
    struct Row {
        const char* what;
        double ry, tx, ty;
        int32_t speed;
    };
    // The hook (direction 0) centred on the defender at (0, 5); his man 3 yards to the right.
    const Row rows[] = {
        {"man 3 yards deeper: 2 yards under him, 1 yard in", 8, 2, 6, SPEED_COVER},
        {"man 2.5 yards deeper: 0.5 yard under him", 7.5, 2, 5.5, SPEED_JOG},
        {"man behind the line: no key, 10 yards deep", -8, 0, 10, SPEED_WALK},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        place(player(0, 1), 3, r.ry);
        player(0, 1)->facing = 0;
        PlayerRec* d = defender(8, ASSIGN_cmd(44, 1, 0), 0, 5);
        EXPECT_EQ(d->work[ZONE_TARGETX], 0);
        ASSIGND_hookzone(d);
        EXPECT_EQ(d->work[ZONE_AIM], aimto(d, r.tx, r.ty));
        EXPECT_EQ(d->work[ZONE_SPEED], r.speed);
    }
}

TEST_F(Coverage, DropEndsWhenALinemanReadsThePitchAwayFromHim)
{
    gamestate.ballcarrier = nullptr;
    ball.state = BALL_PITCH;
    PlayFlags |= PLAYFLAG_READORDER;
    struct Row {
        uint8_t position, hole, distance, direction;
        uint8_t newdistance, newdirection;
    };
    const Row rows[] = {
        {POS_LE, 8, 8, 50, 4, 40},     // facing the run: one yard at direction 40
        {POS_LE, 0, 8, 30, 8, 30},     // already inside
        {POS_RE, 7, 8, 70, 4, 87},
        {POS_RE, 9, 8, 90, 8, 90},
        {POS_RE, 5, 8, 70, 8, 70},     // a run inside: no read
        {POS_DT, 8, 8, 50, 8, 50},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.position * 1000 + r.hole);
        offencedata.hole = r.hole;
        PlayerRec* d = defender(9, ASSIGN_cmd(22, r.distance, r.direction), -3, 1, r.position);
        d->work[4] = 1;   // the read flag
        EXPECT_EQ(ASSIGND_drop(d), 0);
        EXPECT_EQ(d->queue[0].param[0], r.newdistance);
        EXPECT_EQ(d->queue[0].param[1], r.newdirection);
        EXPECT_EQ(d->work[4], 0);
        int32_t v[2] = {d->work[0] - d->body->pos[0], d->work[1] - d->body->pos[1]};
        EXPECT_NEAR(PHYS_veclen(v), r.newdistance * YARD / 4, 64);
    }
}

TEST_F(Coverage, DropShedsABlockerWhoComesAtHisSide)
{
    gamestate.ballcarrier = nullptr;
    ball.state = BALL_PITCH;
    offencedata.hole = 10;
    struct Row {
        double bx, by;
        int16_t actionticks;
        bool sheds;
    };
    // Within 2 yards, short of him and off his facing by more than 56, in his action for more than
    // 25 ticks.
    const Row rows[] = {{-2, 6, 26, true}, {-2, 6, 25, false}, {-3, 6, 26, false}, {-2, 8, 26, false},
                        {1, 6, 26, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bx * 100 + r.by + r.actionticks * 10000);
        // 6 yards at direction 0 from (-3, 5); he has dropped 2 yards and looks back.
        PlayerRec* d = defender(9, ASSIGN_cmd(22, 24, 0), -3, 5, POS_LOLB);
        d->ratings.awareness = 255;
        place(d, -3, 7);
        d->facing = 2048;
        d->actionticks = r.actionticks;
        PlayerRec* o = player(0, 6);
        place(o, r.bx, r.by);
        o->engagedwith = d;
        EXPECT_EQ(ASSIGND_drop(d), 0);
        // A shed pushes its step (48) in front of the drop, whose distance is then about 4 yards.
        const AssignmentCommand* drop = &d->queue[0];
        if (r.sheds) {
            EXPECT_EQ(d->queue[0].code, 48);
            drop = &d->queue[1];
        }
        EXPECT_EQ(drop->code, 22);
        EXPECT_NEAR(drop->param[0], r.sheds ? 16 : 24, 1);
        o->engagedwith = nullptr;
        ASSIGN_clear(d);
    }
}

TEST_F(Coverage, WithTwoDeepZonesTheHookFollowsASeamRunner)
{
    quietpocket();
    std::array<MkScript, 11> scripts{};
    scripts[0] = {{43, 0, 0, 0}};
    scripts[5] = {{22, 8, 0, 0}, {43, 0, 1, 0}};
    scripts[8] = {{44, 1, 0, 0}};
    book1 = MKPB_buildbook(book({slot(0)}, {play(0, 1, scripts)}));
    hand(1, book1);
    call(1, 0, 0);
    ASSERT_EQ(ASSIGND_countdeepzones(), 2);
    PlayerRec* r = player(0, 1);
    place(r, 2, 8);
    moving(r, 0, 40000);
    PlayerRec* d = defender(8, ASSIGN_cmd(44, 1, 0), 0, 5);
    ASSIGND_hookzone(d);
    EXPECT_EQ(d->work[ZONE_FOLLOWED], 2);
    EXPECT_EQ(d->work[ZONE_AIM], aimto(d, 1, 7));   // 1 yard inside him, 1 yard under him
    EXPECT_EQ(d->work[ZONE_SPEED], SPEED_FULL);
    // He stops running: the hook lets him go and settles 1 yard up the field.
    moving(r, 0, 0);
    d->work[ZONE_COUNTDOWN] = -1;
    ASSIGND_hookzone(d);
    EXPECT_EQ(d->work[ZONE_FOLLOWED], 0);
    EXPECT_EQ(d->work[ZONE_AIM], 0);
    EXPECT_EQ(d->work[ZONE_SPEED], SPEED_WALK);
}

TEST(CoverageTimes, TimeToReachIsInSecondsSixteenDotSixteen)
{
    // Speed rating s covers (25 s + 22531) << 8 field units a second.
    struct Row {
        int16_t speed;
        double seconds;
    };
    const Row rows[] = {{0, 5.0 * YARD / (22531 * 256.0)}, {255, 5.0 * YARD / (28906 * 256.0)}};
    PlayerRec p{};
    const int32_t v[2] = {0, 5 * YARD};
    for (const Row& r : rows) {
        p.ratings.speed = r.speed;
        EXPECT_NEAR(ASSIGND_timetoreach(&p, v) / 65536.0, r.seconds, 0.01) << r.speed;
    }
    // An adjusted rating far below 0 still gives a time: a very long one.
    p.ratings.speed = -2000;
    EXPECT_GT(ASSIGND_timetoreach(&p, v), 1000 * 65536);
}
}  // namespace
