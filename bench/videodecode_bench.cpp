// Decoding and converting the builder's title sequence: every chunk decoded against its reference and
// converted into a 320x240 16-bit pixel window, as the movie player does for each shown frame. The
// figure is frames per second on one core.
#include "engine/memory.h"
#include "engine/pixwin.h"
#include "render/videodecode.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One video chunk, header included. bytes points into the loaded file, which must outlive the
// list.
struct Chunk {
    const uint8_t* bytes;
    uint32_t size;
    bool key, disposable;
};

void BM_videodecode(benchmark::State& state) {
    std::ifstream in(std::string(TOLVAR_BUILD_DIR) + "/data/TOLVAR00/cinema/intro.wve", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Chunk> chunks;
    // A chunk has a 24-byte header with its whole size at offset 4. A size below 24 stops the
    // walk, as 0 would never advance it, and so does a chunk running past the end of the file.
    for (size_t at = 0; at + 24 <= file.size();) {
        uint32_t size;
        std::memcpy(&size, &file[at + 4], 4);
        if (size < 24 || at + size > file.size()) break;
        if (file[at] == 'V') chunks.push_back({&file[at], size, file[at + 3] == 'k', file[at + 3] == 'e'});
        at += size;
    }
    if (chunks.empty()) {
        state.SkipWithError("no title sequence in the build folder");
        return;
    }
    static const MemStartup startup = {0, 16u << 20, 1024, 8};
    MEM_init(&startup);
    initrow();
    WindowHeader* window = createwindow(320, 240, 16, 0, false);
    // Each 32-bit word holds two 16-bit pixels, so a row of 320 takes 160 words.
    std::vector<uint32_t> frames[2] = {std::vector<uint32_t>(160 * 240), std::vector<uint32_t>(160 * 240)};
    int64_t decoded = 0;
    for (auto _ : state) {
        int reference = 0;
        for (const Chunk& c : chunks) {
            // A key frame overwrites the reference buffer; other frames go to the second buffer so
            // their reference survives. From reference 0, an ordinary frame goes to 1 and becomes
            // the reference; a disposable one then goes to 0 and leaves it at 1, and the next
            // frame overwrites 0.
            const int out = c.disposable ? 1 - reference : c.key ? reference : 1 - reference;
            // This call must come first: it passes on the chunk's data after the header, which
            // decodevideoframe does not receive.
            setquantiser(c.bytes + 24, c.size - 24, !c.key, c.bytes[21]);
            decodevideoframe(frames[reference].data(), frames[out].data(), 320, 240, nullptr, nullptr);
            blitvideoframe(window, frames[out].data(), 320, 240, 0);
            if (!c.disposable) reference = out;
        }
        decoded += int64_t(chunks.size());
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(decoded), benchmark::Counter::kIsRate);
    removewindow(window->rows);
    removewindow(window->columns);
    MEM_free(0, window);
    freerowtable();
    MEM_shutdown();
}
BENCHMARK(BM_videodecode)->Unit(benchmark::kMillisecond);

}  // namespace
