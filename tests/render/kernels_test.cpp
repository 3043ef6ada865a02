/*
 * Checks halveimage32 and scaletexcoords on fixed and random input. The first is compared pixel by
 * pixel with boxreference, which works on one channel at a time, and filler values in the output
 * show what must stay unwritten. The second multiplies by factors that setscaletexcoords has
 * stored, so that call has to come first.
 */
#include "render/kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Per channel, the three rounding steps of the box filter.
uint32_t boxreference(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t ca = a >> shift & 0xFF, cb = b >> shift & 0xFF, cc = c >> shift & 0xFF, cd = d >> shift & 0xFF;
        // Each input loses its low bit before the sum, so the pairing matters: 2, 0, 2, 0 gives 0,
        // but 2, 2, 0, 0 gives 1. The largest result is 127 + 127 = 254, so no carry reaches the
        // next channel.
        result |= ((((ca >> 1) + (cb >> 1)) >> 1) + (((cc >> 1) + (cd >> 1)) >> 1)) << shift;
    }
    return result;
}

TEST(HalveImage, TwoByTwoCases) {
    struct Case {
        uint32_t a, b, c, d, expected;
    } cases[] = {
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFEFEFEFE},  // 255s give 254
        {0x01010101, 0x01010101, 0x01010101, 0x01010101, 0x00000000},  // 1s give 0
        {0x80000000, 0x00000000, 0x00000000, 0x00000000, 0x20000000},  // no borrow into the next channel
        {0x000000FF, 0x000000FF, 0x00000100, 0x00000100, 0x0000007F},
    };
    for (const Case& test : cases) {
        uint32_t source[4] = {test.a, test.c, test.b, test.d};  // rows: a c / b d
        uint32_t out = 0x12345678;
        halveimage32(source, &out, 2, 2, 8, 4);
        EXPECT_EQ(out, test.expected) << std::hex << test.a;
        EXPECT_EQ(out, boxreference(test.a, test.b, test.c, test.d));
    }
}

TEST(HalveImage, RandomImagesMatchThePerChannelFilter) {
    std::mt19937 random(41);
    const uint32_t width = 9, height = 7, pitch = 40, outpitch = 24;  // odd sizes, padded rows
    std::vector<uint32_t> source(pitch / 4 * height);
    for (uint32_t& pixel : source) pixel = random();
    // Six pixels by four rows for a result of 4 x 3, so the last two columns and the last row must
    // keep the filler.
    std::vector<uint32_t> out(outpitch / 4 * 4, 0xDEADBEEF);
    halveimage32(source.data(), out.data(), width, height, pitch, outpitch);
    for (uint32_t y = 0; y < 4; y++)
        for (uint32_t x = 0; x < outpitch / 4; x++) {
            const uint32_t got = out[y * outpitch / 4 + x];
            if (y >= height / 2 || x >= width / 2) {
                EXPECT_EQ(got, 0xDEADBEEFu) << "the last odd row and column are ignored";
                continue;
            }
            const uint32_t* upper = &source[2 * y * pitch / 4 + 2 * x];
            const uint32_t* lower = upper + pitch / 4;
            EXPECT_EQ(got, boxreference(upper[0], lower[0], upper[1], lower[1]));
        }
}

TEST(HalveImage, BelowTwoWritesNothing) {
    const uint32_t source[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    for (auto [width, height] : {std::pair{1u, 4u}, std::pair{4u, 1u}, std::pair{0u, 0u}}) {
        // Averaged white would read 0xFEFEFEFE, so a 7 still in place shows that nothing was
        // written.
        uint32_t out[2] = {7, 7};
        halveimage32(source, out, width, height, 16, 8);
        EXPECT_EQ(out[0], 7u);
        EXPECT_EQ(out[1], 7u);
    }
}

TEST(ScaleTexCoords, ScalesByFactorAndPerspective) {
    RenderVertex vertices[3] = {{1, 2, 0.5f, 0, 64, 10, 0.5f}, {0, 0, 2.0f, 0, 3, 4, 2.0f}, {9, 9, 1, 0, 5, 5, 1}};
    setscaletexcoords(2.0f, 3.0f);
    scaletexcoords(vertices, 2);
    EXPECT_FLOAT_EQ(vertices[0].u, 64.0f);   // 2 x (0.5 x 64)
    EXPECT_FLOAT_EQ(vertices[0].v, 15.0f);   // 3 x (0.5 x 10)
    // Each vertex brings its own q: here 2 x (2 x 3) = 12 and 3 x (2 x 4) = 24.
    EXPECT_FLOAT_EQ(vertices[1].u, 12.0f);
    EXPECT_FLOAT_EQ(vertices[1].v, 24.0f);
    EXPECT_FLOAT_EQ(vertices[2].u, 5.0f);    // past the count
    EXPECT_FLOAT_EQ(vertices[0].x, 1.0f);
    EXPECT_FLOAT_EQ(vertices[0].q, 0.5f);
    scaletexcoords(vertices, 0);
    EXPECT_FLOAT_EQ(vertices[0].u, 64.0f);
}

}  // namespace
