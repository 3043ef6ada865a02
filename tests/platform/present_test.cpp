#include "platform/present.h"
#include "platform/pngwrite.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

TEST(DisplayFrames, APresentedFrameReadsBackFromTheRenderer) {
    if (!PLAT_hasdisplay()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(PLAT_createwindow(false));
    if (PLAT_isheadless()) {
        PLAT_destroywindow();
        GTEST_SKIP() << "no window";
    }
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
    PLAT_destroywindow();
}

}  // namespace
