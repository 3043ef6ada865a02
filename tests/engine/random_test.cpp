#include "engine/random.h"

#include "arena_fixture.h"

#include <cstring>

namespace {

using RandomTest = ArenaTest;

TEST_F(RandomTest, StepAndRangeFromStateZero) {
    RAND_init(7);
    RandStreams[0] = 0;
    EXPECT_EQ(RAND_next(0, RAND_HERE), 0x3C6EF35Fu);
    RandStreams[0] = 0;
    EXPECT_EQ(RAND_range(0, 100, RAND_HERE), 95u);
    struct Row {
        uint32_t state;
        uint32_t n;
        uint32_t expected;
    };
    // The low 16 bits of the new state scaled to n.
    const Row rows[] = {{0, 0, 0}, {0, 1, 0}, {0, 65536, 0xF35F}, {0, 0x10000000, 0xF35F * 0x1000u}};
    for (const Row& row : rows) {
        RandStreams[2] = row.state;
        EXPECT_EQ(RAND_range(2, row.n, RAND_HERE), row.expected) << row.n;
    }
    RAND_shutdown();
}

TEST_F(RandomTest, StreamZeroDrawsAreLogged) {
    RAND_init(7);
    EXPECT_EQ(RAND_drawcount(), 0u);
    EXPECT_EQ(RAND_logentry(0).counter, 0xFFFFFFFFu);
    const char* where = RAND_HERE;
    EXPECT_NE(std::strstr(where, "random_test.cpp ("), nullptr);

    uint32_t first = RAND_next(0, where);
    EXPECT_EQ(RAND_logentry(0).counter, 0u);
    EXPECT_EQ(RAND_logentry(0).state, first);
    EXPECT_STREQ(RAND_logentry(0).where, where);

    // Other streams leave the ring and the counter alone.
    for (uint32_t stream = 1; stream < 7; stream++) RAND_next(stream, "elsewhere");
    EXPECT_EQ(RAND_drawcount(), 1u);
    EXPECT_EQ(RAND_logentry(1).counter, 0xFFFFFFFFu);

    // Draw 8192 (the 8193rd) overwrites the entry of draw 0.
    uint32_t last = 0;
    for (uint32_t i = 1; i <= 8192; i++) last = RAND_next(0, i == 8192 ? "last" : where);
    EXPECT_EQ(RAND_drawcount(), 8193u);
    EXPECT_EQ(RAND_logentry(0).counter, 8192u);
    EXPECT_EQ(RAND_logentry(0).state, last);
    EXPECT_STREQ(RAND_logentry(0).where, "last");
    EXPECT_EQ(RAND_logentry(1).counter, 1u);
    RAND_shutdown();
}

TEST_F(RandomTest, FixedSeedRepeatsAndStreamsAreIndependent) {
    RAND_fixseed(true, 1234);
    RAND_init(3);
    uint32_t a[5];
    for (uint32_t& v : a) v = RAND_next(0, RAND_HERE);
    RAND_next(1, RAND_HERE);
    RAND_init(3);
    for (uint32_t v : a) EXPECT_EQ(RAND_next(0, RAND_HERE), v);
    // The other streams start as fresh arena memory reads.
    EXPECT_EQ(RandStreams[1], 0xAAAAAAAAu);
    // A stream that does not exist gives 0 and changes nothing.
    EXPECT_EQ(RAND_next(3, RAND_HERE), 0u);
    RAND_fixseed(false, 0);
    RAND_shutdown();
}

// Restoring a saved stream undoes the draws made since: the same numbers come again with the same
// draw numbers, and the log keeps no entry of an undone draw; other streams leave the count alone.
TEST_F(RandomTest, ARestoredStreamUndoesTheDrawsSinceItsSave) {
    for (uint32_t undone : {0u, 3u, RAND_LOGSIZE + 5}) {
        RAND_init(3);
        for (int i = 0; i < 10; i++) RAND_next(0, "before");
        const RandStreamState saved = RAND_savestream(0);
        EXPECT_EQ(saved.draws, 10u);
        uint32_t first = 0;
        for (uint32_t i = 0; i < undone; i++) {
            const uint32_t v = RAND_next(0, "undone");
            if (i == 0) first = v;
        }
        RAND_restorestream(0, saved);
        EXPECT_EQ(RAND_drawcount(), 10u) << undone;
        EXPECT_EQ(RAND_logentry(10).counter, 0xFFFFFFFFu) << undone;
        EXPECT_EQ(RAND_logentry(10 + 2).counter, 0xFFFFFFFFu) << undone;
        EXPECT_EQ(RAND_logentry(9).counter, undone > RAND_LOGSIZE - 10 ? 0xFFFFFFFFu : 9u) << undone;
        const uint32_t again = RAND_next(0, "again");
        if (undone) {
            EXPECT_EQ(again, first) << undone;
        }
        EXPECT_EQ(RAND_logentry(10).counter, 10u) << undone;
        EXPECT_STREQ(RAND_logentry(10).where, "again") << undone;

        const RandStreamState other = RAND_savestream(2);
        RAND_next(2, "other");
        RAND_restorestream(2, other);
        EXPECT_EQ(RandStreams[2], other.state);
        EXPECT_EQ(RAND_drawcount(), 11u);
        RAND_shutdown();
    }
}

}  // namespace
