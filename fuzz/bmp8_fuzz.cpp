// Arbitrary bytes as an 8-bit bitmap file: the size queries and the reader, into buffers of exactly
// the sizes the reader asks for (so a write past them is caught), and into buffers one byte short,
// which must stay untouched.
#include "engine/bmp8.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    uint32_t width = bmpwidth(file), height = bmpheight(file);
    if ((width == 0) != (height == 0)) std::abort();
    uint64_t bytes = uint64_t(width) * height;
    if (bytes > (1u << 24)) return 0;
    auto palette = std::make_unique<uint8_t[]>(BMP8_PALETTEBYTES);
    auto pixels = std::make_unique<uint8_t[]>(bytes + 1);
    std::memset(pixels.get(), 0x5A, bytes + 1);
    std::memset(palette.get(), 0x5A, BMP8_PALETTEBYTES);
    if (bytes) {
        if (readbmp8(file, pixels.get(), uint32_t(bytes - 1), palette.get(), BMP8_PALETTEBYTES)) std::abort();
        for (uint64_t i = 0; i <= bytes; ++i)
            if (pixels[i] != 0x5A) std::abort();
    }
    auto exact = std::make_unique<uint8_t[]>(bytes ? bytes : 1);
    int read = readbmp8(file, exact.get(), uint32_t(bytes), palette.get(), BMP8_PALETTEBYTES);
    if (read != (width != 0)) std::abort();
    return 0;
}
