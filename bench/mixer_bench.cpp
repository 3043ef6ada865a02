// The software mixer on a full load: 32 voices (resampled 16-bit, 8-bit and ADPCM sources, some
// looped, some low-passed, some time-stretched, half of them sending to the built-in reverb) mixed
// into one second of 22050 Hz stereo, with the plain and the SSE kernels. The time per iteration is
// the CPU cost of one second of output; voice_s_per_cpu_ms is how many voice-seconds one CPU
// millisecond mixes.
#include "audio/audioengine.h"
#include "audio/audioheap.h"
#include "audio/mixer.h"
#include "audio/mixkernels.h"
#include "audio/reverb.h"
#include "audio/audiofixtures.h"
#include "platform/cpu.h"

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

}  // namespace
