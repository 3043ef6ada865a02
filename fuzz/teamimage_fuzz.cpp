// Arbitrary bytes as a uniform image entry and its glyph sheets: the image check, and for an image
// the size of a jersey template (or any image, clipped) the number and name painted into a copy of
// it with glyphs cut from the bytes, every write checked against the paint buffer.
#include "scene/teamtextures.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 40000) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    uint32_t w = 0, h = 0;
    const bool image = checkteamimage(data, length, &w, &h);
    // The paint buffer with guards either side; the image's pixels go in as far as they reach.
    std::vector<uint8_t> buffer(PAINTBUFFER + 64, 0xA5);
    uint8_t* paint = buffer.data() + 32;
    if (image) std::memcpy(paint, data + IMAGE_HEADER, std::min<size_t>(size_t(w) * h, PAINTBUFFER));
    // Glyph sheets from the bytes, repeated to full size.
    auto sheet = [&](size_t bytes) {
        std::vector<uint8_t> out(bytes);
        for (size_t i = 0; i < bytes; ++i) out[i] = size ? data[(i * 7) % size] % 3 : 0;
        return out;
    };
    const std::vector<uint8_t> large = sheet(10 * GLYPH_LARGEW * GLYPH_LARGEH), small = sheet(10 * GLYPH_SMALLW * GLYPH_SMALLH),
                               letters = sheet(size_t(GLYPH_LETTERS) * GLYPH_LETTERW * GLYPH_LETTERH);
    const GlyphSets glyphs{large.data(), small.data(), letters.data()};
    char name[24] = {};
    for (size_t i = 0; i < sizeof name - 1 && i < size; ++i) name[i] = char(data[size - 1 - i] | 1);
    const uint32_t number = size ? data[0] : 0;
    paintjersey(paint, glyphs, number, name);
    paintofficial(paint, glyphs, number);
    for (size_t i = 0; i < 32; ++i)
        if (buffer[i] != 0xA5 || buffer[32 + PAINTBUFFER + i] != 0xA5) __builtin_trap();
    return 0;
}
