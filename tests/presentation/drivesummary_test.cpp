/*
 * Checks the banner shown after a scoring drive: the sentence and totals it builds from the drive
 * record, the next play set up behind it, the drive time, and how long it stays up. The usual path
 * is to log plays, store a scoring result, pass DRIVE_show a drive-summary event and read the
 * texts back through DRIVE_arg. The drive record, the pause owner and the display's message flag
 * are global, so the fixture clears the record and the pause and hides the banner around each
 * test. Tables that show the banner also clear the record before a row and hide the banner after
 * it.
 */
#include "presentation/drivesummary.h"

#include "../match/ruling_fixture.h"
#include "league/drives.h"
#include "league/gameteams.h"
#include "league/playbook.h"
#include "league/matchlink.h"
#include "engine/frameclock.h"
#include "assign/assign.h"
#include "match/nextseries.h"
#include "match/playscripts.h"
#include "presentation/reportboxes.h"
#include "presentation/reports.h"

#include <cstring>
#include <string>

namespace {

// The helpers are static so that the captureless lambdas in the test tables can call them without
// a fixture object.
class DriveSummary : public RulingTest {
protected:
    void SetUp() override {
        RulingTest::SetUp();
        STAT_cleardrives();
        std::strncpy(TEAM_data(0)->header.name, "BEARS", sizeof TEAM_data(0)->header.name - 1);
        name(0, 5, "SMITH");
        name(0, 9, "JONES");
        name(1, 7, "BROWN");
        pauseowner = PAUSE_NONE;
        DRIVE_hide();
    }
    // Undoes the shared state before the base fixture is torn down, so a test that stops early on
    // a failed assertion leaves no banner or pause behind.
    void TearDown() override {
        DRIVE_hide();
        STAT_cleardrives();
        pauseowner = PAUSE_NONE;
        RulingTest::TearDown();
    }
    static void name(int side, int row, const char* text) {
        // strncpy fills the rest of the copied range with zeros, so a longer earlier name leaves
        // no tail. The last byte of the field is not written.
        std::strncpy(TEAM_data(side)->players[row].name, text, sizeof TEAM_data(side)->players[row].name - 1);
    }
    static void play(uint8_t kind, int32_t yards, uint8_t first = 255, uint8_t second = 255) {
        // The order matters: STAT_drivelog takes no arguments and logs the summary that
        // STAT_setsummary has just stored. A player of 255 means none.
        STAT_setsummary(kind, yards, first, second);
        STAT_drivelog();
    }
    // Returning std::string makes the comparisons in the tests compare characters rather than
    // pointers.
    static std::string arg(int n) { return DRIVE_arg(n); }
};

// A player is one byte: the low bits are the row in the team and 0x80 marks side 1. BROWN is
// therefore 0x87, row 7 of side 1, matching the name given in SetUp.
constexpr uint8_t SMITH = 5, JONES = 9, BROWN = 0x80 | 7;

TEST_F(DriveSummary, BannerFromTheDriveRecord) {
    struct Row {
        const char* name;
        void (*drive)();
        const char* sentence;       // its wrapped lines joined
        const char* plays;
        const char* runs;
        const char* passes;
        const char* penalties;
        const char* total;
    } rows[] = {
        {"a one-yard touchdown run drops the S",
         [] {
             // The runs add up to 5 + 1 = 6 yards, while the sentence uses only the scoring play's
             // 1 yard.
             STAT_drivebegin();
             play(1, 5, SMITH);
             play(1, 1, SMITH);
             STAT_driveresult(SMITH, 1, 1, 1);
         },
         "RUN BY SMITH FOR 1 YARD.", "2", "2 RUNS FOR 6 YARDS", " ", " ", "6"},
        {"a kickoff return alone totals the return",
         [] { STAT_driveresult(SMITH, 95, 3, 95); },
         "KICKOFF RETURNED BY SMITH FOR 95 YARDS.", "0", " ", " ", " ", "95"},
        {"a field goal with no plays totals 0",
         [] {
             // The kick's 40 yards appear in the sentence but not in the total, unlike the 95
             // yards of the kickoff return above.
             STAT_drivebegin();
             STAT_driveresult(SMITH, 40, 7, 40);
         },
         "40 YARD FIELD GOAL BY SMITH.", "0", " ", " ", " ", "0"},
        {"passes and a penalty; the superseded play is skipped",
         [] {
             // The passes give 12 + 20 = 32 yards and the penalty brings the total to 37. The
             // superseded 30 yards count nowhere, and the penalty is not one of the 2 plays. The
             // result names only SMITH, so the passer JONES has to come from the logged play.
             STAT_drivebegin();
             play(2, 12, JONES);
             play(1 | SUMMARY_SUPERSEDED, 30, SMITH);
             play(9, 5, BROWN, 7);
             play(2, 20, JONES);
             STAT_driveresult(SMITH, 20, 2, 20);
         },
         "PASS BY JONES TO SMITH FOR 20 YARDS.", "2", " ", "2 PASSES FOR 32 YARDS", "1 PENALTY FOR 5 YARDS", "37"},
        {"no scorer gives blank names",
         [] {
             // With 255 as scorer the name is replaced by nothing, which leaves the two spaces
             // after BY.
             STAT_drivebegin();
             play(1, 3, SMITH);
             STAT_driveresult(255, 3, 1, 3);
         },
         "RUN BY  FOR 3 YARDS.", "1", "1 RUN FOR 3 YARDS", " ", " ", "3"},
    };
    for (const Row& row : rows) {
        STAT_cleardrives();
        row.drive();
        DispEvent event{DISP_evdrivesummary, {0, 0, 0}, 0};
        DRIVE_show(&event);
        std::string sentence;
        // The sentence may wrap over three arguments, and an unused one holds a single space.
        // Joining the used ones keeps the expected text independent of where the lines break.
        for (int i = 0; i < 3; i++)
            if (arg(DRIVEARG_SENTENCE + i) != " ") sentence += (sentence.empty() ? "" : " ") + arg(DRIVEARG_SENTENCE + i);
        EXPECT_EQ(sentence, row.sentence) << row.name;
        EXPECT_EQ(arg(DRIVEARG_PLAYS), row.plays) << row.name;
        EXPECT_EQ(arg(DRIVEARG_RUNS), row.runs) << row.name;
        EXPECT_EQ(arg(DRIVEARG_PASSES), row.passes) << row.name;
        EXPECT_EQ(arg(DRIVEARG_PENALTIES), row.penalties) << row.name;
        EXPECT_EQ(arg(DRIVEARG_TOTAL), row.total) << row.name;
        EXPECT_EQ(arg(DRIVEARG_TEAM), "BEARS") << row.name;
        for (int i = DRIVEARG_TOTAL + 1; i < DRIVE_ARGS; i++) EXPECT_EQ(arg(i), " ") << row.name;
        // The banner holds the display and a new drive record starts.
        EXPECT_EQ(DISP_getmsgactive(), 1) << row.name;
        EXPECT_EQ(STAT_drive().resulttype, 0) << row.name;
        DRIVE_hide();
        EXPECT_EQ(DISP_getmsgactive(), 0) << row.name;
    }
}

// Behind the banner the field is set up for the next play: a kickoff's places from the books' kickoff
// entries or a try's built-in places, every player sent to his place and handed back to the computer.
// After the game's last score no play follows and nothing is set up.
TEST_F(DriveSummary, TheFieldIsSetUpForTheNextPlayBehindTheBanner) {
    struct Row {
        const char* name;
        int16_t down;
        int16_t phase;
        bool setup;
    } rows[] = {
        {"a kickoff follows", DOWN_KICKOFF, PHASE_PERIOD1, true},
        {"a try follows", DOWN_TRY, PHASE_PERIOD2, true},
        {"the game is over", DOWN_TRY, PHASE_GAMEOVER, false},
    };
    // A marker value written to both teams' play blocks, so that a block left alone can be told
    // from one that was set.
    constexpr uint32_t UNSET = 0x7777;
    for (const Row& row : rows) {
        STAT_cleardrives();
        STAT_driveresult(SMITH, 95, 3, 95);
        gamestate.down = row.down;
        gamestate.gamephase = row.phase;
        TEAM_data(0)->playblock = TEAM_data(1)->playblock = UNSET;
        ASSIGN_clear(carrier);
        ASSIGN_clear(defender);
        // The carrier starts under user control, so the later checks can see that control was
        // really taken from him.
        carrier->controller = PLAYERCTRL_USER;
        gamestate.controlled[0] = carrier;
        DispEvent event{DISP_evdrivesummary, {0, 0, 0}, 0};
        DRIVE_show(&event);
        // The marker and the cleared first queue entry must both survive when no play follows.
        if (!row.setup) {
            EXPECT_EQ(TEAM_data(0)->playblock, UNSET) << row.name;
            EXPECT_EQ(carrier->queue[0].code, 0) << row.name;
            DRIVE_hide();
            continue;
        }
        if (row.down == DOWN_KICKOFF) {
            // Each book's kickoff entry names the slot (the books here are the built-in entries).
            for (int side = 0; side < 2; side++) {
                // The offence reads its kickoff entry from book side 0 and the defence from 1,
                // whichever team number each has. The mask keeps only the slot bits of the entry.
                const uint32_t slot = PLAYBK_audible(side == offenceside ? 0 : 1, 2) & PLAYW_SLOT;
                EXPECT_EQ(TEAM_data(side)->playslot, int16_t(slot)) << row.name;
                // Slots are two blocks apart: slot 3, for example, would be PLAYBLOCK_SLOT + 6.
                EXPECT_EQ(TEAM_data(side)->playblock, PLAYBLOCK_SLOT + 2 * slot) << row.name;
            }
        } else {
            EXPECT_EQ(TEAM_data(offenceside)->playblock, PLAYBLOCK_DEFAULTOFFENCE) << row.name;
            EXPECT_EQ(TEAM_data(defenceside)->playblock, PLAYBLOCK_DEFAULTDEFENCE) << row.name;
        }
        // Each player walks to his place of the team's block (the built-in places of the try).
        for (PlayerRec* p : {carrier, defender}) {
            if (row.down == DOWN_KICKOFF)
                break;
            uint32_t words[11];
            // Fills one packed word for each slot of the side. The assertion ends the test on
            // failure, before unset words could be read.
            ASSERT_TRUE(PLAY_placement(p->side, words)) << row.name;
            int32_t spot[2];
            PLAY_placementspot(words[p->slot], spot);
            bool walks = false;
            // The walking step may stand anywhere in the queue, so every entry is looked at.
            for (const AssignmentCommand& c : p->queue) walks = walks || c.code == STEP_TARGET;
            EXPECT_TRUE(walks) << row.name << " side " << int(p->side);
            // Targets lie in one array, side 0 first, so slot 3 of side 1 is at MATCH_SIDEPLAYERS
            // + 3. The spot is 16.16 fixed point and the target holds its whole part, hence the
            // shift by 16.
            const AssignTarget& target = assignshared.targets[p->side * MATCH_SIDEPLAYERS + p->slot];
            EXPECT_EQ(target.x, int16_t(spot[0] >> 16)) << row.name;
            EXPECT_EQ(target.y, int16_t(spot[1] >> 16)) << row.name;
        }
        EXPECT_EQ(carrier->controller, 0) << row.name;
        EXPECT_EQ(gamestate.controlled[0], nullptr) << row.name;
        EXPECT_EQ(DISP_getmsgactive(), 1) << row.name;
        DRIVE_hide();
    }
}

// Kept outside the test because the clock lambda captures nothing and so cannot read a local
// variable.
int32_t secondsleft;

TEST_F(DriveSummary, DriveTime) {
    MatchLink.period = [] { return int16_t(1); };
    MatchLink.periodlength = [] { return int16_t(900); };
    MatchLink.clockseconds = [] { return secondsleft; };
    struct Row {
        uint16_t start;        // elapsed seconds at the drive's start
        int32_t left;          // seconds left in the period at the score
        // The time is the period length less the seconds left, less the start: 900 - 755 - 100 =
        // 45 and 900 - 575 - 100 = 225, or 3:45. A start of 0x8000 gives dashes instead of a time.
        const char* text;
    } rows[] = {{100, 755, ":45"}, {100, 575, "3:45"}, {0, 900, ":00"}, {0x8000, 200, "---"}};
    for (const Row& row : rows) {
        STAT_cleardrives();
        STAT_setrestartclock(row.start);
        secondsleft = row.left;
        STAT_driveresult(SMITH, 90, 3, 90);      // a return starts the drive at the restart clock
        DispEvent event{DISP_evdrivesummary, {0, 0, 0}, 0};
        DRIVE_show(&event);
        EXPECT_EQ(arg(DRIVEARG_TIME), row.text) << row.start << " " << row.left;
        DRIVE_hide();
    }
    // The hooks are global and would otherwise still point at this test's clock after it ends.
    MatchLink.period = nullptr;
    MatchLink.periodlength = nullptr;
    MatchLink.clockseconds = nullptr;
}

TEST_F(DriveSummary, NothingWithoutAScore) {
    STAT_drivebegin();
    play(1, 5, SMITH);
    DispEvent event{DISP_evdrivesummary, {0, 0, 0}, 0};
    DRIVE_show(&event);
    EXPECT_EQ(DISP_getmsgactive(), 0);
    EXPECT_EQ(STAT_drive().ringcount, 1);    // the drive record is kept
}

TEST_F(DriveSummary, TextsAndLines) {
    struct Scoring {
        int32_t kind;
        const char* text;
        // The value DRIVE_scoringtext returns: 1 when the text has a place for the yards (~C),
        // otherwise 0. Here the marks are still unfilled; in the banner ~A becomes the scorer and
        // ~B the passer.
        int32_t yards;
    } scorings[] = {
        {1, "RUN BY ~A FOR ~C YARDS.", 1},
        {2, "PASS BY ~B TO ~A FOR ~C YARDS.", 1},
        {6, "INTERCEPTION BY ~A RETURNED FOR ~C YARDS.", 1},
        {7, "~C YARD FIELD GOAL BY ~A.", 1},
        {10, "PUNT BLOCK RECOVERED BY ~A.", 0},
        {12, "FREE KICK RECOVERED BY ~A.", 0},
        {8, "", 0},
        {0, "", 0},
    };
    for (const Scoring& s : scorings) {
        // Not initialised, so a kind without a text must still write an empty string.
        char out[64];
        EXPECT_EQ(DRIVE_scoringtext(s.kind, out), s.yards) << s.kind;
        EXPECT_STREQ(out, s.text) << s.kind;
    }
    // A count of 1 picks the first form and the others here the second. The spaces belong to the
    // words because the numbers are joined straight onto them. YARD is chosen separately by the
    // yardage, and 0 and -4 take the plural.
    const char* const runs[2] = {" RUN FOR ", " RUNS FOR "};
    struct Line {
        int32_t count, yards;
        const char* text;
    } lines[] = {{1, 1, "1 RUN FOR 1 YARD"}, {1, 7, "1 RUN FOR 7 YARDS"}, {3, 1, "3 RUNS FOR 1 YARD"},
                 {2, 0, "2 RUNS FOR 0 YARDS"}, {2, -4, "2 RUNS FOR -4 YARDS"}};
    for (const Line& line : lines) {
        char out[64];
        DRIVE_line(out, line.count, line.yards, runs);
        EXPECT_STREQ(out, line.text);
    }
}

TEST_F(DriveSummary, BannerTimer) {
    struct Row {
        const char* name;
        int8_t pause;
        int32_t ticks;
        bool shown;
    } rows[] = {
        {"at 240 ticks", PAUSE_NONE, 240, true},
        {"past 240 ticks", PAUSE_NONE, 241, false},
        {"past 240 ticks while paused", 0, 600, true},
    };
    for (const Row& row : rows) {
        STAT_cleardrives();
        STAT_driveresult(SMITH, 95, 3, 95);
        DispEvent event{DISP_evdrivesummary, {0, 0, 0}, 0};
        DRIVE_show(&event);
        pauseowner = row.pause;
        // Steps of 2 ticks with the last one cut to fit, so 241 ends with a single tick and the
        // total is exact.
        for (int32_t t = 0; t < row.ticks; t += 2) DRIVE_tick(t + 2 > row.ticks ? row.ticks - t : 2);
        EXPECT_EQ(DISP_getmsgactive() == 1, row.shown) << row.name;
        // Let go of the pause: the next tick hides it.
        pauseowner = PAUSE_NONE;
        // One tick is enough even after 600 paused ticks, so time runs on during a pause and only
        // the hiding waits. The expected value is false for all three rows.
        DRIVE_tick(1);
        EXPECT_EQ(DISP_getmsgactive() == 1, row.ticks < 240) << row.name;
        DRIVE_hide();
    }
    // Hiding a banner that is not up leaves another report's hold alone.
    DISP_setmsgactive(1);
    DRIVE_hide();
    EXPECT_EQ(DISP_getmsgactive(), 1);
    DISP_setmsgactive(0);
}

TEST_F(DriveSummary, BannerHoldsTheDeadBallFlowUntilItGoes) {
    // Through the match's dead-ball flow, 2 ticks a step with the display's step after it: the
    // banner's event has no count, yet the report queued behind it waits until the banner goes.
    STAT_driveresult(SMITH, 95, 3, 95);
    DISP_resetqueue();
    DISP_queueevent(DispEvent{DISP_evdrivesummary, {0, 0, 0}, 0});
    DISP_queueevent(DispEvent{DISP_evtimeout, {0, 2, 0}, 175});
    const int32_t savedticks = frameticks;
    frameticks = 2;
    pcallscreen = 0;
    int32_t ticks = 0;
    // The limit of 400 steps, or 800 ticks, ends the loop if the banner never lets the queue
    // drain.
    for (int step = 0; step < 400 && DISP_queuelength() > 0; step++) {
        deadballtimer = 1;
        AI_deadballflow();
        DRIVE_tick(frameticks);
        ticks += frameticks;
    }
    // The queue must empty only after the banner's full time, and within 10 ticks of it, which is
    // five steps.
    EXPECT_GT(ticks, DRIVE_SHOWTICKS);
    EXPECT_LT(ticks, DRIVE_SHOWTICKS + 10);
    // The waiting report has been put up by then, its text built from the event's arguments: team
    // 0 and 2 timeouts left.
    EXPECT_STREQ(DISP_reporttext(), "BEARS CALL A TIMEOUT. 2 REMAINING.");
    deadballtimer = 0;
    frameticks = savedticks;
    DISP_resetqueue();
    DISP_setwaitcounter(0);
}

}  // namespace
