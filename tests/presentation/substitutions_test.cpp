/*
 * Checks how side 0 changes its eleven players for a new formation: when the change starts, what
 * gets planned, and who then walks or is swapped. The fixture puts roster slots 0 to 10 on the
 * field and in chart row 0. A test writes another row with formation(), calls VISSUB_start and
 * steps with VISSUB_update, whose first call turns the plan into moves. Results are read from the
 * side's slots and the team's onfield list.
 */
#include "presentation/substitutions.h"

#include "../match/ruling_fixture.h"
#include "assign/assign.h"
#include "frontend/usersettings.h"
#include "league/depthchart.h"
#include "league/gameteams.h"

namespace {

// Any chart row but 0 would do: row 0 keeps the line-up on the field, so the old and new
// formations can be compared.
constexpr int NEWROW = 5;

class Substitutions : public RulingTest {
protected:
    PlayerRec* side0[11] = {};
    void SetUp() override {
        RulingTest::SetUp();
        for (int slot = 0; slot < 11; slot++)
            side0[slot] = slot == 1 ? carrier : addplayer(0, slot, YARDS(slot - 5), 0);
        TeamRecord* team = TEAM_data(0);
        // Field slot, roster number and chart place all start equal, so the tests can use one
        // number for all three.
        for (int j = 0; j < 11; j++) {
            team->onfield[j] = int16_t(j);
            DEPTH_assign(0, j, 0, 0, j);
        }
        team->playblock = PLAYBLOCK_DEFAULTOFFENCE;
        usersettings[USET_VISIBLESUBS] = 1;
        gamestate.playclock = 25;
        VISSUB_init();
    }
    void TearDown() override {
        VISSUB_free();
        RulingTest::TearDown();
    }
    // The new formation: places 0..10 hold these roster slots (-1 none).
    static void formation(std::initializer_list<int> roster) {
        // The place advances for -1 as well, so a gap stays at its own position: a -1 in eleventh
        // position lands on place 10.
        int place = 0;
        for (int r : roster) DEPTH_assign(0, r, 0, NEWROW, place++);
        TEAM_data(0)->playslot = NEWROW;
    }
    static const VisSubSlot& slot(int j) { return VISSUB_side(0)->slots[j]; }
};

TEST_F(Substitutions, StartingDependsOnTheOptionAndThePlayClock) {
    struct Case {
        const char* what;
        uint8_t option;
        int16_t playclock;
        uint8_t state;
    };
    const Case cases[] = {
        {"option off: done at once", 0, 25, VISSUB_DONE},
        {"13 seconds on the play clock start nothing", 1, 13, VISSUB_DONE},
        {"14 seconds and a new formation", 1, 14, VISSUB_PLANNED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        usersettings[USET_VISIBLESUBS] = c.option;
        VISSUB_init();
        formation({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20});
        gamestate.playclock = c.playclock;
        VISSUB_start(0, 0);
        EXPECT_EQ(VISSUB_side(0)->state, c.state);
        EXPECT_EQ(VISSUB_busy(0), c.state == VISSUB_PLANNED);
    }
}

TEST_F(Substitutions, PlanningDelaysLeaversAndMovesChangedPlaces) {
    struct Case {
        const char* what;
        std::initializer_list<int> roster;
        int leavers;
    };
    const Case cases[] = {
        {"three leavers", {0, 1, 2, 4, 3, 5, 6, 7, 20, 21, 22}, 3},
        {"one leaver", {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 20}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VISSUB_init();
        formation(c.roster);
        VISSUB_start(0, 0);
        // Counted after VISSUB_start, so only the draws of the first update are measured: three
        // leavers and the two who changed places make 5.
        uint32_t draws = RAND_drawcount();
        VISSUB_update();
        ASSERT_EQ(VISSUB_side(0)->state, VISSUB_RUNNING);
        // One draw per moving slot, whatever its range.
        EXPECT_EQ(RAND_drawcount() - draws, uint32_t(c.leavers + 2));
        // The newcomers stand last in each roster. With three leavers j runs 8 to 10 and gets 20,
        // 21, 22; with one, only slot 10 changes and gets 20.
        for (int j = 11 - c.leavers; j < 11; j++) {
            EXPECT_TRUE(slot(j).moving);
            EXPECT_EQ(slot(j).after, 20 + j - (11 - c.leavers));
            EXPECT_EQ(slot(j).newslot, j);
            EXPECT_LT(slot(j).timer, c.leavers == 3 ? 90 : 1);
        }
        // Roster slots 3 and 4 changed places: they walk, nobody is swapped for them.
        for (int j : {3, 4}) {
            EXPECT_TRUE(slot(j).moving);
            EXPECT_EQ(slot(j).before, slot(j).after);
            // 7 - j turns 3 into 4 and 4 into 3.
            EXPECT_EQ(slot(j).newslot, 7 - j);
            EXPECT_LT(slot(j).timer, 45);
        }
        for (int j : {0, 1, 2, 5, 6}) EXPECT_FALSE(slot(j).moving) << j;
    }
}

TEST_F(Substitutions, NoPlaceOrNobodyInTheChartLeavesThePlayerWhereHeIs) {
    // Place 10 has nobody in the new formation: slot 10's player is not needed but nobody replaces him.
    formation({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1});
    VISSUB_start(0, 0);
    VISSUB_update();
    EXPECT_FALSE(slot(10).moving);
    EXPECT_EQ(slot(10).after, 10);
    // The bound of 200 updates makes a change that never finishes fail on the state below instead
    // of hanging the test.
    for (int j = 0; j < 200 && VISSUB_busy(0); j++) VISSUB_update();
    EXPECT_EQ(VISSUB_side(0)->state, VISSUB_DONE);
    EXPECT_EQ(TEAM_data(0)->onfield[10], 10);
}

TEST_F(Substitutions, AChangedPlaceIsWalkedWithoutASwap) {
    formation({0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10});
    VISSUB_start(0, 0);
    VISSUB_update();
    // Until his delay runs out he waits; then he walks to his new place's spot.
    for (int i = 0; i < 30 && slot(3).step == VISSTEP_WAIT; i++) VISSUB_update();
    EXPECT_EQ(slot(3).step, VISSTEP_TOSPOT);
    EXPECT_EQ(ASSIGN_current(side0[3]), STEP_TARGET);
    EXPECT_EQ(TEAM_data(0)->onfield[3], 3);
    EXPECT_EQ(TEAM_data(0)->onfield[4], 4);
    EXPECT_TRUE(VISSUB_busy(0));
}

}  // namespace
