// Team needs over the built league in a franchise two weeks into its season: the lists and
// rankings as built, players joining and leaving a list, the walks over weak criteria and the
// needed position groups.
#include "modes/needs.h"

#include "modes/development.h"
#include "modes/franchise.h"
#include "modes/modes.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"

#include "league_fixture.h"

#include "league/gameteams.h"
#include "league/rosterdb.h"
#include "league/seasonstats.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

class Needs : public LeagueTest {
protected:
    Needs() : LeagueTest({.prefix = "tolvar-needs-", .settings = true, .season = true, .arena = {0, 32u << 20, 2048, 8}}) {}
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LeagueTest::SetUp());
        FRANDRV_start(nullptr, 0);
        FRANDRV_beginseason();
        SEASDRV_runto(2);
        NEEDS_build();
        ASSERT_NE(FRAN_getneeds(), nullptr);
        n = FRAN_getneeds();
    }
    void TearDown() override
    {
        NEEDS_free();
        FRANDRV_stop();
        SEAS_flushplayers();
        std::memset(&SeasonRecord, 0, sizeof SeasonRecord);
        LeagueTest::TearDown();
    }
    // Puts team t at rank r of criterion c (the team there takes t's old rank).
    void setrank(int t, int c, int r)
    {
        int old = NEEDS_rank(t, c);
        ASSERT_LT(old, NEEDS_TEAMS);
        std::swap(n->ranking[c][old], n->ranking[c][r]);
        std::swap(n->criterionvalue[c][old], n->criterionvalue[c][r]);
    }
    static int classof(uint16_t id) { return POS_class(PLAYER_poscode(*ROST_player(id))); }
    NeedsTables* n = nullptr;
};

TEST_F(Needs, BuiltListsAndRankings)
{
    int listed = 0, fulllists = 0;
    for (int t = 0; t < NEEDS_TEAMS; t++)
        for (int c = 0; c < NEEDS_CRITERIA; c++)
            for (int k = 0; k < NEEDS_SLOTS; k++) {
                int list = NEEDS_list(t, c, k);
                int count = n->count[list], sum = 0;
                ASSERT_LE(count, NEEDS_LISTSIZE);
                listed += count;
                fulllists += count == NEEDS_LISTSIZE;
                EXPECT_EQ(n->startermask[list] >> count, 0) << "a starter bit past the list";
                for (int e = 0; e < NEEDS_LISTSIZE; e++) {
                    uint16_t id = n->ids[list][e];
                    if (e >= count) {
                        EXPECT_EQ(id, 0xFFFF);
                        continue;
                    }
                    int cls = classof(id);
                    EXPECT_NE(cls, 9) << "kicker listed";
                    EXPECT_NE(cls, 10) << "punter listed";
                    EXPECT_EQ(cls, NEEDS_slotclass(c, k));
                    if (e > 0) {
                        EXPECT_GE(n->values[list][e - 1], n->values[list][e]) << "list " << list << " not best first";
                    }
                    if (n->startermask[list] >> e & 1)
                        sum += n->values[list][e];
                }
                EXPECT_EQ(n->startersum[list], sum) << "list " << list;
            }
    EXPECT_GT(listed, 31 * 8) << "the rosters were not listed";
    EXPECT_GT(fulllists, 0) << "no list reached ten players (the eleventh of a class is left out)";
    // Each criterion ranks all 31 teams by its statistic in its own order.
    static const int stat[NEEDS_CRITERIA] = {1, 2, 24, 25};
    for (int c = 0; c < NEEDS_CRITERIA; c++) {
        std::vector<bool> seen(NEEDS_TEAMS);
        bool level = true;
        for (int r = 0; r < NEEDS_TEAMS; r++) {
            int t = n->ranking[c][r];
            ASSERT_LT(t, NEEDS_TEAMS);
            EXPECT_FALSE(seen[size_t(t)]);
            seen[size_t(t)] = true;
            EXPECT_EQ(n->criterionvalue[c][r], STAT_seasonslot(t, stat[c]));
            if (r > 0) {
                level = level && n->criterionvalue[c][r] == n->criterionvalue[c][0];
                if (c < 2) {
                    EXPECT_GE(n->criterionvalue[c][r - 1], n->criterionvalue[c][r]) << "criterion " << c;
                } else {
                    EXPECT_LE(n->criterionvalue[c][r - 1], n->criterionvalue[c][r]) << "criterion " << c;
                }
            }
            EXPECT_EQ(NEEDS_rank(t, c), r);
        }
        EXPECT_FALSE(level) << "criterion " << c << " has no season statistics behind it";
    }
}

// Removing the only starter leaves a mean of 1: a descending criterion is divided by the old mean,
// an ascending one multiplied by it (and held at the 16-bit limit).
TEST_F(Needs, StoredTablesComeBackAndDamagedOnesAreRefused)
{
    // History a build from the rosters cannot give back: a player gone from a list, a criterion
    // value rescaled.
    int list = NEEDS_list(3, 0, 0);
    ASSERT_GT(n->count[list], 1);
    uint16_t id = n->ids[list][0];
    NEEDS_removeplayer(3, *ROST_player(id), id);
    const NeedsTables kept = *n;
    std::vector<uint8_t> block(NEEDS_STOREDSIZE);
    NEEDS_store(block.data());
    NEEDS_free();
    NEEDS_build();
    EXPECT_NE(std::memcmp(FRAN_getneeds(), &kept, sizeof kept), 0) << "the build gave the history back";
    NEEDS_free();
    ASSERT_TRUE(NEEDS_restore(block.data()));
    ASSERT_NE(FRAN_getneeds(), nullptr);
    EXPECT_EQ(std::memcmp(FRAN_getneeds(), &kept, sizeof kept), 0);

    // A damaged block is refused whole and leaves no tables.
    int shortlist = 0;
    while (shortlist < NEEDS_LISTS && kept.count[shortlist] >= NEEDS_LISTSIZE)
        shortlist++;
    ASSERT_LT(shortlist, NEEDS_LISTS);
    auto at = [](size_t field) { return 4 + field; };
    const struct {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    } damages[] = {
        {"no tables", 0, {0}},
        {"unknown marker", 0, {2}},
        {"eleven listed", at(offsetof(NeedsTables, count)) + 5, {11}},
        {"a starter past the list's end",
         at(offsetof(NeedsTables, startermask)) + 2 * size_t(shortlist),
         {uint8_t((kept.startermask[shortlist] | 1u << kept.count[shortlist]) & 0xFF),
          uint8_t((kept.startermask[shortlist] | 1u << kept.count[shortlist]) >> 8)}},
        {"a ranking byte past the teams", at(offsetof(NeedsTables, ranking)) + 40, {31}},
        {"a team ranked twice", at(offsetof(NeedsTables, ranking)) + 2 * NEEDS_TEAMS + 1, {kept.ranking[2][0]}},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> damaged = block;
        std::copy(d.bytes.begin(), d.bytes.end(), damaged.begin() + std::ptrdiff_t(d.offset));
        NEEDS_free();
        EXPECT_FALSE(NEEDS_restore(damaged.data()));
        EXPECT_EQ(FRAN_getneeds(), nullptr);
    }
    // Without tables the store is a block of zeros.
    NEEDS_store(block.data());
    EXPECT_EQ(std::count(block.begin(), block.end(), 0), std::ptrdiff_t(block.size()));
    NEEDS_build();
}

TEST_F(Needs, RemovingTheOnlyStarterRescales)
{
    struct Case {
        int c, k;          // a list whose class is in this criterion only
        uint16_t before;   // criterion value before
    };
    const Case cases[] = {{0, 0, 4000}, {2, 1, 300}, {2, 1, 60000}};
    for (const Case& cs : cases) {
        const int t = 6;
        int list = NEEDS_list(t, cs.c, cs.k);
        ASSERT_GE(n->count[list], 2);
        n->startermask[list] = 1;
        n->startersum[list] = n->values[list][0];
        int r = NEEDS_rank(t, cs.c);
        n->criterionvalue[cs.c][r] = cs.before;
        int64_t mean = std::max<int>(1, n->values[list][0]);
        int64_t expected = cs.c < 2 ? cs.before / mean : std::min<int64_t>(cs.before * mean, 0xFFFF);
        uint16_t id = n->ids[list][0], second = n->ids[list][1];
        int count = n->count[list];
        NEEDS_removeplayer(t, *ROST_player(id), id);
        EXPECT_EQ(n->criterionvalue[cs.c][r], expected) << "criterion " << cs.c << " from " << cs.before;
        EXPECT_EQ(n->count[list], count - 1);
        EXPECT_EQ(n->ids[list][0], second);
        EXPECT_EQ(n->ids[list][count - 1], 0xFFFF);
        EXPECT_EQ(n->values[list][count - 1], 0);
        EXPECT_EQ(n->startermask[list], 0);
        EXPECT_EQ(n->startersum[list], 0);
        EXPECT_EQ(NEEDS_findplayer(t, id, cs.c, cs.k), -1);
        EXPECT_EQ(NEEDS_laststarter(t, cs.c, cs.k), -1);
    }
}

TEST_F(Needs, JoiningPlayerTakesHisPlaceByValue)
{
    const int t = 3;
    // A quarterback from another team: list (t, 0, 0) of quarterbacks.
    int list = NEEDS_list(t, 0, 0);
    ASSERT_LT(n->count[list], NEEDS_LISTSIZE);
    uint16_t id = 0xFFFF;
    for (int u = 0; u < NEEDS_TEAMS && id == 0xFFFF; u++)
        for (int e = 0; u != t && e < n->count[NEEDS_list(u, 0, 0)]; e++) {
            uint16_t candidate = n->ids[NEEDS_list(u, 0, 0)][e];
            if (DEV_phase(*ROST_player(candidate)) != DEVPHASE_DEVELOPING) {
                id = candidate;
                break;
            }
        }
    ASSERT_NE(id, 0xFFFF) << "no grown quarterback in the league";
    PlayerEntry p = *ROST_player(id);
    int value = NEEDS_value(p);
    // A list of one weak starter: the newcomer is better and becomes a starter.
    n->startermask[list] = 1;
    n->values[list][0] = uint16_t(std::max(1, value / 2));
    n->startersum[list] = n->values[list][0];
    int oldmean = n->values[list][0];
    int r = NEEDS_rank(t, 0);
    n->criterionvalue[0][r] = 1000;
    int count = n->count[list];
    NEEDS_addplayer(t, p, id, 0);
    ASSERT_EQ(n->count[list], count + 1);
    int at = NEEDS_findplayer(t, id, 0, 0);
    ASSERT_GE(at, 0);
    for (int e = 0; e < at; e++)
        EXPECT_GE(n->values[list][e], value);
    EXPECT_LT(n->values[list][at + 1], value);
    EXPECT_TRUE(n->startermask[list] >> at & 1);
    EXPECT_EQ(n->startersum[list], oldmean + value);
    EXPECT_EQ(n->criterionvalue[0][r], 1000 * ((oldmean + value) / 2) / oldmean);
    // A full list takes nobody.
    while (n->count[list] < NEEDS_LISTSIZE)
        NEEDS_addplayer(t, p, uint16_t(id + 1), 0);
    NEEDS_addplayer(t, p, uint16_t(id + 2), 0);
    EXPECT_EQ(n->count[list], NEEDS_LISTSIZE);
    EXPECT_EQ(NEEDS_findplayer(t, uint16_t(id + 2), 0, 0), -1);
}

TEST_F(Needs, WalksAndNeededGroups)
{
    const int weak = 9, strong = 14;
    // Weak team: ranks 25, 22, 30, 20 -> positions 25, 32, 50, 50 (n = 21): the walk visits
    // rushing defence, passes over passing defence at the same position, then rushing, passing.
    const int ranks[NEEDS_CRITERIA] = {25, 22, 30, 20};
    for (int c = 0; c < NEEDS_CRITERIA; c++) {
        setrank(weak, c, ranks[c]);
        setrank(strong, c, c);
    }
    int cursor = 155 - 4 * 21;
    std::vector<int> visited;
    for (int c = NEEDS_walkbad(weak, &cursor, 21); c >= 0 && visited.size() < 8; c = NEEDS_walkbad(weak, &cursor, 21))
        visited.push_back(c);
    EXPECT_EQ(visited, (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(cursor, NEEDS_WALKEND);
    setrank(weak, 3, 29);
    cursor = 155 - 4 * 21;
    visited.clear();
    for (int c = NEEDS_walkbad(weak, &cursor, 21); c >= 0 && visited.size() < 8; c = NEEDS_walkbad(weak, &cursor, 21))
        visited.push_back(c);
    EXPECT_EQ(visited, (std::vector<int>{3, 2, 1, 0}));

    // Needed groups: every group short on an empty roster; the punter is looked at first.
    int none[17] = {}, full[17];
    for (int g = 0; g < 17; g++)
        full[g] = ROSTER_mincount(g);
    EXPECT_EQ(NEEDS_criteriongroup(strong, none, 0), NEEDS_NOGROUP) << "top 20 in every criterion";
    EXPECT_EQ(NEEDS_criteriongroup(weak, none, 0), 16);
    EXPECT_EQ(NEEDS_criteriongroup(weak, none, 50), 4) << "punter and kicker weigh too little: tight end";
    EXPECT_EQ(NEEDS_criteriongroup(weak, full, 0), NEEDS_NOGROUP);
    EXPECT_EQ(NEEDS_shortgroup(none, 0, 1u << 16 | 1u << 15), 4);

    // The weakest group of the weakest criterion (rushing defence: defensive line first).
    cursor = NEEDS_WALKEND;
    int g = NEEDS_weakestgroup(weak, 0, 21, &cursor, 0);
    EXPECT_EQ(POS_groupclass(g), 6);
    int other = g == 8 ? 9 : 8;
    EXPECT_EQ(NEEDS_weakestgroup(weak, 0, 21, &(cursor = NEEDS_WALKEND), 1u << g), other);
    // With both line groups done the walk moves to the linebackers.
    int lb = NEEDS_weakestgroup(weak, 0, 21, &(cursor = NEEDS_WALKEND), 1u << 8 | 1u << 9);
    EXPECT_EQ(POS_groupclass(lb), 7);
    EXPECT_EQ(NEEDS_weakestgroup(strong, 0, 21, &(cursor = NEEDS_WALKEND), 0), NEEDS_NOGROUP);
}

}  // namespace
