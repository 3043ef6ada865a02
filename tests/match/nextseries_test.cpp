// End of play and the next series: the opening kickoff of a computer-versus-computer demo match
// (set up, called, lined up and snapped), the end of a play with and without time left, the
// computer's time-outs, the minute warnings and the walkers put on their spots.
#include <gtest/gtest.h>

#include <vector>

#include "assign/assign.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "league/playbook.h"
#include "match/events.h"
#include "match/match_fixture.h"
#include "match/nextseries.h"
#include "match/playcalls.h"
#include "match/player.h"
#include "match/playscripts.h"

namespace {

using PlayCycle = MatchWorld;

// What the match cannot do yet by itself is done here each pass: the play-calling screen closes as
// soon as it opens, and, with no player animations in the match, stances count as taken, officials
// as standing and the ball as spotted once both teams are set.
void standin()
{
    if (pcallscreen != 0)
        pcallscreen = 0;
    if (PlayFlags & PLAYFLAG_BALLLIVE)
        return;
    for (int side = 0; side < MATCH_SIDES; side++)
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++)
            if (PlayerRec* p = PLAYER_get(side, slot); p && ASSIGN_current(p) == STEP_STANCE) {
                ASSIGN_pop(p);
                ASSIGN_start(p);
            }
    for (int i = 0; i < 4; i++)
        gamestate.officials[i].action = ACT_STAND;
    if (sidestate[0] == SIDESTATE_SET && sidestate[1] == SIDESTATE_SET && ball.state == BALL_DEAD &&
        !gamestate.ballcarrier) {
        ball.state = BALL_ATSPOT;
        gamestate.ballofficial = nullptr;
        if (ObjRecord* body = BALL_body()) {
            body->pos[0] = ball.spotx;
            body->pos[1] = ball.spoty;
            body->pos[2] = 0;
        }
    }
}

// The play word of the side's book's default-call entry.
int16_t entryplay(int book, int entry) { return int16_t(PLAYBK_findplay(book, PLAYBK_audible(book, entry))); }

TEST_F(PlayCycle, DemoOpeningKickoffIsCalledLinedUpAndSnapped)
{
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    bool bothset = false;
    int16_t kickcall = -1, returncall = -1;
    ASSERT_TRUE(rununtil(
        [&]() {
            standin();
            if (!bothset && sidestate[0] == SIDESTATE_SET && sidestate[1] == SIDESTATE_SET) {
                bothset = true;
                returncall = coach.offencecall;
                kickcall = coach.defencecall;
                EXPECT_EQ(gamestate.down, DOWN_KICKOFF);
                EXPECT_TRUE(PlayFlags & PLAYFLAG_PRESNAP);
                EXPECT_EQ(cointosswinner, int16_t(defenceside)) << "the kicking side receives the second half";
            }
            return (PlayFlags & PLAYFLAG_BALLLIVE) != 0;
        },
        20000));
    ASSERT_TRUE(bothset);
    // The kicking team (the defence) kicks its book's kickoff play; the receivers return.
    EXPECT_EQ(kickcall & CALL_PLAY, entryplay(1, 2));
    EXPECT_EQ(returncall & CALL_PLAY, entryplay(0, 2));
    EXPECT_EQ(sidestate[0], SIDESTATE_MUSTCALL);
    EXPECT_EQ(sidestate[1], SIDESTATE_MUSTCALL);
    ASSERT_GE(GAME_eventcount(), 1);
    EXPECT_EQ(GAME_getevent(0)->op, EVENT_SNAP);
    EXPECT_EQ(coach.offencecall, -1) << "a kickoff's calls are forgotten at the snap";
    EXPECT_EQ(coach.defencecall, -1);
}

TEST_F(PlayCycle, EndOfPlayCallsOnlyWithTimeLeftOrAPlayToComeAtZero)
{
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil(
        []() {
            standin();
            return sidestate[0] == SIDESTATE_SET && sidestate[1] == SIDESTATE_SET;
        },
        20000));
    struct Case {
        const char* name;
        int16_t down;
        int16_t seconds;
        uint32_t flags;
        bool calls;
    };
    const Case cases[] = {
        {"scrimmage with time left", 2, 40, 0, true},
        {"scrimmage at 0 seconds", 2, 0, 0, false},
        {"try at 0 seconds", DOWN_TRY, 0, 0, true},
        {"replayed down at 0 seconds", 3, 0, PLAYFLAG_REPLAYDOWN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gamestate.down = c.down;
        gamestate.secondsleft = c.seconds;
        PlayFlags = (PlayFlags & ~PLAYFLAG_REPLAYDOWN) | c.flags;
        pcallscreen = 0;
        coach.offencecall = 3;
        gamestate.snapreceiver = PLAYER_get(offenceside, 0);
        AI_endofplay();
        EXPECT_EQ(pcallscreen, c.calls ? 1 : 0) << "the play-calling screen";
        // The last play's receiver must not steer by his facing in the next one (a kickoff has no snap).
        EXPECT_EQ(gamestate.snapreceiver, nullptr);
        // With no script the computer's call is none (it becomes play 0 when the play is called).
        EXPECT_EQ(coach.offencecall, c.calls ? -1 : 3);
        EXPECT_EQ(sidestate[0], SIDESTATE_MUSTCALL);
        EXPECT_EQ(betweenplaysdelay, 4);
        EXPECT_EQ(TEAM_data(offenceside)->playblock, PLAYBLOCK_HUDDLEOFFENCE);
        EXPECT_EQ(TEAM_data(defenceside)->playblock, PLAYBLOCK_HUDDLEDEFENCE);
    }
}

TEST_F(PlayCycle, WarpPutsWalkersOnTheirSpotsAtRest)
{
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil([]() { return kickoffsetup(); }, 20000));
    // A walk's target: y in sixteenths (big-endian), x in quarter yards.
    auto walk = [](int16_t y16, int8_t x4) {
        return ASSIGN_cmd(STEP_WALK, uint8_t(uint16_t(y16) >> 8), uint8_t(y16), uint8_t(x4));
    };
    struct Case {
        const char* name;
        AssignmentCommand first, second;
        bool warped;
    };
    const Case cases[] = {
        {"waiting before a walk", ASSIGN_cmd(STEP_WAIT, 20), walk(160, 12), true},
        {"walking", walk(-96, -20), ASSIGN_cmd(STEP_IDLE), true},
        {"waiting before a stance", ASSIGN_cmd(STEP_WAIT, 20), ASSIGN_cmd(STEP_STANCE, 0, 54), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRec* p = PLAYER_get(0, 4);
        ASSERT_TRUE(p && p->body);
        ASSIGN_clear(p);
        p->body->pos[0] = p->body->pos[1] = 0;
        p->body->vel[0] = p->body->vel[1] = 3 * YARD / 60;
        ASSIGN_append(p, c.first);
        ASSIGN_append(p, c.second);
        GAME_warptospots();
        if (c.warped) {
            const uint8_t* q = c.first.code == STEP_WALK ? c.first.param : c.second.param;
            EXPECT_EQ(p->body->pos[0], int32_t(int8_t(q[2])) * (YARD / 4));
            EXPECT_EQ(p->body->pos[1], int32_t(int16_t(uint16_t(q[0] << 8 | q[1]))) << 16);
            EXPECT_EQ(p->body->vel[0], 0);
            EXPECT_EQ(p->body->vel[1], 0);
            EXPECT_EQ(ASSIGN_current(p), STEP_WALK);
        } else {
            EXPECT_EQ(p->body->pos[1], 0);
            EXPECT_EQ(ASSIGN_current(p), STEP_WAIT);
        }
    }
}

// The state's next minute mark at each second of a period run down from its length.
TEST(MinuteWarnings, MarksFollowThePeriodLength)
{
    struct Change {
        int16_t seconds;
        int8_t state;
    };
    struct Case {
        int16_t length;
        std::vector<Change> changes;
    };
    const Case cases[] = {
        // Ten minutes: 10 is set silently at once, never announced in its window.
        {600, {{600, 10}, {315, 5}, {195, 3}, {135, 2}, {75, 1}}},
        {900, {{615, 10}, {315, 5}, {195, 3}, {135, 2}, {75, 1}}},
        // Five minutes: the first announcement is 3.
        {300, {{300, 5}, {195, 3}, {135, 2}, {75, 1}}},
        // Three minutes: 5 and 3 are passed over.
        {180, {{180, 5}, {179, 3}, {135, 2}, {75, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        gamestate.periodlength = c.length;
        minutewarning = -1;
        std::vector<Change> seen;
        for (int16_t left = c.length; left >= 0; left--) {
            gamestate.secondsleft = left;
            int8_t before = minutewarning;
            AI_minutewarnings();
            if (minutewarning != before)
                seen.push_back({left, minutewarning});
        }
        ASSERT_EQ(seen.size(), c.changes.size());
        for (size_t i = 0; i < seen.size(); i++) {
            EXPECT_EQ(seen[i].seconds, c.changes[i].seconds) << i;
            EXPECT_EQ(seen[i].state, c.changes[i].state) << i;
        }
    }
    gamestate.periodlength = 0;
    gamestate.secondsleft = 0;
}

TEST(ComputerTimeouts, AskedAtMostEverySixtyTicks)
{
    struct Case {
        const char* name;
        int16_t phase;
        int16_t score0, score1;
        int16_t down;
        uint32_t flags;
        int asks;    // in 61 steps of 2 ticks: at once, then after 62 ticks
    };
    const Case cases[] = {
        {"scrimmage down", PHASE_PERIOD2, 7, 3, 1, 0, 2},
        {"overtime, level", PHASE_OVERTIME, 7, 7, 2, 0, 2},
        {"overtime, unequal", PHASE_OVERTIME, 10, 7, 2, 0, 0},
        {"kickoff", PHASE_PERIOD1, 0, 0, DOWN_KICKOFF, 0, 0},
        {"live ball", PHASE_PERIOD3, 0, 0, 1, PLAYFLAG_BALLLIVE, 0},
    };
    int32_t savedticks = frameticks;
    frameticks = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryModeWord = ENTRYMODE_EXHIBITION;
        gamestate.gamephase = c.phase;
        gamestate.down = c.down;
        gamestate.secondsleft = 100;
        TEAM_data(0)->score = c.score0;
        TEAM_data(1)->score = c.score1;
        PlayFlags = c.flags;
        cputimeoutclock = 0;
        int asks = 0;
        for (int step = 0; step < 61; step++) {
            int16_t before = cputimeoutclock;
            AI_cputimeouts();
            asks += cputimeoutclock > before;
        }
        EXPECT_EQ(asks, c.asks);
    }
    frameticks = savedticks;
    PlayFlags = 0;
    TEAM_data(0)->score = TEAM_data(1)->score = 0;
}

}  // namespace
