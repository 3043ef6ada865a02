// The software mixer on a full load: 32 voices (resampled 16-bit, 8-bit and ADPCM sources, some
// looped, some low-passed, some time-stretched, half of them sending to the built-in reverb) mixed
// into one second of 22050 Hz stereo, with the plain and the SSE kernels. The time per iteration is
// the CPU cost of one second of output; voice_s_per_cpu_ms is how many voice-seconds one CPU
// millisecond mixes.
#include "audio/audioengine.h"
#include "audio/audioheap.h"
#include "audio/mixer.h"
#include "audio/mixkernels.h"
#include "audio/output.h"
#include "audio/reverb.h"
#include "audio/audiofixtures.h"
#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/sounddevice.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t RATE = 22050;
constexpr int32_t VOICES = 32;

void BM_MixOneSecond(benchmark::State& state) {
    const bool vector = state.range(0) != 0;
    AUD_enginereset();
    AudConfig config{};
    AUD_getconfig(&config);
    std::vector<uint64_t> heap(1 << 18);
    std::vector<int16_t> out(2 * RATE);
    int16_t* outputs[1] = {out.data()};
    CPU_forcenosse(!vector);
    bool used = false;
    for (auto _ : state) {
        state.PauseTiming();
        AUD_heapinit(heap.data(), static_cast<int32_t>(heap.size() * 8));
        AUD_mixsetup(RATE, VOICES, 2, 1, nullptr);
        used = AUD_kernelsvector();
        AUD_buildpantable();
        const audiofixture::VoiceSet voices = audiofixture::startvoices(RATE);
        state.ResumeTiming();
        AUD_mix(RATE, outputs);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        AUD_reverbfree();
        AUD_mixfree();
        state.ResumeTiming();
    }
    CPU_forcenosse(false);
    if (vector && !used) state.SkipWithError("no SSE on this processor");
    state.counters["voice_s_per_cpu_ms"] =
        benchmark::Counter(VOICES / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
    AUD_enginereset();
}
BENCHMARK(BM_MixOneSecond)->ArgName("sse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same 32 voices through the output driver on the virtual device: one second of 10 ms service
// passes on a driven clock, each rendering what the lead asks for in 1/100 s ticks into the ring.
void BM_DriverOneSecond(benchmark::State& state) {
    AUD_enginereset();
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
    PLAT_usedrivenclock(1000);
    PLAT_driveclock();
    AudConfig config{};
    AUD_getconfig(&config);
    config.voicecount = VOICES;
    AUD_setconfig(&config);
    std::vector<uint64_t> heap(1 << 18);
    uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (AUD_start(heap.data(), static_cast<int32_t>(heap.size() * 8)) < 0) {
            state.SkipWithError("the engine did not start");
            break;
        }
        AUD_lock();
        const audiofixture::VoiceSet voices = audiofixture::startvoices(RATE);
        AUD_unlock();
        const uint32_t before = AUD_driverview().written;
        state.ResumeTiming();
        for (int32_t pass = 0; pass < 100; ++pass) PLAT_advanceclock(10);
        state.PauseTiming();
        frames += AUD_driverview().written - before;
        AUD_stop();
        state.ResumeTiming();
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    PLAT_userealclock();
    PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
    AUD_enginereset();
}
BENCHMARK(BM_DriverOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
