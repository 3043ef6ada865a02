// The match's controller input: analog and digital records in local and frame form, the kick meter
// riding on the kicking controller's record, and the controller lists.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/arena_fixture.h"
#include "match/controllers_fixture.h"
#include "match/buttonroles.h"
#include "match/fieldmarks.h"
#include "match/inputframes.h"
#include "match/player.h"
#include "frontend/usersettings.h"
#include "match/gamestart.h"
#include "presentation/cameras.h"

namespace {

int32_t pointerx, pointery;
uint32_t pointerbuttons;

uint32_t swapped(uint32_t w) { return w << 16 | w >> 16; }

}  // namespace

class MatchInput : public ArenaTest, public FakeControllers {
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        savecontrollers();
        std::memset(static_cast<void*>(&gamestate), 0, sizeof gamestate);
        PlayFlags = 0;
        pointerservices.buttons = [] { return pointerbuttons; };
        pointerservices.analog = [](int32_t* x, int32_t* y) {
            *x = pointerx;
            *y = pointery;
        };
    }
    void TearDown() override
    {
        restorecontrollers();
        PlayFlags = 0;
        ArenaTest::TearDown();
    }
};

TEST_F(MatchInput, AnalogStickRebuildsDirectionsOnlyOffCentre)
{
    fake(2, CTRL_MOUSE, BTN_ANALOG);
    play({2});
    const struct {
        int32_t ax, ay;          // pointer -255..255
        uint32_t device;         // direction bits the device reports
        uint32_t directions;     // after the read
        uint8_t x, y;
    } rows[] = {
        {255, 0, BTN_UP, BTN_RIGHT, 32, 16},           // y at 16 keeps no up, even if reported
        {0, 0, BTN_UP | BTN_LEFT, BTN_UP | BTN_LEFT, 16, 16},   // centred: the device's bits stand
        {-255, 255, 0, BTN_LEFT | BTN_DOWN, 0, 32},
        {0, -255, BTN_RIGHT, BTN_UP, 16, 0},           // x at 16 drops the reported right
    };
    for (const auto& row : rows) {
        pointerx = row.ax;
        pointery = row.ay;
        pointerbuttons = BTN_ANALOG | BTN_ACTION3 | row.device;
        JOY_readall(nullptr);
        const CtrlInput& local = gamestate.inputs[2];
        uint32_t word = BTN_ANALOG | BTN_ACTION3 | row.directions;
        EXPECT_EQ(local.buttons, word) << row.ax << "," << row.ay;
        EXPECT_EQ(gamestate.stepbuttons[2], word);
        EXPECT_EQ(local.x, row.x);
        EXPECT_EQ(local.y, row.y);
        EXPECT_EQ(local.analog, 1);

        // Frame form: halves swapped, the analog axes travel; applied back into plain form.
        CtrlInput frame[MATCH_CONTROLLERS] = {};
        JOY_readall(frame);
        EXPECT_EQ(frame[2].buttons, swapped(word));
        EXPECT_EQ(frame[2].x, row.x);
        EXPECT_EQ(frame[2].y, row.y);
        gamestate.inputs[2] = CtrlInput{};
        gamestate.stepbuttons[2] = 0;
        JOY_applyframe(frame);
        EXPECT_EQ(gamestate.inputs[2].buttons, word);
        EXPECT_EQ(gamestate.stepbuttons[2], word);
        EXPECT_EQ(gamestate.inputs[2].x, row.x);
        EXPECT_EQ(gamestate.inputs[2].y, row.y);
    }
}

TEST_F(MatchInput, DigitalRecordsTravelWithoutAxesAndAreRebuilt)
{
    const struct {
        uint32_t word;
        uint8_t x, y;            // local, and again after the frame is applied
    } rows[] = {
        {BTN_LEFT | BTN_UP, 0, 0},
        {BTN_RIGHT | BTN_DOWN | BTN_ACTION1, 31, 31},
        {BTN_ACTION1, 16, 16},
        {0, 16, 16},
    };
    for (const auto& row : rows) {
        fake(0, CTRL_KEYBOARD, row.word);
        play({0});
        JOY_readall(nullptr);
        EXPECT_EQ(gamestate.inputs[0].x, row.x) << std::hex << row.word;
        EXPECT_EQ(gamestate.inputs[0].y, row.y);
        EXPECT_EQ(gamestate.inputs[0].analog, 0);

        InputFrame frame{};
        JOY_readall(frame.inputs);
        EXPECT_EQ(frame.inputs[0].x, 0);
        EXPECT_EQ(frame.inputs[0].y, 0);
        EXPECT_EQ(frame.inputs[0].spare, 0);
        // The frame carries the swapped word; applying it gives the live word back.
        EXPECT_EQ(frame.inputs[0].buttons, swapped(row.word));
        gamestate.inputs[0] = CtrlInput{0, 9, 9, 1, 0};
        JOY_applyframe(frame.inputs);
        EXPECT_EQ(gamestate.inputs[0].buttons, row.word);
        EXPECT_EQ(gamestate.inputs[0].x, row.x);
        EXPECT_EQ(gamestate.inputs[0].y, row.y);
        EXPECT_EQ(gamestate.inputs[0].analog, 0);
    }
}

TEST_F(MatchInput, AMaskedButtonCountsInTheFirstSampleItIsDownIn)
{
    // Frame form under the play adjustment panel's mask: the held next-player button reaches the
    // first sample only, a look that does not take the edges (the network sampler's aiming read)
    // leaves it there, a button outside the mask stays down, and a new mask makes the held button
    // count once more.
    fake(0, CTRL_KEYBOARD, BTN_ACTION2 | BTN_ACTION3);
    play({0});
    setcontrollermask(0x50F80000);
    const struct {
        bool takeedges;
        uint32_t mask;        // set before the read, 0 keeps the mask
        uint32_t expected;
    } reads[] = {
        {false, 0, BTN_ACTION2 | BTN_ACTION3},
        {true, 0, BTN_ACTION2 | BTN_ACTION3},
        {true, 0, BTN_ACTION3},
        {false, 0, BTN_ACTION3},
        {true, 0x90000, BTN_ACTION2 | BTN_ACTION3},
        {true, 0x50F80000, BTN_ACTION2 | BTN_ACTION3},
        {true, 0, BTN_ACTION3},
    };
    int n = 0;
    for (const auto& read : reads) {
        if (read.mask)
            setcontrollermask(read.mask);
        CtrlInput frame[MATCH_CONTROLLERS] = {};
        JOY_readall(frame, read.takeedges);
        EXPECT_EQ(frame[0].buttons, swapped(read.expected)) << "read " << n++;
    }
    setcontrollermask(0);
}

TEST_F(MatchInput, AnEmptyWordIsCentredWhateverTheAxesSay)
{
    fake(1, CTRL_MOUSE, BTN_ANALOG);
    play({1});
    CtrlInput frame[MATCH_CONTROLLERS] = {};
    frame[1] = CtrlInput{0, 3, 29, 1, 0};
    JOY_applyframe(frame);
    EXPECT_EQ(gamestate.inputs[1].x, 16);
    EXPECT_EQ(gamestate.inputs[1].y, 16);
    // A controller outside the list is not touched.
    frame[4] = CtrlInput{swapped(BTN_ACTION1), 0, 0, 0, 0};
    JOY_applyframe(frame);
    EXPECT_EQ(gamestate.stepbuttons[4], 0u);
}

TEST_F(MatchInput, KickingControllerCarriesUpAndTheMeterInY)
{
    fake(0, CTRL_KEYBOARD);
    fake(1, CTRL_KEYBOARD);
    play({0, 1});
    JOY_startpassaim();
    EXPECT_EQ(kickmeter.state, KICKMETER_ARMED);
    JOY_setkickctrl(1);
    EXPECT_TRUE(kickmeter.shown);
    kickmeter.value = 37;

    const uint32_t kick = JOY_rolebutton(1, 1);
    const uint32_t stop = JOY_rolebutton(1, 2);
    const struct {
        uint32_t word;
        int8_t state;
        uint8_t y;
    } rows[] = {
        {0, KICKMETER_ARMED, 37},
        {kick, KICKMETER_RUNNING, 0},        // a new press of layout button 1 starts the armed meter from 0
        {kick, KICKMETER_RUNNING, 37},       // held: nothing new
        {kick | stop, KICKMETER_STOPPED, 37},
        {0, KICKMETER_STOPPED, 37},
    };
    for (const auto& row : rows) {
        controllers[1].latched = row.word;
        controllers[0].latched = row.word;
        JOY_setkickctrl(1);   // as the pre-snap step does every step: the meter stays as it is
        kickmeter.value = 37;  // where the meter stands
        JOY_readall(nullptr);
        EXPECT_EQ(kickmeter.state, row.state) << std::hex << row.word;
        EXPECT_EQ(gamestate.inputs[1].buttons, row.word | BTN_UP);
        EXPECT_EQ(gamestate.inputs[1].y, row.y);
        EXPECT_EQ(gamestate.inputs[0].buttons, row.word);   // the other controller reads as it is
    }
    // In frame form too, for the peer: the value survives the digital rebuild.
    CtrlInput frame[MATCH_CONTROLLERS] = {};
    JOY_readall(frame);
    EXPECT_EQ(frame[1].y, 37);
    JOY_applyframe(frame);
    EXPECT_EQ(gamestate.inputs[1].y, 37);
    EXPECT_EQ(gamestate.stepbuttons[1] & BTN_UP, BTN_UP);
    // A remote kicker's meter is read from his record.
    kickmeter.shown = false;
    gamestate.inputs[1].y = 12;
    EXPECT_EQ(JOY_kickmetervalue(), 12);
    PlayFlags = 0;
}

TEST_F(MatchInput, ListsTakeControllersZeroToSevenOnly)
{
    const uint8_t numbers[] = {3, 9, 15, 3, 0, 7, 8, 1, 2, 4, 5, 6};
    const uint8_t sides[] = {1, 0, 0, 0, 0, 1, 1, 0, 1, 0, 1, 0};
    EXPECT_EQ(JOY_setctrllist(numbers, sides, 12), 8);
    const uint8_t expected[] = {3, 0, 7, 1, 2, 4, 5, 6, CTRLLIST_END};
    EXPECT_EQ(0, std::memcmp(ctrlactive, expected, sizeof expected));
    EXPECT_EQ(ctrlside[3], 1);
    EXPECT_EQ(ctrlside[0], 0);
    EXPECT_EQ(JOY_listposition(7), 2);
    EXPECT_EQ(JOY_listposition(9), -1);

    // The peer's kinds for 16 controllers: numbers past 7 never enter the list.
    uint8_t kinds[16];
    std::memset(kinds, 2, sizeof kinds);
    kinds[5] = 3;
    JOY_setctrlorder(kinds, 16);
    const uint8_t order[] = {0, 1, 2, 3, 4, 6, 7, 5, CTRLLIST_END};
    EXPECT_EQ(0, std::memcmp(ctrlactive, order, sizeof order));
    EXPECT_EQ(ctrlside[5], 1);
    EXPECT_EQ(ctrlside[6], 0);
}

TEST_F(MatchInput, KindsRoundTripThroughTheControllerOrder)
{
    play({3, 1, 5, 2}, {0, 1, 0, 1});
    uint8_t kinds[8];
    std::memset(kinds, 9, sizeof kinds);
    JOY_ctrlkinds(kinds, 8);
    const uint8_t expected[8] = {0, 1, 3, 2, 0, 4, 0, 0};
    EXPECT_EQ(0, std::memcmp(kinds, expected, sizeof kinds));
    JOY_setctrlorder(kinds, 8);
    const uint8_t order[] = {1, 3, 2, 5, CTRLLIST_END};
    EXPECT_EQ(0, std::memcmp(ctrlactive, order, sizeof order));

    const struct {
        int side;
        int has;
        uint8_t first;
    } rows[] = {{0, 1, 3}, {1, 1, 1}};
    for (const auto& row : rows) {
        EXPECT_EQ(CTRL_teamhasctrl(row.side), row.has);
        EXPECT_EQ(JOY_findctrlforteam(row.side), row.first);
    }
    EXPECT_EQ(JOY_ctrlonteam(3), 1);
    EXPECT_EQ(JOY_ctrlonteam(5), 0);
    EXPECT_EQ(JOY_ctrlonteam(6), 0);
    play({4}, {1});
    EXPECT_EQ(CTRL_teamhasctrl(0), 0);
    EXPECT_EQ(JOY_findctrlforteam(0), CTRLLIST_END);
}

TEST_F(MatchInput, RemoteControllersLeaveBothListsAndTheirPlayers)
{
    fake(0, CTRL_KEYBOARD);
    fake(1, CTRL_KEYBOARD, 0, CTRLF_REMOTE);
    fake(2, CTRL_KEYBOARD);
    play({0, 1, 2});
    const uint8_t aside[] = {1, 2, CTRLLIST_END};
    std::memcpy(ctrlsetaside, aside, sizeof aside);
    PlayerRec held{};
    held.controller = PLAYERCTRL_USER + 1;
    gamestate.controlled[1] = &held;
    JOY_buildteamlists();
    const uint8_t active[] = {0, 2, CTRLLIST_END};
    EXPECT_EQ(0, std::memcmp(ctrlactive, active, sizeof active));
    EXPECT_EQ(ctrlsetaside[0], 2);
    EXPECT_EQ(ctrlsetaside[1], CTRLLIST_END);
    EXPECT_EQ(held.controller, 0);
    EXPECT_EQ(gamestate.controlled[1], nullptr);
}

// A stick turns by the camera of the machine its controller is on. In network play the record carries
// that camera's facing code, so the peer, whose own camera shows another view kind, turns the remote
// stick the same way as the controller's own machine does; without a code (offline) this machine's
// camera decides.
TEST_F(MatchInput, TheRecordsFacingCodeTurnsAStickAlikeOnBothMachines)
{
    auto setfacing = [](uint8_t* block, int record, int16_t facing) {
        block[12 * record + 10] = uint8_t(facing);
        block[12 * record + 11] = uint8_t(uint16_t(facing) >> 8);
    };
    uint8_t keepsettings[38];   // the three user-camera records
    std::memcpy(keepsettings, usersettings + USERCAM_OFFSET, sizeof keepsettings);
    const CameraRec keepcamera = maincamera;
    const uint8_t keepchoice = CAM_getsettings1()[0];
    // Both machines hold the controller's machine's user-camera records (the exchange's 'ucm' item).
    for (int record = 0; record < 3; record++) {
        setfacing(usersettings + USERCAM_OFFSET, record, int16_t(700 + 1000 * record));
        setfacing(CAM_getsettings2(), record, int16_t(700 + 1000 * record));
    }
    const struct {
        int16_t choice, kind;        // the controller's machine's camera
        int16_t peerchoice, peerkind;   // the other machine's own camera
        int32_t facing;
    } rows[] = {
        {11, 5, 2, 3, 1700},   // user camera, record 1; the peer's kind would pick record 2
        {11, 3, 11, 0, 2700},  // record 2; the peer's kind would pick record 0
        {11, 7, 0, 5, 0},      // a kind without a record faces ahead
        {0, 4, 0, 5, 2048},    // the follow camera turned about by kind 4 only
        {0, 5, 0, 4, 0},
        {2, 0, 11, 5, 3072},
        {13, 12, 6, 4, 0},
    };
    CtrlInput records[MATCH_CONTROLLERS] = {};
    for (const auto& row : rows) {
        // The controller's machine: its camera, its record's code, its own stick.
        fake(0, CTRL_KEYBOARD);
        play({0});
        maincamera.choice = row.choice;
        maincamera.viewkind = row.kind;
        gamestate.inputs[0] = CtrlInput{};
        const int32_t live = CAM_teamfacing(0, 0);
        EXPECT_EQ(live, row.facing) << "choice " << row.choice << " kind " << row.kind;
        records[0] = CtrlInput{0, 16, 16, 0, CAM_facingcode()};
        JOY_applyframe(records);
        EXPECT_EQ(CAM_teamfacing(0, 0), live) << "choice " << row.choice << " kind " << row.kind;
        // The peer: the same record for its remote controller, its own camera elsewhere.
        fake(0, CTRL_KEYBOARD, 0, CTRLF_REMOTE);
        play({0});
        maincamera.choice = row.peerchoice;
        maincamera.viewkind = row.peerkind;
        CAM_getsettings1()[0] = uint8_t(row.choice);
        JOY_applyframe(records);
        EXPECT_EQ(CAM_teamfacing(0, 0), live) << "peer, choice " << row.choice << " kind " << row.kind;
    }
    // Offline records carry no code: this machine's camera decides.
    fake(0, CTRL_KEYBOARD);
    play({0});
    maincamera.choice = 11;
    maincamera.viewkind = 5;
    JOY_readall(nullptr);
    EXPECT_EQ(gamestate.inputs[0].spare, 0);
    EXPECT_EQ(CAM_teamfacing(0, 0), 1700);
    maincamera = keepcamera;
    CAM_getsettings1()[0] = keepchoice;
    std::memcpy(usersettings + USERCAM_OFFSET, keepsettings, sizeof keepsettings);
}

