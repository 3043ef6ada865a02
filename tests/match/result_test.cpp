/*
 * Feeds hand-made play outcomes to the code that applies a result and checks the score, down,
 * spot, line to gain, possession, banner and queued reports that follow. A test sets the situation
 * with series() and scores(), then rule() stores the outcome and applies it at once. What comes
 * next is read from the shared globals and from the display event queue, which can be inspected
 * without loss or run to its end. Table-driven tests rebuild the fixture for each row, because one
 * result changes the state that the next would start from.
 */
#include "match/result.h"

#include "assign/assign.h"

#include "match/state.h"
#include "ruling_fixture.h"

namespace {

// Converts yards to fixed point with 20 fraction bits, for fractions of a yard: 2.375 becomes
// 2490368.
constexpr int32_t FIELD(double yards) { return int32_t(yards * (1 << 20)); }

class Result : public RulingTest {
protected:
    // Stores the outcome and applies it immediately. The parameters are ordered differently from
    // the fields of PlayOutcome, which takes the spot before the flags and the next down, so keep
    // the two orders apart when adding a field.
    void rule(int16_t result, int16_t flags, int16_t nextdown, int32_t spotx, int32_t spoty) {
        gamestate.outcome = PlayOutcome{result, spotx, spoty, flags, nextdown};
        applynow = 1;
        REF_applyresult();
    }
    static void scores(int16_t side0, int16_t side1) {
        TEAM_data(0)->score = side0;
        TEAM_data(1)->score = side1;
    }
    // Looks for a routine by draining the whole queue into a copy and queueing the events again in
    // the same order, so a later runreports() still finds them. The drain must not stop at the
    // first match, or the events already taken would end up behind the rest.
    static bool queued(DispEventFn routine) {
        bool found = false;
        DispEvent copy[DISP_QUEUESIZE];
        int n = 0;
        while (DISP_haseventqueued()) {
            DISP_takeevent(&copy[n]);
            found |= copy[n++].routine == routine;
        }
        for (int i = 0; i < n; i++) DISP_queueevent(copy[i]);
        return found;
    }
    // Runs the reports between plays until the queue is empty, each as if its wait ran out.
    static void runreports() {
        // The limit of 20 passes keeps a report that never leaves the queue from hanging the test.
        for (int i = 0; i < 20 && DISP_haseventqueued(); i++) {
            DISP_setmsgactive(0);
            DISP_runevent();
        }
    }
};

// The score after the play decides whether the match ends. With no time left in the fourth period,
// 14 + 6 = 20 beats 17 and ends it, but 20 against 20, or 13 against 20, goes on to the try. In
// overtime a field goal or a safety ends a tied match with 400 seconds still on the clock.
TEST_F(Result, EndOfTheGameByScore) {
    struct Row {
        const char* name;
        int16_t period;
        int16_t seconds;
        int16_t before0, before1;
        int16_t result;
        int16_t nextdown;
        int16_t flags;
        bool ends;
        bool summary;
    } rows[] = {
        {"last-play touchdown that leads", PHASE_PERIOD4, 0, 14, 17, RESULT_TOUCHDOWN, 0, 0, true, true},
        {"last-play touchdown that ties", PHASE_PERIOD4, 0, 14, 20, RESULT_TOUCHDOWN, 0, 0, false, false},
        {"last-play touchdown still behind", PHASE_PERIOD4, 0, 7, 20, RESULT_TOUCHDOWN, 0, 0, false, false},
        {"touchdown with time left", PHASE_PERIOD4, 30, 14, 17, RESULT_TOUCHDOWN, 0, 0, false, false},
        {"overtime field goal", PHASE_OVERTIME, 400, 17, 17, RESULT_FIELDGOAL, 4, OUTCOME_KICKFOLLOWS, true, true},
        {"overtime safety", PHASE_OVERTIME, 400, 17, 17, RESULT_SAFETY, 2, OUTCOME_KICKFOLLOWS, true, false},
        {"third-period touchdown", PHASE_PERIOD3, 0, 14, 17, RESULT_TOUCHDOWN, 0, 0, false, false},
    };
    for (const Row& row : rows) {
        // Each row starts from a fresh fixture. Tearing down first pairs with the SetUp that has
        // already run, and the last row's SetUp is left for the framework's own TearDown.
        TearDown();
        SetUp();
        series(1, YARDS(30), YARDS(40));
        gamestate.gamephase = row.period;
        gamestate.secondsleft = row.seconds;
        scores(row.before0, row.before1);
        rule(row.result, row.flags, row.nextdown, 0, YARDS(48));
        EXPECT_EQ(gamestate.gamephase, row.ends ? int16_t(PHASE_GAMEOVER) : row.period) << row.name;
        EXPECT_EQ(queued(DISP_evscorechecks), row.ends) << row.name;
        // The overtime safety is the row that ends the match without queueing a drive summary.
        EXPECT_EQ(queued(DISP_evdrivesummary), row.summary) << row.name;
        if (row.ends) {
            // No kick-off follows the last score; the reports end the match.
            EXPECT_NE(gamestate.down, DOWN_KICKOFF) << row.name;
            runreports();
            EXPECT_EQ(gamestate.gamephase, PHASE_ENDSEQUENCE) << row.name;
        } else if (row.result == RESULT_TOUCHDOWN) {
            EXPECT_EQ(gamestate.down, DOWN_TRY) << row.name;
            EXPECT_EQ(gamestate.linetogain, YARDS(50)) << row.name;
        }
    }
}

// Points go to side 0, except for a safety, which gives 2 to side 1. Scores stop at 255 instead of
// going past it: 250 + 6 and 254 + 2 would both make 256.
TEST_F(Result, ScoresAreAddedAndCapped) {
    struct Row {
        int16_t result;
        int16_t before0, before1;
        int16_t after0, after1;
    } rows[] = {
        {RESULT_TOUCHDOWN, 250, 0, 255, 0}, {RESULT_TOUCHDOWN, 7, 3, 13, 3}, {RESULT_FIELDGOAL, 0, 0, 3, 0},
        {RESULT_TRYKICK, 6, 0, 7, 0},       {RESULT_TWOPOINT, 6, 0, 8, 0},   {RESULT_SAFETY, 0, 254, 0, 255},
        {RESULT_SAFETY, 3, 5, 3, 7},        {RESULT_BIGTOUCHDOWN, 0, 0, 10, 0},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        scores(row.before0, row.before1);
        rule(row.result, OUTCOME_KICKFOLLOWS, 0, 0, 0);
        EXPECT_EQ(TEAM_data(0)->score, row.after0) << row.result << " " << row.before0;
        EXPECT_EQ(TEAM_data(1)->score, row.after1) << row.result << " " << row.before1;
    }
}

TEST_F(Result, SafetyGivesAFreeKick) {
    // The ruled spot is an eighth of a yard behind the goal line at -50. The next down of 3 in the
    // outcome is overridden, because the kick that follows sets DOWN_KICKOFF.
    series(2, YARDS(-48), YARDS(-38));
    rule(RESULT_SAFETY, OUTCOME_KICKFOLLOWS, 3, 0, -YARDS(50) - YARDS(1) / 8);
    EXPECT_EQ(TEAM_data(1)->score, 2);
    EXPECT_EQ(gamestate.down, DOWN_KICKOFF);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_FREEKICK);
    EXPECT_EQ(offenceside, 1);
    EXPECT_EQ(defenceside, 0);
    // Spotted at -30 in the kicking side's frame, seen from the side now in possession.
    EXPECT_EQ(ball.spoty, YARDS(30));
    EXPECT_STREQ(DISP_bigmsg(), "SAFETY! ");

    // The next play that is not a kickoff clears the free-kick flag.
    rule(0, OUTCOME_NEWSERIES, 1, 0, YARDS(-20));
    EXPECT_FALSE(PlayFlags & PLAYFLAG_FREEKICK);
}

// The entry packs the period above the low 13 bits of periodclock and the seconds into those bits:
// 3 << 13 | 437 is 25013. Scores keep their low byte, so 0x107 is stored as 0x07. The player and
// value bytes hold 255 here, while the yards, time and play counts are zero.
TEST_F(Result, SafetyDriveEntryBytes) {
    gamestate.gamephase = PHASE_PERIOD3;
    gamestate.secondsleft = 437;
    scores(0x1A, 0x107);
    DriveSummary entry = REF_safetyentry();
    EXPECT_EQ(entry.type, 8);
    EXPECT_EQ(entry.yards, 0);
    EXPECT_EQ(entry.player, 255);
    EXPECT_EQ(entry.value, 255);
    EXPECT_EQ(entry.periodclock, 3 << 13 | 437);
    EXPECT_EQ(entry.seconds, 0);
    EXPECT_EQ(entry.gained, 0);
    EXPECT_EQ(entry.plays, 0);
    EXPECT_EQ(entry.score0, 0x1A);
    EXPECT_EQ(entry.score1, 0x07);
}

// A new series puts the line to gain 10 yards ahead but no further than the goal line at 50: from
// 20 it is 30, from 44 it is 50 rather than 54. Without a new series the line set by series()
// stays at 10. Sideways, a spot beyond 2.375 yards is pulled in to that distance on either side,
// and one at 2 yards is kept. The first series after a kickoff shows no banner.
TEST_F(Result, SeriesSpotAndLineToGain) {
    struct Row {
        const char* name;
        int16_t down;
        int16_t flags;
        int16_t nextdown;
        int32_t spotx, spoty;
        int16_t downafter;
        int32_t spotxafter;
        int32_t line;
        const char* banner;
    } rows[] = {
        {"first down at +44", 2, OUTCOME_NEWSERIES, 1, 0, YARDS(44), 1, 0, YARDS(50), "FIRST DOWN! "},
        {"first down at +20", 3, OUTCOME_NEWSERIES, 1, 0, YARDS(20), 1, 0, YARDS(30), "FIRST DOWN! "},
        {"spot 3 yards wide", 1, 0, 2, YARDS(3), YARDS(5), 2, FIELD(2.375), YARDS(10), nullptr},
        {"spot 3 yards wide the other way", 1, 0, 2, -YARDS(3), YARDS(5), 2, -FIELD(2.375), YARDS(10), nullptr},
        {"spot inside the hashes", 1, 0, 2, YARDS(2), YARDS(5), 2, YARDS(2), YARDS(10), nullptr},
        {"after a kickoff", -1, OUTCOME_NEWSERIES, 1, 0, YARDS(-25), 1, 0, YARDS(-15), nullptr},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        series(row.down, 0, YARDS(10));
        rule(0, row.flags, row.nextdown, row.spotx, row.spoty);
        EXPECT_EQ(gamestate.down, row.downafter) << row.name;
        EXPECT_EQ(ball.spotx, row.spotxafter) << row.name;
        EXPECT_EQ(ball.spoty, row.spoty) << row.name;
        EXPECT_EQ(gamestate.linetogain, row.line) << row.name;
        if (row.banner) EXPECT_STREQ(DISP_bigmsg(), row.banner) << row.name;
        else EXPECT_EQ(DISP_bigmsg(), nullptr) << row.name;
        EXPECT_EQ(offenceside, 0) << row.name;
        EXPECT_EQ(GAME_eventcount(), 0u) << row.name;
    }
}

// Possession flips when exactly one of the turnover and penalty-change flags is set; both together
// cancel out. A flip negates the spot, since positions are measured in the offence's frame: 20
// becomes -20, and the new line to gain is -10. A change already made during the play is not made
// again, but it does suppress the first-down banner.
TEST_F(Result, ChangesOfPossession) {
    struct Row {
        const char* name;
        int16_t flags;
        uint32_t during;       // play flags of the play itself
        uint16_t offenceafter;
        int32_t spotyafter;
        const char* banner;
    } rows[] = {
        {"turnover on downs", OUTCOME_TURNOVER, 0, 1, YARDS(-20), nullptr},
        {"penalty changes possession", OUTCOME_PENALTYCHANGE | OUTCOME_NEWSERIES, 0, 1, YARDS(-20), "FIRST DOWN! "},
        {"both cancel", OUTCOME_PENALTYCHANGE | OUTCOME_TURNOVER | OUTCOME_NEWSERIES, 0, 0, YARDS(20), "FIRST DOWN! "},
        {"none", OUTCOME_NEWSERIES, 0, 0, YARDS(20), "FIRST DOWN! "},
        {"intercepted in the play", OUTCOME_NEWSERIES, PLAYFLAG_POSSCHANGED, 0, YARDS(20), nullptr},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        series(4, YARDS(15), YARDS(22));
        PlayFlags = PLAYFLAG_USEROFFENCE | row.during;
        rule(0, row.flags, 1, 0, YARDS(20));
        EXPECT_EQ(offenceside, row.offenceafter) << row.name;
        EXPECT_EQ(defenceside, 1 - row.offenceafter) << row.name;
        EXPECT_EQ(ball.spoty, row.spotyafter) << row.name;
        EXPECT_EQ(gamestate.down, 1) << row.name;
        EXPECT_EQ(gamestate.linetogain, row.spotyafter + YARDS(10)) << row.name;
        // The user's side stays the same team: on defence after the change.
        EXPECT_EQ((PlayFlags & PLAYFLAG_USERDEFENCE) != 0, row.offenceafter == 1) << row.name;
        if (row.banner) EXPECT_STREQ(DISP_bigmsg(), row.banner) << row.name;
        else EXPECT_EQ(DISP_bigmsg(), nullptr) << row.name;
        EXPECT_FALSE(PlayFlags & (PLAYFLAG_POSSCHANGED | PLAYFLAG_TWOCHANGES)) << row.name;
    }
}

// A change of possession swaps the offence mark between the two teams' players, clears their
// thrown-flag marks, moves the user from offence to defence and mirrors the ball spot, here from
// 12 to -12.
TEST_F(Result, ChangePossessionMarksThePlayers) {
    PlayFlags = PLAYFLAG_USEROFFENCE;
    carrier->flags = PLAYERFLAG_OFFENCE | PLAYERFLAG_FLAGTHROWN;
    defender->flags = PLAYERFLAG_FLAGTHROWN;
    ball.spoty = YARDS(12);
    REF_changepossession();
    EXPECT_EQ(offenceside, 1);
    EXPECT_EQ(carrier->flags & (PLAYERFLAG_OFFENCE | PLAYERFLAG_FLAGTHROWN), 0);
    EXPECT_EQ(defender->flags & (PLAYERFLAG_OFFENCE | PLAYERFLAG_FLAGTHROWN), PLAYERFLAG_OFFENCE);
    EXPECT_EQ(PlayFlags & (PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE), PLAYFLAG_USERDEFENCE);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_POSSCHANGED);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_TWOCHANGES);
    EXPECT_EQ(ball.spoty, YARDS(-12));
    EXPECT_EQ(possessionchangetime, 900 - 600);

    // A second change in the same play marks the double change.
    REF_changepossession();
    EXPECT_EQ(offenceside, 0);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_POSSCHANGED);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_TWOCHANGES);
    // The second change mirrors the spot again, which brings it back to where it started.
    EXPECT_EQ(ball.spoty, YARDS(12));
}

// The result report comes last in both cases. A plain play queues three reports, beginning with
// DISP_evdone; a carrier with a celebration choice among his queued steps gets two, beginning with
// the wait for it.
TEST_F(Result, ReportsAfterThePlay) {
    struct Row {
        const char* name;
        bool choice;
        DispEventFn first;
        int count;
        DispEventFn last;
    } rows[] = {{"a plain play", false, DISP_evdone, 3, DISP_evresult},
                // The dance first, then the result that names the touchdown.
                {"a scorer with his celebration choice", true, DISP_evwaitceleb, 2, DISP_evresult}};
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        gamestate.ballcarrier = carrier;
        if (row.choice) carrier->queue[2] = ASSIGN_cmd(STEP_TDCHOICE, 4);
        series(1, 0, YARDS(10));
        rule(0, 0, 2, 0, YARDS(3));
        EXPECT_EQ(DISP_queuelength(), row.count) << row.name;
        DispEvent event;
        DISP_takeevent(&event);
        EXPECT_EQ(event.routine, row.first) << row.name;
        // Draining the queue leaves the last report in event for the checks below.
        while (DISP_haseventqueued())
            DISP_takeevent(&event);
        EXPECT_EQ(event.routine, row.last) << row.name;
        EXPECT_EQ(event.count, 175) << row.name;
    }
}

// A good try kick takes the score from 6 to 7 and leads to an ordinary kickoff. Unlike the kick
// after a safety, it must not set the free-kick flag.
TEST_F(Result, KickoffAfterAScore) {
    series(0, YARDS(48), YARDS(50));
    scores(6, 0);
    rule(RESULT_TRYKICK, OUTCOME_KICKFOLLOWS, 0, 0, YARDS(48));
    EXPECT_EQ(TEAM_data(0)->score, 7);
    EXPECT_EQ(gamestate.down, DOWN_KICKOFF);
    // The scorer kicks: possession goes to the receiving side (the kickoff spot is the kickoff
    // set-up's, which comes with the next series).
    EXPECT_EQ(offenceside, 1);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_FREEKICK);
}

}  // namespace
