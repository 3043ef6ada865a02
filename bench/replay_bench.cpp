// The replay recorder's work per match tick (one frame of the 26 bodies written, key or delta) and
// one decode of a replay clock into the pair of frames and the 26 figures' poses. Both run every tick
// or frame: compare them with the 20 microseconds a 60-tick second leaves them.
#include "engine/memory.h"
#include "presentation/replay.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void startarena() {
    static const MemStartup startup = {0, 4u << 20, 1024, 8};
    MEM_init(&startup);
}

ReplaySample moving(int32_t f) {
    ReplaySample s{};
    for (int i = 0; i < REPLAY_BODIES; i++) {
        s.bodies[i].pos[0] = ((i % 11) - 5) * (3 << 20) + f * (i - 13) * 4096;
        s.bodies[i].pos[1] = f * (i % 7) * 8192;
        s.bodies[i].facing = uint16_t((f * 37 + i * 300) & 4095);
        s.bodies[i].frame = 3u << 16 | uint32_t((f / 3 + i) & 0x3FF);
        s.bodies[i].idle = (f / 5 + i) % 3 == 0;
        s.bodies[i].lookat = REPLAY_NOMARK;
    }
    for (auto& m : s.marks) m = 255;
    s.carrierside = REPLAY_NOSIDE;
    return s;
}

void startplay() {
    ReplayStartInfo info{};
    REPLAY_startwith(info);
}

void BM_RecordTick(benchmark::State& state) {
    startarena();
    REPLAY_init();
    startplay();
    const ReplaySample samples[2] = {moving(10), moving(11)};
    int32_t f = 0;
    for (auto _ : state) {
        REPLAY_recordsample(samples[f++ & 1], 2);
        benchmark::DoNotOptimize(REPLAY_buffer());
    }
    REPLAY_free();
    MEM_shutdown();
}
BENCHMARK(BM_RecordTick);

// A clock inside a full ring, half-way between two delta frames late in their key block.
void BM_DecodeClock(benchmark::State& state) {
    startarena();
    REPLAY_init();
    startplay();
    for (int32_t f = 0; f < 700; f++) REPLAY_recordsample(moving(f), 2);
    const uint32_t end = uint32_t(replay_endtick(REPLAY_buffer()));
    static ReplayView view;
    uint32_t k = 0;
    for (auto _ : state) {
        uint32_t clock = (end - 200 + (k++ % 150)) * 256 + 128;
        benchmark::DoNotOptimize(replay_decode(REPLAY_buffer(), &clock, &view));
    }
    REPLAY_free();
    MEM_shutdown();
}
BENCHMARK(BM_DecodeClock);

}  // namespace
