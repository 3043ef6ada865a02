#include "platform/present.h"
#include "platform/pngwrite.h"
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

void* PLAT_windowhandle();

namespace {

// A frame with every 565 channel value somewhere in it.
std::vector<uint16_t> knownframe() {
    std::vector<uint16_t> frame(640 * 480);
    for (uint32_t i = 0; i < frame.size(); i++) frame[i] = uint16_t(i * 2654435761u >> 16);
    frame[0] = 0;
    frame[1] = 0xFFFF;
    frame[2] = 0x8410;  // r 16, g 32, b 16
    return frame;
}

std::vector<char> filebytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

TEST(FramePng, GammaCorrectedRgbRoundTripsAndTheSameFrameGivesTheSameFile) {
    std::vector<uint16_t> frame = knownframe();
    std::vector<uint8_t> rgb(640 * 480 * 3);
    PLAT_frametorgb(frame.data(), 640, 480, 1.2f, rgb.data());
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[3], 255);
    // 565 widened by repeating bits, then 255 * (c / 255)^(1 / 1.2).
    EXPECT_EQ(rgb[6], uint8_t(std::lround(255.0 * std::pow(132 / 255.0, 1 / 1.2))));
    EXPECT_EQ(rgb[7], uint8_t(std::lround(255.0 * std::pow(130 / 255.0, 1 / 1.2))));
    std::string a = ::testing::TempDir() + "frame_a.png", b = ::testing::TempDir() + "frame_b.png";
    ASSERT_TRUE(PLAT_writeframepng(a.c_str(), frame.data(), 640, 480));
    ASSERT_TRUE(PLAT_writeframepng(b.c_str(), frame.data(), 640, 480));
    std::vector<uint8_t> back(640 * 480 * 3);
    ASSERT_TRUE(PLAT_readpng(a.c_str(), back.data(), 640, 480));
    EXPECT_EQ(back, rgb);
    std::vector<char> fa = filebytes(a), fb = filebytes(b);
    EXPECT_FALSE(fa.empty());
    EXPECT_EQ(fa, fb);
    EXPECT_FALSE(PLAT_readpng(a.c_str(), back.data(), 320, 240));  // not the expected size
    EXPECT_FALSE(PLAT_writepng("/nonexistent/folder/x.png", rgb.data(), 640, 480));
    std::remove(a.c_str());
    std::remove(b.c_str());
}

// A real window on the display, or the test is skipped.
class DisplayFrames : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PLAT_hasdisplay()) GTEST_SKIP() << "no display";
        ASSERT_TRUE(PLAT_createwindow(false));
        if (PLAT_isheadless()) {
            PLAT_destroywindow();
            GTEST_SKIP() << "no window";
        }
        opened = true;
    }
    void TearDown() override {
        if (opened) PLAT_destroywindow();
    }
    bool opened = false;
};

TEST_F(DisplayFrames, APresentedFrameReadsBackFromTheRenderer) {
    std::vector<uint16_t> frame = knownframe();
    std::vector<uint8_t> rgb(640 * 480 * 3);
    PLAT_frametorgb(frame.data(), 640, 480, 1.2f, rgb.data());
    PLAT_presentframe(frame.data(), 640, 480);
    PlatMessage message;
    while (PLAT_peekmessage(&message)) {
    }
    std::vector<uint8_t> shown(640 * 480 * 3);
    EXPECT_TRUE(PLAT_readpresented(shown.data(), 640, 480));
    EXPECT_EQ(shown, rgb);
}

// A resized window shows the whole frame as large as fits at 4:3, centred between black bars.
TEST_F(DisplayFrames, AResizedWindowLetterboxesTheFrame) {
    // A white frame with red left columns and blue bottom rows (4 wide, so that a halved frame
    // keeps them), to find its edges.
    std::vector<uint16_t> frame(640 * 480, 0xFFFF);
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 4; x++) frame[size_t(y) * 640 + size_t(x)] = 0xF800;
    for (int y = 476; y < 480; y++)
        for (int x = 4; x < 640; x++) frame[size_t(y) * 640 + size_t(x)] = 0x001F;
    struct Case {
        int width, height;   // the window
        int x, y, w, h;      // where the frame must land
    };
    const Case cases[] = {
        {1000, 480, 180, 0, 640, 480},   // wider: bars left and right
        {640, 800, 0, 160, 640, 480},    // taller: bars above and below
        {1280, 960, 0, 0, 1280, 960},    // twice the size: no bars
        {320, 300, 0, 30, 320, 240},     // smaller and wider than tall
    };
    auto* window = static_cast<SDL_Window*>(PLAT_windowhandle());
    ASSERT_NE(window, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SDL_SetWindowSize(window, c.width, c.height);
        PlatMessage message;
        for (int i = 0; i < 200; i++) {
            while (PLAT_peekmessage(&message)) {
            }
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            if (w == c.width && h == c.height) break;
            SDL_Delay(5);
        }
        PLAT_presentframe(frame.data(), 640, 480);
        while (PLAT_peekmessage(&message)) {
        }
        std::vector<uint8_t> shown(size_t(c.width) * size_t(c.height) * 3);
        ASSERT_TRUE(PLAT_readpresented(shown.data(), uint32_t(c.width), uint32_t(c.height)));
        auto pixel = [&](int x, int y) {
            const uint8_t* p = &shown[(size_t(y) * size_t(c.width) + size_t(x)) * 3];
            return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        };
        const int midy = c.y + c.h / 2, midx = c.x + c.w / 2;
        EXPECT_EQ(pixel(midx, midy), 0xFFFFFFu);
        EXPECT_EQ(pixel(c.x, midy), 0xFF0000u);              // the red column at the left edge
        EXPECT_EQ(pixel(midx, c.y + c.h - 1), 0x0000FFu);    // the blue row at the bottom edge
        EXPECT_EQ(pixel(c.x + c.w - 1, c.y), 0xFFFFFFu);     // the top right corner is the frame's
        if (c.x > 0) {
            EXPECT_EQ(pixel(c.x - 1, midy), 0u);
            EXPECT_EQ(pixel(c.x + c.w, midy), 0u);
        }
        if (c.y > 0) {
            EXPECT_EQ(pixel(midx, c.y - 1), 0u);
            EXPECT_EQ(pixel(midx, c.y + c.h), 0u);
        }
    }
}

}  // namespace
