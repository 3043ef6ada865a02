// A 640x480 rasterizer output with the render queue's vertex layout (plus the second unit's
// coordinates), for the rasterizer tests.
#pragma once
#include "platform/rasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

struct RastVert {
    float x, y, q;
    uint32_t argb;
    float s, t, w;
    float s1, t1, w1;
};
static_assert(sizeof(RastVert) == 40);

// The largest q whose reciprocal, as the rasterizer takes it per pixel, is w or just above it (for
// w > 0): a pixel drawn with it is at w.
inline float qfor(float w) {
    float q = 1.0f / w;
    if (!(w > 0)) return q;
    while (1.0f / q < w) q = std::nextafter(q, 0.0f);
    while (1.0f / std::nextafter(q, INFINITY) >= w) q = std::nextafter(q, INFINITY);
    return q;
}

// A vertex at w with texture position (s, t) (s/256 of the longer side).
inline RastVert rastvert(float x, float y, uint32_t argb, float s = 0, float t = 0, float w = 1) {
    float q = qfor(w);
    return {x, y, q, argb, s * q, t * q, q, s * q, t * q, q};
}

class RastTest : public ::testing::Test {
protected:
    void SetUp() override {
        RAST_resetfacts();
        RAST_init();
        ASSERT_NE(RAST_open(RAST_RES_640x480, 0, 0, 0, 3, 1), 0u);
        RAST_vertexlayout(RAST_PARAM_XY, 0, 1);
        RAST_vertexlayout(RAST_PARAM_Q, 8, 1);
        RAST_vertexlayout(RAST_PARAM_ARGB, 12, 1);
        RAST_vertexlayout(RAST_PARAM_ST0, 16, 1);
        RAST_vertexlayout(RAST_PARAM_ST1, 28, 1);
        RAST_dithermode(RAST_DITHER_OFF);
        RAST_clear(0, 0, 0xFFFF);
    }
    void TearDown() override {
        RAST_shutdown();
        RAST_resetfacts();
    }

    static void draw(const std::vector<RastVert>& v) {
        RAST_drawarraycontiguous(RAST_TRIANGLES, uint32_t(v.size()), v.data(), sizeof(RastVert));
    }
    static void quad(float x0, float y0, float x1, float y1, uint32_t argb, float w = 1, float s0 = 0,
                     float t0 = 0, float s1 = 256, float t1 = 256) {
        draw({rastvert(x0, y0, argb, s0, t0, w), rastvert(x1, y0, argb, s1, t0, w), rastvert(x1, y1, argb, s1, t1, w),
              rastvert(x0, y0, argb, s0, t0, w), rastvert(x1, y1, argb, s1, t1, w), rastvert(x0, y1, argb, s0, t1, w)});
    }
    // The drawn (1) or front (0) buffer's pixel.
    static uint16_t pixel(int x, int y, uint32_t buffer = RAST_BUFFER_BACK) {
        uint16_t value = 0xDEAD;
        RAST_readregion(buffer, x, y, 1, 1, 2, &value);
        return value;
    }
    static std::vector<uint16_t> frame(uint32_t buffer = RAST_BUFFER_BACK) {
        std::vector<uint16_t> all(640 * 480);
        RAST_readregion(buffer, 0, 0, 640, 480, 640 * 2, all.data());
        return all;
    }
    // Colour combine: the vertex colour and alpha; or the texture and its alpha.
    static void vertexcolour() {
        RAST_colorcombine(RAST_FUNC_LOCAL, 0, RAST_LOCAL_VERTEX, RAST_OTHER_CONSTANT, 0);
        RAST_alphacombine(RAST_FUNC_LOCAL, 0, RAST_LOCAL_VERTEX, RAST_OTHER_VERTEX, 0);
    }
    // (Texture times the vertex colour: with white vertices, the texture.)
    static void texturecolour() {
        RAST_colorcombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_LOCAL, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
        RAST_alphacombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_LOCAL, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
        RAST_texcombine(0, RAST_FUNC_LOCAL, 0, RAST_FUNC_LOCAL, 0, 0, 0);
    }
    // Downloads one level of texels (8 or 16 bits each, by format) at start of unit's memory and makes
    // it the unit's source.
    static void texture(uint32_t unit, uint32_t format, int wlog, int hlog, const std::vector<uint16_t>& texels,
                        uint32_t start = 0) {
        int e = wlog > hlog ? wlog : hlog;
        RastTexInfo info = {e, e, wlog - hlog, format, nullptr};
        std::vector<uint8_t> bytes;
        for (uint16_t t : texels) {
            bytes.push_back(uint8_t(t));
            if (format != RAST_FMT_P8 && format != RAST_FMT_RGB332) bytes.push_back(uint8_t(t >> 8));
        }
        RAST_downloadlevelpartial(unit, start, e, e, wlog - hlog, format, RAST_BOTH, bytes.data(), 0, (1 << hlog) - 1);
        RAST_texsource(unit, start, RAST_BOTH, &info);
    }
};

inline uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }
