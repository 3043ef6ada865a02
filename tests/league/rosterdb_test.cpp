// The roster database: the league's file found again by a save's "DATE", the "ROST" rebuild, and
// the player lists with their sorts and filters.
#include "league/playerindex.h"
#include "league/roster_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both save slots are formatted because these tests read and write the season slot's "DATE",
// "ROST" and "CREA" blocks. The hooks are reset on the way in and out, so no test runs with
// another's lambdas.
class RosterDb : public RosterTest {
protected:
    RosterDb() : RosterTest({.prefix = "tolvar-rosterdb-", .settings = true, .season = true}) {}
    void SetUp() override {
        // A fatal failure inside the base SetUp only leaves that function; the macro makes this
        // one stop as well.
        ASSERT_NO_FATAL_FAILURE(RosterTest::SetUp());
        RosterHooks = RosterServices{};
    }
    void TearDown() override {
        // Runs while the season slot still exists: the base TearDown shuts the save store and sets
        // SAVE_seasonslot to -1.
        ROST_usecreated(0, SAVE_seasonslot);
        RosterHooks = RosterServices{};
        RosterTest::TearDown();
    }
};

// The shipped file with another identity in header bytes 0..7 and its first player renamed.
std::string userfile(const std::string& shipped, RosterHeader* header) {
    std::string bytes = shipped;
    // The file starts with a table of 12-byte entries whose first word is an offset. This reads
    // the header's offset, and the word at byte 12 is that of entry 1, the players.
    uint32_t at = TEST_getword(bytes, ROSTF_HEADERENTRY * 12);
    bytes[at] = 3;       // day
    bytes[at + 7] = 21;  // hour
    uint32_t players = TEST_getword(bytes, 12);
    // The seventh byte is the terminator, which cuts off whatever is left of the longer old name.
    std::memcpy(bytes.data() + players, "U USER\0", 7);
    // Decoded from the changed bytes, so the caller can store in the save exactly the identity
    // that the file carries.
    ROST_headerfrombytes(std::span<const uint8_t, ROSTF_HEADERSIZE>(
                             reinterpret_cast<const uint8_t*>(bytes.data()) + at, ROSTF_HEADERSIZE),
                         *header);
    return bytes;
}

// Loads twice from the same save. First the file whose header matches "DATE" is present and the
// save's own changes must survive; then it is deleted, and the load must fall back to ROSTDATA and
// rebuild the save's rosters from it.
TEST_F(RosterDb, LoadFilesReopensTheUsersFileAndFallsBackWhenItIsGone) {
    PIDX_open();  // the "ROST" chunk is rebuilt only while a player index is open
    // Closes the index even when an ASSERT returns early. Locals are destroyed before TearDown, so
    // the arena still exists at that point.
    struct Closer {
        ~Closer() { PIDX_close(); }
    } closer;
    RosterHeader user;
    TEST_putfile(folder, "rosters/User.dat", userfile(shipped, &user));
    // The save remembers the file by its header, not by its name, so this is what leads
    // ROST_loadfiles to User.dat.
    ASSERT_TRUE(DATE_store(SAVE_seasonslot, user));
    // The save's own rosters and a created player, both to survive while the file matches.
    RosterBlock* block = reinterpret_cast<RosterBlock*>(SAVE_findchunk("ROST", SAVE_seasonslot));
    ASSERT_NE(block, nullptr);
    // An id that the rebuild would not put here: 1234 shows that the block was left alone, 0 that
    // it was filled again.
    block->teams[0].ids[0] = 1234;
    // The id was written straight into the chunk, past SAVE_writeblock, so the store has to be
    // told of the change.
    SAVE_touchblock(SAVE_seasonslot, "ROST");
    CreatedPlayerTable created;
    std::memset(&created, 255, sizeof created);
    std::snprintf(created.records[0].name, sizeof created.records[0].name, "K CREATED");
    created.records[0].jersey = 12;
    ASSERT_TRUE(SAVE_writeblock(&created, SAVE_seasonslot, "CREA"));

    ROST_loadfiles();
    EXPECT_STREQ(ROST_currentname(), "USER");
    EXPECT_EQ(ROST_headerword(ROST_header(), 0), ROST_headerword(user, 0));
    EXPECT_STREQ(ROST_player(0)->name, "U USER");
    // Reads through the pointer taken before the load, so this also relies on the chunk staying
    // where it was.
    EXPECT_EQ(block->teams[0].ids[0], 1234);
    CreatedPlayerTable after;
    ASSERT_TRUE(SAVE_readblock(&after, SAVE_seasonslot, "CREA"));
    EXPECT_EQ(after.records[0].jersey, 12);

    // From here on no file matches the stored "DATE", which forces the fallback.
    fs::remove(folder / "rosters/User.dat");
    ROST_loadfiles();
    EXPECT_STREQ(ROST_currentname(), "ROSTDATA");
    EXPECT_STRNE(ROST_player(0)->name, "U USER");
    // "ROST" rebuilt from ROSTDATA, the created players freed, "DATE" now names ROSTDATA.
    EXPECT_EQ(block->teams[0].ids[0], 0);
    EXPECT_EQ(block->freeagents[0], PLAYERID_EXTRAFIRST);
    // An empty last entry shows that the extra players do not fill the whole free agent list.
    EXPECT_EQ(block->freeagents[FREEAGENT_COUNT - 1], PLAYERID_NONE);
    ASSERT_TRUE(SAVE_readblock(&after, SAVE_seasonslot, "CREA"));
    for (const PlayerEntry& record : after.records) EXPECT_EQ(record.jersey, JERSEY_EMPTY);
    uint8_t date[ROSTF_HEADERSIZE];
    ASSERT_TRUE(SAVE_readblock(date, SAVE_seasonslot, "DATE"));
    RosterHeader stored;
    ROST_headerfrombytes(std::span<const uint8_t, ROSTF_HEADERSIZE>(date), stored);
    for (int w = 0; w < 9; ++w) EXPECT_EQ(ROST_headerword(stored, w), ROST_headerword(ROST_header(), w));
}

TEST_F(RosterDb, OpeningAFileWithoutChartsKeepsTheChartsAlreadyPresent) {
    ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    // A copy, not a pointer: the second open could change the chart in place, and the comparison
    // would then be of the chart with itself.
    DepthChart first = *DEPTH_leagueslot(4);
    std::string bare = shipped;
    uint32_t at = TEST_getword(bare, ROSTF_HEADERENTRY * 12);
    bare[at + 14] = 0;  // no stored charts
    // The charts are the last ROSTF_CHARTSSIZE bytes of the file. Zeroing them makes the
    // comparison fail if they are read in spite of the cleared header byte.
    for (uint32_t i = 0; i < ROSTF_CHARTSSIZE; ++i) bare[bare.size() - 1 - i] = 0;
    TEST_putfile(folder, "rosters/BARE.DAT", bare);
    ASSERT_TRUE(ROST_open("BARE.DAT"));
    EXPECT_EQ(0, std::memcmp(&first, DEPTH_leagueslot(4), sizeof first));
}

// A full list takes a new key only if it beats one already held, and an equal key goes behind
// those met earlier. By index 8 the list holds 90, 90, 70, 70, 70; the 90 at index 11 and the 85
// at index 15 push out the later 70s, so the one from index 1 remains.
TEST_F(RosterDb, BoundedInsertionKeepsTheTopFiveTiesInTheOrderMet) {
    const int32_t keys[20] = {40, 70, 10, 90, 70, 20, 90, 55, 70, 5, 60, 90, 15, 70, 30, 85, 0, 45, 70, 25};
    PlayerList* list = PLIST_new(5);
    for (uint32_t i = 0; i < 20; ++i) PLIST_insert(list, i, keys[i], false);
    ASSERT_EQ(list->count, 5);
    const uint32_t values[5] = {3, 6, 11, 15, 1};  // 90, 90, 90 as met, 85, then the first 70
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list->values[i], values[i]) << i;
        EXPECT_EQ(list->keys[i], keys[values[i]]);
    }
    PLIST_free(list);

    // The same through a team list sorted with mode 2: keys come from the statistic.
    static int32_t statkeys[ROSTER_SLOTS];
    // The array is static because the hook below captures nothing; slots past the first 20 keep
    // the key 0.
    std::copy(keys, keys + 20, statkeys);
    // The jersey serves as the index into the keys, which works because each player's jersey is
    // set to his slot number.
    RosterHooks.statvalue = [](const void*, uint16_t, const PlayerEntry& record, uint32_t) {
        return statkeys[record.jersey];
    };
    auto team = std::make_unique<TeamRecord>();
    std::memset(team.get(), 0, sizeof(TeamRecord));
    // After the memset every id would be 0, a valid player, so unused slots must be marked empty
    // explicitly.
    std::fill(std::begin(team->ids), std::end(team->ids), PLAYERID_NONE);
    for (int k = 0; k < 20; ++k) {
        // Ids start at 100 to tell them apart from slots: the values expected from a team list are
        // roster slots.
        team->ids[k] = uint16_t(100 + k);
        team->players[k].jersey = uint8_t(k);
    }
    const uint8_t descriptor[4] = {1, 0, 0, 0};  // descending
    PlayerFilter filter;
    PFILTER_init(&filter, 0, descriptor, 0, team.get());
    PlayerList* top = PLIST_sorted(&filter, 5, PLIST_INSERT);
    ASSERT_EQ(top->count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(top->values[i], values[i]) << i;
    PLIST_free(top);
}

// The small list checks that equal keys keep their order in the exchange sort. The large one
// checks both algorithms in both directions, without demanding any order among equal keys.
TEST_F(RosterDb, SortsOrderKeysAndMoveValuesWithThem) {
    PlayerList* list = PLIST_new(3);
    const int32_t keys[3] = {3, 1, 3};
    for (uint32_t i = 0; i < 3; ++i) {
        list->keys[i] = keys[i];
        list->values[i] = i;
    }
    // Keys and values were written directly and not through PLIST_insert, so the count has to be
    // set by hand.
    list->count = 3;
    PLIST_sort(list, PLIST_EXCHANGE);
    EXPECT_EQ(list->values[0], 0u);  // the first 3 stays before the second
    EXPECT_EQ(list->values[1], 2u);
    EXPECT_EQ(list->values[2], 1u);
    PLIST_free(list);

    // A fixed seed gives every run the same lists.
    std::mt19937 dice(7);
    const int modes[] = {PLIST_EXCHANGE, PLIST_QUICK, PLIST_EXCHANGE | PLIST_ASCENDING, PLIST_QUICK | PLIST_ASCENDING};
    for (int mode : modes) {
        PlayerList* many = PLIST_new(200);
        for (uint32_t i = 0; i < 200; ++i) {
            // Only 50 different keys, -25 to 24, for 200 entries, so duplicates are certain and
            // negative keys are covered.
            many->keys[i] = int32_t(dice() % 50) - 25;
            // Each value can be computed from its key, so a pair torn apart by the sort shows up
            // wherever it lands.
            many->values[i] = uint32_t(many->keys[i] + 1000);
        }
        many->count = 200;
        PLIST_sort(many, mode);
        bool ascending = mode & PLIST_ASCENDING;
        for (int i = 0; i + 1 < 200; ++i) {
            EXPECT_TRUE(ascending ? many->keys[i] <= many->keys[i + 1] : many->keys[i] >= many->keys[i + 1]) << mode;
            EXPECT_EQ(many->values[i], uint32_t(many->keys[i] + 1000));
        }
        PLIST_free(many);
    }
}

TEST_F(RosterDb, LeagueWideListsFilterFreeAgentsAndDivisions) {
    ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    PlayerFilter filter;
    struct Case {
        uint32_t flags;
        bool freeagents;
        bool onlyconf1div0;
    };
    const Case cases[] = {{PFILTER_LEAGUE | PFILTER_RATINGKEY, false, false},
                          {PFILTER_LEAGUE | PFILTER_RATINGKEY | PFILTER_FREEAGENTS, true, false},
                          {PFILTER_LEAGUE | PFILTER_RATINGKEY | PFILTER_CONF1DIV0, false, true}};
    for (const Case& c : cases) {
        PFILTER_init(&filter, c.flags, nullptr, POS_QB, nullptr);
        PlayerList* list = PLIST_sorted(&filter, 2000, PLIST_QUICK);
        bool sawextra = false, sawother = false;
        for (int i = 0; i < list->count; ++i) {
            uint32_t id = list->values[i];
            // Ids from PLAYERID_EXTRAFIRST on belong to no team's block, so dividing them by
            // ROSTER_SLOTS would give no league slot.
            if (id >= PLAYERID_EXTRAFIRST) {
                sawextra = true;
                continue;
            }
            // Each team's players have consecutive ids, ROSTER_SLOTS to a team, so the quotient is
            // the league slot.
            const TeamEntry* team = TEAM_headerptr(ROST_leagueteams()[id / ROSTER_SLOTS]);
            if (team->header.conference != 1 || team->header.division != 0) sawother = true;
            if (i) {
                EXPECT_GE(list->keys[i - 1], list->keys[i]);
            }
        }
        // Without this an empty list would pass the order check and the division case.
        EXPECT_GT(list->count, 0);
        EXPECT_EQ(sawextra, c.freeagents) << c.flags;
        // Works both ways: the division filter must let no other team through, and the lists
        // without it must contain some.
        EXPECT_EQ(sawother, !c.onlyconf1div0) << c.flags;
        PLIST_free(list);
    }
}

TEST_F(RosterDb, LeagueWideListsFindEachPlayersTeamInThePlayerIndex) {
    ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    PIDX_open();
    struct Closer {
        ~Closer() { PIDX_close(); }
    } closer;
    // Teams 15..19 make up conference 1, division 0. A player of team 15 is released, an extra
    // player signs with team 16, and a player of team 0 is traded to team 17.
    const uint16_t released = 15 * ROSTER_SLOTS, signed_ = PLAYERID_EXTRAFIRST, traded = 3;
    // Taking him out of the index makes him a free agent, although his id still lies in team 15's
    // block.
    PIDX_clear(released);
    PIDX_set(signed_, 16, 40);
    // Id 3 lies in team 0's block, so only a lookup in the index can place this player in team
    // 17's division.
    PIDX_set(traded, 17, 41);
    struct Case {
        uint32_t flags;
        bool released, signed_, traded;
    };
    // The released player appears only when free agents are asked for; the other two follow their
    // new teams into conference 1, division 0 and are absent from conference 0, division 0.
    const Case cases[] = {
        {PFILTER_LEAGUE | PFILTER_RATINGKEY | PFILTER_CONF1DIV0, false, true, true},
        {PFILTER_LEAGUE | PFILTER_RATINGKEY | PFILTER_CONF1DIV0 | PFILTER_FREEAGENTS, true, true, true},
        {PFILTER_LEAGUE | PFILTER_RATINGKEY | PFILTER_CONF0DIV0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        PlayerFilter filter;
        PFILTER_init(&filter, c.flags, nullptr, POS_QB, nullptr);
        PlayerList* list = PLIST_sorted(&filter, 2000, PLIST_QUICK);
        auto listed = [&](uint32_t id) { return std::find(list->values, list->values + list->count, id) != list->values + list->count; };
        EXPECT_EQ(listed(released), c.released);
        EXPECT_EQ(listed(signed_), c.signed_);
        EXPECT_EQ(listed(traded), c.traded);
        // A player of team 16 whom nobody moved serves as the control: he must be listed exactly
        // when his division is asked for.
        EXPECT_TRUE(listed(16 * ROSTER_SLOTS + 1) == ((c.flags & PFILTER_CONF1DIV0) != 0));
        PLIST_free(list);
    }
}

TEST_F(RosterDb, RefreshRereadsChangedSlotsAndCustomTeams) {
    // Static because the hook captures nothing, and therefore zeroed by assignment: an initializer
    // would run only once if the test is repeated in one process.
    static int standardreads, customreads;
    standardreads = customreads = 0;
    // Counts every team read. Standard ids are counted and declined with -1; a custom id gets one
    // record, a copy of player 0.
    RosterHooks.customrecords = [](uint16_t teamid, PlayerEntry* records) {
        if (teamid < ROST_teamcount()) {
            ++standardreads;
            return -1;
        }
        ++customreads;
        records[0] = *ROST_player(0);
        return 1;
    };
    ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    const uint16_t custom = ROST_teamcount();  // the first custom team's id
    ROST_setleagueteam(3, custom);
    TEAM_setleagueteam(5, 40);
    // Drops the reads made while opening the file and changing the slots, so that only those of
    // the refresh are counted.
    standardreads = customreads = 0;
    ROST_refresh();
    EXPECT_EQ(standardreads, 1);  // slot 5 only: its team changed
    EXPECT_EQ(customreads, 1);    // the custom team is read at every refresh
    EXPECT_TRUE(ROST_isteamloaded(40));
    EXPECT_FALSE(ROST_isteamloaded(5));
    standardreads = customreads = 0;
    // Nothing changed since the last refresh, so no standard team may be read again, while the
    // custom one still is.
    ROST_refresh();
    EXPECT_EQ(standardreads, 0);
    EXPECT_EQ(customreads, 1);
}

TEST_F(RosterDb, TeamListsHandTheFilterFlagsToTheStatistic) {
    ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
    // Game statistics (0x2000) rank the slots upwards, season totals downwards.
    RosterHooks.teamstatvalue = [](const void*, int slot, uint32_t flags) {
        // The two answers rank the slots in opposite directions. If the flags got lost on the way
        // to the hook, both cases would give the same order and one would fail.
        return (flags & PFILTER_TEAMSTATBYTE) ? slot : -slot;
    };
    const uint8_t descriptor[4] = {0, 0, 0, 0};  // category 0 (or 5 with 0x2000): highest first
    struct Case {
        uint32_t flags;
        uint32_t first, last;
    };
    const Case cases[] = {{PFILTER_CONFERENCES, 0, 30}, {PFILTER_CONFERENCES | PFILTER_TEAMSTATBYTE, 30, 0}};
    for (const Case& c : cases) {
        PlayerFilter filter;
        PFILTER_init(&filter, c.flags, descriptor, 0, nullptr);
        PlayerList* list = PLIST_teamsbystat(&filter, LEAGUE_SLOTS, PLIST_EXCHANGE);
        ASSERT_EQ(list->count, LEAGUE_SLOTS);
        EXPECT_EQ(list->values[0], c.first) << c.flags;
        EXPECT_EQ(list->values[LEAGUE_SLOTS - 1], c.last) << c.flags;
        PLIST_free(list);
    }
}

TEST_F(RosterDb, ADepthListKeysEachPlayerByHisRankInTheTeamsChart) {
    auto team = std::make_unique<TeamRecord>();
    std::memset(team.get(), 0, sizeof(TeamRecord));
    std::fill(std::begin(team->ids), std::end(team->ids), PLAYERID_NONE);
    for (int k = 0; k < 5; ++k) {
        team->ids[k] = uint16_t(200 + k);
        team->players[k].jersey = uint8_t(10 + k);
        // The halfback in slot 4 is there to be rejected by the position filter.
        team->players[k].position = k < 4 ? POS_QB : POS_HB;
    }
    // Each position's entries start after the earlier positions'; the QB order is 2, 0, 3.
    for (int p = 0, first = 0; p < DEPTH_POSITIONS; first += DepthEntryCounts[p++]) team->depth.first[p] = uint8_t(first);
    // The zeroed entries would all name roster slot 0, so they must be emptied before the order is
    // entered.
    std::fill(std::begin(team->depth.entries), std::end(team->depth.entries), DEPTH_EMPTY);
    const uint8_t order[3] = {2, 0, 3};
    for (int n = 0; n < 3; ++n) DEPTH_setplayer(team->depth, POS_QB, n, order[n]);

    PlayerFilter filter;
    PFILTER_init(&filter, PFILTER_DEPTHKEY | PFILTER_POSITION, nullptr, POS_QB, team.get());
    PlayerList* list = PLIST_sorted(&filter, ROSTER_SLOTS, PLIST_QUICK);
    ASSERT_EQ(list->count, 4);  // the four quarterbacks
    // The order 2, 0, 3 read backwards: slot 2 has rank 0, slot 0 rank 1 and slot 3 rank 2. Slot 1
    // gets 3, which puts him behind all charted players.
    const int32_t rank[4] = {1, 3, 0, 2};  // by roster slot; slot 1 is not in the chart: the entry count
    for (int i = 0; i < list->count; ++i) {
        // Has to be fatal, because the value is used as an index into `rank` on the next line.
        ASSERT_LT(list->values[i], 4u);
        // The key is looked up by slot, so the check holds whichever way the list was sorted.
        EXPECT_EQ(list->keys[i], rank[list->values[i]]) << "slot " << list->values[i];
    }
    PLIST_free(list);
}

}  // namespace
