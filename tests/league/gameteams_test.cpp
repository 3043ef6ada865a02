// Filling the game teams from a small roster file of our own (45 teams, the first 31 the league),
// the league save's "ROST" and "CREA" chunks, and the player index built from those team lists.
#include "league/gameteams.h"
#include "league/customteams.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/archive_fixture.h"
#include "engine/objects.h"
#include "league/playbook.h"
#include "league/playerindex.h"
#include "league/roster_fixture.h"
#include "mkdata/archivewriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int TEAMS = 45;       // 0..30 the league, 31..44 teams from outside it
constexpr int CLASSIC = 40;     // a team outside the league
constexpr int PLAYERS = 12;     // players of a league team
constexpr int CLASSICPLAYERS = 10;

struct Plr {
    uint8_t position;
    uint8_t jersey;
};

// Every league team: one player per position of this list, numbers allowed for the position.
const Plr DefaultRoster[PLAYERS] = {
    {POS_QB, 10}, {POS_HB, 20}, {POS_WR, 80}, {POS_WR, 81}, {POS_TE, 85}, {POS_LT, 70},
    {POS_LG, 65}, {POS_C, 60},  {POS_RG, 66}, {POS_RT, 71}, {POS_K, 3},   {POS_P, 4}};

std::vector<Plr> rosterof(int team)
{
    std::vector<Plr> roster(DefaultRoster, DefaultRoster + PLAYERS);
    switch (team) {
    case 0: roster[0] = {POS_QB, 12}; roster[1] = {POS_QB, 12}; break;          // 13 is free
    case 1: roster[0] = {POS_QB, 12}; roster[1] = {POS_K, 13}; roster[2] = {POS_QB, 12}; break;
    case 2: roster[0] = roster[1] = roster[2] = {POS_QB, 12}; break;
    case 9: roster[4] = {POS_HB, 20}; break;                                      // same as slot 1
    case CLASSIC:
        roster.resize(CLASSICPLAYERS);
        roster[1] = {POS_QB, 10};   // the same number twice: the roster file's path keeps both
        break;
    default:
        if (team > 30)
            roster.resize(CLASSICPLAYERS);
    }
    return roster;
}

std::string playername(int team, int n)
{
    char text[13];
    std::snprintf(text, sizeof(text), "T%02dP%02d", team, n);
    return text;
}

PlayerEntry makeplayer(const std::string& name, Plr p)
{
    PlayerEntry e{};
    std::strncpy(e.name, name.c_str(), sizeof(e.name) - 1);
    e.jersey = p.jersey;
    e.position = p.position;
    for (int r = 0; r < RATING_COUNT; r++)
        e.ratings[r] = uint8_t(40 + (name.size() * 7 + r * 3) % 50);
    return e;
}

// The stored chart of league team t: a chart of its players with a mark in the last entry, so that
// a chart taken from the file tells itself apart from one built from the players.
DepthChart storedchart(int team)
{
    uint16_t ids[ROSTER_SLOTS];
    PlayerEntry records[ROSTER_SLOTS];
    std::vector<Plr> roster = rosterof(team);
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        bool used = i < int(roster.size());
        ids[i] = used ? uint16_t(i) : PLAYERID_NONE;
        records[i] = used ? makeplayer(playername(team, i), roster[i]) : PlayerEntry{};
        if (!used)
            records[i].jersey = records[i].position = 255;
    }
    DepthChart chart;
    DEPTH_build(chart, ids, records);
    chart.entries[DEPTH_ENTRIES - 1] = uint8_t(team % ROSTER_SLOTS);
    return chart;
}

std::vector<uint8_t> buildrosterfile()
{
    std::vector<TeamEntry> teams(TEAMS);
    std::vector<PlayerEntry> players;
    uint16_t next = 0;
    for (int t = 0; t < TEAMS; t++) {
        TeamEntry& entry = teams[t];
        std::memset(&entry.header, 0, sizeof(entry.header));
        entry.header.teamid = uint8_t(t);
        if (t == 0)
            std::snprintf(entry.header.name, sizeof(entry.header.name), "%s", ROSTF_FIRSTTEAMNAME);
        else
            std::snprintf(entry.header.name, sizeof(entry.header.name), "TEAM%02d", t);
        std::snprintf(entry.header.shortname, sizeof(entry.header.shortname), "T%02d", t);
        entry.header.offbook = uint8_t(t % 32);
        entry.header.conference = 9;
        entry.header.division = 9;
        std::vector<Plr> roster = rosterof(t);
        for (int i = 0; i < ROSTER_SLOTS; i++) {
            if (i < int(roster.size())) {
                players.push_back(makeplayer(playername(t, i), roster[i]));
                entry.ids[i] = next++;
            } else {
                entry.ids[i] = PLAYERID_NONE;
            }
        }
    }
    for (int i = 0; i < 3; i++)
        players.push_back(makeplayer("EXTRA" + std::to_string(i), {POS_WR, uint8_t(82 + i)}));
    std::vector<PlayerStatsRec> stats(players.size(), PlayerStatsRec{});
    std::vector<DepthChart> charts;
    for (int t = 0; t < LEAGUE_SLOTS; t++)
        charts.push_back(storedchart(t));

    RosterFileParts parts{};
    parts.teams = teams.data();
    parts.teamcount = TEAMS;
    parts.players = players.data();
    parts.stats = stats.data();
    parts.extracount = 3;
    parts.header.day = 1;
    parts.header.month = 2;
    parts.header.year = 2024;
    parts.header.charts = 1;   // the encoder fills in the header's player counts
    parts.charts = charts.data();
    return ROSTF_encode(parts);
}

std::string name_of(const PlayerEntry& e) { return std::string(e.name, strnlen(e.name, sizeof(e.name))); }

bool sameChart(const DepthChart& a, const DepthChart& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

DepthChart builtchart(const TeamRecord& team)
{
    DepthChart chart;
    DEPTH_build(chart, team.ids, team.players);
    return chart;
}

// The roster fixture's arena, save store and data folder, here with a roster file of our own, and
// the archive layer for the playbooks.
class GameTeamsTest : public RosterTest {
protected:
    GameTeamsTest()
        : RosterTest({.prefix = "tolvar-gameteams-", .season = true, .shipped = false,
                      .arena = {0, 24u << 20, 4096, 8}}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RosterTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        std::vector<uint8_t> file = buildrosterfile();
        ASSERT_FALSE(file.empty());
        TEST_putfile(folder, "ROSTERS/ROSTDATA.DAT", std::string(file.begin(), file.end()));
        ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
        ASSERT_EQ(ROST_teamcount(), TEAMS + 1);
        for (int slot = 0; slot < LEAGUE_SLOTS; slot++)   // the league list outlives a test
            TEAM_setleagueteam(slot, uint16_t(slot));
        ROST_refresh();
    }
    void TearDown() override {
        while (PIDX_isopen())
            PIDX_close();
        if (ROST_createdmode())
            ROST_usecreated(0, SAVE_seasonslot);
        if (ROST_block())
            ROST_release(SAVE_seasonslot);
        PLAYBK_closeall();
        ROST_close();
        GameTeamHooks = {};
        LeagueHooks = {};
        TEST_stoparchives();
        RosterTest::TearDown();
    }

    // Builds the league save's "ROST" chunk from the league and writes created players to "CREA".
    void makeleaguesave(int created) {
        ROST_load(SAVE_seasonslot, 1);
        CreatedPlayerTable table;
        for (int n = 0; n < CREATED_COUNT; n++) {
            table.records[n] = makeplayer("CREATED" + std::to_string(n), {POS_WR, uint8_t(11 + n % 8)});
            if (n >= created)
                table.records[n].jersey = JERSEY_EMPTY;
        }
        ASSERT_TRUE(SAVE_writeblock(&table, SAVE_seasonslot, "CREA"));
    }
};

// ---------------------------------------------------------------------------------------------
// Filling both sides

TEST_F(GameTeamsTest, SetupFillsBothSidesAndStartsTheGameCounters) {
    for (int side = 0; side < 2; side++) {
        TEAM_data(side)->score = 35;
        TEAM_data(side)->timeouts = 0;
        TEAM_data(side)->word12408 = 9;
    }
    GAME_setupteams(5, 6, 0);
    for (int side = 0; side < 2; side++) {
        const TeamRecord& team = *TEAM_data(side);
        int t = 5 + side;
        SCOPED_TRACE(t);
        EXPECT_EQ(team.header.teamid, t);
        EXPECT_EQ(std::string(team.header.name), "TEAM0" + std::to_string(t));
        for (int i = 0; i < ROSTER_SLOTS; i++) {
            if (i < PLAYERS) {
                EXPECT_EQ(team.ids[i], t * ROSTER_SLOTS + i);     // league ids of the team's slot
                EXPECT_EQ(name_of(team.players[i]), playername(t, i));
            } else {
                EXPECT_EQ(team.ids[i], PLAYERID_NONE);
            }
        }
        EXPECT_EQ(team.score, 0);
        EXPECT_EQ(team.timeouts, 3);
        EXPECT_EQ(team.word12408, 0);
        EXPECT_TRUE(sameChart(team.depth, storedchart(t)));  // the roster file's stored chart
    }
    EXPECT_EQ(PIDX_isopen(), 0);
}

TEST_F(GameTeamsTest, LaterPlayersWithATakenNumberGetTheNextFreeOne) {
    struct Case {
        int team;
        std::array<uint8_t, 5> jerseys;  // of roster slots 0..4 after set-up
    } cases[] = {
        {0, {12, 13, 80, 81, 85}},  // two quarterbacks with 12: the second becomes 13
        {1, {12, 13, 14, 81, 85}},  // 13 is worn by the kicker: the second quarterback becomes 14
        {2, {12, 13, 14, 81, 85}},  // three with 12: the first keeps it, the others take 13 and 14
        {9, {10, 20, 80, 81, 21}},  // a pair that does not involve the first player
    };
    for (const Case& c : cases) {
        GAME_setupteams(uint16_t(c.team), 5, 0);
        const TeamRecord& team = *TEAM_game0();
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(team.players[i].jersey, c.jerseys[i]) << "team " << c.team << " slot " << i;
        for (int i = 5; i < PLAYERS; i++)
            EXPECT_EQ(team.players[i].jersey, rosterof(c.team)[i].jersey) << "team " << c.team;
    }
}

TEST_F(GameTeamsTest, ATeamOutsideTheLeagueGetsTheSlotNumbersOfItsEntry) {
    GAME_setupteams(CLASSIC, 3, 0);
    const TeamRecord& team = *TEAM_game0();
    PlayerEntry unused;
    std::memset(&unused, 0xFF, sizeof(unused));
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        if (i < CLASSICPLAYERS) {
            EXPECT_EQ(team.ids[i], i);
            EXPECT_EQ(name_of(team.players[i]), playername(CLASSIC, i));
        } else {
            EXPECT_EQ(team.ids[i], PLAYERID_NONE);
            EXPECT_EQ(std::memcmp(&team.players[i], &unused, sizeof(unused)), 0) << i;
        }
    }
    EXPECT_EQ(team.players[1].jersey, 10);          // straight from the file: no renumbering
    EXPECT_EQ(ROST_leagueteams()[0], 0);             // the league is left as it was
    EXPECT_FALSE(ROST_isteamloaded(CLASSIC));
    EXPECT_TRUE(sameChart(team.depth, builtchart(team)));  // no stored chart: built from the players
    EXPECT_EQ(team.timeouts, 3);
}

TEST_F(GameTeamsTest, AFantasyLeagueMovesATeamFromOutsideIntoLeagueSlotZero) {
    GameTeamHooks.statmode = [] { return STATMODE_FANTASY; };
    GAME_setupteams(CLASSIC, 3, 0);
    const TeamRecord& team = *TEAM_game0();
    EXPECT_EQ(ROST_leagueteams()[0], CLASSIC);
    EXPECT_TRUE(ROST_isteamloaded(CLASSIC));
    EXPECT_FALSE(ROST_isteamloaded(0));
    for (int i = 0; i < CLASSICPLAYERS; i++)
        EXPECT_EQ(name_of(team.players[i]), playername(CLASSIC, i));
    EXPECT_EQ(team.players[0].jersey, 10);
    EXPECT_EQ(team.players[1].jersey, 11);   // league players go through the jersey repair
    EXPECT_EQ(TEAM_game1()->ids[0], 3 * ROSTER_SLOTS);
}

TEST_F(GameTeamsTest, TheLoadFilesFlagOpensTheRosterFileAndClosesItAfterwards) {
    ROST_close();
    ASSERT_FALSE(ROST_isopen());
    GAME_setupteams(4, CLASSIC, 1);
    EXPECT_EQ(name_of(TEAM_game0()->players[0]), playername(4, 0));
    EXPECT_EQ(name_of(TEAM_game1()->players[0]), playername(CLASSIC, 0));
    EXPECT_FALSE(ROST_isopen());
    EXPECT_EQ(ROST_createdmode(), 0);
}

TEST_F(GameTeamsTest, InjuriesAreCopiedAfterThePlayerIndexIsClosed) {
    static std::vector<int> seen;
    seen.clear();
    GameTeamHooks.injuriestoteams = [] { seen.push_back(PIDX_isopen()); };
    GAME_setupteams(4, 5, 0);
    EXPECT_EQ(seen, std::vector<int>{0});
}

TEST_F(GameTeamsTest, AFranchiseCompletesEachUsedPlayerFromTheIndex) {
    struct Call {
        uint8_t team, slot;
        uint16_t id;
    };
    static std::vector<Call> calls;
    calls.clear();
    LeagueHooks.franchiseactive = [] { return true; };
    GameTeamHooks.setcontractinfo = [](uint8_t team, uint8_t slot, uint16_t id, PlayerEntry& record) {
        calls.push_back({team, slot, id});
        record.contractyears = 4;
    };
    GAME_setupteams(7, 8, 0);
    ASSERT_EQ(calls.size(), size_t(2 * PLAYERS));   // up to the first empty id of each side
    EXPECT_EQ(calls[0].team, 7);
    EXPECT_EQ(calls[3].slot, 3);
    EXPECT_EQ(calls[3].id, 7 * ROSTER_SLOTS + 3);
    EXPECT_EQ(calls[PLAYERS].team, 8);
    EXPECT_EQ(TEAM_game1()->players[PLAYERS - 1].contractyears, 4);
}

// ---------------------------------------------------------------------------------------------
// Custom teams

struct CustomFixture {
    static CustomTeamParts parts;
    static bool loaded;
    static bool get(uint16_t, CustomTeamParts& out) {
        if (loaded)
            out = parts;
        return loaded;
    }
};
CustomTeamParts CustomFixture::parts;
bool CustomFixture::loaded;

TEST_F(GameTeamsTest, ACustomTeamBringsItsOwnPlayersAndChart) {
    CustomTeamParts& parts = CustomFixture::parts;
    std::memset(&parts, 0, sizeof(parts));
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        parts.order[i] = int16_t(i < 3 ? i : -1);
        parts.players[i] = makeplayer("CUSTOM" + std::to_string(i), {POS_QB, 12});
        if (i >= 3)
            parts.players[i].jersey = parts.players[i].position = 255;
    }
    std::memset(&parts.chart, 7, sizeof(parts.chart));
    CustomFixture::loaded = true;
    GameTeamHooks.customteam = CustomFixture::get;
    uint16_t custom = ROST_teamcount();

    GAME_setupteams(custom, 3, 0);
    const TeamRecord& team = *TEAM_game0();
    EXPECT_EQ(team.header.teamid, custom);
    EXPECT_EQ(team.ids[0], 0);
    EXPECT_EQ(team.ids[2], 2);
    EXPECT_EQ(team.ids[3], PLAYERID_NONE);
    EXPECT_EQ(name_of(team.players[2]), "CUSTOM2");
    EXPECT_EQ(team.players[1].jersey, 12);   // a custom team's records are taken as they are
    EXPECT_TRUE(sameChart(team.depth, parts.chart));

    // With a league save attached it still plays with its own players: its ids are slot numbers
    // of its own store, not league ids.
    makeleaguesave(0);
    ROST_usecreated(1, SAVE_seasonslot);
    GAME_setupteams(custom, 3, 0);
    EXPECT_EQ(name_of(team.players[2]), "CUSTOM2");
    EXPECT_EQ(team.ids[3], PLAYERID_NONE);
    ROST_usecreated(0, SAVE_seasonslot);

    // A custom team that is not loaded: empty records, no ids, a chart of no players.
    CustomFixture::loaded = false;
    GAME_setupteams(custom, 3, 0);
    for (int i = 0; i < ROSTER_SLOTS; i++) {
        EXPECT_EQ(team.ids[i], PLAYERID_NONE);
        EXPECT_EQ(team.players[i].jersey, JERSEY_EMPTY);
    }
    EXPECT_TRUE(sameChart(team.depth, builtchart(team)));
    EXPECT_EQ(team.depth.entries[0], DEPTH_EMPTY);
}

// ---------------------------------------------------------------------------------------------
// The league save

TEST_F(GameTeamsTest, LoadTeamsTakesLeagueTeamsFromTheLeagueSave) {
    makeleaguesave(4);
    RosterBlock* block = ROST_attach(SAVE_seasonslot);
    ASSERT_NE(block, nullptr);
    RosterBlockTeam& entry = block->teams[3];
    for (int i = 0; i < PLAYERS; i++)
        entry.ids[i] = uint16_t(3 * ROSTER_SLOTS + PLAYERS - 1 - i);   // reversed order
    entry.ids[PLAYERS] = PLAYERID_CREATEDFIRST + 1;                      // a created player joined
    std::memset(&entry.chart, 3, sizeof(entry.chart));
    ROST_release(SAVE_seasonslot);

    static std::string log;
    log.clear();
    GameTeamHooks.openwaitbox = [] { log += "o"; };
    GameTeamHooks.stepframe = [] { log += "s"; };
    GameTeamHooks.closewaitbox = [] { log += "c"; };
    TEAM_setleagueteam(0, CLASSIC);   // a league list left changed by a former set-up
    ROST_refresh();

    GAME_loadteams(3, CLASSIC);
    const TeamRecord& team = *TEAM_game0();
    EXPECT_EQ(team.ids[0], 3 * ROSTER_SLOTS + PLAYERS - 1);
    EXPECT_EQ(name_of(team.players[0]), playername(3, PLAYERS - 1));
    EXPECT_EQ(team.ids[PLAYERS], PLAYERID_CREATEDFIRST + 1);
    EXPECT_EQ(name_of(team.players[PLAYERS]), "CREATED1");
    EXPECT_TRUE(sameChart(team.depth, entry.chart));
    // The team from outside the league keeps what the roster file gave it.
    EXPECT_EQ(TEAM_game1()->ids[0], 0);
    EXPECT_EQ(name_of(TEAM_game1()->players[0]), playername(CLASSIC, 0));

    EXPECT_EQ(log, "ossc");
    EXPECT_EQ(ROST_leagueteams()[0], 0);   // the default order again
    EXPECT_EQ(ROST_createdmode(), 0);
    EXPECT_EQ(ROST_block(), nullptr);
    EXPECT_EQ(PIDX_isopen(), 0);
}

TEST_F(GameTeamsTest, LoadTeamsRestoresTheWholeLeagueListAfterATournament) {
    makeleaguesave(0);
    RosterBlock* block = ROST_attach(SAVE_seasonslot);
    ASSERT_NE(block, nullptr);
    RosterBlockTeam& entry = block->teams[20];
    for (int i = 0; i < PLAYERS; i++)
        entry.ids[i] = uint16_t(20 * ROSTER_SLOTS + PLAYERS - 1 - i);   // reversed order
    std::memset(&entry.chart, 4, sizeof(entry.chart));
    ROST_release(SAVE_seasonslot);
    ROST_setleaguecount(12);   // a shorter list, as a tournament leaves it

    GAME_loadteams(20, 3);
    EXPECT_EQ(ROST_leaguecount(), LEAGUE_SLOTS);
    const TeamRecord& team = *TEAM_game0();
    EXPECT_EQ(team.ids[0], 20 * ROSTER_SLOTS + PLAYERS - 1);   // the league save's order
    EXPECT_EQ(name_of(team.players[0]), playername(20, PLAYERS - 1));
    EXPECT_TRUE(sameChart(team.depth, entry.chart));
    EXPECT_EQ(ROST_leagueteams()[0], 0);   // nobody was moved into slot 0
}

TEST_F(GameTeamsTest, DepthChartSources) {
    makeleaguesave(0);
    uint16_t ids[ROSTER_SLOTS];
    PlayerEntry records[ROSTER_SLOTS];
    ROST_loadteamplayers(CLASSIC, records);
    ROST_copyids(ids, records);
    DepthChart built;
    DEPTH_build(built, ids, records);
    DepthChart chart;

    // Without a league save: the roster file's stored chart, or a built one for other teams.
    DEPTH_load(5, chart, ids, records);
    EXPECT_TRUE(sameChart(chart, storedchart(5)));
    DEPTH_load(CLASSIC, chart, ids, records);
    EXPECT_TRUE(sameChart(chart, built));

    // With the league save attached: its chart, for a team from outside the one the season names.
    RosterBlock* block = ROST_attach(SAVE_seasonslot);
    ASSERT_NE(block, nullptr);
    std::memset(&block->teams[5].chart, 5, sizeof(DepthChart));
    std::memset(&block->teams[7].chart, 7, sizeof(DepthChart));
    DEPTH_load(5, chart, ids, records);
    EXPECT_TRUE(sameChart(chart, block->teams[5].chart));
    DEPTH_load(CLASSIC, chart, ids, records);          // no season slot byte: built
    EXPECT_TRUE(sameChart(chart, built));
    GameTeamHooks.seasonteamslot = [](uint16_t) { return uint8_t(7); };
    DEPTH_load(CLASSIC, chart, ids, records);
    EXPECT_TRUE(sameChart(chart, block->teams[7].chart));
}

// ---------------------------------------------------------------------------------------------
// Player index filled from the team lists

TEST_F(GameTeamsTest, PlayerIndexKnowsEveryLeaguePlayersTeamAndSlot) {
    PIDX_open();
    EXPECT_EQ(PIDX_team(3 * ROSTER_SLOTS + 2), 3);
    EXPECT_EQ(PIDX_slot(3 * ROSTER_SLOTS + 2), 2);
    EXPECT_EQ(PIDX_team(30 * ROSTER_SLOTS + PLAYERS - 1), 30);
    EXPECT_EQ(PIDX_team(3 * ROSTER_SLOTS + PLAYERS), PIDX_NONE);   // an empty roster row
    EXPECT_EQ(PIDX_team(PLAYERID_EXTRAFIRST), PIDX_NONE);          // a free agent
    PIDX_close();

    // The tables reflect the lists at the first open; a later refill follows a changed league.
    TEAM_setleagueteam(0, CLASSIC);
    ROST_refresh();
    PIDX_open();
    EXPECT_EQ(PIDX_team(4), CLASSIC);
    EXPECT_EQ(PIDX_team(PLAYERS - 1), PIDX_NONE);   // team 40 has fewer players than team 0 had
}

TEST_F(GameTeamsTest, PlayerIndexGivesCreatedPlayersTheirCreatedSlot) {
    makeleaguesave(6);
    RosterBlock* block = ROST_attach(SAVE_seasonslot);
    ASSERT_NE(block, nullptr);
    block->teams[2].ids[5] = PLAYERID_CREATEDFIRST + 3;
    block->teams[2].ids[6] = uint16_t(0x4000 | (2 * ROSTER_SLOTS + 6));   // bit 14 set
    ROST_release(SAVE_seasonslot);
    ROST_usecreated(1, SAVE_seasonslot);

    struct Case {
        uint16_t mode;
        uint8_t createdslot;   // slot byte of created player 3
        uint8_t flaggedteam;   // team byte of the id carrying bit 14
    } cases[] = {
        {STATMODE_SEASON, 3, 2},    // his created-player slot, not his roster slot 5
        {STATMODE_FANTASY, 5, PIDX_NONE},   // no masking and no created-player slots
    };
    static uint16_t mode;
    GameTeamHooks.statmode = [] { return mode; };
    for (const Case& c : cases) {
        mode = c.mode;
        PIDX_open();
        EXPECT_EQ(PIDX_team(PLAYERID_CREATEDFIRST + 3), 2) << c.mode;
        EXPECT_EQ(PIDX_slot(PLAYERID_CREATEDFIRST + 3), c.createdslot) << c.mode;
        EXPECT_EQ(PIDX_team(2 * ROSTER_SLOTS + 6), c.flaggedteam) << c.mode;
        PIDX_close();
    }
    // Created players on no team: a slot but no team.
    mode = STATMODE_SEASON;
    PIDX_open();
    EXPECT_EQ(PIDX_team(PLAYERID_CREATEDFIRST + 4), PIDX_NONE);
    EXPECT_EQ(PIDX_slot(PLAYERID_CREATEDFIRST + 4), 4);
    EXPECT_EQ(PIDX_slot(PLAYERID_CREATEDFIRST + 6), PIDX_NONE);   // past the first empty record
}

TEST_F(GameTeamsTest, PlayerIndexInATournamentIndexesOnlyTheTournamentTeams) {
    TEAM_setleagueteam(0, 7);
    TEAM_setleagueteam(1, 8);
    ROST_refresh();
    GameTeamHooks.istournament = [] { return true; };
    GameTeamHooks.tournamentcount = [] { return 2; };
    GameTeamHooks.tournamentteam = [](int n) { return uint16_t(7 + n); };
    PIDX_open();
    EXPECT_EQ(PIDX_team(0), 7);
    EXPECT_EQ(PIDX_team(ROSTER_SLOTS + 3), 8);
    EXPECT_EQ(PIDX_slot(ROSTER_SLOTS + 3), 3);
    EXPECT_EQ(PIDX_team(5 * ROSTER_SLOTS), PIDX_NONE);   // a league team out of the tournament
}

// ---------------------------------------------------------------------------------------------
// Playbooks

TEST_F(GameTeamsTest, PickPlaybooksTakesTheChosenBookOrTheTeams) {
    struct Case {
        int16_t chosen;
        bool arcade;
        uint8_t offbook, defbook;
        uint32_t offentry, defentry;
    } cases[] = {
        {-1, false, 9, 0, 9 + 61, 0 + 93},     // the team's own books (header)
        {2, false, 2, 1, 2 + 61, 1 + 93},      // chosen 2: defensive book 1
        {3, false, 3, 0, 3 + 61, 0 + 93},      // chosen 3: defensive book 0
        {17, true, 17, 1, 17 + 96, 1 + 128},   // the arcade layout
        {28, false, 28, 1, 28 + 61, 1 + 93},
        {31, true, 31, 0, 31 + 96, 0 + 128},
    };
    static bool arcade;
    GameTeamHooks.arcadestyle = [] { return arcade; };
    for (const Case& c : cases) {
        arcade = c.arcade;
        for (int side = 0; side < 2; side++) {
            TeamRecord& team = *TEAM_data(side);
            team.header.offbook = 9;
            team.header.defbook = 0;
            team.chosenbook = c.chosen;
            team.offbooktag = team.defbooktag = 5;
        }
        TEAM_pickplaybooks();
        for (int side = 0; side < 2; side++) {
            const TeamRecord& team = *TEAM_data(side);
            EXPECT_EQ(team.header.offbook, c.offbook) << c.chosen;
            EXPECT_EQ(team.header.defbook, c.defbook) << c.chosen;
            EXPECT_EQ(team.offbookentry, c.offentry) << c.chosen;
            EXPECT_EQ(team.defbookentry, c.defentry) << c.chosen;
            EXPECT_EQ(team.offbooktag, 0u);
            EXPECT_EQ(team.defbooktag, 0u);
        }
    }
}

TEST_F(GameTeamsTest, SetPlaybookLoadsBothBooksAndResetsTheCurrentPlay) {
    std::string name = TEST_uniquename("gtbooks") + ".dat";
    fs::path path = fs::path(getdatapath()) / name;
    std::vector<MkEntry> entries(PLAYBK_ARCHIVEENTRIES);
    for (uint32_t e = 0; e < PLAYBK_ARCHIVEENTRIES; e++)
        entries[e] = {std::vector<uint8_t>(64, uint8_t(e)), false};
    std::vector<uint8_t> file = MKARC_build(entries, PLAYBK_ARCHIVEENTRIES);
    TEST_putfile(getdatapath(), name, std::string(file.begin(), file.end()));
    uint16_t archive = ARC_open(name.c_str(), PLAYBK_ARCHIVEENTRIES * 12);
    ASSERT_NE(archive, ARC_NONE);
    ASSERT_TRUE(PLAYBK_open1(PLAYBK_OFFENCESIZE, PLAYBK_DEFENCESIZE, archive, PLAYBK_SCRIPTENTRY, PLAYBK_SHEETENTRY));

    TeamRecord& team = *TEAM_game1();
    team.playblock = 77;
    team.playrecord = 78;
    TEAM_setplaybook(1, 2);
    EXPECT_EQ(team.chosenbook, 2);
    EXPECT_EQ(team.offbookentry, 2u + 61);
    EXPECT_EQ(team.defbookentry, 1u + 93);
    EXPECT_EQ(PLAYBK_loaded(0), 1);
    EXPECT_EQ(PLAYBK_loaded(1), 1);
    EXPECT_EQ(team.playblock, PLAYBLOCK_DEFAULTDEFENCE);   // the defensive book loaded last
    EXPECT_EQ(team.playrecord, 0u);

    // A book already in its buffer for that side is not loaded again and the play stays.
    team.playblock = 77;
    team.playrecord = 78;
    TEAM_loadbook0(1);
    EXPECT_EQ(team.playblock, 77u);
    TEAM_game0()->offbookentry = 2 + 61;
    TEAM_loadbook0(0);                                   // the same entry for the other side loads
    EXPECT_EQ(TEAM_game0()->playblock, PLAYBLOCK_DEFAULTOFFENCE);
    EXPECT_EQ(TEAM_game0()->playrecord, 0u);

    PLAYBK_closeall();
    ARC_close(archive);
    std::error_code error;
    fs::remove(path, error);
}

// ---------------------------------------------------------------------------------------------
// Lists, pictures, colours and the league

TEST_F(GameTeamsTest, NthPlayerAtAPosition) {
    uint16_t ids[ROSTER_SLOTS];
    TEAM_loadroster(5, ids);
    ids[0] = PLAYERID_NONE;   // an empty entry is skipped, not counted
    struct Case {
        int n, position;
        const char* name;   // null: none
    } cases[] = {
        {0, POS_WR, "T05P02"}, {1, POS_WR, "T05P03"}, {2, POS_WR, nullptr}, {0, POS_QB, nullptr},
        {0, -1, "T05P01"},     {10, -1, "T05P11"},    {11, -1, nullptr},    {-1, -1, nullptr},
    };
    for (const Case& c : cases) {
        const PlayerEntry* found = PLIST_nthatposition(ids, c.n, c.position);
        if (!c.name) {
            EXPECT_EQ(found, nullptr) << c.n << " " << c.position;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.n << " " << c.position;
        EXPECT_EQ(name_of(*found), c.name);
    }
    EXPECT_EQ(PLIST_nthatposition(nullptr, 0, -1), nullptr);
}

TEST_F(GameTeamsTest, PicturesOfStandardAndCustomTeams) {
    static ObjRecord pictures[2];
    GameTeamHooks.teampicture = [](uint16_t id) { return &pictures[id & 1]; };
    GameTeamHooks.customteamimage = [] { return &pictures[1]; };
    uint16_t custom = ROST_teamcount();
    EXPECT_EQ(TEAM_imageobject(4), &pictures[0]);
    EXPECT_EQ(TEAM_imageobject(TEAMS - 1), &pictures[0]);
    EXPECT_EQ(TEAM_imageobject(custom), &pictures[1]);
}

// League ids take their own entry of the 71 colours, ids 150..189 entry id - 119, ids 31..149 and
// 190..220 the entry their byte map names; a larger id is its own value. A custom team wears its base
// uniform team's colour, 153's when its record is missing or names another custom team.
TEST_F(GameTeamsTest, ColoursFollowTheTablesByIdRange) {
    const uint16_t custom = ROST_teamcount();   // 46: the first custom id with this small file
    struct Case {
        const char* what;
        uint16_t id;
        uint32_t colour;
    };
    const Case standard[] = {
        {"first league team", 0, 0x7306D4},     {"last league team", 30, 0xB3DD24},
        {"first mapped", 31, 0x6A43F5},          {"second mapped", 32, 0xB6062A},
        {"last of the first map", 149, 0x8F2387}, {"first offset", 150, 0xB6062A},
        {"missing uniform team", 153, 0x58B8F1},  {"last offset", 189, 0x7CB0C9},
        {"second map", 190, 0x3620C3},           {"last of the second map", 220, 0xB60781},
        {"beyond the tables", 221, 221},         {"far beyond", 5000, 5000},
    };
    alloccustomteams(2);
    newcustomteamslot()->uniformteam = 6;                  // id custom + 1 once the next is loaded
    newcustomteamslot()->uniformteam = uint16_t(custom);   // the newest, id custom: a custom uniform
    const Case customs[] = {
        {"custom in uniform 6", uint16_t(custom + 1), 0xA94FB0},
        {"custom in a custom uniform", custom, 0x58B8F1},
        {"custom without a record", uint16_t(custom + 2), 0x58B8F1},
        {"custom id that is a standard id elsewhere", 221, 0x58B8F1},
    };
    for (const Case& c : customs)
        EXPECT_EQ(TEAM_colour(c.id), c.colour) << c.what;
    freecustomteamarray();

    // Without a roster file no id is a custom team's.
    ROST_close();
    for (const Case& c : standard)
        EXPECT_EQ(TEAM_colour(c.id), c.colour) << c.what;
}

TEST_F(GameTeamsTest, DefaultOrderAndDivisions) {
    TEAM_setleagueteam(4, CLASSIC);
    ROST_refresh();
    ASSERT_TRUE(ROST_isteamloaded(CLASSIC));
    LEAGUE_initdivisions();
    const TeamEntry* table = ROST_teamtable();
    struct Case {
        int team;
        uint8_t conference, division;
    } cases[] = {
        {0, 0, 1}, {3, 1, 2}, {CLASSIC, 1, 1}, {30, 0, 1}, {9, 1, 0}, {4, 9, 9},   // team 4 left the league
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table[c.team].header.conference, c.conference) << c.team;
        EXPECT_EQ(table[c.team].header.division, c.division) << c.team;
    }

    ROST_setleaguecount(12);  // a shorter list, as a tournament leaves it
    LEAGUE_defaultorder();
    EXPECT_EQ(ROST_leagueteams()[4], 4);
    EXPECT_EQ(ROST_leaguecount(), LEAGUE_SLOTS);
    EXPECT_TRUE(ROST_isteamloaded(4));
    EXPECT_FALSE(ROST_isteamloaded(CLASSIC));
}

}  // namespace
