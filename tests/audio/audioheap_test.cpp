/*
 * Checks the audio heap's layout, reuse and limits. A 24-byte header comes first, blocks grow up
 * from it and a table of 8-byte entries grows down from the top, so both draw on the same free
 * space. datalimit is the room for blocks counted from the first data address and shrinks by 8
 * with each entry, while blockcount counts entries downwards from 0. make has to run first, since
 * the heap calls work on the heap set up last.
 */
#include "audio/audioheap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

struct HeapFixture : ::testing::Test {
    std::vector<uint64_t> memory;
    uint8_t* heap = nullptr;
    int32_t size = 0;

    // bytes must be a multiple of 8, or the division leaves the vector shorter than the size given
    // to AUD_heapinit.
    void make(int32_t bytes) {
        memory.assign(static_cast<size_t>(bytes) / 8, 0);
        heap = reinterpret_cast<uint8_t*>(memory.data());
        size = bytes;
        AUD_heapinit(heap, bytes);
    }
    uint8_t* database() { return heap + 24; }
};

using AudioHeap = HeapFixture;

TEST_F(AudioHeap, HeaderAndFirstBlock) {
    make(204800);
    const AudHeap* h = AUD_heap();
    EXPECT_EQ(h->database, 24u);
    EXPECT_EQ(h->tabletop, 204800u - 8);
    EXPECT_EQ(h->datalimit, 204800 - 32);
    EXPECT_EQ(h->lowwater, 204800);
    EXPECT_EQ(h->blockcount, 0);
    EXPECT_EQ(AUD_alloc(100), database());
    EXPECT_EQ(AUD_heap()->blockcount, -1);
    EXPECT_EQ(AUD_heap()->datalimit, 204800 - 40);
}

TEST_F(AudioHeap, EmptyHeapGrantsAllButHeaderAndOneEntry) {
    make(4096);
    // 4065 rounds up to 4072, more than the 4064 bytes available.
    EXPECT_EQ(AUD_alloc(4096 - 31), nullptr);
    uint8_t* all = static_cast<uint8_t*>(AUD_alloc(4096 - 32));
    ASSERT_EQ(all, database());
    EXPECT_EQ(all + 4096 - 32, heap + 4096 - 8);  // ends exactly at table entry 0
    EXPECT_EQ(AUD_alloc(1), nullptr);
    EXPECT_EQ(AUD_heapuse(), 100);
}

TEST_F(AudioHeap, SizesRoundToEightAndOverflowFails) {
    make(4096);
    uint8_t* a = static_cast<uint8_t*>(AUD_alloc(1));
    uint8_t* b = static_cast<uint8_t*>(AUD_alloc(9));
    uint8_t* c = static_cast<uint8_t*>(AUD_alloc(8));
    EXPECT_EQ(b, a + 8);
    EXPECT_EQ(c, b + 16);
    // Rounding INT32_MAX up to a multiple of 8 would overflow, so such sizes must be refused and
    // not wrap.
    for (int32_t n : {INT32_MAX, INT32_MAX - 3, 4096, 4097, 0, -1, INT32_MIN}) EXPECT_EQ(AUD_alloc(n), nullptr) << n;
}

TEST_F(AudioHeap, FreedGapIsReusedFirstFit) {
    make(4096);
    uint8_t* a = static_cast<uint8_t*>(AUD_alloc(64));
    uint8_t* b = static_cast<uint8_t*>(AUD_alloc(128));
    uint8_t* c = static_cast<uint8_t*>(AUD_alloc(64));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(AUD_free(b), 0);
    EXPECT_EQ(AUD_alloc(200), c + 64);  // too big for the gap
    EXPECT_EQ(AUD_alloc(120), b);
    // The 120 bytes left 8 of the gap's 128, an exact fit.
    EXPECT_EQ(AUD_alloc(8), b + 120);
    EXPECT_EQ(AUD_heap()->blockcount, -5);
}

TEST_F(AudioHeap, FreeRefusesWhatIsNotABlockStart) {
    make(4096);
    uint8_t* a = static_cast<uint8_t*>(AUD_alloc(64));
    uint8_t* b = static_cast<uint8_t*>(AUD_alloc(64));
    EXPECT_EQ(AUD_free(a + 8), -8);
    EXPECT_EQ(AUD_free(nullptr), -8);
    EXPECT_EQ(AUD_free(heap - 4096), -8);
    EXPECT_EQ(AUD_free(a), 0);
    EXPECT_EQ(AUD_free(a), -8);
    EXPECT_EQ(AUD_heap()->blockcount, -1);
    EXPECT_EQ(AUD_free(b), 0);
    EXPECT_EQ(AUD_heap()->datalimit, 4096 - 32);
}

// A block that ends at the data limit leaves no room below it for a further table entry: taking
// one would overwrite the block's end.
TEST_F(AudioHeap, TableNeverGrowsIntoABlock) {
    make(4096);
    uint8_t* a = static_cast<uint8_t*>(AUD_alloc(96));
    // With one entry the limit is 4056, so b gets 3960 bytes and ends at heap offset 4080, where
    // entry 1 begins. Freeing a gives that entry back, and the first 8-byte block takes it again.
    // Another would need an entry at 4072, inside b, so it fails although a's gap still has 88
    // bytes.
    const int32_t rest = AUD_heap()->datalimit - 96;
    uint8_t* b = static_cast<uint8_t*>(AUD_alloc(rest));
    ASSERT_TRUE(a && b);
    std::memset(b, 0x5A, static_cast<size_t>(rest));
    EXPECT_EQ(AUD_free(a), 0);
    EXPECT_NE(AUD_alloc(8), nullptr);
    EXPECT_EQ(AUD_alloc(8), nullptr);  // the next entry would lie inside b
    for (int32_t i = 0; i < rest; ++i) ASSERT_EQ(b[i], 0x5A) << i;
}

TEST_F(AudioHeap, UseFollowsTheLowestFreeDistance) {
    make(8000);
    void* a = AUD_alloc(8000 / 2 - 40);  // leaves data limit 8000 - 40, free 8000 / 2
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AUD_heap()->lowwater, 8000 - 40 - (8000 / 2 - 40));
    EXPECT_EQ(AUD_heapuse(), 50);
    AUD_free(a);
    EXPECT_EQ(AUD_heapuse(), 50);  // a high-water mark
}

}  // namespace
