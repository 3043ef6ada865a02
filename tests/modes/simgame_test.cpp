// The statistical game simulation: crafted situations of single plays over two league teams of the
// built roster file, whole games, and the spread of many simulated games.
#include "modes/simgame.h"

#include "engine/random.h"
#include "league/gamestats.h"
#include "league/gameteams.h"
#include "league/injuries.h"
#include "league/roster_fixture.h"
#include "league/seasonstats.h"
#include "modes/seasonrec.h"

#include <cstring>
#include <vector>

namespace {

// Fixture with two teams set up, a fixed seed and a context ready for a play. A test may call
// fresh() as often as it likes to restart the game, but that leaves the players' statistics alone,
// so tests that loop over seeds compare a column before and after the play instead of expecting an
// absolute count.
class SimGame : public RosterTest {
protected:
    SimGame() : RosterTest({.prefix = "tolvar-simgame-"}) {}
    void SetUp() override
    {
        // A fatal failure in the base set-up returns from that function alone; the wrapper stops
        // this one too, before it works on a roster that is not there.
        ASSERT_NO_FATAL_FAILURE(RosterTest::SetUp());
        // The seed is fixed before the streams start, the same order as in reseed().
        RAND_fixseed(true, 7);
        RAND_init(2);
        // These records are globals that outlive a test. A week or magic left over from another
        // test would change the visitors' ratings and the overtime rule here.
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        std::memset(TournamentRecord, 0, sizeof TournamentRecord);
        std::memset(FantasyRecord, 0, sizeof FantasyRecord);
        GAME_setupteams(13, 3, 1);
        STAT_clearplayers();
        fresh();
    }
    void TearDown() override
    {
        // Done here and not in the test that attached the season, so that it happens even when an
        // assertion ends that test early.
        STAT_detachseason();
        RAND_shutdown();
        RAND_fixseed(false, 0);
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        RosterTest::TearDown();
    }

    // A context of both game teams in the middle of the first period, side 0 with the ball.
    void fresh()
    {
        ctx = SimContext{};
        // Resetting the context also clears this pointer, so it has to be set again before a
        // period's points can be stored.
        ctx.periodscores = scores;
        std::memset(scores, 0, sizeof scores);
        // Ratings and pick tables are worked out here from the teams and the season record. A test
        // that changes a week or a roster has to call fresh() afterwards, or at least rebuild the
        // picks, for the change to count.
        AISTAT_setupsides(ctx);
        AISTAT_buildpicks(ctx);
        ctx.period = 1;
        ctx.phasestep = 1;
        ctx.clock = 600;
        ctx.offence = 0;
        ctx.defence = 1;
        ctx.down = 1;
        ctx.togo = 10;
        ctx.interceptor = -1;
    }

    // Restarts the streams from `seed`, so that a loop over seeds gives different but repeatable
    // plays.
    static void reseed(uint32_t seed)
    {
        RAND_shutdown();
        RAND_fixseed(true, seed);
        RAND_init(2);
    }

    // The sum of a player column over a game team's rows.
    static int32_t column(int side, int category)
    {
        int32_t sum = 0;
        for (int row = 0; row < ROSTER_SLOTS; row++)
            sum += TEAM_data(side)->stats[row][category];
        return sum;
    }

    SimContext ctx{};
    uint8_t scores[10] = {};
};

TEST_F(SimGame, DrawBoundsOfZeroOrBelowGiveZeroAndStillDraw)
{
    // A bound that leaves no choice still uses up one draw, so the position in the random stream
    // does not depend on the bound. -32768 is the lowest 16-bit value.
    for (int n : {0, -1, -300, -32768}) {
        uint32_t before = RAND_drawcount();
        EXPECT_EQ(AISTAT_draw(n, "test"), 0) << n;
        EXPECT_EQ(RAND_drawcount(), before + 1) << n;
    }
    for (int i = 0; i < 200; i++) {
        int value = AISTAT_draw(3, "test");
        EXPECT_TRUE(value >= 0 && value < 3);
    }
}

TEST_F(SimGame, PickRowsEndAt256AndAnEmptyRowPicksNobody)
{
    for (int side = 0; side < 2; side++)
        for (int t = 0; t < PICK_TABLES; t++)
            for (int r = 0; r < PICK_ROWS; r++) {
                // A row holds running totals, not single weights: shares of 100 and 156 are stored
                // as 100, 256, and what follows may be 256 or 0.
                const int16_t* row = ctx.picks[side][t][r];
                int last = 0;
                for (int n = 0; n < PICK_ENTRIES; n++) {
                    // Cumulative up to 256; entries past the table's end are 0.
                    if (last == 256)
                        EXPECT_TRUE(row[n] == 256 || row[n] == 0) << row[n];
                    else
                        EXPECT_GE(row[n], last);
                    // The maximum keeps `last` at 256 through trailing zeros; a plain assignment
                    // would drop it to 0 and fail the check after the loop.
                    last = std::max<int>(last, row[n]);
                }
                EXPECT_EQ(last, 256) << side << " " << t << " " << r;
            }
    // Side 1 without players: every row sums to 0 and picks nobody; the play still resolves.
    TeamRecord& team = *TEAM_data(1);
    for (uint16_t& id : team.ids)
        id = PLAYERID_NONE;
    // The tables still describe the old players until they are built again.
    AISTAT_buildpicks(ctx);
    for (int t = 0; t < PICK_TABLES; t++)
        for (int r = 0; r < PICK_ROWS; r++) {
            for (int n = 0; n < PICK_ENTRIES; n++)
                EXPECT_EQ(ctx.picks[1][t][r][n], 0);
            EXPECT_EQ(AISTAT_pickplayer(ctx, 1, t, r), -1);
        }
    // Side 0 keeps its players while the defence has none, so each pick for side 1 comes back as
    // -1 and must not be used as a row of the statistics.
    for (int play = 0; play < 200; play++) {
        // Set anew for each play, because the previous one may have left another kind, down or
        // spot behind.
        ctx.kind = SIM_PASS;
        ctx.down = 1;
        ctx.spot = 20;
        AISTAT_runplay(ctx);
    }
    // SetUp cleared the statistics, so a value other than 0 can only come from the plays above.
    for (int row = 0; row < ROSTER_SLOTS; row++)
        for (int c = 0; c < STAT_CATEGORIES; c++)
            EXPECT_EQ(team.stats[row][c], 0) << "credited to nobody: row " << row << " column " << c;
}

TEST_F(SimGame, KickoffReturnedFromFourYardsDeepTouchbackFromFive)
{
    // Spots count in yards from midfield, with the goal line at 50: 54 lies four yards deep in the
    // end zone and 55 five.
    struct Case {
        int spot;
        bool touchback;
    };
    for (Case c : {Case{54, false}, Case{55, true}, Case{60, true}, Case{40, false}}) {
        for (uint32_t seed = 1; seed <= 20; seed++) {
            reseed(seed);
            fresh();
            // Read again for each seed, since fresh() does not reset the returns counted so far.
            int32_t returns = column(0, SC_KICKRETURNS);
            ctx.kind = SIM_KICKRETURN;
            ctx.down = 1;
            ctx.spot = int16_t(c.spot);
            AISTAT_return(ctx);
            if (c.touchback) {
                // The touchback puts the ball on the receiving side's 20-yard line: 50 - 20 = 30.
                EXPECT_EQ(ctx.spot, 30) << c.spot;
                EXPECT_EQ(column(0, SC_KICKRETURNS), returns);
            } else {
                EXPECT_EQ(column(0, SC_KICKRETURNS), returns + 1) << c.spot;
                // The returning side moves towards -50, so a gain makes the spot smaller.
                EXPECT_LT(ctx.spot, c.spot) << "a return gains ground";
            }
        }
    }
}

TEST_F(SimGame, PuntIntoTheEndZoneCountsToTheGoalLine)
{
    int punted = 0;
    for (uint32_t seed = 1; seed <= 30; seed++) {
        reseed(seed);
        fresh();
        int32_t yards = column(0, SC_PUNTYARDS);
        int32_t blocked = column(0, SC_PUNTSBLOCKED);
        ctx.kind = SIM_PUNT;
        ctx.down = 4;
        ctx.spot = -42;   // 8 yards from the goal line: every punt reaches the end zone
        AISTAT_punt(ctx);
        // The down after the fourth, the same value a failed fourth down gets, marks the ball as
        // given up.
        EXPECT_EQ(ctx.down, 5);
        // A blocked punt does not travel to the end zone, so the checks below do not apply to it.
        if (column(0, SC_PUNTSBLOCKED) != blocked)
            continue;
        punted++;
        // Yards beyond the goal line are not credited: from -42 to -50 is 8, however far the kick
        // went.
        EXPECT_EQ(column(0, SC_PUNTYARDS) - yards, 8);
        // Still counted in the punting side's direction, where the far goal line is -50; twenty
        // yards out from it is -30.
        EXPECT_EQ(ctx.spot, -30);
        EXPECT_EQ(ctx.kind, SIM_PASS) << "no return from a touchback";
    }
    // Guards against a test that passes because nearly all punts were blocked and skipped.
    EXPECT_GT(punted, 20);
}

TEST_F(SimGame, InterceptionReturnNeverEndsInTheOwnEndZone)
{
    // 49 is one yard in front of the returning side's own goal line, where a loss on the return
    // would most easily end behind it.
    for (int spot : {49, 47, 40, 20}) {
        for (uint32_t seed = 1; seed <= 60; seed++) {
            // The four spots differ by at most 29, less than the factor 31, so no two cases share
            // a seed: spot 49 with seed 1 gives 80, spot 20 with seed 2 gives 82.
            reseed(seed * 31 + uint32_t(spot));
            fresh();
            ctx.kind = SIM_INTRETURN;
            ctx.down = 6;
            // fresh() leaves -1 here, so the returning player has to be named.
            ctx.interceptor = int16_t(DEPTH_player(*TEAM_data(0), POS_FS, 0));
            ctx.spot = int16_t(spot);
            AISTAT_return(ctx);
            EXPECT_LE(ctx.spot, 49) << "from " << spot << " seed " << seed;
            EXPECT_EQ(ctx.periodpoints[1], 0) << "no safety on an interception return";
        }
    }
}

TEST_F(SimGame, NextDown)
{
    // The first three fields go in; down2 and togo2 are what AISTAT_nextdown has to leave. A
    // penalty repeats the down, another play adds one, a distance of 0 or less starts again at 1
    // and 10, and down 6 passes through untouched.
    struct Case {
        uint16_t kind;
        uint16_t down;
        int16_t togo;
        uint16_t down2;
        int16_t togo2;
    };
    const Case cases[] = {
        {SIM_OFFPENALTY, 2, 15, 2, 15},    // an accepted offensive penalty repeats the down
        {SIM_DEFPENALTY, 3, 5, 3, 5},      // a defensive one short of the line too
        {SIM_RUN, 2, 6, 3, 6},
        {SIM_PASS, 4, 3, 5, 3},            // lost on downs
        {SIM_RUN, 3, 0, 1, 10},            // first down
        {SIM_RUN, 3, -4, 1, 10},
        {SIM_PASS, 6, 8, 6, 8},            // a turnover stays one
        {SIM_PASS, 6, -3, 6, -3},
    };
    for (const Case& c : cases) {
        fresh();
        // Sixty yards from the goal line at -50, so a new first down gets its full ten yards.
        ctx.spot = 10;
        ctx.kind = c.kind;
        ctx.down = c.down;
        ctx.togo = c.togo;
        AISTAT_nextdown(ctx);
        EXPECT_EQ(ctx.down, c.down2) << c.kind << " " << c.down << " " << c.togo;
        EXPECT_EQ(ctx.togo, c.togo2) << c.kind << " " << c.down << " " << c.togo;
        EXPECT_EQ(ctx.prevdown, c.down);
    }
    // Goal to go: the line is the goal line.
    fresh();
    // 50 - 44 leaves 6 yards, less than the usual ten, so the distance after a first down is cut
    // to 6.
    ctx.spot = -44;
    ctx.togo = 0;
    AISTAT_nextdown(ctx);
    EXPECT_EQ(ctx.togo, 6);
    EXPECT_EQ(ctx.redzone, 1);
}

TEST_F(SimGame, ClockRunsOneToSixtySecondsAPlay)
{
    const int bases[] = {0, 5, 7, 8, 11, 14, 35, 38, 40, 70, 200};
    for (int base : bases)
        for (int period : {1, 2, 4, 5})
            for (int i = 0; i < 100; i++) {
                fresh();
                ctx.period = int16_t(period);
                // Odd rounds play late in the period, even ones early. Even 100 seconds is more
                // than the longest play, so the clock cannot stop at 0 and hide a value over 60.
                ctx.clock = i % 2 ? 100 : 800;
                ctx.kind = SIM_PASS;
                int32_t before = ctx.clock;
                AISTAT_runclock(ctx, base);
                int32_t elapsed = before - ctx.clock;
                // Side 0 has the ball and fresh() zeroed its time, so its possession equals this
                // one play.
                EXPECT_EQ(ctx.possession[0], elapsed);
                // Base 0 may take no time at all; the other bases take at least a second, and 200
                // is held to 60.
                if (base == 0 && elapsed == 0)
                    continue;
                EXPECT_GE(elapsed, 1) << base;
                EXPECT_LE(elapsed, 60) << base;
            }
    // An overrun is taken back from the possession time.
    fresh();
    // The play would take longer than the 3 seconds left. The clock stops at 0, and the possession
    // time gets those 3 seconds, not the play's full length.
    ctx.clock = 3;
    ctx.kind = SIM_OFFPENALTY;   // runs 8 - r + 5 seconds
    AISTAT_runclock(ctx, 35);
    EXPECT_EQ(ctx.clock, 0);
    EXPECT_EQ(ctx.possession[0], 3);
}

TEST_F(SimGame, VisitorsRatingsInSeasonPlay)
{
    fresh();
    // The full ratings, read before a season is attached; the cases below are measured against
    // them.
    int16_t off = ctx.offrating[1], def = ctx.defrating[1];
    ASSERT_GT(off, 0);
    ASSERT_GT(def, 0);
    STAT_attachseason(STATMODE_SEASON);
    struct Case {
        int week;
        int16_t off, def;
        int16_t homeoff;
    };
    // The visitors play at half strength up to week 16, at zero from 17 to 19 and in full from 20,
    // while the home side never changes. Each limit is tested from both sides. Halves are cut
    // down: 75 would become 37.
    const Case cases[] = {
        {0, int16_t(off / 2), int16_t(def / 2), ctx.offrating[0]},
        {16, int16_t(off / 2), int16_t(def / 2), ctx.offrating[0]},
        {17, 0, 0, ctx.offrating[0]},
        {19, 0, 0, ctx.offrating[0]},
        {20, off, def, ctx.offrating[0]},
        {21, off, def, ctx.offrating[0]},
    };
    for (const Case& c : cases) {
        SeasonRecord.week = uint8_t(c.week);
        fresh();
        EXPECT_EQ(ctx.offrating[1], c.off) << c.week;
        EXPECT_EQ(ctx.defrating[1], c.def) << c.week;
        EXPECT_EQ(ctx.offrating[0], c.homeoff) << c.week;
    }
}

TEST_F(SimGame, PeriodEnds)
{
    // points0 and points1 belong to the running period, earlier0 and earlier1 to the finished
    // ones, and the sums decide: 3 + 10 against 0 + 10 ends the game after four quarters, 3 + 10
    // on both sides leads to overtime.
    struct Case {
        const char* name;
        int period;
        int32_t clock;
        int16_t points0, points1, earlier0, earlier1;
        bool playoff;
        bool leaves;
        int step;      // phase step after
        int period2;
    };
    const Case cases[] = {
        {"first quarter runs on", 1, 1, 0, 0, 0, 0, false, false, 1, 1},
        {"first quarter ends, play goes on", 1, 0, 7, 0, 0, 0, false, false, 2, 2},
        {"half time", 2, 0, 0, 3, 7, 0, false, true, 3, 3},
        {"fourth quarter decides", 4, 0, 3, 0, 10, 10, false, true, 6, 5},
        {"tied after four: overtime", 4, 0, 3, 3, 10, 10, false, true, 7, 5},
        {"overtime field goal ends it", 5, 500, 3, 0, 13, 13, false, true, 9, 6},
        {"overtime safety ends it", 5, 500, 0, 2, 13, 13, false, true, 9, 6},
        {"regular-season overtime ends tied", 5, 0, 0, 0, 13, 13, false, true, 9, 6},
        {"play-off overtime goes on", 5, 0, 0, 0, 13, 13, true, true, 7, 5},
        {"overtime runs while level", 5, 400, 0, 0, 13, 13, true, false, 8, 5},
    };
    for (const Case& c : cases) {
        // The play-off rule needs a valid season record as well as a late week; the other cases
        // have neither.
        SeasonRecord.magic = c.playoff ? SEASON_MAGIC : 0;
        SeasonRecord.week = c.playoff ? 18 : 3;
        fresh();
        ctx.period = int16_t(c.period);
        // Half time takes step 3, so periods 1 and 2 have their own number and 3 and 4 are one
        // higher. Overtime in progress is step 8; 7 leads into it and 9 follows it.
        ctx.phasestep = uint16_t(c.period == 5 ? 8 : c.period <= 2 ? c.period : c.period + 1);
        ctx.clock = c.clock;
        ctx.kind = SIM_PASS;
        ctx.periodpoints[0] = c.points0;
        ctx.periodpoints[1] = c.points1;
        ctx.earlierpoints[0] = c.earlier0;
        ctx.earlierpoints[1] = c.earlier1;
        // True means that the running phase is left. The change from the first to the second
        // quarter raises step and period but returns false, as play goes straight on.
        EXPECT_EQ(AISTAT_endperiod(ctx), c.leaves) << c.name;
        EXPECT_EQ(ctx.phasestep, c.step) << c.name;
        EXPECT_EQ(ctx.period, c.period2) << c.name;
    }
    // The points of a finished period go to its bytes.
    fresh();
    ctx.period = 3;
    ctx.phasestep = 4;
    ctx.clock = 0;
    ctx.kind = SIM_RUN;
    ctx.periodpoints[0] = 10;
    ctx.periodpoints[1] = 6;
    ctx.earlierpoints[0] = 3;
    AISTAT_endperiod(ctx);
    // Two bytes for each period, side 0 first: period 3 starts at (3 - 1) * 2 = 4.
    EXPECT_EQ(scores[4], 10);
    EXPECT_EQ(scores[5], 6);
    // The 3 points from before plus the 10 of this period; the period's own count restarts at 0.
    EXPECT_EQ(ctx.earlierpoints[0], 13);
    EXPECT_EQ(ctx.periodpoints[0], 0);
    EXPECT_EQ(ctx.clock, 900);
    // A try or a pending return is played before the period ends.
    for (uint16_t kind : {SIM_XPT, SIM_KICKRETURN, SIM_PUNTRETURN, SIM_INTRETURN}) {
        fresh();
        ctx.clock = 0;
        ctx.kind = kind;
        EXPECT_FALSE(AISTAT_endperiod(ctx));
        EXPECT_EQ(ctx.phasestep, 1);
    }
}

TEST_F(SimGame, PlayoffOvertimeOfSidesThatCannotScoreEnds)
{
    // A level play-off overtime is followed by another, and without players neither side can
    // score, so the limit on plays has to end this game.
    SeasonRecord.magic = SEASON_MAGIC;
    SeasonRecord.week = WEEK_DIVISIONAL;
    for (int side = 0; side < 2; side++)
        for (uint16_t& id : TEAM_data(side)->ids)
            id = PLAYERID_NONE;
    // Has to follow the emptying of the rosters, as it builds the pick tables from them.
    fresh();
    AISTAT_playgame(ctx);
    EXPECT_EQ(AISTAT_phasecode(ctx), SIMPHASE_OVER);
    EXPECT_LE(ctx.plays, SIM_PLAYLIMIT);
}

// Whole games: the score is the sum of the period bytes, overtime decides, and stream 0 after a
// game is a function of the seed alone.
TEST_F(SimGame, WholeGames)
{
    uint32_t state[2] = {};
    for (int run = 0; run < 2; run++) {
        reseed(99);
        // Teams and statistics are set up again so that both runs start from the same state as
        // well as the same seed.
        GAME_setupteams(13, 3, 1);
        STAT_clearplayers();
        fresh();
        AISTAT_playgame(ctx);
        state[run] = RandStreams[0];
        int total[2] = {};
        // Four quarters and overtime, matching the ten bytes of `scores`.
        for (int p = 0; p < 5; p++)
            for (int side = 0; side < 2; side++)
                total[side] += scores[p * 2 + side];
        EXPECT_EQ(total[0], AISTAT_score(ctx, 0));
        EXPECT_EQ(total[1], AISTAT_score(ctx, 1));
    }
    EXPECT_EQ(state[0], state[1]);
}

// The spread of simulated games lies in the bands of real football: per team and game 10-35 points
// and 200-450 yards on average.
TEST_F(SimGame, ThreeHundredGamesLookLikeFootball)
{
    const uint16_t pairs[][2] = {{13, 3}, {0, 1}, {7, 22}, {30, 12}, {5, 18}, {9, 26}};
    double points = 0, yards = 0, rushing = 0;
    int games = 0, ties = 0;
    // The streams are not reseeded between games, so the fifty games of each pairing differ, while
    // the seed from SetUp keeps the whole run repeatable.
    for (int g = 0; g < 300; g++) {
        const uint16_t* pair = pairs[g % 6];
        GAME_setupteams(pair[0], pair[1], 1);
        TEAM_clearplayerstate();
        STAT_clearplayers();
        fresh();
        AISTAT_playgame(ctx);
        for (int side = 0; side < 2; side++) {
            points += AISTAT_score(ctx, side);
            yards += ctx.passyards[side] + ctx.rushyards[side];
            rushing += ctx.rushyards[side];
        }
        ties += AISTAT_score(ctx, 0) == AISTAT_score(ctx, 1);
        games++;
    }
    // Each game counts for two teams, so 300 games make 600 samples: 12000 points would be a mean
    // of 20.
    double meanpoints = points / (2 * games), meanyards = yards / (2 * games);
    std::printf("simulated: %.1f points and %.1f yards per team and game (%.0f %% on the ground), %d ties in %d games\n",
                meanpoints, meanyards, 100 * rushing / yards, ties, games);
    EXPECT_GE(meanpoints, 10);
    EXPECT_LE(meanpoints, 35);
    EXPECT_GE(meanyards, 200);
    EXPECT_LE(meanyards, 450);
}

}  // namespace
