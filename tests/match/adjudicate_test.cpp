/*
 * Checks how a finished play is ruled: the result, the next spot and down, first-down
 * measurements, clock stops, try messages and celebrations. A test sets the down, the line of
 * scrimmage and the line to gain with series(), logs the play's events in order from the snap, and
 * then calls REF_adjudicate or one of its helpers. Input and output sit in shared globals such as
 * gamestate, ball and PlayFlags, so most table tests rebuild the fixture for each row. A pending
 * measurement holds the outcome back from being applied, and several tests set it beforehand to
 * read the outcome as stored. Event positions count sixteenths of a yard, while spots are fixed
 * point with 20 fraction bits.
 */
#include "match/adjudicate.h"

#include <cmath>

#include "assign/assign.h"
#include "ruling_fixture.h"

namespace {

// Fractional yards in the units of the spots: 0.25 yards is 262144. The cast drops what is left,
// so 0.4 yards becomes 419430.
constexpr int32_t FIELD(double yards) { return int32_t(yards * (1 << 20)); }

class Adjudicate : public RulingTest {
protected:
    void SetUp() override {
        RulingTest::SetUp();
        carrier->ratings.position = 3;   // a receiver: not the quarterback
    }
};

// Scrimmage downs ended by a tackle: line to gain, measurement and the next down.
TEST_F(Adjudicate, ScrimmageDownsAgainstTheLineToGain) {
    struct Row {
        const char* name;
        int16_t down;
        int32_t line;          // line to gain; the line of scrimmage is 0
        // In sixteenths of a yard, before the push is added: 160 / 16 = 10 yards and a push of 0.4
        // forward give 10.4, less than half a yard from the line at 10, so it is measured. 168 /
        // 16 = 10.5 is not. A push back gives 9.6, which is measured and found short.
        int16_t y16;           // where the carrier went down
        uint8_t direction;     // the tackle's push: 0 forward, 64 back
        int32_t push;
        // In practice the next down is 1 even when the carrier is short, and neither the turnover
        // nor the new-series flag is set.
        uint16_t mode;
        int16_t nextdown;
        int16_t flags;         // turnover and new series after the result
        int32_t measuring;
        int32_t signal;
        // While a measurement is pending the result is not applied: the down stays 2 although
        // nextdown already holds 1 or 3.
        int16_t downafter;
    } rows[] = {
        {"0.4 past the line", 2, YARDS(10), 160, 0, FIELD(0.4), 0, 1, OUTCOME_NEWSERIES, 1, SIGNAL_FIRSTDOWN, 2},
        {"0.5 past the line", 2, YARDS(10), 168, 0, 0, 0, 1, OUTCOME_NEWSERIES, 0, 0, 1},
        {"0.4 short", 2, YARDS(10), 160, 64, FIELD(0.4), 0, 3, 0, 1, SIGNAL_SHORT, 2},
        {"0.5 short", 2, YARDS(10), 152, 0, 0, 0, 3, 0, 0, 0, 3},
        {"on the line of scrimmage", 3, FIELD(0.25), 0, 0, 0, 0, 4, 0, 0, 0, 4},
        {"fourth down short", 4, YARDS(10), 80, 0, 0, 0, 1, OUTCOME_TURNOVER | OUTCOME_NEWSERIES, 0, 0, 1},
        {"fourth down short in practice", 4, YARDS(10), 80, 0, 0, ENTRYMODE_PRACTICE, 1, 0, 0, 0, 1},
        {"second down in practice", 2, YARDS(10), 80, 0, 0, ENTRYMODE_PRACTICE, 1, 0, 0, 0, 1},
    };
    for (const Row& row : rows) {
        // The framework calls SetUp once per test, so each row ends the previous state and starts
        // a new one. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        EntryModeWord = row.mode;
        series(row.down, 0, row.line);
        run(row.y16, 0);
        // Event 2 is the tackle that ends the run; its aux word holds the direction of the push
        // and its value the distance.
        GAME_getevent(2)->aux = row.direction;
        GAME_getevent(2)->value = row.push;
        REF_adjudicate();
        EXPECT_EQ(gamestate.outcome.nextdown, row.nextdown) << row.name;
        EXPECT_EQ(gamestate.outcome.flags & (OUTCOME_TURNOVER | OUTCOME_NEWSERIES), row.flags) << row.name;
        EXPECT_EQ(gamestate.measurementpending, row.measuring) << row.name;
        EXPECT_EQ(refblock.signal, row.signal) << row.name;
        EXPECT_EQ(gamestate.down, row.downafter) << row.name;
        // No play is called while a measurement is pending: the result waits for it.
        EXPECT_EQ(GAME_eventcount() == 0, row.measuring == 0) << row.name;
    }
}

TEST_F(Adjudicate, MeasurementIsRefused) {
    struct Row {
        const char* name;
        // Goal to go, the goal line and the line of scrimmage are all within half a yard of the
        // line to gain, so distance alone would allow a measurement and the refusal has another
        // cause.
        int32_t spot;
        int32_t line;
        int16_t period;
        // With no time left the second and fourth periods refuse the measurement, while the first
        // still allows it.
        int16_t seconds;
        uint32_t playflags;
        uint8_t arcade;
        uint16_t mode;
        int32_t measures;
    } rows[] = {
        {"a close spot", FIELD(10.2), YARDS(10), PHASE_PERIOD1, 600, 0, 0, 0, 1},
        {"goal to go", FIELD(49.8), YARDS(50), PHASE_PERIOD1, 600, 0, 0, 0, 0},
        {"the goal line", YARDS(50), FIELD(49.9), PHASE_PERIOD1, 600, 0, 0, 0, 0},
        {"the line of scrimmage", 0, FIELD(0.2), PHASE_PERIOD1, 600, 0, 0, 0, 0},
        {"possession changed twice", FIELD(10.2), YARDS(10), PHASE_PERIOD1, 600, PLAYFLAG_TWOCHANGES, 0, 0, 0},
        {"arcade rules", FIELD(10.2), YARDS(10), PHASE_PERIOD1, 600, 0, 1, 0, 0},
        {"practice", FIELD(10.2), YARDS(10), PHASE_PERIOD1, 600, 0, 0, ENTRYMODE_PRACTICE, 0},
        {"end of the half", FIELD(10.2), YARDS(10), PHASE_PERIOD2, 0, 0, 0, 0, 0},
        {"end of the game", FIELD(10.2), YARDS(10), PHASE_PERIOD4, 0, 0, 0, 0, 0},
        {"end of the first period", FIELD(10.2), YARDS(10), PHASE_PERIOD1, 0, 0, 0, 0, 1},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        series(1, 0, row.line);
        gamestate.resultspot[1] = row.spot;
        gamestate.gamephase = row.period;
        gamestate.secondsleft = row.seconds;
        PlayFlags = row.playflags;
        arcademode = row.arcade;
        EntryModeWord = row.mode;
        EXPECT_EQ(REF_measure(), row.measures) << row.name;
        EXPECT_EQ(gamestate.measurementpending, row.measures) << row.name;
        // A measurement that goes ahead queues a display event; a refused one must leave the queue
        // empty.
        EXPECT_EQ(DISP_haseventqueued(), row.measures == 1) << row.name;
    }
}

TEST_F(Adjudicate, LateMeasurementStopsTheClock) {
    struct Row {
        int16_t period;
        // The limit in the fourth period lies at two minutes: 119 seconds stops the clock and 120
        // does not. The first period has no such limit, but a running game clock stops in the
        // third even with 500 seconds left.
        int16_t seconds;
        uint32_t playflags;
        uint8_t whistle;
    } rows[] = {
        {PHASE_PERIOD1, 100, 0, 0},
        {PHASE_PERIOD2, 100, 0, WHISTLE_READY},
        {PHASE_PERIOD4, 119, 0, WHISTLE_READY},
        {PHASE_OVERTIME, 60, 0, WHISTLE_READY},
        {PHASE_PERIOD4, 120, 0, 0},
        {PHASE_PERIOD3, 500, PLAYFLAG_GAMECLOCK, WHISTLE_READY},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        series(1, 0, YARDS(10));
        // A quarter of a yard past the line, so every row is measured and only the clock's
        // treatment varies.
        gamestate.resultspot[1] = FIELD(10.25);
        gamestate.gamephase = row.period;
        gamestate.secondsleft = row.seconds;
        PlayFlags = row.playflags;
        ASSERT_EQ(REF_measure(), 1);
        EXPECT_EQ(gamestate.whistlelevel, row.whistle) << row.period << " " << row.seconds;
        EXPECT_EQ(gamestate.measurementshown, 1);
    }
}

// Kicks, fumbles, tries and the end zones: the stored result, spot and next down.
TEST_F(Adjudicate, KicksFumblesTriesAndEndZones) {
    struct Row {
        const char* name;
        int16_t down;
        int32_t scrimmage;
        int32_t line;
        int16_t touchback;     // the ball's touchback word when the play ends
        // The lambdas capture nothing, as a plain function pointer requires, so the fixture's
        // players are passed in as arguments.
        void (*events)(PlayerRec* carrier, PlayerRec* defender);
        int16_t result;
        // The goal lines are at -50 and +50 yards. On a turnover the spot is still in the old
        // offense's direction: a miss from +40 gives +30, which is 20 yards from the goal the
        // other team will defend.
        int32_t spoty;
        int16_t nextdown;
        int16_t flags;         // as stored by the ruling
    } rows[] = {
        {"missed field goal from +40", 4, YARDS(40), YARDS(45), -1,
         [](PlayerRec*, PlayerRec*) { logop(EVENT_SNAP); logop(EVENT_GOALKICK); logop(EVENT_GOALMISSED); },
         0, YARDS(30), 4, OUTCOME_TURNOVER},
        {"missed field goal from -45", 4, YARDS(-45), YARDS(-40), -1,
         [](PlayerRec*, PlayerRec*) { logop(EVENT_SNAP); logop(EVENT_GOALKICK); logop(EVENT_GOALMISSED); },
         0, YARDS(-49), 4, OUTCOME_TURNOVER},
        {"field goal", 4, YARDS(30), YARDS(35), -1,
         [](PlayerRec*, PlayerRec*) { logop(EVENT_SNAP); logop(EVENT_GOALKICK); logop(EVENT_GOALGOOD); },
         RESULT_FIELDGOAL, YARDS(30), 4, OUTCOME_KICKFOLLOWS},
        {"tackled behind his goal line", 2, YARDS(-48), YARDS(-38), -1,
         [](PlayerRec* c, PlayerRec* d) {
             // Received at -770 / 16 = -48.125 yards and down at -50.625, behind the goal line at
             // -50. The stored spot is -50.125, not the place of the tackle.
             logop(EVENT_SNAP); logop(EVENT_SNAPRECEIVED, -770, c); logop(EVENT_CARRIERDOWN, -810, d); },
         RESULT_SAFETY, -YARDS(50) - YARDS(1) / 8, 3, OUTCOME_KICKFOLLOWS},
        {"down behind his goal line with the touchback word", 2, YARDS(-48), YARDS(-38), 1,
         [](PlayerRec* c, PlayerRec* d) {
             // The same events as in the row above. The touchback word of 1 alone turns the safety
             // into a new series at -30, 20 yards from the own goal line.
             logop(EVENT_SNAP); logop(EVENT_SNAPRECEIVED, -770, c); logop(EVENT_CARRIERDOWN, -810, d); },
         0, YARDS(-30), 1, OUTCOME_NEWSERIES},
        {"kickoff caught past the end line", -1, YARDS(20), YARDS(30), -1,
         [](PlayerRec* c, PlayerRec* d) {
             // -970 / 16 = -60.625 yards, past the end line at -60, so the catch does not count as
             // a return and the ball comes out to -30.
             logop(EVENT_SNAP); logop(EVENT_KICKOFFKICKED, 0, d); logop(EVENT_KICKOFFCAUGHT, -970, c, 0); },
         0, YARDS(-30), 1, OUTCOME_NEWSERIES},
        {"kickoff out of bounds at -700", -1, YARDS(20), YARDS(30), -1,
         [](PlayerRec*, PlayerRec* d) {
             // -700 / 16 = -43.75 yards. A sixteenth of a yard is 1 << 16 in spot units, hence the
             // expected -700 << 16.
             logop(EVENT_SNAP); logop(EVENT_KICKOFFKICKED, 0, d); logop(EVENT_KICKOFFDEAD, -700, nullptr, 255); },
         0, -700 << 16, 1, OUTCOME_NEWSERIES},
        {"kickoff returned for a touchdown", -1, YARDS(20), YARDS(30), -1,
         [](PlayerRec* c, PlayerRec* d) {
             logop(EVENT_SNAP); logop(EVENT_KICKOFFKICKED, 0, d); logop(EVENT_KICKOFFCAUGHT, -700, c, 0);
             // 800 / 16 = 50 yards, the goal line. The stored spot is already that of the try, at
             // 48 with down 0.
             logop(EVENT_TOUCHDOWN, 800, c); },
         RESULT_TOUCHDOWN, YARDS(48), 0, OUTCOME_NEWSERIES},
        {"forward fumble out of bounds on fourth down", 4, 0, YARDS(10), -1,
         [](PlayerRec* c, PlayerRec*) {
             // Fumbled at 32 / 16 = 2 yards and out of bounds at 4. On fourth down the ball goes
             // back to the fumble, short of the line at 10, so possession changes.
             logop(EVENT_SNAP); logop(EVENT_SNAPRECEIVED, 0, c); logop(EVENT_FUMBLE, 32, c, 0);
             logop(EVENT_OUTOFBOUNDS, 64, nullptr, 255); },
         0, YARDS(2), 1, OUTCOME_TURNOVER},
        {"forward fumble out of bounds on second down", 2, 0, YARDS(10), -1,
         [](PlayerRec* c, PlayerRec*) {
             // The same events on second down: the ball stays where it went out, at 4 yards, and
             // the down simply goes up.
             logop(EVENT_SNAP); logop(EVENT_SNAPRECEIVED, 0, c); logop(EVENT_FUMBLE, 32, c, 0);
             logop(EVENT_OUTOFBOUNDS, 64, nullptr, 255); },
         0, YARDS(4), 3, 0},
        {"forward fumble out of the far end zone", 2, YARDS(45), YARDS(50), -1,
         [](PlayerRec* c, PlayerRec*) {
             // Fumbled at 790 / 16 = 49.375 yards, still in the field, and out at 50.625, beyond
             // the goal line. The other team gets the ball at +30.
             logop(EVENT_SNAP); logop(EVENT_SNAPRECEIVED, 720, c); logop(EVENT_FUMBLE, 790, c, 0);
             logop(EVENT_OUTOFBOUNDS, 810, nullptr, 255); },
         0, YARDS(30), 1, OUTCOME_TURNOVER | OUTCOME_NEWSERIES},
        {"two-point try", 0, YARDS(48), YARDS(50), -1,
         [](PlayerRec* c, PlayerRec*) { logop(EVENT_SNAP); logop(EVENT_SNAPRECEIVED, 760, c); logop(EVENT_TOUCHDOWN, 800, c); },
         RESULT_TWOPOINT, YARDS(50), 0, OUTCOME_KICKFOLLOWS},
        {"two-point try stopped short", 0, YARDS(48), YARDS(50), -1,
         [](PlayerRec* c, PlayerRec* d) {
             // 790 / 16 = 49.375 yards is short of the goal line, so there is no result, but a
             // kickoff still follows the try.
             logop(EVENT_SNAP); logop(EVENT_SNAPRECEIVED, 760, c); logop(EVENT_CARRIERDOWN, 790, d); },
         0, FIELD(49.375), 0, OUTCOME_KICKFOLLOWS},
        {"kicked try", 0, YARDS(48), YARDS(50), -1,
         [](PlayerRec*, PlayerRec*) { logop(EVENT_SNAP); logop(EVENT_GOALKICK); logop(EVENT_GOALGOOD); },
         RESULT_TRYKICK, YARDS(48), 0, OUTCOME_KICKFOLLOWS},
        {"incomplete pass", 3, YARDS(10), YARDS(15), -1,
         [](PlayerRec* c, PlayerRec*) {
             logop(EVENT_SNAP); logop(EVENT_SNAPRECEIVED, 150, c); logop(EVENT_PASSTHROWN, 150, c);
             // The ball returns to the line of scrimmage at 10 yards; neither the incompletion at
             // 300 nor the later event at 400 moves the spot.
             logop(EVENT_INCOMPLETE, 300); logop(EVENT_CARRIERENDED, 400); },
         0, YARDS(10), 4, 0},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        carrier->ratings.position = 3;
        series(row.down, row.scrimmage, row.line);
        row.events(carrier, defender);
        ball.touchback = row.touchback;
        // Stop before the result is applied: a measurement holds it back.
        gamestate.measurementpending = 1;
        REF_adjudicate();
        EXPECT_EQ(gamestate.snapflag, 1) << row.name;
        EXPECT_EQ(gamestate.outcome.result, row.result) << row.name;
        EXPECT_EQ(gamestate.outcome.spoty, row.spoty) << row.name;
        EXPECT_EQ(gamestate.outcome.nextdown, row.nextdown) << row.name;
        EXPECT_EQ(gamestate.outcome.flags, row.flags) << row.name;
    }
}

TEST_F(Adjudicate, TryMessagesKeepAKickedTrysResult) {
    struct Row {
        const char* name;
        // A message of 5 or 6 must survive. The events in those two rows would by themselves give
        // 12 and 11, so an overwritten message would show.
        int32_t pending;        // the statistics walk's message before the ruling
        int16_t endy16;
        int32_t shown;
    } rows[] = {
        {"two points", 0, 800, 11},
        {"short", 0, 790, 12},
        {"extra point good stands", 5, 790, 5},
        {"extra point missed stands", 6, 800, 6},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        series(0, YARDS(48), YARDS(50));
        // Has to come before the ruling, which looks at the message already set when it decides
        // whether to put up its own.
        DISP_setresultmsg(row.pending, 0, nullptr, nullptr);
        logop(EVENT_SNAP);
        logop(EVENT_SNAPRECEIVED, 770, carrier);
        if (row.endy16 == 800)
            logop(EVENT_TOUCHDOWN, 800, carrier);
        else
            logop(EVENT_CARRIERDOWN, row.endy16, defender);
        gamestate.measurementpending = 1;
        REF_adjudicate();
        EXPECT_EQ(DISP_resultmsg()->kind, row.shown) << row.name;
    }
}

TEST_F(Adjudicate, PlayWithoutSnapChangesNothing) {
    series(3, YARDS(12), YARDS(15));
    // The log holds a whistle but no snap, so there is no play to rule on.
    logop(EVENT_WHISTLE);
    REF_adjudicate();
    EXPECT_EQ(gamestate.snapflag, 0);
    EXPECT_EQ(gamestate.outcome.result, 0);
    EXPECT_EQ(gamestate.outcome.flags, 0);
    EXPECT_EQ(gamestate.outcome.nextdown, 3);
    EXPECT_EQ(gamestate.down, 3);
    EXPECT_EQ(ball.spoty, YARDS(12));
    EXPECT_EQ(gamestate.linetogain, YARDS(15));
    EXPECT_EQ(gamestate.pendingplayclock, 40);
    EXPECT_FALSE(DISP_haseventqueued());
    // The whistle is still in the log. An applied result would have emptied it, as
    // ScrimmageDownsAgainstTheLineToGain shows.
    EXPECT_EQ(GAME_eventcount(), 1u);
}

TEST_F(Adjudicate, TouchdownSetsUpTheTryAndTheCelebration) {
    struct Row {
        // Position 0, the quarterback, gets the wait but no celebration choice; position 3 gets
        // both.
        uint8_t position;
        uint8_t current;       // the carrier's step when he scores
        bool choice;           // a celebration choice is queued
    } rows[] = {{3, STEP_IDLE, true}, {0, STEP_IDLE, false}, {3, STEP_TACKLED, true}};
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        carrier->ratings.position = row.position;
        // The first queue place is the step being carried out and the second is what would follow
        // it, so the test can see which of the two survives the touchdown.
        carrier->queue[0] = ASSIGN_cmd(row.current);
        carrier->queue[1] = ASSIGN_cmd(STEP_PURSUE);
        gamestate.ballcarrier = carrier;
        series(1, YARDS(30), YARDS(40));
        logop(EVENT_SNAP);
        logop(EVENT_SNAPRECEIVED, 480, carrier);
        logop(EVENT_TOUCHDOWN, 800, carrier);
        gamestate.measurementpending = 1;
        REF_adjudicate();
        EXPECT_EQ(gamestate.outcome.result, RESULT_TOUCHDOWN);
        EXPECT_EQ(gamestate.outcome.nextdown, DOWN_TRY);
        EXPECT_EQ(gamestate.outcome.spotx, 0);
        // The try starts at 48, two yards from the goal line and in the middle of the field,
        // whatever the scoring play's own spot was.
        EXPECT_EQ(gamestate.outcome.spoty, YARDS(48));
        EXPECT_EQ(extradelay, 60);
        bool waits = false, choice = false, pursues = false;
        // The whole queue is searched, so the test requires the steps to be present but not to
        // stand at a certain place.
        for (const AssignmentCommand& command : carrier->queue) {
            waits |= command.code == STEP_WAIT && command.param[0] == 8;
            choice |= command.code == STEP_TDCHOICE && command.param[0] == 255;
            pursues |= command.code == STEP_PURSUE;
        }
        EXPECT_TRUE(waits) << int(row.position);
        EXPECT_EQ(choice, row.choice) << int(row.position);
        // A tackled scorer keeps his step and loses what was queued after it.
        if (row.current == STEP_TACKLED) {
            EXPECT_EQ(carrier->queue[0].code, STEP_TACKLED);
            EXPECT_FALSE(pursues);
        }
    }
}

TEST(CelebrationKind, SlotFlagPairsInOrder) {
    struct Row {
        // A kind needs one of the four highest bits together with 0x04000000 or 0x01000000; a bit
        // without a partner gives 255. The pairs with 0x04000000 are tried first, so 0x85000000
        // gives 2 and not 9, and 0xC5000000, which holds four pairs, also gives 2.
        uint32_t flags;
        uint8_t kind;
    } rows[] = {
        {0x84000000u, 2}, {0x44000000u, 4}, {0x24000000u, 7}, {0x14000000u, 8}, {0x81000000u, 9},
        {0x41000000u, 11}, {0x21000000u, 12}, {0x11000000u, 13}, {0x80000000u, 255}, {0x04000000u, 255},
        {0xC5000000u, 2}, {0x0u, 255}, {0x85000000u, 2},
    };
    for (const Row& row : rows) EXPECT_EQ(REF_celebrationkind(row.flags), row.kind) << std::hex << row.flags;
}

// A forward heading moves the spot a yard along it (across as well as up the field); a heading a
// quarter turn or more off +y leaves it.
TEST(SpotMoves, ForwardAndShifted) {
    const double r = 1 / std::sqrt(2.0);
    struct Row {
        // A full turn is 4096 units: 512 is an eighth, which splits the yard evenly between x and
        // y, and 1024 is a quarter. 3073 is the same as -1023, just inside the forward half.
        int32_t heading;
        double dx, dy;   // yards
    } rows[] = {{0, 0, 1},       {512, r, r},  {-512, -r, r}, {1023, 1, 0}, {3073, -1, 0},
                {1024, 0, 0},    {2048, 0, 0}, {3072, 0, 0},  {1536, 0, 0}};
    for (const Row& row : rows) {
        int32_t spot[2] = {YARDS(3), YARDS(5)};
        REF_spotforward(spot, 0, row.heading);
        EXPECT_NEAR(spot[0], YARDS(3) + row.dx * YARDS(1), YARDS(1) / 512) << row.heading;
        // The tolerance covers rows written as whole yards: at heading 1023 the true y part is
        // about 0.0015 yards, given as 0 in the table, and a 512th of a yard is about 0.00195.
        EXPECT_NEAR(spot[1], YARDS(5) + row.dy * YARDS(1), YARDS(1) / 512) << row.heading;
    }
    int32_t spot[2] = {0, 0};
    REF_shiftspot(spot, 64, YARDS(2));      // 64 * 32 = half a turn: backwards
    EXPECT_EQ(spot[0], 0);
    EXPECT_NEAR(spot[1], -YARDS(2), 64);
    // The spot carries on from the shift above. Its x is still 0 there, so x alone shows this
    // second move.
    REF_shiftspot(spot, 32, YARDS(1));      // a quarter turn: across toward +x
    EXPECT_NEAR(spot[0], YARDS(1), 64);
}

TEST_F(Adjudicate, WideSpotStopsARunningClock) {
    struct Row {
        // 24.5 yards to either side counts as wide and 24.4 does not. The last row is wider still,
        // but without a running game clock there is nothing to stop.
        int32_t x;
        uint32_t playflags;
        uint8_t whistle;
    } rows[] = {{FIELD(24.5), PLAYFLAG_GAMECLOCK, WHISTLE_SNAP}, {FIELD(-24.5), PLAYFLAG_GAMECLOCK, WHISTLE_SNAP},
                {FIELD(24.4), PLAYFLAG_GAMECLOCK, 0}, {FIELD(30), 0, 0}};
    for (const Row& row : rows) {
        // This loop does not rebuild the fixture, so the level is reset by hand; otherwise a stop
        // from an earlier row would carry over.
        gamestate.whistlelevel = 0;
        PlayFlags = row.playflags;
        int32_t spot[2] = {row.x, 0};
        // Heading 2048 points backwards and leaves the spot where it is, so the clock is judged on
        // exactly the x given in the row.
        REF_spotforward(spot, 0, 2048);
        EXPECT_EQ(gamestate.whistlelevel, row.whistle) << row.x;
    }
}

}  // namespace
