#include "league/depthchart.h"

#include "engine/archive_fixture.h"
#include "engine/arena_fixture.h"
#include "engine/random.h"
#include "league/playbook.h"
#include "league/players.h"
#include "mkdata/archivewriter.h"
#include "mkdata/playbookwriter.h"
#include "testfiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

namespace {

constexpr uint8_t KRBIT = POSBIT_KICKRETURNER;
constexpr uint8_t PRBIT = POSBIT_PUNTRETURNER;
constexpr uint8_t E = DEPTH_EMPTY;

// A full squad, roster slot by slot: two quarterbacks, one fullback, one kicker and one punter, so
// that several lists run into their alternatives.
const std::vector<uint8_t> Squad = {
    POS_QB, POS_QB, POS_HB | PRBIT, POS_HB, POS_FB, POS_WR | KRBIT, POS_WR | KRBIT, POS_WR, POS_WR, POS_WR,  // 0-9
    POS_TE, POS_TE, POS_LT, POS_LG, POS_C, POS_RG, POS_RT, POS_LT, POS_LG, POS_C,                           // 10-19
    POS_RG, POS_RT, POS_LE, POS_RE, POS_DT, POS_DT, POS_LE, POS_RE, POS_LOLB, POS_LILB,                     // 20-29
    POS_RILB, POS_ROLB, POS_LOLB, POS_LILB, POS_ROLB, POS_LCB, POS_RCB, POS_FS, POS_SS, POS_LCB,            // 30-39
    POS_RCB, POS_FS, POS_SS, POS_K, POS_P,                                                                  // 40-44
};

uint8_t Fatigue;          // the match's fatigue setting the hook answers
bool Resuming;
std::vector<int> FieldPositions;   // team * 100 + place * 32 + position, per call
std::vector<uint32_t> Overlays;

// Game team `team` gets one player per position byte (id 100 + slot, every rating `rating`), the
// rest of the 55 slots empty, and a chart built from them.
void makeroster(int team, const std::vector<uint8_t>& positions, uint8_t rating = 50)
{
    TeamRecord& t = *TEAM_data(team);
    for (int s = 0; s < ROSTER_SLOTS; s++) {
        PlayerEntry& p = t.players[s];
        std::memset(&p, 0, sizeof(p));
        bool used = s < int(positions.size());
        t.ids[s] = used ? uint16_t(100 + s) : PLAYERID_NONE;
        p.jersey = used ? uint8_t(s + 1) : JERSEY_EMPTY;
        p.position = used ? positions[s] : 255;
        std::fill(std::begin(p.ratings), std::end(p.ratings), rating);
    }
    DEPTH_build(t.depth, t.ids, t.players);
}

std::vector<int> currentrow(int team, int side, int row)
{
    std::vector<int> players;
    for (int k = 0; k < 11; k++)
        players.push_back(DEPTH_get(team, side, row, k));
    return players;
}

std::vector<int> entries(const DepthChart& chart, int position)
{
    return {chart.entries + chart.first[position], chart.entries + chart.first[position] + DEPTH_poscount(position)};
}

// Every player of every row in use is a real roster slot, at most once per row.
void expectrowssound(int team)
{
    const TeamRecord& t = *TEAM_data(team);
    for (int side = 0; side < 2; side++) {
        for (int row = 0; row < (side ? t.defslots : t.offslots); row++) {
            std::set<int> seen;
            for (int k = 0; k < 11; k++) {
                int c = DEPTH_get(team, side, row, k);
                if (c == E)
                    continue;
                ASSERT_LT(c, ROSTER_SLOTS);
                EXPECT_NE(t.ids[c], PLAYERID_NONE) << "side " << side << " row " << row;
                EXPECT_TRUE(seen.insert(c).second) << "player " << c << " twice in side " << side << " row " << row;
            }
        }
    }
}

void injure(int team, int slot, int n, uint8_t state = 0x21)
{
    TeamRecord& t = *TEAM_data(team);
    uint16_t id = t.ids[slot];
    t.injuries[n][0] = uint8_t(id);
    t.injuries[n][1] = uint8_t(id >> 8);
    t.injuries[n][2] = 1;
    t.injuries[n][3] = state;
}

// The game teams empty, no injuries, team 0 in possession, a seeded stream 0 and the match's answers
// through the depth services.
void startdepthstate()
{
    RAND_fixseed(true, 4321);
    RAND_init(1);
    *TEAM_game0() = {};
    *TEAM_game1() = {};
    for (TeamRecord* t : {TEAM_game0(), TEAM_game1()})
        for (uint8_t* slot : t->injuries)
            std::memset(slot, 0xFF, 4);
    LeagueHooks = {};
    offenceside = 0;
    defenceside = 1;
    Fatigue = 0;
    Resuming = false;
    FieldPositions.clear();
    Overlays.clear();
    depthservices = {};
    depthservices.fatiguesetting = [] { return Fatigue; };
    depthservices.resuming = [] { return Resuming; };
    depthservices.setfieldposition = [](int team, int place, int position) {
        FieldPositions.push_back(team * 1000 + place * 32 + position);
    };
    depthservices.startoverlay = [](uint32_t flags) { Overlays.push_back(flags); };
    for (int team = 0; team < 2; team++) {
        SUB_setflag(0, team);
        SUB_setopt(team, 0);
    }
}

void stopdepthstate()
{
    depthservices = {};
    offenceside = 0;
    defenceside = 1;
    RAND_shutdown();
    RAND_fixseed(false, 0);
}

class DepthTest : public ArenaTest {
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        startdepthstate();
    }
    void TearDown() override
    {
        stopdepthstate();
        ArenaTest::TearDown();
    }
    TeamRecord& team0() { return *TEAM_game0(); }
};

// ---------------------------------------------------------------------------------------------
// Charts

TEST_F(DepthTest, BuildTakesRosterOrderThenTheAlternatives)
{
    makeroster(0, Squad);
    team0().ids[1] = PLAYERID_NONE;   // an empty slot is never taken, whatever its record says
    DEPTH_build(team0().depth, team0().ids, team0().players);
    const DepthChart& chart = team0().depth;
    struct Row {
        int position;
        std::vector<int> expected;
    };
    const Row rows[] = {
        {POS_QB, {0, 44, 43}},              // one quarterback: the punter, then the kicker
        {POS_HB, {2, 3, 4}},
        {POS_FB, {4, 10, 11}},
        {POS_WR, {5, 6, 7, 8, 9, 10}},
        {POS_TE, {10, 11, 4}},
        {POS_DT, {24, 25, 23, 27}},
        {POS_RILB, {30, 29, 33}},
        {POS_K, {43, 44}},
        {POS_P, {44, 43}},
        {DEPTH_KR, {5, 6}},
        {DEPTH_PR, {2, 5}},                 // one punt returner, then the first receiver
    };
    for (const Row& row : rows)
        EXPECT_EQ(entries(chart, row.position), row.expected) << POS_shortname(row.position);
    int sum = 0;
    for (int p = 0; p < DEPTH_POSITIONS; p++) {
        EXPECT_EQ(chart.first[p], sum);
        sum += DEPTH_poscount(p);
    }
    EXPECT_EQ(DEPTH_validate(chart), 1);
}

TEST_F(DepthTest, BuildWithoutKickerOrPlayersLeavesEntriesEmpty)
{
    makeroster(0, {POS_P, POS_QB, POS_WR});
    const DepthChart& chart = team0().depth;
    EXPECT_EQ(entries(chart, POS_K), (std::vector<int>{0, E}));   // the punter kicks
    EXPECT_EQ(entries(chart, POS_QB), (std::vector<int>{1, 0, E}));
    EXPECT_EQ(entries(chart, POS_LT), (std::vector<int>{E, E, E}));
    EXPECT_EQ(entries(chart, DEPTH_KR), (std::vector<int>{2, E}));   // no returner: the receiver
    EXPECT_EQ(DEPTH_validate(chart), 0);
    EXPECT_EQ(DEPTH_nthplayer(POS_QB, 1, team0().ids, team0().players), 0);
    EXPECT_EQ(DEPTH_nthplayer(POS_QB, 2, team0().ids, team0().players), E);
    EXPECT_EQ(DEPTH_nthplayer(DEPTH_PR, 0, team0().ids, team0().players), 2);
    EXPECT_EQ(DEPTH_nthplayer(POS_QB, 0, nullptr, team0().players), E);
}

TEST_F(DepthTest, ValidateFailsOnAnyMissingFirstEntryAndRebuildRepairs)
{
    makeroster(0, Squad);
    const DepthChart good = team0().depth;
    ASSERT_EQ(DEPTH_validate(good), 1);
    for (int p = 0; p < DEPTH_POSITIONS; p++) {
        for (uint8_t bad : {uint8_t(E), uint8_t(ROSTER_SLOTS), uint8_t(200)}) {
            DepthChart chart = good;
            chart.entries[chart.first[p]] = bad;
            EXPECT_EQ(DEPTH_validate(chart), 0) << p << " " << int(bad);
        }
        DepthChart chart = good;
        chart.entries[chart.first[p] + 1] = E;   // a later entry may be empty
        EXPECT_EQ(DEPTH_validate(chart), 1);
    }
    DepthChart chart = good;
    chart.first[DEPTH_PR] = DEPTH_ENTRIES;
    EXPECT_EQ(DEPTH_validate(chart), 0);
    std::memset(&chart, 0xFF, sizeof(chart));
    DEPTH_build(chart, team0().ids, team0().players);
    EXPECT_EQ(std::memcmp(&chart, &good, sizeof(chart)), 0);
}

TEST_F(DepthTest, SetPlayerSwapsWithinThePositionAndRanksFollow)
{
    makeroster(0, Squad);
    DepthChart& chart = team0().depth;
    DEPTH_setplayer(chart, POS_WR, 0, 7);   // 7 stood at entry 2: the old entry-0 player takes it
    EXPECT_EQ(entries(chart, POS_WR), (std::vector<int>{7, 6, 5, 8, 9, 10}));
    DEPTH_setplayer(chart, POS_WR, 1, 30);  // a newcomer just takes the entry
    EXPECT_EQ(entries(chart, POS_WR), (std::vector<int>{7, 30, 5, 8, 9, 10}));
    DEPTH_setplayer(chart, POS_WR, 6, 1);   // past the position's entries: nothing
    EXPECT_EQ(entries(chart, POS_TE), (std::vector<int>{10, 11, 4}));

    EXPECT_EQ(DEPTH_rankof(team0(), POS_WR, 5), 2);
    EXPECT_EQ(DEPTH_rankof(team0(), POS_WR, 0), DEPTH_NONE);
    EXPECT_EQ(DEPTH_rankof(team0(), POS_WR, E), DEPTH_NONE);
    EXPECT_EQ(DEPTH_firstrank(team0(), 5, 255), 2);       // his own position
    EXPECT_EQ(DEPTH_firstrank(team0(), 5, DEPTH_KR), 0);
    EXPECT_EQ(DEPTH_firstrank(team0(), 0, POS_WR), 6);    // not listed: the entry count
}

TEST_F(DepthTest, PosbitsTakesARemovedSlotOutOfEveryList)
{
    makeroster(0, Squad);
    DepthChart chart = team0().depth;
    DEPTH_posbits(chart, 10, false);
    EXPECT_EQ(entries(chart, POS_WR), (std::vector<int>{5, 6, 7, 8, 9, E}));
    EXPECT_EQ(entries(chart, POS_TE), (std::vector<int>{11, 4, E}));
    EXPECT_EQ(entries(chart, POS_FB), (std::vector<int>{4, 11, E}));
    chart = team0().depth;
    DEPTH_posbits(chart, 10, true);
    EXPECT_EQ(entries(chart, POS_TE), (std::vector<int>{10, 4, E}));   // 11 is now slot 10
    EXPECT_EQ(entries(chart, POS_QB), (std::vector<int>{0, 1, 43}));   // P 44 became 43
    EXPECT_EQ(entries(chart, POS_LT), (std::vector<int>{11, 16, 15}));   // 12, 17, RT 16
}

// ---------------------------------------------------------------------------------------------
// Formation rows

TEST_F(DepthTest, InitTeamFillsTheBuiltInRowsFromTheChart)
{
    makeroster(0, Squad);
    SUB_initteam(0);
    EXPECT_EQ(team0().offslots, 8);
    EXPECT_EQ(team0().defslots, 6);
    struct Row {
        int side, row;
        std::vector<int> players;
    };
    const Row rows[] = {
        {0, 0, {0, 2, 4, 5, 6, 10, 12, 13, 14, 15, 16}},
        // WR 5 is a tight end and FB 1 a tight end: exact positions go first, then the rest
        {0, 5, {44, 9, 10, 2, 11, 4, 12, 13, 14, 15, 16}},
        {0, 7, {5, 6, 32, 34, 11, 10, 4, 30, 18, 19, 33}},
        {1, 0, {23, 24, 25, 22, 31, 29, 28, 36, 37, 38, 35}},
        {1, 4, {33, 25, 10, 41, 40, 2, 38, 39, 22, 24, 23}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(currentrow(0, row.side, row.row), row.players) << row.side << "/" << row.row;
        for (int k = 0; k < 11; k++)
            EXPECT_EQ(DEPTH_get2nd(0, row.side, row.row, k), row.players[k]);
    }
    EXPECT_EQ(DEPTH_slotteam(0, 0, 7, 1), DEPTH_KR);
    EXPECT_EQ(DEPTH_find(0, 0, 2, POS_HB, 2), 4);
    EXPECT_EQ(DEPTH_find(0, 0, 2, POS_HB, 0), DEPTH_NONE);   // no such place in the row
    EXPECT_EQ(DEPTH_findslot(0, 44, 0, 5), 0);
    EXPECT_EQ(DEPTH_findslot(0, 44, 0, 0), -1);
    EXPECT_EQ(DEPTH_get(0, 0, 8, 0), E);    // rows past the slots in use stay empty
    EXPECT_EQ(DEPTH_get(0, 1, DEFENCE_ROWS, 0), E);
    EXPECT_EQ(DEPTH_get(0, 0, 0, 11), E);
    expectrowssound(0);
}

TEST_F(DepthTest, ThinRosterLeavesPlacesEmptyAndNeverSendsThemOn)
{
    // Ten players: the formation with two tight ends and a fullback cannot be filled.
    makeroster(0, {POS_QB, POS_HB, POS_WR, POS_TE, POS_LT, POS_LG, POS_C, POS_RG, POS_RT, POS_K});
    SUB_initteam(0);
    EXPECT_EQ(currentrow(0, 0, 3), (std::vector<int>{0, 1, 9, 2, 3, E, 4, 5, 6, 7, 8}));
    expectrowssound(0);
    for (int16_t& slot : team0().onfield)
        slot = 77;
    team0().playslot = 3;
    SUB_placeplayers(0);
    EXPECT_EQ(team0().onfield[2], 9);
    EXPECT_EQ(team0().onfield[5], 77);    // nobody for the place: the map is left alone
    EXPECT_EQ(team0().onfield[10], 8);
}

TEST_F(DepthTest, EligibilityRules)
{
    makeroster(0, Squad);
    SUB_initteam(0);
    struct Case {
        const char* what;
        int slot;
        uint8_t fatigue;
        bool injured, healed, flagged, strict, expected;
    };
    const Case cases[] = {
        {"bench player", 20, 0, false, false, false, true, true},
        {"holds a place in the row", 0, 0, false, false, false, false, false},
        {"injured", 20, 0, true, false, false, false, false},
        {"healed", 20, 0, true, true, false, false, true},
        {"byte 38 bit 7", 20, 0, false, false, true, false, false},
        {"tired, strict", 20, 25, false, false, false, true, false},
        {"tired, lenient", 20, 99, false, false, false, false, true},
        {"fatigue 24, strict", 20, 24, false, false, false, true, true},
        {"empty roster slot", 50, 0, false, false, false, false, false},
        {"no slot", E, 0, false, false, false, false, false},
        {"outside the roster", -1, 0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TeamRecord& t = team0();
        if (c.slot >= 0 && c.slot < ROSTER_SLOTS) {
            t.playerstate[c.slot][0] = c.fatigue;
            t.players[c.slot].contractyears = c.flagged ? 0x83 : 3;
            if (c.injured)
                injure(0, c.slot, 2, c.healed ? 0x80 : 0x41);
        }
        EXPECT_EQ(DEPTH_eligible(0, c.slot, 0, 0, c.strict), c.expected) << c.what;
        for (uint8_t* slot : t.injuries)
            std::memset(slot, 0xFF, 4);
        if (c.slot >= 0 && c.slot < ROSTER_SLOTS) {
            t.playerstate[c.slot][0] = 0;
            t.players[c.slot].contractyears = 0;
        }
    }
}

TEST_F(DepthTest, PickPassesFollowTheFatigueSetting)
{
    makeroster(0, Squad);
    struct Case {
        const char* what;
        uint8_t setting;
        std::vector<int> tired;   // empty with the setting on: everyone
        int expected;
    };
    const Case cases[] = {
        {"fatigue off: one lenient pass", 0, {0}, 0},
        {"tired starter skipped", 1, {0}, 1},
        {"tired list: the punter", 1, {0, 1}, 44},
        {"alternatives tired: best rested player", 1, {0, 1, 44, 43}, 20},
        {"everyone tired: lenient pass", 1, {}, 0},
    };
    for (const Case& c : cases) {
        DEPTH_clearrows(0);
        team0().offrows[0][0] = POS_QB;   // one quarterback place, rank 0
        std::vector<int> tired = c.tired;
        if (tired.empty() && c.setting)
            for (int s = 0; s < int(Squad.size()); s++)
                tired.push_back(s);
        for (auto& state : team0().playerstate)
            state[0] = 0;
        for (int s : tired)
            team0().playerstate[s][0] = 30;
        team0().players[20].ratings[RATING_THROWACCURACY] = 90;   // the best passer on the bench
        Fatigue = c.setting;
        EXPECT_EQ(DEPTH_pick(0, 0, 0, 0), c.expected) << c.what;
        team0().players[20].ratings[RATING_THROWACCURACY] = 50;
    }
}

TEST_F(DepthTest, PickFallsBackToTheBestRatingLowestSlotOnTies)
{
    makeroster(0, {POS_QB, POS_K, POS_K, POS_LT});
    team0().players[1].ratings[RATING_CATCHING] = 70;
    team0().players[2].ratings[RATING_CATCHING] = 70;
    team0().players[3].ratings[RATING_CATCHING] = 60;
    DEPTH_clearrows(0);
    team0().offrows[0][0] = POS_WR;
    team0().offrows[0][1] = POS_WR | 1 << 5;
    team0().offrows[0][2] = POS_WR | 2 << 5;
    team0().offrows[0][3] = POS_WR | 3 << 5;
    team0().offrows[0][4] = POS_WR | 4 << 5;
    for (int k = 0; k < 5; k++)
        DEPTH_assign(0, DEPTH_pick(0, 0, 0, k), 0, 0, k);
    EXPECT_EQ(currentrow(0, 0, 0), (std::vector<int>{1, 2, 3, 0, E, E, E, E, E, E, E}));
    team0().offrows[0][5] = 31;   // a code that names no depth position
    EXPECT_EQ(DEPTH_pick(0, 0, 0, 5), DEPTH_NONE);
}

// ---------------------------------------------------------------------------------------------
// Substitution

TEST_F(DepthTest, AutoSubRestsTiredStartersAndBringsThemBack)
{
    makeroster(0, Squad);
    Fatigue = 1;
    SUB_initteam(0);
    SUB_setflag(1, 0);
    TeamRecord& t = team0();
    t.playslot = 0;
    auto fatigue = [&](int slot) -> uint8_t& { return t.playerstate[slot][0]; };

    fatigue(0) = 41;   // always leaves, without a draw
    uint32_t draws = RAND_drawcount();
    SUB_autosub(0);
    EXPECT_EQ(RAND_drawcount(), draws);
    EXPECT_EQ(DEPTH_get(0, 0, 0, 0), 1);
    EXPECT_EQ(DEPTH_get2nd(0, 0, 0, 0), 0);   // the starter stays the starter
    fatigue(0) = 25;   // a substitute stays until the starter is below 25
    SUB_autosub(0);
    EXPECT_EQ(DEPTH_get(0, 0, 0, 0), 1);
    fatigue(0) = 24;
    SUB_autosub(0);
    EXPECT_EQ(DEPTH_get(0, 0, 0, 0), 0);

    fatigue(0) = 25;   // not tired enough to leave: no draw
    SUB_autosub(0);
    EXPECT_EQ(RAND_drawcount(), draws);
    EXPECT_EQ(DEPTH_get(0, 0, 0, 0), 0);

    int left = 0;
    for (int trial = 0; trial < 64; trial++) {
        fatigue(0) = 30;
        fatigue(1) = 0;
        draws = RAND_drawcount();
        SUB_autosub(0);
        ASSERT_EQ(RAND_drawcount(), draws + 1);   // one stream-0 draw per starter at 26..40
        EXPECT_STREQ(RAND_logentry(draws).where, "sub (1768)");   // the location both machines log
        if (DEPTH_get(0, 0, 0, 0) != 0) {
            left++;
            EXPECT_EQ(DEPTH_get(0, 0, 0, 0), 1);
            fatigue(0) = 0;
            SUB_autosub(0);
            ASSERT_EQ(DEPTH_get(0, 0, 0, 0), 0);
        }
    }
    EXPECT_GT(left, 16);
    EXPECT_LT(left, 48);

    SUB_setflag(0, 0);
    fatigue(0) = 99;
    SUB_autosub(0);
    EXPECT_EQ(DEPTH_get(0, 0, 0, 0), 0);   // automatic substitution off
}

TEST_F(DepthTest, AutoSubLeavesReturnersAndNeverDoublesAPlayer)
{
    makeroster(0, Squad);
    Fatigue = 1;
    SUB_initteam(0);
    SUB_setflag(1, 0);
    TeamRecord& t = team0();
    t.playslot = 7;   // the kick-return row: places 0 and 1 are KR
    t.playerstate[5][0] = 60;
    t.playerstate[6][0] = 60;
    SUB_autosub(0);
    EXPECT_EQ(DEPTH_get(0, 0, 7, 0), 5);
    EXPECT_EQ(DEPTH_get(0, 0, 7, 1), 6);

    // Starter 5 of place 3 was picked into place 4 while resting: he does not come back twice.
    t.playslot = 0;
    t.offrows[0][ROW_CURRENT + 3] = 9;
    t.offrows[0][ROW_CURRENT + 4] = 5;
    t.playerstate[5][0] = 0;
    t.playerstate[6][0] = 30;
    for (int i = 0; i < 8; i++)
        SUB_autosub(0);
    EXPECT_EQ(DEPTH_get(0, 0, 0, 3), 9);
    EXPECT_EQ(DEPTH_get(0, 0, 0, 4), 5);
    expectrowssound(0);
}

TEST_F(DepthTest, PlacePlayersPutsTheCurrentRowOnTheField)
{
    makeroster(0, Squad);
    makeroster(1, Squad);
    SUB_initteam(0);
    SUB_initteam(1);
    TEAM_data(1)->playerstate[3][0] = 70;
    team0().playerstate[9][0] = 70;
    team0().playslot = 5;
    TEAM_data(1)->playslot = 4;
    SUB_placeplayers(0);
    EXPECT_EQ(TEAM_data(1)->playerstate[3][0], 0);   // fatigue off: everyone is fresh
    EXPECT_EQ(team0().playerstate[9][0], 0);
    for (int k = 0; k < 11; k++)
        EXPECT_EQ(team0().onfield[k], DEPTH_get(0, 0, 5, k));
    ASSERT_EQ(FieldPositions.size(), 11u);
    EXPECT_EQ(FieldPositions[0], 0 * 32 + POS_P);
    EXPECT_EQ(FieldPositions[10], 10 * 32 + POS_RT);
    EXPECT_EQ(Overlays, std::vector<uint32_t>{4});

    SUB_placeplayers(1);   // the defending team plays its defensive row
    for (int k = 0; k < 11; k++)
        EXPECT_EQ(TEAM_data(1)->onfield[k], DEPTH_get(1, 1, 4, k));
    EXPECT_EQ(FieldPositions[11], 1000 + 0 * 32 + POS_LILB);
    EXPECT_EQ(Overlays.size(), 1u);
}

TEST_F(DepthTest, ResetPlayersClearsStateUnlessResuming)
{
    makeroster(0, Squad);
    team0().playerstate[4][1] = 9;
    TEAM_data(1)->playerstate[2][3] = 9;
    TEAM_resetplayers(0);
    EXPECT_EQ(team0().playerstate[4][1], 0);
    EXPECT_EQ(TEAM_data(1)->playerstate[2][3], 0);
    for (int k = 0; k < 11; k++)
        EXPECT_EQ(team0().onfield[k], k);
    Resuming = true;
    team0().playerstate[4][0] = 9;
    TEAM_resetplayers(0);
    EXPECT_EQ(team0().playerstate[4][0], 9);
    TEAM_clearplayerstate();
    EXPECT_EQ(team0().playerstate[4][0], 0);
    SUB_setmode(1, 1);
    EXPECT_EQ(SUB_flag(1), 1);
    EXPECT_EQ(SUB_flag(0), 0);
}

// ---------------------------------------------------------------------------------------------
// Injury replacement

TEST_F(DepthTest, InjuredPlayerIsReplacedInEveryRow)
{
    makeroster(0, Squad);
    SUB_initteam(0);
    injure(0, 5, 0);   // the first receiver
    // Row 0 (the default-call row) has 6 on the field: the next is 7.
    EXPECT_EQ(DEPTH_replaceplayer(0, 5), 7);
    for (int row = 0; row < team0().offslots; row++)
        EXPECT_EQ(DEPTH_findslot(0, 5, 0, row), -1) << row;
    EXPECT_EQ(DEPTH_get(0, 0, 0, 3), 7);
    EXPECT_EQ(DEPTH_get2nd(0, 0, 0, 3), 7);
    // Row 1 already had 7 as third receiver: he moves up and a pick fills his old place.
    EXPECT_EQ(currentrow(0, 0, 1)[3], 7);
    EXPECT_EQ(currentrow(0, 0, 1)[4], 6);
    EXPECT_EQ(currentrow(0, 0, 1)[5], 8);
    expectrowssound(0);

    // Healed, he comes back over a player who ranks below him.
    injure(0, 5, 0, 0x80);
    DEPTH_replace(0, 0, 5, 7);
    EXPECT_EQ(DEPTH_get(0, 0, 0, 3), 5);
    EXPECT_EQ(currentrow(0, 0, 1)[3], 5);
    expectrowssound(0);
}

TEST_F(DepthTest, ReplaceSwapsOrSkipsForPlayersWhoCanPlay)
{
    makeroster(0, Squad);
    SUB_initteam(0);
    DEPTH_replace(0, 0, 8, 5);   // 8 ranks below a healthy 5: nothing changes
    EXPECT_EQ(DEPTH_get(0, 0, 0, 3), 5);
    DEPTH_replace(0, 0, 6, 7);   // 6 ranks above 7 and is on the field: they swap
    EXPECT_EQ(currentrow(0, 0, 1)[4], 7);
    EXPECT_EQ(currentrow(0, 0, 1)[5], 6);
    EXPECT_EQ(DEPTH_get2nd(0, 0, 1, 5), 6);
    EXPECT_EQ(currentrow(0, 0, 0)[4], 6);   // row 0 has no 7: left alone
    expectrowssound(0);
}

TEST_F(DepthTest, NobodyLeftToReplaceEmptiesThePlace)
{
    makeroster(0, {POS_QB, POS_HB, POS_WR, POS_TE, POS_LT, POS_LG, POS_C, POS_RG, POS_RT, POS_FB, POS_WR});
    SUB_initteam(0);
    ASSERT_EQ(DEPTH_get(0, 0, 0, 0), 0);
    injure(0, 0, 0);
    EXPECT_EQ(DEPTH_replaceplayer(0, 0), DEPTH_NONE);
    EXPECT_EQ(DEPTH_get(0, 0, 0, 0), E);
    for (int row = 0; row < team0().offslots; row++)
        EXPECT_EQ(DEPTH_findslot(0, 0, 0, row), -1);
    expectrowssound(0);
    EXPECT_EQ(DEPTH_nextplayer(0, 60), DEPTH_NONE);
}

TEST_F(DepthTest, NextForWalksOnFromThePlayerOrFromTheTop)
{
    makeroster(0, Squad);
    SUB_initteam(0);
    // Row 0 has QB 0 on the field; 1 is the next quarterback.
    EXPECT_EQ(DEPTH_nextfor(0, POS_QB, 100, false), 1);
    EXPECT_EQ(DEPTH_nextfor(0, POS_QB, 101, true), 44);   // 0 holds a place, 1 is himself
    EXPECT_EQ(DEPTH_nextplayer(0, 1), 44);
    // Kicker unavailable, the lists run out: the best kicking rating off the defensive row, even
    // when tired.
    team0().players[43].contractyears = 0x80;
    team0().players[1].ratings[RATING_KICKPOWER] = 80;
    team0().playerstate[1][0] = 99;
    EXPECT_EQ(DEPTH_nextfor(0, POS_P, 144, false), 1);
}

// ---------------------------------------------------------------------------------------------
// Player records

TEST_F(DepthTest, PlayerRecordAccessors)
{
    makeroster(0, Squad, 40);
    team0().players[3].ratings[RATING_KICKPOWER] = 77;
    struct Case {
        int slot, rating, expected;
    };
    const Case cases[] = {
        {3, RATING_WEIGHT, 40 + 145},
        {3, RATING_KICKPOWER, 77},
        {3, RATING_KICKPOWER + RATING_COUNT, 77},
        {3, RATING_COUNT, 40 + 145},
        {3, 2 * RATING_COUNT, 0},
        {ROSTER_SLOTS, RATING_KICKPOWER, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PLAYER_gamerating(0, c.slot, c.rating), c.expected) << c.slot << " " << c.rating;
        EXPECT_EQ(PLAYER_attr(team0(), c.slot, c.rating), c.expected);
    }
    EXPECT_EQ(PLAYER_position(0, 2), POS_HB | PRBIT);
    EXPECT_EQ(PLAYER_position(0, ROSTER_SLOTS), 255);
    EXPECT_EQ(PLAYER_entrypos(team0(), ROSTER_SLOTS), 255);
    EXPECT_EQ(PLAYER_jersey(0, 4), 5);
    EXPECT_EQ(PLAYER_entrybyte(team0(), 4), 5);
    EXPECT_EQ(PLAYER_record(0, 4), &team0().players[4]);
    EXPECT_EQ(PLAYER_record(2, 4), nullptr);
    EXPECT_EQ(PLAYER_entry(team0(), -1), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Play slot diagrams

class SlotBoundsTest : public ArenaTest {
protected:
    void TearDown() override
    {
        PLAYBK_close();
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
        PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
        ArenaTest::TearDown();
    }
};

TEST_F(SlotBoundsTest, BoxIsCentredOnPlayerZeroForALopsidedOffence)
{
    struct Case {
        const char* what;
        int book;
        std::array<uint8_t, 11> x;
        SlotBounds expected;
    };
    const Case cases[] = {
        {"balanced", 0, {50, 40, 60, 45, 55, 42, 58, 50, 50, 50, 50}, {40, 3, 20, 7}},
        {"wider on the left", 0, {50, 20, 60, 45, 55, 42, 58, 50, 50, 50, 50}, {20, 3, 60, 7}},
        {"wider on the right", 0, {50, 40, 90, 45, 55, 42, 58, 50, 50, 50, 50}, {10, 3, 79, 7}},
        {"defence is never centred", 1, {50, 40, 90, 45, 55, 42, 58, 50, 50, 50, 50}, {40, 3, 50, 7}},
    };
    std::vector<std::vector<uint8_t>> books;
    for (const Case& c : cases) {
        MkBook book;
        MkSlot slot{};
        slot.formation = "SET";
        slot.set = "ONE";
        slot.diagram = true;
        slot.x = c.x;
        slot.row = {10, 3, 3, 5, 5, 7, 7, 8, 9, 10, 10};
        slot.row[0] = uint8_t(c.book == 0 ? 10 : 9);
        slot.colour[4] = 2;   // colour bits above the row do not count
        book.slots = {slot};
        book.defaults = {0, 0, 0};
        books.push_back(MKPB_buildbook(book));
        PLAYBK_setbuffer(books.back().data(), uint32_t(books.back().size()), c.book, false, 0);
        SlotBounds box{};
        ASSERT_TRUE(PLAYBK_slotbounds(c.book, 0, &box)) << c.what;
        EXPECT_EQ(box.left, c.expected.left) << c.what;
        EXPECT_EQ(box.top, c.expected.top) << c.what;
        EXPECT_EQ(box.width, c.expected.width) << c.what;
        EXPECT_EQ(box.height, c.expected.height) << c.what;
        SlotSpot spot{};
        ASSERT_TRUE(PLAYBK_slotpair(c.book, 0, 2, &spot));
        EXPECT_EQ(spot.x, c.x[2]);
        EXPECT_EQ(spot.row, 3);
        EXPECT_FALSE(PLAYBK_slotpair(c.book, 0, 11, &spot));
        EXPECT_FALSE(PLAYBK_slotpair(c.book, 1, 0, &spot));   // no such slot
    }
}

// ---------------------------------------------------------------------------------------------
// Set-up with the playbooks open

// A book of the given personnel (one play slot per entry, {position, rank} per place) and options.
std::vector<uint8_t> personnelbook(const std::vector<std::array<std::pair<uint8_t, uint8_t>, 11>>& slots,
                                   uint16_t optionbase)
{
    MkBook book;
    for (const auto& personnel : slots) {
        MkSlot slot{};
        slot.formation = "SET";
        slot.set = "ONE";
        slot.personnel = personnel;
        book.slots.push_back(slot);
    }
    for (int i = 0; i < 18; i++)
        book.options[i] = {uint16_t(i == 5 ? 0xFFFF : optionbase + i), uint8_t(optionbase / 16 + i)};
    book.defaults = {0, 0, 0};
    return MKPB_buildbook(book);
}

using Personnel = std::array<std::pair<uint8_t, uint8_t>, 11>;
const Personnel Pro = {{{POS_QB, 0}, {POS_HB, 0}, {POS_WR, 0}, {POS_WR, 1}, {POS_WR, 2}, {POS_TE, 0},
                        {POS_LT, 0}, {POS_LG, 0}, {POS_C, 0}, {POS_RG, 0}, {POS_RT, 0}}};
const Personnel Backups = {{{POS_QB, 1}, {POS_HB, 1}, {POS_FB, 0}, {POS_WR, 3}, {POS_TE, 1}, {POS_TE, 0},
                            {POS_LT, 1}, {POS_LG, 1}, {POS_C, 1}, {POS_RG, 1}, {POS_RT, 1}}};
const Personnel Returns = {{{DEPTH_KR, 0}, {DEPTH_KR, 1}, {DEPTH_PR, 0}, {POS_WR, 0}, {POS_TE, 0}, {POS_FB, 0},
                            {POS_LT, 0}, {POS_LG, 0}, {POS_C, 0}, {POS_RG, 0}, {POS_RT, 0}}};
const Personnel Base = {{{POS_RE, 0}, {POS_DT, 0}, {POS_DT, 1}, {POS_LE, 0}, {POS_ROLB, 0}, {POS_LILB, 0},
                         {POS_LOLB, 0}, {POS_RCB, 0}, {POS_FS, 0}, {POS_SS, 0}, {POS_LCB, 0}}};
const Personnel Dime = {{{POS_RE, 0}, {POS_DT, 0}, {POS_LE, 0}, {POS_LCB, 1}, {POS_RCB, 1}, {POS_LILB, 0},
                         {POS_FS, 1}, {POS_RCB, 0}, {POS_FS, 0}, {POS_SS, 0}, {POS_LCB, 0}}};

// Both game teams with the squad and their own books: team 0 three offence and two defence slots,
// team 1 four and one, in a playbook archive of their own, with the module open.
class DepthBooksTest : public ArchiveLayerTest {
protected:
    DepthBooksTest() : ArchiveLayerTest(8u << 20) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ArchiveLayerTest::SetUp());
        startdepthstate();
        std::vector<MkEntry> entries(PLAYBK_ARCHIVEENTRIES);
        entries[PLAYBK_OFFENCEBASE] = {personnelbook({Pro, Backups, Returns}, 0x100), true};
        entries[PLAYBK_DEFENCEBASE] = {personnelbook({Base, Dime}, 0x200), true};
        entries[PLAYBK_OFFENCEBASE + 1] = {personnelbook({Pro, Pro, Pro, Pro}, 0x300), true};
        entries[PLAYBK_DEFENCEBASE + 1] = {personnelbook({Base}, 0x400), true};
        entries[PLAYBK_SCRIPTENTRY] = {{1, 2, 3, 4}, false};
        name = TEST_uniquename("depthbooks") + ".dat";
        std::vector<uint8_t> file = MKARC_build(entries, PLAYBK_ARCHIVEENTRIES);
        TEST_putfile(getdatapath(), name, std::string(file.begin(), file.end()));
        archive = ARC_open(name.c_str(), PLAYBK_ARCHIVEENTRIES * 12);
        ASSERT_NE(archive, ARC_NONE);
        ASSERT_TRUE(PLAYBK_open1(PLAYBK_OFFENCESIZE, PLAYBK_DEFENCESIZE, archive, PLAYBK_SCRIPTENTRY, 0));
        for (int team = 0; team < 2; team++) {
            makeroster(team, Squad);
            TEAM_data(team)->offbookentry = PLAYBK_OFFENCEBASE + team;
            TEAM_data(team)->defbookentry = PLAYBK_DEFENCEBASE + team;
        }
    }
    void TearDown() override
    {
        PLAYBK_closeall();
        if (archive != ARC_NONE)
            ARC_close(archive);
        stopdepthstate();
        ArchiveLayerTest::TearDown();
        std::error_code error;
        std::filesystem::remove(std::filesystem::path(getdatapath()) / name, error);
    }
    std::string name;
    uint16_t archive = ARC_NONE;
};

// The team's rows come from its own books' slots (codes of position and rank, slot counts of the
// books), and afterwards the buffers hold the books of the sides in play again.
TEST_F(DepthBooksTest, InitTeamTakesItsBooksPersonnelThenReloadsTheSidesBooks)
{
    offenceside = 1;   // team 1 has the ball: its offence and team 0's defence are in play
    defenceside = 0;
    SUB_initteam(0);
    const TeamRecord& t = *TEAM_game0();
    EXPECT_EQ(t.offslots, 3);
    EXPECT_EQ(t.defslots, 2);
    const std::vector<Personnel> slots[2] = {{Pro, Backups, Returns}, {Base, Dime}};
    for (int side = 0; side < 2; side++) {
        for (size_t j = 0; j < slots[side].size(); j++) {
            for (int k = 0; k < 11; k++) {
                const auto [position, rank] = slots[side][j][k];
                const uint8_t* row = side ? t.defrows[j] : t.offrows[j];
                EXPECT_EQ(row[k], position | rank << 5) << side << " " << j << " " << k;
                // The squad has a player for every rank used; returners take their receivers first.
                if (slots[side][j] != Returns) {
                    EXPECT_EQ(DEPTH_get(0, side, int(j), k), DEPTH_player(t, position, rank))
                        << side << " " << j << " " << k;
                }
            }
        }
    }
    EXPECT_EQ(DEPTH_get(0, 0, 1, 0), 1);       // the second quarterback
    EXPECT_EQ(currentrow(0, 0, 2), (std::vector<int>{5, 6, 2, 7, 10, 4, 12, 13, 14, 15, 16}));
    expectrowssound(0);

    EXPECT_EQ(PLAYBK_loaded(0), 1);
    EXPECT_EQ(PLAYBK_slotcount(0), 4u);
    EXPECT_EQ(PLAYBK_loaded(1), 0);
    EXPECT_EQ(PLAYBK_slotcount(1), 2u);

    SUB_initteam(1);
    EXPECT_EQ(TEAM_game1()->offslots, 4);
    EXPECT_EQ(TEAM_game1()->defslots, 1);
    EXPECT_EQ(PLAYBK_loaded(0), 1);
    EXPECT_EQ(PLAYBK_loaded(1), 0);
    EXPECT_EQ(PLAYBK_slotcount(1), 2u);
}

// With its option-copy byte set, the team takes both books' option tables (the offence's in the second
// half of each pair, 0xFFFF as 0) and the byte is spent; the other team's table stays.
TEST_F(DepthBooksTest, InitTeamCopiesTheBooksOptionsOnceWhenAsked)
{
    SUB_setopt(0, 1);
    SUB_initteam(0);
    SUB_initteam(1);
    const TeamRecord& t = *TEAM_game0();
    for (int i = 0; i < 18; i++) {
        EXPECT_EQ(t.calls1[i][1], i == 5 ? 0 : 0x100 + i) << i;
        EXPECT_EQ(t.calls1[i][0], i == 5 ? 0 : 0x200 + i) << i;
        EXPECT_EQ(t.calls2[i][1], 0x10 + i) << i;
        EXPECT_EQ(t.calls2[i][0], 0x20 + i) << i;
    }
    for (int i = 0; i < 18; i++)
        EXPECT_EQ(TEAM_game1()->calls1[i][0] | TEAM_game1()->calls1[i][1], 0) << i;

    std::memset(TEAM_game0()->calls1, 0, sizeof t.calls1);
    SUB_initteam(0);
    EXPECT_EQ(t.calls1[0][1], 0);
}

} // namespace
