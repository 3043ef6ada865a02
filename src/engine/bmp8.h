// Uncompressed 8-bit Windows bitmaps, read from the whole file's bytes: the size, and the pixels
// with their 256-colour palette. Every header value is checked against the file before use.
#pragma once
#include <cstdint>
#include <span>

constexpr uint32_t BMP8_PALETTEBYTES = 256 * 4;

// The width or height of an uncompressed 8-bit bitmap; 0 for anything else (another depth, a
// compressed or truncated file, offsets or sizes that do not fit the file).
uint32_t bmpwidth(std::span<const uint8_t> file);
uint32_t bmpheight(std::span<const uint8_t> file);
// Reads the palette (256 entries of red, green, blue, 0; entries the file does not hold are 0) and
// width x height pixel bytes, the top row first. 1 when done; 0 and both buffers untouched when the
// file is not an uncompressed 8-bit bitmap or a buffer is too small.
int readbmp8(std::span<const uint8_t> file, uint8_t* pixels, uint32_t pixelbytes, uint8_t* palette,
             uint32_t palettebytes);
