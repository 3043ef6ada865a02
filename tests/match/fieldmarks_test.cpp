/*
 * Drives the marks drawn over the field by calling their tick functions directly, then reads what
 * they left in gamestate and fieldmarks. No frame loop runs, so a test places its players, sets
 * the globals and makes the calls itself, in order. The fixture builds the mark objects on the
 * player fixture's list, and the tests that use it share that setup. Two further cases need little
 * of it: button names, which work on the controller table alone, and the aim arrow's angle, a
 * value computed from an offset and the wind. Much of the state is global, so whatever is changed
 * for one test has to be put back for the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "assign/offence.h"
#include "engine/controllers.h"
#include "engine/environment.h"
#include "match/coachmode.h"
#include "match/fieldmarks.h"
#include "match/humancontrol.h"
#include "match/matchinput.h"
#include "render/palettes.h"

#include "player_fixture.h"

class MarksTest : public PlayerTest {
protected:
    // The base fixture comes first because the objects below are made on its list. Controller 0 is
    // the only active one, and indicators are switched on because markers get no target while they
    // are off.
    void SetUp() override
    {
        PlayerTest::SetUp();
        ctrlactive[0] = 0;
        ctrlactive[1] = CTRLLIST_END;
        JOY_createobjects(list);
        // The labels make palettes: the registry is this test's, like its arena.
        PIX_initpalettes();
        // The labels go to the match's object list, which a unit test has not made.
        for (ObjRecord*& label : fieldmarks.labels)
            label = OBJ_create(list, 5, nullptr);
        JOY_clearnamelabels();
        JOY_indicatorson();
    }
    // Takes things down in reverse: marks and palettes go while the base fixture still stands. The
    // active list is emptied by putting its terminator first, and the play data and coach flag are
    // reset because they are globals that outlive the test.
    void TearDown() override
    {
        JOY_freeobjects();
        PIX_killpalettes();
        ctrlactive[0] = CTRLLIST_END;
        offencedata = OffencePlayData{};
        CTRL_setsaved(0);
        PlayerTest::TearDown();
    }
    // Markers name a player by one number across both sides: player(0, 2) is 2 and player(1, 4) is
    // 4 + 11 = 15.
    static uint8_t target(const PlayerRec* p) { return uint8_t(p->slot + 11 * p->side); }
};

TEST_F(MarksTest, ControllerMarkerAndTheCarriersRing)
{
    PlayerRec* held = player(1, 4);
    gamestate.controlled[0] = held;
    JOY_markertick(fieldmarks.markers[0]);
    EXPECT_EQ(gamestate.markertargets[0], target(held));
    EXPECT_EQ(fieldmarks.markerpictures[0], MARKPIC_RING);
    // A carrier nobody holds: the ninth marker, grey.
    PlayerRec* carrier = player(0, 2);
    gamestate.ballcarrier = carrier;
    JOY_markertick(fieldmarks.markers[MARK_CARRIERRING]);
    EXPECT_EQ(gamestate.markertargets[MARK_CARRIERRING], target(carrier));
    EXPECT_EQ(gamestate.ringowner, MARK_CARRIERRING);
    EXPECT_EQ(fieldmarks.markercolours[MARK_CARRIERRING][0], MARK_GREY);
    EXPECT_EQ(fieldmarks.markerpictures[MARK_CARRIERRING], MARKPIC_CARRIER);
    // The user's own carrier: his ring takes the controller's colour, his marker no target.
    gamestate.controlled[0] = carrier;
    // Both links are needed for the carrier to count as the user's own: controlled[0] points at
    // him and his controller field names user 0.
    carrier->controller = PLAYERCTRL_USER + 0;
    JOY_markertick(fieldmarks.markers[0]);
    EXPECT_EQ(gamestate.markertargets[0], MARK_NOTARGET);
    EXPECT_EQ(gamestate.ringowner, 0);
    // Only marker 0 has ticked since the grey check, so it is the controller's own tick that
    // recolours the ninth marker's entry.
    EXPECT_EQ(fieldmarks.markercolours[MARK_CARRIERRING][0], 179);
    // A pitching carrier has no ring; indicators off: no targets at all.
    carrier->action = 43;
    JOY_markertick(fieldmarks.markers[MARK_CARRIERRING]);
    EXPECT_EQ(gamestate.markertargets[MARK_CARRIERRING], MARK_NOTARGET);
    // The action goes back to 0 so that the missing target below can only come from the indicators
    // being off.
    carrier->action = 0;
    JOY_indicatorsoff();
    JOY_markertick(fieldmarks.markers[MARK_CARRIERRING]);
    EXPECT_EQ(gamestate.markertargets[MARK_CARRIERRING], MARK_NOTARGET);
}

TEST_F(MarksTest, InCoachModeEveryMarkerPointsTheNinthAtTheCarrier)
{
    CTRL_setsaved(1);
    if (!CTRL_issaved())
        GTEST_SKIP() << "coach mode keeps no flag yet";
    gamestate.controlled[0] = player(1, 4);
    gamestate.ballcarrier = player(0, 2);
    // The ninth marker is not ticked here. Marker 0's tick alone must give up its own target and
    // write the carrier's number, 2, into the ninth entry.
    JOY_markertick(fieldmarks.markers[0]);
    EXPECT_EQ(gamestate.markertargets[0], MARK_NOTARGET);
    EXPECT_EQ(gamestate.markertargets[MARK_CARRIERRING], target(player(0, 2)));
}

TEST_F(MarksTest, IndicatorsOnAKickoffAndUnderThePlayCallingScreen)
{
    struct Case {
        int16_t down;
        uint32_t flags;
        int side;
        int16_t screen;
        bool shown;
    };
    const Case cases[] = {
        {DOWN_KICKOFF, 0, 0, 0, false},                   // over the kicking side before the ball crosses
        {DOWN_KICKOFF, PLAYFLAG_CROSSEDLINE, 0, 0, true},
        {DOWN_KICKOFF, 0, 1, 0, true},
        {1, 0, 0, 0, true},
        {1, 0, 0, 1, false},                              // the play-calling screen is up
    };
    for (const Case& c : cases) {
        gamestate.down = c.down;
        PlayFlags = c.flags;
        pcallscreen = c.screen;
        gamestate.controlled[0] = player(c.side, 5);
        // The order matters: the marker tick and the label update run before the indicator tick,
        // whose active flag is the result being checked.
        JOY_markertick(fieldmarks.markers[0]);
        JOY_updatelabels();
        JOY_indicatortick(fieldmarks.indicators[0]);
        EXPECT_EQ((fieldmarks.indicators[0]->flags & OBJF_ACTIVE) != 0, c.shown) << c.down << " " << c.side;
    }
    // The last row leaves the screen word at 1, and the fixture here does not reset it, so a later
    // test would find its indicators hidden.
    pcallscreen = 0;
}

// The picture steps once per ten flight ticks and stops at 286: 30 and above give 286, 20 to 29
// give 287, 10 to 19 give 288, below 10 gives 289. The rows sit on both sides of each boundary.
// The last two hide the marker, one by ball state and one by a missing target.
TEST_F(MarksTest, LandingMarkerByFlightTicks)
{
    struct Case {
        int16_t state;
        int32_t targetx;
        int16_t flighttime;
        int16_t picture;   // MARKPIC_NONE: hidden
    };
    const Case cases[] = {
        {BALL_FORWARDPASS, 0, 40, 286}, {BALL_PUNT, 0, 30, 286}, {BALL_KICKOFF, 0, 29, 287},
        {BALL_FORWARDPASS, 0, 20, 287}, {BALL_FORWARDPASS, 0, 19, 288}, {BALL_FORWARDPASS, 0, 10, 288},
        {BALL_FORWARDPASS, 0, 9, 289},  {BALL_FORWARDPASS, 0, 0, 289},
        {BALL_LOOSE, 0, 20, MARKPIC_NONE}, {BALL_FORWARDPASS, BALL_NOTARGET, 20, MARKPIC_NONE},
    };
    ObjRecord* marker = gamestate.markerobject;
    ASSERT_NE(marker, nullptr);
    for (const Case& c : cases) {
        ball.state = c.state;
        ball.targetx = c.targetx;
        ball.targety = 5 * YARD;
        ball.flighttime = c.flighttime;
        JOY_landingtick(marker);
        bool shown = marker->flags & OBJF_ACTIVE;
        EXPECT_EQ(shown, c.picture != MARKPIC_NONE) << c.flighttime;
        // A hidden marker's picture and position are not checked, since they may be left from the
        // row before.
        if (c.picture != MARKPIC_NONE) {
            EXPECT_EQ(gamestate.landinganim, c.picture) << c.flighttime;
            EXPECT_EQ(marker->pos[1], 5 * YARD);
        }
    }
}

// The quarterback stands at x 1, which breaks the tie between two middle receivers: with -8 and 8
// the distances are 9 and 7, so the one at 8, in slot 3, is chosen.
TEST_F(MarksTest, ACentredStickPicksTheCentreReceiver)
{
    PlayerRec* qb = player(0, 0);
    place(qb, 1, -5);
    struct Case {
        int count;
        double x[5];
        uint8_t slot;   // the receiver chosen
    };
    // Receivers in slots 1..count, in receiver order; the chosen one is the middle one nearest the
    // quarterback's x.
    const Case cases[] = {
        {1, {-10}, 1},
        {3, {-20, 3, 9}, 2},
        {4, {-20, -8, 8, 20}, 3},            // middle two: -8 and 8
        {5, {20, 10, 0, -10, -20}, 3},       // sorted by x: the middle one
        {0, {}, MARK_NOTARGET},
    };
    PlayFlags = PLAYFLAG_NAMEDRECEIVERS;
    for (const Case& c : cases) {
        // The read count stays at 5 in every row, so short rows also check that reads naming
        // nobody are skipped. In the empty row the players still stand where earlier rows put
        // them, and only the read slots rule them out.
        offencedata.readcount = 5;
        for (int i = 0; i < 5; i++) {
            offencedata.readslots[i] = uint8_t(i < c.count ? i + 1 : 15);   // 15 names nobody
            if (i < c.count)
                place(player(0, i + 1), c.x[i], 0);
        }
        EXPECT_EQ(JOY_stickreceiver(qb), c.slot) << c.count;
        EXPECT_EQ(gamestate.stickreceiver, c.slot);
    }
}

TEST_F(MarksTest, LabelsByModeFitTheirEightByteTexts)
{
    TeamRecord* team = TEAM_data(1);
    ASSERT_NE(team, nullptr);
    // Ties slot 4 of side 1 to roster entry 0, so the name and jersey set below are the ones the
    // label shows for player(1, 4).
    team->onfield[4] = 0;
    std::memset(team->players[0].name, 0, sizeof team->players[0].name);
    std::memcpy(team->players[0].name, "QUILLSTARSON", 12);
    team->players[0].jersey = 87;
    PlayerRec* p = player(1, 4);
    p->ratings.position = POS_WR;
    gamestate.controlled[0] = p;
    struct Case {
        int16_t mode;
        const char* text;
        bool shown;
    };
    // The twelve-letter name is cut to seven letters, leaving the eighth byte for the terminator.
    // Mode 2 is none of the three label modes and must give an empty, hidden label.
    const Case cases[] = {{LABELMODE_NAME, "QUILLST", true}, {LABELMODE_NUMBER, "87", true},
                          {LABELMODE_POSITION, "WR", true}, {2, "", false}};
    ASSERT_NE(fieldmarks.labels[0], nullptr);
    for (const Case& c : cases) {
        JOY_markertick(fieldmarks.markers[0]);
        // The mode changes after the marker tick and no label update follows, so setting the mode
        // must itself rewrite the text and the active flag.
        JOY_setlabelmode(c.mode);
        EXPECT_EQ(std::string(gamestate.labeltext[0]), c.text) << c.mode;
        EXPECT_EQ((fieldmarks.labels[0]->flags & OBJF_ACTIVE) != 0, c.shown) << c.mode;
    }
}

// There is no fixture here, so the test saves the controller table's first record and the count,
// and restores both at the end.
TEST(ButtonNames, NamesFitTheirBuffer)
{
    int32_t savedcount = controllercount;
    ControllerRec saved = controllers[0];
    controllercount = 1;
    controllers[0] = ControllerRec{};
    controllers[0].type = CTRL_PAD;
    controllers[0].subtype = CTRLSUB_GENERIC;
    controllers[0].maps[0].entries[8] = MapEntry{MAPSECT_BUTTONS, 12, 0x80000000};
    controllers[0].maps[0].entries[9] = MapEntry{MAPSECT_UNUSED, 3, 0x40000000};
    struct Case {
        uint32_t button;
        size_t size;
        const char* name;
    };
    // The size includes the terminator: 4 bytes hold "BTN" and 1 byte holds only an empty string.
    const Case cases[] = {
        {0x80000000, 16, "BTN 12"}, {0x80000000, 4, "BTN"}, {0x80000000, 1, ""},
        {0x40000000, 16, ""},   // an unused entry names nothing
        {0x20000000, 16, ""},
    };
    for (const Case& c : cases) {
        char out[16];
        // Filling with 'x' keeps leftover zeros from passing for a terminator the function did not
        // write.
        std::memset(out, 'x', sizeof out);
        JOY_buttonname(0, c.button, out, c.size);
        EXPECT_EQ(std::string(out), c.name) << c.size;
    }
    controllers[0].subtype = CTRLSUB_SIDEWINDER;
    // With this subtype, bit 1 is named by a letter, where the generic pad gave the bit's number.
    controllers[0].maps[0].entries[8].bit = 1;
    char out[16];
    JOY_buttonname(0, 0x80000000, out, sizeof out);
    EXPECT_EQ(std::string(out), "BTN B");
    // The buffer still holds "BTN B", so an empty result shows that a bad controller index clears
    // the output and does not just return.
    JOY_buttonname(5, 0x80000000, out, sizeof out);   // no such controller
    EXPECT_EQ(std::string(out), "");
    controllers[0] = saved;
    controllercount = savedcount;
}

// The aim arrow's angle stays within its limits whatever the wind: a gale's drift alone spans the
// whole 32-bit range and must not wrap the sum round to the other side.
TEST_F(MarksTest, TheAimArrowStaysWithinItsLimitsInAnyWind)
{
    const EnvConditions saved = envconditions;
    struct Case {
        int32_t windspeed, x;
    };
    const Case cases[] = {{0, 0}, {0, 400}, {0, -400}, {40, 1632978}, {40, -1632978}, {255, 2000000}, {255, -2000000}};
    // Each of the seven rows runs under four wind directions, 28 combinations, and the trace names
    // the failing one.
    for (uint16_t direction : {0, 1024, 2048, 3072})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "wind " << c.windspeed << " from " << direction << " x " << c.x);
            envconditions.windspeed = uint16_t(c.windspeed);
            envconditions.winddirection = direction;
            const int16_t angle = JOY_aimarrowangle(c.x, -700);
            EXPECT_LE(std::abs(angle), 265);
            // Without wind only the offset turns the arrow, and 400 to either side is already
            // enough to reach the limit of 265 exactly. The centred row is left out because
            // nothing there pushes it to the limit.
            if (c.windspeed == 0 && c.x != 0) {
                EXPECT_EQ(std::abs(angle), 265);
            }
        }
    envconditions = saved;
}
