// Whole seasons driven week by week from the built roster file and fixed schedule, the standings'
// order and tie-breaks on small fixtures, and the season record's save block.
#include "modes/seasonrec.h"
#include "modes/seasonweek.h"
#include "modes/standings.h"
#include "modes/seasondriver.h"
#include "modes/modes.h"
#include "menus/fantasy.h"

#include "league_fixture.h"

#include "engine/archive_fixture.h"
#include "frontend/usersettings.h"
#include "league/injuries.h"
#include "league/players.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "league/roster_fixture.h"
#include "league/rosterdb.h"
#include "league/savefiles.h"
#include "league/seasonstats.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

class Season : public LeagueTest {
protected:
    Season() : LeagueTest({.prefix = "tolvar-season-", .settings = true, .season = true, .arena = {0, 24u << 20, 2048, 8}}) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LeagueTest::SetUp());
    }
    void TearDown() override
    {
        SEAS_flushplayers();
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        std::memset(FantasyRecord, 0, sizeof FantasyRecord);
        LeagueTest::TearDown();
    }

    static int seedslot(int conference, int n) { return SeasonRecord.seeds[(conference == 1 ? 0 : 6) + n - 1].slot; }
};

TEST_F(Season, KindTwoRunsToItsChampion)
{
    SEASDRV_start(2);
    ASSERT_TRUE(SEAS_active());
    int regular = 0;
    for (int w = 0; w < SEASON_REGULARWEEKS; w++)
        for (const ScheduleEntry& e : SeasonRecord.schedule[w])
            regular += e.team1 != SLOT_NONE;
    ASSERT_EQ(regular, 248) << "the fixed schedule was not read";
    SEASDRV_runto(WEEK_FINAL);
    ASSERT_EQ(SeasonRecord.week, WEEK_FINAL);
    for (int w = 0; w < SEASON_REGULARWEEKS; w++)
        for (const ScheduleEntry& e : SeasonRecord.schedule[w])
            if (e.team1 != SLOT_NONE) {
                EXPECT_EQ(GAME_status(e), GAME_COUNTED) << "week " << w;
            }
    int wins = 0, losses = 0, pointsfor = 0, pointsagainst = 0;
    for (int s = 0; s < SEASON_SLOTS; s++) {
        const StandingRec& r = SeasonRecord.standings[s];
        EXPECT_EQ(r.wins + r.losses + r.ties, 16) << s;
        wins += r.wins;
        losses += r.losses;
        pointsfor += r.pointsfor;
        pointsagainst += r.pointsagainst;
    }
    EXPECT_EQ(wins, losses);
    EXPECT_EQ(pointsfor, pointsagainst);
    for (int conference : {1, 0}) {
        std::set<int> divisions;
        for (int n = 1; n <= 3; n++) {
            int leader = seedslot(conference, n);
            ASSERT_LT(leader, SEASON_SLOTS);
            EXPECT_EQ(SEAS_slotconference(leader), conference);
            divisions.insert(SEAS_slotdivision(leader));
            for (int s = 0; s < SEASON_SLOTS; s++)
                if (s != leader && SEAS_slotconference(s) == conference && SEAS_slotdivision(s) == SEAS_slotdivision(leader)) {
                    EXPECT_NE(SEAS_comparestanding(leader, s), s) << "a division leader ranks below " << s;
                }
        }
        EXPECT_EQ(divisions.size(), 3u);
        std::set<int> seeded;
        for (int n = 1; n <= 6; n++)
            seeded.insert(seedslot(conference, n));
        EXPECT_EQ(seeded.size(), 6u);
        for (int n = 4; n <= 6; n++)
            for (int s = 0; s < SEASON_SLOTS; s++)
                if (SEAS_slotconference(s) == conference && !seeded.count(s)) {
                    EXPECT_NE(SEAS_comparestanding(seedslot(conference, n), s), s) << "wild card below " << s;
                }
    }
    // The bracket: wild cards, seed 1 against the lowest remaining seed, winners onwards.
    const auto& wildcard = SeasonRecord.schedule[WEEK_WILDCARD];
    const auto& divisional = SeasonRecord.schedule[WEEK_DIVISIONAL];
    for (int conference : {1, 0}) {
        int base = conference == 1 ? 0 : 2;
        EXPECT_EQ(wildcard[base].team1, seedslot(conference, 3));
        EXPECT_EQ(wildcard[base].team2, seedslot(conference, 6));
        EXPECT_EQ(wildcard[base + 1].team1, seedslot(conference, 4));
        int w0 = SEAS_winner(wildcard[base]), w1 = SEAS_winner(wildcard[base + 1]);
        int lowest = w0 == seedslot(conference, 6) ? w0 : w1;
        EXPECT_EQ(divisional[base].team1, seedslot(conference, 1));
        EXPECT_EQ(divisional[base].team2, lowest);
        EXPECT_EQ(divisional[base + 1].team1, seedslot(conference, 2));
        std::set<int> finalists{SeasonRecord.schedule[WEEK_CONFFINALS][conference == 1 ? 0 : 1].team1,
                                SeasonRecord.schedule[WEEK_CONFFINALS][conference == 1 ? 0 : 1].team2};
        EXPECT_EQ(finalists, (std::set<int>{SEAS_winner(divisional[base]), SEAS_winner(divisional[base + 1])}));
    }
    const ScheduleEntry& final = SeasonRecord.schedule[WEEK_FINAL][0];
    EXPECT_EQ(final.team1, SEAS_winner(SeasonRecord.schedule[WEEK_CONFFINALS][1]));
    EXPECT_EQ(final.team2, SEAS_winner(SeasonRecord.schedule[WEEK_CONFFINALS][0]));
    SEASDRV_week();
    EXPECT_EQ(SeasonRecord.week, WEEK_FINAL) << "a kind-2 season ends with the final";
    EXPECT_EQ(GAME_status(SeasonRecord.schedule[WEEK_FINAL][0]), GAME_COUNTED);
    EXPECT_NE(final.score1, final.score2) << "the final has a winner";
}

// Season after season in one run (as the benchmark plays them): what a season takes from the arena
// goes back when its players are flushed, so the arena holds after each season what it held before
// the first.
TEST_F(Season, ArenaUseIsTheSameAfterEachFlushedSeason)
{
    const uint32_t before = MEM_stats().usedbytes;
    uint32_t used[3] = {};
    for (uint32_t& u : used) {
        SEASDRV_start(2);
        SEASDRV_runto(WEEK_FINAL);
        SEASDRV_week();
        SEAS_flushplayers();
        MemStats stats = MEM_stats();
        ASSERT_TRUE(stats.consistent);
        u = stats.usedbytes;
    }
    EXPECT_EQ(used[0], before);
    EXPECT_EQ(used[1], before);
    EXPECT_EQ(used[2], before);
}

TEST_F(Season, KindZeroEndsWithTheAllStarGame)
{
    SEASDRV_start(0);
    SEASDRV_runto(WEEK_ALLSTARS);
    ASSERT_EQ(SeasonRecord.week, WEEK_ALLSTARS);
    const ScheduleEntry& game = SeasonRecord.schedule[WEEK_ALLSTARS][0];
    EXPECT_EQ(game.team1, ALLSTAR_TEAM1);
    EXPECT_EQ(game.team2, ALLSTAR_TEAM0);
    for (int team : {ALLSTAR_TEAM0, ALLSTAR_TEAM1}) {
        std::string name = TEAM_name(team);
        EXPECT_NE(name.find("ALL-STARS"), std::string::npos) << name;
    }
    for (int i = 0; i < 3; i++) {
        SEASDRV_week();
        EXPECT_EQ(SeasonRecord.week, WEEK_ALLSTARS);
    }
    EXPECT_EQ(GAME_status(game), GAME_COUNTED);
}

// A season's save takes its default name from the week, with "CUST" when a league slot holds a
// custom team.
TEST_F(Season, DefaultSaveNameTellsACustomSeason)
{
    SEASDRV_start(2);
    SEASDRV_runto(4);
    char name[64];
    SAVE_defaultname(name, sizeof name, SAVEKIND_SEASON);
    EXPECT_STREQ(name, "TLVR2K WK 5.SEA0");
    SeasonRecord.slots[7] = uint8_t(ROST_teamcount());
    SAVE_defaultname(name, sizeof name, SAVEKIND_SEASON);
    EXPECT_STREQ(name, "TLVR2K CUST WK 5.SEA0");
}

// A new season and a resumed one switch injuries on or off as the settings say.
TEST_F(Season, InjuriesFollowTheSettings)
{
    for (uint8_t on : {0, 1}) {
        SEASDRV_start(2);
        usersettings[USET_INJURIES] = on;
        SEAS_new(0);
        EXPECT_EQ(INJ_enabled(), on == 1);
        SEAS_save();
        usersettings[USET_INJURIES] = uint8_t(1 - on);
        SEAS_load();
        SEAS_begin(true);
        EXPECT_EQ(INJ_enabled(), on == 0);
    }
    usersettings[USET_INJURIES] = 1;
}

TEST_F(Season, SavedAndLoadedAtWeekNine)
{
    SEASDRV_start(2);
    SEASDRV_runto(9);
    // Half-shown games go back to unplayed; counted ones stay.
    GAME_setstatus(SeasonRecord.schedule[9][0], 4);
    SeasonRecord.schedule[9][0].score1 = 7;
    const ScheduleEntry half = SeasonRecord.schedule[9][0];
    const ScheduleEntry counted = SeasonRecord.schedule[8][0];
    SEAS_save();
    SeasonRec saved = SeasonRecord;
    std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
    ASSERT_TRUE(SEAS_load());
    EXPECT_EQ(SeasonRecord.loadmarker, 'N');
    SeasonRecord.loadmarker = saved.loadmarker;
    EXPECT_EQ(GAME_status(SeasonRecord.schedule[9][0]), GAME_UNPLAYED);
    EXPECT_EQ(SeasonRecord.schedule[9][0].score1, 0);
    EXPECT_EQ(GAME_kickoffslot(SeasonRecord.schedule[9][0]), GAME_kickoffslot(half));
    EXPECT_EQ(GAME_status(SeasonRecord.schedule[8][0]), GAME_COUNTED);
    EXPECT_EQ(SeasonRecord.schedule[8][0].score1, counted.score1);
    SeasonRecord.schedule[9][0] = half;
    EXPECT_EQ(std::memcmp(&SeasonRecord, &saved, sizeof saved), 0);
}

// A season saved at week 9 and resumed from its blocks, with stream 0 seeded as the uninterrupted
// run seeds it there, ends with the same season record.
TEST_F(Season, ResumedRunEndsLikeTheUninterruptedOne)
{
    auto reseed = [](uint32_t seed) {
        RAND_shutdown();
        RAND_fixseed(true, seed);
        RAND_init(2);
    };
    SEASDRV_start(0);
    SEASDRV_runto(9);
    SEAS_save();
    reseed(77);
    SEASDRV_runto(WEEK_ALLSTARS);
    SEASDRV_week();
    const SeasonRec straight = SeasonRecord;
    SEAS_flushplayers();

    reseed(11);
    SEASDRV_start(0);
    SEASDRV_runto(9);
    SEAS_save();
    SEAS_flushplayers();
    std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
    ASSERT_TRUE(SEAS_load());
    SEAS_begin(true);
    reseed(77);
    SEASDRV_runto(WEEK_ALLSTARS);
    SEASDRV_week();
    EXPECT_EQ(SeasonRecord.loadmarker, 0);
    EXPECT_EQ(std::memcmp(&SeasonRecord, &straight, sizeof straight), 0);
    int differ = 0;
    for (int w = 0; w < SEASON_WEEKS; w++)
        for (int g = 0; g < WEEK_GAMESLOTS; g++)
            differ += std::memcmp(&SeasonRecord.schedule[w][g], &straight.schedule[w][g], sizeof(ScheduleEntry)) != 0;
    EXPECT_EQ(differ, 0);
}

TEST_F(Season, DamagedRecordsAreRefused)
{
    SEASDRV_start(2);
    SEAS_save();
    const SeasonRec good = SeasonRecord;
    struct Case {
        const char* name;
        void (*damage)(SeasonRec&);
    };
    const Case cases[] = {
        {"week 22", [](SeasonRec& r) { r.week = 22; }},
        {"slot table entry 255", [](SeasonRec& r) { r.slots[4] = 255; }},
        {"schedule slot 31", [](SeasonRec& r) { r.schedule[3][2].team1 = 31; }},
        {"all-star team in week 5", [](SeasonRec& r) { r.schedule[5][0].team2 = ALLSTAR_TEAM0; }},
        {"seed slot 40", [](SeasonRec& r) { r.seeds[2].slot = 40; }},
        {"status 9", [](SeasonRec& r) { r.schedule[1][1].status = 0x19; }},
    };
    for (const Case& c : cases) {
        SeasonRec bad = good;
        c.damage(bad);
        ASSERT_TRUE(SAVE_writeblock(&bad, SAVE_seasonslot, "SEAS"));
        SeasonRecord = good;
        EXPECT_FALSE(SEAS_load()) << c.name;
        EXPECT_FALSE(SEAS_active()) << c.name;
    }
    SeasonRec allstars = good;
    allstars.schedule[WEEK_ALLSTARS][0] = {ALLSTAR_TEAM1, ALLSTAR_TEAM0, 0, 0, 0x10, 0};
    ASSERT_TRUE(SAVE_writeblock(&allstars, SAVE_seasonslot, "SEAS"));
    EXPECT_TRUE(SEAS_load());
    EXPECT_TRUE(SEAS_active());
}

// A fantasy league's record as a "SEAS" block: team count, week and its teams' league ids.
static std::vector<uint8_t> fantasyblock(int teams, int week, const int* ids)
{
    std::vector<uint8_t> block(SEASREC_SIZE, 0);
    block[0] = uint8_t(FANTASY_MAGIC), block[1] = uint8_t(FANTASY_MAGIC >> 8);
    block[FANREC_TEAMCOUNT] = uint8_t(teams);
    block[FANREC_WEEK] = uint8_t(week);
    for (int n = 0; n < teams && ids; n++)
        block[FANREC_TEAMIDS + 2 * n] = uint8_t(ids[n]), block[FANREC_TEAMIDS + 2 * n + 1] = uint8_t(ids[n] >> 8);
    return block;
}

// The fantasy league's calendar: regular weeks of half the teams, then the play-off rounds.
TEST_F(Season, FantasyLeagueWeeksAndRounds)
{
    SEASDRV_start(2);
    EXPECT_EQ(FAN_regularweeks(), -1) << "no league";
    EXPECT_EQ(FAN_playoffslot(0), 0);
    struct Case {
        int teams, regular;
        std::vector<int> games;   // by week from 0, the last repeated beyond
    };
    const Case cases[] = {
        {8, 6, {4, 4, 4, 4, 4, 4, 2, 1, 1}},
        {16, 10, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 4, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block = fantasyblock(c.teams, 0, nullptr);
        ASSERT_TRUE(SAVE_writeblock(block.data(), SAVE_seasonslot, "SEAS"));
        ASSERT_TRUE(SEAS_load());
        ASSERT_TRUE(FAN_active());
        EXPECT_FALSE(SEAS_active());
        EXPECT_EQ(FAN_teamcount(), c.teams);
        EXPECT_EQ(FAN_regularweeks(), c.regular);
        EXPECT_EQ(FAN_playoffteams(), c.regular);
        int total = 0;
        for (int w = 0; w < int(c.games.size()); w++) {
            EXPECT_EQ(FAN_playoffslot(w), c.games[w]) << c.teams << " teams, week " << w;
            total += w < int(c.games.size()) - 1 ? FAN_playoffslot(w) : 0;
        }
        EXPECT_EQ(total, c.teams == 8 ? 27 : 87) << "games of the whole league";
        EXPECT_EQ(FAN_playoffslot(255), 1);
        EXPECT_EQ(FAN_playoffslot(-1), c.teams / 2);
        ASSERT_NE(StatisticsHooks.fantasyplayoffs, nullptr);
        EXPECT_EQ(StatisticsHooks.fantasyplayoffs(), c.regular) << "the season statistics count the regular weeks";
    }
}

// While a fantasy league keeps the statistics, a week's games are its first entries and a slot
// names the league's team of that slot.
TEST_F(Season, FantasyLeagueWeekGamesAndTeamNames)
{
    SEASDRV_start(2);
    const int ids[8] = {12, 3, 27, 8, 0, 19, 30, 5};
    std::vector<uint8_t> block = fantasyblock(8, 6, ids);
    ASSERT_TRUE(SAVE_writeblock(block.data(), SAVE_seasonslot, "SEAS"));
    ASSERT_TRUE(SEAS_load());
    STAT_detachseason();
    STAT_attachseason(STATMODE_FANTASY);
    ASSERT_EQ(STAT_mode(), STATMODE_FANTASY);
    // Week 5 (regular) has four games; week 6 (the semi-finals) two, with the entries after them
    // still holding a regular week's teams; week 7 the final.
    for (int w = 5; w <= 7; w++)
        for (int g = 0; g < WEEK_GAMESLOTS; g++)
            SeasonRecord.schedule[w][g] = {uint8_t(g < 4 ? 2 * g : SLOT_NONE), uint8_t(g < 4 ? 2 * g + 1 : SLOT_NONE), 0, 0, 0, 0};
    EXPECT_EQ(SEAS_gamesinweek(5), 4);
    EXPECT_EQ(SEAS_gamesinweek(6), 2);
    EXPECT_EQ(SEAS_gamesinweek(7), 1);
    for (int n = 0; n < 8; n++)
        EXPECT_STREQ(TEAM_slotname(n), TEAM_name(ids[n])) << "slot " << n;
    EXPECT_STRNE(TEAM_slotname(1), TEAM_name(1));
    EXPECT_STREQ(TEAM_slotname(8), "") << "no ninth team";
    EXPECT_STREQ(TEAM_slotname(SLOT_NONE), "");
    // The default save name counts the league's weeks from 1.
    char name[64];
    SAVE_defaultname(name, sizeof name, SAVEKIND_FANTASY);
    EXPECT_EQ(std::string(name).rfind("TLVR2K WK 7.", 0), 0u) << name;
    STAT_detachseason();
}

// The week steps of a fantasy league play its week's games, half its teams' worth in the first
// entries, between its own teams, and the closed week counts them in the standings.
TEST_F(Season, FantasyLeagueWeekIsSimulated)
{
    SEASDRV_start(2);
    const int ids[16] = {12, 3, 27, 8, 0, 19, 30, 5, 21, 14, 9, 25, 1, 17, 28, 6};
    for (int teams : {8, 16}) {
        SCOPED_TRACE(std::to_string(teams) + " teams");
        std::vector<uint8_t> block = fantasyblock(teams, 0, ids);
        ASSERT_TRUE(SAVE_writeblock(block.data(), SAVE_seasonslot, "SEAS"));
        ASSERT_TRUE(SEAS_load());
        STAT_detachseason();
        STAT_attachseason(STATMODE_FANTASY);
        ASSERT_EQ(STAT_mode(), STATMODE_FANTASY);
        for (StandingRec& s : SeasonRecord.standings)
            s = StandingRec{};
        // Every entry of week 0 is waiting to be simulated; only the league's games may be taken.
        SeasonRecord.week = 0;
        for (int g = 0; g < WEEK_GAMESLOTS; g++)
            SeasonRecord.schedule[0][g] = {uint8_t(2 * g % teams), uint8_t((2 * g + 1) % teams), 0, 0, GAME_TOSIMULATE, 0};
        const int games = teams / 2;
        for (int step = 0; step < 6; step++)
            SEAS_simweek();
        // The last game simulated was played by the league's teams of its two slots.
        EXPECT_STREQ(TEAM_data(0)->header.name, TEAM_name(ids[teams - 2]));
        EXPECT_STREQ(TEAM_data(1)->header.name, TEAM_name(ids[teams - 1]));
        SEAS_closeweek();
        int points = 0;
        for (int g = 0; g < WEEK_GAMESLOTS; g++) {
            const ScheduleEntry& e = SeasonRecord.schedule[0][g];
            if (g < games) {
                EXPECT_EQ(GAME_status(e), GAME_COUNTED) << "game " << g;
                points += e.score1 + e.score2;
            } else {
                EXPECT_EQ(GAME_status(e), GAME_TOSIMULATE) << "entry " << g << " is past the week's games";
                EXPECT_EQ(e.score1 + e.score2, 0) << "entry " << g;
            }
        }
        EXPECT_GT(points, 0);
        for (int slot = 0; slot < SEASON_SLOTS; slot++) {
            const StandingRec& r = SeasonRecord.standings[slot];
            EXPECT_EQ(r.wins + r.losses + r.ties, slot < teams ? 1 : 0) << "slot " << slot;
        }
        STAT_detachseason();
    }
}

// A fantasy league whose team count or week its calendar cannot hold is refused, leaving no mode in use.
TEST_F(Season, DamagedFantasyRecordsAreRefused)
{
    SEASDRV_start(2);
    struct Case {
        int teams, week;
        bool taken;
    };
    const Case cases[] = {
        {8, 0, true},   {8, 7, true},   {8, 255, true}, {16, 12, true}, {8, 8, false},
        {16, 13, false}, {12, 0, false}, {0, 0, false}, {255, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block = fantasyblock(c.teams, c.week, nullptr);
        ASSERT_TRUE(SAVE_writeblock(block.data(), SAVE_seasonslot, "SEAS"));
        SeasonRecord.magic = SEASON_MAGIC;
        EXPECT_EQ(SEAS_load(), c.taken) << c.teams << " teams, week " << c.week;
        EXPECT_EQ(FAN_active(), c.taken) << c.teams << " teams, week " << c.week;
        EXPECT_FALSE(SEAS_active());
        EXPECT_EQ(FAN_teamcount(), c.taken ? c.teams : 0);
    }
}

// Small fixtures of counted games for the order and its tie-breaks.
class Standings : public Season {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Season::SetUp());
        SEASDRV_start(2);
        for (auto& week : SeasonRecord.schedule)
            for (ScheduleEntry& e : week)
                e = {SLOT_NONE, SLOT_NONE, 0, 0, 0, 0};
        for (StandingRec& s : SeasonRecord.standings)
            s = StandingRec{};
        game = 0;
    }
    // A counted game of week 0.. in the schedule and the standings.
    void play(int first, int second, int score1, int score2)
    {
        int week = game / WEEK_GAMESLOTS, g = game % WEEK_GAMESLOTS;
        game++;
        SeasonRecord.week = uint8_t(week);
        SeasonRecord.schedule[week][g] = {uint8_t(first), uint8_t(second), uint8_t(score1), uint8_t(score2), GAME_FINAL, 0};
        SEAS_closeweek();
        SeasonRecord.week = 0;
    }
    // Slots of a division (conference, division) of the league.
    static std::vector<int> division(int conference, int div)
    {
        std::vector<int> slots;
        for (int s = 0; s < SEASON_SLOTS; s++)
            if (SEAS_slotconference(s) == conference && SEAS_slotdivision(s) == div)
                slots.push_back(s);
        return slots;
    }
    int game = 0;
};

TEST_F(Standings, FewerGamesRankFirstWithoutTieBreak)
{
    std::vector<int> d = division(0, 0);
    play(d[0], d[1], 10, 3);      // d0 1-0
    play(d[2], d[3], 7, 7);       // d2 and d3 0-0-1
    play(d[2], d[4], 7, 7);       // d2 0-0-2: 2 points in 2 games
    EXPECT_EQ(SEAS_comparestanding(d[0], d[2]), d[0]) << "same points, fewer games";
    EXPECT_EQ(SEAS_comparestanding(d[3], d[1]), d[3]);
    EXPECT_EQ(SEAS_comparestanding(d[1], d[1]), -1);
    uint32_t draws = RAND_drawcount();
    int16_t list[] = {int16_t(d[2]), int16_t(d[1]), int16_t(d[0])};
    SEAS_sortteams(list, 3);
    EXPECT_EQ(list[0], d[0]);
    EXPECT_EQ(list[1], d[2]);
    EXPECT_EQ(list[2], d[1]);
    EXPECT_EQ(RAND_drawcount(), draws);
}

TEST_F(Standings, TieBreakSteps)
{
    std::vector<int> d = division(0, 1), e = division(0, 2), f = division(1, 0);
    // Head-to-head inside a division: d0 beat d1.
    play(d[0], d[1], 14, 7);
    play(d[1], d[2], 21, 0);
    play(d[2], d[0], 10, 3);
    // Three-way division tie: every team 1-1. d2 has the best division record after a further game
    // against d3 ... kept level in points by a loss outside the division for d2.
    play(d[2], d[3], 10, 0);
    play(e[0], d[2], 10, 0);
    play(d[0], e[1], 0, 3);
    play(d[1], e[2], 0, 3);
    int16_t pair[] = {int16_t(d[1]), int16_t(d[0])};
    EXPECT_EQ(SEAS_tiebreak(pair, 2), d[0]) << "head-to-head";
    // d0, d1, d2 are 1-2 overall; division records: d2 2-1, d0 1-1, d1 1-1 -> d2 wins step 2.
    int16_t three[] = {int16_t(d[0]), int16_t(d[1]), int16_t(d[2])};
    EXPECT_EQ(SEAS_tiebreak(three, 3), d[2]);
    // Teams that never met: 1000 each, all kept, decided later (net points: e1 beat d0 by 3).
    int16_t apart[] = {int16_t(e[3]), int16_t(f[0])};
    uint32_t draws = RAND_drawcount();
    uint32_t stream1 = RandStreams[1];
    int winner = SEAS_tiebreak(apart, 2);
    EXPECT_TRUE(winner == e[3] || winner == f[0]);
    EXPECT_EQ(RAND_drawcount(), draws) << "the last step draws on stream 1, not stream 0";
    EXPECT_NE(RandStreams[1], stream1) << "level on every step: drawn";
}

TEST_F(Standings, WildCardThatBeatAllOthersSurvivesAlone)
{
    std::vector<int> a = division(1, 0), b = division(1, 1), c = division(1, 2);
    play(a[1], b[1], 10, 0);
    play(a[1], c[1], 10, 0);
    play(b[1], c[1], 10, 0);
    play(c[1], a[2], 10, 0);   // c1 1-2, a1 2-0, b1 1-1
    play(b[1], a[3], 0, 10);   // b1 1-2
    play(a[1], a[4], 0, 10);   // a1 2-1
    play(a[1], a[0], 0, 10);   // a1 2-2
    play(b[1], b[2], 10, 0);   // b1 2-2
    play(c[1], c[2], 10, 0);   // c1 2-2
    int16_t list[] = {int16_t(c[1]), int16_t(b[1]), int16_t(a[1])};
    EXPECT_EQ(SEAS_tiebreak(list, 3), a[1]);
}

// Two teams level in the standings split their two meetings; the second team has the better point
// difference. In a fantasy league only the meetings of the round-robin weeks count head-to-head, so a
// play-off meeting leaves the first team's round-robin win deciding; any other meeting evens it.
TEST_F(Standings, FantasyHeadToHeadCountsOnlyTheRoundRobin)
{
    struct Case {
        int teams;    // 0: no fantasy league
        int week;     // the week of the second meeting
        bool firstwins;
    };
    const Case cases[] = {
        {8, 5, false}, {8, 6, true}, {8, 7, true}, {16, 9, false}, {16, 10, true}, {0, 6, false}, {0, 16, false},
    };
    const int a = 0, b = 1;
    for (const Case& c : cases) {
        std::memset(FantasyRecord, 0, sizeof FantasyRecord);
        if (c.teams) {
            FantasyRecord[0] = FANTASY_MAGIC & 0xFF;
            FantasyRecord[1] = FANTASY_MAGIC >> 8;
            FantasyRecord[FANREC_TEAMCOUNT] = uint8_t(c.teams);
        }
        ASSERT_EQ(FAN_active(), c.teams != 0);
        for (auto& week : SeasonRecord.schedule)
            for (ScheduleEntry& e : week)
                e = {SLOT_NONE, SLOT_NONE, 0, 0, 0, 0};
        SeasonRecord.schedule[2][0] = {uint8_t(a), uint8_t(b), 10, 7, GAME_COUNTED, 0};
        SeasonRecord.schedule[c.week][0] = {uint8_t(b), uint8_t(a), 3, 0, GAME_COUNTED, 0};
        for (StandingRec& s : SeasonRecord.standings)
            s = StandingRec{};
        for (int slot : {a, b}) {
            SeasonRecord.standings[slot].wins = 1;
            SeasonRecord.standings[slot].losses = 1;
        }
        SeasonRecord.standings[b].pointsfor = 20;
        int16_t pair[] = {int16_t(b), int16_t(a)};
        EXPECT_EQ(SEAS_tiebreak(pair, 2), c.firstwins ? a : b) << c.teams << " teams, second meeting in week " << c.week;
    }
    std::memset(FantasyRecord, 0, sizeof FantasyRecord);
}

TEST_F(Standings, DivisionRank)
{
    std::vector<int> d = division(0, 0);
    // Before any game nothing is decided.
    EXPECT_EQ(SEAS_divisionrank(d[0]), -1);
    // d0 16-0, the rest of its division 0-16: the division is clinched; the other leaders can
    // still reach 16 wins, so the top seed is not.
    SeasonRecord.standings[d[0]].wins = 16;
    for (int s = 1; s < int(d.size()); s++)
        SeasonRecord.standings[d[size_t(s)]].losses = 16;
    EXPECT_EQ(SEAS_divisionrank(d[0]), 1);
    EXPECT_EQ(SEAS_divisionrank(d[1]), -1) << "every other team is still winless";
    // Everybody else of the conference has lost once, and five of them won once.
    int winners = 0;
    for (int s = 0; s < SEASON_SLOTS; s++)
        if (SEAS_slotconference(s) == 0 && SEAS_slotdivision(s) != 0) {
            SeasonRecord.standings[s].losses = 1;
            if (winners < 5 && SEAS_slotdivision(s) == 1) {
                SeasonRecord.standings[s].wins = 1;
                winners++;
            }
        }
    EXPECT_EQ(SEAS_divisionrank(d[0]), 2) << "no other leader can reach 16 wins";
    EXPECT_EQ(SEAS_divisionrank(d[1]), -2) << "no games left, below the last place";
}

TEST_F(Standings, StandingsListOrdersByValueThenPointDifference)
{
    // Slot 3: 2-0 (value 36); slots 5 and 7: 1-0 (34), 7 with the better point difference;
    // everybody else 0-0 (32) or worse.
    auto& st = SeasonRecord.standings;
    st[3].wins = 2;
    st[5].wins = 1;
    st[5].pointsfor = 10;
    st[7].wins = 1;
    st[7].pointsfor = 30;
    st[9].losses = 1;
    PlayerList* list = SEAS_standingslist();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, SEASON_SLOTS);
    EXPECT_EQ(list->values[0], 3u);
    EXPECT_EQ(list->values[1], 7u);
    EXPECT_EQ(list->values[2], 5u);
    EXPECT_EQ(list->values[SEASON_SLOTS - 1], 9u);
    // Tied values share the better rank.
    EXPECT_EQ(SEAS_listrank(list, 5), 1);
    EXPECT_EQ(SEAS_listrank(list, 3), 0);
    EXPECT_EQ(SEAS_listrank(list, 9), SEASON_SLOTS - 1);
    EXPECT_EQ(SEAS_listrank(list, 40), -1);
    PLIST_free(list);
}

TEST(SeasonCalendar, DatesAndTimes)
{
    std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
    struct Case {
        int year, week, slot;
        const char* date;
        const char* time;
    };
    const Case cases[] = {
        {0, 0, 1, "SEPT. 12", "1:01 PM"},
        {0, 1, 4, "SEPT. 20", "9:00 PM"},
        {0, 3, 5, "SEPT. 30", "12:40 PM"},
        {4, 0, 2, "AUG. 31", "4:15 PM"},
        {4, 1, 3, "SEPT. 7", "8:20 PM"},
        {1, 16, 9, "DEC. 23", "12:35 PM"},
        {0, 20, 0, "JAN. 30", "6:18 PM"},
        {1, 20, 0, "JAN. 28", "6:18 PM"},
        {1, 21, 0, "FEB. 4", "5:00 PM"},
    };
    for (const Case& c : cases) {
        SeasonRecord.year = uint8_t(c.year);
        SeasonRecord.schedule[c.week][0].status = uint8_t(c.slot << 4);
        EXPECT_STREQ(SEAS_datetext(c.week, 0), c.date) << c.year << " " << c.week;
        EXPECT_STREQ(SEAS_kickofftime(c.week, 0), c.time) << c.year << " " << c.week;
    }
    std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
}

// Every kick-off slot of the first two weeks, in a year whose first Sunday is September 1 (slots
// before it fall in August) and one whose first Sunday is August 31 (slots after it fall in September).
TEST(SeasonCalendar, EverySlotOfTheFirstTwoWeeks)
{
    std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
    struct Case {
        int slot;
        const char* date[2][2];   // year 3 weeks 0 and 1, year 4 weeks 0 and 1
    };
    const Case cases[] = {
        {0, {{"SEPT. 1", "SEPT. 8"}, {"AUG. 31", "SEPT. 7"}}},
        {1, {{"SEPT. 1", "SEPT. 8"}, {"AUG. 31", "SEPT. 7"}}},
        {2, {{"SEPT. 1", "SEPT. 8"}, {"AUG. 31", "SEPT. 7"}}},
        {3, {{"SEPT. 1", "SEPT. 8"}, {"AUG. 31", "SEPT. 7"}}},
        {4, {{"SEPT. 2", "SEPT. 9"}, {"SEPT. 1", "SEPT. 8"}}},
        {5, {{"AUG. 29", "SEPT. 5"}, {"AUG. 28", "SEPT. 4"}}},
        {6, {{"AUG. 29", "SEPT. 5"}, {"AUG. 28", "SEPT. 4"}}},
        {7, {{"AUG. 29", "SEPT. 5"}, {"AUG. 28", "SEPT. 4"}}},
        {8, {{"AUG. 30", "SEPT. 6"}, {"AUG. 29", "SEPT. 5"}}},
        {9, {{"AUG. 31", "SEPT. 7"}, {"AUG. 30", "SEPT. 6"}}},
        {10, {{"AUG. 31", "SEPT. 7"}, {"AUG. 30", "SEPT. 6"}}},
        {11, {{"AUG. 31", "SEPT. 7"}, {"AUG. 30", "SEPT. 6"}}},
        {12, {{"SEPT. 1", "SEPT. 8"}, {"AUG. 31", "SEPT. 7"}}},
        {13, {{"SEPT. 1", "SEPT. 8"}, {"AUG. 31", "SEPT. 7"}}},
        {14, {{"SEPT. 1", "SEPT. 8"}, {"AUG. 31", "SEPT. 7"}}},
        {15, {{"SEPT. 2", "SEPT. 9"}, {"SEPT. 1", "SEPT. 8"}}},
    };
    const int years[2] = {3, 4};
    for (const Case& c : cases)
        for (int y = 0; y < 2; y++)
            for (int week = 0; week < 2; week++) {
                SeasonRecord.year = uint8_t(years[y]);
                SeasonRecord.schedule[week][0].status = uint8_t(c.slot << 4);
                EXPECT_STREQ(SEAS_datetext(week, 0), c.date[y][week])
                    << "year " << years[y] << " week " << week << " slot " << c.slot;
            }
    std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
}

}  // namespace
