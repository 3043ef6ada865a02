#include "engine/memory.h"

#include "engine/debug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> messages;
void collect(const char* text) { messages.emplace_back(text); }

uint8_t* bytes(void* p) { return static_cast<uint8_t*>(p); }

uint32_t wordat(const void* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

bool allbytes(const void* p, std::size_t n, uint8_t value) {
    auto* b = static_cast<const uint8_t*>(p);
    return std::all_of(b, b + n, [value](uint8_t x) { return x == value; });
}

void startarena(uint32_t size, uint16_t descs, uint16_t granularity) {
    MemStartup startup{0, size, descs, granularity};
    MEM_init(&startup);
    ASSERT_TRUE(MEM_active());
    ASSERT_TRUE(MEM_stats().consistent);
}

class MemTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages.clear();
        DBG_setsink(collect);
    }
    void TearDown() override {
        MEM_shutdown();
        DBG_setsink(nullptr);
    }
};

using MemArena = MemTest;
using MemPool = MemTest;
using MemStress = MemTest;

bool samestats(const MemStats& a, const MemStats& b) {
    return a.poolsize == b.poolsize && a.freebytes == b.freebytes && a.usedbytes == b.usedbytes &&
           a.freeblocks == b.freeblocks && a.usedblocks == b.usedblocks && a.treenodes == b.treenodes &&
           a.sparedescs == b.sparedescs && a.consistent == b.consistent;
}

}  // namespace

// The arena's basic promises, each on a fresh 64 KB arena with granularity 4.
TEST_F(MemArena, Scenarios) {
    struct Scenario {
        const char* name;
        void (*run)();
    };
    const Scenario scenarios[] = {
        {"a 0-byte request takes an 8-byte block",
         [] {
             const int32_t fresh = MEM_largestfree(0);
             void* a = MEM_alloc(0, 0);
             void* b = MEM_alloc(0, 0);
             ASSERT_NE(a, nullptr);
             EXPECT_NE(a, b);
             EXPECT_EQ(bytes(b) - bytes(a), 8);
             EXPECT_EQ(MEM_blocksize(0, a), 4u);
             EXPECT_EQ(wordat(a), 0x12345678u);
             EXPECT_EQ(MEM_largestfree(0), fresh - 16);
         }},
        {"freeing first, third, second leaves one free block",
         [] {
             void* a = MEM_alloc(0, 10);   // 20-byte block
             void* b = MEM_alloc(0, 20);   // 28
             void* c = MEM_alloc(0, 30);   // 40
             void* stop = MEM_alloc(0, 4); // keeps the three away from the arena's free tail
             MEM_free(0, a);
             MEM_free(0, c);
             EXPECT_EQ(MEM_stats().freeblocks, 3u);
             MEM_free(0, b);
             MemStats s = MEM_stats();
             EXPECT_TRUE(s.consistent);
             EXPECT_EQ(s.freeblocks, 2u);
             EXPECT_EQ(s.treenodes, 2u);
             // The merged block is exactly the three: a request filling it lands on the first.
             void* all = MEM_alloc(0, 20 + 28 + 40 - 8);
             EXPECT_EQ(all, a);
             EXPECT_EQ(MEM_blocksize(0, all), 20u + 28 + 40 - 4);
             EXPECT_EQ(MEM_stats().freeblocks, 1u);
             MEM_free(0, stop);
             MEM_free(0, all);
             s = MEM_stats();
             EXPECT_EQ(s.freeblocks, 1u);
             EXPECT_EQ(s.freebytes, s.poolsize);
         }},
        {"equal sizes are taken chain-first",
         [] {
             void* a = MEM_alloc(0, 40);
             MEM_alloc(0, 8);
             void* b = MEM_alloc(0, 40);
             MEM_alloc(0, 8);
             void* c = MEM_alloc(0, 40);
             MEM_alloc(0, 8);
             MEM_free(0, a);   // the tree node
             MEM_free(0, b);   // chained behind it
             MEM_free(0, c);   // chained ahead of b
             MemStats s = MEM_stats();
             EXPECT_EQ(s.freeblocks, 4u);
             EXPECT_EQ(s.treenodes, 2u);  // a, b and c share one node
             EXPECT_EQ(MEM_alloc(0, 40), c);
             EXPECT_EQ(MEM_alloc(0, 40), b);
             EXPECT_EQ(MEM_alloc(0, 40), a);
             EXPECT_TRUE(MEM_stats().consistent);
         }},
        {"fills read 0xAA, 0xBB, 0xCC",
         [] {
             auto* p = bytes(MEM_alloc(0, 100));
             const uint32_t size = MEM_blocksize(0, p);
             EXPECT_TRUE(allbytes(p, size - 4, 0xAA));
             EXPECT_TRUE(allbytes(p + size, 4096, 0xCC));  // never-used arena after the block
             MEM_alloc(0, 4);                             // keeps p from merging with the tail
             MEM_free(0, p);
             EXPECT_TRUE(allbytes(p - 4, size + 4, 0xBB));
             // Reallocation fills again; MEM_fill writes whole words, then the tail bytes, no more.
             auto* q = bytes(MEM_alloc(0, 100));
             ASSERT_EQ(q, p);
             EXPECT_TRUE(allbytes(q, size - 4, 0xAA));
             MEM_fill(0, q + 1, 7, 0x5A);
             EXPECT_EQ(q[0], 0xAA);
             EXPECT_TRUE(allbytes(q + 1, 7, 0x5A));
             EXPECT_EQ(q[8], 0xAA);
             MEM_fill(0, q, 0, 0x11);
             MEM_fill(0, nullptr, 16, 0x11);
             MEM_fill(1, q, 16, 0x11);
             EXPECT_EQ(q[0], 0xAA);
         }},
        {"the guard word follows each block",
         [] {
             for (uint32_t n = 0; n <= 24; ++n) {
                 auto* p = bytes(MEM_alloc(0, n));
                 const uint32_t block = (n + 8 + 3) / 4 * 4;
                 EXPECT_EQ(MEM_blocksize(0, p), block - 4) << n;
                 EXPECT_EQ(wordat(p + (n + 3) / 4 * 4), 0x12345678u) << n;
                 EXPECT_TRUE(allbytes(p, n, 0xAA)) << n;
             }
             EXPECT_EQ(MEM_blocksize(0, MEM_alloc(0, 19)), 28u - 4);
         }},
        {"the largest free block of a fresh arena is its size less 8",
         [] {
             MemStats s = MEM_stats();
             const int32_t largest = MEM_largestfree(0);
             EXPECT_EQ(largest, static_cast<int32_t>(s.poolsize) - 8);
             void* all = MEM_alloc(0, static_cast<uint32_t>(largest));
             ASSERT_NE(all, nullptr);
             EXPECT_EQ(MEM_largestfree(0), -8);
             EXPECT_EQ(MEM_stats().freeblocks, 0u);
             MEM_free(0, all);
             EXPECT_EQ(MEM_largestfree(0), largest);
         }},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        startarena(64 * 1024, 256, 4);
        scenario.run();
        EXPECT_TRUE(MEM_stats().consistent);
        MEM_shutdown();
    }
}

// The search walks only the root's path of larger sizes: with the root's block big enough it is
// taken, although a tighter block sits in the root's left subtree.
TEST_F(MemArena, RootBlockTakenOverTighterFitOnTheLeft) {
    startarena(64 * 1024, 256, 4);
    void* small = MEM_alloc(0, 56);   // 64-byte block
    MEM_alloc(0, 4);
    void* big = MEM_alloc(0, 120);    // 128-byte block
    MEM_alloc(0, 4);
    MEM_free(0, small);
    MEM_free(0, big);                 // insertion splays: 128 at the root, 64 to its left
    void* got = MEM_alloc(0, 40);
    EXPECT_EQ(got, big);
    MemStats s = MEM_stats();
    EXPECT_TRUE(s.consistent);
    EXPECT_EQ(s.freeblocks, 3u);      // the 64 block, the rest of the 128 block, the arena's tail
    // The 80-byte rest is now the root and again wins over the tighter 64-byte block.
    EXPECT_EQ(MEM_alloc(0, 56), bytes(big) + 48);
    EXPECT_TRUE(MEM_stats().consistent);
}

// Freeing blocks in rising (or falling) size order leaves a path as long as the tree; reaching its
// far end must fold that path roughly in half, as the splay's paired rotations do.
TEST_F(MemArena, SplayingShortensADeepPath) {
    struct Case {
        const char* name;
        bool rising;
        uint32_t depth;    // before the far end is reached
    };
    const Case cases[] = {
        {"rising: each new largest is the root, the old root its left child", true, 32},
        {"falling: each new smallest is the root, the old root its right child", false, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startarena(64 * 1024, 256, 4);
        std::vector<void*> blocks, separators;
        for (uint32_t i = 0; i < 32; ++i) {
            blocks.push_back(MEM_alloc(0, 8 + 8 * i));   // 16, 24, ... 264-byte blocks
            separators.push_back(MEM_alloc(0, 4));
        }
        if (!c.rising) std::reverse(blocks.begin(), blocks.end());
        for (void* p : blocks) MEM_free(0, p);
        MemStats s = MEM_stats();
        EXPECT_EQ(s.treenodes, 33u);
        EXPECT_EQ(s.treedepth, c.depth);
        // Merges the two blocks at the deep end (smallest two, or largest and the arena's tail),
        // so the removals splay there.
        MEM_free(0, c.rising ? separators.front() : separators.back());
        s = MEM_stats();
        EXPECT_TRUE(s.consistent);
        EXPECT_EQ(s.treenodes, 32u);
        EXPECT_LE(s.treedepth, 16u);
        MEM_shutdown();
    }
}

TEST_F(MemArena, ResizeShrinksInPlaceAndReleasesTheTail) {
    struct Case {
        const char* name;
        bool successorlive;   // an allocated block follows, so the tail stays a block of its own
    };
    const Case cases[] = {{"tail stands alone", true}, {"tail merges with the free successor", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startarena(64 * 1024, 256, 4);
        auto* p = bytes(MEM_alloc(0, 200));   // 208-byte block
        if (c.successorlive) MEM_alloc(0, 4);
        const MemStats before = MEM_stats();

        MEM_resize(0, p, 300);                // growing is not offered
        MEM_resize(0, p, 198);                // same block size
        EXPECT_TRUE(samestats(MEM_stats(), before));
        EXPECT_EQ(MEM_blocksize(0, p), 204u);

        MEM_resize(0, p, 50);                 // 60-byte block, 148-byte tail
        EXPECT_EQ(MEM_blocksize(0, p), 56u);
        EXPECT_EQ(wordat(p + 52), 0x12345678u);
        EXPECT_TRUE(allbytes(p, 50, 0xAA));
        EXPECT_TRUE(allbytes(p + 56, 148, 0xBB));
        MemStats s = MEM_stats();
        EXPECT_TRUE(s.consistent);
        EXPECT_EQ(s.usedbytes, before.usedbytes - 148);
        EXPECT_EQ(s.freeblocks, c.successorlive ? 2u : 1u);
        if (c.successorlive) {
            EXPECT_EQ(MEM_alloc(0, 140), p + 60);
        }
        MEM_shutdown();
    }
}

TEST_F(MemArena, DescriptorExhaustionHandsOutTheWholeBlock) {
    startarena(16 * 1024, 4, 4);
    void* a = MEM_alloc(0, 16);
    void* b = MEM_alloc(0, 16);
    void* c = MEM_alloc(0, 16);   // uses the last spare descriptor for the tail
    EXPECT_EQ(MEM_stats().sparedescs, 0u);
    const int32_t rest = MEM_largestfree(0);
    void* d = MEM_alloc(0, 16);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(MEM_blocksize(0, d), static_cast<uint32_t>(rest) + 4);
    EXPECT_EQ(MEM_largestfree(0), -8);
    EXPECT_EQ(wordat(bytes(d) + MEM_blocksize(0, d) - 4), 0x12345678u);

    MEM_resize(0, d, 4);          // no descriptor for the tail: stays whole
    EXPECT_EQ(MEM_blocksize(0, d), static_cast<uint32_t>(rest) + 4);

    MEM_free(0, b);               // a lone free block between live ones
    EXPECT_EQ(MEM_alloc(0, 4), b);   // no descriptor to split it: taken whole
    EXPECT_EQ(MEM_blocksize(0, b), 24u - 4);
    for (void* p : {a, b, c, d}) MEM_free(0, p);
    MemStats s = MEM_stats();
    EXPECT_TRUE(s.consistent);
    EXPECT_EQ(s.freeblocks, 1u);
    EXPECT_EQ(s.sparedescs, 3u);
}

TEST_F(MemArena, RefusesPointersThatAreNoLiveBlock) {
    startarena(64 * 1024, 256, 4);
    auto* live = bytes(MEM_alloc(0, 64));
    auto* freed = bytes(MEM_alloc(0, 64));
    MEM_alloc(0, 4);
    MEM_free(0, freed);
    int local = 0;
    struct Case {
        const char* name;
        void* pointer;
    };
    const Case cases[] = {
        {"already free", freed},
        {"inside a live block", live + 8},
        {"misaligned", live + 1},
        {"outside the arena", &local},
    };
    const MemStats before = MEM_stats();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        MEM_free(0, c.pointer);
        EXPECT_TRUE(samestats(MEM_stats(), before));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("MEM_free - ", 0), 0u) << messages[0];
        EXPECT_EQ(MEM_blocksize(0, c.pointer), 0u);
        MEM_resize(0, c.pointer, 0);
        EXPECT_TRUE(samestats(MEM_stats(), before));
    }
    EXPECT_TRUE(allbytes(live, 64, 0xAA));

    // Null and other pool numbers do nothing, silently.
    messages.clear();
    MEM_free(0, nullptr);
    MEM_free(1, live);
    MEM_resize(1, live, 0);
    EXPECT_EQ(MEM_alloc(1, 16), nullptr);
    EXPECT_EQ(MEM_blocksize(1, live), 0u);
    EXPECT_EQ(MEM_poolcreate(1, 4, 16), nullptr);
    EXPECT_TRUE(samestats(MEM_stats(), before));
    EXPECT_TRUE(messages.empty());
}

// A failed allocation never hands out a pointer: it reports, then stops through fatalerror. Off
// the game thread fatalerror may return, and then the result is null and the arena unchanged.
TEST_F(MemArena, OutOfMemoryReportsAndStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    startarena(64 * 1024, 256, 4);
    MEM_alloc(0, 1000);
    const int32_t largest = MEM_largestfree(0);
    const MemStats before = MEM_stats();
    auto notbogus = [](int status) { return !testing::ExitedWithCode(1)(status); };
    EXPECT_EXIT(
        {
            DBG_setsink(DBG_stderrsink);
            void* p = MEM_alloc(0, static_cast<uint32_t>(largest) + 1);
            bool unchanged = p == nullptr && MEM_largestfree(0) == largest && samestats(MEM_stats(), before);
            std::_Exit(unchanged ? 7 : 1);
        },
        notbogus, "RAN OUT OF MEMORY!!");
    EXPECT_EXIT(
        {
            DBG_setsink(DBG_stderrsink);
            void* p = MEM_alloc(0, 0xFFFFFFFFu);   // the block size would overflow 32 bits
            std::_Exit(p == nullptr && samestats(MEM_stats(), before) ? 7 : 1);
        },
        notbogus, "RAN OUT OF MEMORY!!");
    // The largest free block is exactly the largest request that succeeds.
    EXPECT_NE(MEM_alloc(0, static_cast<uint32_t>(largest)), nullptr);
    EXPECT_TRUE(MEM_stats().consistent);
}

TEST_F(MemArena, Granularity8AlignsBlocksAndRecords) {
    startarena(64 * 1024, 256, 8);
    MemStats s = MEM_stats();
    EXPECT_EQ(MEM_largestfree(0), static_cast<int32_t>(s.poolsize) - 12);
    struct Case {
        uint32_t request;
        uint32_t blocksize;   // block less the 8-byte header
    };
    const Case cases[] = {{0, 8}, {1, 8}, {4, 8}, {5, 16}, {12, 16}, {13, 24}, {100, 104}};
    std::vector<void*> live;
    for (const Case& c : cases) {
        auto* p = bytes(MEM_alloc(0, c.request));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << c.request;
        EXPECT_EQ(MEM_blocksize(0, p), c.blocksize) << c.request;
        EXPECT_EQ(wordat(p + c.blocksize - 4), 0x12345678u) << c.request;
        EXPECT_TRUE(allbytes(p, c.request, 0xAA)) << c.request;
        live.push_back(p);
    }
    MEM_resize(0, live.back(), 20);   // 32-byte block
    EXPECT_EQ(MEM_blocksize(0, live.back()), 24u);

    FixedPool* pool = MEM_poolcreate(0, 5, 12);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->recordsize, 16u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reinterpret_cast<uintptr_t>(MEM_poolget(pool)) % 8, 0u);
    MEM_pooldestroy(pool);
    for (void* p : live) MEM_free(0, p);
    s = MEM_stats();
    EXPECT_TRUE(s.consistent);
    EXPECT_EQ(s.freeblocks, 1u);
}

TEST_F(MemPool, RecordsComeLastFirstAndReturnLifo) {
    startarena(64 * 1024, 256, 4);
    const MemStats fresh = MEM_stats();
    FixedPool* pool = MEM_poolcreate(0, 3, 10);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->recordsize, 12u);
    EXPECT_EQ(pool->freecount, 3);
    EXPECT_EQ(pool->stack[0], 0xFFFF);
    uint8_t* base = pool->records;
    EXPECT_GE(MEM_blocksize(0, base), 36u);

    void* r2 = MEM_poolget(pool);
    void* r1 = MEM_poolget(pool);
    void* r0 = MEM_poolget(pool);
    EXPECT_EQ(r2, base + 24);   // the last record of the block first
    EXPECT_EQ(r1, base + 12);
    EXPECT_EQ(r0, base);
    EXPECT_EQ(MEM_poolget(pool), nullptr);
    EXPECT_EQ(pool->freecount, 0);

    MEM_poolput(pool, r0);
    MEM_poolput(pool, r2);
    EXPECT_EQ(MEM_poolget(pool), r2);
    EXPECT_EQ(MEM_poolget(pool), r0);

    // Pointers that are no record of the pool, or one record too many, are refused.
    MEM_poolput(pool, r1);
    messages.clear();
    MEM_poolput(pool, base + 13);
    MEM_poolput(pool, base + 36);
    MEM_poolput(pool, base - 12);
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(pool->freecount, 1);
    MEM_poolput(pool, r0);
    MEM_poolput(pool, r2);
    MEM_poolput(pool, r2);
    EXPECT_EQ(pool->freecount, 3);
    EXPECT_EQ(messages.size(), 4u);

    MEM_pooldestroy(pool);
    EXPECT_TRUE(samestats(MEM_stats(), fresh));
}

// Random allocations, frees and shrinks against a model of the live blocks. Every block carries its
// own byte pattern, so an overlap or a stray fill shows when the block is checked or freed.
TEST_F(MemStress, RandomOperationsAgreeWithAModel) {
    for (uint16_t granularity : {4, 8}) {
        SCOPED_TRACE(granularity);
        startarena(256 * 1024, 600, granularity);
        const uint32_t header = granularity;
        struct Live {
            uint32_t size;
            uint8_t tag;
        };
        std::map<uint8_t*, Live> live;
        std::mt19937 rng(1234 + granularity);
        auto intact = [&](uint8_t* p, const Live& l) {
            return allbytes(p, l.size, l.tag) && wordat(p + MEM_blocksize(0, p) - 4) == 0x12345678u;
        };
        auto check = [&] {
            MemStats s = MEM_stats();
            ASSERT_TRUE(s.consistent);
            ASSERT_EQ(s.freebytes + s.usedbytes, s.poolsize);
            ASSERT_EQ(s.usedblocks, live.size());
            uint64_t used = 0;
            uint8_t* end = nullptr;
            for (auto& [p, l] : live) {
                ASSERT_TRUE(end == nullptr || p - header >= end);   // no overlap
                end = p + MEM_blocksize(0, p);
                used += MEM_blocksize(0, p) + header;
                ASSERT_TRUE(intact(p, l));
            }
            ASSERT_EQ(used, s.usedbytes);
        };
        for (int op = 0; op < 30000; ++op) {
            const uint32_t dice = rng() % 10;
            if (dice < 5 && live.size() < 250) {
                const uint32_t size = rng() % 400;
                if (MEM_largestfree(0) < static_cast<int32_t>(size)) continue;
                auto* p = bytes(MEM_alloc(0, size));
                ASSERT_NE(p, nullptr);
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % granularity, 0u);
                ASSERT_TRUE(allbytes(p, size, 0xAA));
                Live l{size, static_cast<uint8_t>(rng())};
                MEM_fill(0, p, size, l.tag);
                ASSERT_TRUE(live.emplace(p, l).second);
            } else if (!live.empty()) {
                auto it = std::next(live.begin(), static_cast<long>(rng() % live.size()));
                ASSERT_TRUE(intact(it->first, it->second));
                if (dice == 9) {
                    it->second.size = it->second.size ? static_cast<uint32_t>(rng() % it->second.size) : 0;
                    MEM_resize(0, it->first, it->second.size);
                    ASSERT_TRUE(intact(it->first, it->second));
                } else {
                    MEM_free(0, it->first);
                    live.erase(it);
                }
            }
            if (op % 1000 == 0) {
                check();
                ASSERT_FALSE(HasFatalFailure()) << "after operation " << op;
            }
        }
        check();
        for (auto& [p, l] : live) MEM_free(0, p);
        MemStats s = MEM_stats();
        EXPECT_TRUE(s.consistent);
        EXPECT_EQ(s.freeblocks, 1u);
        EXPECT_EQ(s.treenodes, 1u);
        EXPECT_EQ(s.freebytes, s.poolsize);
        EXPECT_EQ(MEM_largestfree(0), static_cast<int32_t>(s.poolsize - header - 4));
        EXPECT_TRUE(messages.empty());
        MEM_shutdown();
    }
}

// Several threads allocate, free and use one fixed pool at once; the lock keeps the arena whole.
TEST_F(MemStress, ThreadsShareTheArena) {
    startarena(1024 * 1024, 4000, 8);
    FixedPool* pool = MEM_poolcreate(0, 64, 24);
    const MemStats start = MEM_stats();
    std::vector<std::thread> threads;
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, pool, &faults] {
            std::mt19937 rng(static_cast<unsigned>(t));
            std::vector<std::pair<uint8_t*, uint32_t>> mine;
            const auto tag = static_cast<uint8_t>(t + 1);
            for (int op = 0; op < 20000; ++op) {
                if (mine.size() < 100 && rng() % 2) {
                    uint32_t size = rng() % 300;
                    auto* p = bytes(MEM_alloc(0, size));
                    MEM_fill(0, p, size, tag);
                    mine.emplace_back(p, size);
                } else if (!mine.empty()) {
                    std::size_t i = rng() % mine.size();
                    if (!allbytes(mine[i].first, mine[i].second, tag)) ++faults[static_cast<std::size_t>(t)];
                    MEM_free(0, mine[i].first);
                    mine[i] = mine.back();
                    mine.pop_back();
                }
                if (auto* r = bytes(MEM_poolget(pool))) {
                    std::memset(r, tag, 24);
                    std::this_thread::yield();
                    if (!allbytes(r, 24, tag)) ++faults[static_cast<std::size_t>(t)];
                    MEM_poolput(pool, r);
                }
            }
            for (auto& [p, size] : mine) MEM_free(0, p);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
    EXPECT_EQ(pool->freecount, 64);
    EXPECT_TRUE(samestats(MEM_stats(), start));
    MEM_pooldestroy(pool);
    EXPECT_EQ(MEM_stats().freeblocks, 1u);
}
