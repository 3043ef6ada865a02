// Glyph strips and 1-bit glyphs painted into a 4-bit buffer: strip fonts from the input drawn and
// measured whatever their counts and offsets say; the input's first glyph record drawn as a 1-bit
// glyph when its bits are there. Input: glyph number byte, pen byte, x byte, y byte, then the strip
// font (or, for the 1-bit glyph, the record).
#include "render/glyphs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    std::vector<uint8_t> font(data + 4, data + size);
    std::vector<uint8_t> buffer(64 / 2 * 48, 0);
    GOBJ_setpen(data[1]);
    int32_t x = int8_t(data[2]), y = int8_t(data[3]);
    const uint8_t* bytes = font.empty() ? nullptr : font.data();
    GOBJ_drawchar(x, y, 64, 48, buffer.data(), bytes, uint32_t(font.size()), data[0]);
    volatile int32_t width = GOBJ_textwidth("AZ09-' x", bytes, uint32_t(font.size()), data[1] & 15, data[0] & 3);
    (void)width;
    if (font.size() >= 4 && font.size() >= 4 + size_t(font[3]) * ((font[2] + 7) / 8)) {
        GOBJ_drawglyph(x, y, 64, 48, buffer.data(), font.data());
        GOBJ_drawglyphmirror(x, y, 64, 48, buffer.data(), font.data());
    }
    return 0;
}
