// Font entries of the font archive: a 224-byte header (five s16 values at 2, 96 s16 glyph widths
// at 12, the u32 bitmap offset at 212 counted from 224), a 256-entry colour table of 15-bit colours
// (red in bits 0-4), then the glyph strip at 4 bits per pixel, the left pixel in the high nibble.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct MkFont {
    int16_t height;                 // glyph height
    int16_t cellwidth;              // even
    int16_t proportional;           // 1 = per-glyph advance
    std::array<int16_t, 96> widths; // glyph 0 the space
    // Glyphs 1..95 in order, each height rows of cellwidth pixel values 0..15.
    std::vector<uint8_t> glyphs;
    std::array<uint16_t, 256> colours;
};

constexpr int MKFONT_PERROW = 95;

std::vector<uint8_t> MKFONT_entry(const MkFont& font);
// A 15-bit colour, red in the low bits, from 8-bit channels.
uint16_t MKFONT_colour(int red, int green, int blue);
