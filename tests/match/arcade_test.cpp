/*
 * Checks the arcade rules: boosted ratings, the figures attached to players, the highlighted
 * player and the assignment steps that are dropped. The fixture puts the platform on a virtual
 * clock, reads it once and only then turns arcade mode on and starts the arcade module, so a test
 * decides how much time passes between frames. The tests share the global arcadeslots table, which
 * attach and highlight calls fill and which is read back directly. TearDown undoes the set-up in
 * reverse order.
 */
#include <gtest/gtest.h>

#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "match/arcade.h"
#include "platform/clock.h"

#include "player_fixture.h"

class ArcadeTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        PLAT_usevirtualclock(100000, 1);
        readframeclock();
        arcademode = 1;
        ARCADE_init();
    }
    void TearDown() override
    {
        ARCADE_free();
        arcademode = 0;
        PLAT_userealclock();
        PlayerTest::TearDown();
    }
    static int slotsof(const PlayerRec* p)
    {
        int n = 0;
        // Both conditions count: the player pointer of a slot that is not in use says nothing
        // about who has a figure. The && yields 0 or 1, which is added to n.
        for (const ArcadeSlot& slot : arcadeslots)
            n += slot.inuse && slot.player == p;
        return n;
    }
};

// The expected figures fit (rating + 256) / 2 rounded down: 0 gives 128, 41 gives 148, 100 gives
// 178, and 255 stays 255, so the result still fits a byte.
TEST_F(ArcadeTest, BoostedRatingsByPositionAndSide)
{
    struct Case {
        int side;
        uint8_t position;
        uint8_t rating;
        uint8_t strength, tackle, runblock;   // expected
    };
    const Case cases[] = {
        {0, POS_QB, 0, 128, 0, 128},        // offence skill player: 0 -> 128; run blocking for every offensive player
        {0, POS_WR, 255, 255, 255, 255},    // 255 stays
        {0, POS_LT, 100, 100, 100, 178},    // lineman: only run blocking
        {1, POS_LOLB, 100, 178, 178, 100},  // defence back seven: tackling, no run blocking
        {1, POS_SS, 41, 148, 148, 41},
        {1, POS_DT, 100, 100, 100, 100},    // defensive line: nothing
    };
    for (const Case& c : cases) {
        PlayerRec* p = player(c.side, 2);
        p->ratings = FieldRatings{};
        p->ratings.position = c.position;
        p->ratings.strength = p->ratings.tackle = p->ratings.runblock = c.rating;
        p->ratings.acceleration = c.rating;
        ARCADE_boostratings(c.side, 2);
        EXPECT_EQ(p->ratings.strength, c.strength) << int(c.position);
        EXPECT_EQ(p->ratings.tackle, c.tackle) << int(c.position);
        EXPECT_EQ(p->ratings.runblock, c.runblock) << int(c.position);
    }
    // Sides run from 0 to 1 and slots from 0 to 10, so each call has one index just past its end.
    ARCADE_boostratings(2, 0);    // out of range: nothing
    ARCADE_boostratings(0, 11);
}

TEST_F(ArcadeTest, AttachingAgainReplacesTheFiguresAndOneFreeSlotAttachesNothing)
{
    PlayerRec* a = player(0, 1);
    PlayerRec* b = player(0, 2);
    ARCADE_attach(a, 100, 0, 0xFF00FF00);
    ARCADE_attach(a, 100, 5, 0xFF0000FF);
    // An attach makes two figures. Two calls for the same player still leave two, not four,
    // because the second call replaces the first pair.
    EXPECT_EQ(slotsof(a), 2);
    // Three slots taken leave one: nothing is attached and the free slot stays free.
    ARCADE_attach(b, 100, 0, 0xFF00FF00);
    EXPECT_EQ(slotsof(b), 2);
    ARCADE_release(b);
    // With b released, a's pair is all that is left; taking slot 3 by hand makes three. An attach
    // needs two free slots, so c gets none rather than half a pair.
    arcadeslots[3].inuse = 1;
    arcadeslots[3].player = a;
    PlayerRec* c = player(1, 3);
    ARCADE_attach(c, 0, 0, 0xFF00FF00);
    EXPECT_EQ(slotsof(c), 0);
    int free = 0;
    for (const ArcadeSlot& slot : arcadeslots)
        free += !slot.inuse;
    EXPECT_EQ(free, 1);
}

TEST_F(ArcadeTest, SteadyFiguresFadeInAndOutAndEnd)
{
    PlayerRec* p = player(0, 4);
    ARCADE_attach(p, 60, 0, 0xFF123456);   // 60 frame-clock units, 1000 ms
    // A reference, not a copy, so the checks below see what ARCADE_frame writes into the slot.
    const ArcadeSlot& first = arcadeslots[0];
    ASSERT_TRUE(first.inuse);
    EXPECT_TRUE(first.flags & ARCADEFIG_STEADY);
    EXPECT_EQ(first.lookvalue, 32u);
    struct Step {
        uint32_t ms;        // clock advance before the step
        uint32_t alpha;     // shown alpha after it
    };
    // Frames run at 60 per second: 100 ms is 6 units.
    const Step steps[] = {{100, 0xFF * 3 / 16}, {200, 0xFF}, {500, 0xFF * 6 / 16}};
    for (const Step& s : steps) {
        PLAT_advanceclock(s.ms);
        ARCADE_frame();
        EXPECT_EQ(first.shown >> 24, s.alpha) << s.ms;
        EXPECT_EQ(first.shown & 0xFFFFFF, 0x123456u);
    }
    PLAT_advanceclock(200);
    ARCADE_frame();
    // The total is now 1000 ms, exactly the 60 units asked for, so a figure is already gone at its
    // end time.
    EXPECT_EQ(slotsof(p), 0);
}

TEST_F(ArcadeTest, HighlightOnlyUnderArcadeRulesAndOnlyOnce)
{
    PlayerRec* p = player(1, 5);
    ARCADE_sethighlight(p);
    EXPECT_EQ(ARCADE_gethighlight(), p);
    EXPECT_EQ(slotsof(p), 2);
    uint32_t start = arcadeslots[0].start;
    PLAT_advanceclock(500);
    ARCADE_sethighlight(p);   // again: no new figures (and no sound)
    EXPECT_EQ(arcadeslots[0].start, start);
    PlayerRec* q = player(1, 6);
    ARCADE_sethighlight(q);
    EXPECT_EQ(slotsof(p), 0);
    EXPECT_EQ(slotsof(q), 2);
    ARCADE_update();
    EXPECT_EQ(ARCADE_gethighlight(), nullptr);
    EXPECT_EQ(slotsof(q), 0);
    // The highlight is null from the update above, so under normal rules the call has to leave it
    // that way.
    arcademode = 0;
    ARCADE_sethighlight(p);
    EXPECT_EQ(ARCADE_gethighlight(), nullptr);
}

// The highlight's draw is made in every match, arcade or not, so that networked machines stay in step.
TEST_F(ArcadeTest, TheHighlightDrawIsMadeInEveryMatch)
{
    struct Case {
        uint8_t arcade;
        uint32_t flags;
        int16_t down;
        bool carrier;
        uint32_t draws;
    };
    const Case cases[] = {
        {1, PLAYFLAG_BALLLIVE, 1, true, 1},
        {0, PLAYFLAG_BALLLIVE, 1, true, 1},
        {0, 0, 1, true, 0},                                        // dead ball
        {0, PLAYFLAG_BALLLIVE | PLAYFLAG_USERDEFENCE, 1, true, 0}, // a user on defence
        {0, PLAYFLAG_BALLLIVE, DOWN_KICKOFF, true, 0},
        {0, PLAYFLAG_BALLLIVE, 1, false, 0},
    };
    for (const Case& c : cases) {
        arcademode = c.arcade;
        PlayFlags = c.flags;
        gamestate.down = c.down;
        gamestate.ballcarrier = c.carrier ? player(0, 1) : nullptr;
        // The draws are counted as a difference, so those made by the set-up or by earlier cases
        // don't matter.
        uint32_t before = RAND_drawcount();
        ARCADE_frame();
        EXPECT_EQ(RAND_drawcount() - before, c.draws) << int(c.arcade) << " " << c.flags;
    }
}

TEST(ArcadeSteps, ParkedStepsAreDropped)
{
    EXPECT_EQ(ARCADE_stepallowed(AssignmentCommand{62, {0, 0, 0}}), 0);
    // 62 | 0x80 is the same step with its top bit set; the bit must not hide the step from the
    // test.
    EXPECT_EQ(ARCADE_stepallowed(AssignmentCommand{62 | 0x80, {0, 0, 0}}), 0);
    EXPECT_EQ(ARCADE_stepallowed(AssignmentCommand{61, {0, 0, 0}}), 1);
}
