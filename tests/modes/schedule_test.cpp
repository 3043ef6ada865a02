// Generated schedules: the league's rules checked over every year index and several stream-1
// seeds, refusal of alignments that cannot hold a schedule, and a new schedule for a running season.
#include "modes/schedule.h"
#include "modes/seasonrec.h"
#include "modes/seasondriver.h"
#include "modes/standings.h"

#include "league_fixture.h"

#include "engine/debug.h"
#include "engine/random.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "league/stadiums.h"

#include <cstring>
#include <set>
#include <sstream>
#include <string>

namespace {

using Weeks = ScheduleEntry[SCHD_WEEKS][16];

// Text from the debug sink is appended here call after call, so a test empties it before
// installing collect.
std::string collected;
void collect(const char* text) { collected += text; }

// The built league's alignment with places 1.. in slot order within each division.
SchdLeague builtleague()
{
    SchdLeague league{};
    int next[2][3] = {};
    for (int t = 0; t < SCHD_TEAMS; t++) {
        league.conference[t] = LEAGUE_slotconference(t);
        league.division[t] = LEAGUE_slotdivision(t);
        league.place[t] = uint8_t(++next[league.conference[t]][league.division[t]]);
    }
    return league;
}

// The kick-off slot is the upper half of the status byte, so a status of 0x47 gives slot 4
// whatever the game's state in the lower half.
int slotof(const ScheduleEntry& e) { return e.status >> 4; }

// Every rule a generated schedule keeps; the first broken one, empty when none.
std::string violations(const ScheduleEntry (*weeks)[16], const SchdLeague& league, int year)
{
    // Messages pile up here instead of ending the check, so a bad schedule returns a list of its
    // broken rules and the caller only has to compare with "".
    std::ostringstream out;
    // The weeks add up to 248 games, which is 16 games for each of 31 teams. A week of 15 games
    // leaves one team idle and a week of 14 leaves three, so ten and seven such weeks give 31
    // byes.
    static constexpr int perweek[SCHD_WEEKS] = {15, 15, 14, 14, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15};
    int holiday = SCHD_holidayweek(year);
    // side[t][w]: 0 bye, 1 home, -1 away.
    int side[SCHD_TEAMS][SCHD_WEEKS] = {};
    // Pairs are ordered as away team, then home team, so a game and its return game are two
    // different members.
    std::set<std::pair<int, int>> met;
    for (int w = 0; w < SCHD_WEEKS; w++) {
        int games = 0, monday = 0, thursday = 0, holidayslots = 0;
        for (int g = 0; g < 16; g++) {
            const ScheduleEntry& e = weeks[w][g];
            if (e.team1 == SLOT_NONE) {
                if (e.team2 != SLOT_NONE || e.status != 0)
                    out << "week " << w << " entry " << g << " half empty; ";
                continue;
            }
            // games counts the filled entries so far and equals g only while no empty entry came
            // before. With entry 3 empty, entry 4 is met with games still at 3 and reported.
            if (g != games)
                out << "week " << w << " has a gap before entry " << g << "; ";
            games++;
            int home = e.team1, away = e.team2;
            // This range test has to come before side is indexed with the two teams. A bad entry
            // still counts as a game but skips the other checks.
            if (home >= SCHD_TEAMS || away >= SCHD_TEAMS || home == away) {
                out << "week " << w << " bad teams; ";
                continue;
            }
            if (side[home][w] || side[away][w])
                out << "week " << w << " team twice; ";
            side[home][w] = 1;
            side[away][w] = -1;
            met.insert({away, home});
            int slot = slotof(e);
            // Slots 4 and 15 both fall on the day after the Sunday games, so they share one count.
            monday += slot == 4 || slot == 15;
            thursday += slot == 7;
            // The two holiday slots only count when team 10 or 18 hosts, so another home team in
            // one of them leaves the count short of 2.
            holidayslots += (slot == 5 || slot == 6) && (home == 10 || home == 18);
            if (slot < 1 || slot > 15 || slot == 8 || slot == 10)
                out << "week " << w << " slot " << slot << "; ";
            // Week 0 has no week before it. Only the same pairing with the same host is a repeat;
            // the return game may follow at once.
            if (w > 0)
                for (const ScheduleEntry& p : weeks[w - 1])
                    if (p.team1 == home && p.team2 == away)
                        out << "week " << w << " repeats last week's game " << away << "@" << home << "; ";
        }
        if (games != perweek[w])
            out << "week " << w << " has " << games << " games; ";
        if (monday != 1)
            out << "week " << w << " has " << monday << " Monday games; ";
        // The comparison yields 1 for the week five before the holiday week and 0 elsewhere, so it
        // demands one slot 7 game there and forbids it in other weeks.
        if (thursday != (w == holiday - 5))
            out << "week " << w << " Thursday games " << thursday << "; ";
        if (w == holiday && holidayslots != 2)
            out << "holiday games of 10 and 18 not in their slots; ";
    }
    for (int t = 0; t < SCHD_TEAMS; t++) {
        int games = 0, byes = 0, run = 0;
        for (int w = 0; w < SCHD_WEEKS; w++) {
            if (side[t][w] == 0) {
                byes++;
                continue;
            }
            games++;
            // run is positive through home games and negative through away games, and restarts at
            // 1 or -1 when the side changes. A bye skips this line, so home, home, bye, home gives
            // 3 and one more home game is reported.
            run = (run > 0) == (side[t][w] > 0) ? run + side[t][w] : side[t][w];
            if (run >= 4 || run <= -4)
                out << "team " << t << " four in a row to week " << w << "; ";
        }
        if (games != 16 || byes != 1)
            out << "team " << t << " " << games << " games " << byes << " byes; ";
        // Both loops cover all teams, so each pair of rivals is looked up in both orders and must
        // have played at each other's home.
        for (int u = 0; u < SCHD_TEAMS; u++)
            if (u != t && league.conference[t] == league.conference[u] && league.division[t] == league.division[u] &&
                !met.count({t, u}))
                out << "division rivals " << t << "@" << u << " never meet; ";
    }
    if (side[10][holiday] != 1 || side[18][holiday] != 1)
        out << "10 and 18 not at home in the holiday week; ";
    // The rule ends with week 14; in later weeks both teams may host.
    for (int w = 0; w <= 14; w++)
        if (side[15][w] == 1 && side[17][w] == 1)
            out << "15 and 17 both host in week " << w << "; ";
    return out.str();
}

class Schedule : public LeagueTest {
protected:
    Schedule() : LeagueTest({.prefix = "tolvar-schedule-", .settings = true, .season = true, .arena = {0, 24u << 20, 2048, 8}}) {}
    void TearDown() override
    {
        DBG_setsink(nullptr);
        // The season's players go back to the arena before the base fixture is torn down.
        SEAS_flushplayers();
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        LeagueTest::TearDown();
    }
};

TEST_F(Schedule, EveryYearIndexKeepsTheLeagueRules)
{
    SchdLeague league = builtleague();
    // Static storage lets the lambda count without a capture. The value outlives each build, so it
    // is set to 0 before the next.
    static int steps;
    for (uint32_t seed : {1u, 77u, 0xC0FFEEu}) {
        // The stream is seeded once per seed, not per year, so each year draws from where the
        // previous one stopped. Repeating a failure means running the loop from year 1.
        RandStreams[1] = seed;
        for (int year = 1; year <= SCHD_MAXYEAR; year++) {
            Weeks weeks;
            const char* why = nullptr;
            steps = 0;
            ASSERT_TRUE(SCHD_build(league, year, weeks, &why, [] { ++steps; })) << "year " << year << ": " << why;
            EXPECT_EQ(violations(weeks, league, year), "") << "year " << year << " seed " << seed;
            // Each week takes at least one attempt of two steps, and a repeated attempt adds two
            // more.
            EXPECT_GE(steps, 2 * SCHD_WEEKS);
            EXPECT_EQ(steps % 2, 0) << "two frame steps a week attempt";
        }
    }
}

TEST_F(Schedule, SameYearTwiceDiffers)
{
    SchdLeague league = builtleague();
    Weeks first, second;
    ASSERT_TRUE(SCHD_build(league, 5, first, nullptr, nullptr));
    // Nothing reseeds the stream between the two builds, so the second one starts from a later
    // state.
    ASSERT_TRUE(SCHD_build(league, 5, second, nullptr, nullptr));
    EXPECT_NE(std::memcmp(first, second, sizeof(Weeks)), 0);

    // The rule checker itself sees a turned-round game and a game moved into another week.
    Weeks damaged;
    std::memcpy(damaged, first, sizeof damaged);
    std::swap(damaged[3][2].team1, damaged[3][2].team2);
    EXPECT_NE(violations(damaged, league, 5), "");
    std::memcpy(damaged, first, sizeof damaged);
    // Week 1 fills entries 0 to 14. Entry 0's game goes to 15, entry 14's game takes its place and
    // 14 is emptied, so teams and game count stay the same and the gap before entry 15 is what
    // gets reported.
    damaged[1][15] = damaged[1][0];
    damaged[1][0] = damaged[1][14];
    damaged[1][14] = {SLOT_NONE, SLOT_NONE, 0, 0, 0, 0};
    EXPECT_NE(violations(damaged, league, 5), "");
}

// Alignments and year indexes that cannot give a schedule are refused with the weeks untouched.
TEST_F(Schedule, ImpossibleLeaguesAreRefused)
{
    struct Case {
        const char* name;
        void (*damage)(SchdLeague&);
        int year;
    };
    // Each case starts from a fresh valid alignment; the first two leave it alone and fail on the
    // year index only.
    const Case cases[] = {
        {"year 0", [](SchdLeague&) {}, 0},
        {"year 30", [](SchdLeague&) {}, 30},
        {"one big division", [](SchdLeague& l) { std::memset(l.division, 0, sizeof l.division); std::memset(l.conference, 0, sizeof l.conference); }, 3},
        {"no conference", [](SchdLeague& l) { l.conference[4] = 255; }, 3},
        {"division 3", [](SchdLeague& l) { l.division[12] = 3; }, 3},
        {"places level", [](SchdLeague& l) { std::memset(l.place, 1, sizeof l.place); }, 3},
        {"team moved", [](SchdLeague& l) { l.conference[0] = 1; }, 4},
        {"place 200", [](SchdLeague& l) { l.place[4] = 200; }, 2},
    };
    for (const Case& c : cases) {
        SchdLeague league = builtleague();
        c.damage(league);
        Weeks weeks;
        // 0xAB is no valid team number, so a team written to an entry would show.
        std::memset(weeks, 0xAB, sizeof weeks);
        const char* why = nullptr;
        EXPECT_FALSE(SCHD_build(league, c.year, weeks, &why, nullptr)) << c.name;
        EXPECT_NE(why, nullptr) << c.name;
        for (const auto& week : weeks)
            for (const ScheduleEntry& e : week)
                ASSERT_EQ(e.team1, 0xAB) << c.name << ": the weeks were written";
    }
}

TEST_F(Schedule, NewScheduleForARunningSeason)
{
    SEASDRV_start(2);
    ASSERT_TRUE(SEAS_active());
    // Without last season's standings each division is ordered by the tie-breaks: places 1..n.
    SchdLeague league;
    SCHD_readleague(league);
    for (int c = 0; c < 2; c++)
        for (int d = 0; d < 3; d++) {
            // The set drops duplicates, so n members with lowest 1 and highest n can only be the
            // places 1 to n.
            std::set<int> places;
            int n = 0;
            for (int t = 0; t < SCHD_TEAMS; t++)
                if (league.conference[t] == c && league.division[t] == d) {
                    places.insert(league.place[t]);
                    n++;
                }
            ASSERT_EQ(int(places.size()), n);
            EXPECT_EQ(*places.begin(), 1);
            EXPECT_EQ(*places.rbegin(), n);
        }
    // These values are set beforehand to show that a new schedule leaves the rest of the running
    // season alone.
    SeasonRecord.userflags[3] = 1;
    SeasonRecord.kind = 2;
    SEAS_generateschedule(0, 7);
    EXPECT_EQ(violations(SeasonRecord.schedule, league, 7), "");
    EXPECT_EQ(SeasonRecord.kind, 2);
    EXPECT_EQ(SeasonRecord.userflags[3], 1);
    EXPECT_TRUE(SEAS_active());

    // A league that cannot hold a schedule keeps the one it has and says why.
    ScheduleEntry before[SCHD_WEEKS][16];
    std::memcpy(before, SeasonRecord.schedule, sizeof before);
    TeamEntry* table = ROST_teamtable();
    ASSERT_NE(table, nullptr);
    // The roster table is indexed by team, not league slot, so the team is found through slots.
    table[SeasonRecord.slots[0]].header.division = 2;
    collected.clear();
    DBG_setsink(collect);
    EXPECT_FALSE(SCHD_generate(SeasonRecord, 7));
    EXPECT_EQ(std::memcmp(before, SeasonRecord.schedule, sizeof before), 0);
    EXPECT_NE(collected.find("SCHD_generate - SCHEDULE KEPT"), std::string::npos) << collected;
}

}  // namespace
