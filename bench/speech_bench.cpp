// The speech decoders on the builder's spoken test clip: seconds of speech decoded per CPU millisecond
// (the 432 format at 22050 Hz, the 160 format at 8000 Hz).
#include "audio/speech.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The data chunks' payloads of a mono sound chunk file (after the sample count and, in revision 1,
// the channel's offset).
std::vector<Bytes> datachunks(const char* path, size_t skip) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened reads as empty, so the walk below finds nothing and the callers
    // stop at their empty check.
    const Bytes file((std::istreambuf_iterator<char>(in)), {});
    std::vector<Bytes> out;
    for (size_t at = 0; at + 8 <= file.size();) {
        // The size is little-endian. The top byte is widened before its shift, because a value of
        // 128 or more would not fit a signed int.
        const uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | uint32_t(file[at + 7]) << 24;
        // The size counts the 8-byte chunk header, so a smaller one is malformed, and a size of 0
        // would keep the walk in place forever.
        if (size < 8 || at + size > file.size()) break;
        if (file[at] == 'S' && file[at + 1] == 'C' && file[at + 2] == 'D' && size >= 8 + skip)
            out.emplace_back(file.begin() + static_cast<ptrdiff_t>(at + 8 + skip), file.begin() + static_cast<ptrdiff_t>(at + size));
        at += size;
    }
    return out;
}

void BM_Speech432(benchmark::State& state) {
    const std::vector<Bytes> blocks = datachunks(TOLVAR_BUILD_DIR "/testclips/speech432.sch", 4);
    if (blocks.empty()) {
        state.SkipWithError("no test clip");
        return;
    }
    AudSpeechState s;
    int64_t samples = 0;
    for (auto _ : state) {
        for (const Bytes& b : blocks) {
            // A nonzero first byte marks a block that starts with a header; other blocks carry on
            // from the state in s, so the blocks must be decoded in file order.
            if (b[0]) AUD_speechheader(b.data() + 1, static_cast<int32_t>(b.size() - 1), &s);
            else AUD_speechcontinue(b.data() + 1, static_cast<int32_t>(b.size() - 1), &s);
            // The number of frames in a block isn't stored here; decoding runs until its bits are
            // used up.
            while (AUD_bitsleft(&s.bits)) {
                AUD_speechframe(&s);
                samples += AUD_SPEECH_FRAME;
            }
            benchmark::DoNotOptimize(s.frame);
        }
    }
    // The rate divides by CPU seconds, and the 1000 turns that into milliseconds: 22,050,000
    // samples in one CPU second give 1.
    state.counters["speech_s_per_cpu_ms"] =
        benchmark::Counter(static_cast<double>(samples) / 22050.0 / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Speech432)->Unit(benchmark::kMillisecond);

void BM_Speech160(benchmark::State& state) {
    const std::vector<Bytes> frames = datachunks(TOLVAR_BUILD_DIR "/testclips/speech160.sch", 8);
    if (frames.empty()) {
        state.SkipWithError("no test clip");
        return;
    }
    AudLpcState s;
    // Reset once only, so each later pass over the clip starts from the state its last frame left.
    AUD_lpcreset(&s);
    float out[AUD_LPC_FRAME];
    int64_t samples = 0;
    for (auto _ : state) {
        for (const Bytes& f : frames) {
            // Each chunk is decoded as a single frame, and its length is not passed on.
            AUD_lpcframe(f.data(), out, &s);
            benchmark::DoNotOptimize(out);
            samples += AUD_LPC_FRAME;
        }
    }
    state.counters["speech_s_per_cpu_ms"] =
        benchmark::Counter(static_cast<double>(samples) / 8000.0 / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Speech160)->Unit(benchmark::kMillisecond);

}  // namespace
