/*
 * Paints font glyphs into 4-bit buffers with one pen value shared by the drawing calls, so the pen
 * has to be set before a glyph is drawn. The two glyph formats take separate paths: 1-bit glyphs
 * go through drawbits, which clips pixel by pixel, while strip glyphs are first located and
 * bounds-checked by GOBJ_stripglyph and then drawn whole or not at all. Both paths end in
 * putpixel, which changes one nibble and keeps its neighbour.
 */
#include "render/glyphs.h"

static uint8_t pen;

void GOBJ_setpen(uint8_t value) { pen = value; }
uint8_t GOBJ_getpen() { return pen; }

// A row takes (width + 1) / 2 bytes, so an odd width leaves a spare nibble: at width 5, pixel (3,
// 2) is the low nibble of byte 2 * 3 + 1 = 7. Only the low four bits of value survive, so pen sums
// wrap at 16.
static void putpixel(uint8_t* buffer, int32_t width, int32_t x, int32_t y, uint8_t value) {
    uint8_t& byte = buffer[int64_t(y) * ((width + 1) / 2) + x / 2];
    byte = (x & 1) ? uint8_t((byte & 0xF0) | (value & 0x0F)) : uint8_t((byte & 0x0F) | value << 4);
}

static void drawbits(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, const uint8_t* glyph,
                     int32_t step) {
    if (!buffer || !glyph) return;
    int32_t w = glyph[2], h = glyph[3], bytes = (w + 7) / 8;
    uint8_t value = uint8_t(pen + 1);
    for (int32_t r = 0; r < h; r++)
        for (int32_t c = 0; c < w; c++) {
            if (!(glyph[4 + r * bytes + c / 8] & (0x80 >> (c % 8)))) continue;
            int32_t px = x + step * c, py = y + r;
            if (px < 0 || px >= width || py < 0 || py >= height - 4) continue;
            putpixel(buffer, width, px, py, value);
        }
}

void GOBJ_drawglyph(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, const uint8_t* glyph) {
    drawbits(x, y, width, height, buffer, glyph, 1);
}

void GOBJ_drawglyphmirror(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, const uint8_t* glyph) {
    drawbits(x, y, width, height, buffer, glyph, -1);
}

const uint8_t* GOBJ_stripglyph(const uint8_t* font, uint32_t fontsize, uint32_t n) {
    if (!font || fontsize < 2) return nullptr;
    uint32_t count = uint32_t(font[0] | font[1] << 8);
    if (n >= count || 2 + 2ull * count > fontsize) return nullptr;
    // Offsets count from the end of the offset table: with three glyphs the records start at byte
    // 8, so an offset of 20 means byte 28.
    uint64_t at = 2 + 2ull * count + uint32_t(font[2 + 2 * n] | font[3 + 2 * n] << 8);
    if (at + 4 > fontsize) return nullptr;
    const uint8_t* glyph = font + at;
    if (at + 4 + uint64_t(glyph[2]) * glyph[3] > fontsize) return nullptr;
    return glyph;
}

void GOBJ_drawchar(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, const uint8_t* font,
                   uint32_t fontsize, uint32_t n) {
    const uint8_t* glyph = GOBJ_stripglyph(font, fontsize, n);
    if (!glyph || !buffer) return;
    int32_t left = x + int8_t(glyph[0]), top = y + int8_t(glyph[1]), w = glyph[2], h = glyph[3];
    if (left < 0 || top < 0 || left + w > width || top + h > height) return;
    for (int32_t r = 0; r < h; r++)
        for (int32_t c = 0; c < w; c++)
            if (uint8_t value = glyph[4 + r * w + c]) putpixel(buffer, width, left + c, top + r, uint8_t(pen + value));
}

int32_t GOBJ_textwidth(const char* text, const uint8_t* font, uint32_t fontsize, int32_t spacewidth, uint32_t first) {
    int32_t total = 0;
    for (const char* at = text; at && *at; at++) {
        char c = *at;
        if (c == ' ' || c == '\'') {
            total += spacewidth + 2;
            continue;
        }
        uint32_t n = c == '-' ? first + 36 : c >= '0' && c <= '9' ? first + 26 + uint32_t(c - '0')
                   : c >= 'A' && c <= 'Z' ? first + uint32_t(c - 'A') : first + 37;
        if (const uint8_t* glyph = GOBJ_stripglyph(font, fontsize, n)) total += glyph[2];
    }
    return total;
}
