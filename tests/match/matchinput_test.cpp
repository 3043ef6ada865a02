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
