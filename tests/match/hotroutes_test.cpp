/*
 * Drives the hot route mode one pre-snap step at a time through the offence controller's button
 * word and checks the state it leaves in hotroute. A route is chosen in three stages, entering the
 * mode, picking a receiver and picking a direction, and one more step brings the mode back to
 * idle. Presses count when they are new, so the scripts put steps with released buttons between
 * them. Stored choices wait until HOTRTE_applyall writes them into the receivers' queues at the
 * snap.
 */
#include <gtest/gtest.h>

#include "assign/offence.h"
#include "match/buttonroles.h"
#include "match/gamestart.h"
#include "match/hotroutes.h"
#include "match/matchinput.h"
#include "match/playcalls.h"
#include "presentation/cameras.h"

#include "player_fixture.h"

class HotRouteTest : public PlayerTest {
protected:
    static constexpr uint32_t HOTROUTE = 0x10000000;
    static constexpr uint32_t LEFT = 0x800000, RIGHT = 0x200000, UP = 0x100000;

    void SetUp() override
    {
        // Everything that entry to the mode asks for is met here, so a test can break one
        // condition and know what kept the mode shut.
        PlayerTest::SetUp();
        PlayFlags = PLAYFLAG_PRESNAP | PLAYFLAG_NAMEDRECEIVERS;
        sidestate[0] = sidestate[1] = SIDESTATE_SET;
        gamestate.offencecontrol = PLAYERCTRL_USER + 0;
        audiblepending[0] = audiblepending[1] = 0;
        maincamera.viewkind = 0;
        buttonlayoutslot[0] = 0;
        // Three receivers, read indices 0 to 2, stand in slots 3 to 5. The receiver buttons pick
        // the index, and the slot is what gets stored.
        offencedata.readcount = 3;
        offencedata.readslots[0] = 3;
        offencedata.readslots[1] = 4;
        offencedata.readslots[2] = 5;
        HOTRTE_reset();
    }
    void TearDown() override
    {
        offencedata = OffencePlayData{};
        gamestate.offencecontrol = 0;
        PlayerTest::TearDown();
    }
    // One pre-snap step with the offence controller's buttons.
    static void step(uint32_t buttons)
    {
        gamestate.stepbuttons[0] = buttons;
        HOTRTE_update();
    }
    // Enter, pick receiver r, pick the route with the direction, and let the mode end.
    static void choose(uint32_t receiver, uint32_t direction)
    {
        step(HOTROUTE);
        step(0);
        step(receiver);
        step(direction);
        step(0);
    }
};

TEST_F(HotRouteTest, AChoiceIsStoredAndTheLastKindOfAReceiverWins)
{
    step(HOTROUTE);
    EXPECT_EQ(hotroute.state, HOTRTE_CHOOSERECEIVER);
    EXPECT_TRUE(hotroute.modeon);
    step(HOTROUTE);   // held, not new
    EXPECT_EQ(hotroute.state, HOTRTE_CHOOSERECEIVER);
    step(0x40000000);
    EXPECT_EQ(hotroute.state, HOTRTE_CHOOSEROUTE);
    EXPECT_EQ(hotroute.current, 1);
    // The receiver button is still down here. Only the direction is new, and that is enough to
    // pick the route.
    step(0x40000000 | LEFT);
    EXPECT_EQ(hotroute.state, HOTRTE_DONE);
    step(0);
    EXPECT_EQ(hotroute.state, HOTRTE_IDLE);
    EXPECT_FALSE(hotroute.modeon);
    // Choices are kept by read index: index 1 is slot 4. Left is kind 0, right is kind 1, and -1
    // marks a receiver without a choice.
    EXPECT_EQ(hotroute.receivers[1], 4);
    EXPECT_EQ(hotroute.kinds[1], 0);

    choose(0x40000000, RIGHT);
    EXPECT_EQ(hotroute.receivers[1], 4);
    EXPECT_EQ(hotroute.kinds[1], 1);
    EXPECT_EQ(hotroute.kinds[0], -1);
}

TEST_F(HotRouteTest, ReceiverButtonsPastThePlaysCountAreIgnored)
{
    step(HOTROUTE);
    step(0x4000000);   // receiver index 3 of a three-receiver play
    EXPECT_EQ(hotroute.state, HOTRTE_CHOOSERECEIVER);
    step(0x8000000 | 0x4000000);
    EXPECT_EQ(hotroute.state, HOTRTE_CHOOSERECEIVER);
    step(HOTROUTE);   // cancels
    EXPECT_EQ(hotroute.state, HOTRTE_DONE);
    step(0);
    EXPECT_FALSE(hotroute.modeon);
    for (int8_t kind : hotroute.kinds)
        EXPECT_EQ(kind, -1);
}

TEST_F(HotRouteTest, AHeldButtonKeepsTheModeBusy)
{
    step(HOTROUTE);
    EXPECT_TRUE(HOTRTE_busy());
    step(0);
    step(0x80000000);
    step(0x80000000 | LEFT);
    step(0x80000000 | LEFT);
    EXPECT_FALSE(hotroute.modeon);
    // The mode is over, but its buttons stay claimed until they are released, so that the same
    // press does not also act elsewhere.
    EXPECT_TRUE(HOTRTE_busy());   // both used buttons still down
    gamestate.stepbuttons[0] = LEFT;
    EXPECT_TRUE(HOTRTE_busy());
    gamestate.stepbuttons[0] = 0;
    // No update runs between these calls, so it is HOTRTE_busy itself that forgets the used
    // buttons once it finds none held. Without this call the next press of left would still count
    // as busy.
    EXPECT_FALSE(HOTRTE_busy());
    gamestate.stepbuttons[0] = LEFT;   // the mask was cleared once nothing was held
    EXPECT_FALSE(HOTRTE_busy());
}

TEST_F(HotRouteTest, AnAnalogStickChoosesUpOrDownByItsY)
{
    gamestate.inputs[0] = CtrlInput{0, 16, 3, 1, 0};
    step(HOTROUTE);
    step(0);
    step(0x20000000);
    gamestate.inputs[0] = CtrlInput{0, 16, 3, 1, 0};
    step(0);   // the stick pressed up since the last look
    EXPECT_EQ(hotroute.kinds[2], -1);   // up was already seen while choosing the receiver
    // The stick passes through the centre, 16, so that 29 is a fresh push down and not a swing
    // from one end to the other.
    gamestate.inputs[0] = CtrlInput{0, 16, 16, 1, 0};
    step(0);
    gamestate.inputs[0] = CtrlInput{0, 16, 29, 1, 0};
    step(0);
    EXPECT_EQ(hotroute.kinds[2], 3);   // down
}

TEST_F(HotRouteTest, NoEntryWithoutAUserOffenceSetBeforeTheSnap)
{
    struct Case {
        const char* what;
        void (*set)();
    };
    const Case cases[] = {
        {"offence not set", [] { sidestate[0] = SIDESTATE_CALLED; }},
        {"after the snap", [] { PlayFlags &= ~PLAYFLAG_PRESNAP; }},
        {"computer offence", [] { gamestate.offencecontrol = 0; }},
        {"audible pending", [] { audiblepending[0] = -1; }},
        {"a look", [] { maincamera.viewkind = 10; }},
        {"kick play", [] { PlayFlags |= PLAYFLAG_KICKPLAY; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a valid state with the button released. Without that release the
        // press could be ignored as held, and the case would pass for the wrong reason.
        PlayFlags = PLAYFLAG_PRESNAP | PLAYFLAG_NAMEDRECEIVERS;
        sidestate[0] = SIDESTATE_SET;
        gamestate.offencecontrol = PLAYERCTRL_USER + 0;
        audiblepending[0] = 0;
        maincamera.viewkind = 0;
        HOTRTE_reset();
        step(0);
        c.set();
        step(HOTROUTE);
        EXPECT_EQ(hotroute.state, HOTRTE_IDLE) << c.what;
        EXPECT_FALSE(hotroute.modeon) << c.what;
    }
}

TEST_F(HotRouteTest, AtTheSnapAReceiverOverTheBallKeepsHisRoute)
{
    // Receiver 0 (slot 3) wide, receiver 1 (slot 4) within 0.75 yards across of the ball.
    place(player(0, 3), 12, -1);
    place(player(0, 4), 0.7, -1);
    ball.spotx = 0;
    for (int slot : {3, 4}) {
        ASSIGN_clear(player(0, slot));
        // The called play's route has parameter 40 and the hot route up has 100, so the parameter
        // shows which of the two a queue holds.
        player(0, slot)->queue[0] = ASSIGN_cmd(29, 40);
        player(0, slot)->queue[1] = ASSIGN_cmd(15);
    }
    choose(0x80000000, UP);
    choose(0x40000000, LEFT);
    // A slot outside the side's eleven is never used.
    hotroute.receivers[2] = 12;
    hotroute.kinds[2] = 0;
    AssignmentCommand route[HOTRTE_ROUTESTEPS];
    HOTRTE_routefor(player(0, 3), route);
    EXPECT_EQ(route[0].code, 29);
    EXPECT_EQ(route[0].param[0], 100);
    EXPECT_EQ(route[1].code, 15);
    EXPECT_EQ(route[2].code, 0);
    // A player without a choice gets a route that starts with code 0.
    HOTRTE_routefor(player(0, 5), route);
    EXPECT_EQ(route[0].code, 0);

    HOTRTE_applyall();
    const PlayerRec* wide = player(0, 3);
    EXPECT_EQ(wide->queue[0].code, 29);
    EXPECT_EQ(wide->queue[0].param[0], 100);
    EXPECT_EQ(wide->queue[1].code, 15);
    EXPECT_EQ(wide->queue[2].code, 0);
    const PlayerRec* over = player(0, 4);
    EXPECT_EQ(over->queue[0].param[0], 40);
    // Applying uses the choices up, so they do not carry over to the next play.
    for (int i = 0; i < HOTRTE_RECEIVERS; i++)
        EXPECT_EQ(hotroute.receivers[i], -1);
}

TEST_F(HotRouteTest, ResetClearsEverything)
{
    choose(0x80000000, UP);
    // The reset comes with one choice stored and the mode open again, so both have to be dropped.
    step(HOTROUTE);
    HOTRTE_reset();
    EXPECT_EQ(hotroute.state, HOTRTE_IDLE);
    EXPECT_FALSE(hotroute.modeon);
    EXPECT_EQ(hotroute.receivers[0], -1);
    EXPECT_EQ(hotroute.current, -1);
    EXPECT_EQ(HOTRTE_labelsallowed(), 1);
}
