// The player index's use count, lookups and setters. Filling it from real team lists is tested with
// the game teams (gameteams_test.cpp), which build a small league.
#include "league/playerindex.h"

#include <gtest/gtest.h>

#include "engine/arena_fixture.h"
#include "league/players.h"

namespace {

class PlayerIndexTest : public ArenaTest {
protected:
    void TearDown() override {
        while (PIDX_isopen())
            PIDX_close();
        ArenaTest::TearDown();
    }
};

TEST_F(PlayerIndexTest, NestedOpensShareTheTablesAndTheLastCloseFreesThem) {
    MemStats before = MEM_stats();
    EXPECT_EQ(PIDX_isopen(), 0);
    PIDX_open();
    ASSERT_EQ(PIDX_isopen(), 1);
    PIDX_set(100, 7, 12);

    PIDX_open();                 // a nested user keeps the same tables
    EXPECT_EQ(PIDX_team(100), 7);
    PIDX_close();                // ... and its close keeps them
    EXPECT_EQ(PIDX_isopen(), 1);
    EXPECT_EQ(PIDX_team(100), 7);
    EXPECT_EQ(PIDX_slot(100), 12);

    PIDX_close();                // the last close frees both tables
    EXPECT_EQ(PIDX_isopen(), 0);
    EXPECT_EQ(PIDX_team(100), PIDX_NONE);
    EXPECT_EQ(MEM_stats().usedblocks, before.usedblocks);

    PIDX_close();                // an unmatched close is harmless and a new open starts afresh
    PIDX_open();
    EXPECT_EQ(PIDX_isopen(), 1);
    EXPECT_EQ(PIDX_team(100), PIDX_NONE);
    PIDX_close();
    EXPECT_EQ(PIDX_isopen(), 0);
}

TEST_F(PlayerIndexTest, SettersDoNothingWhileClosed) {
    PIDX_set(5, 1, 2);
    PIDX_swap(5, 6);
    PIDX_clear(5);
    EXPECT_EQ(PIDX_team(5), PIDX_NONE);
    PIDX_open();
    EXPECT_EQ(PIDX_team(5), PIDX_NONE);   // nothing written before the open survived
    EXPECT_EQ(PIDX_slot(5), PIDX_NONE);
}

TEST_F(PlayerIndexTest, SetClearAndSwapChangeBothEntries) {
    PIDX_open();
    PIDX_set(10, 3, 4);
    PIDX_set(1832, 30, 54);
    PIDX_swap(10, 1832);
    EXPECT_EQ(PIDX_team(10), 30);
    EXPECT_EQ(PIDX_slot(10), 54);
    EXPECT_EQ(PIDX_team(1832), 3);
    EXPECT_EQ(PIDX_slot(1832), 4);

    PIDX_clear(10);              // a released player reports no team
    EXPECT_EQ(PIDX_team(10), PIDX_NONE);
    EXPECT_EQ(PIDX_slot(10), PIDX_NONE);
}

TEST_F(PlayerIndexTest, CreatedIdsShareTheEntriesAfterTheExtraPlayers) {
    PIDX_open();
    struct Case {
        uint16_t id;
        uint16_t sameentry;
    } cases[] = {
        {PLAYERID_CREATEDFIRST, PIDX_CREATEDBASE},
        {PLAYERID_CREATEDFIRST + 5, PIDX_CREATEDBASE + 5},
        {PLAYERID_CREATEDLAST, PIDX_CREATEDBASE + CREATED_COUNT - 1},
    };
    for (const Case& c : cases) {
        PIDX_set(c.id, 9, uint8_t(c.id - PLAYERID_CREATEDFIRST));
        EXPECT_EQ(PIDX_team(c.sameentry), 9) << c.id;
        EXPECT_EQ(PIDX_slot(c.sameentry), c.id - PLAYERID_CREATEDFIRST) << c.id;
    }
    // The last prospect id is the last entry; ids beyond the tables read as none and are not written.
    PIDX_set(PLAYERID_PROSPECTLAST, 1, 1);
    EXPECT_EQ(PIDX_team(PLAYERID_PROSPECTLAST), 1);
    for (uint16_t outside : {uint16_t(7762), uint16_t(PLAYERID_DELETED), uint16_t(0x8080), PLAYERID_NONE}) {
        PIDX_set(outside, 2, 2);
        PIDX_swap(outside, 0);
        EXPECT_EQ(PIDX_team(outside), PIDX_NONE) << outside;
        EXPECT_EQ(PIDX_slot(outside), PIDX_NONE) << outside;
    }
    EXPECT_EQ(PIDX_team(0), PIDX_NONE);
}

}  // namespace
