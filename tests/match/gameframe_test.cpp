// One fixed step of the on-field game: the live-ball steps follow PlayFlags 0x4000 as it stands
// when they are reached, the environment clock stands at a stadium without weather, the crowd's
// progress mark, and the computer coach's per-game reset.
#include "match/gameframe.h"

#include "engine/environment.h"
#include "league/stadiums.h"
#include "match/frametimers.h"
#include "match/player_fixture.h"

namespace {

// Fixes the surroundings of a step: fair weather by day in stadium 0, and an entry-mode hook that
// simply returns EntryModeWord. The league hooks are copied first and put back in TearDown, since
// they are shared by the whole program.
class GameFrame : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        GAME_killtimer(nullptr);
        savedleague = LeagueHooks;
        LeagueHooks.entrymode = []() { return EntryModeWord; };
        STAD_id = 0;
        ENV_weather = WEATHER_FAIR;
        ENV_night = 0;
    }
    void TearDown() override
    {
        GAME_killtimer(nullptr);
        LeagueHooks = savedleague;
        PlayerTest::TearDown();
    }
    LeagueServices savedleague;
};

// A timer callback that makes the ball live in the middle of a step, after the step has begun with
// a dead ball.
int32_t snapnow(int32_t)
{
    PlayFlags |= PLAYFLAG_BALLLIVE;
    return 0;
}

// The middle row is the telling one: the ball is dead when the step starts, the timer sets the
// flag, and the carrier is still tracked. Timers therefore have to run before the live-ball steps,
// and the flag must not be read once at the start and kept.
TEST_F(GameFrame, LiveStepsSeeTheFlagAsItStandsWhenReached)
{
    PlayerRec* carrier = PLAYER_get(0, 3);
    ASSERT_NE(carrier, nullptr);
    const struct {
        bool liveatstart;
        bool snapinstep;
        bool tracked;
    } rows[] = {{false, false, false}, {false, true, true}, {true, false, true}};
    for (const auto& row : rows) {
        // Assigning the whole word also drops the live flag that snapnow set in an earlier row,
        // and resetting the run mark below does the same for the tracked carrier.
        PlayFlags = row.liveatstart ? PLAYFLAG_BALLLIVE : 0;
        gamestate.ballcarrier = carrier;
        PLAYER_resetrunmark();
        if (row.snapinstep)
            GAME_settimer(1, snapnow);
        AI_gameframe();
        EXPECT_EQ(gamestate.progress.carrier == carrier, row.tracked) << row.liveatstart << row.snapinstep;
    }
}

TEST_F(GameFrame, EnvironmentClockStandsUnderARoof)
{
    const struct {
        uint16_t stadium;
        bool advances;
    } rows[] = {{0, true}, {3, false}, {9, false}, {2, true}};
    for (const auto& row : rows) {
        STAD_id = row.stadium;
        // Each stadium starts from fresh conditions, so time counted in the row before cannot pass
        // for movement in this one.
        EnvConditions start{};
        start.temperature = 60;
        ENV_set(&start);
        for (int i = 0; i < 40; i++)
            AI_gameframe();
        // Both words are checked because a frame count that is back at 0 on a full second would
        // look like a clock that never moved.
        bool moved = envconditions.seconds != 0 || envconditions.frames != 0;
        EXPECT_EQ(moved, row.advances) << "stadium " << row.stadium;
    }
}

// The gain is the carrier's y less the spot, in yards, and reaching the mark raises it by 11. From
// spot 5 to yard 30 the gain is 25, which passes 22 and gives 33. A dead ball, no carrier or the
// goal line puts the mark back to 11.
TEST_F(GameFrame, CrowdMarkGrowsWithTheCarriersGain)
{
    PlayerRec* carrier = PLAYER_get(0, 1);
    ASSERT_NE(carrier, nullptr);
    const struct {
        bool live;
        bool withcarrier;
        int32_t yards;       // carrier y
        int32_t spot;        // line of scrimmage y
        int32_t markbefore;
        int32_t markafter;
    } rows[] = {
        {true, true, 5, 0, 0, 11},       // gain 5 reaches a mark of 0
        {true, true, 10, 0, 11, 11},     // 10 yards: short of 11
        {true, true, 11, 0, 11, 22},
        {true, true, 30, 5, 22, 33},
        {true, true, 50, 0, 22, 11},     // at the goal line: back to 11
        {true, false, 0, 0, 33, 11},     // no carrier
        {false, true, 20, 0, 33, 11},    // dead ball
    };
    for (const auto& row : rows) {
        PlayFlags = row.live ? PLAYFLAG_BALLLIVE : 0;
        gamestate.ballcarrier = row.withcarrier ? carrier : nullptr;
        carrier->body->pos[1] = row.yards * YARD;
        ball.spoty = row.spot * YARD;
        crowdmark = row.markbefore;
        AI_crowdprogress();
        EXPECT_EQ(crowdmark, row.markafter) << row.yards << " from " << row.spot;
    }
}

TEST_F(GameFrame, CoachResetClearsItsWords)
{
    // Every word gets a nonzero value first, so a zero afterwards can only come from the reset.
    // The high indexes, inputs[5] and stepbuttons[7], show that the clearing goes beyond the first
    // controllers.
    falsestartwindow = 4;
    setat = 12;
    qbidletimer = 30;
    audiblepending[1] = -1;
    audibletimer[0] = 9;
    audiblebuttons[1] = 0x80000000u;
    gamestate.inputs[5] = CtrlInput{0x100000, 1, 2, 1, 0};
    gamestate.stepbuttons[7] = 0x40000000;
    AI_gameinit();
    EXPECT_EQ(falsestartwindow, 0);
    EXPECT_EQ(setat, 0);
    EXPECT_EQ(qbidletimer, 0);
    EXPECT_EQ(audiblepending[1], 0);
    EXPECT_EQ(audibletimer[0], 0);
    EXPECT_EQ(audiblebuttons[1], 0u);
    EXPECT_EQ(gamestate.inputs[5].buttons, 0u);
    EXPECT_EQ(gamestate.stepbuttons[7], 0u);
}

}  // namespace
