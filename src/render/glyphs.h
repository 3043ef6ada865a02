// Glyphs painted into 4-bit textures (numbers and names on shirts, symbols on play diagrams). Two
// pixels a byte, the even pixel in the high nibble.
//
// A glyph record: x offset s8, y offset s8, width, height, then its pixels. A 1-bit glyph has rows
// padded to whole bytes, most significant bit first; a strip font's glyphs have one byte a pixel (0
// transparent). A strip font: u16 glyph count n, n u16 glyph offsets, the records at 2 + 2n + offset.
#pragma once
#include <cstdint>

// The pen: glyph pixels are written as pen + 1 (1-bit glyphs) or pen + value (strip glyphs).
void GOBJ_setpen(uint8_t pen);
uint8_t GOBJ_getpen();
// A 1-bit glyph at (x, y), clipped to 0 <= x < width and 0 <= y < height - 4; the mirror draws it
// right to left from x.
void GOBJ_drawglyph(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, const uint8_t* glyph);
void GOBJ_drawglyphmirror(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, const uint8_t* glyph);
// Glyph n of a strip font of fontsize bytes at (x, y) plus its offsets; nothing when any of it would
// leave the buffer, n is not below the count or the glyph lies outside the font.
void GOBJ_drawchar(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* buffer, const uint8_t* font,
                   uint32_t fontsize, uint32_t n);
// The width of a text in a strip font: space and apostrophe space width + 2, '-' glyph first + 36,
// digits first + 26 + digit, 'A'-'Z' first + letter, anything else first + 37. A glyph the font does
// not hold adds nothing.
int32_t GOBJ_textwidth(const char* text, const uint8_t* font, uint32_t fontsize, int32_t spacewidth, uint32_t first);
// The record of glyph n, null when n is not below the count or the record (and its pixels) leaves
// the font.
const uint8_t* GOBJ_stripglyph(const uint8_t* font, uint32_t fontsize, uint32_t n);
