// Arbitrary bytes as a replay buffer (a saved replay's buffer image, zero-filled to its full size),
// followed by replay clocks of 4 bytes each: every clock is decoded, then the playback clock steps at
// each speed and is decoded again. A buffer with unusable indices is no replay; any other decodes
// without reading outside the buffer, with fractions, weights and facings in their ranges.
#include "engine/memory.h"
#include "presentation/replay.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 1024, 8};
    MEM_init(&startup);
    REPLAY_init();
    return 0;
}

static void check(const uint8_t* buf, uint32_t* clock, ReplayView* view) {
    const bool valid = replay_valid(buf);
    if (replay_decode(buf, clock, view) != valid) __builtin_trap();
    if (!valid) return;
    if (view->pair.fraction < 0 || view->pair.fraction > 256) __builtin_trap();
    if (view->pair.earlier >= REPLAY_FRAMES || view->pair.later >= REPLAY_FRAMES) __builtin_trap();
    for (const auto& b : view->bodies)
        if (b.weight > 4096 || b.facing < 0 || b.facing > 4095) __builtin_trap();
    if (view->carrierside > 2) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t* buf = REPLAY_buffer();
    if (!buf) __builtin_trap();
    const size_t image = std::min<size_t>(size, REPLAY_BUFSIZE);
    std::memset(buf, 0, REPLAY_BUFSIZE);
    std::memcpy(buf, data, image);
    static ReplayView view;
    for (size_t at = REPLAY_BUFSIZE; at + 4 <= size; at += 4) {
        uint32_t clock;
        std::memcpy(&clock, data + at, 4);
        check(buf, &clock, &view);
        for (int32_t mode = 2; mode <= 6; mode++) {
            *replay_clock() = clock;
            replay_stepclock(mode, 1 + int32_t(clock & 7));
            check(buf, replay_clock(), &view);
        }
    }
    return 0;
}
