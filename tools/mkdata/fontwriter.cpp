/*
 * Packs one font into a flat byte entry, turning glyphs stored one after another into a single
 * strip with all cells side by side.
 */
#include "fontwriter.h"

static void put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

uint16_t MKFONT_colour(int red, int green, int blue) {
    // Channels must be 0 to 255, or bits spill into the next field; white gives 0x7FFF.
    return uint16_t((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10);
}

std::vector<uint8_t> MKFONT_entry(const MkFont& font) {
    const size_t cw = size_t(font.cellwidth), h = size_t(font.height);
    // Rounds an odd pixel count up: cellwidth 9 gives 855 pixels, 428 bytes.
    const size_t rowbytes = (MKFONT_PERROW * cw + 1) / 2;
    std::vector<uint8_t> out(224 + 512 + rowbytes * h, 0);
    put16(out, 2, MKFONT_PERROW);
    put16(out, 4, uint16_t(font.proportional));
    put16(out, 6, uint16_t(font.height));
    put16(out, 8, uint16_t(font.cellwidth));
    for (size_t i = 0; i < 96; i++) put16(out, 12 + 2 * i, uint16_t(font.widths[i]));
    put16(out, 212, 512);
    for (size_t i = 0; i < 256; i++) put16(out, 224 + 2 * i, font.colours[i]);
    // 736 is 224 plus the 512 stored above, so they must change together.
    uint8_t* strip = out.data() + 736;
    for (size_t glyph = 0; glyph < MKFONT_PERROW; glyph++)
        for (size_t row = 0; row < h; row++)
            for (size_t x = 0; x < cw; x++) {
                size_t index = (glyph * h + row) * cw + x;
                // Pixels past the end of a short glyph list become 0.
                uint8_t value = index < font.glyphs.size() ? font.glyphs[index] & 15 : 0;
                size_t column = glyph * cw + x;
                // OR-ing two pixels into one byte relies on the zero-filled buffer.
                strip[row * rowbytes + column / 2] |= uint8_t((column & 1) ? value : value << 4);
            }
    return out;
}
