#include "assign/defence.h"

#include "assign/playbook_fixture.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "match/playscripts.h"
#include "match/player_fixture.h"

namespace {

using namespace playfixture;

class Defence : public PlayStateTest {
protected:
    Defence() : PlayStateTest(1) {}
    Bytes book1;
};

TEST_F(Defence, ZoneBoxesFollowTheSpotAndTheBall)
{
    ball.spoty = 20 * YARD;
    ball.spotx = 6 * YARD;   // no ball body: the spot stands for the ball; c = 2 yards
    ASSIGND_buildzones();
    struct Row {
        int box;
        double yhigh, ylow, xlow, xhigh;
    };
    const Row rows[] = {
        {0, 60, 27, -25, 4},  {1, 60, 27, 0, 25},   {2, 60, 27, -25, 2 + 50.0 / 3 - 23},
        {8, 60, 27, 2 + 37.5 - 27, 25},              {9, 28, 14.5, -25, -6},
        {10, 28, 14.5, 10, 25}, {11, 32, 13, -25, -6}, {12, 32, 13, 10, 25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.box);
        const ZoneBox& b = zoneboxes[r.box];
        EXPECT_EQ(b.yhigh, int32_t(r.yhigh * YARD));
        EXPECT_EQ(b.ylow, int32_t(r.ylow * YARD));
        EXPECT_NEAR(b.xlow, r.xlow * YARD, 2);
        EXPECT_NEAR(b.xhigh, r.xhigh * YARD, 2);
    }
    EXPECT_EQ(defencestate.zonecountdown, 12);
    ball.spoty = 45 * YARD;
    ASSIGND_buildzones();
    EXPECT_EQ(zoneboxes[9].yhigh, 56 * YARD);
    EXPECT_EQ(zoneboxes[11].yhigh, 57 * YARD);
}

TEST_F(Defence, TheFortyTickTimerResortsTheManTableWithoutReevaluating)
{
    // Receivers 3, 4 and 5 from left to right: 3, 5, 4.
    place(player(0, 3), -5, 0);
    place(player(0, 4), 5, 0);
    place(player(0, 5), 0, 0);
    defenceorders.man[2] = 3;
    defenceorders.man[3] = 4;
    defenceorders.man[4] = 5;
    // Defender 1 covers entry 2 now; defender 2 will cover entry 2 later.
    player(1, 1)->queue[0] = ASSIGN_cmd(25, 2, 0);
    player(1, 1)->work[MANWORK_COVERED] = 3;
    player(1, 2)->queue[0] = ASSIGN_cmd(STEP_WAIT, 50);
    player(1, 2)->queue[1] = ASSIGN_cmd(25, 2, 0);
    player(1, 2)->work[MANWORK_COVERED] = 99;
    defencestate.timer40 = 38;
    defencestate.timer150 = 150;
    defencestate.zonecountdown = 100;
    defencestate.reevaluate = -1;
    std::fill(std::begin(defencestate.marks), std::end(defencestate.marks), 9);
    frameticks = 2;
    ASSIGND_update();
    EXPECT_EQ(defenceorders.man[2], 4);
    EXPECT_EQ(defenceorders.man[3], 5);
    EXPECT_EQ(defenceorders.man[4], 3);
    EXPECT_EQ(player(1, 1)->work[MANWORK_COVERED], 4);
    EXPECT_EQ(player(1, 2)->work[MANWORK_COVERED], 99);   // a queued step reads the table when it starts
    EXPECT_EQ(defencestate.marks[0], 9);                  // no re-evaluation in this update
    ASSIGND_update();
    EXPECT_EQ(defencestate.marks[0], 1);
    EXPECT_EQ(defencestate.timer40, 40);
}

TEST_F(Defence, KickPlaysKeepTheLanesAndTheKickoffKickerHoldsBack)
{
    defencestate.kickflag = 1;
    gamestate.ballcarrier = nullptr;
    defenceorders.kicker = 11 + 0;
    // A kickoff without a carrier: everybody keeps a lane, the kicker holds back.
    gamestate.down = DOWN_KICKOFF;
    defencestate.reevaluate = -1;
    defencestate.timer40 = 40;
    defencestate.timer150 = 150;
    defencestate.zonecountdown = 100;
    ASSIGND_update();
    EXPECT_EQ(defencestate.roles[0], ROLE_HOLDBACK);
    for (int s = 1; s < 11; s++)
        EXPECT_EQ(defencestate.roles[s], ROLE_LANE) << s;
    // A punt landing at 10 yards: only defenders more than 20 yards beyond it keep their lanes.
    gamestate.down = 3;
    ball.targetx = 0;
    ball.targety = 10 * YARD;
    place(player(1, 4), 0, 31);
    place(player(1, 5), 0, 29);
    defencestate.reevaluate = -1;
    ASSIGND_update();
    EXPECT_EQ(defencestate.roles[4], ROLE_LANE);
    EXPECT_EQ(defencestate.roles[5], ROLE_NONE);
    EXPECT_EQ(defencestate.roles[0], ROLE_NONE);
}

TEST_F(Defence, TheBallSideFollowsACarrierMoreThanThreeYardsOff)
{
    ball.spotx = 0;
    ball.spoty = 0;
    for (int s = 0; s < 11; s++)
        place(player(1, s), -10 + 2 * s, 10 + s);
    PlayerRec* carrier = player(0, 1);
    gamestate.ballcarrier = carrier;
    defencestate.kickflag = 0;
    struct Case {
        double x;
        uint8_t before, after;
    };
    const Case cases[] = {{3, 10, 10}, {3.1, 10, 0}, {-3, 0, 0}, {-3.1, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        place(carrier, c.x, -2);
        defencestate.ballside = c.before;
        defencestate.reevaluate = -1;
        defencestate.timer40 = 40;
        defencestate.timer150 = 150;
        defencestate.zonecountdown = 100;
        ASSIGND_update();
        EXPECT_EQ(defencestate.ballside, c.after);
        int pursuers = 0;
        for (int s = 0; s < 11; s++)
            pursuers += defencestate.roles[s] >= ROLE_PURSUE1 && defencestate.roles[s] <= ROLE_PURSUE3;
        EXPECT_EQ(pursuers, 3);
    }
}

TEST_F(Defence, TheDifferenceCountCountsFieldsAndTheReadinessMarkers)
{
    DefenceState a{}, b{};
    EXPECT_EQ(ASSIGND_difference(&a, &b), 0);
    b.roles[2] = 1;
    b.roles[3] = 1;
    b.mancopy[0] = 4;
    b.timer40 = 0x0100;   // one field though two bytes differ
    b.inzone[4] = 1;
    EXPECT_EQ(ASSIGND_difference(&a, &b), 5);

    ball.spoty = 0;
    EXPECT_FALSE(ASSIGND_allready());
    for (int s = 0; s < 11; s++) {
        place(player(1, s), 0, s < 10 ? 1 : 0.5);
        ASSIGND_markpastline(player(1, s));
    }
    EXPECT_FALSE(ASSIGND_allready());   // slot 10 stands within 0.625 yards
    place(player(1, 10), 0, 0.7);
    ASSIGND_markpastline(player(1, 10));
    EXPECT_TRUE(ASSIGND_allready());
    ASSIGND_clearflag80();
    EXPECT_FALSE(ASSIGND_allready());
    // In practice the play editor's skip flag makes the defence ready at once.
    gamestate.editorskip = 1;
    EXPECT_FALSE(ASSIGND_allready());
    EntryModeWord = ENTRYMODE_PRACTICE;
    EXPECT_TRUE(ASSIGND_allready());
    gamestate.editorskip = 0;
    EXPECT_FALSE(ASSIGND_allready());
    EntryModeWord = 0;
}

// The threat read of a defender against a carrier: how soon he reads a back's run follows the
// offence's control kind (its skill level: a user's setting, else the computer's 2); a quarterback
// run is read at once above run value 5, else on a draw below 255 - awareness under twice the value.
TEST_F(Defence, TheThreatReadFollowsTheControlKindAndTheQuarterbacksRunValue)
{
    LeagueServices saved = LeagueHooks;
    static uint8_t skill;
    LeagueHooks.playflags = [] { return PlayFlags; };
    LeagueHooks.skilllevel = [] { return skill; };
    LeagueHooks.entrymode = [] { return uint16_t(0); };
    PlayerRec* d = player(1, 5);
    d->ratings.position = 17;
    defencestate.roles[5] = ROLE_NONE;
    defencestate.readbias = 0;
    defenceorders.yorder[0] = 0;
    defenceorders.yorder[1] = 1;
    ball.spoty = 0;
    struct Back {
        bool user;
        uint8_t skill;
        int32_t ticks;
        int threat;
    };
    // Bases: kind 0 15, 1 12, 3 0, the computer's 2 10; the read comes once the ticks pass the base.
    const Back backs[] = {
        {false, 0, 11, 6}, {false, 3, 10, 0}, {true, 2, 11, 6}, {true, 0, 11, 0}, {true, 0, 16, 6},
        {true, 1, 12, 0},  {true, 1, 13, 6},  {true, 3, 1, 6},  {true, 3, 0, 0},
    };
    gamestate.ballcarrier = player(0, 3);
    for (const Back& b : backs) {
        PlayFlags = PLAYFLAG_BALLLIVE | (b.user ? PLAYFLAG_USEROFFENCE : 0);
        skill = b.skill;
        gamestate.carrierticks = b.ticks;
        EXPECT_EQ(ASSIGND_readthreat(d), b.threat) << b.user << " " << int(b.skill) << " " << b.ticks;
    }
    struct Keeper {
        uint8_t value, awareness;
        int threat;
    };
    // A quarterback 5 yards deep and straight behind the ball answers 0 when not read.
    const Keeper keepers[] = {{0, 255, 0}, {1, 255, 6}, {6, 0, 6}, {8, 0, 6}};
    PlayFlags = PLAYFLAG_BALLLIVE;
    gamestate.ballcarrier = player(0, 0);
    place(player(0, 0), 0, -5);
    gamestate.carrierticks = 0;
    for (const Keeper& k : keepers) {
        gamestate.qbrunvalue = k.value;
        d->ratings.awareness = k.awareness;
        EXPECT_EQ(ASSIGND_readthreat(d), k.threat) << int(k.value);
    }
    gamestate.qbrunvalue = 0;
    LeagueHooks = saved;
}

TEST_F(Defence, HoldReleaseAndVariantsFollowTheDefencesSlot)
{
    book1 = MKPB_buildbook(book({slot(1, 0), slot(0x11, 3, 1), slot(1, 2, 1), slot(1, 1, 1)}, {}));
    hand(1, book1);
    TEAM_game1()->playslot = 0;
    for (int s = 0; s < 11; s++) {
        player(1, s)->queue[0] = ASSIGN_cmd(STEP_WAIT, 50);
        player(1, s)->queue[1] = ASSIGN_cmd(STEP_ALIGN, 1, 7);
    }
    // Slot 0 lacks flag 0x10: no hold. Its variant number is 0: no next variant.
    ASSIGND_holdstep30();
    EXPECT_EQ(defenceorders.hold, 0);
    EXPECT_EQ(player(1, 3)->queue[1].param[0], 1);
    ASSIGND_nextvariant();
    EXPECT_EQ(TEAM_game1()->playslot, 0);
    // Slot 1 holds; from its variant 3 the next is the group's variant 1 (slot 3).
    TEAM_game1()->playslot = 1;
    ASSIGND_holdstep30();
    EXPECT_EQ(defenceorders.hold, 1);
    EXPECT_EQ(player(1, 3)->queue[1].param[0], 0);
    ASSIGND_releasestep30();
    EXPECT_EQ(player(1, 3)->queue[1].param[0], 1);
    ASSIGND_nextvariant();
    EXPECT_EQ(TEAM_game1()->playslot, 3);
    EXPECT_EQ(TEAM_game1()->playblock, PLAYBLOCK_SLOT + 6);
}

}  // namespace
