/*
 * Drives a defender's steps one update at a time and checks what they ask for: pursuit and its
 * dive, leap, bite and jam, the walk to his spot before the snap, and the steps that end with an
 * action or a landing. A test places the figures, gives a step, runs updates and then reads the
 * run request, the heading and the front of the step queue. Headings run 4096 to a turn: 0 is +y,
 * 1024 is +x, 2048 is -y, back towards the offence. Bodies are placed by hand throughout; only the
 * last test lets the whole player update move them. Ball, play flags and orders are globals, so
 * their values are set before the update that reads them.
 */
#include "assign/defence.h"

#include "assign/assign.h"
#include "assign/offence.h"
#include "assign/playbook_fixture.h"
#include "league/penalties.h"
#include "match/physics.h"
#include "match/player_fixture.h"

namespace {

using namespace playfixture;

// d is slot 3 of side 1 and c is slot 1 of side 0, with the ball's spot at the origin. No ball
// carrier is chosen here; a test that needs one names c itself, and must do so before pursue().
class Pursuit : public PlayStateTest {
protected:
    Pursuit() : PlayStateTest(1) {}
    void SetUp() override
    {
        PlayStateTest::SetUp();
        ball.spotx = 0;
        ball.spoty = 0;
        d = player(1, 3);
        c = player(0, 1);
    }
    // Clears the queue first, so the given step is at the front whatever the last case left there.
    // The current player is named just for the call and is null afterwards, which is also how
    // tests that call the ASSIGND functions directly find it.
    void give(PlayerRec* p, AssignmentCommand command)
    {
        ASSIGN_clear(p);
        gamestate.currentplayer = p;
        ASSIGN_give(p, command);
        gamestate.currentplayer = nullptr;
    }
    void update(PlayerRec* p)
    {
        // Zeroed so that a request seen afterwards was made by this very update and is not left
        // over from an earlier one.
        p->runrequest = 0;
        gamestate.currentplayer = p;
        ASSIGN_update(p);
        gamestate.currentplayer = nullptr;
    }
    // A fresh pursuit whose start delay has run out while nobody carried the ball.
    void pursue()
    {
        // The carrier is taken away while the eight updates (16 ticks at 2 a step) use up the
        // delay, so no tackle at him can be drawn early. He is put back at the end, and the next
        // update is the first that sees him.
        PlayerRec* carrier = gamestate.ballcarrier;
        gamestate.ballcarrier = nullptr;
        give(d, ASSIGN_cmd(STEP_PURSUE));
        for (int i = 0; i < 8; i++)
            update(d);
        gamestate.ballcarrier = carrier;
    }
    static void velocity(PlayerRec* p, double xyards, double yyards)
    {
        p->body->vel[0] = int32_t(xyards * YARD);
        p->body->vel[1] = int32_t(yyards * YARD);
    }
    // The heading from where p stands now to a point given in yards, cut to 12 bits as headings
    // are. It must be worked out before p is placed anywhere else.
    static uint16_t headingto(const PlayerRec* p, double xyards, double yyards)
    {
        int32_t v[2] = {int32_t(xyards * YARD) - p->body->pos[0], int32_t(yyards * YARD) - p->body->pos[1]};
        return uint16_t(PHYS_vectoangle(v) & 0xFFF);
    }
    PlayerRec* d = nullptr;
    PlayerRec* c = nullptr;
    // hand() takes a pointer into this vector, so the bytes are a member and stay alive to the end
    // of the test. Assigning a new book can move them, so hand() has to follow each rebuild.
    Bytes book1;
};

TEST_F(Pursuit, APursuerReaimsByHisAwareness)
{
    // With 2 ticks a step: awareness below 128 re-aims at every second step, 128 or more at every step.
    struct Case {
        uint8_t awareness;
        int reaims;   // in 8 steps while the carrier moves a yard sideways each step
    } cases[] = {{0, 4}, {127, 4}, {128, 8}, {255, 8}};
    // Named before pursue(), which saves the current carrier and restores that same one.
    gamestate.ballcarrier = c;
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.awareness));
        d->ratings.awareness = k.awareness;
        place(d, 0, 10);
        place(c, 0, 0);
        velocity(c, 0, 0);
        pursue();
        int reaims = 0;
        uint16_t last = d->runheading;
        // The carrier stands at a new x each step while the defender stays at (0, 10), so each new
        // aim gives a new heading and a step without one repeats the last. Counting the changes
        // counts the aims: 4 in 8 steps for awareness 127, 8 for 128.
        for (int i = 1; i <= 8; i++) {
            place(c, i, 0);
            update(d);
            ASSERT_EQ(ASSIGN_current(d), STEP_PURSUE);
            ASSERT_EQ(d->runrequest, MOVE_RUN);
            reaims += d->runheading != last;
            last = d->runheading;
        }
        EXPECT_EQ(reaims, k.reaims);
    }
}

// A side 0 figure given the pursuit is told apart by his offence flag. A dead ball turns him to
// blocking unless it has been touched, while a punt does so only once possession has changed. What
// is checked is that the pursuit has left the front of the queue, not which step replaced it.
TEST_F(Pursuit, AFigureOfTheOffenceTurnsToBlockingAtItsReaim)
{
    struct Case {
        int16_t ballstate;
        uint32_t flags;
        bool blocks;
    } cases[] = {
        {BALL_DEAD, 0, true},
        {BALL_DEAD, PLAYFLAG_BALLTOUCHED, false},
        {BALL_PUNT, 0, false},
        {BALL_PUNT, PLAYFLAG_POSSCHANGED, true},
    };
    PlayerRec* o = player(0, 6);
    o->flags |= PLAYERFLAG_OFFENCE;
    place(o, 0, 10);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.ballstate << " " << k.flags);
        ball.state = k.ballstate;
        PlayFlags = PLAYFLAG_BALLLIVE | k.flags;
        give(o, ASSIGN_cmd(STEP_PURSUE));
        update(o);
        EXPECT_EQ(ASSIGN_current(o) != STEP_PURSUE, k.blocks);
    }
}

TEST_F(Pursuit, TheLeadGoesToTheSideTheCarrierRunsAndNoneAlongTheLineOfSight)
{
    gamestate.ballcarrier = c;
    // At 128 or more he aims at every step, so the single update after the velocity is set is sure
    // to show the new aim.
    d->ratings.awareness = 255;
    d->ratings.speed = 200;
    // From (0, 10) to the carrier at the origin is heading 2048. A runner towards +x must give
    // less than that but more than 1024, so the aim is ahead of him and still downfield; towards
    // -x the range is mirrored above 2048.
    struct Case {
        double vx, vy;
        int low, high;   // the pursuer's heading
    } cases[] = {
        {0, 0.1, 2048, 2048},     // straight at him
        {0, -0.1, 2048, 2048},    // straight away: no sideways lead
        {0, 0.25, 2048, 2048},    // faster than the pursuer, either way
        {0, -0.25, 2048, 2048},
        {0.1, 0, 1025, 2047},     // towards +x: aims ahead of him on that side
        {-0.1, 0, 2049, 3071},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.vx << " " << k.vy);
        place(d, 0, 10);
        place(c, 0, 0);
        // The carrier stands still through the start delay and gets his velocity only for the one
        // measured update.
        velocity(c, 0, 0);
        pursue();
        velocity(c, k.vx, k.vy);
        update(d);
        ASSERT_EQ(d->runrequest, MOVE_RUN);
        EXPECT_GE(d->runheading, k.low);
        EXPECT_LE(d->runheading, k.high);
    }
    // The lead beats the straight line: aiming ahead closes on a sideways runner.
    place(c, 0, 0);
    // The defender still stands at (0, 10) in the pursuit of the last row, so one more update is
    // enough. 200 units are about 17.6 degrees, which over 10 yards puts the aim more than 3 yards
    // ahead of the runner.
    velocity(c, 0.1, 0);
    update(d);
    EXPECT_LT(d->runheading, 2048 - 200);
}

TEST_F(Pursuit, TheTargetStaysInsideTheSidelinesAndShortOfTheGoalLine)
{
    // First row: from y = 45 at 0.25 a tick the goal line at 50 is reached in 20 ticks, and the
    // aim stops there. Second row: x goes from 20 to the sideline at 25 in 25 ticks, where y is
    // 12.5; after 100 ticks y would be 20, and the mean of the two is 16.25.
    gamestate.ballcarrier = c;
    d->ratings.awareness = 255;
    struct Case {
        double dx, dy, cx, cy, vx, vy;
        double tx, ty;   // where the pursuer aims
    } cases[] = {
        {-10, 40, 0, 45, 0, 0.25, 0, 50},    // the carrier's path crosses the goal line at x = 0
        {10, 5, 20, 10, 0.2, 0.1, 25, 16.25},  // the sideline at y = 12.5, averaged with 20 after 100 ticks
    };
    // The expected point of the second row rests on this rating: the look ahead is then 100 ticks,
    // and a quicker pursuer could meet the carrier sooner and aim elsewhere.
    d->ratings.speed = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dx);
        place(d, k.dx, k.dy);
        place(c, k.cx, k.cy);
        velocity(c, 0, 0);
        pursue();
        velocity(c, k.vx, k.vy);
        update(d);
        ASSERT_EQ(d->runrequest, MOVE_RUN);
        // 4 units of 4096 are about a third of a degree, room for the rounding of the whole-number
        // vectors.
        EXPECT_NEAR(d->runheading, headingto(d, k.tx, k.ty), 4);
    }
}

// The carrier stands at (0, 20) and the three places are all about 1.5 yards from him, so distance
// plays no part in the differing odds; only the side he is approached from and the sideways offset
// do.
TEST_F(Pursuit, ADefenderNearTheCarrierDivesOnTwoOfTenSixteenOrTwenty)
{
    gamestate.ballcarrier = c;
    place(c, 0, 20);
    struct Case {
        double x, y;
        double chance;
    } cases[] = {
        {0.3, 18.5, 2.0 / 10},   // behind him, within the band
        {1.2, 19.2, 2.0 / 16},   // behind him, wide of the band
        {0, 21.5, 2.0 / 20},     // in front of him
    };
    const int trials = 2000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.chance);
        int dives = 0;
        // Each trial needs a fresh pursuit, because a dive replaces the step at the front of the
        // queue.
        for (int i = 0; i < trials; i++) {
            place(d, k.x, k.y);
            velocity(c, 0, 0);
            pursue();
            // Read after pursue(), so that draws made while the step starts and waits are not
            // counted with the tackle's own.
            uint32_t before = RAND_drawcount();
            update(d);
            ASSERT_EQ(RAND_drawcount() - before, 1u);   // within 2 yards: always qualified, one draw
            dives += ASSIGN_current(d) == STEP_DIVE;
        }
        // At 2000 trials the spread of a 0.2 rate is about 0.009, so 0.025 leaves nearly three
        // times that.
        EXPECT_NEAR(double(dives) / trials, k.chance, 0.025);
    }
}

// The defender stands where the dive test above sees a draw at every update. Here each row has one
// reason to hold back, and not even the draw may be made, so a change that draws first and tests
// afterwards fails this.
TEST_F(Pursuit, NoTackleIsTriedWhileTheClockIsHeldTheStartDelayRunsOrTheCarrierIsWrapped)
{
    gamestate.ballcarrier = c;
    place(c, 0, 20);
    place(d, 0.3, 18.5);
    struct Case {
        int16_t stopcount;
        bool fresh;         // the start delay has not run out
        uint8_t carrierstep;
    } cases[] = {{1, false, 0}, {0, true, 0}, {0, false, STEP_WRAPCARRIER}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.stopcount << k.fresh << int(k.carrierstep));
        clockstopcount = k.stopcount;
        // Written straight into the carrier's queue, as he is never updated here. Code 0 marks an
        // empty queue.
        c->queue[0] = ASSIGN_cmd(k.carrierstep);
        if (k.fresh)
            give(d, ASSIGN_cmd(STEP_PURSUE));
        else
            pursue();
        uint32_t before = RAND_drawcount();
        // Three updates are 6 ticks, still within the delay of the fresh row.
        for (int i = 0; i < 3; i++)
            update(d);
        EXPECT_EQ(RAND_drawcount(), before);
        EXPECT_EQ(ASSIGN_current(d), STEP_PURSUE);
    }
    // A global that later tests read too, so it goes back to a running clock.
    clockstopcount = 0;
}

// The juke's work word that is 0 on its first leg.
constexpr int JUKEPHASE = 3;

// The defender stands 2 yards beyond the carrier, who moves towards +x. The base set-up has to
// come first, since it fills in both pointers.
class Bite : public Pursuit {
protected:
    void SetUp() override
    {
        Pursuit::SetUp();
        gamestate.ballcarrier = c;
        place(c, 0, 10);
        place(d, 0, 12);
        velocity(c, 0.1, 0);
    }
    // Bites out of n checks at 2 yards.
    int bites(int n)
    {
        int count = 0;
        for (int i = 0; i < n; i++) {
            // The flag stays set once he bites, so it is cleared before each check; otherwise one
            // bite would count for all that follow.
            d->flags &= uint16_t(~PLAYERFLAG_BITE);
            ASSIGND_bite(d, 2 * YARD);
            count += (d->flags & PLAYERFLAG_BITE) != 0;
        }
        return count;
    }
};

// The chance halves in whole numbers: 70, then 35, then 17 out of 100 for the third juke. A
// counter of 0 counts as the first juke, and by 32 or 40 nothing is left of it.
TEST_F(Bite, TheJukeBiteHalvesWithEachJukeAndStaysDefinedOutsideOneToThirtyTwo)
{
    c->queue[0] = ASSIGN_cmd(57);
    c->work[JUKEPHASE] = 0;
    c->ratings.agility = 200;
    d->ratings.awareness = 0;   // a chance of 70 out of 100 for the first juke
    struct Case {
        uint8_t jukes;
        double rate;
    } cases[] = {{0, 0.70}, {1, 0.70}, {2, 0.35}, {3, 0.17}, {32, 0}, {40, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.jukes));
        offencedata.jukecounter = k.jukes;
        EXPECT_NEAR(bites(1000) / 1000.0, k.rate, 0.04);
    }
    // The defender short of the carrier, a slow carrier or a juke under way gives no bite.
    offencedata.jukecounter = 1;
    // One condition is spoilt at a time and put back before the next. The chance would otherwise
    // be 70 in 100, so no bite in 100 checks cannot be luck.
    c->ratings.agility = 153;
    EXPECT_EQ(bites(100), 0);
    c->ratings.agility = 200;
    c->work[JUKEPHASE] = 1;
    EXPECT_EQ(bites(100), 0);
    c->work[JUKEPHASE] = 0;
    place(d, 0, 8);
    EXPECT_EQ(bites(100), 0);
}

TEST_F(Bite, AJukeBiteRunsAtThePointAheadOfTheCarrierUntilItsTimeIsOut)
{
    c->queue[0] = ASSIGN_cmd(57);
    c->work[JUKEPHASE] = 0;
    c->ratings.agility = 255;   // (100 - 60) x 12 / 40 = 12 ticks plus a draw below 6
    d->ratings.awareness = 0;
    offencedata.jukecounter = 1;
    // The bite is acted on by the pursuit step, so he must be in it before the updates below.
    give(d, ASSIGN_cmd(STEP_PURSUE));
    while (!(d->flags & PLAYERFLAG_BITE))
        ASSIGND_bite(d, 2 * YARD);
    // The bite word holds its time in ticks in the low 16 bits and its kind in the 8 bits above;
    // the juke's kind is 11.
    int32_t ticks = int16_t(d->bite & 0xFFFF);
    EXPECT_EQ((d->bite >> 16) & 0xFF, 11);
    EXPECT_GE(ticks, 12);
    EXPECT_LE(ticks, 17);
    int steps = 0;
    // 17 ticks at most take 9 updates, so the limit of 20 is reached only by a bite that does not
    // end.
    while ((d->flags & PLAYERFLAG_BITE) && steps < 20) {
        update(d);
        if (d->flags & PLAYERFLAG_BITE) {
            EXPECT_EQ(d->runrequest, MOVE_RUN);
            // The point is 2.5 yards to the +x side of the carrier at (0, 10), the way he is
            // moving.
            EXPECT_EQ(d->runheading, headingto(d, 2.5, 10));
        }
        steps++;
    }
    // Each update takes 2 ticks and the bite lasts until the time falls below zero: 12 ticks leave
    // 0 after six updates and end at the seventh, and so do 13.
    EXPECT_EQ(steps, ticks / 2 + 1);
    // The bite ends at once when the carrier stops juking.
    ASSIGND_setbite(d, 11, 30);
    c->queue[0] = ASSIGN_cmd(9);
    update(d);
    EXPECT_FALSE(d->flags & PLAYERFLAG_BITE);
}

TEST_F(Bite, ATimedBiteFollowsItsKindAndEndsOnABadOne)
{
    // Offence slot 4 is put level with the defender at (0, 12), so running at him is heading 1024.
    place(player(0, 4), 6, 12);
    // Kind 4 runs at the offence player of that slot and kind 12 straight on along the defender's
    // own facing. The juke's kind 11 is not handled by this function, and it ends at once like the
    // numbers past 12.
    struct Case {
        int kind;
        bool runs;
        uint16_t heading;
    } cases[] = {{4, true, 1024}, {12, true, 300}, {11, false, 0}, {13, false, 0}, {200, false, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        d->facing = 300;
        // Cleared by hand because the function is called directly and not through update().
        d->runrequest = 0;
        ASSIGND_setbite(d, k.kind, 6);
        ASSIGND_timedbite(d);
        EXPECT_EQ((d->flags & PLAYERFLAG_BITE) != 0, k.runs);
        EXPECT_EQ(d->runrequest, k.runs ? MOVE_RUN : 0);
        if (k.runs) {
            EXPECT_EQ(d->runheading, k.heading);
        }
    }
}

// Points d at slot 8 instead of the base's slot 3, after the base set-up that would overwrite it.
// The receiver is half a yard to the side and has not yet come level with him.
class Jam : public Pursuit {
protected:
    void SetUp() override
    {
        Pursuit::SetUp();
        r = player(0, 3);
        d = player(1, 8);
        place(d, 0, 1);
        place(r, 0.5, 0);
    }
    PlayerRec* r = nullptr;
};

TEST_F(Jam, AWonJamHoldsTheReceiverEighteenToThirtySixTicks)
{
    // A receiver far weaker than the defender: every draw below 76 wins.
    r->ratings.acceleration = r->ratings.speed = 0;
    r->ratings.strength = 0;
    d->ratings.acceleration = d->ratings.speed = 255;
    d->ratings.strength = 255;
    int shortest = 1000, longest = 0, won = 0;
    for (int i = 0; i < 400; i++) {
        // Set again for each try, since a won jam cuts the receiver's velocity to an eighth.
        velocity(r, 0, 0.1);
        give(d, ASSIGN_cmd(64, 3, 0));
        update(d);
        // work[1] is nonzero once the jam is won; lost tries are left out of both the count and
        // the lengths.
        if (ASSIGN_current(d) != 64 || !d->work[1])
            continue;
        won++;
        EXPECT_EQ(r->body->vel[1], int32_t(0.1 * YARD) / 8);
        int ticks = 0;
        // The update that won the jam is not counted. The limit of 100 ticks keeps a jam that
        // never ends from hanging the test.
        while (ASSIGN_current(d) == 64 && ticks < 100) {
            update(d);
            ticks += frameticks;
        }
        shortest = std::min(shortest, ticks);
        longest = std::max(longest, ticks);
    }
    EXPECT_NEAR(won / 400.0, 0.76, 0.06);
    // About 300 of the 400 tries are won, enough for both ends of the range to be expected, so the
    // limits are checked exactly.
    EXPECT_EQ(shortest, 18);
    EXPECT_EQ(longest, 36);
}

TEST_F(Jam, AJamEndsOnABadSlotAWideReceiverOrOneThatGotPast)
{
    // Slots run from 0 to 10, so 11 and 0xFF name nobody. The other rows use the real receiver:
    // too wide at 4.6 yards, past the defender's y of 1 at 1.5, and at last short of him and
    // close, the one case that goes on.
    struct Case {
        uint8_t slot;
        double rx, ry;
    } cases[] = {{11, 0.5, 0}, {0xFF, 0.5, 0}, {3, 4.6, 0}, {3, 0, 1.5}, {3, 0.5, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.slot) << " " << k.rx << " " << k.ry);
        place(r, k.rx, k.ry);
        give(d, ASSIGN_cmd(64, k.slot, 0));
        update(d);
        bool over = ASSIGN_current(d) != 64;
        EXPECT_EQ(over, !(k.slot == 3 && k.ry == -1));
    }
    // An engaged jam lets the receiver go slowed when he gets past.
    place(r, 0.5, 0);
    give(d, ASSIGN_cmd(64, 3, 0));
    // Marks the jam as won without the draw, so the release on getting past can be tested by
    // itself.
    d->work[1] = 1;
    d->work[0] = 30;
    place(r, 0.5, 1.5);
    velocity(r, 0, 0.32);
    update(d);
    EXPECT_NE(ASSIGN_current(d), 64);
    // A receiver who breaks away keeps a sixteenth of his velocity, against the eighth left to him
    // when the jam is won.
    EXPECT_EQ(r->body->vel[1], int32_t(0.32 * YARD) / 16);
}

TEST_F(Pursuit, TheEarlyJumpDrawsItsSecondDrawOnlyWithThePenaltyOn)
{
    d->action = ACT_STANCE2;
    // The level is a setting outside the fixture, so it is saved here and restored after the rows.
    int32_t saved = PEN_level(7);
    // The match's penalty allowance gates the second draw as the penalty level does.
    struct Row {
        int level, allowance;
        uint32_t draws;
    };
    // The second draw needs both a level above 0 and an allowance above 0: only the row 5, 1 has
    // them.
    for (const Row& r : {Row{0, 1, 1}, Row{5, 1, 2}, Row{5, 0, 1}, Row{5, -1, 1}}) {
        PEN_setlevel(7, r.level);
        penaltyallowance = int16_t(r.allowance);
        uint32_t before = RAND_drawcount();
        ASSIGND_rushreact(d);
        EXPECT_EQ(RAND_drawcount() - before, r.draws) << r.level << " " << r.allowance;
    }
    penaltyallowance = 1;
    PEN_setlevel(7, saved);
    // A defender taken over by a user makes no draw at all, even with the level and allowance put
    // back.
    d->flags |= PLAYERFLAG_USERTAKEN;
    uint32_t before = RAND_drawcount();
    ASSIGND_rushreact(d);
    EXPECT_EQ(RAND_drawcount(), before);
}

TEST_F(Pursuit, TheLaneIsClearWhenNobodyShortOfHimStandsWithinAYardSideways)
{
    place(d, 0, 5);
    PlayerRec* o = player(1, 6);
    // Both limits are open: exactly 1.0 yard to the side is clear, and so is a man level with him
    // at y = 5. Only a smaller y counts as short of him.
    struct Case {
        double x, y;
        bool clear;
    } cases[] = {{0.9, 3, false}, {-0.9, 3, false}, {1.0, 3, true}, {0, 6, true}, {0, 5, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << " " << k.y);
        place(o, k.x, k.y);
        EXPECT_EQ(ASSIGND_clearlane(d), k.clear);
    }
}

TEST_F(Pursuit, TheWalkToTheSpotStopsOnItOrSteersThere)
{
    ball.spoty = 0;
    // The vector runs from the defender to his spot. Answer 1 means he has arrived and 0 that he
    // is still on his way. He turns to face his way at full speed only when he follows a man and
    // the aim argument is true; otherwise he jogs facing 2048.
    struct Case {
        double vx, vy;
        int32_t action;
        uint8_t p1, p2;
        bool aim;
        int16_t answer;
        uint8_t mode;
        uint16_t facing;
        int32_t factor;
    } cases[] = {
        {0.1, 0, ACT_STANCE2, 0, 0xFF, true, 1, 0, 0, 0},               // there, already in his stance
        {3, 0, 9, 0, 3, true, 0, MOVE_BACKPEDAL, 1024, SPEED_FULL},        // following a man: faces the way
        {3, 0, 9, 0, 0xFF, true, 0, MOVE_BACKPEDAL, 2048, SPEED_JOG},      // to his spot: faces the offence
        {0, 3, 9, 1, 3, false, 0, MOVE_BACKPEDAL, 2048, SPEED_JOG},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.vx << " " << int(k.p2));
        place(d, 0, 5);
        d->action = k.action;
        d->runrequest = 0;
        // Set for each row because the walk clears it, which is what the last check looks for.
        d->body->flags |= BODY_COLLIDES;
        ASSIGN_clear(d);
        d->queue[0] = ASSIGN_cmd(STEP_ALIGN, k.p1, k.p2);
        int32_t v[2] = {int32_t(k.vx * YARD), int32_t(k.vy * YARD)};
        EXPECT_EQ(ASSIGND_walktospot(d, v, false, k.aim), k.answer);
        EXPECT_EQ(d->runrequest, k.mode);
        if (k.mode) {
            EXPECT_EQ(d->runfacing, k.facing);
            EXPECT_EQ(d->runfactor, k.factor);
            EXPECT_FALSE(d->body->flags & BODY_COLLIDES);   // beyond the ball without the keep flag
        }
    }
    // Close to the spot but not in his stance: put on it, stopped, the stance facing the offence pushed.
    place(d, 0, 5);
    d->action = ACT_IDLE;
    velocity(d, 0.05, -0.05);
    ASSIGN_clear(d);
    d->queue[0] = ASSIGN_cmd(STEP_ALIGN, 0, 0xFF);
    int32_t v[2] = {YARD / 16, 0};
    // The short rest of the way is closed by moving the body itself, so it ends exactly on the
    // spot. The stance goes in front and the alignment stays behind it, to be resumed later.
    EXPECT_EQ(ASSIGND_walktospot(d, v, true, true), 1);
    EXPECT_EQ(d->body->pos[0], YARD / 16);
    EXPECT_EQ(d->body->vel[0], 0);
    EXPECT_EQ(d->body->vel[1], 0);
    EXPECT_EQ(ASSIGN_current(d), STEP_STANCE);
    EXPECT_EQ(d->queue[1].code, STEP_ALIGN);
    EXPECT_EQ(d->facing, 2048);
    // The target is never beyond 59 yards.
    place(d, 0, 58);
    // From 58 the target of 68 is cut to 59, so he still walks one yard along heading 0. Standing
    // on 59 already, nothing is left of the way and he counts as there.
    int32_t far[2] = {0, 10 * YARD};
    ASSIGND_walktospot(d, far, true, false);
    EXPECT_EQ(d->runheading, 0);
    place(d, 0, 59);
    EXPECT_EQ(ASSIGND_walktospot(d, far, true, false), 1);
}

TEST_F(Pursuit, ADefenderWalksToHisSpotTheFlipMirrorsItAndHeTakesHisStance)
{
    // Placements are in sixteenths of a yard from the ball. Slot 3 gets (48 - 80) / 16 = -2 across
    // and 6 deep; slot 6 gets 1 across and 9 deep, which the flip mirrors to -1.
    MkSlot s = slot(1);
    for (int k = 0; k < 11; ++k)
        s.placement[k] = MKPB_placement(k * 16 - 80, 16 * (3 + k), 1, 0);
    book1 = MKPB_buildbook(book({s}, {}));
    hand(1, book1);
    TEAM_game1()->playslot = 0;
    ball.spotx = 2 * YARD;
    ball.spoty = 10 * YARD;
    struct Case {
        uint8_t flip;
        double x, y;   // slot 3's spot, or slot 6's mirrored
    } cases[] = {{0, 2 - 2, 10 + 6}, {1, 2 - 1, 10 + 9}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.flip));
        defenceorders.strongflip = k.flip;
        place(d, -10, 30);
        velocity(d, 0, 0);
        ASSIGN_clear(d);
        d->queue[0] = ASSIGN_cmd(STEP_ALIGN, 0, 0xFF);
        // A second alignment waits in the queue to show that arriving marks every queued one as
        // placed, not just the current one.
        d->queue[1] = ASSIGN_cmd(STEP_ALIGN, 1, 0xFF);
        EXPECT_EQ(ASSIGND_alignplace(d), 0);
        EXPECT_EQ(d->runheading, headingto(d, k.x, k.y));
        place(d, k.x, k.y);
        EXPECT_EQ(ASSIGND_alignplace(d), 1);
        int aligns = 0;   // placed: every queued alignment step says so
        for (int i = 0; i < ASSIGN_QUEUESIZE && d->queue[i].code; i++)
            if (d->queue[i].code == STEP_ALIGN) {
                aligns++;
                EXPECT_EQ(d->queue[i].param[0], 0xFF);
            }
        EXPECT_EQ(aligns, 2);
    }
    defenceorders.strongflip = 0;
    // Placed, he only turns to face the offence.
    struct Turn {
        // Anything from 1280 up to 2815 counts as facing the offence: 768 either way from 2048,
        // with the lower end included and the upper end, 2816, not.
        uint16_t facing;
        bool turns;
    } turns[] = {{2048, false}, {1280, false}, {2815, false}, {1279, true}, {2816, true}, {0, true}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.facing);
        ASSIGN_clear(d);
        d->queue[0] = ASSIGN_cmd(STEP_ALIGN, 0xFF, 0xFF);
        d->facing = t.facing;
        EXPECT_EQ(ASSIGND_alignplace(d), 1);
        EXPECT_EQ(ASSIGN_current(d) != STEP_ALIGN, t.turns);
    }
}

// The lunge (31) ends with half its velocity, 0.1 yards down to 0.05, and a negative speed rating
// comes back as 0. The shed (48) leaves both as they were.
TEST_F(Pursuit, TheLungeAndTheShedEndWithTheirActionAndTheLungeGivesItsSpeedBack)
{
    struct Case {
        uint8_t code;
        int16_t speed, after;
        int32_t vel;
    } cases[] = {{31, 100, 100, YARD / 20}, {31, -50, 0, YARD / 20}, {48, 100, 100, YARD / 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.code));
        d->ratings.speed = k.speed;
        velocity(d, 0.1, 0);
        give(d, ASSIGN_cmd(k.code, 64));
        ASSERT_EQ(ASSIGN_current(d), k.code);
        EXPECT_TRUE(d->flags & PLAYERFLAG_OUTOFPLAY);
        // A pending action holds the step where it is; taking the flag away stands for the
        // action's end, and the next update finishes the step and clears its flags.
        d->body->flags |= OBJF_ACTIONPENDING;
        update(d);
        EXPECT_EQ(ASSIGN_current(d), k.code);
        EXPECT_EQ(d->runheading, 1024);
        d->body->flags &= ~OBJF_ACTIONPENDING;
        update(d);
        EXPECT_NE(ASSIGN_current(d), k.code);
        EXPECT_FALSE(d->flags & PLAYERFLAG_OUTOFPLAY);
        EXPECT_FALSE(d->body->flags & BODY_SPECIALMOVE);
        EXPECT_EQ(d->ratings.speed, k.after);
        EXPECT_EQ(d->body->vel[0], k.vel);
    }
}

}  // namespace

namespace {

// With the ball at (0, 10), slot 3's spot 2 yards to the left and 1 yard off is (-2, 11), the
// point the tests below look for. The play flags are set last, since the base set-up prepares a
// play of its own.
class Alignment : public Pursuit {
protected:
    void SetUp() override
    {
        Pursuit::SetUp();
        // Slot k's spot: k - 5 yards across, (k + 3) yards deep; slot 3 stands 1 yard off the ball.
        MkSlot s = slot(1);
        for (int k = 0; k < 11; ++k)
            s.placement[k] = MKPB_placement(k * 16 - 80, k == 3 ? 16 : 16 * (3 + k), 1, 0);
        book1 = MKPB_buildbook(book({s}, {}));
        hand(1, book1);
        TEAM_game1()->playslot = 0;
        ball.spotx = 0;
        ball.spoty = 10 * YARD;
        PlayFlags = PLAYFLAG_PRESNAP;
    }
};

TEST_F(Alignment, BeforeTheSnapADefenderWalksToHisSpotAndSettlesInHisStance)
{
    place(d, -10, 30);
    velocity(d, 0, 0);
    d->action = ACT_IDLE;
    give(d, ASSIGN_cmd(STEP_ALIGN, 0, 0xFF));
    // Standing still he waits out the 4 ticks of his timer, then walks, facing the offence.
    update(d);
    update(d);
    EXPECT_EQ(d->runrequest, 0);
    update(d);
    EXPECT_EQ(d->runrequest, MOVE_BACKPEDAL);
    EXPECT_EQ(d->runheading, headingto(d, -2, 11));
    EXPECT_EQ(d->runfacing, 2048);
    EXPECT_EQ(d->runfactor, SPEED_JOG);
    // On his spot he is placed: stopped on it, the stance facing the offence before his alignment,
    // which now knows him placed.
    place(d, -2.05, 11);
    velocity(d, 0, 0);
    for (int i = 0; i < 4; i++)
        update(d);
    ASSERT_EQ(ASSIGN_current(d), STEP_STANCE);
    EXPECT_EQ(d->queue[0].param[1], 8);
    EXPECT_EQ(d->queue[0].param[2], 64);
    EXPECT_EQ(d->facing, 2048);
    EXPECT_EQ(d->body->pos[0], -2 * YARD);
    EXPECT_EQ(d->body->pos[1], 11 * YARD);
    ASSERT_EQ(d->queue[1].code, STEP_ALIGN);
    EXPECT_EQ(d->queue[1].param[0], 0xFF);
    // In his stance he stays placed and stays in the step.
    ASSIGN_pop(d);
    ASSIGN_start(d);
    d->action = ACT_STANCE2;
    for (int i = 0; i < 5; i++) {
        update(d);
        EXPECT_EQ(ASSIGN_current(d), STEP_ALIGN);
        EXPECT_EQ(d->runrequest, 0);
    }
}

// Entry 2 leads through the man table to offence slot 4 at x = 6, and he walks across to him. The
// other entries give no receiver, so he keeps his own x of -8 and changes only his depth to 11.
TEST_F(Alignment, AManEntryOutsideTheTableGivesNoReceiverOffset)
{
    sidestate[offenceside] = 1;   // the offence has called its play
    place(player(0, 4), 6, 10);
    defenceorders.man[2] = 4;
    struct Case {
        uint8_t entry;
        double x;   // where he walks across
    } cases[] = {{2, 6}, {0, -8}, {6, -8}, {0xFE, -8}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.entry));
        place(d, -8, 30);
        ASSIGN_clear(d);
        d->queue[0] = ASSIGN_cmd(STEP_ALIGN, 0, k.entry);
        EXPECT_EQ(ASSIGND_alignplace(d), 0);
        EXPECT_EQ(d->runheading, headingto(d, k.x, 11));
    }
    sidestate[offenceside] = 0;
}

// The first call, before the offence has called, stores his depth of 16 - 10 = 6 yards in the step
// and starts the timer. After the call the linebacker goes to that stored depth, the back to (8,
// 11).
TEST_F(Alignment, TheTimedDropWaitsForTheCallAndWalksUpOnlyThroughAClearLane)
{
    struct Case {
        uint8_t position;
        int32_t low, high;   // the drop timer with no banked time
        double tx, ty;       // where he walks
        int32_t factor;
    } cases[] = {
        {14, 120, 120, 3, 16, SPEED_JOG},   // a linebacker walks straight up to his depth
        {18, 120, 299, 8, 11, SPEED_JOG},   // a back to 8 yards wide, 1 yard off the ball
    };
    PlayerRec* other = player(1, 6);
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.position));
        sidestate[offenceside] = 0;
        d->formationpos = k.position;
        place(d, 3, 16);
        ASSIGN_clear(d);
        d->queue[0] = ASSIGN_cmd(STEP_ALIGN, 2, 0);
        EXPECT_EQ(ASSIGND_alignplace(d), 1);
        EXPECT_EQ(d->queue[0].param[1], 1);
        EXPECT_EQ(d->queue[0].param[2], 6);   // his depth in yards
        EXPECT_GE(d->work[0], k.low);
        EXPECT_LE(d->work[0], k.high);
        // Once the offence has called: blocked by a team-mate in front, he stays.
        sidestate[offenceside] = 1;
        // Moved 4 yards deeper, so that a walk to y = 16 proves the stored depth is used and not
        // the present one.
        place(d, 3, 20);
        // Half a yard to the side blocks the lane; 2 yards, as placed next, clears it.
        place(other, 3.5, 12);
        d->runrequest = 0;
        EXPECT_EQ(ASSIGND_alignplace(d), 0);
        EXPECT_EQ(d->runrequest, 0);
        place(other, 5, 12);
        EXPECT_EQ(ASSIGND_alignplace(d), 0);
        EXPECT_EQ(d->runrequest, MOVE_BACKPEDAL);
        EXPECT_EQ(d->runheading, headingto(d, k.tx, k.ty));
        EXPECT_EQ(d->runfactor, k.factor);
    }
    // With the strong side flipped a back re-arms the alignment of slots 4 to 7 instead.
    defenceorders.strongflip = 1;
    PlayerRec* five = player(1, 5);
    ASSIGN_clear(five);
    five->queue[0] = ASSIGN_cmd(STEP_ALIGN, 2, 1);
    d->runrequest = 0;
    EXPECT_EQ(ASSIGND_alignplace(d), 0);
    EXPECT_EQ(d->runrequest, 0);
    EXPECT_EQ(five->queue[0].param[0], 1);
    EXPECT_EQ(five->queue[0].param[1], 0xFF);
    defenceorders.strongflip = 0;
    sidestate[offenceside] = 0;
}

}  // namespace

namespace {

TEST_F(Pursuit, WithoutACarrierHeChasesTheBallItsLandingPointOrHisStartPoint)
{
    // The ball rests at the spot (2, 0) when the pursuit starts; he stands at (10, 20).
    struct Case {
        int16_t state;
        int16_t down;
        bool landing;       // the ball has a landing point at (-6, 30)
        uint32_t flags;
        double dy;          // his y
        double tx, ty;
    } cases[] = {
        {BALL_LOOSE, 1, false, 0, 20, 2, 0},                        // the ball itself
        {BALL_FORWARDPASS, 1, true, 0, 20, 2, 0.2},                 // his start point, 0.2 yards on
        {BALL_FIELDGOAL, 1, true, 0, 5, 2, 0.2},
        {BALL_LOOSE, 1, true, 0, 20, -6, 30},                       // the landing point
        {BALL_PUNT, 1, true, 0, -7, 2, 0.2},                        // more than 6 yards short of the spot
        {BALL_PUNT, 1, true, PLAYFLAG_CROSSEDLINE, -7, -6, 30},
        {BALL_KICKOFF, DOWN_KICKOFF, true, 0, -7, 2, 0.2},
        {BALL_PUNT, 1, true, 0, -5, -6, 30},
        {BALL_LOOSE, 1, true, PLAYFLAG_FAIRCATCH, 20, -6, 35},      // 5 yards beyond a fair catch
    };
    // At this awareness the single update below is sure to take a new aim.
    d->ratings.awareness = 255;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.state << " " << k.flags << " " << k.dy);
        ball.spotx = 2 * YARD;
        // The step is given while the ball is dead at the spot with no landing point, which fixes
        // his start point there. The state and the landing point come only afterwards; set
        // earlier, they could change what the step records.
        ball.targetx = BALL_NOTARGET;
        ball.state = BALL_DEAD;
        gamestate.down = k.down;
        PlayFlags = PLAYFLAG_BALLLIVE;
        place(d, 10, k.dy);
        give(d, ASSIGN_cmd(STEP_PURSUE));
        ball.state = k.state;
        PlayFlags |= k.flags;
        if (k.landing) {
            ball.targetx = -6 * YARD;
            ball.targety = 30 * YARD;
        }
        update(d);
        ASSERT_EQ(d->runrequest, MOVE_RUN);
        EXPECT_NEAR(d->runheading, headingto(d, k.tx, k.ty), 1);
    }
}

// Distances are to the landing point at y = 30: 15 yards is a full run, 9 and 3 a jog, 1.5 a stop.
// With a fair catch 4 yards is already a stop, as that limit is 5.
TEST_F(Pursuit, NearAKicksLandingPointHeSlowsAndStops)
{
    ball.state = BALL_PUNT;
    ball.targetx = 0;
    ball.targety = 30 * YARD;
    defenceorders.returner = 0;
    d->ratings.awareness = 255;
    struct Case {
        double y;
        uint32_t flags;
        uint8_t mode;
        int32_t factor;
        bool stopped;
    } cases[] = {
        {15, 0, MOVE_RUN, SPEED_FULL, false},
        {21, 0, MOVE_RUNFACING, SPEED_JOG, false},   // within 10 yards: holds his speed
        {27, 0, MOVE_RUNFACING, SPEED_JOG, false},
        {28.5, 0, 0, 0, true},                        // within 2 yards of a punt's landing point
        {26, PLAYFLAG_FAIRCATCH, 0, 0, true},         // within 5 yards of a fair catch
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.y);
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_CROSSEDLINE | k.flags;
        place(d, 0, k.y);
        // He must be moving beforehand, or a stop could not be told from never having run.
        velocity(d, 0, 0.1);
        give(d, ASSIGN_cmd(STEP_PURSUE));
        update(d);
        EXPECT_EQ(d->runrequest, k.mode);
        if (k.mode) {
            EXPECT_EQ(d->runfactor, k.factor);
        }
        EXPECT_EQ(d->body->vel[1] == 0, k.stopped);
    }
    defenceorders.returner = -1;
}

TEST_F(Pursuit, TheShadowFollowsTheCarrierSideways)
{
    gamestate.ballcarrier = c;
    place(d, 0, 10);
    // He stands at x = 0 and goes along only while the carrier runs away from him. A carrier who
    // comes back towards him or stands still is left alone, and one exactly level with him is
    // followed towards +x only.
    struct Case {
        double cx, vx;
        uint8_t mode;
        uint16_t heading;
    } cases[] = {{-2, -0.1, MOVE_RUN, 3072}, {0, 0.1, MOVE_RUN, 1024}, {3, 0.1, MOVE_RUN, 1024},
                 {0, -0.1, 0, 0},  {3, -0.1, 0, 0},  {-2, 0.1, 0, 0}, {-2, 0, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.cx << " " << k.vx);
        place(c, k.cx, 0);
        velocity(c, k.vx, 0);
        give(d, ASSIGN_cmd(28));
        update(d);
        EXPECT_EQ(d->runrequest, k.mode);
        if (k.mode) {
            EXPECT_EQ(d->runheading, k.heading);
        }
    }
}

TEST_F(Pursuit, AKnockedDownDefenderWaitsToLandAndGetsUpOnlyWhenAsked)
{
    struct Case {
        uint8_t getup;
        uint8_t next;
    } cases[] = {{0, STEP_HOLD}, {1, STEP_LIE}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.getup));
        velocity(d, 0.5, -0.25);
        // The row that gets up sets these flags, so they are cleared before each case.
        d->body->flags &= ~(BODY_GETUP | BODY_SPECIALMOVE);
        give(d, ASSIGN_cmd(61, 0, k.getup));
        // A hold is queued behind the fall, so a finished fall shows it at the front; when he is
        // to get up, the lying step comes in before it.
        ASSIGN_append(d, ASSIGN_cmd(STEP_HOLD));
        // The fall keeps an eighth of his velocity. The expected value uses the same shift as a
        // plain division would round the negative one differently.
        EXPECT_EQ(d->body->vel[0], int32_t(0.5 * YARD) >> 3);
        EXPECT_EQ(d->body->vel[1], int32_t(-0.25 * YARD) >> 3);
        EXPECT_NE(d->knockback, 1);
        place(d, 0, 5, 0.5);
        update(d);
        EXPECT_EQ(ASSIGN_current(d), 61);   // still in the air
        place(d, 0, 5);
        update(d);
        EXPECT_EQ(ASSIGN_current(d), k.next);
        EXPECT_EQ((d->body->flags & BODY_GETUP) != 0, k.getup != 0);
        EXPECT_EQ((d->body->flags & BODY_SPECIALMOVE) != 0, k.getup != 0);
    }
}

}  // namespace

namespace {

// The release counter of the quarterback's throwing step.
constexpr int THROWRELEASE = 1;

TEST_F(Pursuit, ADefenderInThePassingLaneLeapsByHisAwarenessOnceTheThrowIsUnderWay)
{
    PlayerRec* qb = player(0, 0);
    PlayerRec* r = player(0, 3);
    gamestate.ballcarrier = qb;
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_NAMEDRECEIVERS;
    place(qb, 0, 0);
    place(r, 10, 20);
    r->facing = 0;   // 6 yards ahead of him lies (10, 26)
    d->ratings.awareness = 255;   // leaps on a draw below 7 of 80
    // The throw goes from (0, 0) towards (10, 26), so (2, 5.2) lies on the line about 5.6 yards
    // out, and (4, 10.4) lies on it too but about 11 yards out. A release counter of 12 is the
    // first that allows a leap.
    struct Case {
        double x, y;
        uint8_t target;
        int32_t release;
        double rate;
    } cases[] = {
        {2, 5.2, 3, 12, 7.0 / 80},
        {2, 5.2, 3, 11, 0},         // the quarterback has not been throwing long enough
        {-2, 5.2, 3, 12, 0},        // out of the lane
        {4, 10.4, 3, 12, 0},        // 8 yards or more away
        {2, 5.2, 11, 12, 0},        // no receiver named
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << " " << int(k.target) << " " << k.release);
        qb->queue[0] = ASSIGN_cmd(14, k.target, 0);
        // The quarterback is never updated here, so his counter stays at this value through all
        // the trials.
        qb->work[THROWRELEASE] = k.release;
        int leaps = 0;
        const int trials = 2000;
        for (int i = 0; i < trials; i++) {
            place(d, k.x, k.y);
            give(d, ASSIGN_cmd(STEP_PURSUE));
            update(d);
            leaps += ASSIGN_current(d) == STEP_LEAP;
        }
        EXPECT_NEAR(double(leaps) / trials, k.rate, 0.015);
    }
}

TEST_F(Pursuit, AtAKickAtGoalThePursuitEndsForADefenderShortOfTheBallOrFarBeyondIt)
{
    ball.state = BALL_FIELDGOAL;
    // The spot is at y = 0. He goes on from just beyond it up to 6 yards; half a yard short of it
    // or 6.5 yards beyond it, the step ends and the hold behind it comes forward.
    struct Case {
        double y;
        bool ends;
    } cases[] = {{-0.5, true}, {0.5, false}, {6, false}, {6.5, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.y);
        place(d, 10, k.y);
        give(d, ASSIGN_cmd(STEP_PURSUE));
        ASSIGN_append(d, ASSIGN_cmd(STEP_HOLD));
        update(d);
        EXPECT_EQ(ASSIGN_current(d) == STEP_HOLD, k.ends);
    }
}

}  // namespace

namespace {

TEST_F(Pursuit, PursuersRunDownACarrierAndDiveAtHim)
{
    // The carrier runs across the field; three defenders start 8 to 15 yards away and pursue with the
    // whole player update moving them.
    gamestate.ballcarrier = c;
    BALL_givecarrier(c);
    place(c, -10, 0);
    const double starts[3][2] = {{0, 12}, {-18, 10}, {5, -5}};
    PlayerRec* pursuers[3] = {player(1, 2), player(1, 5), player(1, 9)};
    for (int i = 0; i < 3; i++) {
        place(pursuers[i], starts[i][0], starts[i][1]);
        pursuers[i]->ratings.speed = 200;
        pursuers[i]->ratings.acceleration = 200;
        pursuers[i]->ratings.awareness = 150;
        give(pursuers[i], ASSIGN_cmd(STEP_PURSUE));
    }
    int dived = -1;
    // The first step with a dive ends the run; if several dive in the same step, the highest index
    // is kept. The limit of 300 steps ends a chase that never gets there.
    for (int step = 0; step < 300 && dived < 0; step++) {
        // Set again before each update so the carrier keeps an even course whatever the player
        // update does to him.
        velocity(c, 0.08, 0.02);
        c->runrequest = 0;
        PLAYER_updateall();
        for (int i = 0; i < 3; i++)
            if (ASSIGN_current(pursuers[i]) == STEP_DIVE)
                dived = i;
    }
    // Must stop the test here, since -1 would index before the array on the next line.
    ASSERT_GE(dived, 0);
    const PlayerRec* p = pursuers[dived];
    int32_t v[2] = {c->body->pos[0] - p->body->pos[0], c->body->pos[1] - p->body->pos[1]};
    EXPECT_LT(PHYS_veclen(v), 3 * YARD);
}

}  // namespace
