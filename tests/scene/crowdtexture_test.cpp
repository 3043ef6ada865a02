// The stands' crowd as the data builder paints it, read back from the stadium models it wrote.
#include "assign/playbook_fixture.h"
#include "builddir.h"
#include "scene/modelentries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

uint32_t get32(const std::vector<uint8_t>& b, uint32_t at) {
    return at + 4 <= b.size() ? uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24) : 0;
}

// Spread (standard deviation) of the luminance of a set of values.
double spread(const std::vector<double>& v) {
    double mean = 0, square = 0;
    for (double x : v) mean += x;
    mean /= double(v.size());
    for (double x : v) square += (x - mean) * (x - mean);
    return std::sqrt(square / double(v.size()));
}

}  // namespace

// Seen from the broadcast camera a yard of the far stands is about ten pixels across, so a pixel
// takes in a block of some 4 x 4 texels of the crowd's texture. A crowd reads as people only when
// those blocks still differ (heads, shirts, seats); texel-sized specks average into a grey wall.
TEST(CrowdTexture, PeopleKeepTheirContrastAtTheCameraDistance) {
    constexpr uint32_t CROWDPALETTE = 2, BLOCK = 4;
    for (uint32_t base = 0; base < MODEL_STADIUMBASES; base += 5) {
        SCOPED_TRACE("stadium base " + std::to_string(base));
        const std::vector<uint8_t> m = playfixture::archiveentry(TOLVAR_BUILD_DIR + "/model01.dat", 8016, stadiummodelentry(base));
        ASSERT_GT(m.size(), 0x40u);
        const uint32_t palettes = get32(m, 0x0c), palettetable = get32(m, 0x10);
        const uint32_t textures = get32(m, 0x14), texturetable = get32(m, 0x18);
        ASSERT_GT(palettes, CROWDPALETTE);
        const uint32_t colours = get32(m, palettetable + 12 * CROWDPALETTE + 8);
        bool found = false;
        for (uint32_t t = 0; t < textures; ++t) {
            const uint32_t e = texturetable + 44 * t;
            if (get32(m, e + 24) != CROWDPALETTE || get32(m, e + 16) != 1) continue;
            found = true;
            const uint32_t w = get32(m, e + 4), h = get32(m, e + 8), pixels = get32(m, e + 40);
            ASSERT_LE(size_t(pixels) + size_t(w) * h, m.size());
            auto luma = [&](uint32_t x, uint32_t y) {
                const uint32_t c = get32(m, colours + 4 * m[pixels + y * w + x]);
                return 0.3 * (c >> 16 & 255) + 0.59 * (c >> 8 & 255) + 0.11 * (c & 255);
            };
            std::vector<double> texels, blocks;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) texels.push_back(luma(x, y));
            for (uint32_t y = 0; y + BLOCK <= h; y += BLOCK)
                for (uint32_t x = 0; x + BLOCK <= w; x += BLOCK) {
                    double sum = 0;
                    for (uint32_t dy = 0; dy < BLOCK; ++dy)
                        for (uint32_t dx = 0; dx < BLOCK; ++dx) sum += luma(x + dx, y + dy);
                    blocks.push_back(sum / (BLOCK * BLOCK));
                }
            EXPECT_GT(spread(texels), 30.0) << "a crowd of one flat colour";
            EXPECT_GT(spread(blocks), 0.6 * spread(texels)) << "the crowd averages into grey at the camera's distance";
        }
        EXPECT_TRUE(found) << "no crowd texture";
    }
}
