// The snap timing: the computer's snap second drawn when the offence is first ready, who may snap
// when the play clock reaches it, and a snap while the dead-ball delay still runs.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/memory.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "match/ball.h"
#include "match/events.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "match/snap.h"
#include "match/officials.h"
#include "match/state.h"

namespace {

// A match state with nobody on the field: the ball set at the spot, the officials standing, the
// random streams from a seed. With no players every readiness count is 0.
class SnapTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const MemStartup startup = {0, 4u << 20, 1024, 8};
        MEM_init(&startup);
        reset();
    }
    // Puts back a state in which AI_readytosnap returns 1, so a test can spoil one condition at a
    // time.
    void reset()
    {
        // Tests call reset again while the streams from SetUp still run, so they are shut down
        // before being seeded anew.
        RAND_shutdown();
        // Has to come before RAND_init for the streams to start from this seed, which makes the
        // draws repeat from run to run.
        RAND_fixseed(true, 77);
        RAND_init(7);
        std::memset(static_cast<void*>(&gamestate), 0, sizeof gamestate);
        EntryModeWord = ENTRYMODE_DEMO;
        PlayFlags = PLAYFLAG_PRESNAP;
        arcademode = 0;
        ball.state = BALL_ATSPOT;
        deadballtimer = 0;
        gamestate.down = 1;
        gamestate.secondsleft = 300;
        for (PlayerRec& official : gamestate.officials)
            official.action = ACT_STAND;
        coach = CoachState{};
        coach.offencecall = coach.defencecall = -1;
        GAME_initevents();
    }
    void TearDown() override
    {
        RAND_shutdown();
        // Gives up the fixed seed so that later tests in the same program do not inherit it.
        RAND_fixseed(false, 0);
        PlayFlags = 0;
        MEM_shutdown();
    }

    // One readiness check at play-clock second P with no snap second drawn yet.
    static int16_t drawat(int16_t seconds)
    {
        gamestate.playclock = seconds;
        setat = seconds;
        // 0 means no second has been drawn, which is what makes AI_snaptiming draw one.
        snapat = 0;
        AI_snaptiming();
        return snapat;
    }
};

// The clock counts down and the draw starts one second below it. At 30 a wait of 0 to 6 gives 29
// down to 23, and a quick snap 29 or 28. At 3 the same wait would reach -4, so the result is held
// at 1.
TEST_F(SnapTiming, ComputerSnapSecondIsDrawnWhenTheOffenceIsFirstReady)
{
    struct Case {
        const char* name;
        uint32_t flags;
        int16_t seconds;
        int16_t low, high;    // every drawn second lies here, and both ends occur
    };
    const Case cases[] = {
        {"ordinary: 0-6 seconds after ready", 0, 30, 23, 29},
        {"quick snap: 0-1 seconds", PLAYFLAG_QUICKSNAP, 30, 28, 29},
        {"clock running, snap at two", PLAYFLAG_GAMECLOCK | PLAYFLAG_SNAPATTWO, 30, 2, 2},
        {"late: never below 1", 0, 3, 1, 2},
        {"quick snap at the last second", PLAYFLAG_QUICKSNAP, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<int16_t> seen;
        // The set is ordered, so its first and last entries are the lowest and highest draw. 200
        // draws over at most seven values leave room for both ends to turn up.
        for (int i = 0; i < 200; i++) {
            PlayFlags = PLAYFLAG_PRESNAP | c.flags;
            seen.insert(drawat(c.seconds));
            EXPECT_EQ(setat, -1) << "a ready offence with nobody busy is set";
        }
        EXPECT_EQ(*seen.begin(), c.low);
        EXPECT_EQ(*seen.rbegin(), c.high);
    }
}

// Every row has the snap due at the current second; who controls the side that snaps or kicks, and
// whether the ball is ready, decide what becomes of snapat.
TEST_F(SnapTiming, WhoSnapsWhenThePlayClockReachesTheSecond)
{
    struct Case {
        const char* name;
        int16_t down;
        // 0 leaves the side to the computer. On a kickoff the kicking side is the defence, so the
        // first row sets defencecontrol.
        int16_t offencecontrol, defencecontrol;
        int16_t ballstate;
        int16_t seconds;
        // -1 leaves the snap to the user. A computer offence that is not ready tries again a
        // second later, 12 to 11; at 0 that would give -1, so snapat stays 0 and is drawn again.
        int16_t expect;      // snapat afterwards; the ball never goes live here
    };
    const Case cases[] = {
        {"user kicking side: no computer kick", DOWN_KICKOFF, 0, 0x40, BALL_ATSPOT, 12, -1},
        {"computer kicker, ball not ready: waits with the clock", DOWN_KICKOFF, 0, 0, BALL_DEAD, 12, 12},
        {"user offence snaps himself", 2, 0x41, 0, BALL_ATSPOT, 12, -1},
        {"computer offence not ready: one second below the clock", 2, 0, 0, BALL_DEAD, 12, 11},
        {"computer offence not ready at 0: drawn again when ready", 2, 0, 0, BALL_DEAD, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gamestate.down = c.down;
        gamestate.offencecontrol = c.offencecontrol;
        gamestate.defencecontrol = c.defencecontrol;
        ball.state = c.ballstate;
        gamestate.playclock = c.seconds;
        snapat = c.seconds;
        // -1 marks the offence as already set, as the draw test above expects after a successful
        // check.
        setat = -1;
        AI_snaptiming();
        EXPECT_EQ(snapat, c.expect);
        EXPECT_FALSE(PlayFlags & PLAYFLAG_BALLLIVE);
    }
}

// At namespace scope because the case table holds plain function pointers, and a lambda that
// captures locals cannot convert to one.
PlayerRec kicker, other;

// Sets up a free kick with everything ready except the ball, which is off the spot, so readiness
// rests on who holds it.
void freekick(PlayerRec* holder)
{
    gamestate.down = DOWN_KICKOFF;
    gamestate.officials[1].action = REFACT_STAND;
    PlayFlags |= PLAYFLAG_FREEKICK;
    // The kicking team lines up as the defence, with its kicker in slot 0; holding the ball in
    // slot 1 does not count.
    gamestate.players[defenceside][0] = &kicker;
    gamestate.players[defenceside][1] = &other;
    ball.state = BALL_DEAD;
    gamestate.ballcarrier = holder;
}

TEST_F(SnapTiming, ReadinessNeedsTheBallHeldAtTheSpotAndNoDelay)
{
    struct Case {
        const char* name;
        void (*set)();
        int16_t expect;
    };
    const Case cases[] = {
        {"all clear", [] {}, 1},
        {"ball not at the spot", [] { ball.state = BALL_DEAD; }, 0},
        {"an official holds it", [] { gamestate.ballofficial = &gamestate.officials[0]; }, 0},
        {"dead-ball delay", [] { gamestate.deadballdelay = 3; }, 0},
        {"presentation flow busy", [] { deadballtimer = 1; }, 0},
        {"kickoff, second official walking", [] {
             gamestate.down = DOWN_KICKOFF;
             gamestate.officials[1].action = ACT_WALK;
         }, 0},
        {"kickoff, second official in his stand action", [] {
             gamestate.down = DOWN_KICKOFF;
             gamestate.officials[1].action = REFACT_STAND;
         }, 1},
        // After a safety the official hands the ball to the kicker instead of setting it down.
        {"free kick, the kicker holds it", [] { freekick(&kicker); }, 1},
        {"free kick, somebody else holds it", [] { freekick(&other); }, 0},
        {"kickoff without the free-kick flag, the kicker holds it", [] {
             freekick(&kicker);
             PlayFlags &= ~PLAYFLAG_FREEKICK;
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed before each row, since the previous one may have left a delay, a holder or a
        // kickoff down behind.
        reset();
        c.set();
        EXPECT_EQ(AI_readytosnap(), c.expect);
    }
}

// Both sides are set and the ball is at its spot, so the delay is what holds the snap back. The
// call still empties the event log but leaves sides, ball and flags alone.
TEST_F(SnapTiming, SnapDuringTheDeadBallDelayOnlyClearsTheLog)
{
    gamestate.event.op = EVENT_WHISTLE;
    // One event must be in the log beforehand, or the count of 0 below would prove nothing.
    GAME_logevent();
    gamestate.deadballdelay = 20;
    sidestate[0] = sidestate[1] = SIDESTATE_SET;
    AI_snap();
    EXPECT_EQ(GAME_eventcount(), 0);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_BALLLIVE);
    EXPECT_EQ(sidestate[0], SIDESTATE_SET);
    EXPECT_EQ(sidestate[1], SIDESTATE_SET);
    EXPECT_EQ(ball.state, BALL_ATSPOT);
}

TEST_F(SnapTiming, FalseStartWindowStopsAtMinusOne)
{
    falsestartwindow = 1;
    gamestate.playclock = 20;
    setat = 5;
    // Well below the play clock of 20, so no snap falls due while the window runs out.
    snapat = 10;
    // Five calls are more than the two steps from 1 to -1; a counter without a floor could go on
    // down to -4.
    for (int i = 0; i < 5; i++)
        AI_snaptiming();
    EXPECT_EQ(falsestartwindow, -1);
}

}  // namespace
