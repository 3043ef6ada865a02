// The arena against the system allocator on one mixed workload: a working set of 4096 live blocks
// of 8..512 bytes; each step frees a random one and allocates a new block in its place. The arena
// fills every block it hands out (0xAA) and takes back (0xBB); the third run adds the same fills to
// the system allocator so the cost of the bookkeeping can be told from the cost of the fills.
#include "engine/memory.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t LIVE = 4096;
constexpr uint32_t STEPS = 1u << 16;

struct Workload {
    std::vector<uint32_t> sizes;   // LIVE initial sizes, then one per step
    std::vector<uint32_t> slots;   // the slot freed at each step
};

const Workload& workload() {
    static const Workload w = [] {
        Workload made;
        uint32_t x = 0x9E3779B9u;
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };
        for (uint32_t i = 0; i < LIVE + STEPS; ++i) made.sizes.push_back(8 + next() % 505);
        for (uint32_t i = 0; i < STEPS; ++i) made.slots.push_back(next() % LIVE);
        return made;
    }();
    return w;
}

struct ArenaOps {
    static void* get(uint32_t size) { return MEM_alloc(0, size); }
    static void put(void* p, uint32_t) { MEM_free(0, p); }
};

struct SystemOps {
    static void* get(uint32_t size) { return std::malloc(size); }
    static void put(void* p, uint32_t) { std::free(p); }
};

struct FilledSystemOps {
    static void* get(uint32_t size) {
        void* p = std::malloc(size);
        std::memset(p, 0xAA, size);
        return p;
    }
    static void put(void* p, uint32_t size) {
        std::memset(p, 0xBB, size);
        std::free(p);
    }
};

template <typename Ops>
void run(benchmark::State& state) {
    const Workload& w = workload();
    std::vector<void*> live(LIVE);
    std::vector<uint32_t> sizes(w.sizes.begin(), w.sizes.begin() + LIVE);
    for (uint32_t i = 0; i < LIVE; ++i) live[i] = Ops::get(sizes[i]);
    uint32_t step = 0;
    for (auto _ : state) {
        const uint32_t slot = w.slots[step];
        Ops::put(live[slot], sizes[slot]);
        sizes[slot] = w.sizes[LIVE + step];
        live[slot] = Ops::get(sizes[slot]);
        benchmark::DoNotOptimize(live[slot]);
        step = (step + 1) % STEPS;
    }
    for (uint32_t i = 0; i < LIVE; ++i) Ops::put(live[i], sizes[i]);
    state.SetItemsProcessed(state.iterations());
}

void BM_ArenaMixed(benchmark::State& state) {
    MemStartup startup{0, 16u << 20, 8992, 8};
    MEM_init(&startup);
    run<ArenaOps>(state);
    MEM_shutdown();
}

void BM_SystemMixed(benchmark::State& state) { run<SystemOps>(state); }

void BM_SystemMixedFilled(benchmark::State& state) { run<FilledSystemOps>(state); }

}  // namespace

BENCHMARK(BM_ArenaMixed);
BENCHMARK(BM_SystemMixed);
BENCHMARK(BM_SystemMixedFilled);
