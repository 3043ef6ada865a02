// The archive decompressor against zlib's inflate on the same 4 MiB of data-set-like bytes: text
// tables, 16-bit pictures (flat areas, gradients, noise), models' float tables and silence. Each
// is measured in MB/s of output; the packed sizes are reported as counters (ratio = packed /
// original). unpackbits runs as the game runs it: blocks of 4096 packed bytes.
#include "engine/archive.h"
#include "mkdata/archivewriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the test bytes on the first call and returns the same vector afterwards. The generator
// starts from a fixed seed, so both decompressors, and separate runs, work on identical data.
const Bytes& original() {
    static const Bytes data = [] {
        Bytes out;
        uint32_t x = 0x2545F491u;
        // A xorshift generator: its state must not be 0, since shifts and xors of 0 give 0 for
        // ever.
        auto next = [&x] {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            return x;
        };
        static const char* const words[] = {"PASS ",  "RUSH ",   "Harbor ", "Owls ",  "FIRST DOWN ", "yards ",
                                            "sack ",  "3-4 ",    "SAFETY ", "punt ",  "\r\n",         "Q2 "};
        // Whole sections of a randomly chosen kind are appended until 4 MiB is reached. The last
        // one may run over, and the resize after the loop cuts it off.
        while (out.size() < (4u << 20)) {
            switch (next() % 4) {
            case 0:  // text
                for (int i = 0; i < 2000; ++i)
                    for (const char* c = words[next() % 12]; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
                break;
            case 1: {  // a 16-bit picture: spans of flat colour, gradients and noise
                uint16_t pixel = 0;
                for (int span = 0; span < 400; ++span) {
                    // A span is 4 to 63 pixels long. Mode 0 draws one new colour and repeats it,
                    // mode 1 carries on from the previous span's last pixel, and mode 2 draws a
                    // new value for each pixel.
                    uint32_t mode = next() % 3, length = 4 + next() % 60;
                    if (mode == 0) pixel = static_cast<uint16_t>(next());
                    for (uint32_t i = 0; i < length; ++i) {
                        // The cast keeps 16 bits, so a gradient wraps round: 0xFFFF + 0x0821
                        // becomes 0x0820.
                        if (mode == 1) pixel = static_cast<uint16_t>(pixel + 0x0821);
                        if (mode == 2) pixel = static_cast<uint16_t>(next());
                        out.push_back(static_cast<uint8_t>(pixel));
                        out.push_back(static_cast<uint8_t>(pixel >> 8));
                    }
                }
                break;
            }
            case 2:  // a table of floats that change slowly
                for (int i = 0; i < 8000; ++i) {
                    // Values run from 0 to 27 in steps of 0.25; i = 100 gives 3 * 0.25 = 0.75 plus
                    // 0 to 3. Such quarters need few mantissa bits, so two of the four bytes are
                    // zero in every float.
                    float value = static_cast<float>(i % 97) * 0.25f + static_cast<float>(next() % 4);
                    uint8_t bytes[4];
                    std::memcpy(bytes, &value, 4);
                    out.insert(out.end(), bytes, bytes + 4);
                }
                break;
            default:  // silence with a little noise
                for (int i = 0; i < 16000; ++i) out.push_back(next() % 50 == 0 ? static_cast<uint8_t>(next()) : 0x80);
                break;
            }
        }
        out.resize(4u << 20);
        return out;
    }();
    return data;
}

// Packed on the first call, which the benchmark makes before its timed loop.
const Bytes& packed() {
    static const Bytes data = MKARC_pack(original());
    return data;
}

const Bytes& deflated() {
    static const Bytes data = [] {
        // compressBound gives the largest size the result can need. compress2 reads size as the
        // room available and overwrites it with the bytes used, to which the buffer is then cut.
        uLongf size = compressBound(static_cast<uLong>(original().size()));
        Bytes out(size);
        if (compress2(out.data(), &size, original().data(), static_cast<uLong>(original().size()), 9) != Z_OK)
            std::abort();
        out.resize(size);
        return out;
    }();
    return data;
}

void report(benchmark::State& state, size_t compressed) {
    // The rate counts unpacked bytes, so the two decompressors compare directly although their
    // inputs differ in size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * original().size()));
    state.counters["original"] = static_cast<double>(original().size());
    state.counters["packed"] = static_cast<double>(compressed);
    state.counters["ratio"] = static_cast<double>(compressed) / static_cast<double>(original().size());
}

void BM_unpackbits(benchmark::State& state) {
    const Bytes& in = packed();
    Bytes out(original().size());
    for (auto _ : state) {
        if (!ARC_unpackmemory(out.data(), static_cast<uint32_t>(out.size()), in.data(),
                              static_cast<uint32_t>(in.size())))
            state.SkipWithError("unpackbits failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Compared after the loop to keep the check out of the timing; it sees the output of the last
    // iteration.
    if (out != original()) state.SkipWithError("unpackbits gave other bytes");
    report(state, in.size());
}
BENCHMARK(BM_unpackbits)->Unit(benchmark::kMillisecond);

void BM_zlibinflate(benchmark::State& state) {
    const Bytes& in = deflated();
    Bytes out(original().size());
    for (auto _ : state) {
        // Set again for each iteration because uncompress replaces the capacity with the length it
        // wrote.
        uLongf size = static_cast<uLongf>(out.size());
        if (uncompress(out.data(), &size, in.data(), static_cast<uLong>(in.size())) != Z_OK)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    if (out != original()) state.SkipWithError("inflate gave other bytes");
    report(state, in.size());
}
BENCHMARK(BM_zlibinflate)->Unit(benchmark::kMillisecond);

}  // namespace
