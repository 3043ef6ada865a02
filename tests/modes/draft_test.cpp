// The draft over the builder's league data: the prospect pool and templates, prospect records,
// the draft order, rookie terms and answers, the computer's choices, and the end of the draft.
#include "modes/contracts.h"
#include "modes/development.h"
#include "modes/draft.h"
#include "modes/franchise.h"
#include "modes/leaguedata.h"
#include "modes/modes.h"
#include "modes/needs.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"

#include "league_fixture.h"

#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

class Draft : public LeagueTest {
protected:
    Draft() : LeagueTest({.prefix = "tolvar-draft-", .settings = true, .season = true, .arena = {0, 32u << 20, 2048, 8}}) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LeagueTest::SetUp());
        const uint8_t humans[] = {3};
        FRANDRV_start(humans, 1);
        LeagueHooks.makeprospect = DRAFT_makeprospect;
        ASSERT_NE(FRAN_get(), nullptr);
        ASSERT_NE(LDAT_prospects(), nullptr);
    }
    void TearDown() override
    {
        DRAFT_end();
        NEEDS_free();
        LeagueHooks.makeprospect = nullptr;
        FRANDRV_stop();
        SEAS_flushplayers();
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        LeagueTest::TearDown();
    }
    static PlayerEntry prospect(int g, int s = 1)
    {
        PlayerEntry p;
        DRAFT_makeprospect(p, DRAFT_prospectid(s, g));
        return p;
    }
};

TEST_F(Draft, BuiltPoolAndTemplates)
{
    const ProspectData& d = *LDAT_prospects();
    int longnames = 0, spoken = 0;
    for (const ProspectName& n : d.names) {
        longnames += std::strlen(n.surname) > 10;
        int speech = n.sound[0] | n.sound[1] << 8;
        spoken += speech >= 1 && speech <= 900;
    }
    EXPECT_GT(longnames, 10);
    EXPECT_GT(spoken, 10);
    const uint8_t qb[] = {14, 0, 79, 76, 73, 143, 176, 153, 148, 110, 25, 130, 204, 184, 12, 12, 110, 51, 51, 25, 25, 204};
    const uint8_t k[] = {2, 21, 70, 21, 72, 112, 95, 114, 25, 145, 25, 25, 25, 25, 193, 211, 5, 10, 206, 13, 7, 191};
    EXPECT_EQ(0, std::memcmp(d.templates[13].bytes, qb, sizeof qb));
    EXPECT_EQ(0, std::memcmp(d.templates[5].bytes, k, sizeof k));
    int counts[23] = {};
    for (const ProspectTemplate& m : d.templates)
        counts[m.bytes[1]]++;
    for (int c = 0; c < 23; c++)
        EXPECT_EQ(counts[c], PROSPECT_POSITIONCOUNT[c]) << c;
}

TEST_F(Draft, DamagedProspectEntriesAreRefused)
{
    static ProspectData d;
    std::vector<uint8_t> names(PROSPECT_NAMESSIZE), templates(PROSPECT_TEMPLATESSIZE);
    // A well-formed pair built from the loaded data.
    for (int n = 0; n < PROSPECT_NAMES; n++) {
        std::memcpy(&names[n * PROSPECT_NAMEBYTES], LDAT_prospects()->names[n].surname, PROSPECT_SURNAMELENGTH);
        names[n * PROSPECT_NAMEBYTES + 14] = LDAT_prospects()->names[n].sound[0];
        names[n * PROSPECT_NAMEBYTES + 15] = LDAT_prospects()->names[n].sound[1];
    }
    for (int m = 0; m < PROSPECT_TEMPLATES; m++)
        std::memcpy(&templates[m * PROSPECT_TEMPLATEBYTES], LDAT_prospects()->templates[m].bytes, PROSPECT_TEMPLATEBYTES);
    const char* why = nullptr;
    ASSERT_TRUE(LDAT_parseprospects(names.data(), uint32_t(names.size()), templates.data(), uint32_t(templates.size()), d, &why)) << why;
    struct Damage {
        bool names;
        size_t at;
        uint8_t value;
    };
    const Damage cases[] = {
        {true, 0, 0},                                     // empty surname
        {true, 3, 'a'},                                   // lower case
        {true, PROSPECT_NAMEBYTES * 7, names[0]},         // same first letter: may repeat below
        {false, 1, 23},                                   // unknown position
        {false, 0, 0},                                    // jersey 0
        {false, 2, 59},                                   // development scale below 60
        {false, 1 + PROSPECT_TEMPLATEBYTES * 13, 1},      // the QB becomes a HB: counts wrong
    };
    for (const Damage& c : cases) {
        std::vector<uint8_t> a = names, b = templates;
        (c.names ? a : b)[c.at] = c.value;
        if (c.names && c.at == PROSPECT_NAMEBYTES * 7)
            std::memcpy(&a[c.at], &a[0], PROSPECT_NAMEBYTES);   // a duplicate surname
        EXPECT_FALSE(LDAT_parseprospects(a.data(), uint32_t(a.size()), b.data(), uint32_t(b.size()), d, &why)) << c.at;
    }
    EXPECT_FALSE(LDAT_parseprospects(names.data(), uint32_t(names.size() - 1), templates.data(), uint32_t(templates.size()), d, &why));
}

// A whole league.dat image whose prospect entries are empty, packed or not: refused with a reason.
TEST_F(Draft, EmptyProspectEntriesInAnImageAreRefused)
{
    for (uint32_t packedsize : {0u, 4u}) {
        std::vector<uint8_t> image(12 * LEAGUEDAT_ENTRIES + 16, 0);
        for (uint32_t n = 0; n < LEAGUEDAT_ENTRIES; n++) {
            const uint32_t words[3] = {12 * LEAGUEDAT_ENTRIES, 0, packedsize};
            std::memcpy(&image[12 * n], words, sizeof words);
        }
        static ProspectData d;
        const char* why = nullptr;
        EXPECT_FALSE(LDAT_parseprospectsfile(image.data(), uint32_t(image.size()), d, &why)) << packedsize;
        EXPECT_NE(why, nullptr) << packedsize;
    }
}

TEST_F(Draft, ProspectIdsAndRecords)
{
    EXPECT_EQ(DRAFT_prospectid(1, 0), 1961);
    EXPECT_EQ(DRAFT_prospectid(29, 199), 7760);
    EXPECT_EQ(DRAFT_classindex(7760), 28);
    EXPECT_EQ(DRAFT_classplace(2161), 0);
    EXPECT_EQ(DRAFT_classindex(1960), -1);
    const FranchiseRec& rec = *FRAN_get();
    const ProspectData& d = *LDAT_prospects();
    bool sawlong = false, sawshort = false;
    for (int s = 1; s <= FRAN_DRAFTCLASSES; s++)
        for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
            uint16_t id = DRAFT_prospectid(s, g);
            PlayerEntry a = prospect(g, s), b = prospect(g, s);
            ASSERT_EQ(0, std::memcmp(&a, &b, sizeof a)) << id;
            uint32_t w = rec.draftseeds[s - 1];
            const ProspectName& n = d.names[((w >> 5) ^ id) % 512];
            const uint8_t* m = d.templates[(id ^ (w >> 14)) % 512].bytes;
            std::string surname = n.surname;
            if (surname.size() > 10) {
                sawlong = true;
                ASSERT_EQ(std::string(a.name), surname.substr(0, 12));
            } else {
                sawshort = true;
                ASSERT_EQ(std::string(a.name).substr(1), "." + surname);
            }
            ASSERT_EQ(a.jersey, m[0]);
            ASSERT_EQ(PLAYER_poscode(a), m[1]);
            int adjust = FRAN_seedadjustment(w);
            for (int i = 0; i < 17; i++)
                ASSERT_EQ(a.ratings[2 + i], std::min(255, (100 + adjust) * m[5 + i] / 100));
            ASSERT_EQ(a.age, 20 + id % 3);
            ASSERT_EQ(a.careercurve, id % 20);
            ASSERT_EQ(a.unnamed40, m[2]);
            ASSERT_EQ(a.ratings[RATING_YEARSPRO], 0);
            ASSERT_EQ(PLAYER_speech(a), n.sound[0] | n.sound[1] << 8);
        }
    EXPECT_TRUE(sawlong);
    EXPECT_TRUE(sawshort);
    // Id 7761 belongs to a class without a seed word: the empty record.
    PlayerEntry last;
    std::memset(&last, 0x5A, sizeof last);
    DRAFT_makeprospect(last, 7761);
    EXPECT_TRUE(PLAYER_isempty(last));
    EXPECT_EQ(last.name[0], 0);
}

TEST_F(Draft, RookieTermsAndAnswers)
{
    for (int g = 0; g < DRAFT_CLASSSIZE; g += 7) {
        PlayerEntry p = prospect(g);
        int value = CONTRACT_value(p, 2, 0);
        int first = DRAFT_rookiesalary(p, 0);
        EXPECT_GE(first * 100 * 100, value * 85 * 95 - 10000) << g;
        EXPECT_EQ(DRAFT_rookiesalary(p, 4), std::clamp(value * 60 / 100, FRAN_minsalary(), FRAN_maxsalary()));
        for (int round = 0; round < 4; round++) {
            int y = DRAFT_rookieyears(p, round);
            static const int LO[4] = {3, 2, 1, 1}, HI[4] = {5, 6, 7, 7};
            EXPECT_GE(y, LO[round]);
            EXPECT_LE(y, HI[round]);
        }
    }
    // A quarterback's answers in round 1 (pick 0) and round 4 (pick 100).
    int g = 0;
    while (POS_class(PLAYER_poscode(prospect(g))) != 0)
        g++;
    uint16_t id = DRAFT_prospectid(1, g);
    PlayerEntry p = prospect(g);
    int s = DRAFT_rookiesalary(p, 0), y = DRAFT_rookieyears(p, 0);
    struct Case {
        int salary, years, answer;
    };
    const Case cases[] = {
        {s, y, 0},
        {s * 94 / 100 - 1, y, 4},           // below the 5 % a first-rounder accepts
        {s, 6, 7},                          // longer than 5 years, no premium
        {s * 126 / 100 + 1, 6, 1},          // the premium buys it
        {s, y - 1 >= 1 ? y - 1 : 1, y > 1 ? 6 : 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DRAFT_evaluateoffer(id, c.salary, c.years, 0), c.answer) << c.salary << " " << c.years;
    // A kicker accepts any length once the money is right.
    int k = 0;
    while (k < DRAFT_CLASSSIZE && POS_class(PLAYER_poscode(prospect(k))) != 9)
        k++;
    if (k < DRAFT_CLASSSIZE) {
        PlayerEntry kp = prospect(k);
        EXPECT_EQ(DRAFT_evaluateoffer(DRAFT_prospectid(1, k), DRAFT_rookiesalary(kp, 0), 7, 0), 0);
    }
}

TEST_F(Draft, OrderPutsTheChampionLast)
{
    FranchiseRec& rec = *FRAN_get();
    // Standings: team t has 16 - (t % 16) wins, so team 0 (16 wins) leads.
    for (int t = 0; t < FRAN_TEAMS; t++) {
        SeasonRecord.standings[t] = {};
        SeasonRecord.standings[t].wins = uint8_t(16 - t % 16);
        SeasonRecord.standings[t].losses = uint8_t(t % 16);
    }
    // Play-offs: wild card losers 4..7, divisional losers 8..11, conference final losers 12, 13,
    // the final won by 1 over 0.
    auto game = [](int week, int k, int winner, int loser) {
        ScheduleEntry& e = SeasonRecord.schedule[week][k];
        e.team1 = uint8_t(winner);
        e.team2 = uint8_t(loser);
        e.score1 = 21;
        e.score2 = 7;
        e.status = GAME_FINAL;
    };
    for (int k = 0; k < 4; k++)
        game(WEEK_WILDCARD, k, 20 + k, 4 + k);
    for (int k = 0; k < 4; k++)
        game(WEEK_DIVISIONAL, k, 24 + k, 8 + k);
    game(WEEK_CONFFINALS, 0, 1, 12);
    game(WEEK_CONFFINALS, 1, 0, 13);
    game(WEEK_FINAL, 0, 1, 0);
    // Team 5 owns team 9's round-2 pick as well as its own.
    for (int p = 0; p < FRAN_PICKS; p++) {
        rec.picks[p][0] = uint8_t(p % 31);
        rec.picks[p][1] = uint8_t(p % 31);
    }
    rec.picks[31 + 9][1] = 5;
    DRAFT_setorder();
    for (int round = 0; round < 4; round++) {
        EXPECT_EQ(rec.picks[round * 31 + 30][0], 1) << "the champion picks last in round " << round;
        EXPECT_EQ(rec.picks[round * 31 + 29][0], 0) << "the final's loser next to last";
        std::set<int> originals;
        for (int k = 0; k < 31; k++)
            originals.insert(rec.picks[round * 31 + k][0]);
        EXPECT_EQ(originals.size(), 31u);
    }
    // Teams 14..19 and 28..30 missed the play-offs with 2..0 wins (team 30: 16 - 14 = 2): the
    // worst of all picks first.
    int first = rec.picks[0][0];
    EXPECT_EQ(SeasonRecord.standings[first].wins, 1);
    EXPECT_EQ(FRAN_countpicks(5), 5);
    int owned = 0;
    for (int k = 31; k < 62; k++)
        owned += rec.picks[k][1] == 5;
    EXPECT_EQ(owned, 2);
    // A play-off game without a final result leaves its teams where the standings put them.
    SeasonRecord.schedule[WEEK_FINAL][0].status = GAME_UNPLAYED;
    DRAFT_setorder();
    EXPECT_NE(rec.picks[30][0], 1);
    EXPECT_EQ(rec.picks[30][0], 12) << "the better conference final loser closes the list";
}

TEST_F(Draft, FallbackChoiceWithNeedsMet)
{
    DRAFT_begin();
    DraftState& s = *DRAFT_getstate();
    std::memset(s.needmet[2], 0xFF, sizeof s.needmet[2]);
    int list[DRAFT_CLASSSIZE];
    int n = DRAFT_listgroup(DRAFT_ANYGROUP, list, DRAFT_CLASSSIZE);
    ASSERT_EQ(n, DRAFT_CLASSSIZE);
    for (int k = 1; k < n; k++)
        ASSERT_GE(DRAFT_projectedvalue(list[k - 1]), DRAFT_projectedvalue(list[k]));
    auto firstbelow = [&](int threshold) {
        for (int k = 0; k < n; k++)
            if (POS_valueweight(POS_rostergroup(PLAYER_poscode(prospect(list[k])))) < threshold)
                return list[k];
        return -1;
    };
    // Every need met: rounds 1-2 pass over every group of weight 75 or more (a tight end, 72, or a
    // kicker or punter is taken), rounds 3-4 everyone but kickers and punters.
    EXPECT_EQ(DRAFT_choose(2, DRAFT_ANYGROUP, 3, 0), firstbelow(75));
    int late = DRAFT_choose(2, DRAFT_ANYGROUP, 3, 2);
    EXPECT_EQ(late, firstbelow(50));
    ASSERT_GE(late, 0);
    int cls = POS_class(PLAYER_poscode(prospect(late)));
    EXPECT_TRUE(cls == 9 || cls == 10);
    // With no need met the best prospect left is taken.
    EXPECT_EQ(DRAFT_choose(3, DRAFT_ANYGROUP, 3, 2), list[0]);
    // A quarterback is passed over once the QB need is met, whatever the round.
    std::memset(s.needmet[4], 0, sizeof s.needmet[4]);
    s.needmet[4][0] = 1;
    int qb = DRAFT_choose(4, 0, 3, 0);
    EXPECT_EQ(qb, -1);
}

TEST_F(Draft, WholeDraftSignsPicksAndFreesTheRest)
{
    FranchiseRec& rec = *FRAN_get();
    // Each team picks its own place in each round; salaries of 15 a player leave room under the cap
    // except for team 11, whose payroll sits at the cap.
    for (int p = 0; p < FRAN_PICKS; p++)
        rec.picks[p][0] = rec.picks[p][1] = uint8_t(p % 31);
    for (int t = 0; t < FRAN_TEAMS; t++)
        for (int k = 0; k < ROSTER_SLOTS; k++)
            if (rec.contracts[t][k])
                FRAN_setsalary(t, k, t == 11 && k == 0 ? FRAN_salarycap() - 15 * (rostersize(t) - 1) : 15);
    NEEDS_build();
    // Team 7 is filled to 55 from the free agents before the draft.
    static TeamRecord team;
    TEAM_loadroster(7, team.ids);
    TEAM_loadplayers(7, team.ids, team.players);
    team.header.teamid = 7;
    while (rostersize(7) < ROSTER_SLOTS) {
        uint16_t id = ROST_freeagentid(0);
        ASSERT_NE(id, PLAYERID_NONE);
        int s = rostersize(7);
        rec.contracts[7][s] = 0;
        CONTRACT_setterms(7, s, FRAN_minsalary(), 1);
        ROST_freeagentremove(id);
        ASSERT_EQ(ROST_addplayer(team, id, false), 1);
    }
    int freebefore = 0;
    while (freebefore < FREEAGENT_COUNT && ROST_freeagentid(freebefore) != PLAYERID_NONE)
        freebefore++;
    DRAFT_begin();
    for (int p = 0; p < FRAN_PICKS; p++) {
        DRAFT_setcurrentpick(p);
        int g = DRAFT_cpupick(p / 31, rec.picks[p][1]);
        ASSERT_GE(g, 0);
        EXPECT_EQ(DRAFT_getstate()->pick[g], p);
    }
    DraftState& s = *DRAFT_getstate();
    int drafted = 0;
    for (int g = 0; g < DRAFT_CLASSSIZE; g++)
        drafted += DRAFT_isdrafted(s, g);
    EXPECT_EQ(drafted, FRAN_PICKS);
    for (int t = 0; t < FRAN_TEAMS; t++)
        EXPECT_EQ(s.picks[t], FRAN_countpicks(t));
    // Every first-rounder asks at least 95 % of 85 % of his value.
    for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
        if (DRAFT_isdrafted(s, g) && s.pick[g] < 31) {
            int value = CONTRACT_value(prospect(g), 2, 0);
            EXPECT_GE(s.salary[g] * 10000, std::clamp(value * 85 / 100, FRAN_minsalary(), FRAN_maxsalary()) * 95 * 100 - 10000);
        }
    }
    DRAFT_finish();
    int signedcount = 0;
    for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
        uint16_t id = DRAFT_prospectid(1, g);
        int t = PIDX_team(id);
        bool free = ROST_freeagentfind(id) < FREEAGENT_COUNT;
        if (DRAFT_isagreed(s, g)) {
            signedcount++;
            EXPECT_EQ(t, s.team[g]);
            EXPECT_FALSE(free);
            int slot = PIDX_slot(id);
            EXPECT_EQ(CONTRACT_salary(rec.contracts[t][slot]), s.salary[g]);
            EXPECT_EQ(CONTRACT_years(rec.contracts[t][slot]) + 1, s.years[g]);
        } else if (free) {
            int n = ROST_freeagentfind(id);
            EXPECT_EQ(rec.fawords[n] >> 6, DRAFT_rookiesalary(prospect(g), 4)) << "undrafted ask 60 % of their value";
        }
    }
    EXPECT_GT(signedcount, FRAN_PICKS / 2);
    for (int t = 0; t < FRAN_TEAMS; t++) {
        EXPECT_LE(rostersize(t), ROSTER_SLOTS);
        TEAM_loadroster(uint16_t(t), team.ids);
        int payroll = FRAN_payroll(t, team), added = 0;
        for (int g = 0; g < DRAFT_CLASSSIZE; g++)
            added += DRAFT_isagreed(s, g) && s.team[g] == t ? s.salary[g] : 0;
        // Picks are signed only under the cap.
        if (added > 0) {
            EXPECT_LE(payroll, FRAN_salarycap()) << t;
        }
    }
    // Team 7 made room for its picks.
    int picks7 = 0;
    for (int g = 0; g < DRAFT_CLASSSIZE; g++)
        picks7 += DRAFT_isagreed(s, g) && s.team[g] == 7;
    EXPECT_GT(picks7, 0);
    // The human team's unsigned picks went to free agency.
    for (int g = 0; g < DRAFT_CLASSSIZE; g++) {
        if (s.team[g] == 3) {
            EXPECT_FALSE(DRAFT_isagreed(s, g));
        }
    }
}

TEST_F(Draft, AddToAFullRosterFails)
{
    FranchiseRec& rec = *FRAN_get();
    static TeamRecord team;
    TEAM_loadroster(9, team.ids);
    TEAM_loadplayers(9, team.ids, team.players);
    team.header.teamid = 9;
    while (rostersize(9) < ROSTER_SLOTS) {
        uint16_t id = ROST_freeagentid(0);
        ROST_freeagentremove(id);
        ROST_addplayer(team, id, false);
    }
    uint32_t before[ROSTER_SLOTS];
    std::memcpy(before, rec.contracts[9], sizeof before);
    EXPECT_FALSE(FRAN_addtoroster(9, DRAFT_prospectid(1, 0), 20, 3, 10));
    EXPECT_EQ(rostersize(9), ROSTER_SLOTS);
    EXPECT_EQ(0, std::memcmp(before, rec.contracts[9], sizeof before));
    // Room again: the prospect joins with his terms, code and a 0 development byte.
    ROST_removeplayer(team, 54);
    PIDX_open();
    EXPECT_TRUE(FRAN_addtoroster(9, DRAFT_prospectid(1, 0), 20, 3, 10));
    EXPECT_EQ(PIDX_team(DRAFT_prospectid(1, 0)), 9);
    PIDX_close();
    ContractWord w = rec.contracts[9][54];
    EXPECT_EQ(CONTRACT_salary(w), 20);
    EXPECT_EQ(CONTRACT_years(w), 2);
    EXPECT_EQ(CONTRACT_code(w), 10);
}

}  // namespace
