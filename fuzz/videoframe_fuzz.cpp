// Arbitrary bytes as one video chunk's bit stream: byte 0 chooses key or predicted (bit 0) and the
// frame size (bits 1-2: 320x240, 64x48, 16x16, 1024x768 cut to 32 rows), byte 1 the quantiser scale,
// the rest the stream. The frame is decoded against a patterned reference; every read must stay inside
// the stream's own heap block and every write inside the output frame.
#include "render/videodecode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    static const int32_t sizes[4][2] = {{320, 240}, {64, 48}, {16, 16}, {1024, 32}};
    const int32_t width = sizes[(data[0] >> 1) & 3][0], height = sizes[(data[0] >> 1) & 3][1];
    const std::vector<uint8_t> stream(data + 2, data + size);
    std::vector<uint32_t> reference(size_t(width / 2) * size_t(height)), output(reference.size());
    for (size_t i = 0; i < reference.size(); i++) reference[i] = uint32_t(i * 2654435761u) & 0x7F7F7F7Fu;
    setquantiser(stream.empty() ? nullptr : stream.data(), uint32_t(stream.size()), data[0] & 1, data[1]);
    int rows = 0;
    decodevideoframe(reference.data(), output.data(), width, height, [](void* user) { ++*static_cast<int*>(user); },
                     &rows);
    // Every sample is 7 bits whatever the stream said.
    for (uint32_t word : output)
        if (word & 0x80808080u) __builtin_trap();
    return 0;
}
