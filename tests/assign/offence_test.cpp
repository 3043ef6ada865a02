/*
 * Checks how the offence plans: the hole of a run, who blocks whom, pass protection, the key list
 * and the surge at the snap. Positions and queues are filled in directly, a planning function is
 * called, and its answer is read from offencedata, offencestate, the players' engagedwith or their
 * rewritten queue entries. No step is started or ticked. The planning state is global, so the
 * fixture resets it before each test.
 */
#include "assign/offence.h"

#include "assign/playbook_fixture.h"
#include "match/playscripts.h"
#include "match/player_fixture.h"

namespace {

using namespace playfixture;

class Offence : public PlayStateTest {
protected:
    Offence() : PlayStateTest(0) {}
    void SetUp() override
    {
        PlayStateTest::SetUp();
        ASSIGNO_resetall();
    }
    Bytes book0;
};

TEST_F(Offence, RunHolesLieAtTheirXAndComeFromTheCarriersRoute)
{
    ball.spotx = 0;
    // Holes lie 1.5 yards apart, even ones towards +x and odd ones towards -x: hole 8 is at 4 *
    // 1.5 = 6 and hole 9 at 5 * -1.5 = -7.5. Hole 0 stands apart, at 15.
    const struct {
        uint8_t hole;
        double x;
    } holes[] = {{0, 15}, {1, -1.5}, {2, 1.5}, {3, -3}, {8, 6}, {9, -7.5}};
    for (auto h : holes) {
        offencedata.hole = h.hole;
        ASSIGNO_setholex();
        EXPECT_EQ(offencedata.holex, int32_t(h.x * YARD)) << int(h.hole);
    }
    // A stored hole past the table counts as none.
    offencedata.holex = 77;
    // 77 is a marker: it must still be there afterwards, since having no hole leaves holex as it
    // was.
    offencedata.hole = 12;
    ASSIGNO_setholex();
    EXPECT_EQ(offencedata.hole, 10);
    EXPECT_EQ(offencedata.holex, 77);

    std::array<MkScript, 11> scripts{};
    book0 = MKPB_buildbook(book({slot(0)}, {play(0, 2, scripts, {10, 0, 0, 0, 0})}));
    hand(0, book0);
    call(0, 0, 0);
    struct Case {
        const char* what;
        double startx;
        uint8_t length, direction;   // quarter yards; 32 = +x, 96 = -x
        bool handoff;
        uint8_t hole;
    };
    // The end of the route is divided into gaps of 1.5 yards. 12 quarter yards are 3 yards, or two
    // gaps, which gives hole 4 on the +x side and 3 on the other; 4 yards still count as two gaps.
    // Too far towards -x stops at 9, while too far towards +x gives 0.
    const Case cases[] = {
        {"3 yards to +x: even 4", 0, 12, 32, true, 4},
        {"4 yards to +x: 4", 0, 16, 32, true, 4},
        {"at the spot: 1", 0, 0, 32, true, 1},
        {"3 yards to -x: 3", 0, 12, 96, true, 3},
        {"12 yards to -x: at most 9", 0, 48, 96, true, 9},
        {"9 yards to +x: 0", 0, 36, 32, true, 0},
        {"no hand-off: 0", 0, 12, 32, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSIGN_clear(player(0, 0));
        ASSIGN_clear(player(0, 1));
        place(player(0, 1), c.startx, -5);
        // A wait comes first in both queues, so the hand-off and the route must be found further
        // down than entry 0.
        player(0, 0)->queue[0] = ASSIGN_cmd(STEP_WAIT, 50);
        if (c.handoff)
            player(0, 0)->queue[1] = ASSIGN_cmd(11, 0x80 | 1, 0);
        player(0, 1)->queue[0] = ASSIGN_cmd(STEP_WAIT, 50);
        // Slot 1 is the receiver named by the hand-off, so it is his route, from where he stands,
        // that decides the hole.
        player(0, 1)->queue[1] = ASSIGN_cmd(10, c.length, c.direction);
        // 10 stands for no hole, and setting it each round keeps the answer of the round before
        // from passing.
        offencedata.hole = 10;
        ASSIGNO_setrunhole();
        EXPECT_EQ(offencedata.hole, c.hole);
    }
}

TEST_F(Offence, TheReplanNeverOffersAnEngagedDefenderToASecondBlocker)
{
    // A designed run at x = 0: the focus lies 5 yards behind the line.
    PlayFlags |= PLAYFLAG_READORDER;
    offencedata.holex = 0;
    PlayerRec* centre = player(0, 8);
    PlayerRec* guard = player(0, 7);
    PlayerRec* tackle = player(1, 9);
    centre->formationpos = 7;
    guard->formationpos = 6;
    // The tackle stands right in front of the centre and half a yard to the side of the guard.
    // Both blockers are free, but only one of them may get him.
    place(centre, 0, -1);
    place(guard, 0.5, -1);
    place(tackle, 0, 1);
    centre->queue[0] = ASSIGN_cmd(STEP_RUNBLOCK);
    guard->queue[0] = ASSIGN_cmd(STEP_RUNBLOCK);
    ASSIGNO_update();
    EXPECT_EQ(centre->engagedwith, tackle);
    EXPECT_EQ(guard->engagedwith, nullptr);

    // Once a blocker is engaged on him, nobody else is given him.
    centre->engagedwith = nullptr;
    // The running timer keeps the centre busy and the tackle counts as engaged. That leaves the
    // guard as the one free blocker, and he must still get nobody.
    centre->engagetimer = 10;
    tackle->engaged = 1;
    // 0 makes the re-plan due on this update, which then sets the counter back to 5.
    offencestate.replan = 0;
    ASSIGNO_update();
    EXPECT_EQ(guard->engagedwith, nullptr);
    EXPECT_EQ(offencestate.replan, 5);

    // No free blocker: nothing changes, and the next re-plan waits 5 ticks.
    offencestate.replan = 1;
    ASSIGNO_update();
    EXPECT_EQ(offencestate.replan, 5);
}

TEST_F(Offence, TheReplanPairsADefenderInHisStanceButNotOneLyingOnTheGround)
{
    PlayFlags |= PLAYFLAG_READORDER;
    offencedata.holex = 0;
    PlayerRec* centre = player(0, 8);
    PlayerRec* tackle = player(1, 9);
    centre->formationpos = 7;
    place(centre, 0, -1);
    place(tackle, 0, 1);
    centre->queue[0] = ASSIGN_cmd(STEP_RUNBLOCK);
    struct Case {
        const char* what;
        int32_t action;
        uint32_t body;
        bool paired;
    };
    const Case cases[] = {
        {"ready stance", ACT_READY, 0, true},
        {"three-point stance", ACT_STANCE3, 0, true},
        {"standing", ACT_STAND, 0, true},
        {"down on the ground", ACT_FALL, BODY_WET, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the reset the re-plan of the round before would leave the counter at 5, and this
        // round's update would not pair anybody yet.
        ASSIGNO_resetall();
        tackle->action = c.action;
        // Only BODY_WET is replaced; the tackle's other body flags stay as the fixture set them.
        tackle->body->flags = (tackle->body->flags & ~BODY_WET) | c.body;
        ASSIGNO_update();
        EXPECT_EQ(centre->engagedwith, c.paired ? tackle : nullptr);
    }
}

TEST_F(Offence, PassProtectionPairsTheLineAndTurnsTheBacksBlocksIntoProtection)
{
    PlayFlags |= PLAYFLAG_NAMEDRECEIVERS;
    ball.spotx = 0;
    ball.spoty = 0;
    PlayerRec* centre = player(0, 8);
    centre->formationpos = 7;
    centre->queue[0] = ASSIGN_cmd(27, 0, 9);
    place(centre, 0, -1);
    PlayerRec* dt = player(1, 8);
    dt->formationpos = 12;
    place(dt, 0.5, 1);
    PlayerRec* back = player(0, 1);
    back->ratings.position = POS_HB;
    back->queue[0] = ASSIGN_cmd(STEP_WAIT, 50);
    // Two blocks (17) lie around a route step (10), so the whole queue has to be searched: both
    // must turn into step 27, and the route between them must stay.
    back->queue[1] = ASSIGN_cmd(17);
    back->queue[2] = ASSIGN_cmd(10, 8, 0);
    back->queue[3] = ASSIGN_cmd(17);
    ASSIGNO_setpassprotection();
    EXPECT_EQ(centre->engagedwith, dt);
    // Pairing also rewrites the centre's own step from 0, 9 to 1, 0, so a value left in its second
    // parameter does not survive.
    EXPECT_EQ(centre->queue[0].param[0], 1);
    EXPECT_EQ(centre->queue[0].param[1], 0);
    for (int i : {1, 3}) {
        EXPECT_EQ(back->queue[i].code, 27);
        EXPECT_EQ(back->queue[i].param[0], 0);
        EXPECT_EQ(back->queue[i].param[1], 1);
    }
    EXPECT_EQ(back->queue[2].code, 10);
}

TEST_F(Offence, KeyListAndSnapSurgeComeFromTheDefencesOrderAndOneDraw)
{
    std::array<MkScript, 11> scripts{};
    book0 = MKPB_buildbook(book({slot(0)}, {play(0, 2, scripts)}));
    hand(0, book0);
    call(0, 0, 0);
    player(0, 0)->queue[0] = ASSIGN_cmd(STEP_WAIT, 50);
    player(0, 0)->queue[1] = ASSIGN_cmd(11, 1, 0);
    uint32_t draws = RAND_drawcount();
    ASSIGNO_preparereads();
    EXPECT_EQ(RAND_drawcount() - draws, 1u);
    bool seen[11] = {};
    // The list has an entry 10, so it holds at least 11 slots. With each one below 11 and none
    // twice, it must name every slot of the side exactly once. The ASSERT also keeps the index
    // into seen within its bounds.
    for (uint8_t s : offencedata.keylist) {
        ASSERT_LT(s, 11);
        EXPECT_FALSE(seen[s]) << int(s);
        seen[s] = true;
    }
    EXPECT_EQ(offencedata.keylist[8], offencedata.firstslot);
    EXPECT_EQ(offencedata.keylist[10], offencedata.lastslot);
    // Without a hand-off a run play's line is slow, and nothing is drawn.
    ASSIGN_clear(player(0, 0));
    // Clearing slot 0 removed the hand-off, so the surge must now be the fixed value 2. The count
    // is taken again because the first call has already drawn.
    draws = RAND_drawcount();
    ASSIGNO_preparereads();
    EXPECT_EQ(RAND_drawcount(), draws);
    EXPECT_EQ(offencestate.surge, 2);
}

}  // namespace
