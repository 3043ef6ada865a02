/*
 * Turns the bytes of a whole 8-bit bitmap file into tightly packed rows and a four-byte-per-colour
 * palette. Each public function runs parse afresh, so nothing is kept between calls, and pixel or
 * palette bytes are touched only through a Bmp8 that parse has accepted.
 */
#include "engine/bmp8.h"

#include <cstring>

namespace {

struct Bmp8 {
    uint32_t width, height;
    bool topdown;
    uint32_t pixeloffset, stride;
    uint32_t paletteoffset, colours;
};

uint32_t u32(std::span<const uint8_t> f, size_t at) {
    return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 | uint32_t(f[at + 3]) << 24;
}
uint16_t u16(std::span<const uint8_t> f, size_t at) { return uint16_t(f[at] | f[at + 1] << 8); }

// The checked layout of the file, or false.
bool parse(std::span<const uint8_t> f, Bmp8* out) {
    // 54 is the 14-byte file header plus the 40-byte info header, which covers the fixed-offset
    // reads below.
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return false;
    uint32_t pixeloffset = u32(f, 10);
    uint32_t headersize = u32(f, 14);
    if (headersize < 40 || headersize > f.size() - 14) return false;
    int32_t width = static_cast<int32_t>(u32(f, 18));
    int32_t height = static_cast<int32_t>(u32(f, 22));
    if (u16(f, 26) != 1 || u16(f, 28) != 8 || u32(f, 30) != 0) return false;
    if (width <= 0 || width > 65535 || height == 0 || height < -65535 || height > 65535) return false;
    uint32_t colours = u32(f, 46);
    if (colours == 0) colours = 256;
    if (colours > 256) return false;
    uint64_t paletteoffset = 14ull + headersize;
    // The palette has to end before the pixels start; with the pixel check below, that keeps
    // palette reads inside the file.
    if (paletteoffset + 4ull * colours > pixeloffset) return false;
    // Stored rows are padded to four bytes: width 5 gives (5 + 3) & ~3 = 8.
    uint64_t stride = (uint64_t(width) + 3) & ~3ull;
    uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
    if (uint64_t(pixeloffset) + stride * rows > f.size()) return false;
    *out = Bmp8{uint32_t(width), rows, height < 0, pixeloffset, uint32_t(stride), uint32_t(paletteoffset), colours};
    return true;
}

}  // namespace

uint32_t bmpwidth(std::span<const uint8_t> file) {
    Bmp8 b;
    return parse(file, &b) ? b.width : 0;
}

uint32_t bmpheight(std::span<const uint8_t> file) {
    Bmp8 b;
    return parse(file, &b) ? b.height : 0;
}

int readbmp8(std::span<const uint8_t> file, uint8_t* pixels, uint32_t pixelbytes, uint8_t* palette,
             uint32_t palettebytes) {
    Bmp8 b;
    if (!pixels || !palette || !parse(file, &b)) return 0;
    // Both sizes are checked before the first write, so a refused call leaves the buffers as they
    // were.
    if (uint64_t(b.width) * b.height > pixelbytes || palettebytes < BMP8_PALETTEBYTES) return 0;
    std::memset(palette, 0, BMP8_PALETTEBYTES);
    for (uint32_t i = 0; i < b.colours; ++i) {
        const uint8_t* e = file.data() + b.paletteoffset + 4 * i;   // blue, green, red, reserved
        palette[4 * i] = e[2];
        palette[4 * i + 1] = e[1];
        palette[4 * i + 2] = e[0];
    }
    for (uint32_t row = 0; row < b.height; ++row) {
        // In a bottom-up file of height 3, output row 0 comes from stored row 2.
        uint32_t stored = b.topdown ? row : b.height - 1 - row;
        std::memcpy(pixels + size_t(row) * b.width, file.data() + b.pixeloffset + size_t(stored) * b.stride, b.width);
    }
    return 1;
}
