// Writes sprite banks ("rpST") in the engine's format: the header of offsets, the sequence table and
// its sequences, the bank's 16-entry 5-5-5 palettes, the direction table (eight frame numbers per
// animation step), the frame records with the frame range, and the pixels, 4-bit frames optionally
// run-length coded.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct MkSpriteFrame {
    int16_t xoffset = 0, yoffset = 0;   // pixels from the sprite's position to the top-left corner
    uint16_t width = 0, height = 0;     // pixels; 4-bit frames: width a multiple of 4
    uint8_t palette = 0;                // the bank palette its colours come from
    bool packed = true;                 // run-length coded
    bool fourbit = true;                // else 8 bits a pixel (width a multiple of 2)
    std::vector<uint8_t> pixels;        // one value a pixel, row by row; 0 is transparent
};

struct MkSpriteSequence {
    uint8_t duration = 0;               // default ticks a frame
    uint8_t group = 0;                  // 0: none; the phase carries between sequences of a group
    std::vector<uint16_t> words;        // empty: the sequence number is missing
};

struct MkSpriteBank {
    std::vector<std::array<uint16_t, 16>> palettes;   // 5-5-5 entries, red in the low bits
    std::vector<MkSpriteFrame> frames;
    std::vector<std::array<uint16_t, 8>> directions;  // per animation step: frame number by direction
    std::vector<MkSpriteSequence> sequences;
};

// A 5-5-5 entry, red in the low five bits.
constexpr uint16_t MKSPRITE_rgb(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10);
}
// Frame number bit 14: the frame mirrored left to right.
constexpr uint16_t MKSPRITE_MIRROR = 0x4000;

std::vector<uint8_t> MKSPRITE_build(const MkSpriteBank& bank);
// The run-length codes of a stream of 4-bit values, two codes a byte, the low nibble first, ended
// by the code pair (12, 0).
std::vector<uint8_t> MKSPRITE_pack(const std::vector<uint8_t>& nibbles);
