// Box scores: offsets of weeks and games, storing both game teams and loading them back.
#include "league/boxscore.h"

#include "engine/savestore.h"
#include "league/seasonstats.h"
#include "league/statrecords.h"
#include "roster_fixture.h"

#include <cstring>

namespace {

// A game lies at (week * 16 + game) * 3392: week 3, game 5 is 53 * 3392 = 179776. Anything outside
// weeks 0 to 21 or games 0 to 15 gives 0xFFFFFFFF.
TEST(BoxScoreOffsets, WeeksAndGames) {
    struct Case { int week, game; uint32_t offset; };
    const Case cases[] = {
        {0, 0, 0},
        {3, 5, 179776},
        {21, 15, (21 * 16 + 15) * 3392},
        {0, 16, 0xFFFFFFFF},    // "no game" must not reach the next week's game 0
        {22, 0, 0xFFFFFFFF},
        {-1, 0, 0xFFFFFFFF},
        {0, -1, 0xFFFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(GSTT_offset(c.week, c.game), c.offset) << c.week << "/" << c.game;
    // The last game ends exactly where the chunk does.
    EXPECT_EQ(GSTT_offset(21, 15) + GSTT_GAMESIZE, GSTT_SIZE);
}

class BoxScore : public RosterTest {
protected:
    BoxScore() : RosterTest({.prefix = "tolvar-boxscore-", .season = true}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RosterTest::SetUp());
        StatisticsHooks = StatisticsServices{};
        ASSERT_TRUE(ROST_open("ROSTDATA.DAT"));
        ROST_refresh();
        for (int side = 0; side < 2; side++) {
            TeamRecord& team = *TEAM_data(side);
            team.header.teamid = uint8_t(side + 2);
            for (int row = 0; row < ROSTER_SLOTS; row++) {
                // Each team owns 55 ids in a row, so side 1, as team 3, starts at 165. Rows from
                // 50 on are left empty.
                team.ids[row] = row < 50 ? uint16_t((side + 2) * 55 + row) : PLAYERID_NONE;
                // Empty rows take this path too, so the lookup must return a record for
                // PLAYERID_NONE.
                team.players[row] = *ROST_player(team.ids[row]);
            }
            std::memset(team.stats, 0, sizeof team.stats);
            // Gives every total its own value: category 4 of side 1 is 104, category 22 is 122.
            for (int c = 0; c < TEAMSTAT_CATEGORIES; c++) team.teamtotals[c] = int16_t(100 * side + c);
        }
    }
    void TearDown() override {
        ROST_close();
        RosterTest::TearDown();
    }
    uint8_t* gstt() { return SAVE_findchunk("GSTT", SAVE_seasonslot); }
};

TEST_F(BoxScore, StoredGameLoadsBack) {
    TeamRecord& home = *TEAM_data(1);
    int row = 0;   // a quarterback row when there is one, so the passing figures are kept
    while (row < 50 && PLAYER_poscode(home.players[row]) != 0) row++;
    ASSERT_LT(row, 50);
    home.stats[row][0] = 1;
    home.stats[row][3] = 30;
    home.stats[row][5] = -4;    // yardage stays signed
    home.stats[row][13] = 2;    // a quarterback keeps no receptions
    home.stats[52][0] = 1;      // an empty row keeps its totals in a kicker's record
    home.stats[52][30] = 2;
    GSTT_store(3, 5);
    // A game's 3392 bytes are two halves of 1696, side 0 first.
    const uint8_t* side1 = gstt() + 179776 + 1696;
    EXPECT_EQ(LE_get16(side1 + row * 2), home.ids[row]);
    EXPECT_EQ(LE_get16(side1 + 52 * 2), 0xFFFF);
    // Within a half, 55 two-byte ids fill 110 bytes, then come 55 records of 28 bytes, which puts
    // the team totals at 110 + 1540 = 1650.
    EXPECT_EQ(side1[110 + 52 * 28], 3) << "an empty slot is stored as kind 3";
    EXPECT_EQ(LE_get16(side1 + 1650 + 2 * 4), 104);

    // Wiped so that the figures checked below can only come from the stored game.
    std::memset(home.stats, 0, sizeof home.stats);
    std::memset(home.teamtotals, 0, sizeof home.teamtotals);
    home.ids[row] = PLAYERID_NONE;
    ASSERT_TRUE(GSTT_load(3, 5));
    EXPECT_EQ(home.ids[row], uint16_t(3 * 55 + row));
    EXPECT_EQ(home.stats[row][3], 30);
    EXPECT_EQ(home.stats[row][5], -4);
    EXPECT_EQ(home.stats[row][13], 0);
    EXPECT_EQ(home.stats[52][30], 2);
    // Total 22 sits at 1650 + 44 = 1694, the last two bytes of the half.
    EXPECT_EQ(home.teamtotals[22], 122);
    EXPECT_EQ(std::strcmp(home.players[row].name, ROST_player(home.ids[row])->name), 0);
}

TEST_F(BoxScore, NoGameWritesNothing) {
    // The whole chunk is compared, since a wrong offset could land in another game: week 21, game
    // -1 would work out as week 20, game 15.
    std::vector<uint8_t> before(gstt(), gstt() + GSTT_SIZE);
    GSTT_store(0, 16);
    GSTT_store(22, 0);
    GSTT_store(21, -1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), gstt()));
    EXPECT_FALSE(GSTT_load(22, 0));
}

}  // namespace
