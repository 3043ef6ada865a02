// The 640 x 480 frame of the software rasterizer as tests look at it: read back, written as a PNG
// under the build folder for a person to look at, and its pixels counted by colour.
#pragma once
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Frame = std::vector<uint16_t>;

struct Rgb {
    int r, g, b;
};
inline Rgb rgbof(uint16_t p) { return {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31}; }

// The front buffer as it was last shown.
inline Frame FRAME_grab() {
    Frame pixels(640 * 480);
    EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
    return pixels;
}

// Written as TOLVAR_BUILD_DIR/<folder>/<file>.
inline void FRAME_save(const Frame& f, const std::string& folder, const std::string& file) {
    const std::filesystem::path dir = std::filesystem::path(TOLVAR_BUILD_DIR) / folder;
    std::filesystem::create_directories(dir);
    std::vector<uint8_t> rgb;
    rgb.reserve(f.size() * 3);
    for (uint16_t p : f) {
        const Rgb c = rgbof(p);
        rgb.insert(rgb.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
    }
    EXPECT_TRUE(PLAT_writepng((dir / file).string().c_str(), rgb.data(), 640, 480));
}

// Pixels of the rectangle [x0, x1) x [y0, y1) that pass a test.
template <class Test>
int FRAME_count(const Frame& f, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) n += test(rgbof(f[size_t(y) * 640 + size_t(x)]));
    return n;
}
