#include "match/events.h"

#include "engine/trace.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/state.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

class EventLog : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&gamestate, 0, sizeof(gamestate));
        GAME_initevents();
        TEST_clearmessages();
        TEST_collectmessages();
    }
    void TearDown() override { DBG_setsink(nullptr); }
    // Fills the current slot as a writer does and logs it.
    static void logop(uint8_t op, int16_t x = 0, int16_t y = 0, PlayerRec* player = nullptr) {
        gamestate.event.op = op;
        gamestate.event.x = x;
        gamestate.event.y = y;
        gamestate.event.player = player;
        GAME_logevent();
    }
};

TEST_F(EventLog, ClearingStartsTheNextPlayAtEntryZero) {
    logop(EVENT_SNAP);
    logop(EVENT_SNAPRECEIVED);
    ASSERT_EQ(GAME_eventcount(), 2);
    GAME_clearevents();
    EXPECT_EQ(GAME_eventcount(), 0);
    PlayEvent* first = GAME_getevent(0);
    ASSERT_NE(first, nullptr);
    logop(EVENT_KICKOFFKICKED, 3, -480);
    EXPECT_EQ(GAME_eventcount(), 1);
    EXPECT_EQ(GAME_getevent(0), first);
    EXPECT_EQ(first->op, EVENT_KICKOFFKICKED);
    EXPECT_EQ(first->y, -480);
}

// A play as its writers log it: order of calls, the clock of each moment (the clock stops at the
// whistle and events still follow), and fields a writer leaves alone carried over from the event
// before.
TEST_F(EventLog, EventsKeepCallOrderClockAndCarriedFields) {
    PlayerRec receiver{}, tackler{};
    struct Row {
        int16_t secondsleft;   // the game clock when the writer logs
        uint8_t op;
        bool fills;            // the writer sets x, y and player (else only op)
        int16_t x, y;
        PlayerRec* player;
        // expected entry
        int16_t wantx, wanty;
        PlayerRec* wantplayer;
    };
    const Row rows[] = {
        {300, EVENT_SNAP, true, 0, -160, nullptr, 0, -160, nullptr},
        {300, EVENT_CLOCKSTARTED, false, 0, 0, nullptr, 0, -160, nullptr},
        {298, EVENT_PASSTHROWN, true, 5, -240, &receiver, 5, -240, &receiver},
        {296, EVENT_PASSCAUGHT, true, 40, 32, &receiver, 40, 32, &receiver},   // the catch and the
        {296, EVENT_CARRIERDOWN, true, 41, 40, &tackler, 41, 40, &tackler},    // tackle of one tick
        {295, EVENT_WHISTLE, false, 0, 0, nullptr, 41, 40, &tackler},
        {295, EVENT_PLAYOVER, false, 0, 0, nullptr, 41, 40, &tackler},         // clock stopped
    };
    gamestate.event.clock = 999;   // stale value in the slot
    for (const Row& row : rows) {
        gamestate.secondsleft = row.secondsleft;
        gamestate.event.op = row.op;
        if (row.fills) {
            gamestate.event.x = row.x;
            gamestate.event.y = row.y;
            gamestate.event.player = row.player;
        }
        GAME_logevent();
    }
    ASSERT_EQ(GAME_eventcount(), std::size(rows));
    for (uint16_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const PlayEvent* event = GAME_getevent(i);
        EXPECT_EQ(event->op, rows[i].op);
        EXPECT_EQ(event->clock, rows[i].secondsleft);
        EXPECT_EQ(event->x, rows[i].wantx);
        EXPECT_EQ(event->y, rows[i].wanty);
        EXPECT_EQ(event->player, rows[i].wantplayer);
    }
}

TEST_F(EventLog, FullLogKeepsTheFirstEventsAndEndsLookups) {
    for (int i = 0; i <= EVENTLOG_SIZE; ++i) {
        gamestate.event.value = i;
        logop(EVENT_TOUCHED);
    }
    EXPECT_EQ(GAME_eventcount(), EVENTLOG_SIZE);
    EXPECT_EQ(GAME_getevent(0)->value, 0);
    ASSERT_NE(GAME_getevent(EVENTLOG_SIZE - 1), nullptr);
    EXPECT_EQ(GAME_getevent(EVENTLOG_SIZE - 1)->value, EVENTLOG_SIZE - 1);
    EXPECT_EQ(GAME_getevent(EVENTLOG_SIZE), nullptr);
    EXPECT_EQ(GAME_getevent(0xFFFF), nullptr);
    EXPECT_EQ(TEST_countmessages("GAME_logevent - LOG FULL, op 31 dropped\n"), 1u);
    // The slot still gets the clock, so the writer's next event is right.
    gamestate.secondsleft = 12;
    logop(EVENT_WHISTLE);
    EXPECT_EQ(gamestate.event.clock, 12);
    GAME_clearevents();
    logop(EVENT_SNAP);
    EXPECT_EQ(GAME_eventcount(), 1);
}

// The trace names what a viewer sees of a play: the snap with its down, distance and spot, a forward
// pass thrown and how it ended, a tackle; other events and a carrier down untouched write nothing.
TEST_F(EventLog, TheTraceHasTheSnapPassesAndTackles) {
    const std::string path = testing::TempDir() + "events_" + std::to_string(getpid()) + ".trace";
    ASSERT_TRUE(TRACE_open(path.c_str()));
    PlayerRec receiver{}, defender{};
    receiver.side = 1;
    receiver.slot = 7;
    defender.side = 0;
    defender.slot = 3;
    constexpr int32_t YARDS = 1 << 20;
    struct Row {
        int16_t down;
        int32_t linetogain, spoty;
        uint8_t op;
        uint8_t aux;
        int16_t x, y;
        PlayerRec* player;
        const char* line;   // expected, without the stamps; null: no line
    };
    const Row rows[] = {
        {2, -10 * YARDS, -17 * YARDS, EVENT_SNAP, 0, 0, 0, &receiver, "snap down=2 togo=112 side=1 x=48 y=-272"},
        {1, 50 * YARDS, 45 * YARDS, EVENT_SNAP, 0, 0, 0, nullptr, "snap down=1 togo=-1 side=1 x=48 y=720"},  // and goal
        {DOWN_KICKOFF, 0, -20 * YARDS, EVENT_SNAP, 0, 0, 0, nullptr, "snap down=-1 togo=-1 side=1 x=48 y=-320"},
        {DOWN_TRY, 48 * YARDS, 47 * YARDS, EVENT_SNAP, 0, 0, 0, nullptr, "snap down=0 togo=-1 side=1 x=48 y=752"},
        {2, 0, 0, EVENT_PASSTHROWN, 0, 5, -240, &receiver, "pass thrown side=1 slot=7 x=5 y=-240"},
        {2, 0, 0, EVENT_PASSCAUGHT, 0, 40, 32, &receiver, "pass caught side=1 slot=7 x=40 y=32"},
        {2, 0, 0, EVENT_INCOMPLETE, 0, -300, 90, nullptr, "pass incomplete x=-300 y=90"},
        {2, 0, 0, EVENT_INTERCEPTION, 0, 12, 400, &defender, "pass intercepted side=0 slot=3 x=12 y=400"},
        {2, 0, 0, EVENT_CARRIERDOWN, 0, 41, 40, &defender, "tackle side=0 slot=3 x=41 y=40"},
        {2, 0, 0, EVENT_CARRIERDOWN, EVENTAUX_NOPLAYER, 41, 40, &defender, nullptr},   // no carrier
        {2, 0, 0, EVENT_CARRIERDOWN, 0, 41, 40, nullptr, nullptr},                      // went down alone
        {2, 0, 0, EVENT_PITCHTHROWN, 0, 1, 2, &receiver, nullptr},
        {2, 0, 0, EVENT_WHISTLE, 0, 1, 2, nullptr, nullptr},
    };
    offenceside = 1;
    ball.spotx = 3 * YARDS;
    std::vector<std::string> want;
    for (const Row& row : rows) {
        gamestate.down = row.down;
        gamestate.linetogain = row.linetogain;
        ball.spoty = row.spoty;
        gamestate.event.aux = row.aux;
        logop(row.op, row.x, row.y, row.player);
        if (row.line) want.push_back(row.line);
    }
    TRACE_close();
    std::ifstream in(path);
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);) {
        // "tick=N frame=N " before the kind.
        size_t at = line.find(' ', line.find(' ') + 1);
        got.push_back(at == std::string::npos ? line : line.substr(at + 1));
    }
    std::remove(path.c_str());
    EXPECT_EQ(got, want);
    EXPECT_EQ(GAME_eventcount(), std::size(rows));
}

TEST(EventSixteenths, TruncateTowardsMinusInfinity) {
    struct Case {
        int32_t field;
        int32_t sixteenths;
    };
    const Case cases[] = {
        {0, 0},
        {1 << 20, 16},                 // one yard
        {50 << 20, 800},               // the goal line
        {-(50 << 20), -800},
        {(1 << 16) - 1, 0},
        {-1, -1},                      // not 0: arithmetic shift
        {-(1 << 16), -1},
        {-(1 << 16) - 1, -2},
        {INT32_MIN, -32768},
    };
    for (const Case& c : cases) EXPECT_EQ(GAME_sixteenths(c.field), c.sixteenths) << c.field;
}

}  // namespace
