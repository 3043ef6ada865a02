// Human control of players: the take-over rule, the stick, the user-control routines' moves and
// their timers, pitches, throws, kick aim, switching and control at the snap.
#include <gtest/gtest.h>

#include <cstring>

#include "assign/offence.h"
#include "frontend/usersettings.h"
#include "match/buttonroles.h"
#include "match/coachmode.h"
#include "match/officials.h"
#include "match/running.h"
#include "match/controllers_fixture.h"
#include "match/player_fixture.h"

// Sets two full sides in spread positions with empty queues and puts controller 0 on side 0 and
// controller 1 on side 1. Tests write button words straight into the game state and call the
// control routines themselves, so no controller has to be read.
class HumanControl : public PlayerTest, public FakeControllers {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        savecontrollers();
        std::memset(buttonlayoutslot, 0, sizeof buttonlayoutslot);
        playerlock = 0;
        matchstyle = 0;
        spread();
        for (int side = 0; side < 2; side++)
            for (int slot = 0; slot < 11; slot++) {
                PlayerRec* p = player(side, slot);
                ASSIGN_clear(p);
                p->flags = side == 0 ? PLAYERFLAG_OFFENCE : 0;
                p->facing = 0;
            }
        play({0, 1}, {0, 1});
        // The simple-mode bytes are worked out from the controllers in play and their layout
        // slots, so this comes after both are set. A test that changes either must call it again.
        JOY_initsimple();
    }
    void TearDown() override
    {
        restorecontrollers();
        PlayerTest::TearDown();
    }
    // The controller's current word after its previous one.
    static void press(int c, uint32_t previous, uint32_t current)
    {
        gamestate.prevbuttons[c] = previous;
        gamestate.stepbuttons[c] = current;
        gamestate.inputs[c].buttons = current;
    }
    // Looks through the whole queue, since a pushed step may have others in front of it.
    static bool queued(const PlayerRec* p, uint8_t code)
    {
        for (const AssignmentCommand& step : p->queue)
            if (step.code == code)
                return true;
        return false;
    }
    static uint32_t L(int role) { return JOY_rolebutton(0, role); }
};

TEST_F(HumanControl, OnlyANewActionPressTakesOver)
{
    PlayerRec* p = player(0, 3);
    PLAYER_assigncontrol(p, 0);
    const uint32_t all = BTN_UP | BTN_RIGHT | BTN_DOWN | BTN_LEFT;
    // Directions and system buttons do not take over, and neither does a button that was already
    // held. After a take-over the previous word is left as it was, so the same press is still new
    // to the routine that handles it next. A refused press is stored as seen, except while control
    // is suspended.
    const struct {
        uint32_t previous, current;
        bool coach, suspend;
        bool taken;
        uint32_t previousafter;
    } rows[] = {
        {0, BTN_UP, false, false, false, BTN_UP},
        {0, all, false, false, false, all},
        {BTN_UP, BTN_UP | BTN_RIGHT, false, false, false, BTN_UP | BTN_RIGHT},
        {0, BTN_SYSTEMB, false, false, false, BTN_SYSTEMB},
        {0, BTN_SYSTEMA | BTN_LEFT, false, false, false, BTN_SYSTEMA | BTN_LEFT},
        {BTN_ACTION1, BTN_ACTION1, false, false, false, BTN_ACTION1},
        {0, BTN_ACTION1 | BTN_UP, false, false, true, 0},
        {BTN_ACTION1, BTN_ACTION1 | BTN_ACTION8, false, false, true, BTN_ACTION1},
        {0, BTN_PAGEUP, false, false, true, 0},
        {0, BTN_ACTION1, true, false, false, BTN_ACTION1},   // coach mode: nobody is taken over
        {0, BTN_ACTION1, false, true, false, 0},             // suspended: the previous word stays
    };
    for (const auto& row : rows) {
        CTRL_setsaved(row.coach);
        PlayFlags = PLAYFLAG_BALLLIVE | (row.suspend ? PLAYFLAG_NOUSERCONTROL : 0);
        // The coach and suspended rows start with the flag set, so they show that it is removed
        // and not merely left off.
        p->flags = PLAYERFLAG_OFFENCE | (row.coach || row.suspend ? PLAYERFLAG_USERTAKEN : 0);
        press(0, row.previous, row.current);
        JOY_checktakeover(p);
        EXPECT_EQ((p->flags & PLAYERFLAG_USERTAKEN) != 0, row.taken) << std::hex << row.current;
        EXPECT_EQ(gamestate.prevbuttons[0], row.previousafter) << std::hex << row.current;
    }
    CTRL_setsaved(false);
}

TEST_F(HumanControl, SuspendedControlHandsEveryStepBackAtOnce)
{
    PlayerRec* p = player(0, 4);
    PLAYER_assigncontrol(p, 0);
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_NOUSERCONTROL;
    int routines = 0;
    // Walks the whole step table, so a routine added later is held to the same rule. REF_false is
    // shared by steps that do nothing with the user, so it is not expected to clear the flag.
    for (int code = 0; code < ASSIGN_CODES; code++) {
        AssignFn user = AssignTable[code].usercontrol;
        if (!user)
            continue;
        p->flags |= PLAYERFLAG_USERTAKEN;
        // An action and a direction are pressed together, so a routine that went on in spite of
        // the suspension would show up as a run request.
        press(0, 0, BTN_ACTION1 | BTN_RIGHT);
        user(p);
        if (user != REF_false) {
            routines++;
            EXPECT_FALSE(p->flags & PLAYERFLAG_USERTAKEN) << "step " << code;
        }
        EXPECT_EQ(p->runrequest, RUN_NONE) << "step " << code;
    }
    // Guards against a table with few or no routines, for which the loop would pass without
    // testing much.
    EXPECT_GT(routines, 40);
}

TEST_F(HumanControl, StickHeadingsOfTheSixteenCombinations)
{
    PlayerRec* p = player(0, 1);
    PLAYER_assigncontrol(p, 0);
    // Headings are 12-bit, clockwise from up: right is 1024, down 2048 and left 3072. Of two
    // opposite bits, up beats down and right beats left, so up, down and left together give
    // up-left, 3584. Without a direction the result is 0xFFFF.
    const struct {
        uint32_t bits;
        uint16_t heading;
    } rows[] = {
        {0, 0xFFFF}, {BTN_UP, 0}, {BTN_RIGHT, 1024}, {BTN_UP | BTN_RIGHT, 512}, {BTN_DOWN, 2048},
        {BTN_UP | BTN_DOWN, 0}, {BTN_RIGHT | BTN_DOWN, 1536}, {BTN_UP | BTN_RIGHT | BTN_DOWN, 512},
        {BTN_LEFT, 3072}, {BTN_UP | BTN_LEFT, 3584}, {BTN_RIGHT | BTN_LEFT, 1024},
        {BTN_UP | BTN_RIGHT | BTN_LEFT, 512}, {BTN_DOWN | BTN_LEFT, 2560}, {BTN_UP | BTN_DOWN | BTN_LEFT, 3584},
        {BTN_RIGHT | BTN_DOWN | BTN_LEFT, 1536}, {BTN_UP | BTN_RIGHT | BTN_DOWN | BTN_LEFT, 512},
    };
    for (const auto& row : rows) {
        // The action button is added to show that bits outside the four directions do not disturb
        // the heading.
        press(0, 0, row.bits | BTN_ACTION3);
        EXPECT_EQ(JOY_stickheading(p), row.heading) << std::hex << row.bits;
    }
}

TEST_F(HumanControl, AnalogStickThresholdsPickTheRunRequest)
{
    PlayerRec* p = player(0, 6);
    PLAYER_assigncontrol(p, 0);
    // The stick rests at 16, and how far it leaves that point picks the gait. The strafe factors
    // fit (distance + 1) x 0x1000: 20 is 4 away and gives 0x5000, 26 is 10 away and gives 0xB000.
    // At 26 a carrier already runs while another player still side-steps. A strafing carrier turns
    // to the heading; the others keep their facing.
    const struct {
        uint8_t x;
        uint32_t bits;
        uint16_t facing;
        bool carrier, quarterback;
        int32_t heading;
        uint8_t request;
        uint16_t runfacing;
        int32_t factor;          // checked for strafes
        bool running;            // the run action was asked for
    } rows[] = {
        {20, BTN_RIGHT, 0, false, false, 1024, RUN_STRAFE, 0, 0x5000, false},        // slow: side-step
        {20, BTN_RIGHT, 1024, false, false, 1024, RUN_STRAFE, 1024, 0x5000, false},  // already facing it
        {26, BTN_RIGHT, 0, false, false, 1024, RUN_STRAFE, 0, 0xB000, false},
        {26, BTN_RIGHT, 0, true, false, 1024, RUN_STEER, 1024, 0, true},             // a carrier runs
        {24, BTN_RIGHT, 0, true, false, 1024, RUN_STRAFE, 1024, 0x9000, false},
        {24, BTN_RIGHT, 0, true, true, 1024, RUN_STEER, 1024, 0, false},             // quarterback: no run action
        {32, BTN_RIGHT, 0, false, false, 1024, RUN_STEER, 1024, 0, true},
        {32, 0, 0, false, false, -1, RUN_NONE, 0, 0, false},                         // no bit of the pair: centred
    };
    for (const auto& row : rows) {
        p->facing = row.facing;
        // Both requests are cleared first, since a row that asks for nothing would otherwise show
        // what the row before left.
        p->runrequest = RUN_NONE;
        p->requestedaction = -1;
        // The quarterback's row differs in two ways: formation position 0 and named receivers in
        // the play. He also has the ball, as the carrier column says.
        p->formationpos = row.quarterback ? 0 : 3;
        PlayFlags = PLAYFLAG_BALLLIVE | (row.quarterback ? PLAYFLAG_NAMEDRECEIVERS : 0);
        gamestate.ballcarrier = row.carrier ? p : nullptr;
        press(0, 0, row.bits);
        gamestate.inputs[0] = CtrlInput{row.bits, row.x, 16, 1, 0};
        EXPECT_EQ(JOY_analogmove(p), row.heading) << int(row.x);
        EXPECT_EQ(p->runrequest, row.request) << int(row.x);
        // Without a request the run facing is left over from an earlier row, so it is not
        // compared.
        if (row.request != RUN_NONE) {
            EXPECT_EQ(p->runfacing, row.runfacing) << int(row.x);
        }
        if (row.request == RUN_STRAFE) {
            EXPECT_EQ(p->runfactor, row.factor) << int(row.x);
        }
        EXPECT_EQ(p->requestedaction == ACT_RUN, row.running) << int(row.x);
    }
}

// Directional passing: the user quarterback's stick moves the pass target, 0.5 to 3 yards, by the
// stick's strength or, from the direction bits, by the pass's length.
TEST_F(HumanControl, DirectionalPassingMovesTheTargetByTheStick)
{
    PlayerRec* qb = player(0, 0);
    // The passing mode is a user setting that outlives the test, so it is kept here and put back
    // at the end.
    const uint8_t keptmode = usersettings[USET_PASSINGMODE];
    // On a pad the move is 5/8 of the pass's length, held between 0.5 and 3 yards. A 4-yard pass
    // moves 2.5 and a 1-yard pass 0.625; 20 yards would give 12.5 and stops at 3, and a pass of no
    // length still moves 0.5.
    const struct {
        const char* what;
        uint8_t mode;
        bool user;
        uint32_t bits;
        uint8_t x, analog;
        int32_t target[2];     // yards
        double moved[2];       // yards
    } rows[] = {
        {"normal passing", 0, true, BTN_RIGHT, 32, 1, {0, 20}, {0, 0}},
        {"computer passer", 1, false, BTN_RIGHT, 32, 1, {0, 20}, {0, 0}},
        {"stick centred", 1, true, 0, 16, 1, {0, 20}, {0, 0}},
        {"full stick", 1, true, BTN_RIGHT, 32, 1, {0, 20}, {3, 0}},
        {"light stick", 1, true, BTN_RIGHT, 20, 1, {0, 20}, {0x148000 / double(YARD), 0}},
        {"pad, long pass", 1, true, BTN_UP, 16, 0, {0, 20}, {0, 3}},
        {"pad, middling pass", 1, true, BTN_DOWN, 16, 0, {0, 4}, {0, -2.5}},   // 5/8 of its length
        {"pad, short pass", 1, true, BTN_LEFT, 16, 0, {0, 1}, {-0.625, 0}},
        {"pad, no length", 1, true, BTN_LEFT, 16, 0, {0, 0}, {-0.5, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        usersettings[USET_PASSINGMODE] = row.mode;
        // Clearing the controller makes him a computer passer, also when the row before had given
        // him to a user.
        qb->controller = 0;
        if (row.user)
            PLAYER_assigncontrol(qb, 0);
        press(0, 0, row.bits);
        gamestate.inputs[0] = CtrlInput{row.bits, row.x, 16, row.analog, 0};
        int32_t target[2] = {row.target[0] * YARD, row.target[1] * YARD};
        JOY_aimpassanalog(qb, target);
        // Positions are fixed-point, so a small difference of up to 1/64 yard is allowed.
        EXPECT_NEAR(target[0], row.target[0] * YARD + row.moved[0] * YARD, YARD / 64);
        EXPECT_NEAR(target[1], row.target[1] * YARD + row.moved[1] * YARD, YARD / 64);
    }
    usersettings[USET_PASSINGMODE] = keptmode;
}

TEST_F(HumanControl, JukesAndBurstsNeedTheTimerAndSetIt)
{
    PlayerRec* p = player(0, 5);
    PLAYER_assigncontrol(p, 0);
    place(p, 0, 0);
    // The rows go in pairs for three buttons. With the timer at 0 the move starts and sets it to
    // USERTIMER; with the timer running the press does nothing and the timer keeps its value.
    const struct {
        int role;
        uint8_t timer;
        uint8_t timerafter;
        bool moved;
    } rows[] = {
        {5, 0, USERTIMER, true}, {5, 7, 7, false}, {4, 0, USERTIMER, true}, {4, 1, 1, false},
        {1, 0, USERTIMER, true}, {1, 12, 12, false},
    };
    for (const auto& row : rows) {
        ASSIGN_clear(p);
        // Step 9 serves as the base. A move goes in front of it, so a current step other than 9
        // means that the move was made.
        ASSIGN_give(p, ASSIGN_cmd(9));
        gamestate.ballcarrier = p;
        PlayFlags = PLAYFLAG_BALLLIVE;
        // An earlier row's move may have locked his actions, which would stop the next one for a
        // reason that is not under test.
        p->body->flags &= ~OBJF_ACTIONLOCK;
        p->flags = PLAYERFLAG_OFFENCE | PLAYERFLAG_USERTAKEN;
        p->reactiontimer = row.timer;
        press(0, 0, L(row.role));
        JOY_carriercontrol(p);
        EXPECT_EQ(p->reactiontimer, row.timerafter) << "role " << row.role;
        EXPECT_EQ(ASSIGN_current(p) != 9, row.moved) << "role " << row.role;
    }
}

TEST_F(HumanControl, PitchesGoToACloseTeamMateLevelOrBehind)
{
    PlayerRec* carrier = player(0, 2);
    PlayerRec* mate = player(0, 7);
    // The distances in the remarks are the longer side plus half the shorter one: 3 and 1 give
    // 3.5, where the true length is about 3.2. The pitch, kind 1, takes 2.5 and refuses 3.5; the
    // lateral, kind 11, takes 3.5 and refuses 4.5. A team-mate ahead of the carrier is refused
    // even at close range.
    const struct {
        double x, y;             // the team-mate, yards from the carrier
        int32_t vx;              // his x speed per tick
        int kind;
        bool pitched;
    } rows[] = {
        {2, -1, 0, 1, true},     // 2.5 yards
        {3, -1, 0, 1, false},    // 3.5 yards: too far for the pitch
        {3, -1, 0, 11, true},    // ... but not for the lateral
        {4.5, 0, 0, 11, false},
        {1, 0, 0, 1, true},      // level
        {1, 0.5, 0, 11, false},  // ahead of him
        {1, -1, YARD / 4, 1, false},   // he will be 4 yards off in 16 ticks
    };
    for (const auto& row : rows) {
        // The queues are emptied for each row, or a step from an earlier pitch would be found
        // again.
        for (PlayerRec* p : {carrier, mate})
            ASSIGN_clear(p);
        place(carrier, 0, 10);
        place(mate, row.x, 10 + row.y);
        mate->body->vel[0] = row.vx;
        gamestate.ballcarrier = carrier;
        PlayFlags = PLAYFLAG_BALLLIVE;
        EXPECT_EQ(JOY_pitchnearest(carrier, row.kind), row.pitched ? 1 : 0) << row.x << "," << row.y;
        if (!row.pitched)
            continue;
        if (row.kind == 1) {
            // This 11 is a step code and has nothing to do with the lateral's kind 11. Both kinds
            // queue it, and the lateral adds step 17.
            EXPECT_TRUE(queued(carrier, 11));   // the exchange, never the fake (54) that keeps the ball
            EXPECT_FALSE(queued(carrier, 54));
        } else {
            EXPECT_TRUE(queued(carrier, 11));
            EXPECT_TRUE(queued(carrier, 17));
        }
    }
    PlayFlags = 0;
    EXPECT_EQ(JOY_pitchnearest(carrier, 11), 0);   // dead ball
}

TEST_F(HumanControl, KickAimStaysInRangeAndExtraKindsOnlyAtKickoffs)
{
    PlayerRec* kicker = player(1, 9);
    PLAYER_assigncontrol(kicker, 1);
    PlayFlags = 0;
    // The aim is a signed number in the low 12 bits, with flags above it. Shifting up by 20 and
    // back down drops the flags and carries the sign along: 0xF30 reads as -208.
    auto offset = [&] { return int32_t(uint32_t(kicker->work[3]) << 20) >> 20; };
    kicker->work[3] = 0;
    // More presses than the range needs, so the aim reaches 208 and has to stay there. The second
    // loop has to cross the whole range to -208, so it is longer.
    for (int i = 0; i < 40; i++) {
        press(1, 0, BTN_RIGHT);
        JOY_kickcontrol(kicker);
        EXPECT_LE(offset(), 208);
    }
    EXPECT_EQ(offset(), 208);
    for (int i = 0; i < 60; i++) {
        press(1, 0, BTN_LEFT | BTN_DOWN);
        JOY_kickcontrol(kicker);
        EXPECT_GE(offset(), -208);
    }
    EXPECT_EQ(offset(), -208);
    press(1, 0, BTN_UP);   // straight ahead leaves the aim alone
    JOY_kickcontrol(kicker);
    EXPECT_EQ(offset(), -208);

    // The top four bits tell how the ball was kicked. Role 1 kicks on either down with 0x80000000,
    // while roles 2 and 3 add a bit of their own and work only at a kickoff; on first down they
    // leave the flags at 0.
    const struct {
        int16_t down;
        int role;
        uint32_t flags;
    } rows[] = {
        {1, 3, 0}, {1, 2, 0}, {DOWN_KICKOFF, 3, 0x90000000u}, {DOWN_KICKOFF, 2, 0xA0000000u},
        {1, 1, 0x80000000u}, {DOWN_KICKOFF, 1, 0x80000000u},
    };
    for (const auto& row : rows) {
        gamestate.down = row.down;
        // Starting from a known aim with no flags shows that the kick sets the top bits and keeps
        // the low 12.
        kicker->work[3] = 0x123;
        press(1, 0, JOY_rolebutton(1, row.role));
        JOY_kickcontrol(kicker);
        EXPECT_EQ(uint32_t(kicker->work[3]) & 0xF0000000u, row.flags) << row.down << " role " << row.role;
        EXPECT_EQ(uint32_t(kicker->work[3]) & 0xFFFu, 0x123u);
    }
    // Once kicked the stick no longer aims.
    press(1, 0, BTN_RIGHT);
    // The last row above has kicked the ball and left its flag in place; this check depends on
    // that.
    JOY_kickcontrol(kicker);
    EXPECT_EQ(uint32_t(kicker->work[3]) & 0xFFFu, 0x123u);
}

TEST_F(HumanControl, ThrowsNeedAnEligibleReceiver)
{
    PlayerRec* qb = player(0, 0);
    PLAYER_assigncontrol(qb, 0);
    gamestate.ballcarrier = qb;
    qb->formationpos = 0;
    // A receiver button picks an entry of this list, and the entry names the slot. 12 and 255 lie
    // outside the slots 0 to 10, so their buttons must not throw.
    const uint8_t slots[5] = {3, 12, 4, 255, 6};
    std::memcpy(offencedata.readslots, slots, sizeof slots);
    offencedata.readcount = 5;
    const struct {
        uint32_t pressed;
        bool thrown;
        uint8_t target;
        uint8_t lob;
    } rows[] = {
        {RECEIVERBUTTONS[0], true, 3, 0},
        {RECEIVERBUTTONS[1], false, 0, 0},   // read slot 12 names nobody
        {RECEIVERBUTTONS[3], false, 0, 0},
        {RECEIVERBUTTONS[4] | JOY_rolebutton(0, 7), true, 6, 252},
        {THROWAWAYBUTTON, true, THROW_AWAY, 0},
    };
    for (const auto& row : rows) {
        ASSIGN_clear(qb);
        gamestate.receiverbuttons = 0;
        // The flags are set anew for each press, so that a throw in one row cannot decide whether
        // the next is accepted.
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_NAMEDRECEIVERS | PLAYFLAG_RECEIVERICONS;
        press(0, 0, row.pressed);
        JOY_passcontrol(qb);
        EXPECT_EQ(queued(qb, 14), row.thrown) << std::hex << row.pressed;
        if (row.thrown && qb->queue[0].code == 14) {
            // The throw step carries the target slot first and the lob value second. With the role
            // 7 button held the lob is 252, otherwise 0.
            EXPECT_EQ(qb->queue[0].param[0], row.target);
            EXPECT_EQ(qb->queue[0].param[1], row.lob);
        }
    }
    // No receiver under the stick in simple mode: no throw.
    buttonlayoutslot[0] = 4;
    // Layout slot 4 selects simple mode, but that takes effect only when the bytes are worked out
    // again.
    JOY_initsimple();
    ASSIGN_clear(qb);
    gamestate.simplepass = 1;
    gamestate.stickreceiver = 255;
    // A running timer could also hold back a press, so it is cleared to leave the missing receiver
    // as the reason.
    qb->reactiontimer = 0;
    press(0, 0, SIMPLEBUTTON);
    JOY_passcontrol(qb);
    EXPECT_FALSE(queued(qb, 14));
    // And no throw to a slot nobody fills.
    ASSIGN_clear(qb);
    // 11 is one past the last slot and -7 lies below the first.
    JOY_throwto(qb, 11, false);
    JOY_throwto(qb, -7, false);
    EXPECT_FALSE(queued(qb, 14));
}

TEST_F(HumanControl, SwitchingTakesTheNearestFreeUprightPlayer)
{
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_USERDEFENCE | PLAYFLAG_USEROFFENCE;
    PlayerRec* carrier = player(0, 2);
    gamestate.ballcarrier = carrier;
    place(carrier, 0, 0);
    PlayerRec* nearest = player(1, 4);
    PlayerRec* second = player(1, 8);
    PlayerRec* third = player(1, 10);
    place(nearest, 1, 1);
    place(second, 0, 3);
    place(third, -4, 4);
    // The switch needs a player to leave: slot 0 starts with the controller and must be free again
    // after it has moved on.
    PLAYER_assigncontrol(player(1, 0), 1);
    JOY_switchdefence(1);
    EXPECT_EQ(gamestate.controlled[1], nearest);
    EXPECT_EQ(nearest->controller, PLAYERCTRL_USER + 1);
    EXPECT_EQ(player(1, 0)->controller, 0);
    // The held player is passed over, and so is one on the ground.
    second->catchlow = 0;
    JOY_switchdefence(1);
    EXPECT_EQ(gamestate.controlled[1], third);
    // Without users on defence nothing changes.
    PlayFlags &= ~PLAYFLAG_USERDEFENCE;
    JOY_switchdefence(1);
    EXPECT_EQ(gamestate.controlled[1], third);
}

TEST_F(HumanControl, ControlAtTheSnapFollowsFormationLockAndFreePlayers)
{
    // Controllers 0 and 2 play for side 0 and controller 3 for side 1, so one side has two users
    // to place and the other shows that it is left alone.
    play({0, 2, 3}, {0, 0, 1});
    gamestate.down = 1;
    PlayFlags = 0;
    // Starting on slot 9 shows that the snap takes the old player away before it gives out the new
    // one.
    PLAYER_assigncontrol(player(0, 9), 0);
    JOY_forgetslots();
    JOY_assignatsnap(0);
    EXPECT_EQ(player(0, 9)->controller, 0);
    EXPECT_EQ(gamestate.controlled[0], player(0, 0));
    EXPECT_EQ(gamestate.controlled[2], player(0, 1));   // the next free one in order
    EXPECT_EQ(gamestate.controlled[3], nullptr);        // the other side is not touched

    // Player lock: the slots remembered at the snap, not at a kickoff.
    JOY_setplayerlock(true);
    PLAYER_assigncontrol(player(0, 6), 0);
    // The slot is remembered from the player held at this moment, so the control has to be given
    // first.
    JOY_rememberslots();
    EXPECT_EQ(gamestate.lockslots[0][0], 6);
    JOY_assignatsnap(0);
    EXPECT_EQ(gamestate.controlled[0], player(0, 6));
    // A kickoff uses another formation order and ignores the remembered slot, which stays stored
    // until it is forgotten; 255 then stands for no slot.
    gamestate.down = DOWN_KICKOFF;
    JOY_assignatsnap(0);
    EXPECT_EQ(gamestate.controlled[0], player(0, 0));
    JOY_forgetslots();
    EXPECT_EQ(gamestate.lockslots[0][0], 255);
    JOY_setplayerlock(false);
}

TEST_F(HumanControl, SimpleModeBytesFollowTheStyleAndTheLayoutSlot)
{
    play({0, 1, 5}, {0, 1, 0});
    // In the ordinary style the layout slot decides: 4 is a simple layout, while 0 and 8 are not.
    // Style 2 makes the controllers in play simple whatever their slot.
    buttonlayoutslot[1] = 4;
    buttonlayoutslot[5] = 8;
    JOY_initsimple();
    EXPECT_FALSE(JOY_ctrlready(PLAYERCTRL_USER + 0));
    EXPECT_TRUE(JOY_ctrlready(PLAYERCTRL_USER + 1));
    EXPECT_FALSE(JOY_ctrlready(PLAYERCTRL_USER + 5));
    // The controller number alone does not answer the question: with bit 0x80 added to the same
    // value it is refused.
    EXPECT_FALSE(JOY_ctrlready(0x80 | (PLAYERCTRL_USER + 1)));
    EXPECT_FALSE(JOY_ctrlready(PLAYERCTRL_USER + 6));   // not in play
    matchstyle = 2;
    JOY_initsimple();
    EXPECT_TRUE(JOY_ctrlready(PLAYERCTRL_USER + 0));
    EXPECT_TRUE(JOY_ctrlready(PLAYERCTRL_USER + 5));
    matchstyle = 0;
}

// In simple mode one button stands for several moves, and the defender's place relative to the
// carrier's facing chooses between them.
TEST_F(HumanControl, SimpleCarrierReadsTheDefendersAroundHim)
{
    buttonlayoutslot[0] = 4;
    JOY_initsimple();
    PlayerRec* carrier = player(0, 5);
    PLAYER_assigncontrol(carrier, 0);
    PlayerRec* defender = player(1, 5);
    // The last row repeats the defender from the second one and changes just the timer, so the
    // timer alone explains why no move follows.
    const struct {
        double x, y;             // the defender, yards from the carrier (who faces +y)
        uint8_t timer;
        uint8_t step;            // the move pushed, 0 none
        uint8_t param;
    } rows[] = {
        {0, 30, 0, 58, 0},       // nobody near: speed burst
        {2, 0, 0, 50, 2},        // beside him on the right: straight arm that way
        {-2, 0, 0, 50, 1},
        {0, 4, 0, 57, 0},        // ahead but farther than 2.75 yards: juke
        {2, 0, 9, 0, 0},         // the timer runs: nothing
    };
    for (const auto& row : rows) {
        ASSIGN_clear(carrier);
        ASSIGN_give(carrier, ASSIGN_cmd(9));
        carrier->flags = PLAYERFLAG_OFFENCE | PLAYERFLAG_USERTAKEN;
        carrier->body->flags &= ~OBJF_ACTIONLOCK;
        // Left, right and ahead are judged from his facing, so a turn left over from an earlier
        // move would change which move is chosen.
        carrier->facing = 0;
        carrier->reactiontimer = row.timer;
        place(carrier, 0, 0);
        place(defender, row.x, row.y);
        gamestate.ballcarrier = carrier;
        PlayFlags = PLAYFLAG_BALLLIVE;
        press(0, 0, SIMPLEBUTTON);
        JOY_carriercontrol(carrier);
        if (row.step == 0) {
            EXPECT_EQ(ASSIGN_current(carrier), 9) << row.x << "," << row.y;
            EXPECT_EQ(carrier->reactiontimer, row.timer);
            continue;
        }
        EXPECT_TRUE(queued(carrier, row.step)) << row.x << "," << row.y;
        EXPECT_EQ(carrier->reactiontimer, USERTIMER);
        if (row.step == 50) {
            // The straight arm goes to the front of the queue, and its parameter gives the side: 1
            // for left and 2 for right, as in the straight arm steps of the hit tests.
            EXPECT_EQ(carrier->queue[0].param[0], row.param) << row.x;
        }
    }
}

TEST_F(HumanControl, HandingControlWalksTheSideWithWrap)
{
    // Both controllers play for side 0, so each stands in the other's way as the search walks
    // through the slots 0 to 10 and round again.
    play({0, 1}, {0, 0});
    PLAYER_assigncontrol(player(0, 1), 0);
    PLAYER_assigncontrol(player(0, 0), 1);
    JOY_handcontrolprev(player(0, 1), 0);   // slot 1 is his own, slot 0 is held: wraps to 10
    EXPECT_EQ(gamestate.controlled[0], player(0, 10));
    EXPECT_EQ(player(0, 1)->controller, 0);
    JOY_handcontrolnext(player(0, 10), 0);  // 10 is his, 0 is held: on to 1
    EXPECT_EQ(gamestate.controlled[0], player(0, 1));
    player(0, 2)->body->flags &= ~OBJF_ACTIVE;   // off the field
    JOY_handcontrolnext(player(0, 1), 0);
    EXPECT_EQ(gamestate.controlled[0], player(0, 3));
    JOY_switchplayer(0, false);                  // each controller of the side steps back
    EXPECT_EQ(gamestate.controlled[0], player(0, 1));   // 2 is not active
    // Controller 1 was on slot 0, so one step back takes him round to 10, which controller 0 had
    // left earlier.
    EXPECT_EQ(gamestate.controlled[1], player(0, 10));
}

TEST_F(HumanControl, ControllersSetAsideComeBackWithTheirSides)
{
    play({4}, {0});
    // The list ends with its own mark, and its order is kept on the way back. The sides are stored
    // by controller number and not by place in the list, hence the indices 2 and 0.
    const uint8_t aside[] = {2, 0, CTRLLIST_END};
    std::memcpy(ctrlsetaside, aside, sizeof aside);
    ctrlsetasideside[2] = 1;
    ctrlsetasideside[0] = 0;
    // These values belong to the line-up before the change. Restoring must clear them, or control
    // could follow a player or slot that was picked for other controllers.
    gamestate.anyplayer = 1;
    gamestate.anyreceiver = player(0, 3);
    gamestate.lockslots[2][0] = 7;
    buttonlayoutslot[2] = 4;
    PlayFlags = 0;
    JOY_restorectrls();
    const uint8_t active[] = {2, 0, CTRLLIST_END};
    // Controller 4, which was in play until now, is gone: the list that was set aside replaces the
    // active one and is not added to it.
    EXPECT_EQ(0, std::memcmp(ctrlactive, active, sizeof active));
    EXPECT_EQ(ctrlside[2], 1);
    EXPECT_EQ(gamestate.anyplayer, 0);
    EXPECT_EQ(gamestate.anyreceiver, nullptr);
    EXPECT_EQ(gamestate.lockslots[2][0], 255);
    EXPECT_TRUE(JOY_ctrlready(PLAYERCTRL_USER + 2));
    // The two returning controllers sit on different sides, so both the offence and the defence
    // have a user.
    EXPECT_EQ(PlayFlags & (PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE), PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE);
}

TEST_F(HumanControl, KickMeterPacesAndStopsItselfLow)
{
    JOY_startpassaim();
    EXPECT_TRUE(PlayFlags & PLAYFLAG_AIMING);
    JOY_kickmeterstart();
    EXPECT_EQ(kickmeter.state, KICKMETER_RUNNING);
    EXPECT_EQ(kickmeter.speed[0], 220);
    // The rows must stay in this order, as they play one swing. Up to 20 the speed is 100; on the
    // way down it grows as the value falls, 170 at 12 and 215 at 3, and at 2 the meter stops
    // itself.
    const struct {
        uint8_t value;
        int32_t speed;
        int8_t state;
    } rows[] = {
        {10, 100, KICKMETER_RUNNING}, {20, 100, KICKMETER_RUNNING}, {20, 100, KICKMETER_RUNNING},
        {12, 170, KICKMETER_RUNNING}, {3, 215, KICKMETER_RUNNING}, {2, 1, KICKMETER_STOPPED},
    };
    for (const auto& row : rows) {
        kickmeter.value = row.value;
        JOY_kickmeterpace();
        EXPECT_EQ(kickmeter.speed[1], row.speed) << int(row.value);
        EXPECT_EQ(kickmeter.state, row.state) << int(row.value);
    }
    // A stopped meter has to be armed by JOY_startpassaim before it can run again, so a second
    // start cannot revive a finished kick.
    JOY_kickmeterstart();   // only an armed meter starts
    EXPECT_EQ(kickmeter.state, KICKMETER_STOPPED);
    JOY_endpassaim();
    EXPECT_FALSE(PlayFlags & PLAYFLAG_AIMING);
    // Coach mode arms the meter but does not aim.
    CTRL_setsaved(true);
    JOY_startpassaim();
    EXPECT_FALSE(PlayFlags & PLAYFLAG_AIMING);
    EXPECT_EQ(kickmeter.state, KICKMETER_ARMED);
    CTRL_setsaved(false);
}

// A local kicker's meter runs up to the top and back down at the pacing's speeds, stopping itself
// low; a press stops it where it stands and the kick reads that value.
TEST_F(HumanControl, KickMeterRisesFallsAndHoldsWhereStopped)
{
    PlayFlags = 0;
    JOY_startpassaim();
    JOY_setkickctrl(0);
    ASSERT_TRUE(kickmeter.shown);
    JOY_kickmeterstart();
    int32_t top = 0, frames = 0;
    bool fell = false;
    // The frame limit ends the loop if the meter never stops; the state check after it then fails
    // and the test does not hang.
    while (kickmeter.state == KICKMETER_RUNNING && frames < 1000) {
        // Each pass moves the value by two ticks and then sets the speed for the next pass, so the
        // order of the two calls matters.
        JOY_kickmeterstep(2);
        JOY_kickmeterpace();
        top = std::max<int32_t>(top, kickmeter.value);
        fell = fell || kickmeter.value < top;
        frames++;
    }
    EXPECT_EQ(top, KICKMETER_TOP);
    EXPECT_TRUE(fell);
    EXPECT_EQ(kickmeter.state, KICKMETER_STOPPED) << "it stops itself near the bottom";
    EXPECT_LE(kickmeter.value, 2);
    EXPECT_GT(frames, 40) << "a swing takes a while: " << frames << " frames";

    // The next kick starts from the bottom; stopped on the way up it keeps its value.
    kickmeter.state = KICKMETER_ARMED;
    JOY_kickmeterstart();
    EXPECT_EQ(kickmeter.value, 0);
    for (int i = 0; i < 25; i++) {
        JOY_kickmeterstep(2);
        JOY_kickmeterpace();
    }
    const uint8_t held = kickmeter.value;
    EXPECT_GT(held, 10);
    EXPECT_LT(held, KICKMETER_TOP);
    JOY_kickmeterstop();
    // A step after the stop must not move the value, since the kick reads it later.
    JOY_kickmeterstep(2);
    EXPECT_EQ(JOY_kickmetervalue(), held);
    JOY_endpassaim();
}

TEST_F(HumanControl, SpotPlacementMovesTheMarkerWithinItsBox)
{
    PlayerRec* official = &gamestate.officials[1];
    official->controller = PLAYERCTRL_USER + 0;
    // The marker is a local record that the game state points to, so the pointer must be cleared
    // before the test ends.
    ObjRecord marker{};
    gamestate.ballspotmarker = &marker;
    const struct {
        int32_t state;
        uint8_t x, y;            // analog stick, or digital when 0
        uint32_t bits;
        int steps;
        // On the pad three steps of two ticks at 0x40000 give 0x180000. One step at full stick
        // gives 0x20000 x 2 x 3 = 0xC0000. The long rows push far past the edge and must stop at
        // the box's limits, 0x25FFFF across and 0x31FFFFE along the field.
        int32_t mx, my;
    } rows[] = {
        {3, 32, 16, BTN_RIGHT, 5, 0, 0},                    // not ready: the controller is ignored
        {4, 0, 0, BTN_UP, 3, 0, 3 * 2 * 0x40000},           // digital: 0x40000 a tick
        {4, 32, 16, BTN_RIGHT, 1, (0x100000 >> 3) * 2 * 3, 0},
        {4, 32, 16, BTN_RIGHT, 200, 0x25FFFF, 0},
        {4, 16, 32, BTN_DOWN, 2000, 0, -0x31FFFFE},
    };
    for (const auto& row : rows) {
        marker.pos[0] = marker.pos[1] = 0;
        marker.flags = 0;
        official->work[0] = row.state;
        gamestate.inputs[0] = CtrlInput{row.bits, row.x, row.y, uint8_t(row.x ? 1 : 0), 0};
        for (int i = 0; i < row.steps; i++) {
            // The same word is given as previous and current, so the buttons count as held and a
            // step does nothing but move the marker.
            press(0, row.bits, row.bits);
            gamestate.inputs[0].analog = row.x ? 1 : 0;
            JOY_spotcontrol(official);
        }
        EXPECT_TRUE(marker.flags & OBJF_ACTIVE);
        // The step goes through the sine table: within a sixteenth of a yard.
        if (row.mx) {
            EXPECT_NEAR(marker.pos[0], row.mx, 0x1000) << row.steps;
        }
        EXPECT_NEAR(marker.pos[1], row.my, 0x1000) << row.steps;
        EXPECT_LE(std::abs(marker.pos[0]), 0x25FFFF);
        EXPECT_LE(std::abs(marker.pos[1]), 0x31FFFFE);
    }
    press(0, 0, SIMPLEBUTTON);
    gamestate.inputs[0] = CtrlInput{SIMPLEBUTTON, 16, 16, 0, 0};
    // The official is still in state 4 from the last row, so a new press places the ball: step 75
    // is queued and his speed rating goes to 0.
    JOY_spotcontrol(official);
    EXPECT_TRUE(queued(official, 75));
    EXPECT_EQ(official->ratings.speed, 0);
    gamestate.ballspotmarker = nullptr;
}
