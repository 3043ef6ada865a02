// The shipped roster file as the build wrote it: it opens, writes back unchanged, renumbers on an
// insert, holds plausible players and a league of teams of different strength.
#include "league/ratings.h"
#include "league/roster_fixture.h"

#include <gtest/gtest.h>

#include <cctype>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

class LeagueData : public RosterTest {
protected:
    LeagueData() : RosterTest({.prefix = "tolvar-leaguedata-"}) {}
    // The store filled from the shipped file, unstamped.
    void loadshipped() {
        ASSERT_TRUE(beginrosteredit());
        ASSERT_TRUE(ROST_loadall("ROSTDATA", ".DAT", false));
    }
};

TEST_F(LeagueData, OpensAndWritesBackByteIdentical) {
    RosterFileView view;
    char error[256] = {};
    ASSERT_TRUE(ROSTF_check(reinterpret_cast<const uint8_t*>(shipped.data()), shipped.size(), "ROSTDATA.DAT", &view,
                            error, sizeof error))
        << error;
    EXPECT_EQ(view.teamcount, ROSTF_TEAMS);
    EXPECT_EQ(view.header.charts, 1);
    EXPECT_GT(view.extracount, 0);
    ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    EXPECT_TRUE(TEST_nomessages());
    loadshipped();
    // "TEMP" is written without a new stamp, so the bytes must be the file's own.
    ASSERT_TRUE(ROST_writefile("TEMP", ".DAT", false));
    EXPECT_TRUE(file("TEMP.DAT") == shipped);
}

TEST_F(LeagueData, InsertIntoTeamZeroRenumbersLaterTeamsAndExtras) {
    loadshipped();
    const TeamEntry* teams = ROST_teamtable();
    std::vector<std::string> before;  // every player's name in file order
    uint32_t first = ROST_header().firstextra, extras = ROST_header().extracount;
    for (uint32_t i = 0; i < first + extras; ++i) before.emplace_back(getrosterplayers()[i].name);
    uint16_t team1first = teams[1].ids[0];
    int team0count = ROST_count(teams[0].ids);

    PlayerEntry rookie = getrosterplayers()[0];
    std::snprintf(rookie.name, sizeof rookie.name, "Q NEWCOMER");
    ASSERT_EQ(insertrosterplayer(0, rookie), 1);
    EXPECT_EQ(ROST_count(teams[0].ids), team0count + 1);
    EXPECT_EQ(teams[0].ids[team0count], team0count);
    EXPECT_EQ(teams[1].ids[0], team1first + 1);
    EXPECT_EQ(ROST_header().firstextra, first + 1);

    ASSERT_TRUE(ROST_writefile("TEMP", ".DAT", false));
    ASSERT_TRUE(ROST_loadall("TEMP", ".DAT", false));
    teams = ROST_teamtable();
    EXPECT_STREQ(getrosterplayers()[teams[0].ids[team0count]].name, "Q NEWCOMER");
    // Every other player kept his team and place, one id later.
    for (uint32_t i = 0; i < first + extras; ++i) {
        uint32_t now = i < uint32_t(team0count) ? i : i + 1;
        ASSERT_EQ(before[i], getrosterplayers()[now].name) << "player " << i;
    }
    EXPECT_EQ(teams[222].ids[0], uint16_t(before.size() - extras - ROST_count(teams[222].ids) + 1));
    EXPECT_EQ(ROST_header().extracount, extras);
}

TEST_F(LeagueData, PlayersArePlausibleForTheirPositions) {
    ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    std::set<std::string> teamnames;
    for (uint16_t team = 0; team < ROSTF_TEAMS; ++team) {
        PlayerEntry records[ROSTER_SLOTS];
        std::memset(records, 255, sizeof records);
        int count = ROST_readteamentry(team, records);
        ASSERT_GE(count, 45) << "team " << team;
        teamnames.insert(std::string(ROST_teamtable()[team].header.location1) + ROST_teamtable()[team].header.name);
        int positions[POSITION_CODES] = {};
        std::set<int> jerseys;
        for (int k = 0; k < count; ++k) {
            const PlayerEntry& p = records[k];
            int code = PLAYER_poscode(p);
            ASSERT_LT(code, POSITION_CODES);
            ++positions[code];
            EXPECT_TRUE(p.jersey >= 1 && p.jersey <= 99) << p.name;
            EXPECT_TRUE(jerseys.insert(p.jersey).second) << "jersey " << int(p.jersey) << " twice in team " << team;
            int weight = p.ratings[RATING_WEIGHT] + 145, height = p.ratings[RATING_HEIGHT];
            EXPECT_TRUE(height >= 66 && height <= 80) << p.name;
            EXPECT_TRUE(weight >= 170 && weight <= 340) << p.name;
            EXPECT_TRUE(p.age >= 21 && p.age <= 40) << p.name;
            // The development scale (percent of a season's progression): at 0 a franchise's ratings never move.
            EXPECT_TRUE(p.unnamed40 >= 50 && p.unnamed40 <= 100) << p.name << " " << int(p.unnamed40);
            EXPECT_TRUE(std::memchr(p.name, 0, sizeof p.name) && std::strlen(p.name) > 2);
            // Generated names: an initial, a point and the surname.
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(p.name[0])) && p.name[1] == '.' &&
                        std::strchr(p.name + 2, '.') == nullptr)
                << p.name;
            // Linemen are heavier than the backs that cover them.
            if (code >= POS_LT && code <= POS_RT) {
                EXPECT_GE(weight, 290);
            }
            if (code == POS_LCB || code == POS_RCB) {
                EXPECT_LE(weight, 200);
            }
        }
        EXPECT_GE(positions[POS_QB], 2);
        EXPECT_EQ(positions[POS_K], 1);
        EXPECT_EQ(positions[POS_P], 1);
    }
    EXPECT_EQ(teamnames.size(), size_t(ROSTF_TEAMS));
}

// A pro league's kickers are specialists: their kick power and accuracy stand well above the team's
// other key ratings. A kicker of ordinary accuracy shanks a third of his kicks (the tripled spread) and
// one of ordinary power cannot carry a 50-yard field goal.
TEST_F(LeagueData, KickersAreSpecialists) {
    ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    int kickers = 0, power = 0, accuracy = 0;
    for (uint16_t team = 0; team < ROSTF_TEAMS; ++team) {
        PlayerEntry records[ROSTER_SLOTS];
        std::memset(records, 255, sizeof records);
        int count = ROST_readteamentry(team, records);
        for (int k = 0; k < count; ++k) {
            const PlayerEntry& p = records[k];
            if (PLAYER_poscode(p) != POS_K)
                continue;
            EXPECT_GE(int(p.ratings[RATING_KICKPOWER]), 195) << p.name << " of team " << team;
            EXPECT_GE(int(p.ratings[RATING_KICKACCURACY]), 195) << p.name << " of team " << team;
            ++kickers;
            power += p.ratings[RATING_KICKPOWER];
            accuracy += p.ratings[RATING_KICKACCURACY];
        }
    }
    ASSERT_GT(kickers, 0);
    EXPECT_GE(power / kickers, 225);
    EXPECT_GE(accuracy / kickers, 225);
}

// Box scores and score lines name teams by their abbreviations: three capitals, each team its own.
TEST_F(LeagueData, EveryTeamHasItsOwnAbbreviation) {
    ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    std::set<std::string> seen;
    for (uint16_t team = 0; team < ROSTF_TEAMS; ++team) {
        const TeamHeader& header = ROST_teamtable()[team].header;
        std::string abbr(header.shortname, strnlen(header.shortname, sizeof header.shortname));
        EXPECT_EQ(abbr.size(), 3u) << "team " << team << " '" << abbr << "'";
        EXPECT_TRUE(std::all_of(abbr.begin(), abbr.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) << abbr;
        EXPECT_TRUE(seen.insert(abbr).second) << abbr << " twice, again for team " << team;
        EXPECT_EQ(abbr[0], std::toupper(static_cast<unsigned char>(header.location1[0]))) << abbr << " " << header.location1;
    }
}

TEST_F(LeagueData, LeagueTeamsDifferInStrength) {
    ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    auto team = std::make_unique<TeamRecord>();
    std::vector<int> overall;
    for (int slot = 0; slot < LEAGUE_SLOTS; ++slot) {
        std::memset(team.get(), 0, sizeof(TeamRecord));
        std::memset(team->players, 255, sizeof team->players);
        int count = ROST_readteamentry(uint16_t(slot), team->players);
        for (int k = 0; k < ROSTER_SLOTS; ++k) team->ids[k] = k < count ? uint16_t(k) : PLAYERID_NONE;
        ASSERT_TRUE(TEAM_getinfoslot(uint16_t(slot), team->depth));
        overall.push_back(TEAM_overall(*team, false));
    }
    auto [low, high] = std::minmax_element(overall.begin(), overall.end());
    double mean = 0, spread = 0;
    for (int v : overall) mean += v;
    mean /= double(overall.size());
    for (int v : overall) spread += (v - mean) * (v - mean);
    spread = std::sqrt(spread / double(overall.size()));
    // A realistic league: nobody perfect or hopeless, a clear gap from the worst to the best.
    EXPECT_GE(*low, 35);
    EXPECT_LE(*high, 95);
    EXPECT_GE(*high - *low, 20);
    EXPECT_GE(spread, 5.0);
}

}  // namespace
