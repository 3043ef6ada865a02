// Hot and cold streaks: the draws on stream 0 in order, distinct depth slots, the hot chance from
// the season record, and the ten-percent rating changes.
#include "league/streaks.h"

#include "engine/memory.h"
#include "engine/random.h"
#include "league/depthchart.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "league/stadiums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Handed out through the season hook. The tests write at 8 + 3 = 11 and at 2182 + 45 + 9 = 2236,
// both inside the 3156 bytes.
uint8_t seasonrecord[3156];

// Returns the buffer itself, so a byte that a test sets after SetUp is seen at the next call.
const uint8_t* seasonchunk(uint32_t* size) {
    *size = sizeof seasonrecord;
    return seasonrecord;
}

class Streaks : public ::testing::Test {
protected:
    void SetUp() override {
        MemStartup arena = {0, 4u << 20, 256, 8};
        MEM_init(&arena);
        RAND_fixseed(true, 5);
        RAND_init(2);
        std::memset(seasonrecord, 0, sizeof seasonrecord);
        SeasonHooks = SeasonServices{};
        SeasonHooks.seasonchunk = seasonchunk;
        team = std::make_unique<TeamRecord>();
        team->header.teamid = 12;
        // The loop below overwrites rows 0 to 41; rows after them keep the 255 bytes, the same
        // state EmptyDepthSlotsChangeNobodyButStillDraw gives the whole roster.
        std::memset(team->players, 255, sizeof team->players);
        for (int row = 0; row < 42; row++) {
            PlayerEntry& p = team->players[row];
            std::memset(&p, 0, sizeof p);
            p.jersey = uint8_t(row + 1);
            // 42 rows modulo 21 put exactly two players at each position code from 0 to 20.
            p.position = uint8_t(row % 21);
            p.ratings[RATING_STRENGTH] = 240;
            p.ratings[RATING_AGILITY] = 5;
            p.ratings[RATING_WEIGHT] = 100;
            p.ratings[RATING_IMPORTANCE] = 77;
            team->ids[row] = uint16_t(row);
        }
        // The depth chart is built from the players, so this has to follow the loop.
        ROST_buildchart(team->players, team->depth);
    }
    void TearDown() override {
        SeasonHooks = SeasonServices{};
        RAND_shutdown();
        RAND_fixseed(false, 0);
        MEM_shutdown();
    }
    // The team's record at league position 3 with byte 9 set.
    void setstreakbyte(uint8_t value) {
        seasonrecord[8 + 3] = team->header.teamid;
        seasonrecord[2182 + 3 * 15 + 9] = value;
    }
    // The stream-0 draws made since draw number `from`.
    static std::vector<SyncLogEntry> drawssince(uint32_t from) {
        std::vector<SyncLogEntry> out;
        // The log is a ring, hence the modulo: the result is complete only while no more than
        // RAND_LOGSIZE draws were made since `from`.
        for (uint32_t d = from; d < RAND_drawcount(); d++) out.push_back(RAND_logentry(d % RAND_LOGSIZE));
        return out;
    }

    std::unique_ptr<TeamRecord> team;
};

// Counts the players a run made hot and cold, checking every changed record.
void countchanges(const TeamRecord& before, const TeamRecord& after, int& hot, int& cold) {
    // Adds to `hot` and `cold` without clearing them, so a caller can total several runs.
    for (int row = 0; row < ROSTER_SLOTS; row++) {
        const PlayerEntry& a = before.players[row];
        const PlayerEntry& b = after.players[row];
        if (std::memcmp(&a, &b, sizeof a) == 0) continue;
        // Strength tells the two apart: 240 x 110 / 100 = 264 is held at the byte's limit of 255,
        // while a cold player gets 240 x 90 / 100 = 216.
        if (b.ratings[RATING_STRENGTH] == 255) {
            hot++;
            EXPECT_EQ(b.ratings[RATING_AGILITY], 5);     // 5 x 110 / 100 truncates to 5
        } else {
            cold++;
            EXPECT_EQ(b.ratings[RATING_STRENGTH], 216);
            // 5 x 90 / 100 = 4.5 truncates to 4.
            EXPECT_EQ(b.ratings[RATING_AGILITY], 4);
        }
        EXPECT_EQ(b.ratings[RATING_WEIGHT], 100);
        EXPECT_EQ(b.ratings[RATING_IMPORTANCE], 77);
    }
}

TEST_F(Streaks, HotChanceFromTheSeasonRecord) {
    struct Case { uint8_t byte; bool hotseen; };
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {4, true}, {5, false}};
    for (const Case& c : cases) {
        setstreakbyte(c.byte);
        int hot = 0, cold = 0;
        for (int run = 0; run < 40; run++) {
            // The roster is put back after each run; otherwise changes would pile up and 255 or
            // 216 would no longer mark a single one.
            TeamRecord before = *team;
            STREAK_assign(*team);
            countchanges(before, *team, hot, cold);
            *team = before;
        }
        EXPECT_EQ(hot > 0, c.hotseen) << "byte " << int(c.byte);
        EXPECT_GT(cold, 0) << "byte " << int(c.byte);
    }
}

// The draws come in order: the count, the slots (again while two are equal), one per player.
TEST_F(Streaks, StreamZeroDrawsInOrderWithDistinctSlots) {
    for (int run = 0; run < 30; run++) {
        uint32_t from = RAND_drawcount();
        STREAK_assign(*team);
        std::vector<SyncLogEntry> draws = drawssince(from);
        ASSERT_FALSE(draws.empty());
        EXPECT_STREQ(draws[0].where, "streak line 206");
        uint32_t n = draws[0].state % 6;
        size_t players = 0;
        // Counts back from the end, where the player draws lie. The size test comes first so the
        // index cannot wrap below zero.
        while (players < draws.size() && std::string(draws[draws.size() - 1 - players].where) == "streak line 243")
            players++;
        ASSERT_EQ(players, n);
        size_t slotdraws = draws.size() - 1 - n;
        // A round with equal slots is drawn again in full, so the total is a multiple of n: three
        // players and one repeat give 6. For n = 0 the division is skipped.
        ASSERT_EQ(n == 0 ? 0 : slotdraws % n, 0u);
        for (size_t i = 1; i <= slotdraws; i++) EXPECT_STREQ(draws[i].where, "streak line 216");
        // the last round of slot draws is distinct
        for (size_t i = 1 + slotdraws - n; i <= slotdraws; i++)
            for (size_t j = i + 1; j <= slotdraws; j++) EXPECT_NE(draws[i].state % 21, draws[j].state % 21);
    }
}

TEST_F(Streaks, EmptyDepthSlotsChangeNobodyButStillDraw) {
    TeamRecord empty = *team;
    std::memset(empty.players, 255, sizeof empty.players);
    ROST_buildchart(empty.players, empty.depth);
    TeamRecord before = empty;
    int drawn = 0;
    for (int run = 0; run < 10; run++) {
        uint32_t from = RAND_drawcount();
        STREAK_assign(empty);
        drawn += int(drawssince(from).size());
    }
    EXPECT_EQ(std::memcmp(&before, &empty, sizeof empty), 0);
    // Each run draws at least the count, which makes 10; more than 10 shows that slots and players
    // are still drawn for an empty chart.
    EXPECT_GT(drawn, 10);
}

}  // namespace
