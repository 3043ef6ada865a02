// The game clock, the play clock, the whistle, the two-minute warning, time-outs and periods.
#include <gtest/gtest.h>

#include <algorithm>

#include "league/rulingdata.h"
#include "league/stadiums.h"
#include "match/intro.h"
#include "match/nextseries.h"

#include "match/officials_fixture.h"

namespace {

// Drives the clocks by calling REF_clocktick in steps of 2 ticks and reads the outcome from
// gamestate, PlayFlags and the display event queue, which are shared globals. A test that plays a
// down calls snap(), lets time pass with rununtil(), then tackle() and playover(). Events reach
// count() only through rununtil(), which moves them from the display queue into queued; what a
// test drains itself with drainqueue() is not counted there.
class ClocksTest : public OfficialsTest {
protected:
    void SetUp() override
    {
        OfficialsTest::SetUp();
        savedentrymode = LeagueHooks.entrymode;
        // The hook is replaced by one that reads EntryModeWord, so a test changes the kind of game
        // in the middle of its run just by assigning that word. The old hook is kept in
        // savedentrymode because LeagueHooks outlives the test.
        LeagueHooks.entrymode = [] { return EntryModeWord; };
        EntryModeWord = 2;   // an exhibition game
        PlayFlags = 0;
    }
    void TearDown() override
    {
        LeagueHooks.entrymode = savedentrymode;
        EntryModeWord = 0;
        OfficialsTest::TearDown();
    }
    // Runs steps until the condition holds (or the limit); every event queued meanwhile is collected.
    template <typename Fn> int rununtil(Fn done, int limit = 5000)
    {
        int steps = 0;
        for (; steps < limit && !done(); steps++) {
            REF_clocktick(2);
            // Draining after every step keeps a waiting event from holding back the play clock,
            // which does not start while one is queued. It also means that an event queued in the
            // very step that fulfils the condition is still collected.
            for (DispEventFn fn : drainqueue())
                queued.push_back(fn);
        }
        return steps;
    }
    int count(DispEventFn fn) const { return int(std::count(queued.begin(), queued.end(), fn)); }
    // A play from the snap: the ball live and the game clock running.
    static void snap()
    {
        PlayFlags &= ~PLAYFLAGS_SNAPCLEAR;
        PlayFlags |= PLAYFLAG_BALLLIVE;
        REF_logevent28();
    }
    // A tackle in bounds ends the play: the clock keeps running until the officials stop it.
    void tackle() { REF_endplayspot(40, 210); }
    // Ending a play does not make the ball dead at once; the live flag goes during later ticks, so
    // the steps have to run before a test looks at the dead-ball state.
    void playover()
    {
        rununtil([] { return !(PlayFlags & PLAYFLAG_BALLLIVE); });
    }
    uint16_t (*savedentrymode)() = nullptr;
    std::vector<DispEventFn> queued;
};

TEST_F(ClocksTest, WhistleLevelOnlyRisesStopsTheClockAndLogsEachBlow)
{
    PlayFlags = PLAYFLAG_GAMECLOCK;
    REF_whistle(3);
    EXPECT_EQ(gamestate.whistlelevel, 3);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_GAMECLOCK);
    REF_whistle(2);
    EXPECT_EQ(gamestate.whistlelevel, 3) << "a lower whistle never lowers the level";
    // The lower whistle is logged although it leaves the level at 3, hence two events from two
    // blows.
    EXPECT_EQ(countop(EVENT_WHISTLE), 2);

    // Starting the clock clears the level; on a try it neither logs nor starts the clock.
    gamestate.down = DOWN_TRY;
    REF_logevent28();
    EXPECT_EQ(gamestate.whistlelevel, 0);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_GAMECLOCK);
    EXPECT_EQ(countop(EVENT_CLOCKSTARTED), 0);
    gamestate.down = 3;
    REF_whistle(2);
    REF_logevent28();
    EXPECT_EQ(gamestate.whistlelevel, 0);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_GAMECLOCK);
    EXPECT_EQ(countop(EVENT_CLOCKSTARTED), 1);
}

// A second is taken off when its 50 ticks are exceeded, not when they are reached: 25 steps make
// 50 ticks and change nothing, the 26th makes 52 and takes one off. At four times the speed 26
// steps count as 208 ticks, which cross four seconds. The fast rate needs the play-calling screen
// in state 3, the option on and some budget left; each later row takes away one of the three.
TEST_F(ClocksTest, GameClockRunsFiftyTicksASecondAndCountsPossession)
{
    struct Case {
        const char* name;
        int16_t pcall;
        uint8_t accelerated;
        int16_t budget;
        int steps;              // steps of 2 ticks
        int16_t expectseconds;  // seconds taken off
    };
    const Case cases[] = {
        {"plain: 25 steps are one second", 0, 0, 0, 25, 0},
        {"plain: the 26th step crosses the second", 0, 0, 0, 26, 1},
        {"play-calling screen up, accelerated: four times", 3, 1, 180, 26, 4},
        {"accelerated option off: plain", 3, 0, 180, 26, 1},
        {"budget spent: plain", 3, 1, 0, 26, 1},
        {"screen in another state: plain", 2, 1, 180, 26, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case counts down from a full 900 seconds, so the clock must be set afresh; the
        // possession total adds up over calls and is cleared for the same reason.
        REF_resetclock(false);
        TEAM_data(0)->teamtotals[11] = 0;
        offenceside = 0;
        pcallscreen = c.pcall;
        gamestate.acceleratedclock = c.accelerated;
        gamestate.fastrunoff = c.budget;
        PlayFlags = PLAYFLAG_GAMECLOCK;
        runsteps(c.steps);
        EXPECT_EQ(gamestate.secondsleft, 900 - c.expectseconds);
        EXPECT_EQ(TEAM_data(0)->teamtotals[11], c.expectseconds) << "time of possession";
    }
    // In practice the clock never loses a second, but possession still counts.
    EntryModeWord = ENTRYMODE_PRACTICE;
    pcallscreen = 0;
    REF_resetclock(false);
    TEAM_data(0)->teamtotals[11] = 0;
    PlayFlags = PLAYFLAG_GAMECLOCK;
    // 52 steps are 104 ticks, enough to cross two seconds, which show up in the possession total
    // alone.
    runsteps(52);
    EXPECT_EQ(gamestate.secondsleft, 900);
    EXPECT_EQ(TEAM_data(0)->teamtotals[11], 2);
}

TEST_F(ClocksTest, TheClockReachingZeroBlowsTheWhistle)
{
    // The ball stays live so that the end of the period, which needs a dead ball, does not start
    // and mix its own effects into the result.
    PlayFlags = PLAYFLAG_GAMECLOCK | PLAYFLAG_BALLLIVE;
    gamestate.secondsleft = 1;
    runsteps(26);
    EXPECT_EQ(gamestate.secondsleft, 0);
    EXPECT_EQ(gamestate.whistlelevel, 3);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_GAMECLOCK);
    runsteps(30);
    EXPECT_EQ(gamestate.secondsleft, 0) << "never below 0";
}

TEST_F(ClocksTest, TwoMinuteWarningDuringThePlayStopsTheClockAndComesOnce)
{
    gamestate.gamephase = PHASE_PERIOD2;
    gamestate.secondsleft = 121;
    snap();
    // The clock passes 120 while the ball is live and goes on to 118. The warning is thus owed but
    // held back, and it has to come once the play is over, with the clock still at 118 and not set
    // back to 120.
    rununtil([] { return gamestate.secondsleft == 118; });
    EXPECT_EQ(count(DISP_evtwominute), 0) << "not while the ball is live";
    tackle();
    playover();
    EXPECT_EQ(gamestate.whistlelevel, WHISTLE_SNAP);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_GAMECLOCK);
    EXPECT_EQ(count(DISP_evtwominute), 1);
    EXPECT_EQ(gamestate.secondsleft, 118);

    // The next plays of the period run the clock below the mark: no second warning.
    for (int play = 0; play < 3; play++) {
        // Both delays of the last play must have run out before the next snap, since a play that
        // is still ending keeps its old delays and the next tackle would not set new ones.
        rununtil([] { return gamestate.deadballdelay == 0 && extradelay == 0; });
        snap();
        int16_t end = int16_t(gamestate.secondsleft - 5);
        rununtil([end] { return gamestate.secondsleft <= end; });
        tackle();
        playover();
        runsteps(200);
    }
    // The collected events were not cleared after the first warning, so the total stays 1 only if
    // none of the three later plays brought another.
    EXPECT_EQ(count(DISP_evtwominute), 1);
}

// The warning belongs to periods 2 and 4, and only when the period is longer than the warning
// mark. With a length of 120 the clock starts right at 120 and still gives no warning.
TEST_F(ClocksTest, TwoMinuteWarningOnlyLateInLongHalves)
{
    struct Case {
        int16_t phase;
        int16_t length;
        int expect;
    };
    const Case cases[] = {
        {PHASE_PERIOD2, 900, 1}, {PHASE_PERIOD4, 900, 1}, {PHASE_PERIOD2, 120, 0},
        {PHASE_PERIOD4, 120, 0}, {PHASE_PERIOD1, 900, 0}, {PHASE_PERIOD3, 900, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.phase << ", length " << c.length);
        // The list grows across cases, so a warning from an earlier row would be counted again
        // without this.
        queued.clear();
        gamestate.gamephase = c.phase;
        gamestate.periodlength = c.length;
        REF_resetclock(false);
        // Long periods start at 125, five seconds above the mark, to keep the run short; a
        // 120-second period cannot hold that much and starts at its full length.
        gamestate.secondsleft = std::min<int16_t>(c.length, 125);
        // The warning is given once, so the mark of the previous row must not carry over into this
        // one.
        gamestate.twominutemark = 0;
        PlayFlags = 0;
        REF_logevent28();   // the clock runs with the ball dead, as after a level-2 whistle
        // Ends either when the warning stops the clock or at 100 seconds, well past the mark,
        // which shows that none came. From 125 that is 25 seconds, about 625 steps, so the limit
        // of 2000 leaves ample room.
        rununtil([] { return gamestate.secondsleft <= 100 || !(PlayFlags & PLAYFLAG_GAMECLOCK); }, 2000);
        EXPECT_EQ(count(DISP_evtwominute), c.expect);
        if (c.expect) {
            EXPECT_EQ(gamestate.secondsleft, 120) << "the clock stops at the mark";
            EXPECT_EQ(gamestate.whistlelevel, WHISTLE_SNAP);
        }
    }
}

TEST_F(ClocksTest, PlayClockWithoutTheOptionCyclesWithoutPenalty)
{
    REF_setplayclock(PLAYCLOCK_SHORT, 1);
    ASSERT_TRUE(PlayFlags & PLAYFLAG_PLAYCLOCK);
    int16_t lowest = gamestate.playclock;
    bool restarted = false;
    // 750 steps are 1500 ticks or 30 seconds, long enough for a 25-second clock to run down and
    // start over.
    for (int i = 0; i < 25 * 30; i++) {
        int16_t before = gamestate.playclock;
        REF_clocktick(2);
        lowest = std::min(lowest, gamestate.playclock);
        // The value before the step is compared with the one after it, so only a direct change
        // from 1 to 25 counts as the restart.
        restarted |= gamestate.playclock == 25 && before == 1;
    }
    EXPECT_EQ(lowest, 1) << "0 is never shown: it restarts at 25";
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_PLAYCLOCK);
    EXPECT_EQ(gamestate.whistlelevel, 0);
    EXPECT_EQ(countop(EVENT_WHISTLE), 0);
}

TEST_F(ClocksTest, PlayClockWithTheOptionStopsAtZeroWithAWhistle)
{
    // This setting turns on the play-clock option that the previous test leaves at 0.
    usersettings[11] = 1;
    int32_t level = PEN_level(PEN_DELAY);
    // The level is fixed for the delay-of-game roll and the old one put back afterwards, as it is
    // kept outside the fixture's own members.
    PEN_setlevel(PEN_DELAY, 7);
    REF_setplayclock(PLAYCLOCK_SHORT, 1);
    // 625 steps are 1250 ticks, exactly 25 seconds. The last second is reached but not yet
    // crossed, so the clock still shows 1; the next 30 steps add 60 ticks and cross it.
    runsteps(25 * 25);
    ASSERT_EQ(gamestate.playclock, 1);
    // Taken only now, so that the difference covers just the steps in which the clock reaches 0.
    uint32_t draws = RAND_drawcount();
    runsteps(30);
    EXPECT_EQ(RAND_drawcount() - draws, 1u) << "the delay-of-game roll";
    PEN_setlevel(PEN_DELAY, level);
    EXPECT_EQ(gamestate.playclock, 0);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_PLAYCLOCK);
    EXPECT_EQ(gamestate.whistlelevel, WHISTLE_SNAP);
    EXPECT_EQ(countop(EVENT_WHISTLE), 1);

    // In practice the option does not apply.
    EntryModeWord = ENTRYMODE_PRACTICE;
    // The whistle logged above has to go, or the count of 0 below could not hold.
    GAME_clearevents();
    REF_resetclock(false);
    REF_setplayclock(PLAYCLOCK_SHORT, 1);
    runsteps(25 * 30);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_PLAYCLOCK);
    EXPECT_EQ(countop(EVENT_WHISTLE), 0);
}

// The second argument chooses the start: 1 starts the clock at once, 2 only with the ball at the
// spot, and 0 leaves a running clock alone. The value is kept as pending while the clock runs and
// is taken over at the next start. The fast run-off budget is set with each call, 180 for the
// short value and 240 for the long one, even when the clock value itself has to wait.
TEST_F(ClocksTest, PlayClockStartsByModeAndTakesThePendingValue)
{
    // Mode 2 waits for the ball at the spot; a running clock keeps its value until restarted.
    ball.state = BALL_DEAD;
    REF_setplayclock(PLAYCLOCK_LONG, 2);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_PLAYCLOCK);
    EXPECT_EQ(gamestate.playclock, PLAYCLOCK_LONG);
    ball.state = BALL_ATSPOT;
    placeball(0, 0);
    EXPECT_EQ(REF_ballatspot(), 1);
    REF_setplayclock(PLAYCLOCK_SHORT, 2);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_PLAYCLOCK);
    EXPECT_EQ(gamestate.playclock, PLAYCLOCK_SHORT);
    EXPECT_EQ(gamestate.pendingplayclock, PLAYCLOCK_NONE);
    EXPECT_EQ(gamestate.fastrunoff, 180);
    REF_setplayclock(PLAYCLOCK_LONG, 0);
    EXPECT_EQ(gamestate.playclock, PLAYCLOCK_SHORT) << "running: the value waits";
    EXPECT_EQ(gamestate.fastrunoff, 240);
    REF_stopplayclock();
    REF_startplayclock();
    EXPECT_EQ(gamestate.playclock, PLAYCLOCK_LONG);

    // A queued display event holds the start back.
    REF_stopplayclock();
    // Mode 1 would start the stopped clock at once, so the waiting event is the one thing that can
    // keep it from starting here.
    DISP_queueevent(DispEvent{DISP_evtwominute, {0, 0, 0}, 175});
    REF_setplayclock(PLAYCLOCK_SHORT, 1);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_PLAYCLOCK);
}

// The first row meets all conditions and each later row breaks exactly one, so a failing row names
// the condition that is no longer checked.
TEST_F(ClocksTest, BallAtSpotNeedsTheSpotNoDelayAndNoMeasurement)
{
    struct Case {
        const char* name;
        int16_t state;
        double y;
        int16_t delay;
        int32_t measuring;
        int16_t expect;
    };
    const Case cases[] = {
        {"set down at the spot", BALL_ATSPOT, 0, 0, 0, 1},
        {"held dead", BALL_DEAD, 0, 0, 0, 0},
        {"off the spot", BALL_ATSPOT, 1, 0, 0, 0},
        {"dead-ball delay runs", BALL_ATSPOT, 0, 10, 0, 0},
        {"measurement pending", BALL_ATSPOT, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ball.state = c.state;
        placeball(3, c.y);
        gamestate.deadballdelay = c.delay;
        gamestate.measurementpending = c.measuring;
        EXPECT_EQ(REF_ballatspot(), c.expect);
    }
}

// At 0 seconds a time-out is still possible only where a down remains to be played, on a try or a
// replayed down; a kickoff does not count. REF_timeout must agree with REF_cantimeout: it returns
// 1 and takes one off, say 3 to 2, or returns 0 and leaves the number alone.
TEST_F(ClocksTest, TimeOutsAllowedByClockDownAndFlags)
{
    struct Case {
        const char* name;
        int16_t seconds;
        int16_t down;
        uint32_t flags;
        int16_t timeouts;
        bool expect;
    };
    const Case cases[] = {
        {"ordinary down", 300, 1, 0, 3, true},
        {"none left", 300, 1, 0, 0, false},
        {"ball live", 300, 1, PLAYFLAG_BALLLIVE, 3, false},
        {"quarter start", 300, 1, PLAYFLAG_QUARTERSTART, 3, false},
        {"side 0 called one", 300, 1, PLAYFLAG_TIMEOUT0, 3, false},
        {"side 1 called one", 300, 1, PLAYFLAG_TIMEOUT1, 3, false},
        {"0 seconds", 0, 2, 0, 3, false},
        {"0 seconds, kickoff", 0, DOWN_KICKOFF, 0, 3, false},
        {"0 seconds on a try", 0, DOWN_TRY, 0, 3, true},
        {"0 seconds, down replayed", 0, 3, PLAYFLAG_REPLAYDOWN, 3, true},
    };
    for (const Case& c : cases)
        for (int side = 0; side < 2; side++) {
            SCOPED_TRACE(testing::Message() << c.name << ", side " << side);
            gamestate.secondsleft = c.seconds;
            gamestate.down = c.down;
            // Set again for each side and not just for each row, because a granted time-out leaves
            // a flag that would refuse the other side.
            PlayFlags = c.flags;
            TEAM_data(side)->timeouts = c.timeouts;
            EXPECT_EQ(REF_cantimeout(side), c.expect);
            EXPECT_EQ(REF_timeout(side), c.expect ? 1 : 0);
            EXPECT_EQ(TEAM_data(side)->timeouts, c.expect ? c.timeouts - 1 : c.timeouts);
        }
}

TEST_F(ClocksTest, TimeOutOfSideOneBlocksTheOtherUntilTheSnap)
{
    gamestate.secondsleft = 300;
    PlayFlags = PLAYFLAG_GAMECLOCK;
    ASSERT_EQ(REF_timeout(1), 1);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_TIMEOUT1);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_GAMECLOCK);
    EXPECT_EQ(gamestate.whistlelevel, WHISTLE_SNAP);
    EXPECT_EQ(gamestate.playclock, PLAYCLOCK_LONG);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_PLAYCLOCK);
    EXPECT_EQ(TEAM_data(1)->timeouts, 2);
    DispEvent report;
    // The report carries the side that called and the number it has left after the deduction, here
    // 1 and 2.
    DISP_takeevent(&report);
    EXPECT_EQ(report.routine, DISP_evtimeout);
    EXPECT_EQ(report.args[0], 1);
    EXPECT_EQ(report.args[1], 2);
    EXPECT_EQ(report.count, 175);
    EXPECT_FALSE(REF_cantimeout(0));
    EXPECT_EQ(REF_timeout(0), 0);
    EXPECT_EQ(TEAM_data(0)->timeouts, 3);
    // Clears what a snap clears, without starting the clock; the block on side 0 must end with the
    // flag alone.
    PlayFlags &= ~PLAYFLAGS_SNAPCLEAR;
    EXPECT_TRUE(REF_cantimeout(0));
}

// A tie after the fourth period leads to overtime, except in a demo game. A tie after overtime
// ends the game in entry mode 2, while entry mode 1 plays another overtime. The clock is refilled
// to 900 in each row except those that end in game over, where it stays at 0.
TEST_F(ClocksTest, PeriodChanges)
{
    struct Case {
        const char* name;
        int16_t from;
        int16_t score0, score1;
        uint16_t entrymode;
        int16_t expect;
    };
    const Case cases[] = {
        {"first to second", PHASE_PERIOD1, 0, 0, 2, PHASE_PERIOD2},
        {"third to fourth", PHASE_PERIOD3, 0, 0, 2, PHASE_PERIOD4},
        {"tied after the fourth: overtime", PHASE_PERIOD4, 7, 7, 2, PHASE_OVERTIME},
        {"tied demo game ends", PHASE_PERIOD4, 7, 7, ENTRYMODE_DEMO, PHASE_GAMEOVER},
        {"decided after the fourth", PHASE_PERIOD4, 10, 7, 2, PHASE_GAMEOVER},
        {"exhibition overtime ends tied", PHASE_OVERTIME, 7, 7, 2, PHASE_GAMEOVER},
        {"play-off overtime goes on", PHASE_OVERTIME, 7, 7, 1, PHASE_OVERTIME},
        {"end of the match stays", PHASE_ENDGAME, 0, 0, 2, PHASE_ENDGAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryModeWord = c.entrymode;
        gamestate.gamephase = c.from;
        TEAM_data(0)->score = c.score0;
        TEAM_data(1)->score = c.score1;
        // Set as if the period had just ended; REF_newquarter must clear it, or the next period
        // could not end.
        periodended = 1;
        gamestate.secondsleft = 0;
        REF_newquarter();
        EXPECT_EQ(gamestate.gamephase, c.expect);
        EXPECT_EQ(periodended, 0);
        // Besides giving the events to check, this empties the queue, so a score check from one
        // row is not found in the next.
        std::vector<DispEventFn> events = drainqueue();
        bool checks = std::find(events.begin(), events.end(), DISP_evscorechecks) != events.end();
        EXPECT_EQ(checks, c.expect == PHASE_GAMEOVER);
        EXPECT_EQ(gamestate.secondsleft, c.expect == PHASE_GAMEOVER ? 0 : 900);
    }
}

// Changing ends turns the bodies around, while the spot and the line to gain keep their numbers. A
// player at y -10 goes to 10 and the ball from 20 to -20. After period 2 nobody is turned, as the
// half begins with a kickoff and the spot moves to x 0.
TEST_F(ClocksTest, TeamsChangeEndsKeepingSpotAndLineToGain)
{
    struct Case {
        int16_t from;
        bool flips;
    };
    const Case cases[] = {{PHASE_PERIOD1, true}, {PHASE_PERIOD3, true}, {PHASE_PERIOD2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "after period " << c.from);
        cointosswinner = 1;
        offenceside = 1;   // period 3: the side with the ball is the coin-toss winner's
        defenceside = 0;
        gamestate.gamephase = c.from;
        ball.spotx = 2 * YARD;
        ball.spoty = 20 * YARD;
        gamestate.linetogain = 30 * YARD;
        placeball(2, 20);
        PlayerRec* p = player(0, 3);
        place(p, 5, -10);
        p->facing = 100;
        REF_newquarter();
        // The second half starts with a kickoff from the middle of the field.
        EXPECT_EQ(ball.spotx, c.flips ? 2 * YARD : 0);
        EXPECT_EQ(ball.spoty, 20 * YARD);
        EXPECT_EQ(gamestate.linetogain, 30 * YARD);
        EXPECT_EQ(p->body->pos[1], c.flips ? 10 * YARD : -10 * YARD) << "the teams change ends";
        // Angles run to 4096 for a full circle, so a half turn adds 2048: 100 becomes 2148.
        EXPECT_EQ(p->facing, c.flips ? 2148 : 100);
        EXPECT_EQ(BALL_body()->pos[1], c.flips ? -20 * YARD : 20 * YARD);
    }
}

TEST_F(ClocksTest, SecondHalfIsKickedOffByTheOpeningReceiver)
{
    struct Case {
        int16_t draw;       // 0: side 1 received the opening kickoff
        uint16_t offence;   // the side with the ball when the half ends
        uint16_t expect;
    };
    // The side with the ball must equal the draw whichever side held it at the end of the half, so
    // each draw is tried with both.
    const Case cases[] = {{0, 1, 0}, {0, 0, 0}, {1, 0, 1}, {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "draw " << c.draw << ", offence " << c.offence);
        cointosswinner = c.draw;
        offenceside = c.offence;
        defenceside = uint16_t(1 - c.offence);
        gamestate.gamephase = PHASE_PERIOD2;
        // The two sides start with different numbers, neither of them 3, so the refill has to be
        // done for both.
        TEAM_data(0)->timeouts = 0;
        TEAM_data(1)->timeouts = 1;
        PlayFlags = PLAYFLAG_FREEKICK;
        // Written as 0 first, so the 255 read afterwards must come from the start of the half.
        STAT_setdrivelogbyte(0);
        REF_newquarter();
        EXPECT_EQ(gamestate.gamephase, PHASE_PERIOD3);
        EXPECT_EQ(STAT_logstate(), 255) << "the drive log starts the half afresh";
        EXPECT_EQ(offenceside, c.expect);
        EXPECT_EQ(TEAM_data(0)->timeouts, 3);
        EXPECT_EQ(TEAM_data(1)->timeouts, 3);
        EXPECT_TRUE(PlayFlags & PLAYFLAG_QUARTERSTART);
        EXPECT_FALSE(PlayFlags & PLAYFLAG_FREEKICK);
    }
}

TEST_F(ClocksTest, OvertimeStartsWithAKickoffAndItsTimeOuts)
{
    EntryModeWord = 2;
    gamestate.gamephase = PHASE_PERIOD4;
    TEAM_data(0)->score = TEAM_data(1)->score = 14;
    // Side 1 has the ball before, so finding side 0 with it afterwards proves a change.
    offenceside = 1;
    defenceside = 0;
    REF_newquarter();
    ASSERT_EQ(gamestate.gamephase, PHASE_OVERTIME);
    EXPECT_EQ(gamestate.down, DOWN_KICKOFF);
    EXPECT_EQ(offenceside, 0) << "side 0 gets the ball";
    // Overtime gives 2 time-outs a side, unlike the 3 of a new half.
    EXPECT_EQ(TEAM_data(0)->timeouts, 2);
    EXPECT_EQ(TEAM_data(1)->timeouts, 2);
}

TEST_F(ClocksTest, PeriodEndsOnceWithTheBallDeadAtZero)
{
    gamestate.gamephase = PHASE_PERIOD1;
    gamestate.secondsleft = 0;
    PlayFlags = 0;
    // One step is enough: with 0 seconds, a dead ball and no delay running, the end of the period
    // is queued at once, followed by the trivia event.
    runsteps(1);
    std::vector<DispEventFn> events = drainqueue();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], DISP_evendperiod);
    EXPECT_EQ(events[1], DISP_evtrivia);
    EXPECT_EQ(periodended, 1);
    rununtil([] { return extradelay == 0 && gamestate.deadballdelay == 0; });
    runsteps(10);
    // The first report went into the local events list and not into queued, so 0 here means that
    // no second one was collected while the delays ran out.
    EXPECT_EQ(count(DISP_evendperiod), 0) << "only once";

    // Not on a try, nor while a replayed down holds back the end of period 2.
    struct Case {
        int16_t phase;
        int16_t down;
        uint32_t flags;
    };
    const Case held[] = {{PHASE_PERIOD1, DOWN_TRY, 0},
                         {PHASE_PERIOD2, 1, PLAYFLAG_REPLAYDOWN},
                         {PHASE_OVERTIME, 1, PLAYFLAG_REPLAYDOWN},
                         {PHASE_PERIOD1, 1, PLAYFLAG_BALLLIVE}};
    for (const Case& c : held) {
        SCOPED_TRACE(testing::Message() << "period " << c.phase << ", down " << c.down);
        // The flag and both delays are cleared for each row, because each of them could hold the
        // period's end back by itself and hide the condition under test. The clock is still at 0
        // from above.
        periodended = 0;
        extradelay = 0;
        gamestate.deadballdelay = 0;
        gamestate.gamephase = c.phase;
        gamestate.down = c.down;
        PlayFlags = c.flags;
        runsteps(1);
        EXPECT_FALSE(DISP_haseventqueued());
        EXPECT_EQ(periodended, 0);
    }
}

TEST_F(ClocksTest, NoPeriodAfterTheGameIsOver)
{
    // The last period ends decided: game over at 0 seconds with the ball dead.
    gamestate.gamephase = PHASE_PERIOD4;
    // Side 0 leads, so the fourth period ends the game instead of leading to overtime.
    TEAM_data(0)->score = 3;
    gamestate.secondsleft = 0;
    PlayFlags = 0;
    runsteps(1);
    ASSERT_EQ(drainqueue().front(), DISP_evendperiod);
    REF_newquarter();
    ASSERT_EQ(gamestate.gamephase, PHASE_GAMEOVER);
    // Removes the game-over reports, so anything found in the queue later is new.
    drainqueue();
    // The reports outlast the extra delay: the dead ball at 0 seconds starts no further period.
    runsteps(400);
    EXPECT_FALSE(DISP_haseventqueued());
    EXPECT_EQ(gamestate.gamephase, PHASE_GAMEOVER);
    // The direct call must be refused as well, not just the one made from the clock step.
    REF_endperiod();
    EXPECT_FALSE(DISP_haseventqueued());
}

// Closing the play-calling screen, states 1 to 4, lengthens the dead-ball delay: a plain end adds
// 30 to 40 for 70, a long end adds 50 for 90, and an end at the spot adds nothing. States 0 and 5
// are left alone and add nothing. The extra delay is taken as given in each row.
TEST_F(ClocksTest, EndingAPlaySetsBothDelaysAndTheExtraDelayRunsDown)
{
    struct Case {
        const char* name;
        void (*end)(int16_t, int16_t);
        int16_t pcall;
        int16_t expectdelay;
    };
    const Case cases[] = {
        {"plain end", REF_endplay, 0, 40},
        {"plain end closes the play-calling screen", REF_endplay, 2, 70},
        {"long end closes it", REF_endplaylong, 3, 90},
        {"end at the spot closes it without adding", REF_endplayspot, 1, 40},
        {"screen already closed by a play", REF_endplay, 5, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An extra delay still running means the play is already ending, and the call would then
        // keep the old values; it must be 0 for each row to count as a new end.
        extradelay = 0;
        pcallscreen = c.pcall;
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_PRESNAP;
        ball.state = BALL_FORWARDPASS;
        framecounter = 4321;
        c.end(40, 210);
        EXPECT_EQ(gamestate.deadballdelay, c.expectdelay);
        EXPECT_EQ(extradelay, 210);
        EXPECT_EQ(pcallscreen, c.pcall >= 1 && c.pcall <= 4 ? 5 : c.pcall);
        EXPECT_EQ(ball.state, BALL_DEAD);
        EXPECT_EQ(lastplayframe, 4321u);
        // Only the plain end leaves the pre-snap flag set; the other two clear it.
        EXPECT_EQ((PlayFlags & PLAYFLAG_PRESNAP) != 0, c.end == REF_endplay);
    }
    // A play already ending keeps its delays; the ball set down at the spot stays there.
    pcallscreen = 0;
    ball.state = BALL_ATSPOT;
    // The 210 left by the last row marks the play as ending, so the 100 passed here is ignored.
    REF_endplayspot(10, 100);
    EXPECT_EQ(extradelay, 210);
    EXPECT_EQ(ball.state, BALL_ATSPOT);
    runsteps(1);
    EXPECT_EQ(extradelay, 208);
    // 200 steps take off up to 400 ticks, far more than the 208 left, so a missing stop at 0 would
    // show as a negative value.
    runsteps(200);
    EXPECT_EQ(extradelay, 0) << "never below 0";
}

}  // namespace
