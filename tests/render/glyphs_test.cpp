// The glyph painter: 1-bit glyphs in the pen's colour with the even pixel in the high nibble,
// mirrored, clipped; strip fonts drawn whole or not at all, measured, and checked against their size.
#include "render/glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int nibble(const std::vector<uint8_t>& buffer, int width, int x, int y) {
    uint8_t byte = buffer[size_t(y * ((width + 1) / 2) + x / 2)];
    return (x & 1) ? byte & 15 : byte >> 4;
}

std::string row(const std::vector<uint8_t>& buffer, int width, int y) {
    std::string out;
    for (int x = 0; x < width; x++) out += "0123456789ABCDEF"[nibble(buffer, width, x, y)];
    return out;
}

// A 1-bit glyph 3 wide and 2 high: "X.X" over "XX.".
const uint8_t GLYPH[] = {0, 0, 3, 2, 0xA0, 0xC0};

TEST(Glyphs, BitsGoInThePenColourPlusOneEvenPixelHigh) {
    std::vector<uint8_t> buffer(4 * 8, 0);
    GOBJ_setpen(4);
    GOBJ_drawglyph(1, 0, 8, 8, buffer.data(), GLYPH);
    EXPECT_EQ(row(buffer, 8, 0), "05050000");
    EXPECT_EQ(row(buffer, 8, 1), "05500000");
    EXPECT_EQ(buffer[0], 0x05) << "pixel 1 is the low nibble of byte 0";
    GOBJ_drawglyphmirror(6, 2, 8, 8, buffer.data(), GLYPH);
    EXPECT_EQ(row(buffer, 8, 2), "00005050");
    EXPECT_EQ(row(buffer, 8, 3), "00000550");
}

TEST(Glyphs, ClippedToTheWidthAndFourRowsAboveTheBottom) {
    std::vector<uint8_t> buffer(4 * 8, 0);
    GOBJ_setpen(0);
    GOBJ_drawglyph(6, 3, 8, 8, buffer.data(), GLYPH);  // rows 3 and 4; row 4 is at height - 4
    EXPECT_EQ(row(buffer, 8, 3), "00000010");
    EXPECT_EQ(row(buffer, 8, 4), "00000000");
    GOBJ_drawglyph(-1, -1, 8, 8, buffer.data(), GLYPH);
    EXPECT_EQ(row(buffer, 8, 0), "10000000");
    GOBJ_drawglyphmirror(1, 0, 8, 8, buffer.data(), GLYPH);  // columns 1, 0, -1
    EXPECT_EQ(row(buffer, 8, 0), "11000000");
    EXPECT_EQ(row(buffer, 8, 1), "11000000");
}

// A strip font: count, offsets, records of one byte a pixel.
std::vector<uint8_t> strip(const std::vector<std::vector<uint8_t>>& glyphs) {
    std::vector<uint8_t> out{uint8_t(glyphs.size()), uint8_t(glyphs.size() >> 8)};
    std::vector<uint8_t> records;
    for (const auto& g : glyphs) {
        out.push_back(uint8_t(records.size()));
        out.push_back(uint8_t(records.size() >> 8));
        records.insert(records.end(), g.begin(), g.end());
    }
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

TEST(Glyphs, StripGlyphsDrawWholeOrNotAtAll) {
    // Glyph 0: 2x2 at offset (1, 1); glyph 1: 3x1 at offset (-1, 0).
    std::vector<uint8_t> font = strip({{1, 1, 2, 2, 1, 0, 2, 3}, {0xFF, 0, 3, 1, 1, 1, 1}});
    std::vector<uint8_t> buffer(4 * 8, 0);
    GOBJ_setpen(10);
    GOBJ_drawchar(0, 0, 8, 8, buffer.data(), font.data(), uint32_t(font.size()), 0);
    EXPECT_EQ(row(buffer, 8, 1), "0B000000");
    EXPECT_EQ(row(buffer, 8, 2), "0CD00000");
    GOBJ_drawchar(7, 5, 8, 8, buffer.data(), font.data(), uint32_t(font.size()), 0);  // would leave the right
    GOBJ_drawchar(0, 5, 8, 8, buffer.data(), font.data(), uint32_t(font.size()), 1);  // would leave the left
    GOBJ_drawchar(1, 5, 8, 8, buffer.data(), font.data(), uint32_t(font.size()), 2);  // no such glyph
    for (int y = 3; y < 8; y++) EXPECT_EQ(row(buffer, 8, y), "00000000") << y;
    GOBJ_drawchar(1, 5, 8, 8, buffer.data(), font.data(), uint32_t(font.size()), 1);
    EXPECT_EQ(row(buffer, 8, 5), "BBB00000");
}

TEST(Glyphs, StripFontsAreCheckedAgainstTheirSize) {
    std::vector<uint8_t> font = strip({{0, 0, 2, 2, 1, 1, 1, 1}});
    EXPECT_NE(GOBJ_stripglyph(font.data(), uint32_t(font.size()), 0), nullptr);
    EXPECT_EQ(GOBJ_stripglyph(font.data(), uint32_t(font.size()) - 1, 0), nullptr) << "pixels cut";
    EXPECT_EQ(GOBJ_stripglyph(font.data(), 5, 0), nullptr) << "header cut";
    std::vector<uint8_t> lying = font;
    lying[2] = 200;  // offset past the end
    EXPECT_EQ(GOBJ_stripglyph(lying.data(), uint32_t(lying.size()), 0), nullptr);
    lying = font;
    lying[0] = 100;  // a count whose offsets run past the end
    EXPECT_EQ(GOBJ_stripglyph(lying.data(), uint32_t(lying.size()), 0), nullptr);
    EXPECT_EQ(GOBJ_stripglyph(nullptr, 0, 0), nullptr);
}

TEST(Glyphs, StripTextWidthByCharacterClass) {
    // 40 glyphs: glyph g is g + 1 wide (one row of zeros).
    std::vector<std::vector<uint8_t>> glyphs;
    for (int g = 0; g < 40; g++) {
        std::vector<uint8_t> record{0, 0, uint8_t(g + 1), 1};
        record.resize(4 + size_t(g + 1), 0);
        glyphs.push_back(record);
    }
    std::vector<uint8_t> font = strip(glyphs);
    uint32_t size = uint32_t(font.size());
    struct Row {
        const char* text;
        uint32_t first;
        int32_t width;
    } rows[] = {
        {"A", 0, 1},        {"Z", 0, 26},  {"0", 0, 27},        {"9", 0, 36}, {"-", 0, 37},
        {"a", 0, 38},       {" ", 0, 7},   {"'", 0, 7},         {"AB", 1, 2 + 3}, {"-", 3, 40},
        {"a", 3, 0},  // glyph 40: not in the font
    };
    for (const Row& r : rows) EXPECT_EQ(GOBJ_textwidth(r.text, font.data(), size, 5, r.first), r.width) << r.text;
}

}  // namespace
