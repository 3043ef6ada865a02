// Head coaches in a franchise over the built league: a whole season judged week by week, the job
// security and rating changes of constructed weeks, warnings and firings by band and week, new
// computer coaches and the owner's comment rows.
#include "modes/coaches.h"

#include "menus/playweek.h"
#include "modes/franchise.h"
#include "modes/news.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"
#include "modes/seasonweek.h"
#include "modes/standings.h"

#include "league_fixture.h"

#include "league/gameteams.h"
#include "league/rosterdb.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture for a franchise with two human coaches: entry 0 of the coach table holds team 3 and
// entry 1 team 20. The tests shape a week by writing straight into the live franchise record and
// SeasonRecord, call a COACH_ function, and read the outcome back from the same two records and
// the news store.
class Coaches : public LeagueTest {
protected:
    Coaches() : LeagueTest({.prefix = "tolvar-coaches-", .settings = true, .season = true, .arena = {0, 32u << 20, 2048, 8}}) {}
    void SetUp() override
    {
        // A fatal failure inside a called function only leaves that function, so the macro is
        // needed to stop here before the franchise is started on a broken league.
        ASSERT_NO_FATAL_FAILURE(LeagueTest::SetUp());
        FRANDRV_start(humans, 2);
        FRANDRV_beginseason();
        r = FRAN_get();
        ASSERT_NE(r, nullptr);
        // The hub's store of league news, which leaving the off-season freed.
        NEWS_create(320);
    }
    void TearDown() override
    {
        // The simulation counters, the pane, the news store and SeasonRecord outlive a test
        // object, so they are put back here even when a test ended early on a failed assertion.
        setsimweeksleft(0);
        setsimstop(0);
        closeplayweek();
        NEWS_free();
        FRANDRV_stop();
        SEAS_flushplayers();
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        LeagueTest::TearDown();
    }
    // Empties a week of the schedule; games are then put in with game().
    static void clearweek(int week)
    {
        // SLOT_NONE on both sides marks a slot as holding no game, so a cleared week leaves every
        // team idle.
        for (ScheduleEntry& e : SeasonRecord.schedule[week])
            e = {SLOT_NONE, SLOT_NONE, 0, 0, 0, 0};
    }
    static void game(int week, int g, int home, int away, int s1, int s2)
    {
        // Teams and scores are narrowed to a byte. A score of -1 would turn into 255, so callers
        // that use a negative score for "no game" must test for it before calling.
        SeasonRecord.schedule[week][g] = {uint8_t(home), uint8_t(away), uint8_t(s1), uint8_t(s2), GAME_COUNTED, 0};
    }
    // Coach 0 back on his team with no fired or left bits and no news.
    void resetweek()
    {
        NEWS_clearall();
        r->fired = r->left = 0;
        // A case that fired coach 0 took away both his team and the team's user flag; the two are
        // restored together so that the next case starts with two human coaches again.
        r->coaches[0].team = humans[0];
        SEAS_setuserteam(humans[0], 1);
        // The entries are one byte wide, so memset gives each team 100, far above the warning and
        // firing bands.
        std::memset(r->security, 100, sizeof r->security);
    }
    static int newsof(int t, int type)
    {
        int n = 0;
        // With no store the count is -1, so a test expecting zero items fails instead of passing
        // for want of news.
        if (!NEWS_getstore())
            return -1;
        for (const NewsItem& item : NEWS_getstore()->teams[t].items)
            n += item.type == type;
        return n;
    }
    // The index is also the coach's entry: humans[c] is the team that r->coaches[c] starts on.
    const uint8_t humans[2] = {3, 20};
    FranchiseRec* r = nullptr;
};

TEST_F(Coaches, StartingSecurityByRank)
{
    // The calls are repeated because the result is only known to lie in a range. The best rank
    // gets the lower start, 20 to 25, and the worst rank 35 to 40.
    for (int i = 0; i < 60; i++) {
        int best = COACH_startsecurity(0), worst = COACH_startsecurity(30);
        EXPECT_GE(best, 20);
        EXPECT_LE(best, 25);
        EXPECT_GE(worst, 35);
        EXPECT_LE(worst, 40);
    }
}

// Three seasons to the all-star week (the later two on generated schedules): values stay in their
// ranges, the human coaches' season and career records follow their teams' standings, and only
// season 0's play-offs leave job security alone.
TEST_F(Coaches, SeasonsJudgedWeekByWeek)
{
    for (int season = 0; season < 3; season++) {
        SCOPED_TRACE("season " + std::to_string(season));
        if (season > 0) {
            // Season counts must be zero before the snapshot below, since the later checks compare
            // them directly with the standings of a single season.
            COACH_clearseason();
            r->season = int8_t(season);
            ScheduleEntry before[SEASON_REGULARWEEKS][WEEK_GAMESLOTS];
            // The old schedule is kept to prove that the generator replaced it; replaying the same
            // games would otherwise go unnoticed.
            std::memcpy(before, SeasonRecord.schedule, sizeof before);
            SEAS_generateschedule(0, season);
            ASSERT_EQ(SeasonRecord.week, 0);
            ASSERT_NE(std::memcmp(before, SeasonRecord.schedule, sizeof before), 0) << "no new schedule";
        }
        CoachEntry start[2];
        for (int c = 0; c < 2; c++) {
            // A start of 200 keeps both human coaches well clear of the firing band, so they still
            // hold their teams when the regular season is checked.
            r->security[humans[c]] = 200;
            start[c] = r->coaches[c];
            ASSERT_EQ(start[c].seasonwins + start[c].seasonlosses + start[c].seasonties, 0);
        }
        uint8_t security[FRAN_TEAMS] = {};
        while (SeasonRecord.week < WEEK_ALLSTARS) {
            int week = SeasonRecord.week;
            // Taken before the first play-off week is played, so the comparison after the loop
            // shows play-off changes only.
            if (week == WEEK_WILDCARD)
                std::memcpy(security, r->security, sizeof security);
            SEASDRV_week();
            // The loop ends only by the week moving on, so a week that fails to advance must abort
            // the test or it would run forever.
            ASSERT_NE(SeasonRecord.week, week) << "the season stopped";
            for (int t = 0; t < FRAN_TEAMS; t++) {
                ASSERT_GE(r->security[t], 2);
                ASSERT_LE(r->security[t], 229);
                ASSERT_GE(r->rating[t], 2);
            }
            for (int c = 0; c < 2; c++) {
                // A coach without a team has no index into the rating table and is skipped.
                if (r->coaches[c].team != FRAN_NOCOACH) {
                    EXPECT_EQ(r->coaches[c].rating, r->rating[r->coaches[c].team]) << "the entry's copy";
                }
            }
            // The records are compared once, right after the last regular week, when the standings
            // hold the full regular season.
            if (week != SEASON_REGULARWEEKS - 1)
                continue;
            for (int c = 0; c < 2; c++) {
                const CoachEntry& e = r->coaches[c];
                ASSERT_EQ(e.team, humans[c]);
                const StandingRec& s = SeasonRecord.standings[e.team];
                EXPECT_EQ(e.seasonwins, s.wins);
                EXPECT_EQ(e.seasonlosses, s.losses);
                EXPECT_EQ(e.seasonties, s.ties);
                // Career totals are checked as growth over the snapshot, because a coach may carry
                // totals from earlier seasons.
                EXPECT_EQ(int(e.careerwins), int(start[c].careerwins) + s.wins);
                EXPECT_EQ(int(e.careerlosses), int(start[c].careerlosses) + s.losses);
                EXPECT_EQ(e.careerties, start[c].careerties + s.ties);
                EXPECT_EQ(int(e.pointsfor), int(start[c].pointsfor) + int(s.pointsfor));
                EXPECT_EQ(int(e.pointsagainst), int(start[c].pointsagainst) + int(s.pointsagainst));
                int status = SEAS_divisionrank(e.team);
                // Division ranks 0 to 2 count as a play-off season; a negative rank or one above 2
                // does not.
                EXPECT_EQ(e.playoffs, start[c].playoffs + (status >= 0 && status <= 2));
                // Wins must exceed losses, so an even record adds no winning season.
                EXPECT_EQ(e.winningseasons, start[c].winningseasons + (s.losses < s.wins));
                EXPECT_GE(e.commentrow, 11);
                EXPECT_LE(e.commentrow, 13);
            }
        }
        bool same = std::memcmp(security, r->security, sizeof security) == 0;
        if (season == 0)
            EXPECT_TRUE(same) << "season 0: play-offs move nobody";
        else
            EXPECT_FALSE(same) << "play-off results move job security";
    }
}

// Job security of a constructed week: streaks double, a tie is a home win, a team at 4 stays,
// play-off changes follow the season index.
TEST_F(Coaches, SecurityChangesOfAWeek)
{
    struct Case {
        const char* name;
        int season, week;
        // A negative first score means the teams did not meet last week, which leaves no streak to
        // double.
        int lastweek[2];   // scores of last week's game between the same two teams (home, away)
        int scores[2];
        int start[2];      // security of home and away before
        int after[2];
    };
    // A regular-season result moves security by 2, or by 4 when it repeats last week's: 100
    // becomes 104 or 96. Values stop at 229, so a win there adds nothing. In the play-offs of
    // season 5 the loser drops 10 and the winner gains 7, while the final of season 6 gives its
    // winner 24.
    const Case cases[] = {
        {"win after win, loss after loss", 0, 5, {20, 10}, {21, 3}, {100, 100}, {104, 96}},
        {"win after loss", 0, 5, {10, 20}, {21, 3}, {100, 100}, {102, 98}},
        {"tie: home win, away loss", 0, 5, {-1, -1}, {7, 7}, {100, 100}, {102, 98}},
        {"week 0 has no streak", 0, 0, {-1, -1}, {21, 3}, {100, 100}, {102, 98}},
        {"team at 4 is not moved", 0, 5, {-1, -1}, {3, 21}, {4, 100}, {4, 102}},
        {"clamped", 0, 5, {-1, -1}, {21, 3}, {229, 6}, {229, 4}},
        {"play-offs of season 0", 0, 18, {-1, -1}, {21, 3}, {100, 100}, {100, 100}},
        {"play-offs of season 5", 5, 18, {-1, -1}, {3, 21}, {100, 100}, {90, 107}},
        {"final of season 6", 6, 20, {-1, -1}, {21, 3}, {100, 100}, {124, 90}},
    };
    const int home = 7, away = 24;
    for (const Case& c : cases) {
        r->season = int8_t(c.season);
        std::memset(r->security, 100, sizeof r->security);
        r->security[home] = uint8_t(c.start[0]);
        r->security[away] = uint8_t(c.start[1]);
        clearweek(c.week);
        // Week 0 has no week before it, and the index would be -1. For other weeks, old games must
        // go or they could form a streak.
        if (c.week > 0)
            clearweek(c.week - 1);
        if (c.lastweek[0] >= 0)
            game(c.week - 1, 0, home, away, c.lastweek[0], c.lastweek[1]);
        // Slot 3 differs from last week's slot 0, so a streak is found only if the earlier game is
        // looked up by team and not by slot.
        game(c.week, 3, home, away, c.scores[0], c.scores[1]);
        COACH_weekly(c.week);
        EXPECT_EQ(r->security[home], c.after[0]) << c.name;
        EXPECT_EQ(r->security[away], c.after[1]) << c.name;
        EXPECT_EQ(r->security[0], 100) << c.name << ": a team without a game";
    }
}

TEST_F(Coaches, RatingsOfAWeek)
{
    // The list holds team numbers in rank order, best first, so values[0] and values[30] are the
    // two ends. The numbers are copied out before the list is freed.
    PlayerList* list = SEAS_ratinglist(12);
    const int best = list->values[0], worst = list->values[30];
    const int a = list->values[10], b = list->values[11];
    ASSERT_EQ(SEAS_listrank(list, best), 0);
    ASSERT_EQ(SEAS_listrank(list, worst), 30);
    PLIST_free(list);
    r->season = 1;
    std::memset(r->rating, 100, sizeof r->rating);
    clearweek(4);
    game(4, 0, best, worst, 10, 20);
    game(4, 1, a, b, 14, 14);
    // A home win adds at least 2, and 254 + 2 = 256 no longer fits a byte; the result has to stop
    // at 255 instead of wrapping to 0.
    r->rating[a] = 254;
    COACH_weekly(4);
    EXPECT_EQ(r->rating[worst], 100 + 2 + 4) << "the worst team's win gets the bonus of 4";
    EXPECT_EQ(r->rating[best], 98);
    EXPECT_EQ(r->rating[a], 255) << "a tie is a home win, clamped";
    EXPECT_EQ(r->rating[b], 98);
    // Week 21: a losing record costs 3.
    SeasonRecord.standings[5] = StandingRec{};
    SeasonRecord.standings[5].wins = 4;
    SeasonRecord.standings[5].losses = 12;
    SeasonRecord.standings[6] = StandingRec{};
    SeasonRecord.standings[6].wins = 8;
    SeasonRecord.standings[6].losses = 8;
    // Starting at 4 tests the floor too: 4 - 3 = 1 is raised to 2 for the 4-12 team, while the 8-8
    // team keeps its 4.
    r->rating[5] = r->rating[6] = 4;
    COACH_weekly(WEEK_ALLSTARS);
    EXPECT_EQ(r->rating[5], 2);
    EXPECT_EQ(r->rating[6], 4);
}

// Warnings and firings by band and week, on weeks without games.
TEST_F(Coaches, WarningsAndFirings)
{
    struct Case {
        const char* name;
        int week;
        bool human;
        int security;
        bool warned, fired;
    };
    // Below 5 a human coach is fired in each week tried here, but a computer coach is only warned
    // until the final. From 5 to 14 either is warned, and 15 brings no news.
    const Case cases[] = {
        {"human below 5 in week 3", 3, true, 4, false, true},
        {"human below 5 in week 14", 14, true, 2, false, true},
        {"human below 5 in the final", 20, true, 3, false, true},
        {"computer below 5 in week 14", 14, false, 4, true, false},
        {"computer below 5 in week 19", 19, false, 2, true, false},
        {"computer below 5 in the final", 20, false, 4, false, true},
        {"computer warned band", 9, false, 14, true, false},
        {"human warned band", 9, true, 5, true, false},
        {"watched", 9, false, 15, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetweek();
        const int t = c.human ? humans[0] : 11;
        r->security[t] = uint8_t(c.security);
        // Without a game the week leaves security as set, so each case is judged in exactly the
        // band it names.
        clearweek(c.week);
        // Weeks left to simulate stand for a multi-week run in progress, which a firing is
        // expected to stop.
        setsimweeksleft(3);
        setsimstop(0);
        COACH_weekly(c.week);
        EXPECT_EQ(newsof(t, NEWS_WARNING), c.warned ? 1 : 0);
        EXPECT_EQ(newsof(t, NEWS_FIRED), c.fired ? 1 : 0);
        // Copied to an unsigned 32-bit value first, so the shift below picks out the team's bit
        // without sign trouble.
        uint32_t fired = r->fired;
        EXPECT_EQ(bool(fired >> t & 1), c.fired);
        EXPECT_EQ(getsimstop(), c.fired ? 1 : 0) << "a multi-week simulation stops after a firing";
        if (c.human) {
            EXPECT_EQ(r->coaches[0].team, c.fired ? FRAN_NOCOACH : t);
            EXPECT_EQ(SeasonRecord.userflags[t], c.fired ? 0 : 1);
            EXPECT_EQ(FRAN_numcoaches(), c.fired ? 1 : 2);
            EXPECT_EQ(r->coaches[0].commentrow, c.week <= 15 ? 8 : 3) << "no game this week";
        }
    }
}

// A firing is told in a box (the wait box closed around it) only while PLAY WEEK is the current pane.
TEST_F(Coaches, AFiringIsToldWhilePlayWeekIsTheCurrentPane)
{
    // Static, so that the lambdas below can write to it without capturing anything.
    static std::string log;
    const GameTeamServices saved = GameTeamHooks;
    GameTeamHooks.closewaitbox = [] { log += "c"; };
    GameTeamHooks.openwaitbox = [] { log += "o"; };
    struct Case {
        bool playweek, human;
        const char* told;
    };
    // The letters record the order of the calls: "co" means the wait box was closed first and
    // opened again afterwards.
    const Case cases[] = {{false, true, ""}, {false, false, ""}, {true, true, "co"}, {true, false, "co"}};
    for (const Case& c : cases) {
        resetweek();
        log.clear();
        if (c.playweek)
            openplayweek();
        else
            closeplayweek();
        const int t = c.human ? humans[0] : 11;
        // Called directly, so neither the week nor the security band decides; the news item is
        // expected whichever pane is open.
        COACH_fire(t);
        EXPECT_EQ(log, c.told) << (c.playweek ? "play week" : "another pane") << (c.human ? ", human" : ", computer");
        EXPECT_EQ(newsof(t, NEWS_FIRED), 1);
    }
    // The hooks are global, so they must be restored. The checks above are all non-fatal, so this
    // line is reached even if one fails.
    GameTeamHooks = saved;
}

TEST_F(Coaches, CommentRowsOfAHumanCoach)
{
    const int t = humans[0], other = 12;
    struct Case {
        int week, own, opp;   // own < 0: no game
        int security;
        // The rows that are acceptable; week 16 allows any of three, with or without a game.
        std::vector<int> rows;
    };
    // Security outranks the result: the same 7-21 loss in week 4 gives row 6 at 100, row 9 in the
    // warned band and row 10 below 5. Play-off weeks use rows of their own.
    const std::vector<Case> cases = {
        {4, 21, 7, 100, {5}},    {4, 7, 21, 100, {6}},    {4, 7, 7, 100, {7}},   {4, -1, 0, 100, {8}},
        {4, 7, 21, 12, {9}},     {4, 7, 21, 2, {10}},     {18, 7, 21, 12, {23}}, {18, 7, 21, 2, {24}},
        {17, 21, 7, 100, {15}},  {17, 7, 21, 100, {16}},  {19, 21, 7, 100, {19}}, {20, 7, 21, 100, {22}},
        {16, -1, 0, 100, {11, 12, 13}}, {16, 21, 7, 100, {11, 12, 13}}, {18, -1, 0, 100, {14}}, {20, -1, 0, 100, {3}},
    };
    for (const Case& c : cases) {
        resetweek();
        r->security[t] = uint8_t(c.security);
        clearweek(c.week);
        // With last week empty a loss costs 2 and not 4, so a start of 12 ends at 10, still in the
        // warned band.
        clearweek(c.week - 1);
        if (c.own >= 0)
            game(c.week, 0, t, other, c.own, c.opp);
        // The change of this week's result keeps the security in its band.
        COACH_weekly(c.week);
        int row = r->coaches[0].commentrow;
        EXPECT_NE(std::find(c.rows.begin(), c.rows.end(), row), c.rows.end()) << "week " << c.week << " got row " << row;
        EXPECT_LT(r->coaches[0].commentvariant, FRAN_commentrowsize(row));
    }
}

TEST_F(Coaches, NewComputerCoach)
{
    PlayerList* list = SEAS_ratinglist(12);
    const int bottom = list->values[30], top = list->values[0];
    ASSERT_GE(SEAS_listrank(list, bottom), 22);
    ASSERT_LT(SEAS_listrank(list, top), 10);
    PLIST_free(list);
    for (int i = 0; i < 40; i++) {
        // Reset in each round so that the limits below bound a single change and not a running
        // sum.
        r->rating[bottom] = 100;
        FRAN_setfiredbit(bottom);
        COACH_newcpucoach(bottom);
        EXPECT_GT(r->rating[bottom], 100) << "a bottom team's new coach never loses rating";
        // The limits are percentages of 255 in whole numbers: 14 * 255 / 100 is 35, so at most 135
        // here, and 9 * 255 / 100 is 22, so at least 78 for the top team.
        EXPECT_LE(r->rating[bottom], 100 + 14 * 255 / 100);
        uint32_t fired = r->fired;
        EXPECT_FALSE(fired >> bottom & 1);
        r->rating[top] = 100;
        COACH_newcpucoach(top);
        EXPECT_NE(r->rating[top], 100);
        EXPECT_GE(r->rating[top], 100 - 9 * 255 / 100);
    }
    // Replaced only in the regular season.
    FRAN_setleftbit(5);
    // The order matters: week 17 must leave the bit standing, because the call for week 16 then
    // needs it to show a replacement.
    COACH_replacefired(17);
    EXPECT_TRUE(uint32_t(r->left) >> 5 & 1);
    COACH_replacefired(16);
    EXPECT_FALSE(uint32_t(r->left) >> 5 & 1);
}

TEST_F(Coaches, HireReleaseAndDamagedComment)
{
    const int t = 27;
    COACH_release(humans[1]);
    EXPECT_EQ(r->coaches[1].team, FRAN_NOCOACH);
    EXPECT_TRUE(uint32_t(r->left) >> humans[1] & 1);
    EXPECT_EQ(SeasonRecord.userflags[humans[1]], 0);
    // Zero lies below the lowest rating of 2, so the 2 read after hiring must have been put there
    // by COACH_hire.
    r->coaches[1].rating = 0;
    COACH_hire(1, t);
    EXPECT_EQ(r->coaches[1].team, t);
    EXPECT_EQ(r->coaches[1].rating, 2);
    EXPECT_EQ(SeasonRecord.userflags[t], 1);
    EXPECT_FALSE(uint32_t(r->left) >> t & 1);
    EXPECT_EQ(FRAN_numcoaches(), 2);

    r->coaches[0].commentrow = 7;
    // A variant past the end of its row must be brought back into range while the valid row 7 is
    // kept.
    r->coaches[0].commentvariant = 200;
    int row = -1, variant = -1;
    ASSERT_TRUE(COACH_comment(0, &row, &variant));
    EXPECT_EQ(row, 7);
    EXPECT_LT(variant, FRAN_commentrowsize(7));
    // Here the row itself is out of range, so the check asks only that the variant fits whichever
    // row is returned.
    r->coaches[0].commentrow = 90;
    ASSERT_TRUE(COACH_comment(0, &row, &variant));
    EXPECT_LT(variant, FRAN_commentrowsize(row));

    // Clearing covers the whole coach table, so entries without a human coach are checked as well.
    COACH_clearseason();
    for (const CoachEntry& e : r->coaches)
        EXPECT_EQ(e.seasonwins + e.seasonlosses + e.seasonties, 0);
}

}  // namespace
