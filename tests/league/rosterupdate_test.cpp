// Franchise roster validity and the season roster update: the reasons shown, the update offered
// only for another file, players keeping their season statistics across the update, created
// players moving to the free agents, and a second copy that can't be read.
#include "league/rosterupdate.h"

#include "engine/savestore.h"
#include "league/gameteams.h"
#include "league/playerindex.h"
#include "league/seasonstats.h"
#include "league/statrecords.h"
#include "modes/modes.h"
#include "roster_fixture.h"

#include <cstring>
#include <deque>
#include <vector>

namespace {

std::vector<std::string> shown;
std::deque<int> replies;

int scripted(const char* const* lines, int count, const char* const*, int) {
    std::string text;
    for (int i = 0; i < count; i++) text += (i ? "/" : "") + std::string(lines[i]);
    shown.push_back(text);
    if (replies.empty()) return 0;
    int reply = replies.front();
    replies.pop_front();
    return reply;
}

class RosterUpdate : public RosterTest {
protected:
    RosterUpdate() : RosterTest({.prefix = "tolvar-rosterupdate-", .settings = true, .season = true}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RosterTest::SetUp());
        RosterHooks = RosterServices{};
        StatisticsHooks = StatisticsServices{};
        RosterUpdateHooks = RosterUpdateServices{};
        RosterUpdateHooks.messagebox = scripted;
        RosterUpdateHooks.rostergroup = POS_rostergroup;
        RosterUpdateHooks.mincount = ROSTER_mincount;
        RosterUpdateHooks.groupname = POS_groupname;
        RosterUpdateHooks.countgroup = ROSTER_countgroup;
        shown.clear();
        replies.clear();
        ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
        ROST_setcurrentname("ROSTDATA");
        ROST_refresh();
        ROST_load(SAVE_seasonslot, 1);
        ROST_usecreated(1, SAVE_seasonslot);
        block = ROST_attach(SAVE_seasonslot);
        ASSERT_NE(block, nullptr);
        STAT_attachseason(STATMODE_SEASON);
        // the season's league array and stored header are the open file's
        std::vector<uint8_t> psea(LEAGUE_PLAYERS * PLAYER_ENTRYSIZE);
        std::memcpy(psea.data(), ROST_leaguearray(), psea.size());
        ASSERT_TRUE(SAVE_writeblock(psea.data(), SAVE_seasonslot, "PSEA"));
        ASSERT_TRUE(DATE_store(SAVE_seasonslot, ROST_header()));
    }
    void TearDown() override {
        STAT_detachseason();
        while (PIDX_isopen()) PIDX_close();
        ROST_usecreated(0, SAVE_seasonslot);
        if (ROST_block()) ROST_release(SAVE_seasonslot);
        ROST_close();
        RosterUpdateHooks = RosterUpdateServices{};
        RosterTest::TearDown();
    }
    // The stored header names another file, so the loaded one is new to the season.
    void storeotherdate(uint16_t count = LEAGUE_PLAYERS) {
        uint8_t bytes[ROSTF_HEADERSIZE] = {};
        ASSERT_TRUE(SAVE_readblock(bytes, SAVE_seasonslot, "DATE"));
        bytes[0] ^= 0x1F;
        LE_put16(bytes + 20, count);
        ASSERT_TRUE(SAVE_writeblock(bytes, SAVE_seasonslot, "DATE"));
    }
    uint8_t* statrecord(int t, int s) {
        return const_cast<uint8_t*>(STAT_seasonblock(nullptr)) + (t * ROSTER_SLOTS + s) * STATREC_SIZE;
    }
    RosterBlock* block = nullptr;
};

TEST_F(RosterUpdate, RosterRuleTables) {
    struct Case { int position; int group; const char* name; int minimum; };
    const Case cases[] = {{POS_QB, 0, "QB", 2}, {POS_LT, 5, "T", 3}, {POS_RT, 5, "T", 3}, {POS_RG, 6, "G", 3},
                          {POS_C, 7, "C", 1},   {POS_RE, 8, "DE", 3}, {POS_ROLB, 10, "OLB", 3},
                          {POS_LILB, 11, "ILB", 2}, {POS_RCB, 12, "CB", 3}, {POS_SS, 14, "SS", 1},
                          {POS_P, 16, "P", 1}, {23, -1, "", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(POS_rostergroup(c.position), c.group) << c.position;
        EXPECT_STREQ(POS_groupname(c.group), c.name);
        EXPECT_EQ(ROSTER_mincount(c.group), c.minimum);
    }
}

TEST_F(RosterUpdate, FranchiseRulesShowTheFirstFailure) {
    // a team of 43 fails on the player count before any group is counted
    for (int s = 43; s < ROSTER_SLOTS; s++) block->teams[5].ids[s] = PLAYERID_NONE;
    EXPECT_EQ(ROST_franchisevalid(true), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "EACH TEAM MUST HAVE AT LEAST 44 PLAYERS.");
    shown.clear();
    EXPECT_EQ(ROST_franchisevalid(false), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(RosterUpdate, FreeAgentMinimumByGroup) {
    // every team full of every group; free agents with five defensive ends and plenty else
    for (int t = 0; t < LEAGUE_SLOTS; t++)
        for (int s = 0; s < ROSTER_SLOTS; s++) block->teams[t].ids[s] = uint16_t(t * ROSTER_SLOTS + s);
    PlayerEntry* league = ROST_leaguearray();
    // two of every position code, then enough to reach four wide receivers
    const uint8_t more[] = {POS_WR, POS_WR, POS_LT, POS_LG, POS_LE, POS_LOLB, POS_LCB, POS_QB, POS_HB};
    for (int t = 0; t < LEAGUE_SLOTS; t++)
        for (int s = 0; s < ROSTER_SLOTS; s++) {
            PlayerEntry& p = league[t * ROSTER_SLOTS + s];
            p.jersey = uint8_t(s + 1);
            p.position = s < 46 ? uint8_t(s % POSITION_CODES) : more[s - 46];
        }
    // each group's free-agent minimum, but only five defensive ends (six needed)
    const uint8_t code[POSITION_GROUPS] = {POS_QB, POS_HB, POS_FB, POS_WR, POS_TE, POS_LT, POS_LG, POS_C, POS_LE,
                                           POS_DT, POS_LOLB, POS_LILB, POS_LCB, POS_FS, POS_SS, POS_K, POS_P};
    const int wanted[POSITION_GROUPS] = {5, 5, 4, 9, 4, 8, 8, 4, 5, 5, 8, 5, 7, 5, 5, 3, 3};
    int k = 0;
    for (int g = 0; g < POSITION_GROUPS; g++)
        for (int n = 0; n < wanted[g]; n++, k++) {
            PlayerEntry& p = league[PLAYERID_EXTRAFIRST + k];
            p.jersey = uint8_t(k % 99 + 1);
            p.position = code[g];
            block->freeagents[k] = uint16_t(PLAYERID_EXTRAFIRST + k);
        }
    const int used = k;
    for (; k < FREEAGENT_COUNT; k++) block->freeagents[k] = PLAYERID_NONE;
    EXPECT_EQ(ROST_franchisevalid(true), 0);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "THERE MUST BA AT LEAST/6 DE'S/ON THE FREE AGENT LIST.");
    // one more defensive end passes
    league[54].position = POS_RE;   // team 0's spare halfback, listed as a free agent too
    block->freeagents[used] = 54;
    shown.clear();
    EXPECT_EQ(ROST_franchisevalid(true), 1);
    EXPECT_TRUE(shown.empty());
}

TEST_F(RosterUpdate, SameFileNeverOffersTheUpdate) {
    EXPECT_FALSE(updateseasonrosters(SAVE_seasonslot));
    EXPECT_TRUE(shown.empty());
    storeotherdate();
    replies = {1};   // "NO"
    EXPECT_FALSE(updateseasonrosters(SAVE_seasonslot));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "THE CURRENTLY LOADED ROSTER IS NOT/THE SAME AS THE CURRENT SEASON ROSTER./"
                        "DO YOU WANT TO UPDATE THE SEASON ROSTER?");
}

TEST_F(RosterUpdate, MovedPlayerKeepsHisStatisticsAndCreatedPlayerBecomesFreeAgent) {
    // In the season, players 2/7 and 3/9 had changed places; the new file has them where it lists them.
    std::swap(block->teams[2].ids[7], block->teams[3].ids[9]);
    LE_put16(statrecord(2, 7) + 8, 41);   // the season figures of the player now at 2/7 (id 3*55+9)
    LE_put16(statrecord(3, 9) + 8, 17);
    // a created player on the season's team 4, in a place the new file fills
    block->teams[4].ids[3] = 0x8000;
    LE_put16(statrecord(4, 3) + 8, 99);
    int freeagents = 0;
    while (freeagents < FREEAGENT_COUNT && block->freeagents[freeagents] != PLAYERID_NONE) freeagents++;
    storeotherdate();
    ASSERT_TRUE(updateseasonrosters(SAVE_seasonslot));
    EXPECT_EQ(shown.back(), "SEASON ROSTER UPDATED!");
    EXPECT_EQ(block->teams[3].ids[9], 3 * 55 + 9);
    EXPECT_EQ(LE_get16(statrecord(3, 9) + 8), 41) << "his statistics moved with him";
    EXPECT_EQ(LE_get16(statrecord(2, 7) + 8), 17);
    EXPECT_EQ(block->teams[4].ids[3], 4 * 55 + 3);
    EXPECT_EQ(LE_get16(statrecord(4, 3) + 8), 0) << "a new player starts with empty statistics";
    ASSERT_LT(freeagents, FREEAGENT_COUNT);
    EXPECT_EQ(block->freeagents[freeagents], 0x8000);
    const uint8_t* fa = STAT_seasonblock(nullptr) + (STAT_FREEAGENTBASE + freeagents) * STATREC_SIZE;
    EXPECT_EQ(LE_get16(fa + 8), 99);
    // the stored header is now the file's
    EXPECT_FALSE(updateseasonrosters(SAVE_seasonslot));
}

// The season's players of the week follow the update: a winner found in the new file by identity
// takes his new id; one the new file no longer has names no player (not player 0); empty rows and
// created players stay as they were.
uint8_t awardrows[2][18][STAT_AWARDROW];

TEST_F(RosterUpdate, AwardWinnersFollowTheirIdentityOrBecomeNoPlayer) {
    RosterUpdateHooks.seasonactive = [] { return true; };
    StatisticsHooks.getawardrow = [](int table, int week, uint8_t* row) {
        std::memcpy(row, awardrows[table][week], STAT_AWARDROW);
        return true;
    };
    StatisticsHooks.setawardrow = [](int table, int week, const uint8_t* row) {
        std::memcpy(awardrows[table][week], row, STAT_AWARDROW);
    };
    std::memset(awardrows, 0xFF, sizeof awardrows);
    PlayerEntry* old = reinterpret_cast<PlayerEntry*>(SAVE_findchunk("PSEA", SAVE_seasonslot));
    ASSERT_NE(old, nullptr);
    const PlayerEntry* league = ROST_leaguearray();
    // Player 2/4 of the season is in the new file at 7/1 (identities exchanged); player 6/2 of the
    // season has an identity the new file does not hold.
    const uint16_t moved = 2 * 55 + 4, found = 7 * 55 + 1, vanished = 6 * 55 + 2;
    ASSERT_FALSE(PLAYER_isempty(old[moved]));
    ASSERT_FALSE(PLAYER_isempty(old[vanished]));
    PLAYER_setidentity(old[moved], PLAYER_identity(league[found]));
    PLAYER_setidentity(old[found], PLAYER_identity(league[moved]));
    uint16_t unused = 1;
    auto held = [&](uint16_t identity) {
        for (int n = 0; n < LEAGUE_PLAYERS; n++)
            if (!PLAYER_isempty(league[n]) && PLAYER_identity(league[n]) == identity) return true;
        return false;
    };
    while (held(unused)) unused++;
    PLAYER_setidentity(old[vanished], unused);
    struct Case { int table, week; uint16_t before, after; };
    const Case cases[] = {
        {0, 0, moved, found},
        {1, 3, vanished, PLAYERID_NONE},
        {0, 5, PLAYERID_NONE, PLAYERID_NONE},
        {1, 17, PLAYERID_CREATEDFIRST + 2, PLAYERID_CREATEDFIRST + 2},
    };
    for (const Case& c : cases) {
        LE_put16(awardrows[c.table][c.week], c.before);
        LE_put16(awardrows[c.table][c.week] + 2, 9);   // the team id is left alone
    }
    storeotherdate();
    ASSERT_TRUE(updateseasonrosters(SAVE_seasonslot));
    for (const Case& c : cases) {
        EXPECT_EQ(LE_get16(awardrows[c.table][c.week]), c.after) << "table " << c.table << " week " << c.week;
        EXPECT_EQ(LE_get16(awardrows[c.table][c.week] + 2), 9);
    }
}

TEST_F(RosterUpdate, UnreadableSecondCopyChangesNothing) {
    storeotherdate(0xFFFF);   // a count past the league array is clamped
    ROST_setcurrentname("MISSING");
    std::vector<uint8_t> before(STAT_seasonblock(nullptr), STAT_seasonblock(nullptr) + STATBLOCK_SIZE);
    RosterBlock saved = *block;
    EXPECT_FALSE(updateseasonrosters(SAVE_seasonslot));
    EXPECT_EQ(std::memcmp(&saved, block, sizeof saved), 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), STAT_seasonblock(nullptr)));
    ROST_setcurrentname("ROSTDATA");
    EXPECT_TRUE(updateseasonrosters(SAVE_seasonslot));
}

}  // namespace

namespace {

// Stored headers of any content: the update either declines or leaves well-formed lists.
TEST_F(RosterUpdate, AnyStoredHeaderLeavesWellFormedLists) {
    const uint16_t counts[] = {0, 1, 55, 1833, 1834, 12393, 0xFFFF};
    for (uint16_t count : counts) {
        storeotherdate(count);
        updateseasonrosters(SAVE_seasonslot);
        for (int t = 0; t < LEAGUE_SLOTS; t++)
            for (int s = 0; s < ROSTER_SLOTS; s++) {
                uint16_t id = block->teams[t].ids[s];
                ASSERT_TRUE(id == PLAYERID_NONE || id < LEAGUE_PLAYERS || (id >= 0x8000 && id <= 0x807F))
                    << "count " << count << " at " << t << "/" << s << ": " << id;
            }
        for (int k = 0; k < FREEAGENT_COUNT; k++) {
            uint16_t id = block->freeagents[k];
            ASSERT_TRUE(id == PLAYERID_NONE || id < LEAGUE_PLAYERS || (id >= 0x8000 && id <= 0x807F)) << id;
        }
    }
}

}  // namespace
