// Reusable runs of draws: frames drawn with runs put back from a copy are the bytes, colour and
// depth, of frames that draw every run, whatever changes around and inside the runs.
#include "platform/rasterizer.h"
#include "rasterizer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

enum class Change {
    NONE,      // only the sky under the run moves
    DOWNLOAD,  // new texels for the ground between two frames
    PALETTES,  // the stand's halves drawn under two palettes, changed inside the run
    MOVES,     // the ground moves a pixel every other frame
    NOCLEAR,   // a draw writes depths between the clear and the run
    READ,      // the frame is read inside the run once
    WIDEBLEND, // no ground: the run blends over what lies under it on most rows
};

struct Drawn {
    std::vector<std::vector<uint16_t>> frames;  // colour then depth, per frame
    uint64_t reused, copies;
};

class RastReuseTest : public RastTest {
protected:
    static constexpr int FRAMES = 12;
    static constexpr uint32_t GROUND = 0, STAND = 65536, EDGE = 131072;

    static std::vector<uint16_t> checker(uint16_t a, uint16_t b, int side) {
        std::vector<uint16_t> texels;
        for (int y = 0; y < side; y++)
            for (int x = 0; x < side; x++) texels.push_back(((x / 4 + y / 4) & 1) ? a : b);
        return texels;
    }

    static void palette(uint32_t tint) {
        std::vector<uint32_t> entries(256);
        for (uint32_t i = 0; i < 256; i++) entries[i] = 0xFF000000u | (i * tint & 0xFFFFFF);
        RAST_downloadtable(RAST_TABLE_PALETTE, entries.data(), 0, 255);
    }

    static void depthstates(uint32_t function, uint32_t mask) {
        RAST_depthbuffermode(RAST_DEPTH_W);
        RAST_depthfunction(function);
        RAST_depthmask(mask);
    }

    static void sky(int frame) {
        RAST_clear(0xFF000000u | uint32_t(frame * 0x0A0B0C), 0, 0xFFFF);
        vertexcolour();
        depthstates(RAST_CMP_ALWAYS, 0);
        RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
        const uint32_t c = 0xFF3060A0u + uint32_t(frame) * 0x030201u;
        draw({rastvert(0, 0, c), rastvert(640, 0, c + 0x202020), rastvert(640, 300, c),
              rastvert(0, 0, c), rastvert(640, 300, c), rastvert(0, 300, c + 0x101010)});
    }

    // The ground, the stand and the blended edge, with the change's part in them.
    static void run(int frame, Change change) {
        texturecolour();
        RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
        RAST_alphatestfunction(RAST_CMP_ALWAYS);
        RAST_texfiltermode(0, RAST_BILINEAR, RAST_BILINEAR);
        // The ground in perspective, drawn without depths.
        const RastTexInfo ground = {6, 6, 0, RAST_FMT_RGB565, nullptr};
        RAST_texsource(0, GROUND, RAST_BOTH, &ground);
        depthstates(RAST_CMP_ALWAYS, 0);
        const float shift = change == Change::MOVES && frame % 2 ? 1.0f : 0.0f;
        if (change != Change::WIDEBLEND)
            draw({rastvert(0 + shift, 240, 0xFFFFFFFF, 0, 0, 20), rastvert(640 + shift, 240, 0xFFFFFFFF, 1024, 0, 20),
              rastvert(640 + shift, 480, 0xFFFFFFFF, 1024, 1024, 2), rastvert(0 + shift, 240, 0xFFFFFFFF, 0, 0, 20),
              rastvert(640 + shift, 480, 0xFFFFFFFF, 1024, 1024, 2), rastvert(0 + shift, 480, 0xFFFFFFFF, 0, 1024, 2)});
        if (change == Change::READ && frame == 5) {
            EXPECT_NE(pixel(320, 470), 0xDEAD);
        }
        // The stand, opaque, writing depths: P8 under the palette.
        const RastTexInfo stand = {5, 5, 0, RAST_FMT_P8, nullptr};
        RAST_texsource(0, STAND, RAST_BOTH, &stand);
        depthstates(RAST_CMP_LESS, 1);
        palette(0x010203);
        quad(100, 150, 320, 260, 0xFFFFFFFF, 5);
        if (change == Change::PALETTES) palette(0x030102);
        quad(320, 150, 540, 260, 0xFFFFFFFF, 5);
        // The edge: texels fading out, alpha tested and blended over the sky.
        const RastTexInfo edge = {4, 4, 0, RAST_FMT_ARGB4444, nullptr};
        RAST_texsource(0, EDGE, RAST_BOTH, &edge);
        RAST_alphatestfunction(RAST_CMP_GREATER);
        RAST_alphatestreference(0);
        RAST_blendfunction(RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ONE, RAST_BLEND_ZERO);
        if (change == Change::WIDEBLEND)
            quad(40, 0, 600, 480, 0xFFFFFFFF, 8);
        else
            quad(60, 40, 580, 120, 0xFFFFFFFF, 8);
    }

    Drawn frames(bool reuse, Change change) {
        RAST_setreuse(reuse);
        const uint64_t reused = RAST_reused(), copies = RAST_reusecopies();
        texture(0, RAST_FMT_RGB565, 6, 6, checker(rgb565(40, 160, 40), rgb565(30, 120, 30), 64), GROUND);
        std::vector<uint16_t> indices;
        for (int i = 0; i < 32 * 32; i++) indices.push_back(uint16_t((i * 7) & 255));
        texture(0, RAST_FMT_P8, 5, 5, indices, STAND);
        std::vector<uint16_t> fade;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) fade.push_back(uint16_t(std::min(15, std::abs(x - 8) * 3) << 12 | 0x0F80));
        texture(0, RAST_FMT_ARGB4444, 4, 4, fade, EDGE);
        Drawn drawn;
        for (int frame = 0; frame < FRAMES; frame++) {
            if (change == Change::DOWNLOAD && frame == 6)
                texture(0, RAST_FMT_RGB565, 6, 6, checker(rgb565(200, 40, 40), rgb565(30, 120, 30), 64), GROUND);
            sky(frame);
            if (change == Change::NOCLEAR) {
                depthstates(RAST_CMP_ALWAYS, 1);
                vertexcolour();
                quad(0, 0, 8, 8, 0xFF000000, 50);
            }
            RAST_reusebegin();
            run(frame, change);
            RAST_reuseend();
            // A figure in front of the stand and behind it, tested against the run's depths.
            vertexcolour();
            RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_alphatestfunction(RAST_CMP_ALWAYS);
            depthstates(RAST_CMP_LESS, 1);
            quad(280, 180, 300, 300, 0xFFC02020, 4);
            quad(300, 180, 320, 300, 0xFF2020C0, 6);
            std::vector<uint16_t> both = RastTest::frame();
            for (int y = 0; y < 480; y++)
                for (int x = 0; x < 640; x++) both.push_back(RAST_depthat(x, y));
            drawn.frames.push_back(both);
            RAST_swap(0);
        }
        drawn.reused = RAST_reused() - reused;
        drawn.copies = RAST_reusecopies() - copies;
        RAST_setreuse(true);
        return drawn;
    }

};

TEST_F(RastReuseTest, RunsPutBackFromACopyGiveTheBytesOfDrawingThem) {
    struct Case {
        Change change;
        const char* name;
        uint64_t reused, copies;
    };
    // A run is held back once it repeats the one before, and the copy is made on the frame after.
    const Case cases[] = {
        {Change::NONE, "still", FRAMES - 3, 1},
        // The copy goes with the download and is made again at once: the run stays the same.
        {Change::DOWNLOAD, "download", FRAMES - 4, 2},
        {Change::PALETTES, "palettes", FRAMES - 3, 1},
        {Change::MOVES, "moves", 0, 0},
        {Change::NOCLEAR, "no clear", 0, 0},
        // The read draws the held run; two runs later the copy, still good, is used again.
        {Change::READ, "read", FRAMES - 6, 1},
        {Change::WIDEBLEND, "wide blend", 0, 0},
    };
    for (const Case& c : cases) {
        const Drawn off = frames(false, c.change);
        const Drawn on = frames(true, c.change);
        EXPECT_EQ(off.reused, 0u) << c.name;
        ASSERT_EQ(on.frames.size(), off.frames.size());
        for (size_t f = 0; f < on.frames.size(); f++) EXPECT_TRUE(on.frames[f] == off.frames[f]) << c.name << ", frame " << f;
        EXPECT_EQ(on.reused, c.reused) << c.name;
        EXPECT_EQ(on.copies, c.copies) << c.name;
    }
}

// The edge's blends over the sky are on rows drawn again at each use: the frames still follow the
// sky there, and the copy is used.
TEST_F(RastReuseTest, BlendsOverTheSkyFollowItOnReusedFrames) {
    const Drawn on = frames(true, Change::NONE);
    ASSERT_GE(on.reused, 1u);
    const std::vector<uint16_t>& a = on.frames[FRAMES - 2];
    const std::vector<uint16_t>& b = on.frames[FRAMES - 1];
    int skypixels = 0, groundpixels = 0;
    for (size_t i = 0; i < 640 * 480; i++) {
        const size_t y = i / 640;
        if (y >= 40 && y < 120) skypixels += a[i] != b[i];
        if (y >= 300) groundpixels += a[i] != b[i];
    }
    EXPECT_GT(skypixels, 0);
    EXPECT_EQ(groundpixels, 0);
}

}  // namespace
