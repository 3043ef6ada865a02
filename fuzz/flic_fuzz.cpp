// Arbitrary bytes as a FLIC animation: byte 0 the play mode (its bits 0x1 loop, 0x20 ping-pong) and
// how many steps to play (its bits 1-4), the rest the file. The file is opened, played, replayed,
// rewound and played again, then its frames (from byte 128) are read as the continuation of an
// animation in another buffer. Every read must stay inside the bytes (a heap block of their exact
// size) and every write inside the picture and the palette.
#include "engine/memory.h"
#include "render/flic.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 64u << 20, 4096, 8};
    MEM_init(&startup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0] & (FLIC_LOOP | FLIC_PINGPONG);
    const uint32_t steps = 8u + 4u * ((data[0] >> 1) & 15);
    const std::vector<uint8_t> file(data + 1, data + size);
    FlicAnim anim{};
    if (!flicopen(file.data(), uint32_t(file.size()), &anim)) return 0;
    // The picture must fit the arena: a header asking for more is refused by flicopen.
    anim.flags |= mode;
    for (uint32_t i = 0; i < steps && flicadvance(&anim) != FLIC_ENDED; i++) {
    }
    flicreplay(&anim, 3);
    flicdecodeframe(&anim);
    flicrewind(&anim);
    for (uint32_t i = 0; i < steps / 2 && flicadvance(&anim) != FLIC_ENDED; i++) {
    }
    if (file.size() > FLIC_HEADERSIZE) {
        const std::vector<uint8_t> frames(file.begin() + FLIC_HEADERSIZE, file.end());
        if (anim.index == FLIC_STOPPED) anim.index = 0;
        flicsetbuffer(&anim, frames.data(), uint32_t(frames.size()));
        FlicBuffers none{};
        for (uint32_t i = 0; i < steps / 2 && flicplaystep(&anim, &none) != FLIC_ENDED; i++) {
        }
    }
    flicclose(&anim);
    return 0;
}
