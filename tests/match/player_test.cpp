/*
 * Drives the player functions of a match against the 22 players the fixture makes: a test writes
 * positions, flags and timers straight into the player records, their bodies, gamestate and ball,
 * makes a PLAYER_ call and reads the same places back. PLAYER_updatecarrier works on
 * gamestate.ballcarrier and shows its outcome in the event list, deadballdelay, extradelay and the
 * carrier's own flags. The end-zone countdown lives in ball.touchback, where -1 means that it is
 * not armed. PlayerTest::SetUp builds this state anew before each test, but the cases looped over
 * inside one test share it, so a case must first undo what the one before it left, above all a
 * nonzero deadballdelay.
 */
#include "match/player.h"

#include <cstring>
#include <vector>

#include "engine/animstate.h"
#include "engine/controllers.h"
#include "match/matchinput.h"
#include "scene/playermodels.h"

#include "match/player_fixture.h"

namespace {

// The list order is part of what callers rely on: the player at list index n is side n / 11, slot
// n % 11, so index 13 is side 1, slot 2. The links are checked in both directions during the one
// walk.
TEST_F(PlayerTest, CreationMakesTwentyTwoLinkedPlayersSideZeroFirst)
{
    EXPECT_EQ(gamestate.playercount, 22);
    int n = 0;
    PlayerRec* previous = nullptr;
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next, n++) {
        EXPECT_EQ(p->prev, previous);
        EXPECT_EQ(p->side, n / 11);
        EXPECT_EQ(p->slot, n % 11);
        EXPECT_EQ(PLAYER_get(p->side, p->slot), p);
        EXPECT_EQ(p->crossingx, PLAYER_NOCROSSING);
        ASSERT_NE(p->body, nullptr);
        EXPECT_EQ(p->body->type, OBJTYPE_PLAYER);
        EXPECT_EQ(p->body->owner, p);
        // The volume flag is masked out because it is not part of BODY_PLAYERFLAGS as compared
        // here; that a volume is really attached is checked by its pointer and radius below.
        EXPECT_EQ(p->body->flags & ~OBJF_HASVOLUME, BODY_PLAYERFLAGS);
        EXPECT_EQ(p->body->friction, 150);
        EXPECT_EQ(p->body->gravity, 8192);
        EXPECT_EQ(p->body->stopspeed, 6144u);
        ASSERT_NE(p->body->volume, nullptr);
        EXPECT_EQ(p->body->volume->radius, collideshapes[SHAPE_STANDING].radius);
        EXPECT_EQ(ASSIGN_current(p), STEP_IDLE);
        EXPECT_EQ(p->routines.tick, AssignTable[STEP_IDLE].tick);
        previous = p;
    }
    EXPECT_EQ(n, 22);
    EXPECT_EQ(PLAYER_get(0, 11), nullptr);
    // Side 2 reaches the officials instead of a team. A slot past the end of a side (11 for a
    // team, 8 for the officials) and a side of 3 give null, not a pointer beyond the array.
    EXPECT_EQ(PLAYER_get(2, 3), &gamestate.officials[3]);
    EXPECT_EQ(PLAYER_get(2, 8), nullptr);
    EXPECT_EQ(PLAYER_get(3, 0), nullptr);

    // The substitutions write the depth position of an on-field slot.
    PLAYER_setfieldposition(1, 10, 17);
    PLAYER_setfieldposition(1, 11, 5);   // no such slot
    EXPECT_EQ(PLAYER_get(1, 10)->formationpos, 17);
    EXPECT_EQ(PLAYER_onfieldcount(), 22);
}

TEST_F(PlayerTest, ASnapshotBringsBackEveryPlayerBodyAndModelState)
{
    // Some state worth keeping.
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        // The values differ by slot or side, so a restore that put one player's state into
        // another's record would show up, which equal values would hide.
        p->hitmeter = int16_t(p->slot * 3);
        p->facing = uint16_t(p->slot * 100);
        p->body->pos[0] = p->slot * YARD;
        p->body->vel[1] = p->side * 777;
        static_cast<uint8_t*>(p->body->data)[400] = uint8_t(p->slot + 1);
    }
    gamestate.ballcarrier = PLAYER_get(0, 3);
    gamestate.progress.best = 12345;
    // The 22 records lie in one block starting at side 0, slot 0, so they are copied as raw bytes,
    // links and body pointers included. The comparison at the end therefore also demands that the
    // pointers come back unchanged.
    std::vector<uint8_t> records(reinterpret_cast<uint8_t*>(PLAYER_get(0, 0)),
                                 reinterpret_cast<uint8_t*>(PLAYER_get(0, 0) + 22));
    std::vector<std::vector<uint8_t>> bodies, models;
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        auto* b = reinterpret_cast<uint8_t*>(p->body);
        bodies.emplace_back(b, b + sizeof(ObjRecord));
        auto* m = static_cast<uint8_t*>(p->body->data);
        // 443 bytes of model state are kept, overwritten and compared for each body; the byte set
        // at offset 400 above lies inside that range.
        models.emplace_back(m, m + 443);
    }
    GameState saved = gamestate;

    SnapSet* set = SNAP_create(matchsnapdesc[0], 1);
    ASSERT_NE(set, nullptr);
    SNAP_enable(set, 1);
    SNAP_save(set, SNAP_id("sav1"));
    // Bodies and model data are spoiled before the player records, because this walk needs p->next
    // and p->body, which the memset of the records destroys.
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        std::memset(p->body->data, 0x6D, 443);
        // Just the state part of the object record is spoiled, while the comparison after the
        // restore covers the whole record, so it also fails if restoring disturbs the bytes
        // outside that part.
        std::memset(reinterpret_cast<uint8_t*>(p->body) + OBJ_STATEOFFSET, 0x5C, OBJ_STATESIZE);
    }
    // From here until SNAP_restore the list can't be walked: the links in the records are filler
    // bytes, and gamestate.playerlist points at such a record.
    std::memset(reinterpret_cast<uint8_t*>(PLAYER_get(0, 0)), 0x7E, records.size());
    gamestate.ballcarrier = nullptr;
    gamestate.progress.best = 0;
    SNAP_restore(set, SNAP_id("sav1"));

    // The records are compared before the list is walked again, since the walk below follows the
    // restored links.
    EXPECT_EQ(std::memcmp(records.data(), PLAYER_get(0, 0), records.size()), 0);
    int i = 0;
    ASSERT_NE(gamestate.playerlist, nullptr);
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next, i++) {
        EXPECT_EQ(std::memcmp(bodies[i].data(), p->body, sizeof(ObjRecord)), 0) << i;
        EXPECT_EQ(std::memcmp(models[i].data(), p->body->data, 443), 0) << i;
    }
    EXPECT_EQ(gamestate.ballcarrier, saved.ballcarrier);
    EXPECT_EQ(gamestate.progress.best, 12345);
    SNAP_destroy(set, false);
}

TEST_F(PlayerTest, TimersFallByTheStepsTicks)
{
    // A step of 2 ticks takes 4 off the hit meter, and the result is then held between 0 and 80:
    // 50 gives 46, 3 would give -1 and becomes 0, 200 gives 196 and becomes 80. That 80 gives 76
    // shows that the upper limit is applied after the subtraction, not merely before it.
    struct Case {
        int16_t hitmeter;
        int16_t after;
    } meters[] = {{0, 0}, {3, 0}, {50, 46}, {80, 76}, {200, 80}, {-20, 0}};
    PlayerRec* p = PLAYER_get(1, 4);
    for (const Case& c : meters) {
        p->hitmeter = c.hitmeter;
        PLAYER_ticktimers(2);
        EXPECT_EQ(p->hitmeter, c.after) << c.hitmeter;
    }
    // A failed tackle try: no new try for two steps of two ticks, never below 0.
    p->recoverytimer = 3;
    PLAYER_ticktimers(2);
    EXPECT_EQ(p->recoverytimer, 1);
    PLAYER_ticktimers(2);
    EXPECT_EQ(p->recoverytimer, 0);
    PLAYER_ticktimers(2);
    EXPECT_EQ(p->recoverytimer, 0);
    // The recently-hit flag goes when the hit-flag timer runs out, and the timer restarts at 25.
    p->flags |= PLAYERFLAG_RECENTLYHIT;
    // One tick is left and the step takes two, so the timer runs out by passing zero, not by
    // landing on it. The flag must go in that case too.
    p->hitflagtimer = 1;
    PLAYER_ticktimers(2);
    EXPECT_FALSE(p->flags & PLAYERFLAG_RECENTLYHIT);
    EXPECT_EQ(p->hitflagtimer, 25);
    // The idle counter: off offence while not engaged, on offence while the engage timer is 0.
    PlayerRec* o = PLAYER_get(0, 4);
    o->flags |= PLAYERFLAG_OFFENCE;
    o->idlecounter = 0;
    o->engagetimer = 5;
    // One below the limit: 0x6FFF plus 2 would be 0x7001, so the expected 0x7000 shows the counter
    // stopping at its limit instead of stepping over it.
    p->idlecounter = 0x6FFF;
    PLAYER_ticktimers(2);
    EXPECT_EQ(o->idlecounter, 0);
    EXPECT_EQ(p->idlecounter, 0x7000);
    // The same player now meets the condition for counting on offence, so his idle counter gains
    // the 2 ticks of the step, while his recovery timer has to stay at 3.
    o->engagetimer = 0;
    o->recoverytimer = 3;
    PLAYER_ticktimers(2);
    EXPECT_EQ(o->idlecounter, 2);
    EXPECT_EQ(o->recoverytimer, 3);   // only off offence
}

TEST_F(PlayerTest, TheActionTimeCountsTheTicksInTheCurrentAction)
{
    PlayerRec* p = PLAYER_get(1, 2);
    p->actionticks = 100;
    PLAYER_ticktimers(2);
    EXPECT_EQ(p->actionticks, 102);
    // A refused change keeps the count; an action that starts restarts it.
    p->body->flags |= OBJF_ACTIONLOCK;
    // The return values tell the refusals apart: 1 is a change stopped by the action lock, 3 is
    // one for which no animation was found, and 0 is an action that started. Of the three, 0 alone
    // restarts the count.
    EXPECT_EQ(PLAYER_setanimdirect(p, ACT_RUN), 1);
    EXPECT_EQ(p->actionticks, 102);
    p->body->flags &= ~OBJF_ACTIONLOCK;
    EXPECT_EQ(PLAYER_setaction(p, ACT_RUN, nullptr), 3);
    EXPECT_EQ(p->actionticks, 102);
    EXPECT_EQ(PLAYER_setanimdirect(p, ACT_RUN), 0);
    EXPECT_EQ(p->actionticks, 0);
    PLAYER_ticktimers(2);
    PLAYER_ticktimers(2);
    EXPECT_EQ(p->actionticks, 4);
    // It stops at 0x7FFF.
    p->actionticks = 0x7FFE;
    // 0x7FFE plus 2 is 0x8000, one more than a signed 16-bit value can hold, so the count has to
    // be held at 0x7FFF. The second step checks that it stays there.
    PLAYER_ticktimers(2);
    EXPECT_EQ(p->actionticks, 0x7FFF);
    PLAYER_ticktimers(2);
    EXPECT_EQ(p->actionticks, 0x7FFF);
}

// Heading 0 points up the field (+y) and 1024, a quarter turn, to +x. The arguments after the
// origin are the side, the first and last slot, the heading and the cone width; among the players
// who fit, the nearest one standing is returned.
TEST_F(PlayerTest, TheConeSkipsPlayersOnTheGround)
{
    spread();
    for (int slot = 0; slot < 11; slot++)
        place(player(1, slot), -20 + slot * 4, -20);   // all behind the point
    const int32_t origin[2] = {0, 0};
    PlayerRec* near = PLAYER_get(1, 2);
    PlayerRec* far = PLAYER_get(1, 7);
    PlayerRec* aside = PLAYER_get(1, 3);
    place(near, 0, 3);
    // One yard across and eight up is about 7 degrees, or roughly 81 units where 1024 make a
    // quarter turn, so he is inside the cone of 256 but farther away than the player at 3 yards.
    place(far, 1, 8);
    place(aside, 4, 0);   // heading 1024: outside a cone of 256 around 0
    EXPECT_EQ(PLAYER_findincone(origin, 1, 0, 10, 0, 256), near);
    near->catchlow = 0;   // lying down
    EXPECT_EQ(PLAYER_findincone(origin, 1, 0, 10, 0, 256), far);
    EXPECT_EQ(PLAYER_findincone(origin, 1, 0, 5, 0, 256), nullptr);   // slot range
    EXPECT_EQ(PLAYER_findincone(origin, 1, 0, 10, 1024, 256), aside);

    // 100 and 60 yards away: squares of sixteenths past 32 bits, where a wrapped square of the
    // farther one would come out smaller.
    const int32_t west[2] = {-50 * YARD, 0};
    place(aside, 0, 0);
    aside->body->pos[0] = 50 * YARD;
    // He was laid down above and would be passed over; he has to stand again for the distances to
    // decide.
    near->catchlow = CATCH_LOW;
    place(near, 0, 0);
    // The offset is a raw position, not a round number of yards, because the wrapped result this
    // guards against depends on its low digits. Rounding it could make the test pass with 32-bit
    // arithmetic.
    near->body->pos[0] = -50 * YARD + 62930704;
    // Slots 2 to 3 hold exactly the two players being compared, both straight ahead at heading
    // 1024, so distance alone decides between them.
    EXPECT_EQ(PLAYER_findincone(west, 1, 2, 3, 1024, 256), near);
}

TEST_F(PlayerTest, ActionChangesRespectTheLock)
{
    PlayerRec* p = PLAYER_get(0, 1);
    p->facing = 700;
    p->action = ACT_IDLE;
    // One animation flag is set along with the lock to show the difference between the refusals: a
    // locked change leaves it alone, while the unlocked one below clears it although that change
    // fails as well.
    p->body->flags |= OBJF_ACTIONLOCK | OBJF_ANIMFLAG(2);
    EXPECT_EQ(PLAYER_setaction(p, ACT_RUN, nullptr), 1);
    EXPECT_TRUE(p->body->flags & OBJF_ANIMFLAG(2));
    EXPECT_EQ(PLAYER_setanimdirect(p, ACT_RUN), 1);
    EXPECT_EQ(p->action, ACT_IDLE);

    // Without an animation that takes it, the change is refused: the animation flags are gone, the
    // action stays and the facing comes back from the animation.
    p->body->flags &= ~OBJF_ACTIONLOCK;
    EXPECT_EQ(PLAYER_setaction(p, ACT_RUN, nullptr), 3);
    EXPECT_FALSE(p->body->flags & OBJF_ACTIONFLAGS);
    EXPECT_EQ(p->action, ACT_IDLE);
    EXPECT_EQ(ANIMST_heading(ANIMST_of(p->body)), 700);
    EXPECT_EQ(p->facing, 700);

    // A pending action must not outlive a direct change: once the new action has started, the flag
    // is cleared, so no older request is left waiting behind it.
    p->body->flags |= OBJF_ACTIONPENDING;
    EXPECT_EQ(PLAYER_setanimdirect(p, ACT_RUN), 0);
    EXPECT_EQ(p->action, ACT_RUN);
    EXPECT_FALSE(p->body->flags & OBJF_ACTIONPENDING);

    // A request records the wanted action in requestedaction and returns a parameter block for the
    // caller to fill in. The block already names the player, and values[3] starts at -1, not 0.
    ActionParams* params = PLAYER_requestaction(p, ACT_TURN);
    EXPECT_EQ(params->self, p);
    EXPECT_EQ(params->values[3], -1);
    EXPECT_EQ(p->requestedaction, ACT_TURN);
}

TEST_F(PlayerTest, CatchEventsTakeTheirOpFromThePossessionState)
{
    // The play flags matter as well as the ball's state: the same BALL_FORWARDPASS is logged as a
    // caught pass without the backward flag and as a caught pitch with it. A field goal or a dead
    // ball logs nothing even with a carrier set.
    struct Case {
        int16_t state;
        uint32_t flags;
        uint8_t op;   // 0: nothing logged
    } cases[] = {
        {BALL_FORWARDPASS, 0, EVENT_PASSCAUGHT}, {BALL_FORWARDPASS, PLAYFLAG_BACKWARDPASS, EVENT_PITCHCAUGHT},
        {BALL_PITCH, 0, EVENT_PITCHCAUGHT},      {BALL_KICKOFF, 0, EVENT_KICKOFFCAUGHT},
        {BALL_PUNT, 0, EVENT_PUNTCAUGHT},        {BALL_LOOSE, 0, EVENT_RECOVERED},
        {BALL_SNAP, 0, EVENT_SNAPRECEIVED},      {BALL_FIELDGOAL, 0, 0},
        {BALL_DEAD, 0, 0},
    };
    gamestate.ballcarrier = PLAYER_get(0, 8);
    for (const Case& c : cases) {
        GAME_clearevents();
        ball.possessionstate = c.state;
        PlayFlags = PLAYFLAG_BALLLIVE | c.flags;
        PLAYER_seteventop();
        if (c.op == 0) {
            EXPECT_EQ(GAME_eventcount(), 0) << c.state;
            continue;
        }
        ASSERT_EQ(GAME_eventcount(), 1) << c.state;
        EXPECT_EQ(GAME_getevent(0)->op, c.op);
        EXPECT_EQ(GAME_getevent(0)->player, gamestate.ballcarrier);
    }
    GAME_clearevents();
    PlayFlags = 0;   // dead ball: nothing
    ball.possessionstate = BALL_PUNT;
    PLAYER_seteventop();
    EXPECT_EQ(GAME_eventcount(), 0);
}

// A kickoff fielded or a loose ball taken is ruled by the side that has it: the event names that
// side whatever the event before it left behind.
TEST_F(PlayerTest, KickoffCatchesAndRecoveriesNameTheRecoveringSide)
{
    PlayFlags = PLAYFLAG_BALLLIVE;
    for (int16_t state : {BALL_KICKOFF, BALL_LOOSE}) {
        for (int side : {0, 1}) {
            GAME_clearevents();
            // The opposite side is planted as the leftover value, so an event that merely
            // inherited it would fail for both sides.
            gamestate.event.aux = uint8_t(1 - side);
            gamestate.ballcarrier = PLAYER_get(side, 3);
            ball.possessionstate = state;
            PLAYER_seteventop();
            ASSERT_EQ(GAME_eventcount(), 1);
            EXPECT_EQ(GAME_getevent(0)->aux, side) << "state " << state << ", side " << side;
        }
    }
    PlayFlags = 0;
}

// The carrier in his own end zone with the countdown armed.
class EndZone : public PlayerTest {
protected:
    // The goal line on this side is at y = -50 yards, so -55 puts the carrier 5 yards deep in the
    // end zone. The base SetUp leaves the countdown at -1, so it is armed here at 60 ticks.
    void SetUp() override
    {
        PlayerTest::SetUp();
        spread();
        carrier = PLAYER_get(1, 9);
        place(carrier, 0, -55);
        gamestate.ballcarrier = carrier;
        ball.touchback = 60;
    }
    // Steps until the play ends or n steps have run.
    int run(int n)
    {
        int i = 0;
        for (; i < n && gamestate.deadballdelay == 0; i++) {
            // The velocity is written before each step because kneeling sets it to 0; each step
            // thus starts with a carrier who is still moving.
            carrier->body->vel[1] = -1000;   // standing his ground in the end zone
            PLAYER_updatecarrier(2);
        }
        return i;
    }
    PlayerRec* carrier = nullptr;
};

TEST_F(EndZone, TheCarrierKneelsAndThePlayEndsWithTheKickOp)
{
    struct Case {
        int16_t kickstate;
        uint8_t op;
    } cases[] = {{BALL_KICKOFF, EVENT_KICKOFFDEAD}, {BALL_PUNT, EVENT_KICKDOWNED}};
    for (const Case& c : cases) {
        GAME_clearevents();
        // A delay left by the first case would make run() return 0 at once, and the out-of-play
        // flag from that ending would already be set before the second case could earn it.
        gamestate.deadballdelay = 0;
        carrier->flags &= ~PLAYERFLAG_OUTOFPLAY;
        ball.touchback = 60;
        ball.releasestate = c.kickstate;
        // Above 25 ticks he keeps moving; below it he is stopped to kneel.
        carrier->body->vel[1] = -1000;
        PLAYER_updatecarrier(2);
        EXPECT_EQ(carrier->body->vel[1], -1000);
        EXPECT_EQ(ball.touchback, 58);
        ball.touchback = 24;
        carrier->body->vel[1] = -1000;
        PLAYER_updatecarrier(2);
        EXPECT_EQ(carrier->body->vel[1], 0);
        int steps = run(100);
        // The step above and these 12 make 13 steps of 2 ticks, 26 in all, from a count of 24. The
        // play thus ends on the step after the count is used up, not on the one that uses it up.
        EXPECT_EQ(steps, 12);
        ASSERT_EQ(GAME_eventcount(), 1);
        EXPECT_EQ(GAME_getevent(0)->op, c.op);
        EXPECT_EQ(GAME_getevent(0)->player, carrier);
        // Events give positions in sixteenths of a yard, so 55 yards below midfield is -880.
        EXPECT_EQ(GAME_getevent(0)->y, -55 * 16);
        EXPECT_EQ(gamestate.deadballdelay, 10);
        EXPECT_EQ(extradelay, 210);
        EXPECT_TRUE(carrier->flags & PLAYERFLAG_OUTOFPLAY);
        // Ending the play moves the count far away from its end, to 1000, and not back to -1, so
        // the ending is not repeated on the next step.
        EXPECT_EQ(ball.touchback, 1000);
        extradelay = 0;
    }
}

TEST_F(EndZone, LeavingTheEndZoneDisarmsAndAPressRestarts)
{
    // At -49 he is one yard out of the end zone, which disarms the countdown. The second step
    // checks that -1 is left as it is and not counted down to -3.
    place(carrier, 0, -49);
    PLAYER_updatecarrier(2);
    EXPECT_EQ(ball.touchback, -1);
    PLAYER_updatecarrier(2);
    EXPECT_EQ(ball.touchback, -1);

    place(carrier, 0, -55);
    ball.touchback = 30;
    // The number added to PLAYERCTRL_USER is the index into the button arrays, so this carrier
    // answers to prevbuttons[1] and stepbuttons[1].
    carrier->controller = PLAYERCTRL_USER + 1;
    carrier->flags |= PLAYERFLAG_USERTAKEN;
    // A press is a button down in this step that was up in the one before. It sets the count back
    // to 60 before the step's 2 ticks come off, giving 58; otherwise 30 just falls to 28. The last
    // row shows that a second button pressed while the first is held counts as new.
    struct Case {
        uint32_t previous, current;
        int16_t after;
    } cases[] = {
        {0, BTN_ACTION1, 58},                    // a new press
        {BTN_ACTION1, BTN_ACTION1, 28},          // held: no restart
        {BTN_ACTION1, 0, 28},                    // let go
        {BTN_ACTION1, BTN_ACTION1 | BTN_ACTION3, 58},
    };
    for (const Case& c : cases) {
        ball.touchback = 30;
        gamestate.prevbuttons[1] = c.previous;
        gamestate.stepbuttons[1] = c.current;
        PLAYER_updatecarrier(2);
        EXPECT_EQ(ball.touchback, c.after) << std::hex << c.current;
    }
}

TEST_F(PlayerTest, ACatchIsCompleteOnlyOnTheGround)
{
    spread();
    PlayerRec* p = PLAYER_get(0, 3);
    gamestate.ballcarrier = p;
    ball.possessionstate = BALL_FORWARDPASS;
    ball.securing = 4;
    place(p, 0, 10, 1);   // in the air: the window is held at 1
    // Five steps are 10 ticks, well past the window of 4, so the catch would be complete by now if
    // being in the air did not hold the window at 1.
    for (int i = 0; i < 5; i++)
        PLAYER_updatecarrier(2);
    EXPECT_EQ(ball.securing, 1);
    EXPECT_EQ(GAME_eventcount(), 0);
    place(p, 0, 10, 0);
    // The first step on the ground takes the held 1 down to 0, not to -1, and logs the catch at
    // that same moment.
    PLAYER_updatecarrier(2);
    EXPECT_EQ(ball.securing, 0);
    ASSERT_EQ(GAME_eventcount(), 1);
    EXPECT_EQ(GAME_getevent(0)->op, EVENT_PASSCAUGHT);
}

TEST_F(PlayerTest, AHitCarrierOnTheGroundEndsThePlay)
{
    spread();
    PlayerRec* p = PLAYER_get(0, 3);
    PlayerRec* tackler = PLAYER_get(1, 5);
    gamestate.ballcarrier = p;
    // A lower catch height of 0 is how a player on the ground is marked; with a hit meter above 0
    // and an attacker it means that he was tackled, which ends the play.
    p->catchlow = 0;
    p->hitmeter = 20;
    p->attacker = tackler;
    PLAYER_updatecarrier(2);
    EXPECT_EQ(gamestate.deadballdelay, 40);
    EXPECT_EQ(extradelay, 210);
    EXPECT_FALSE(p->body->flags & BODY_COLLIDES);

    // Without an attacker, the 0x200 flag still takes him down; in a wrap-up he keeps colliding.
    gamestate.deadballdelay = 0;
    extradelay = 0;
    p->attacker = nullptr;
    // The catch height goes back up so that the end of the play can't come from the rule tested
    // above, but has to come from the carrier-down flag.
    p->catchlow = CATCH_LOW;
    p->body->flags |= BODY_WET | BODY_COLLIDES;
    p->flags |= PLAYERFLAG_CARRIERDOWN;
    p->queue[0].code = STEP_WRAPCARRIER;
    PLAYER_updatecarrier(2);
    EXPECT_EQ(gamestate.deadballdelay, 40);
    EXPECT_TRUE(p->body->flags & BODY_COLLIDES);
    // The flag is used up by ending the play; left set, it would take the carrier down again in a
    // later step.
    EXPECT_FALSE(p->flags & PLAYERFLAG_CARRIERDOWN);
}

// A carrier brought to the ground by a path that does not mark him as tackled (his lower catch height
// stays up) is still down once his body lies down after a hit; an injured carrier lying there ends the
// play even without a hit and whatever his catch height, since his injured step waits for a dead ball.
TEST_F(PlayerTest, ACarrierLyingDownAfterAHitOrInjuredEndsThePlay)
{
    // For the tackled and lying steps, three conditions must hold together: a hit meter above 0,
    // an attacker and the wet flag. The rows take these away one at a time, and the play then goes
    // on. The injured step needs none of them.
    struct Case {
        uint8_t step;
        int16_t hitmeter;
        bool attacker;
        bool wet;
        bool ends;
    } cases[] = {
        {STEP_TACKLED, 20, true, true, true},  {STEP_LIE, 20, true, true, true},
        {STEP_INJURED, 20, true, true, true},  {STEP_INJURED, 0, false, true, true},
        {STEP_LIE, 0, true, true, false},      {STEP_TACKLED, 20, false, true, false},
        {9, 20, true, true, false},            // running with the ball
        // Dry, holding the ball high: only the injured carrier's play ends here.
        {STEP_INJURED, 0, false, false, true}, {STEP_INJURED, 20, true, false, true},
        {STEP_TACKLED, 20, true, false, false},
    };
    spread();
    PlayerRec* p = PLAYER_get(0, 3);
    PlayerRec* tackler = PLAYER_get(1, 5);
    for (const Case& c : cases) {
        gamestate.deadballdelay = 0;
        extradelay = 0;
        gamestate.ballcarrier = p;
        // Kept standing in all rows, because a catch height of 0 would end the play by the plain
        // tackle rule and hide which step code did it.
        p->catchlow = CATCH_LOW;
        p->hitmeter = c.hitmeter;
        p->attacker = c.attacker ? tackler : nullptr;
        p->flags &= ~PLAYERFLAG_CARRIERDOWN;
        if (c.wet)
            p->body->flags |= BODY_WET;
        else
            p->body->flags &= ~BODY_WET;
        p->body->pos[2] = 0;
        p->queue[0].code = c.step;
        PLAYER_updatecarrier(2);
        EXPECT_EQ(gamestate.deadballdelay == 40, c.ends) << int(c.step) << " hit " << c.hitmeter << " wet " << c.wet;
    }
}

TEST_F(PlayerTest, CelebrationsComeOnceInTwentyWithinEightyOneTicks)
{
    // A reaction needs the play to be over with extra delay left and the dead-ball delay still
    // low: 10 is early enough, while the 20 used further down is too late.
    extradelay = 50;
    gamestate.deadballdelay = 10;
    framecounter = 2000;
    PlayerRec* first = PLAYER_get(0, 0);
    EXPECT_EQ(PLAYER_maybecelebrate(first, 1), 1);
    EXPECT_EQ(ASSIGN_current(first), STEP_REACT);
    // Right after it: only some of many tries go on, each from a draw of 20.
    int given = 0;
    uint32_t draws = RAND_drawcount();
    for (int i = 0; i < 400; i++) {
        PlayerRec* p = PLAYER_get(1, i % 11);
        given += PLAYER_maybecelebrate(p, 0);
        framecounter = 2000;   // the window does not move on
    }
    // A chance of one in 20 over 400 tries gives about 20 reactions. The bounds are wide because
    // the count depends on the random stream, which the fixture seeds with a fixed number.
    EXPECT_GT(given, 5);
    EXPECT_LT(given, 50);
    // Exactly one draw per try, whether or not it succeeds: a different number would shift the
    // numbers that later users of the stream get.
    EXPECT_EQ(RAND_drawcount() - draws, 400u);
    // No reaction in an overtime kickoff, without the extra delay or late in the delay.
    framecounter = 5000;
    // The clock has moved far past the 81-tick window, so the refusals below come from the phase
    // and the delay and not from the earlier celebration.
    gamestate.gamephase = PHASE_OVERTIME;
    gamestate.down = DOWN_KICKOFF;
    EXPECT_EQ(PLAYER_maybecelebrate(first, 1), 0);
    gamestate.gamephase = PHASE_PERIOD1;
    gamestate.deadballdelay = 20;
    EXPECT_EQ(PLAYER_maybecelebrate(first, 1), 0);
}

TEST_F(PlayerTest, StepsForManyPlayersWaitBehindBusyOnes)
{
    spread();
    PlayerRec* busy = PLAYER_get(0, 1);      // out of play: queued behind his step
    PlayerRec* chasing = PLAYER_get(0, 2);   // out of play and already chasing: left alone
    PlayerRec* locked = PLAYER_get(1, 3);    // action-locked: queued behind
    PlayerRec* hidden = PLAYER_get(1, 4);    // inactive body: nothing
    for (PlayerRec* p : {busy, chasing, locked}) {
        gamestate.currentplayer = p;
        ASSIGN_give(p, ASSIGN_cmd(STEP_HOLD));
    }
    gamestate.currentplayer = nullptr;
    // The code is written over the held step directly, so this player counts as chasing already,
    // and the empty queue entry behind it shows whether a second chase was added.
    chasing->queue[0].code = STEP_CHASE;
    busy->flags |= PLAYERFLAG_OUTOFPLAY;
    chasing->flags |= PLAYERFLAG_OUTOFPLAY;
    locked->body->flags |= OBJF_ACTIONLOCK;
    hidden->body->flags &= ~OBJF_ACTIVE;
    PLAYER_setallassign();
    EXPECT_EQ(ASSIGN_current(PLAYER_get(0, 0)), STEP_CHASE);
    EXPECT_EQ(ASSIGN_current(busy), STEP_HOLD);
    EXPECT_EQ(busy->queue[1].code, STEP_CHASE);
    EXPECT_EQ(chasing->queue[1].code, 0);
    EXPECT_EQ(ASSIGN_current(locked), STEP_HOLD);
    EXPECT_EQ(locked->queue[1].code, STEP_CHASE);
    EXPECT_EQ(ASSIGN_current(hidden), STEP_IDLE);

    // The returner: the nearest of his side to where the kick comes down, none for a short punt.
    ball.targetx = 3 * YARD;
    ball.targety = 20 * YARD;
    ball.state = BALL_KICKOFF;
    // Slot 6 stands at x = 4 yards, 1 yard across from the target at 3, and slot 5 at x = 0 is 3
    // yards across, so slot 6 is nearest. Being out of play he gets the step queued behind his
    // current one, hence queue[1] below.
    PLAYER_get(1, 6)->flags |= PLAYERFLAG_OUTOFPLAY;
    EXPECT_EQ(PLAYER_nearesttoball(1), PLAYER_get(1, 6));
    EXPECT_EQ(BALL_player(ball.returner), PLAYER_get(1, 6));
    EXPECT_EQ(PLAYER_get(1, 6)->queue[1].code, STEP_RETURNER);
    ball.state = BALL_PUNT;
    ball.targety = -41 * YARD;
    EXPECT_EQ(PLAYER_nearesttoball(1), nullptr);
}

TEST_F(PlayerTest, TheDefendingSideGoesToTheSidelineAndComesBack)
{
    spread();
    struct Case {
        uint32_t flags;
        int side;
    } cases[] = {{0, 1}, {PLAYFLAG_POSSCHANGED, 0}};
    // The side sent away is the one defending now: side 1 as the play began, side 0 once
    // possession has changed.
    for (const Case& c : cases) {
        PlayFlags = c.flags;
        PlayerRec* carrier = PLAYER_get(c.side, 4);
        gamestate.ballcarrier = carrier;
        carrier->controller = PLAYERCTRL_USER + 5;
        PLAYER_sendtosideline(true);
        EXPECT_EQ(playerhidden[c.side], 1);
        EXPECT_EQ(gamestate.ballcarrier, nullptr);   // the ball is dead at the spot
        // Hiding takes away the user mark but keeps the controller number, so PLAYERCTRL_USER + 5
        // becomes plain 5 and the link to the controller isn't lost.
        EXPECT_EQ(carrier->controller, 5);
        for (int slot = 0; slot < 11; slot++) {
            const ObjRecord* body = PLAYER_get(c.side, slot)->body;
            EXPECT_EQ(body->pos[0], -50 * YARD);
            EXPECT_FALSE(body->flags & OBJF_ACTIVE);
            EXPECT_TRUE(PLAYER_get(1 - c.side, slot)->body->flags & OBJF_ACTIVE);
        }
        PLAYER_sendtosideline(false);
        EXPECT_EQ(playerhidden[c.side], 0);
        for (int slot = 0; slot < 11; slot++) {
            const ObjRecord* body = PLAYER_get(c.side, slot)->body;
            EXPECT_EQ(body->pos[0], 25 * YARD);
            // They come back in a column two yards apart and centred on midfield: slot 0 at -10
            // yards, slot 5 at 0, slot 10 at +10.
            EXPECT_EQ(body->pos[1], (-10 + 2 * slot) * YARD);
            EXPECT_TRUE(body->flags & OBJF_ACTIVE);
        }
        spread();
    }
}

TEST_F(PlayerTest, ControlHandsOverBetweenPlayers)
{
    PlayerRec* a = PLAYER_get(0, 1);
    PlayerRec* b = PLAYER_get(0, 2);
    PLAYER_assigncontrol(a, 3);
    EXPECT_EQ(a->controller, PLAYERCTRL_USER + 3);
    EXPECT_EQ(gamestate.controlled[3], a);
    a->flags |= PLAYERFLAG_USERTAKEN;
    PLAYER_assigncontrol(b, 3);
    // The former player must lose both the controller and the taken mark, or two players would
    // answer to the same controller.
    EXPECT_EQ(a->controller, 0);
    EXPECT_FALSE(a->flags & PLAYERFLAG_USERTAKEN);
    EXPECT_EQ(gamestate.controlled[3], b);
    EXPECT_EQ(b->controller, PLAYERCTRL_USER + 3);
}

TEST_F(PlayerTest, AnOffensivePlayerGoesToTheFirstControllerOfTheOffence)
{
    // Controller 4 comes first in the list but plays for side 1, so the search must pass over it
    // and settle on controller 2, which belongs to the player's side.
    ctrlactive[0] = 4;
    ctrlactive[1] = 2;
    ctrlactive[2] = CTRLLIST_END;
    ctrlside[4] = 1;
    ctrlside[2] = 0;
    struct Case {
        uint32_t flags;
        uint16_t playerflags;
        int expected;   // controller byte afterwards
    } cases[] = {
        {PLAYFLAG_USEROFFENCE, PLAYERFLAG_OFFENCE, PLAYERCTRL_USER + 2},
        {0, PLAYERFLAG_OFFENCE, 0},                 // no user on the offence
        {PLAYFLAG_USEROFFENCE, 0, 0},               // not on the side that had the ball
    };
    for (const Case& c : cases) {
        PlayerRec* p = PLAYER_get(0, 7);
        p->controller = 0;
        p->flags = c.playerflags;
        PlayFlags = c.flags;
        PLAYER_checkusercontrol(p);
        EXPECT_EQ(p->controller, c.expected);
    }
    // The list is global and outlasts the test, so it is emptied again for the tests that follow.
    ctrlactive[0] = CTRLLIST_END;
}

TEST_F(PlayerTest, TheScrimmageLineCrossingIsRecordedBySide)
{
    spread();
    ball.spoty = 0;
    ball.spotx = 0;
    PlayerRec* d = PLAYER_get(1, 1);
    PlayerRec* o = PLAYER_get(0, 1);
    o->flags |= PLAYERFLAG_OFFENCE;
    // With the line at y = 0, the offence crosses it going up and the defence going down. Here
    // each has got one yard past it while moving his own way, so the x where he is gets recorded.
    place(d, 3, -1);
    d->body->vel[1] = -100;
    place(o, 2, 1);
    o->body->vel[1] = 100;
    PLAYER_tracklos();
    EXPECT_EQ(d->crossingx, 3 * YARD);
    EXPECT_EQ(o->crossingx, 2 * YARD);
    EXPECT_TRUE(o->flags & PLAYERFLAG_BEYONDLINE);
    place(d, 5, 1);
    place(o, 7, -1);
    // Both are now back on their own side of the line while still moving, which clears the
    // recorded crossing.
    PLAYER_tracklos();
    EXPECT_EQ(d->crossingx, PLAYER_NOCROSSING);
    EXPECT_EQ(o->crossingx, PLAYER_NOCROSSING);
    // Not moving along the field: nothing changes.
    place(d, 9, -2);
    d->body->vel[1] = 0;
    PLAYER_tracklos();
    EXPECT_EQ(d->crossingx, PLAYER_NOCROSSING);
}

TEST_F(PlayerTest, TheProgressMarkFollowsOneCarrier)
{
    spread();
    PlayerRec* c = PLAYER_get(0, 2);
    gamestate.ballcarrier = c;
    place(c, 0, 10);
    // The first call with a new carrier just notes who he is and leaves the best mark unset, so a
    // mark made by another carrier can't be credited to him.
    PLAYER_trackcarrier(2);   // a new carrier: the mark starts with the next tick
    EXPECT_EQ(gamestate.progress.carrier, c);
    EXPECT_EQ(gamestate.progress.best, PLAYER_NOCROSSING);
    PLAYER_trackcarrier(2);
    EXPECT_EQ(gamestate.progress.best, 10 * YARD);
    // Being hit: the best only rises.
    c->hitmeter = 10;
    place(c, 0, 8);
    PLAYER_trackcarrier(2);
    EXPECT_EQ(gamestate.progress.best, 10 * YARD);
    EXPECT_EQ(gamestate.progress.current, 8 * YARD);
    // 2048 is half a turn, so he has turned to run the other way. The ground he gives up then is
    // his own doing, and the best mark drops to the current 8 yards.
    PLAYER_runmarkturn(2048 + 100);   // running back
    EXPECT_EQ(gamestate.progress.best, 8 * YARD);
    gamestate.ballcarrier = nullptr;
    PLAYER_trackcarrier(2);
    EXPECT_EQ(gamestate.progress.carrier, nullptr);
    EXPECT_EQ(gamestate.progress.ticks, -1);
}

TEST_F(PlayerTest, ThePerPlayResetStandsEveryoneUp)
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        // The four bits of 0x0F00 belong to a single play and must go, while the offence flag is
        // set beside them to show that the reset is selective.
        p->flags |= 0x0F00 | PLAYERFLAG_OFFENCE;
        p->catchlow = 0;
        p->catchhigh = 16;
        p->hitmeter = 40;
        p->attacker = p;
        p->recoverytimer = 3;
        p->stepscratch[4] = 9;
        p->body->flags |= BODY_WET;
        p->body->flags &= ~BODY_COLLIDES;
    }
    PLAYER_resetforplay();
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        EXPECT_EQ(p->flags & (0x0F00 | PLAYERFLAG_OFFENCE), PLAYERFLAG_OFFENCE);
        EXPECT_EQ(p->catchlow, CATCH_LOW);
        EXPECT_EQ(p->catchhigh, CATCH_HIGH);
        EXPECT_EQ(p->hitmeter, 0);
        EXPECT_EQ(p->attacker, nullptr);
        EXPECT_EQ(p->recoverytimer, 0);
        EXPECT_EQ(p->stepscratch[4], 0);
        EXPECT_FALSE(p->body->flags & BODY_WET);
        EXPECT_TRUE(p->body->flags & BODY_COLLIDES);
    }
}

TEST_F(PlayerTest, ManyTicksOfAllPlayersRunningSteps)
{
    spread();
    // Eleven steps for 22 players give both sides the same mix. A player's second step lies three
    // places further on, wrapping round: player 9 gets the pursuit and then entry 12 % 11 = 1, the
    // walk.
    const AssignmentCommand steps[] = {
        ASSIGN_cmd(STEP_CHASE), ASSIGN_cmd(STEP_WALK, 0, 40, 8), ASSIGN_cmd(STEP_REACT, 1),
        ASSIGN_cmd(STEP_DIVE, 100), ASSIGN_cmd(STEP_TACKLED), ASSIGN_cmd(STEP_LEAP),
        ASSIGN_cmd(STEP_STANCE, 0, 1, 64), ASSIGN_cmd(STEP_TARGET), ASSIGN_cmd(STEP_PARK),
        ASSIGN_cmd(STEP_PURSUE), ASSIGN_cmd(STEP_WAIT, 5),
    };
    int k = 0;
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next, k++) {
        gamestate.currentplayer = p;
        ASSIGN_give(p, steps[k % 11]);
        ASSIGN_append(p, steps[(k + 3) % 11]);
        // A reaction stands at the end of each queue, so the check after the loop has something to
        // find if the pre-snap phase fails to clear it.
        ASSIGN_append(p, ASSIGN_cmd(STEP_REACT, 0));
    }
    gamestate.currentplayer = nullptr;
    gamestate.ballcarrier = PLAYER_get(0, 0);
    ball.securing = 10;
    for (int tick = 0; tick < 600; tick++) {
        if (tick == 200) {
            extradelay = 100;   // the play has ended: reactions begin
            gamestate.deadballdelay = 5;
            deadballtimer = 50;
        }
        if (tick == 400) {
            PlayFlags |= PLAYFLAG_PRESNAP;   // the next play is set up
            extradelay = 0;
        }
        // The test moves the clock itself, by the same 2 ticks as the fixture's frameticks, since
        // steps and reactions measure time against it.
        framecounter += 2;
        PLAYER_updateall();
        // Steps run with currentplayer set to the player they belong to; it must be null again
        // afterwards, or later code would act for whoever ran last.
        ASSERT_EQ(gamestate.currentplayer, nullptr);
        for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
            ASSERT_LT(ASSIGN_current(p), ASSIGN_CODES);
    }
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
        EXPECT_NE(ASSIGN_current(p), STEP_REACT);   // the pre-snap phase ends the reactions
}

}  // namespace
