// Arbitrary bytes as a movie file through the player: the chunk stream with its two taps, the first
// video chunk's size and duration, pre-roll, drops, decoding into the frame ring and the drain, on a
// virtual clock with no display and no sound. Byte 0 sets the drop flag (bit 0); the rest is the file.
#include "engine/app.h"
#include "engine/files.h"
#include "engine/memory.h"
#include "engine/pixwin.h"
#include "platform/clock.h"
#include "render/movie.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
std::string path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 64u << 20, 4096, 8};
    MEM_init(&startup);
    FILE_init(0, 0);
    // Sleeps move the clock by 20 ms: a movie of long frames still ends quickly.
    PLAT_usevirtualclock(100000, 20);
    AppState.store(APPSTATE_ACTIVE);
    initrow();
    path = "/tmp/movie_fuzz_" + std::to_string(getpid()) + ".wve";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    const int32_t drop = data[0] & 1;
    showvkd(path.c_str(), &drop, 3, 0);
    return 0;
}
