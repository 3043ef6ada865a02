// The rasterizer: coverage, texturing, the combine units and the pixel pipeline, as tables.
#include "platform/rasterizer.h"
#include "platform/rasterizer_fixture.h"
#include "platform/rasterizer_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <vector>

namespace {

// ---- coverage ----

// Whether the pixel centre (px + 0.5, py + 0.5) is inside the triangle, written from inward edge
// normals: inside all three half-planes, and on an edge only when it is a top edge (horizontal,
// inside below) or a left edge (inside towards +x).
bool referencecovers(const double (*v)[2], int px, int py) {
    double cx = px + 0.5, cy = py + 0.5;
    for (int i = 0; i < 3; i++) {
        const double* a = v[i];
        const double* b = v[(i + 1) % 3];
        const double* c = v[(i + 2) % 3];
        double nx = -(b[1] - a[1]), ny = b[0] - a[0];
        if (nx * (c[0] - a[0]) + ny * (c[1] - a[1]) < 0) nx = -nx, ny = -ny;  // towards the third vertex
        double side = nx * (cx - a[0]) + ny * (cy - a[1]);
        if (side < 0) return false;
        if (side == 0 && !((ny > 0 && nx == 0) || nx > 0)) return false;
    }
    return true;
}

TEST_F(RastTest, CoverageEqualsPointInTriangleAtPixelCentres) {
    vertexcolour();
    std::mt19937 rng(11);
    // Vertices on the 1/16 grid, some past the buffer's left and top edges; some with shared
    // coordinates (edges through pixel centres, horizontal and vertical edges).
    std::uniform_int_distribution<int> coord(-16 * 8, 16 * 40);
    for (int trial = 0; trial < 300; trial++) {
        double v[3][2];
        for (auto& p : v) {
            p[0] = coord(rng) / 16.0;
            p[1] = coord(rng) / 16.0;
            if (trial % 3 == 0) p[0] = std::floor(p[0]) + 0.5;  // centres on vertical edges
            if (trial % 4 == 0) p[1] = std::floor(p[1]) + 0.5;
        }
        if (trial % 5 == 0) v[1][1] = v[0][1];  // a horizontal edge
        if ((v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) == (v[2][0] - v[0][0]) * (v[1][1] - v[0][1])) continue;
        RAST_clear(0, 0, 0xFFFF);
        draw({rastvert(float(v[0][0]), float(v[0][1]), 0xFFFFFFFF), rastvert(float(v[1][0]), float(v[1][1]), 0xFFFFFFFF),
              rastvert(float(v[2][0]), float(v[2][1]), 0xFFFFFFFF)});
        std::vector<uint16_t> got = frame();
        int mismatches = 0;
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 48; x++)
                mismatches += (got[size_t(y) * 640 + x] == 0xFFFF) != referencecovers(v, x, y);
        ASSERT_EQ(mismatches, 0) << "trial " << trial << ": (" << v[0][0] << "," << v[0][1] << ") (" << v[1][0] << ","
                                 << v[1][1] << ") (" << v[2][0] << "," << v[2][1] << ")";
    }
}

TEST_F(RastTest, MeshDrawsEveryPixelOnce) {
    // Additive blend of red 8 per triangle: a pixel's red (5 bits) counts the triangles that drew it.
    vertexcolour();
    RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ONE, RAST_BLEND_ONE, RAST_BLEND_ZERO);
    RAST_clear(0, 0, 0xFFFF);
    std::mt19937 rng(5);
    constexpr int NX = 17, NY = 13;
    float px[NY + 1][NX + 1], py[NY + 1][NX + 1];
    for (int j = 0; j <= NY; j++)
        for (int i = 0; i <= NX; i++) {
            // Jittered inside, the border past the buffer; all on the 1/16 grid.
            bool border = i == 0 || j == 0 || i == NX || j == NY;
            px[j][i] = border ? -8.0f + i * (656.0f / NX) : i * (640.0f / NX) + float(int(rng() % 256) - 128) / 16.0f;
            py[j][i] = border ? -8.0f + j * (496.0f / NY) : j * (480.0f / NY) + float(int(rng() % 256) - 128) / 16.0f;
            px[j][i] = std::round(px[j][i] * 16) / 16;
            py[j][i] = std::round(py[j][i] * 16) / 16;
        }
    std::vector<RastVert> mesh;
    for (int j = 0; j < NY; j++)
        for (int i = 0; i < NX; i++) {
            RastVert a = rastvert(px[j][i], py[j][i], 0xFF080000), b = rastvert(px[j][i + 1], py[j][i + 1], 0xFF080000);
            RastVert c = rastvert(px[j + 1][i + 1], py[j + 1][i + 1], 0xFF080000);
            RastVert d = rastvert(px[j + 1][i], py[j + 1][i], 0xFF080000);
            if ((i + j) % 2) mesh.insert(mesh.end(), {a, b, c, a, c, d});
            else mesh.insert(mesh.end(), {a, b, d, b, c, d});  // the other diagonal, wound the other way
        }
    draw(mesh);
    std::vector<uint16_t> got = frame();
    int wrong = 0;
    for (uint16_t p : got) wrong += p != 0x0800;
    EXPECT_EQ(wrong, 0);
}

TEST_F(RastTest, TrianglesOutsideTheRulesAreDropped) {
    vertexcolour();
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        const char* name;
        RastVert a;
    } cases[] = {
        {"NaN x", rastvert(nan, 0, 0xFFFFFFFF)},
        {"infinite y", rastvert(0, inf, 0xFFFFFFFF)},
        {"past 65536 pixels", rastvert(-70000, 0, 0xFFFFFFFF)},
        {"NaN q", {0, 0, nan, 0xFFFFFFFF, 0, 0, 1, 0, 0, 1}},
        {"infinite s", {0, 0, 1, 0xFFFFFFFF, inf, 0, 1, 0, 0, 1}},
        {"NaN t", {0, 0, 1, 0xFFFFFFFF, 0, nan, 1, 0, 0, 1}},
        {"infinite second s", {0, 0, 1, 0xFFFFFFFF, 0, 0, 1, -inf, 0, 1}},
        {"NaN second t", {0, 0, 1, 0xFFFFFFFF, 0, 0, 1, 0, nan, 1}},
        {"just past -65536 pixels", rastvert(-65536.01f, 0, 0xFFFFFFFF)},
    };
    for (const Case& c : cases) {
        for (int corner = 0; corner < 3; ++corner) {
            std::vector<RastVert> v = {rastvert(0, 0, 0xFFFFFFFF), rastvert(100, 0, 0xFFFFFFFF), rastvert(0, 100, 0xFFFFFFFF)};
            v[corner] = c.a;
            if (corner == 1) v[corner].x += 100;   // the same corner's place, the bad value kept
            if (corner == 2) v[corner].y += 100;
            RAST_clear(0, 0, 0xFFFF);
            draw(v);
            EXPECT_EQ(pixel(10, 10), 0) << c.name << " at corner " << corner;
        }
    }
    // The limits themselves are kept.
    for (float x : {-65536.0f, 65536.0f}) {
        RAST_clear(0, 0, 0xFFFF);
        draw({rastvert(x, 0, 0xFFFFFFFF), rastvert(0, 100, 0xFFFFFFFF), rastvert(x < 0 ? 100.0f : 0.0f, 0, 0xFFFFFFFF)});
        EXPECT_EQ(pixel(10, 10), 0xFFFF) << x;
    }
    // A triangle reaching far outside (within the limit) is cut to the buffer.
    RAST_clear(0, 0, 0xFFFF);
    draw({rastvert(-60000, -60000, 0xFFFFFFFF), rastvert(60000, -60000, 0xFFFFFFFF), rastvert(0, 60000, 0xFFFFFFFF)});
    EXPECT_EQ(pixel(0, 0), 0xFFFF);
    EXPECT_EQ(pixel(639, 479), 0xFFFF);
}

TEST_F(RastTest, DrawsAreRefusedWhenTheLayoutPassesTheStride) {
    vertexcolour();
    std::vector<RastVert> v = {rastvert(0, 0, 0xFFFFFFFF), rastvert(100, 0, 0xFFFFFFFF), rastvert(0, 100, 0xFFFFFFFF)};
    // The second unit's coordinates at 28..35 pass a 28-byte stride.
    RAST_drawarraycontiguous(RAST_TRIANGLES, 3, v.data(), 28);
    EXPECT_EQ(pixel(5, 5), 0);
    RAST_vertexlayout(RAST_PARAM_ST1, 28, 0);
    std::vector<uint8_t> packed(3 * 28);
    for (int i = 0; i < 3; i++) std::memcpy(packed.data() + i * 28, &v[size_t(i)], 28);
    RAST_drawarraycontiguous(RAST_TRIANGLES, 3, packed.data(), 28);
    EXPECT_EQ(pixel(5, 5), 0xFFFF);
    // Other modes draw nothing; pointer arrays draw the same triangle.
    RAST_clear(0, 0, 0xFFFF);
    RAST_drawarraycontiguous(4, 3, packed.data(), 28);
    EXPECT_EQ(pixel(5, 5), 0);
    const void* pointers[3] = {&v[0], &v[1], &v[2]};
    RAST_drawarray(RAST_TRIANGLES, 3, pointers);
    EXPECT_EQ(pixel(5, 5), 0xFFFF);
}

// ---- texturing ----

TEST_F(RastTest, PerspectiveQuadCheckerboardCells) {
    // A floor seen from above a camera: x = 320 + 256 X / Z, y = 100 + 16384 / Z for X in -64..64 and
    // Z in 64..128, s = 2 (X + 64), t = 4 (Z - 64). An 8x8 checkerboard of 8x8-texel cells on a 64x64 texture.
    std::vector<uint16_t> checker(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) checker[size_t(y) * 64 + x] = ((x / 8 + y / 8) % 2) ? 0xFFFF : 0x001F;
    texture(0, RAST_FMT_RGB565, 6, 6, checker);
    texturecolour();
    auto corner = [](float X, float Z) {
        return rastvert(320 + 256 * X / Z, 100 + 16384 / Z, 0xFFFFFFFF, 2 * (X + 64), 4 * (Z - 64), Z);
    };
    draw({corner(-64, 128), corner(64, 128), corner(64, 64), corner(-64, 128), corner(64, 64), corner(-64, 64)});
    int checked = 0;
    for (int y = 229; y < 356; y += 3)
        for (int x = 64; x < 576; x += 5) {
            double Z = 16384.0 / (y + 0.5 - 100), X = (x + 0.5 - 320) * Z / 256;
            if (X <= -64 || X >= 64) continue;
            double u = 2 * (X + 64) / 256 * 64, v = 4 * (Z - 64) / 256 * 64;  // texels
            auto nearedge = [](double c) { return std::fabs(c / 8 - std::round(c / 8)) * 8 < 0.0625; };
            if (nearedge(u) || nearedge(v)) continue;
            uint16_t expected = ((int(u) / 8 + int(v) / 8) % 2) ? 0xFFFF : 0x001F;
            ASSERT_EQ(pixel(x, y), expected) << x << "," << y;
            checked++;
        }
    EXPECT_GT(checked, 1000);
}

TEST_F(RastTest, EveryFormatDecodesAKnownTexel) {
    texturecolour();
    uint32_t palette[256] = {};
    palette[7] = 0xFF10C060;
    RAST_downloadtable(RAST_TABLE_PALETTE, palette, 0, 255);
    struct Case {
        uint32_t format;
        uint16_t texel;
        uint16_t expected;  // 565, dither off
        bool opaque;        // alpha above 0x80
    } cases[] = {
        {RAST_FMT_P8, 7, rgb565(0x10, 0xC0, 0x60), true},
        {RAST_FMT_RGB565, 0x8A52, 0x8A52, true},
        {RAST_FMT_ARGB1555, 0x8000 | 17 << 10 | 3 << 5 | 30, rgb565(17 << 3 | 17 >> 2, 3 << 3, 30 << 3 | 30 >> 2), true},
        {RAST_FMT_ARGB1555, 17 << 10 | 3 << 5 | 30, 0, false},
        {RAST_FMT_ARGB4444, 0x9C3F, rgb565(0xCC, 0x33, 0xFF), true},
        {RAST_FMT_ARGB4444, 0x7C3F, 0, false},
        {RAST_FMT_RGB332, 0xB6, rgb565(0xB6, 0xB6, 0xAA), true},  // r 101, g 101, b 10
    };
    RAST_alphatestfunction(RAST_CMP_GREATER);
    RAST_alphatestreference(0x80);
    for (const Case& c : cases) {
        RAST_clear(0, 0, 0xFFFF);
        texture(0, c.format, 0, 0, {c.texel});
        quad(0, 0, 8, 8, 0xFFFFFFFF);
        EXPECT_EQ(pixel(3, 3), c.opaque ? c.expected : 0) << "format " << c.format << " texel " << c.texel;
    }
}

TEST_F(RastTest, WrapAndClampAddressing) {
    // A 4x1 texture of four reds; s runs 0..512 over 32 pixels: texel floor((x + 0.5) / 4).
    texture(0, RAST_FMT_RGB565, 2, 0, {0x0800, 0x1000, 0x1800, 0x2000});
    texturecolour();
    for (uint32_t mode : {RAST_WRAP, RAST_CLAMP}) {
        RAST_texclampmode(0, mode, mode);
        RAST_clear(0, 0, 0xFFFF);
        quad(0, 0, 32, 4, 0xFFFFFFFF, 1, 0, 0, 512, 64);
        for (int x = 0; x < 32; x++) {
            int texel = x / 4;
            texel = mode == RAST_WRAP ? texel & 3 : (texel > 3 ? 3 : texel);
            ASSERT_EQ(pixel(x, 1), (texel + 1) << 11) << "mode " << mode << " x " << x;
        }
    }
}

TEST_F(RastTest, BilinearWeightsAboutTexelCentres) {
    // Two texels, black and full red, wrapping: 16 pixels per texel (s 0..256 over 32 pixels).
    texture(0, RAST_FMT_RGB565, 1, 0, {0x0000, 0xF800});
    texturecolour();
    RAST_texfiltermode(0, RAST_BILINEAR, RAST_BILINEAR);
    quad(0, 0, 32, 4, 0xFFFFFFFF, 1, 0, 0, 256, 128);
    for (int x = 0; x < 32; x++) {
        // Position in 1/256 texels minus half a texel; the weight of the right texel is its fraction.
        int u = int(std::floor((x + 0.5) * 8 / 256.0 * 2 * 256)) - 128;
        int f = u & 255, left = (u >> 8) & 1;
        int red = left ? (255 * (256 - f)) >> 8 : (255 * f) >> 8;
        ASSERT_EQ(pixel(x, 1) >> 11, red >> 3) << x;
    }
}

// The group paths decode and filter every texel value of every format as the one-pixel loop does:
// a 256x256 texture holding each 16-bit value once (each 8-bit value 256 times) drawn 1:1, point
// sampled and bilinear, blended by its alpha over a grey background.
TEST_F(RastTest, GroupPathsDecodeEveryTexelAsTheOnePixelLoop) {
    const uint32_t formats[] = {RAST_FMT_RGB565, RAST_FMT_ARGB1555, RAST_FMT_ARGB4444, RAST_FMT_P8, RAST_FMT_RGB332};
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; i++) palette[i] = i * 0x01010101u ^ 0x00A5C35Au;
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    std::vector<uint16_t> texels(256 * 256);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = uint16_t(i * 40503u);  // every value, shuffled
    texturecolour();
    RAST_blendfunction(RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ONE, RAST_BLEND_ZERO);
    for (uint32_t format : formats)
        for (uint32_t filter : {RAST_POINT, RAST_BILINEAR}) {
            texture(0, format, 8, 8, texels);
            RAST_texfiltermode(0, filter, filter);
            std::vector<uint16_t> frames[2];
            for (int one = 0; one < 2; one++) {
                rast_onepixel(one != 0);
                RAST_clear(0xFF808080, 0, 0xFFFF);
                quad(8, 8, 264, 264, 0xFFFFFFFF, 1, 0, 0, 256, 256);
                quad(300, 8, 556, 264, 0xFFFFFFFF, 1, 0.5f, 0.25f, 256.5f, 256.25f);
                frames[one] = frame();
            }
            rast_onepixel(false);
            EXPECT_TRUE(frames[0] == frames[1]) << "format " << format << " filter " << filter;
        }
}

// Fog rising to 255 at entry 24 (w = 64) and staying there, in the given colour.
void fogfullfrom24(uint32_t colour) {
    uint8_t table[RAST_FOGENTRIES];
    for (uint32_t i = 0; i < RAST_FOGENTRIES; i++) table[i] = uint8_t(i >= 24 ? 255 : i * 10);
    RAST_fogtable(table);
    RAST_fogcolor(colour);
}

// The depth buffer at every xstep-th pixel of every ystep-th row.
std::vector<uint16_t> depthsat(int xstep, int ystep) {
    std::vector<uint16_t> depths;
    for (int y = 0; y < 480; y += ystep)
        for (int x = 0; x < 640; x += xstep) depths.push_back(RAST_depthat(x, y));
    return depths;
}

// The pixels in which two frames differ.
size_t differing(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    size_t count = 0;
    for (size_t i = 0; i < b.size(); i++) count += a[i] != b[i];
    return count;
}

// Count opaque stripes of random colours at w over the whole height, at random x, minwidth to
// maxwidth pixels wide: two triangles each.
std::vector<RastVert> stripesat(std::mt19937& rng, int count, int minwidth, int maxwidth, float w) {
    std::vector<RastVert> stripes;
    for (int i = 0; i < count; i++) {
        const float x = float(rng() % 640), width = float(minwidth + int(rng() % uint32_t(maxwidth - minwidth + 1)));
        const uint32_t argb = 0xFF000000u | uint32_t(rng());
        stripes.insert(stripes.end(), {rastvert(x, 0, argb, 0, 0, w), rastvert(x + width, 0, argb, 0, 0, w),
                                       rastvert(x + width, 480, argb, 0, 0, w), rastvert(x, 0, argb, 0, 0, w),
                                       rastvert(x + width, 480, argb, 0, 0, w), rastvert(x, 480, argb, 0, 0, w)});
    }
    return stripes;
}

// Every path's frame and depths (runs 1..top) as run 0's, the one-pixel loop's.
template <size_t N>
void expectsamepaths(const std::vector<uint16_t> (&frames)[N], const std::vector<uint16_t> (&depths)[N], int top,
                     const char* name) {
    for (int run = 1; run <= top; run++) {
        EXPECT_TRUE(frames[run] == frames[0]) << name << ", run " << run;
        EXPECT_TRUE(depths[run] == depths[0]) << name << ", run " << run;
    }
}

// A 64x64 texture of random words.
std::vector<uint16_t> randomtexels(std::mt19937& rng) {
    std::vector<uint16_t> texels(64 * 64);
    for (uint16_t& t : texels) t = uint16_t(rng());
    return texels;
}

// The per-triangle shortcuts (the blend an opaque source makes a copy, the texture under full
// fog) give the whole pipeline's bytes, in the four-pixel and the one-pixel paths: opaque and
// translucent sources, a vertex alpha of 254, a key, and perspective triangles on both sides of
// the depth where the fog weight reaches 255 and across it.
TEST_F(RastTest, ShortcutsGiveTheWholePipelinesBytes) {
    struct Case {
        const char* name;
        uint32_t format;
        bool clearentry;  // one palette entry not opaque
        uint32_t alpha;   // the vertices' alpha
        bool blend, fog, chroma;
    };
    const Case cases[] = {
        {"565 blended", RAST_FMT_RGB565, false, 0xFF, true, false, false},
        {"565 blended, vertex alpha 254", RAST_FMT_RGB565, false, 0xFE, true, false, false},
        {"332 blended and fogged", RAST_FMT_RGB332, false, 0xFF, true, true, false},
        {"P8 opaque palette blended and fogged", RAST_FMT_P8, false, 0xFF, true, true, false},
        {"P8 one translucent entry blended and fogged", RAST_FMT_P8, true, 0xFF, true, true, false},
        {"1555 blended and fogged", RAST_FMT_ARGB1555, false, 0xFF, true, true, false},
        {"4444 fogged", RAST_FMT_ARGB4444, false, 0xFF, false, true, false},
        {"565 fogged", RAST_FMT_RGB565, false, 0xFF, false, true, false},
        {"P8 fogged and keyed", RAST_FMT_P8, false, 0xFF, false, true, true},
    };
    fogfullfrom24(0xFF4080C0);
    std::mt19937 rng(44);
    std::vector<uint16_t> texels = randomtexels(rng);
    texturecolour();
    RAST_dithermode(RAST_DITHER_4X4);
    RAST_depthbuffermode(RAST_DEPTH_W);
    RAST_depthfunction(RAST_CMP_LEQUAL);
    RAST_depthmask(1);
    // Trapezoids from w far at the top to w near at the bottom: beyond full fog, reaching it at
    // their near edge, across it, and in front of it.
    const float depths[][2] = {{300, 66}, {300, 64}, {300, 40}, {70, 62}, {1000, 1000}, {30, 5}};
    for (const Case& c : cases) {
        std::vector<uint32_t> palette(256);
        for (uint32_t& entry : palette) entry = 0xFF000000u | (rng() & 0xFFFFFF);
        if (c.clearentry) palette[77] &= 0x40FFFFFF;
        RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
        texture(0, c.format, 6, 6, texels);
        // Keyed texels point sampled, so that the key shows.
        RAST_texfiltermode(0, c.chroma ? RAST_POINT : RAST_BILINEAR, c.chroma ? RAST_POINT : RAST_BILINEAR);
        RAST_fogmode(c.fog ? RAST_FOG_TABLE : RAST_FOG_OFF);
        RAST_chromakeymode(c.chroma ? 1 : 0);
        RAST_chromakeyvalue(palette[5]);
        if (c.blend) RAST_blendfunction(RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ONE, RAST_BLEND_ZERO);
        else RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
        std::vector<uint16_t> frames[4];
        for (int run = 0; run < 4; run++) {
            rast_onepixel((run & 1) != 0);
            rast_shortcuts(run < 2);
            RAST_clear(0xFF608040, 0, 0xFFFF);
            float x = 3;
            for (const auto& d : depths) {
                const uint32_t argb = c.alpha << 24 | 0xF0E0D0;
                const uint32_t shade = c.alpha << 24 | 0x80FF40;
                draw({rastvert(x + 20, 10, argb, 0, 0, d[0]), rastvert(x + 80, 10, shade, 256, 0, d[0]),
                      rastvert(x + 97, 300, argb, 256, 256, d[1]), rastvert(x + 20, 10, argb, 0, 0, d[0]),
                      rastvert(x + 97, 300, argb, 256, 256, d[1]), rastvert(x + 1, 300, shade, 0, 256, d[1])});
                x += 105;
            }
            frames[run] = frame();
        }
        rast_onepixel(false);
        rast_shortcuts(true);
        for (int run = 1; run < 4; run++) EXPECT_TRUE(frames[run] == frames[0]) << c.name << ", run " << run;
    }
}

// Triangles that fog covers whole (every pixel the fog colour, eight pixels at a time where the
// processor allows) give the colour and depth of the whole pipeline and of the one-pixel loop: over
// nearer and farther occluders, by depth compare, bias (one that saturates), mask and dither, without
// a depth buffer, and with spans that end at the screen's right edge or within a few pixels.
TEST_F(RastTest, FullyFoggedTrianglesGiveTheWholePipelinesColourAndDepth) {
    struct Case {
        const char* name;
        uint32_t depthmode, function;
        int32_t bias;
        uint32_t mask, dither;
        bool drawsover;  // whether the fogged triangles cover the first layer anywhere
    } cases[] = {
        {"less or equal, dithered", RAST_DEPTH_W, RAST_CMP_LEQUAL, 0, 1, RAST_DITHER_4X4, true},
        {"less, biased, truncated", RAST_DEPTH_W, RAST_CMP_LESS, 300, 1, RAST_DITHER_OFF, true},
        {"greater, dithered", RAST_DEPTH_W, RAST_CMP_GREATER, 0, 1, RAST_DITHER_4X4, true},
        {"greater or equal, saturating bias", RAST_DEPTH_W, RAST_CMP_GEQUAL, 0x20000, 1, RAST_DITHER_4X4, true},
        {"not equal, negative bias, mask off", RAST_DEPTH_W, RAST_CMP_NOTEQUAL, -5000, 0, RAST_DITHER_OFF, true},
        {"never", RAST_DEPTH_W, RAST_CMP_NEVER, 0, 1, RAST_DITHER_4X4, false},
        {"no depth buffer", RAST_DEPTH_OFF, RAST_CMP_LEQUAL, 0, 1, RAST_DITHER_4X4, true},
    };
    fogfullfrom24(0xFF4488CC);
    std::mt19937 rng(91);
    std::vector<uint16_t> texels = randomtexels(rng);
    texture(0, RAST_FMT_RGB565, 6, 6, texels);
    RAST_texfiltermode(0, RAST_BILINEAR, RAST_BILINEAR);
    // Occluders from w = 40 to 400; fogged triangles from w = 70 to 900, small and large, some
    // reaching past the right edge, each vertex at its own depth.
    std::vector<RastVert> occluders, fogged;
    for (int i = 0; i < 12; i++) {
        const float x = float(rng() % 600), y = float(rng() % 440), w = float(40 + rng() % 360);
        const float size = float(20 + rng() % 120);
        occluders.insert(occluders.end(), {rastvert(x, y, 0xFF20C020, 0, 0, w), rastvert(x + size, y + 5, 0xFF20C020, 0, 0, w),
                                           rastvert(x + 10, y + size, 0xFF20C020, 0, 0, w)});
    }
    for (int i = 0; i < 50; i++) {
        const float cx = float(rng() % 660), cy = float(rng() % 480), size = float(3 + rng() % (i % 2 ? 20 : 200));
        for (int k = 0; k < 3; k++) {
            const float x = cx + size * (float(rng() % 200) / 100.0f - 1.0f), y = cy + size * (float(rng() % 200) / 100.0f - 1.0f);
            fogged.push_back(rastvert(x, y, 0xFFFFFFFF, float(rng() % 512), float(rng() % 512), float(70 + rng() % 830)));
        }
    }
    const uint16_t fogcolour = rgb565(0x44, 0x88, 0xCC);
    for (const Case& c : cases) {
        std::vector<uint16_t> frames[3], depths[3], below;
        for (int run = 0; run < 3; run++) {
            rast_onepixel(run == 0);
            rast_shortcuts(run != 1);
            // (The clear honours the depth mask.)
            RAST_depthbuffermode(RAST_DEPTH_W);
            RAST_depthfunction(RAST_CMP_LESS);
            RAST_depthmask(1);
            RAST_depthbias(0);
            RAST_clear(0xFF203040, 0, 0xFFFF);
            RAST_dithermode(c.dither);
            RAST_fogmode(RAST_FOG_OFF);
            vertexcolour();
            draw(occluders);
            below = frame();
            RAST_depthbuffermode(c.depthmode);
            RAST_depthfunction(c.function);
            RAST_depthbias(c.bias);
            RAST_depthmask(c.mask);
            RAST_fogmode(RAST_FOG_TABLE);
            texturecolour();
            draw(fogged);
            frames[run] = frame();
            depths[run] = depthsat(1, 1);
        }
        rast_onepixel(false);
        rast_shortcuts(true);
        RAST_depthbias(0);
        size_t changed = 0, fog = 0;
        for (size_t i = 0; i < below.size(); i++) {
            changed += frames[0][i] != below[i];
            fog += frames[0][i] == fogcolour;
        }
        EXPECT_EQ(changed > 2000, c.drawsover) << c.name << ": " << changed << " pixels drawn";
        if (c.dither == RAST_DITHER_OFF) {
            EXPECT_EQ(fog, changed) << c.name << ": every drawn pixel the fog colour";
        }
        for (int run = 1; run < 3; run++) {
            EXPECT_TRUE(frames[run] == frames[0]) << c.name << ", run " << run;
            EXPECT_TRUE(depths[run] == depths[0]) << c.name << ", run " << run;
        }
    }
}

// A P8 chain under a palette with a clear entry counts as opaque (its blend skipped) only when no
// texel of any of its levels is that entry; the padding after its small levels does not count. A
// 4x4 chain with levels 4x4, 2x2 and 1x1 (8-byte alignment pads the last two), entry 0 clear and the
// padding left 0; each case's 1x1 pixel draws the level the texture's size chooses, blended over a
// red background: a texel of entry 0 in the level drawn must show the blend.
TEST_F(RastTest, DecodedP8ChainIsOpaqueOnlyWithoutAClearTexelInAnyLevel) {
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; i++) palette[i] = 0xFF000000u | i * 0x010101u;
    palette[0] = 0x40102030u;
    RAST_downloadtable(RAST_TABLE_PALETTE, palette, 0, 255);
    texturecolour();
    RAST_blendfunction(RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ONE, RAST_BLEND_ZERO);
    RAST_texmipmapmode(0, RAST_MIPMAP_NEAREST, 0);
    RAST_texfiltermode(0, RAST_POINT, RAST_POINT);
    struct Case {
        const char* name;
        int32_t clearlevel;  // the level exponent holding one texel of entry 0, −1 none
        bool opaque;
    } cases[] = {{"no clear texel", -1, true}, {"clear texel in the 4x4 level", 2, false},
                 {"clear texel in the 2x2 level", 1, false}, {"clear texel in the 1x1 level", 0, false}};
    const RastTexInfo chain = {0, 2, 0, RAST_FMT_P8, nullptr};
    const uint32_t start = 256;
    for (const Case& c : cases) {
        for (int32_t e = 2; e >= 0; e--) {
            std::vector<uint8_t> texels(size_t(1) << (2 * e), uint8_t(200 + e));
            if (e == c.clearlevel) texels.back() = 0;
            RAST_downloadlevelpartial(0, start, e, 2, 0, RAST_FMT_P8, RAST_BOTH, texels.data(), 0, (1 << e) - 1);
        }
        RAST_texsource(0, start, RAST_BOTH, &chain);
        const uint32_t size = RAST_texmemrequired(RAST_BOTH, &chain);
        ASSERT_EQ(size, 32u) << "the two small levels padded to 8 bytes";
        const uint32_t* words = rast_decodedp8(0, start, size, nullptr);
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(rast_decodedopaque(words, RAST_BOTH, &chain), c.opaque) << c.name;
        // Each level drawn on its own pixel: the whole texture over 1, 2 and 4 pixels chooses 1x1,
        // 2x2 and 4x4, and the pixel of the level's last texel shows it.
        for (int32_t e = 0; e <= 2; e++) {
            std::vector<uint16_t> frames[2];
            for (int run = 0; run < 2; run++) {
                rast_shortcuts(run == 0);
                RAST_clear(0xFFFF0000u, 0, 0xFFFF);
                const float size = float(1 << e);
                quad(8, 8, 8 + size, 8 + size, 0xFFFFFFFF, 1, 0, 0, 256, 256);
                frames[run] = frame();
            }
            rast_shortcuts(true);
            EXPECT_TRUE(frames[0] == frames[1]) << c.name << ", level " << e;
            const uint16_t last = frames[0][size_t(8 + (1 << e) - 1) * 640 + size_t(8 + (1 << e) - 1)];
            const uint32_t grey = 200 + uint32_t(e);
            if (e == c.clearlevel)
                EXPECT_NE(last, rgb565(grey, grey, grey)) << c.name << ": the clear texel is blended";
            else
                EXPECT_EQ(last, rgb565(grey, grey, grey)) << c.name << ", level " << e;
        }
    }
}

// The alpha test in the four-pixel path drops the pixels the one-pixel loop drops, colour and depth
// alike: every compare function at references 0, 128 and 252, over texel alphas of every 4444 step
// times a vertex alpha ramp, keyed and blended, in the vertex-colour and the texture paths.
TEST_F(RastTest, AlphaTestInTheGroupPathDropsThePixelsOfTheOnePixelLoop) {
    std::vector<uint16_t> texels(64 * 64);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = uint16_t((i * 2654435761u) >> 7);  // mixed alphas
    texture(0, RAST_FMT_ARGB4444, 6, 6, texels);
    RAST_texfiltermode(0, RAST_POINT, RAST_POINT);
    RAST_chromakeyvalue(0xFF112233);
    RAST_blendfunction(RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ONE, RAST_BLEND_ZERO);
    RAST_depthbuffermode(RAST_DEPTH_W);
    RAST_depthfunction(RAST_CMP_LESS);
    RAST_depthmask(1);
    for (bool textured : {false, true})
        for (uint32_t function = RAST_CMP_NEVER; function <= RAST_CMP_GEQUAL; function++)
            for (uint32_t reference : {0u, 128u, 252u}) {
                if (textured) texturecolour();
                else vertexcolour();
                RAST_chromakeymode(textured ? 1 : 0);
                RAST_alphatestfunction(function);
                RAST_alphatestreference(reference);
                std::vector<uint16_t> frames[2], depths[2];
                for (int one = 0; one < 2; one++) {
                    rast_onepixel(one != 0);
                    RAST_clear(0xFF406080, 0, 0xFFFF);
                    // Alpha 0 on the left to 255 on the right, at two depths, the nearer drawn second.
                    for (float w : {40.0f, 10.0f})
                        draw({rastvert(3, 5, 0x00FFFFFF, 0, 0, w), rastvert(637, 5, 0xFFFFFFFF, 256, 0, w),
                              rastvert(637, 200, 0xFF80C0FF, 256, 256, w), rastvert(3, 5, 0x00FFFFFF, 0, 0, w),
                              rastvert(637, 200, 0xFF80C0FF, 256, 256, w), rastvert(3, 200, 0x0080C0FF, 0, 256, w)});
                    frames[one] = frame();
                    for (int y = 0; y < 210; y += 3)
                        for (int x = 0; x < 640; x++) depths[one].push_back(RAST_depthat(x, y));
                }
                rast_onepixel(false);
                EXPECT_TRUE(frames[0] == frames[1]) << textured << " function " << function << " ref " << reference;
                EXPECT_TRUE(depths[0] == depths[1]) << textured << " function " << function << " ref " << reference;
            }
    RAST_alphatestfunction(RAST_CMP_ALWAYS);
}

// A 256x256 chain with every level one solid 565 colour: level exponent e gets colours[8 - e].
constexpr uint16_t LEVELCOLOURS[9] = {0xF800, 0x07E0, 0x001F, 0xFFE0, 0x07FF, 0xF81F, 0x8410, 0x4208, 0xFFFF};

void mipchain(uint32_t unit, uint32_t evenodd, uint32_t start) {
    RastTexInfo info = {0, 8, 0, RAST_FMT_RGB565, nullptr};
    for (int e = 8; e >= 0; e--) {
        if (!(evenodd & ((e & 1) ? RAST_ODD : RAST_EVEN))) continue;
        std::vector<uint16_t> level(size_t(1) << (2 * e), LEVELCOLOURS[8 - e]);
        RAST_downloadlevelpartial(unit, start, e, 8, 0, RAST_FMT_RGB565, evenodd, level.data(), 0, (1 << e) - 1);
    }
    RAST_texsource(unit, start, evenodd, &info);
}

TEST_F(RastTest, MipLevelByDistance) {
    mipchain(0, RAST_BOTH, 0);
    texturecolour();
    RAST_texmipmapmode(0, RAST_MIPMAP_NEAREST, 0);
    // A quad of 256 >> k pixels showing the whole texture: 2^k texels per pixel, lambda k.
    for (int k = 0; k <= 8; k++) {
        float size = float(256 >> k);
        RAST_clear(0, 0, 0xFFFF);
        quad(0, 0, size, size, 0xFFFFFFFF);
        EXPECT_EQ(pixel(0, 0), LEVELCOLOURS[k]) << "lambda " << k;
    }
    // Perspective: a floor (x = 320 + 256 X / Z, y = 100 + 16384 / Z, X in -64..64, Z in 64..1024):
    // farther rows, higher on the screen, take smaller levels.
    auto corner = [](float X, float Z) {
        return rastvert(320 + 256 * X / Z, 100 + 16384 / Z, 0xFFFFFFFF, 2 * (X + 64), (Z - 64) * 256 / 960, Z);
    };
    RAST_clear(0, 0, 0xFFFF);
    draw({corner(-64, 1024), corner(64, 1024), corner(64, 64), corner(-64, 1024), corner(64, 64), corner(-64, 64)});
    int previous = 8, levels = 0;
    for (int y = 117; y < 356; y += 6) {
        int level = 0;
        while (level < 9 && LEVELCOLOURS[level] != pixel(320, y)) level++;
        ASSERT_LT(level, 9) << y;
        EXPECT_LE(level, previous) << "nearer rows take larger levels, row " << y;
        levels += level != previous;
        previous = level;
    }
    EXPECT_GE(levels, 4);
    // Mode 0 takes the largest level whatever the distance; the bias moves lambda.
    RAST_texmipmapmode(0, RAST_MIPMAP_OFF, 0);
    quad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(pixel(1, 1), LEVELCOLOURS[0]);
    RAST_texmipmapmode(0, RAST_MIPMAP_NEAREST, 0);
    RAST_texlodbias(0, 2.0f);
    quad(0, 0, 64, 64, 0xFFFFFFFF);
    EXPECT_EQ(pixel(1, 1), LEVELCOLOURS[4]);
}

TEST_F(RastTest, DetailAndSplitLevelCombines) {
    // Detail: unit 0 red 96 (local), unit 1 red 200 (other); out = local + other × detail with
    // detail = clamp((4 − lambda) × 2^5 / 255, 0, 1).
    std::vector<uint16_t> base(64 * 64, uint16_t(12 << 11)), grain(64 * 64, uint16_t(25 << 11));
    texture(0, RAST_FMT_RGB565, 6, 6, base);
    texture(1, RAST_FMT_RGB565, 6, 6, grain);
    texturecolour();
    RAST_texdetailcontrol(0, 4, 5, 1.0f);
    RAST_texcombine(0, RAST_FUNC_SCALE_OTHER_ADD_LOCAL, RAST_FACTOR_DETAIL, RAST_FUNC_LOCAL, 0, 0, 0);
    RAST_texcombine(1, RAST_FUNC_LOCAL, 0, RAST_FUNC_LOCAL, 0, 0, 0);
    struct Detail {
        float size;  // pixels for the 64 texels: lambda log2(64 / size)
        int lambda;
    } details[] = {{64, 0}, {32, 1}, {16, 2}, {8, 3}, {4, 4}, {2, 5}, {128, -1}};
    for (const Detail& d : details) {
        RAST_clear(0, 0, 0xFFFF);
        quad(0, 0, d.size, d.size, 0xFFFFFFFF);
        int factor = std::min(255, std::max(0, (4 - d.lambda) * 32));
        int red = std::min(255, 99 + ((206 * (factor + (factor >> 7))) >> 8));
        EXPECT_EQ(pixel(0, 0) >> 11, red >> 3) << "lambda " << d.lambda;
    }

    // Split levels: even levels on unit 0, odd on unit 1; unit 0 blends (other − local) × LOD
    // fraction + local, the fraction being the odd level's weight. Lambda 1.5 via a bias of 0.5:
    // levels 7 (odd, unit 1) and 6 (even, unit 0), half each.
    mipchain(0, RAST_EVEN, 0);
    mipchain(1, RAST_ODD, 0);
    for (uint32_t u = 0; u < 2; u++) {
        RAST_texmipmapmode(u, RAST_MIPMAP_NEAREST, 1);
        RAST_texlodbias(u, 0.5f);
    }
    RAST_texcombine(0, RAST_FUNC_BLEND_OTHER_LOCAL, RAST_FACTOR_LODFRACTION, RAST_FUNC_LOCAL, 0, 0, 0);
    RAST_clear(0, 0, 0xFFFF);
    quad(0, 0, 128, 128, 0xFFFFFFFF);  // 2 texels per pixel: lambda 1 + 0.5
    // Level 7 is green (0x07E0), level 6 blue (0x001F): half of each.
    uint16_t p = pixel(10, 10);
    EXPECT_EQ(p >> 11, 0);
    EXPECT_NEAR((p >> 5) & 63, 32, 1);
    EXPECT_NEAR(p & 31, 16, 1);
    // Mode 5: the even level on unit 1; factor 1 − LOD fraction. Lambda 1.25: level 7 weighs 3/4.
    mipchain(0, RAST_ODD, 0x40000);
    mipchain(1, RAST_EVEN, 0x40000);
    RAST_texlodbias(0, 0.25f);
    RAST_texlodbias(1, 0.25f);
    RAST_texcombine(0, RAST_FUNC_BLEND_OTHER_LOCAL, RAST_FACTOR_ONE + RAST_FACTOR_LODFRACTION, RAST_FUNC_LOCAL, 0, 0, 0);
    quad(0, 0, 128, 128, 0xFFFFFFFF);
    p = pixel(10, 10);
    EXPECT_NEAR((p >> 5) & 63, 47, 1);
    EXPECT_NEAR(p & 31, 8, 1);
}

// The widest pixel path the processor has: 3 sixteen pixels at a time (AVX-512), 2 eight (AVX2), 1
// four.
int widestpath() {
    if (!rast_wide(true)) return 1;
    return rast_wide16(true) ? 3 : 2;
}

// Runs draw once per pixel path from the widest (top, from widestpath) down: sixteen, eight and four
// at a time, then the one-pixel loop (run 3, 2, 1, 0), and leaves the default paths on.
void eachpath(int top, const std::function<void(int run)>& draw) {
    for (int run = top; run >= 0; run--) {
        rast_onepixel(run == 0);
        rast_wide(run >= 2);
        rast_wide16(run == 3);
        draw(run);
    }
    rast_onepixel(false);
    rast_wide(true);
    rast_wide16(true);
}

// Eight pixels at a time (on processors with AVX2) and four at a time give the bytes of the
// one-pixel loop: a ground plane in perspective from magnified to far minified, over random
// mipmapped chains, each format, filter, addressing and two-unit combine, white and tinted vertices,
// with and without dither; colour and depth.
TEST_F(RastTest, EightFourAndOnePixelPathsGiveTheSameBytes) {
    const int top = widestpath();
    std::mt19937 rng(71);
    std::vector<uint32_t> palette(256);
    for (uint32_t& entry : palette) entry = rng() | (rng() % 3 == 0 ? 0xFF000000u : 0);
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    // A chain of random texels, levels 2^large down to 1, both parities, at start of unit's memory.
    auto chain = [&rng](uint32_t unit, uint32_t format, int large, int aspect, uint32_t start) {
        RastTexInfo info = {0, large, aspect, format, nullptr};
        for (int e = large; e >= 0; e--) {
            int wlog = aspect >= 0 ? e : std::max(e + aspect, 0), hlog = aspect >= 0 ? std::max(e - aspect, 0) : e;
            std::vector<uint8_t> bytes(size_t(2) << (wlog + hlog));
            for (uint8_t& b : bytes) b = uint8_t(rng());
            RAST_downloadlevelpartial(unit, start, e, large, aspect, format, RAST_BOTH, bytes.data(), 0, (1 << hlog) - 1);
        }
        RAST_texsource(unit, start, RAST_BOTH, &info);
    };
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t filter, clamp, mipmap, mipblend;
        int combine;  // 0 unit 0 alone, 1 detail from unit 1, 2 split levels, 3 detail ending within a level,
                      // 4 unit 0 alone holding its odd levels
        float bias0 = 0.0f, bias1 = 0.0f;  // the units' LOD biases: where lambda crosses level bounds and 0
        uint32_t magfilter = 0;  // 1: point when magnified, bilinear when minified
        uint32_t format1 = 0;    // unit 1's format where it differs
        float turn = 0.0f;       // the texture turned on the ground (radians): spans cross texel rows
        bool blend = false;      // blended by the texture's alpha over the clear colour
    } cases[] = {
        {"565 bilinear mipmapped", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 0},
        {"565 bilinear one level", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_OFF, 0, 0},
        {"565 bilinear clamped", RAST_FMT_RGB565, RAST_BILINEAR, RAST_CLAMP, RAST_MIPMAP_NEAREST, 0, 0},
        {"565 point mipmapped", RAST_FMT_RGB565, RAST_POINT, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 0},
        {"565 point one level clamped", RAST_FMT_RGB565, RAST_POINT, RAST_CLAMP, RAST_MIPMAP_OFF, 0, 0},
        {"565 detail", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 1},
        {"P8 bilinear mipmapped", RAST_FMT_P8, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 0},
        {"P8 point clamped", RAST_FMT_P8, RAST_POINT, RAST_CLAMP, RAST_MIPMAP_NEAREST, 0, 0},
        {"P8 bilinear one level clamped", RAST_FMT_P8, RAST_BILINEAR, RAST_CLAMP, RAST_MIPMAP_OFF, 0, 0},
        {"P8 detail", RAST_FMT_P8, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 1},
        {"565 steep detail", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 3},
        {"565 split levels", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 1, 2},
        {"P8 point split levels", RAST_FMT_P8, RAST_POINT, RAST_WRAP, RAST_MIPMAP_NEAREST, 1, 2},
        {"565 odd levels", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 4},
        {"P8 point odd levels", RAST_FMT_P8, RAST_POINT, RAST_CLAMP, RAST_MIPMAP_NEAREST, 0, 4},
        {"4444 bilinear mipmapped", RAST_FMT_ARGB4444, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 0},
        {"565 detail, biased units", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 1, 0.37f, -1.61f},
        {"565 steep detail, biased units", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 3, -0.55f, 2.3f},
        {"P8 detail, biased units", RAST_FMT_P8, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 1, 1.2f, 0.81f},
        {"565 point when magnified", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 0, 0.3f, 0.0f, 1},
        {"565 detail, point when magnified", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 1, -0.8f, 1.1f, 1},
        {"565 one level, point when magnified", RAST_FMT_RGB565, RAST_BILINEAR, RAST_CLAMP, RAST_MIPMAP_OFF, 0, 0, 2.6f, 0.0f, 1},
        // One level on each unit: lambda only for the detail factor, unit 1 at fixed texel positions.
        {"P8 one level, 565 detail", RAST_FMT_P8, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_OFF, 0, 1, 0.0f, 0.0f, 0, RAST_FMT_RGB565},
        {"565 one level, P8 steep detail", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_OFF, 0, 3, 0.7f, 0.0f, 0, RAST_FMT_P8},
        {"P8 one level, 565 point detail", RAST_FMT_P8, RAST_POINT, RAST_CLAMP, RAST_MIPMAP_OFF, 0, 1, -1.3f, 0.0f, 0, RAST_FMT_RGB565},
        {"565 detail, turned", RAST_FMT_RGB565, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 1, 0.0f, 0.0f, 0, 0, 0.09f},
        {"565 bilinear clamped, turned", RAST_FMT_RGB565, RAST_BILINEAR, RAST_CLAMP, RAST_MIPMAP_NEAREST, 0, 0, 0.4f, 0.0f, 0, 0, -0.7f},
        // One level on each unit, clamped at the edges or wrapped past them, the texture turned.
        {"565 one level clamped, 565 detail", RAST_FMT_RGB565, RAST_BILINEAR, RAST_CLAMP, RAST_MIPMAP_OFF, 0, 1, 0.0f, 0.0f, 0, 0, 0.3f},
        {"P8 one level, P8 detail, turned, blended", RAST_FMT_P8, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_OFF, 0, 1, 0.4f, 0.0f, 0, 0, -0.5f, true},
        {"P8 detail, blended", RAST_FMT_P8, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_NEAREST, 0, 1, 0.0f, 0.0f, 0, 0, 0.0f, true},
        {"P8 one level, 565 detail, point when magnified", RAST_FMT_P8, RAST_BILINEAR, RAST_WRAP, RAST_MIPMAP_OFF, 0, 1, -0.4f, 0.0f, 1, RAST_FMT_RGB565},
    };
    uint8_t table[RAST_FOGENTRIES];
    RAST_foggenerateexp2(table, 0.01f);
    RAST_fogtable(table);
    RAST_fogmode(RAST_FOG_TABLE);
    RAST_depthbuffermode(RAST_DEPTH_W);
    RAST_depthfunction(RAST_CMP_LEQUAL);
    RAST_depthmask(1);
    for (const Case& c : cases) {
        // Every other case in a tinted vertex colour, undithered.
        const bool tinted = (&c - cases) % 2 == 1;
        const uint32_t colour = tinted ? 0xFFC0A060 : 0xFFFFFFFF;
        RAST_dithermode(tinted ? RAST_DITHER_OFF : RAST_DITHER_4X4);
        const int aspect = int(rng() % 3);
        chain(0, c.format, 8, aspect, 0);
        chain(1, c.format1 ? c.format1 : c.format, 6, 0, 0);
        if (c.combine == 4) {
            // Unit 0 holds the odd levels only (the bytes read as that chain): a pixel whose nearest
            // level is missing takes a neighbour.
            const RastTexInfo odd = {0, 8, aspect, c.format, nullptr};
            RAST_texsource(0, 0, RAST_ODD, &odd);
        }
        texturecolour();
        for (uint32_t u = 0; u < 2; u++) {
            RAST_texfiltermode(u, c.filter, c.magfilter ? RAST_POINT : c.filter);
            RAST_texclampmode(u, c.clamp, c.clamp);
            RAST_texmipmapmode(u, c.mipmap, c.mipblend);
            RAST_texlodbias(u, u ? c.bias1 : c.bias0);
        }
        if (c.combine == 1) {
            RAST_texdetailcontrol(0, 4, 5, 1.0f);
            RAST_texcombine(0, RAST_FUNC_SCALE_OTHER_ADD_LOCAL, RAST_FACTOR_DETAIL, RAST_FUNC_LOCAL, 0, 0, 0);
        } else if (c.combine == 3) {
            // Full detail at lambda 1, none from lambda 2: groups with the factor 0 at some pixels only.
            RAST_texdetailcontrol(0, 2, 8, 1.0f);
            RAST_texcombine(0, RAST_FUNC_SCALE_OTHER_ADD_LOCAL, RAST_FACTOR_DETAIL, RAST_FUNC_LOCAL, 0, 0, 0);
        } else if (c.combine == 2) {
            RAST_texcombine(0, RAST_FUNC_BLEND_OTHER_LOCAL, RAST_FACTOR_LODFRACTION, RAST_FUNC_LOCAL, 0, 0, 0);
        }
        // The ground from w = 2 at the bottom to w = 150 near the horizon, texture coordinates past
        // the texture on every side, in cells of varying sizes; unit 1 on its own scale.
        std::vector<RastVert> ground;
        const float cosine = std::cos(c.turn), sine = std::sin(c.turn);
        auto at = [colour, cosine, sine](float gx, float gz, float scale) {
            RastVert v = rastvert(320.0f + 300.0f * gx / gz, 150.0f + 1900.0f / gz, colour,
                                  (gx * cosine - gz * sine) * scale, (gx * sine + gz * cosine) * scale, gz);
            v.s1 = v.s * 5.0f;
            v.t1 = v.t * 5.0f;
            return v;
        };
        for (int i = 0; i < 6; i++)
            for (int j = 0; j < 7; j++) {
                float z0 = 2.0f * std::pow(75.0f, j / 7.0f), z1 = 2.0f * std::pow(75.0f, (j + 1) / 7.0f);
                float x0 = -30.0f + 10.0f * i, x1 = x0 + 10.0f, scale = 3.0f + float(rng() % 40);
                RastVert a = at(x0, z0, scale), b = at(x1, z0, scale), d = at(x1, z1, scale), e = at(x0, z1, scale);
                ground.insert(ground.end(), {a, b, d, a, d, e});
            }
        // Runs: the one-pixel loop, four at a time, eight at a time.
        std::vector<uint16_t> frames[4], depths[4];
        if (c.blend) RAST_blendfunction(RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ONE, RAST_BLEND_ZERO);
        eachpath(top, [&](int run) {
            RAST_clear(0xFF203040, 0, 0xFFFF);
            draw(ground);
            frames[run] = frame();
            depths[run] = depthsat(3, 2);
        });
        size_t drawn = 0;
        for (uint16_t pixel : frames[0]) drawn += pixel != frames[0][0];
        EXPECT_GT(drawn, size_t(100000)) << c.name;
        expectsamepaths(frames, depths, top, c.name);
        RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
    }
    RAST_texcombine(0, RAST_FUNC_LOCAL, 0, RAST_FUNC_LOCAL, 0, 0, 0);
}

// The colour stage eight pixels at a time gives the bytes of four at a time and of the one-pixel
// loop: textures with translucent texels under varying (Gouraud) and flat vertex colours, keyed,
// alpha-tested, blended over what lies below, fogged, with and without depth writes and dither.
TEST_F(RastTest, EightFourAndOnePixelColourStagesGiveTheSameBytes) {
    const int top = widestpath();
    std::mt19937 rng(43);
    std::vector<uint32_t> palette(256);
    for (uint32_t& entry : palette) entry = rng() | (rng() % 3 == 0 ? 0xFF000000u : 0);
    palette[7] = 0x80FF00FF;  // the key's colour, translucent
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    uint8_t table[RAST_FOGENTRIES];
    RAST_foggenerateexp2(table, 0.02f);
    RAST_fogtable(table);
    RAST_fogcolor(0xFF90A0B0);
    RAST_chromakeyvalue(0x00FF00FF);
    RAST_depthbuffermode(RAST_DEPTH_W);
    RAST_depthfunction(RAST_CMP_LEQUAL);
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t source, dest;  // blend factors
        uint32_t alphafunction, alpharef;
        bool key, gouraud, fog, depthwrite, dither;
    } cases[] = {
        {"P8 blended", RAST_FMT_P8, RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, false, false, false, false, true},
        {"P8 blended, Gouraud", RAST_FMT_P8, RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, false, true, false, true, true},
        {"P8 alpha tested, blended, depth written", RAST_FMT_P8, RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_GREATER, 20, false, false, false, true, true},
        {"P8 alpha tested, Gouraud, fogged", RAST_FMT_P8, RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_CMP_GEQUAL, 128, false, true, true, true, false},
        {"P8 keyed, Gouraud, blended, fogged", RAST_FMT_P8, RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, true, true, true, false, true},
        {"P8 keyed, alpha less, one minus source over zero", RAST_FMT_P8, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ZERO, RAST_CMP_LESS, 200, true, false, false, true, false},
        {"P8 keyed, alpha equal", RAST_FMT_P8, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ZERO, RAST_CMP_EQUAL, 255, true, false, false, true, true},
        {"P8 alpha not equal", RAST_FMT_P8, RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_CMP_NOTEQUAL, 255, false, true, false, true, true},
        {"4444 blended source alpha over source alpha", RAST_FMT_ARGB4444, RAST_BLEND_SRCALPHA, RAST_BLEND_SRCALPHA, RAST_CMP_LEQUAL, 170, false, true, true, false, true},
        {"4444 zero over one minus source, alpha greater", RAST_FMT_ARGB4444, RAST_BLEND_ZERO, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_GREATER, 40, false, false, false, true, false},
        {"565 Gouraud, blended, never passes", RAST_FMT_RGB565, RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_NEVER, 0, false, true, false, true, true},
        {"565 keyed, Gouraud, opaque blend", RAST_FMT_RGB565, RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        // A 64 x 64 texture of random texels; the key's colour on a fifth of a P8 texture's.
        const bool p8 = c.format == RAST_FMT_P8;
        std::vector<uint16_t> texels(64 * 64);
        for (uint16_t& t : texels) t = uint16_t(p8 ? (rng() % 5 == 0 ? 7 : rng() & 255) : rng());
        if (c.format == RAST_FMT_RGB565)
            for (size_t i = 0; i < texels.size(); i += 3) texels[i] = rgb565(255, 0, 255);
        texture(0, c.format, 6, 6, texels);
        RAST_texfiltermode(0, RAST_BILINEAR, RAST_BILINEAR);
        RAST_texclampmode(0, RAST_WRAP, RAST_WRAP);
        RAST_texmipmapmode(0, RAST_MIPMAP_OFF, 0);
        // Bilinear texels between a keyed one and others are never the key: point sampled for keys.
        if (c.key) RAST_texfiltermode(0, RAST_POINT, RAST_POINT);
        // Triangles of random sizes and depths over a background, colours random per vertex or per
        // triangle, some spans ending within groups of four.
        std::vector<RastVert> triangles;
        for (int i = 0; i < 60; i++) {
            const float cx = float(rng() % 640), cy = float(rng() % 480), size = float(8 + rng() % 300);
            const uint32_t flat = uint32_t(rng()) | (rng() % 2 ? 0xFF000000u : 0);
            for (int k = 0; k < 3; k++) {
                const uint32_t argb = c.gouraud ? uint32_t(rng()) : flat;
                const float x = cx + size * (float(rng() % 200) / 100.0f - 1.0f), y = cy + size * (float(rng() % 200) / 100.0f - 1.0f);
                triangles.push_back(rastvert(x, y, argb, float(rng() % 1024), float(rng() % 1024), 1.0f + float(rng() % 300)));
            }
        }
        std::vector<uint16_t> frames[4], depths[4], below;
        const uint32_t seed = uint32_t(rng());
        eachpath(top, [&](int run) {
            std::mt19937 bands(seed);
            RAST_clear(0xFF406080, 0, 0xFFFF);
            RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_alphatestfunction(RAST_CMP_ALWAYS);
            RAST_chromakeymode(0);
            RAST_fogmode(RAST_FOG_OFF);
            RAST_depthmask(1);
            RAST_dithermode(RAST_DITHER_4X4);
            vertexcolour();
            // The background: bands of colours for the blend to read.
            for (int band = 0; band < 12; band++)
                quad(0, float(40 * band), 640, float(40 * band + 40), 0xFF000000u | uint32_t(bands()), 500.0f);
            below = frame();
            texturecolour();
            RAST_blendfunction(c.source, c.dest, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_alphatestfunction(c.alphafunction);
            RAST_alphatestreference(c.alpharef);
            RAST_chromakeymode(c.key ? 1 : 0);
            RAST_fogmode(c.fog ? RAST_FOG_TABLE : RAST_FOG_OFF);
            RAST_depthmask(c.depthwrite ? 1 : 0);
            RAST_dithermode(c.dither ? RAST_DITHER_4X4 : RAST_DITHER_OFF);
            draw(triangles);
            frames[run] = frame();
            depths[run] = depthsat(2, 1);
        });
        const size_t drawn = differing(frames[0], below);
        EXPECT_EQ(drawn > 20000, c.alphafunction != RAST_CMP_NEVER) << c.name << ": " << drawn << " pixels drawn";
        expectsamepaths(frames, depths, top, c.name);
    }
    RAST_chromakeymode(0);
    RAST_alphatestfunction(RAST_CMP_ALWAYS);
    RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
}

// Spans of every length from 1 to 40 pixels, starting at each x & 3 and ending at the row's right
// edge or up to three pixels before it, go through the colour stage sixteen, eight and four at a time
// with the bytes of the one-pixel loop, colour and depth: translucent texels under Gouraud or flat
// colours, over stripes nearer than part of each span that the depth test cuts out, blended,
// alpha-tested, keyed, fogged, with and without depth writes and dither. The lengths end a run of
// sixteen at each of its lanes, and the stripes leave groups of a sixteen with nothing to draw.
TEST_F(RastTest, SixteenEightAndFourPixelStagesKeepTheBytesAtEverySpanEnd) {
    const int top = widestpath();
    std::mt19937 rng(91);
    std::vector<uint32_t> palette(256);
    for (uint32_t& entry : palette) entry = rng() | (rng() % 3 == 0 ? 0xFF000000u : 0);
    palette[7] = 0x80FF00FF;  // the key's colour
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    std::vector<uint16_t> texels(32 * 32);
    for (uint16_t& t : texels) t = uint16_t(rng() % 6 == 0 ? 7 : rng() & 255);
    uint8_t table[RAST_FOGENTRIES];
    RAST_foggenerateexp2(table, 0.03f);
    RAST_fogtable(table);
    RAST_fogcolor(0xFF90A0B0);
    RAST_chromakeyvalue(0x00FF00FF);
    struct Case {
        const char* name;
        uint32_t source, dest;  // blend factors
        uint32_t alphafunction, alpharef;
        bool key, fog, depthwrite, dither, flat;
    } cases[] = {
        {"blended, dithered", RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, false, false, true, true, false},
        {"alpha greater, depth written, truncated", RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_CMP_GREATER, 90, false, false, true, false, false},
        {"keyed, fogged, blended, flat tint", RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, true, true, false, true, true},
        {"alpha at most 200, blended, fogged", RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_LEQUAL, 200, false, true, true, true, false},
        {"opaque, fogged, flat white", RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_CMP_ALWAYS, 0, false, true, true, true, true},
    };
    // Row r: a span of 1 + r % 40 pixels from one of twelve starts, w rising from 20 to 60 along it.
    std::vector<RastVert> spans, stripes;
    for (int r = 0; r < 480; r++) {
        const int length = 1 + r % 40, kind = r / 40;
        const int starts[12] = {0, 1, 2, 3, 5, 18, 251, 333, 640 - length, 639 - length, 638 - length, 637 - length};
        const float x0 = float(starts[kind]), x1 = x0 + float(length), y0 = float(r), y1 = y0 + 1.0f;
        uint32_t corner[4];
        for (uint32_t& c : corner) c = uint32_t(rng()) | 0x80000000u;
        const float s = float(rng() % 200), t = float(rng() % 200), ds = float(length) * 4.0f;
        const RastVert a = rastvert(x0, y0, corner[0], s, t, 20), b = rastvert(x1, y0, corner[1], s + ds, t, 60);
        const RastVert c = rastvert(x1, y1, corner[2], s + ds, t + 4, 60), d = rastvert(x0, y1, corner[3], s, t + 4, 20);
        spans.insert(spans.end(), {a, b, c, a, c, d});
    }
    // Stripes at w = 35, two to nine pixels wide, over the whole height.
    stripes = stripesat(rng, 40, 2, 9, 35);
    RAST_depthbuffermode(RAST_DEPTH_W);
    RAST_depthfunction(RAST_CMP_LEQUAL);
    for (const Case& c : cases) {
        std::vector<RastVert> drawn = spans;
        const uint32_t flat = (&c - cases) % 2 ? 0xC0A06080u : 0xFFFFFFFFu;
        if (c.flat)
            for (RastVert& v : drawn) v.argb = flat;
        std::vector<uint16_t> frames[4], depths[4], below;
        eachpath(top, [&](int run) {
            RAST_clear(0xFF406080, 0, 0xFFFF);
            RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_alphatestfunction(RAST_CMP_ALWAYS);
            RAST_chromakeymode(0);
            RAST_fogmode(RAST_FOG_OFF);
            RAST_depthmask(1);
            RAST_dithermode(RAST_DITHER_OFF);
            vertexcolour();
            // Bands of colours for the blend to read, far behind everything.
            for (int band = 0; band < 24; band++)
                quad(0, float(20 * band), 640, float(20 * band + 20), 0xFF000000u | uint32_t(band * 0x0A1B2C), 500.0f);
            draw(stripes);
            below = frame();
            texture(0, RAST_FMT_P8, 5, 5, texels);
            RAST_texfiltermode(0, c.key ? RAST_POINT : RAST_BILINEAR, c.key ? RAST_POINT : RAST_BILINEAR);
            RAST_texclampmode(0, RAST_WRAP, RAST_WRAP);
            RAST_texmipmapmode(0, RAST_MIPMAP_OFF, 0);
            texturecolour();
            RAST_blendfunction(c.source, c.dest, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_alphatestfunction(c.alphafunction);
            RAST_alphatestreference(c.alpharef);
            RAST_chromakeymode(c.key ? 1 : 0);
            RAST_fogmode(c.fog ? RAST_FOG_TABLE : RAST_FOG_OFF);
            RAST_depthmask(c.depthwrite ? 1 : 0);
            RAST_dithermode(c.dither ? RAST_DITHER_4X4 : RAST_DITHER_OFF);
            draw(drawn);
            frames[run] = frame();
            depths[run] = depthsat(1, 1);
        });
        // Most of the spans' pixels drawn, and some cut out by the stripes.
        const size_t changed = differing(frames[0], below);
        EXPECT_GT(changed, size_t(4000)) << c.name;
        EXPECT_LT(changed, size_t(480 * 41 / 2 - 100)) << c.name;
        expectsamepaths(frames, depths, top, c.name);
    }
    RAST_chromakeymode(0);
    RAST_fogmode(RAST_FOG_OFF);
    RAST_alphatestfunction(RAST_CMP_ALWAYS);
    RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
}

// The W buffer's test of every function, with biases nearer, farther and saturating, and with depth
// writes off, gives every path's bytes: textured rows redrawn over their own depths (where equal and
// not equal split), behind and in front of stripes, of every length to past a chunk, so that rows end
// at each lane of a sixteen, at the left and right edges and with an odd last group.
TEST_F(RastTest, EveryDepthFunctionAndBiasGivesTheSameBytesOnEveryPath) {
    const int top = widestpath();
    std::mt19937 rng(113);
    const std::vector<uint16_t> texels = randomtexels(rng);
    struct Case {
        const char* name;
        uint32_t function;
        int32_t bias;
        uint32_t mask;
        bool draws;  // whether the second pass draws anywhere
    } cases[] = {
        {"less or equal", RAST_CMP_LEQUAL, 0, 1, true},
        {"less, biased nearer", RAST_CMP_LESS, -3, 1, true},
        {"less, unbiased", RAST_CMP_LESS, 0, 1, false},
        {"equal, mask off", RAST_CMP_EQUAL, 0, 0, true},
        {"not equal, biased farther", RAST_CMP_NOTEQUAL, 40, 1, true},
        {"greater, biased farther", RAST_CMP_GREATER, 300, 1, true},
        {"greater or equal, saturating bias", RAST_CMP_GEQUAL, 0x20000, 1, true},
        {"always, saturating negative bias", RAST_CMP_ALWAYS, -0x20000, 1, true},
        {"never", RAST_CMP_NEVER, 0, 1, false},
    };
    // Row r: 1 + r % 80 pixels from one of six starts, w rising from 20 to 60 along it.
    std::vector<RastVert> rows;
    for (int r = 0; r < 480; r++) {
        const int length = 1 + r % 80;
        const int starts[6] = {0, 1, 3, 250, 640 - length, 637 - length};
        const float x0 = float(starts[r / 80]), x1 = x0 + float(length), y0 = float(r), y1 = y0 + 1.0f;
        const float s = float(rng() % 200), t = float(rng() % 200), ds = float(length) * 3.0f;
        rows.insert(rows.end(), {rastvert(x0, y0, 0xFFFFFFFF, s, t, 20), rastvert(x1, y0, 0xFFFFFFFF, s + ds, t, 60),
                                 rastvert(x1, y1, 0xFFFFFFFF, s + ds, t + 3, 60), rastvert(x0, y0, 0xFFFFFFFF, s, t, 20),
                                 rastvert(x1, y1, 0xFFFFFFFF, s + ds, t + 3, 60), rastvert(x0, y1, 0xFFFFFFFF, s, t + 3, 20)});
    }
    // Stripes at w = 35, one to nine pixels wide, over the whole height.
    const std::vector<RastVert> stripes = stripesat(rng, 40, 1, 9, 35);
    RAST_depthbuffermode(RAST_DEPTH_W);
    for (const Case& c : cases) {
        std::vector<uint16_t> frames[4], depths[4], below;
        eachpath(top, [&](int run) {
            RAST_depthfunction(RAST_CMP_LEQUAL);
            RAST_depthbias(0);
            RAST_depthmask(1);
            RAST_clear(0xFF406080, 0, 0xFFFF);
            // The rows' own depths first, in one colour, then the stripes over them.
            vertexcolour();
            std::vector<RastVert> plain = rows;
            for (RastVert& v : plain) v.argb = 0xFF8040C0u;
            draw(plain);
            draw(stripes);
            below = frame();
            texture(0, RAST_FMT_RGB565, 6, 6, texels);
            RAST_texfiltermode(0, RAST_BILINEAR, RAST_BILINEAR);
            texturecolour();
            RAST_depthfunction(c.function);
            RAST_depthbias(c.bias);
            RAST_depthmask(c.mask);
            draw(rows);
            frames[run] = frame();
            depths[run] = depthsat(1, 1);
        });
        const size_t changed = differing(frames[0], below);
        EXPECT_EQ(changed > 2000, c.draws) << c.name << ": " << changed << " pixels drawn";
        expectsamepaths(frames, depths, top, c.name);
    }
    RAST_depthbias(0);
    RAST_depthmask(1);
    RAST_depthfunction(RAST_CMP_LESS);
}

// Small textured triangles on the W buffer (the player models: rows of a few pixels, taken eight at
// a time as one chunk's pairs of groups) and some wider ones (rows of up to a chunk and past it) give
// the bytes of four at a time and of the one-pixel loop, colour and depth: texels of words and of
// 565, white, flat and Gouraud vertex colours, opaque, blended, fogged, keyed and alpha-tested,
// behind and in front of occluders, and rows that end within eight pixels of the right edge, at the
// left edge and on the last row.
TEST_F(RastTest, EightFourAndOnePixelShortSpansGiveTheSameBytes) {
    const int top = widestpath();
    std::mt19937 rng(83);
    std::vector<uint32_t> palette(256);
    for (uint32_t& entry : palette) entry = rng() | (rng() % 4 == 0 ? 0xFF000000u : 0);
    palette[7] = 0x80FF00FF;  // the key's colour
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    uint8_t table[RAST_FOGENTRIES];
    RAST_foggenerateexp2(table, 0.01f);
    RAST_fogtable(table);
    RAST_fogcolor(0xFF90A0B0);
    RAST_chromakeyvalue(0x00FF00FF);
    struct Case {
        const char* name;
        uint32_t format;
        uint32_t source, dest;  // blend factors
        uint32_t alphafunction, depthfunction;
        bool key, fog, depthwrite, dither;
    } cases[] = {
        {"P8 opaque, dithered", RAST_FMT_P8, RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_CMP_ALWAYS, RAST_CMP_LEQUAL, false, false, true, true},
        {"P8 blended, fogged", RAST_FMT_P8, RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, RAST_CMP_LESS, false, true, true, true},
        {"P8 keyed, alpha tested, truncated", RAST_FMT_P8, RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_CMP_GREATER, RAST_CMP_LEQUAL, true, false, true, false},
        {"P8 opaque, fogged, depth not written", RAST_FMT_P8, RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_CMP_ALWAYS, RAST_CMP_LEQUAL, false, true, false, true},
        {"565 opaque", RAST_FMT_RGB565, RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_CMP_ALWAYS, RAST_CMP_LEQUAL, false, false, true, true},
        {"565 blended, truncated", RAST_FMT_RGB565, RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, RAST_CMP_LEQUAL, false, false, true, false},
    };
    // Occluders at w 60 to 200; the small triangles from w 20 to 400, a quarter of them near an edge.
    std::vector<RastVert> occluders, triangles;
    for (int i = 0; i < 20; i++) {
        const float x = float(rng() % 600), y = float(rng() % 440), w = float(60 + rng() % 140), size = float(20 + rng() % 80);
        const uint32_t argb = 0xFF000000u | uint32_t(rng());
        occluders.insert(occluders.end(), {rastvert(x, y, argb, 0, 0, w), rastvert(x + size, y + 3, argb, 0, 0, w),
                                           rastvert(x + 6, y + size, argb, 0, 0, w)});
    }
    for (int i = 0; i < 1500; i++) {
        float cx = float(rng() % 640), cy = float(rng() % 480);
        if (i % 4 == 1) cx = 626.0f + float(rng() % 14);
        if (i % 8 == 2) cx = float(rng() % 6);
        if (i % 8 == 3) cy = 474.0f + float(rng() % 6);
        const float size = i % 6 == 5 ? float(8 + rng() % 40) : 1.0f + float(rng() % 80) / 10.0f, w = float(20 + rng() % 380);
        const uint32_t flat = i % 3 == 0 ? 0xFFFFFFFFu : uint32_t(rng()) | 0x80000000u;
        for (int k = 0; k < 3; k++) {
            const uint32_t argb = i % 3 == 2 ? uint32_t(rng()) : flat;
            const float x = cx + size * (float(rng() % 200) / 100.0f - 1.0f), y = cy + size * (float(rng() % 200) / 100.0f - 1.0f);
            triangles.push_back(rastvert(x, y, argb, float(rng() % 512), float(rng() % 512), w * (0.9f + float(k) * 0.1f)));
        }
    }
    for (const Case& c : cases) {
        const bool p8 = c.format == RAST_FMT_P8;
        std::vector<uint16_t> texels(32 * 32);
        for (uint16_t& t : texels) t = uint16_t(p8 ? (rng() % 6 == 0 ? 7 : rng() & 255) : rng());
        texture(0, c.format, 5, 5, texels);
        RAST_texfiltermode(0, c.key ? RAST_POINT : RAST_BILINEAR, c.key ? RAST_POINT : RAST_BILINEAR);
        RAST_texclampmode(0, RAST_WRAP, RAST_WRAP);
        RAST_texmipmapmode(0, RAST_MIPMAP_OFF, 0);
        std::vector<uint16_t> frames[4], depths[4], below;
        eachpath(top, [&](int run) {
            RAST_depthmask(1);  // the clear writes the depth buffer only with the mask on
            RAST_clear(0xFF406080, 0, 0xFFFF);
            RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_alphatestfunction(RAST_CMP_ALWAYS);
            RAST_chromakeymode(0);
            RAST_fogmode(RAST_FOG_OFF);
            RAST_depthbuffermode(RAST_DEPTH_W);
            RAST_depthfunction(RAST_CMP_LESS);
            RAST_dithermode(RAST_DITHER_4X4);
            vertexcolour();
            draw(occluders);
            below = frame();
            texturecolour();
            RAST_blendfunction(c.source, c.dest, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_alphatestfunction(c.alphafunction);
            RAST_alphatestreference(90);
            RAST_chromakeymode(c.key ? 1 : 0);
            RAST_fogmode(c.fog ? RAST_FOG_TABLE : RAST_FOG_OFF);
            RAST_depthfunction(c.depthfunction);
            RAST_depthmask(c.depthwrite ? 1 : 0);
            RAST_dithermode(c.dither ? RAST_DITHER_4X4 : RAST_DITHER_OFF);
            draw(triangles);
            frames[run] = frame();
            depths[run] = depthsat(1, 1);
        });
        const size_t drawn = differing(frames[0], below);
        EXPECT_GT(drawn, size_t(4000)) << c.name;
        expectsamepaths(frames, depths, top, c.name);
    }
    RAST_chromakeymode(0);
    RAST_alphatestfunction(RAST_CMP_ALWAYS);
    RAST_fogmode(RAST_FOG_OFF);
    RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
}

// Untextured triangles of one colour on the W buffer (the players' shadows: one depth over the whole
// triangle) eight pixels at a time give the bytes of four at a time and of the one-pixel loop, colour
// and depth: blended over what lies below by each factor pair or opaque, keyed on the vertex colour
// or the constant, alpha-tested, by depth compare, bias, mask and dither, over nearer and farther
// occluders, with spans that end at the screen's right edge or within a few pixels of it; a fifth of
// the triangles shaded per vertex go the group way beside them.
TEST_F(RastTest, EightFourAndOnePixelFlatSpansGiveTheSameBytes) {
    const int top = widestpath();
    std::mt19937 rng(57);
    constexpr uint32_t KEY = 0x00306090;
    struct Case {
        const char* name;
        uint32_t source, dest;  // blend factors
        uint32_t alphafunction, alpharef;
        uint32_t keyother;  // RAST_OTHER_VERTEX or RAST_OTHER_CONSTANT with the key on, or 99: no key
        uint32_t depthfunction;
        int32_t bias;
        uint32_t mask, dither;
        bool onedepth;  // each triangle at one w (as the shadows), or each vertex at its own
    } cases[] = {
        {"shadows: source alpha over one minus, dithered", RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_GEQUAL, 0, 99, RAST_CMP_LESS, 0, 1, RAST_DITHER_4X4, true},
        {"blended in perspective, truncated", RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, 99, RAST_CMP_LEQUAL, 0, 1, RAST_DITHER_OFF, false},
        {"blended, keyed on the vertex colour", RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, RAST_OTHER_VERTEX, RAST_CMP_LEQUAL, 0, 1, RAST_DITHER_4X4, true},
        {"blended, key against the constant", RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, RAST_OTHER_CONSTANT, RAST_CMP_LEQUAL, 0, 1, RAST_DITHER_4X4, false},
        {"one minus source over zero, alpha greater, biased", RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ZERO, RAST_CMP_GREATER, 100, 99, RAST_CMP_LESS, 700, 1, RAST_DITHER_4X4, false},
        {"zero over one minus source, mask off", RAST_BLEND_ZERO, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, 99, RAST_CMP_GREATER, 0, 0, RAST_DITHER_OFF, true},
        {"source alpha over zero, saturating bias", RAST_BLEND_SRCALPHA, RAST_BLEND_ZERO, RAST_CMP_ALWAYS, 0, 99, RAST_CMP_GEQUAL, 0x20000, 1, RAST_DITHER_4X4, false},
        {"opaque, not equal, negative bias", RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_CMP_ALWAYS, 0, 99, RAST_CMP_NOTEQUAL, -5000, 1, RAST_DITHER_4X4, false},
        {"opaque, alpha less, keyed, one depth", RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_CMP_LESS, 200, RAST_OTHER_VERTEX, RAST_CMP_LEQUAL, 0, 1, RAST_DITHER_OFF, true},
        {"blended, never passes", RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_CMP_ALWAYS, 0, 99, RAST_CMP_NEVER, 0, 1, RAST_DITHER_4X4, true},
    };
    // Occluders from w = 40 to 400 over shaded bands at w = 500; the triangles from w = 30 to 900,
    // small and large, some reaching past the right edge.
    std::vector<RastVert> background, occluders, triangles;
    for (int band = 0; band < 12; band++) {
        // Shaded per vertex: every destination colour below the blend.
        uint32_t argb[4];
        for (uint32_t& corner : argb) corner = 0xFF000000u | uint32_t(rng());
        const float y0 = float(40 * band), y1 = y0 + 40.0f;
        background.insert(background.end(), {rastvert(0, y0, argb[0], 0, 0, 500), rastvert(640, y0, argb[1], 0, 0, 500),
                                             rastvert(640, y1, argb[2], 0, 0, 500), rastvert(0, y0, argb[0], 0, 0, 500),
                                             rastvert(640, y1, argb[2], 0, 0, 500), rastvert(0, y1, argb[3], 0, 0, 500)});
    }
    for (int i = 0; i < 14; i++) {
        const float x = float(rng() % 600), y = float(rng() % 440), w = float(40 + rng() % 360);
        const float size = float(20 + rng() % 120);
        const uint32_t argb = 0xFF000000u | uint32_t(rng());
        occluders.insert(occluders.end(), {rastvert(x, y, argb, 0, 0, w), rastvert(x + size, y + 5, argb, 0, 0, w),
                                           rastvert(x + 10, y + size, argb, 0, 0, w)});
    }
    for (int i = 0; i < 90; i++) {
        // Near the right edge for a third of them.
        const float cx = i % 3 == 0 ? float(600 + rng() % 60) : float(rng() % 640), cy = float(rng() % 480);
        const float size = float(3 + rng() % (i % 2 ? 24 : 220));
        const uint32_t flat = i % 7 == 0 ? 0xFF000000u | KEY : uint32_t(rng());
        const float w = float(30 + rng() % 870);
        for (int k = 0; k < 3; k++) {
            const uint32_t argb = i % 5 == 4 ? uint32_t(rng()) : flat;
            const float x = cx + size * (float(rng() % 200) / 100.0f - 1.0f), y = cy + size * (float(rng() % 200) / 100.0f - 1.0f);
            triangles.push_back(rastvert(x, y, argb, 0, 0, w));
        }
    }
    std::vector<RastVert> perspective = triangles;
    for (RastVert& v : perspective) {
        const RastVert moved = rastvert(v.x, v.y, v.argb, 0, 0, float(30 + rng() % 870));
        v.q = moved.q;
    }
    for (const Case& c : cases) {
        std::vector<uint16_t> frames[4], depths[4], below;
        eachpath(top, [&](int run) {
            vertexcolour();
            RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_alphatestfunction(RAST_CMP_ALWAYS);
            RAST_chromakeymode(0);
            RAST_depthbuffermode(RAST_DEPTH_W);
            RAST_depthfunction(RAST_CMP_LESS);
            RAST_depthmask(1);
            RAST_depthbias(0);
            RAST_dithermode(RAST_DITHER_4X4);
            RAST_clear(0xFF203040, 0, 0xFFFF);
            draw(background);
            draw(occluders);
            below = frame();
            RAST_colorcombine(RAST_FUNC_LOCAL, 0, RAST_LOCAL_VERTEX, c.keyother == RAST_OTHER_VERTEX ? RAST_OTHER_VERTEX : RAST_OTHER_CONSTANT, 0);
            RAST_constantcolor(0xFF000000u | (KEY ^ 0x10));
            RAST_chromakeyvalue(KEY);
            RAST_chromakeymode(c.keyother != 99 ? 1 : 0);
            RAST_blendfunction(c.source, c.dest, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_alphatestfunction(c.alphafunction);
            RAST_alphatestreference(c.alpharef);
            RAST_depthfunction(c.depthfunction);
            RAST_depthbias(c.bias);
            RAST_depthmask(c.mask);
            RAST_dithermode(c.dither);
            draw(c.onedepth ? triangles : perspective);
            frames[run] = frame();
            depths[run] = depthsat(1, 1);
        });
        const size_t drawn = differing(frames[0], below);
        EXPECT_EQ(drawn > 20000, c.depthfunction != RAST_CMP_NEVER) << c.name << ": " << drawn << " pixels drawn";
        expectsamepaths(frames, depths, top, c.name);
    }
    RAST_chromakeymode(0);
    RAST_alphatestfunction(RAST_CMP_ALWAYS);
    RAST_depthbias(0);
    RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
}

TEST_F(RastTest, UnitsWithoutUsableSourcesSampleOpaqueWhite) {
    texturecolour();
    quad(0, 0, 8, 8, 0xFFFFFFFF);  // no source yet
    EXPECT_EQ(pixel(2, 2), 0xFFFF);
    // A chain passing the end of the unit's 4 MB.
    RastTexInfo info = {8, 8, 0, RAST_FMT_RGB565, nullptr};
    RAST_texsource(0, (4u << 20) - 1000, RAST_BOTH, &info);
    RAST_clear(0, 0, 0xFFFF);
    quad(0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(pixel(2, 2), 0xFFFF);
}

// ---- texture memory ----

TEST_F(RastTest, ChainsAndDownloads) {
    struct Case {
        int32_t small, large, aspect;
        uint32_t format, evenodd, bytes;
    } cases[] = {
        {8, 8, 0, RAST_FMT_RGB565, RAST_BOTH, 131072},
        {0, 8, 0, RAST_FMT_P8, RAST_BOTH, 65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 8 + 8},
        {0, 8, 0, RAST_FMT_P8, RAST_EVEN, 65536 + 4096 + 256 + 16 + 8},
        {0, 8, 0, RAST_FMT_P8, RAST_ODD, 16384 + 1024 + 64 + 8},
        {0, 7, 1, RAST_FMT_RGB565, RAST_BOTH, 2 * (8192 + 2048 + 512 + 128 + 32) + 16 + 8 + 8},  // 128x64 .. 1x1
        {0, 3, -3, RAST_FMT_P8, RAST_BOTH, 8 + 8 + 8 + 8},                                    // 1x8, 1x4, 1x2, 1x1
        {5, 4, 0, RAST_FMT_P8, RAST_BOTH, 0},                                                  // refused
        {0, 8, 0, 3, RAST_BOTH, 0},                                                            // unknown format
    };
    for (const Case& c : cases) {
        RastTexInfo info = {c.small, c.large, c.aspect, c.format, nullptr};
        EXPECT_EQ(RAST_texmemrequired(c.evenodd, &info), c.bytes) << c.small << " " << c.large << " " << c.aspect;
    }
    // A partial download writes its rows at the level's place: level 6 of an even chain starts after
    // level 8's 65536 bytes; rows 10..11 of 64.
    RastTexInfo chain = {6, 8, 0, RAST_FMT_P8, nullptr};
    uint32_t palette[256] = {};
    palette[9] = 0xFFFF0000;
    RAST_downloadtable(RAST_TABLE_PALETTE, palette, 0, 255);
    std::vector<uint8_t> rows(128, 9);
    RAST_downloadlevelpartial(0, 4096, 6, 8, 0, RAST_FMT_P8, RAST_EVEN, rows.data(), 10, 11);
    chain.largeexp = 6;  // read level 6 alone at its place
    RAST_texsource(0, 4096 + 65536, RAST_BOTH, &chain);
    texturecolour();
    quad(0, 0, 64, 64, 0xFFFFFFFF);
    EXPECT_EQ(pixel(5, 10), 0xF800);
    EXPECT_EQ(pixel(5, 11), 0xF800);
    EXPECT_EQ(pixel(5, 12), 0);
    EXPECT_EQ(pixel(5, 9), 0);
    // Rows past the end of memory are not written; a palette range past 255 is refused.
    std::vector<uint8_t> big(256 * 256 * 2, 0xAB);
    RAST_downloadlevelpartial(0, (4u << 20) - 1024, 8, 8, 0, RAST_FMT_RGB565, RAST_BOTH, big.data(), 0, 255);
    palette[9] = 0xFF00FF00;
    RAST_downloadtable(RAST_TABLE_PALETTE, palette, 9, 256);
    RAST_clear(0, 0, 0xFFFF);
    quad(0, 0, 64, 64, 0xFFFFFFFF);
    EXPECT_EQ(pixel(5, 10), 0xF800);
    RAST_downloadtable(RAST_TABLE_PALETTE, palette, 9, 9);
    quad(0, 0, 64, 64, 0xFFFFFFFF);
    EXPECT_EQ(pixel(5, 10), 0x07E0);
}

// A drawn P8 texture is read from a copy decoded through the palette: every later change of its
// bytes (a whole or partial download, the memory reset) or of the palette shows in the next draw,
// on both units, and a copy given up for room is decoded again.
TEST_F(RastTest, DecodedP8TexturesFollowTheirBytesAndPalette) {
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; i++) palette[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | (i * 7 & 255);
    RAST_downloadtable(RAST_TABLE_PALETTE, palette, 0, 255);
    auto colour = [&](uint32_t index) { return rgb565(index, 255 - index, index * 7 & 255); };
    texturecolour();
    // A 2x2 level at 64 of unit 0: rows (1, 2) and (3, 4), drawn 1:1 at (0, 0).
    auto draw2x2 = [] {
        RAST_clear(0, 0, 0xFFFF);
        quad(0, 0, 2, 2, 0xFFFFFFFF, 1, 0, 0, 256, 256);
    };
    texture(0, RAST_FMT_P8, 1, 1, {1, 2, 3, 4}, 64);
    draw2x2();
    ASSERT_EQ(pixel(0, 0), colour(1));
    ASSERT_EQ(pixel(1, 1), colour(4));
    struct Step {
        const char* what;
        void (*change)();
        uint16_t expected[4];  // pixels (0, 0), (1, 0), (0, 1), (1, 1), as palette indices
    } steps[] = {
        {"the second row rewritten",
         [] {
             const uint8_t row[2] = {30, 40};
             RAST_downloadlevelpartial(0, 64, 1, 1, 0, RAST_FMT_P8, RAST_BOTH, row, 1, 1);
         },
         {1, 2, 30, 40}},
        {"bytes of a chain before it written",
         [] {
             const uint8_t row[8] = {99, 99, 99, 99, 99, 99, 99, 99};
             RAST_downloadlevelpartial(0, 0, 3, 3, 0, RAST_FMT_P8, RAST_BOTH, row, 7, 7);
         },
         {1, 2, 30, 40}},
        {"the same bytes on the other unit written",
         [] {
             const uint8_t rows[4] = {50, 50, 50, 50};
             RAST_downloadlevelpartial(1, 64, 1, 1, 0, RAST_FMT_P8, RAST_BOTH, rows, 0, 1);
         },
         {1, 2, 30, 40}},
        {"the whole level rewritten",
         [] {
             const uint8_t rows[4] = {5, 6, 7, 8};
             RAST_downloadlevelpartial(0, 64, 1, 1, 0, RAST_FMT_P8, RAST_BOTH, rows, 0, 1);
         },
         {5, 6, 7, 8}},
        {"one palette entry changed",
         [] {
             uint32_t entry[256] = {};
             entry[6] = 0xFF000000u | 200 << 16 | 55 << 8 | (200 * 7 & 255);
             RAST_downloadtable(RAST_TABLE_PALETTE, entry, 6, 6);
         },
         {5, 200, 7, 8}},
    };
    for (const Step& step : steps) {
        step.change();
        draw2x2();
        const uint16_t got[4] = {pixel(0, 0), pixel(1, 0), pixel(0, 1), pixel(1, 1)};
        for (int i = 0; i < 4; i++) EXPECT_EQ(got[i], colour(step.expected[i])) << step.what << ", pixel " << i;
    }

    // The memory reset by a new start (every byte 0) with the palette sent again as it was.
    SetUp();
    palette[6] = 0xFF000000u | 200 << 16 | 55 << 8 | (200 * 7 & 255);
    RAST_downloadtable(RAST_TABLE_PALETTE, palette, 0, 255);
    texturecolour();
    RastTexInfo level = {1, 1, 0, RAST_FMT_P8, nullptr};
    RAST_texsource(0, 64, RAST_BOTH, &level);
    draw2x2();
    EXPECT_EQ(pixel(1, 0), colour(0)) << "after a new start";

    // More textures than copies are kept, on both units: unit 0's texel (red and blue) plus unit 1's
    // (green), each 1x1 at its own place, drawn in turn and then again from the first.
    RAST_texcombine(0, RAST_FUNC_SCALE_OTHER_ADD_LOCAL, RAST_FACTOR_ONE, RAST_FUNC_LOCAL, 0, 0, 0);
    RAST_texcombine(1, RAST_FUNC_LOCAL, 0, RAST_FUNC_LOCAL, 0, 0, 0);
    for (uint32_t i = 0; i < 100; i++) palette[i] = 0xFF000000u | (i % 8 * 32) << 16 | (i / 8 * 32);
    for (uint32_t i = 100; i < 256; i++) palette[i] = 0xFF000000u | ((i - 100) * 4 + 2) << 8;
    RAST_downloadtable(RAST_TABLE_PALETTE, palette, 0, 255);
    constexpr uint32_t TEXTURES = 40;
    for (uint32_t i = 0; i < TEXTURES; i++) {
        texture(0, RAST_FMT_P8, 0, 0, {uint16_t(i)}, 8 * i);
        texture(1, RAST_FMT_P8, 0, 0, {uint16_t(100 + i)}, 8 * i);
    }
    for (uint32_t pass = 0; pass < 2; pass++)
        for (uint32_t i = 0; i < TEXTURES; i++) {
            RastTexInfo one = {0, 0, 0, RAST_FMT_P8, nullptr};
            RAST_texsource(0, 8 * i, RAST_BOTH, &one);
            RAST_texsource(1, 8 * (TEXTURES - 1 - i), RAST_BOTH, &one);
            RAST_clear(0, 0, 0xFFFF);
            quad(0, 0, 4, 4, 0xFFFFFFFF);
            const uint32_t j = TEXTURES - 1 - i;
            ASSERT_EQ(pixel(1, 1), rgb565(i % 8 * 32, j * 4 + 2, i / 8 * 32)) << "pass " << pass << " texture " << i;
        }
}

// ---- pixel pipeline ----

TEST_F(RastTest, WEncodingOrderAndEnds) {
    RAST_depthbuffermode(RAST_DEPTH_W);
    RAST_depthfunction(RAST_CMP_ALWAYS);
    vertexcolour();
    struct Case {
        float w;
        uint16_t code;
    } cases[] = {{0.25f, 0}, {0.999f, 0}, {1.0f, 0}, {1.5f, 0x0800}, {2.0f, 0x1000}, {3.0f, 0x1800},
                 {1000.0f, 0x9F40}, {65535.0f, 0xFFFF}, {32768.0f, 0xF000}, {70000.0f, 0xFFFF}, {-5.0f, 0}};
    for (const Case& c : cases) {
        quad(0, 0, 4, 4, 0xFFFFFFFF, c.w);
        EXPECT_EQ(RAST_depthat(1, 1), c.code) << c.w;
    }
    // Increasing w gives non-decreasing codes.
    uint16_t previous = 0;
    for (float w = 0.5f; w < 80000.0f; w *= 1.013f) {
        quad(0, 0, 4, 4, 0xFFFFFFFF, w);
        ASSERT_GE(RAST_depthat(1, 1), previous) << w;
        previous = RAST_depthat(1, 1);
    }
    // The bias is added and clamped.
    RAST_depthbias(-0x900);
    quad(0, 0, 4, 4, 0xFFFFFFFF, 1.5f);
    EXPECT_EQ(RAST_depthat(1, 1), 0);
    RAST_depthbias(0x10);
    quad(0, 0, 4, 4, 0xFFFFFFFF, 2.0f);
    EXPECT_EQ(RAST_depthat(1, 1), 0x1010);
}

TEST_F(RastTest, DepthComparesAndMask) {
    vertexcolour();
    RAST_depthbuffermode(RAST_DEPTH_W);
    struct Case {
        uint32_t function;
        float first, second;  // w of the quad drawn first (red) and second (blue)
        bool secondwins;
    } cases[] = {
        {RAST_CMP_GREATER, 10, 20, true},   {RAST_CMP_GREATER, 20, 10, false}, {RAST_CMP_GREATER, 10, 10, false},
        {RAST_CMP_NOTEQUAL, 10, 10, false}, {RAST_CMP_NOTEQUAL, 10, 11, true}, {RAST_CMP_LESS, 20, 10, true},
        {RAST_CMP_LESS, 10, 10, false},     {RAST_CMP_LEQUAL, 10, 10, true},   {RAST_CMP_EQUAL, 10, 10, true},
        {RAST_CMP_GEQUAL, 10, 9, false},    {RAST_CMP_NEVER, 10, 10, false},   {RAST_CMP_ALWAYS, 10, 30, true},
    };
    for (const Case& c : cases) {
        RAST_clear(0, 0, 0xFFFF);
        RAST_depthfunction(RAST_CMP_ALWAYS);
        quad(0, 0, 8, 8, 0xFFFF0000, c.first);
        RAST_depthfunction(c.function);
        quad(0, 0, 8, 8, 0xFF0000FF, c.second);
        EXPECT_EQ(pixel(2, 2), c.secondwins ? 0x001F : 0xF800) << c.function << " " << c.first << " " << c.second;
    }
    // With the mask off a passing pixel keeps the stored depth.
    RAST_depthfunction(RAST_CMP_ALWAYS);
    quad(0, 0, 8, 8, 0xFFFFFFFF, 4.0f);
    RAST_depthmask(0);
    quad(0, 0, 8, 8, 0xFFFFFFFF, 8.0f);
    EXPECT_EQ(RAST_depthat(2, 2), 0x2000);
}

// The z buffer: the vertices' z (here in the w slot of the test vertex), interpolated along the
// screen whatever w is, stored in 65535 steps and compared like w.
TEST_F(RastTest, ZBufferStoresAndComparesTheVerticesZ) {
    vertexcolour();
    RAST_vertexlayout(RAST_PARAM_Z, 24, 1);
    RAST_depthbuffermode(RAST_DEPTH_Z);
    RAST_depthfunction(RAST_CMP_ALWAYS);
    auto zquad = [](float x0, float x1, float zleft, float zright, uint32_t argb, float w) {
        RastVert a = rastvert(x0, 0, argb, 0, 0, w), b = rastvert(x1, 0, argb, 0, 0, w);
        RastVert c = rastvert(x1, 8, argb, 0, 0, w), d = rastvert(x0, 8, argb, 0, 0, w);
        a.w = d.w = zleft;
        b.w = c.w = zright;
        draw({a, b, c, a, c, d});
    };
    const struct {
        float z;
        uint16_t code;
    } codes[] = {{0.0f, 0}, {0.5f, 32768}, {1.0f, 0xFFFF}, {-0.2f, 0}, {1.7f, 0xFFFF}, {0.25f, 16384}};
    for (const auto& c : codes) {
        zquad(0, 16, c.z, c.z, 0xFFFFFFFF, 50.0f);
        EXPECT_EQ(RAST_depthat(3, 3), c.code) << c.z;
    }
    // Linear along the row at every pixel centre, four at a time and one at a time alike.
    for (bool one : {false, true}) {
        rast_onepixel(one);
        zquad(0, 640, 0.0f, 1.0f, 0xFFFFFFFF, 20.0f);
        for (int x = 0; x < 640; x += 7)
            ASSERT_NEAR(RAST_depthat(x, 4), (x + 0.5) / 640.0 * 65535.0, 1.0) << x << (one ? " one" : " four");
    }
    rast_onepixel(false);
    // Two crossing quads with w the other way round: z decides, red in front on the left.
    RAST_depthfunction(RAST_CMP_LESS);
    for (bool one : {false, true}) {
        rast_onepixel(one);
        RAST_clear(0, 0, 0xFFFF);
        zquad(0, 200, 0.2f, 0.8f, 0xFFFF0000, 900.0f);
        zquad(0, 200, 0.8f, 0.2f, 0xFF0000FF, 2.0f);
        EXPECT_EQ(pixel(20, 4), 0xF800);
        EXPECT_EQ(pixel(180, 4), 0x001F);
    }
    rast_onepixel(false);
}

TEST_F(RastTest, PixelAtFogIndexWGetsThatEntry) {
    // Entry i is 4i: green (6 bits) shows the entry of a black pixel fogged towards white.
    uint8_t table[RAST_FOGENTRIES];
    for (uint32_t i = 0; i < RAST_FOGENTRIES; i++) table[i] = uint8_t(4 * i);
    RAST_fogtable(table);
    RAST_fogmode(RAST_FOG_TABLE);
    RAST_fogcolor(0xFFFFFFFF);
    vertexcolour();
    for (uint32_t i = 0; i < RAST_FOGENTRIES; i++) {
        float w = RAST_fogindextow(i);
        quad(0, 0, 4, 4, 0xFF000000, w);
        EXPECT_EQ((pixel(1, 1) >> 5) & 63, i) << "entry " << i << " w " << w;
    }
    // Between entries the table is interpolated: halfway between W(8) = 4 and W(9) = 5.
    quad(0, 0, 4, 4, 0xFF000000, 4.5f);
    EXPECT_EQ((pixel(1, 1) >> 5) & 63, 8u);  // 34 of 255 → green 8
    EXPECT_EQ(RAST_fogindextow(0), 1.0f);
    EXPECT_EQ(RAST_fogindextow(5), 2.5f);
    EXPECT_EQ(RAST_fogindextow(63), 57344.0f);
    // The exp² helper.
    RAST_foggenerateexp2(table, 0.01f);
    for (uint32_t i : {0u, 20u, 40u, 63u}) {
        double d = 0.01 * RAST_fogindextow(i);
        EXPECT_EQ(table[i], uint8_t(std::floor(255 * (1 - std::exp(-d * d)) + 0.5))) << i;
    }
}

TEST_F(RastTest, ChromaAlphaTestBlendAndDither) {
    // Chroma: a two-texel texture, the key on the second texel.
    texture(0, RAST_FMT_RGB565, 1, 0, {0x07E0, 0xF81F});
    texturecolour();
    RAST_chromakeymode(1);
    RAST_chromakeyvalue(0x00FF00FF);  // alpha is not compared
    RAST_clear(0x000000FF, 0, 0xFFFF);
    quad(0, 0, 32, 4, 0xFFFFFFFF);
    EXPECT_EQ(pixel(5, 1), 0x07E0);
    EXPECT_EQ(pixel(25, 1), 0x001F);  // keyed: the clear colour stays
    RAST_chromakeymode(0);

    // Alpha test and blend on a vertex colour over a clear colour.
    vertexcolour();
    struct Case {
        uint32_t compare, reference, source, dest;
        uint32_t argb;
        uint16_t expected;  // over a background of red 0x80 (565 0x8000)
    } cases[] = {
        {RAST_CMP_GREATER, 0x80, RAST_BLEND_ONE, RAST_BLEND_ZERO, 0x8100FF00, 0x07E0},
        {RAST_CMP_GREATER, 0x80, RAST_BLEND_ONE, RAST_BLEND_ZERO, 0x8000FF00, 0x8000},
        {RAST_CMP_LESS, 0x80, RAST_BLEND_ONE, RAST_BLEND_ZERO, 0x7F00FF00, 0x07E0},
        {RAST_CMP_EQUAL, 0x80, RAST_BLEND_ONE, RAST_BLEND_ZERO, 0x7F00FF00, 0x8000},
        // Source alpha, one minus source alpha: (c × a + d × (255 − a) + 127) / 255 per channel.
        {RAST_CMP_ALWAYS, 0, RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, 0x4000FF00,
         rgb565((0x84 * 191 + 127) / 255, (255 * 64 + 127) / 255, 0)},
        {RAST_CMP_ALWAYS, 0, RAST_BLEND_ONE, RAST_BLEND_ONE, 0x00400000, rgb565(0x84 + 0x40, 0, 0)},
        {RAST_CMP_ALWAYS, 0, RAST_BLEND_ONE, RAST_BLEND_ONE, 0x00C00000, rgb565(255, 0, 0)},
        {RAST_CMP_ALWAYS, 0, RAST_BLEND_ZERO, RAST_BLEND_ONE, 0xFF00FF00, 0x8000},
        {RAST_CMP_ALWAYS, 0, 2, 3, 0xFF00FF00, 0x07E0},  // other codes: one and zero
    };
    for (const Case& c : cases) {
        RAST_clear(0xFF800000, 0, 0xFFFF);
        RAST_alphatestfunction(c.compare);
        RAST_alphatestreference(c.reference);
        RAST_blendfunction(c.source, c.dest, RAST_BLEND_ONE, RAST_BLEND_ZERO);
        quad(0, 0, 4, 4, c.argb);
        EXPECT_EQ(pixel(1, 1), c.expected) << std::hex << c.argb << " " << c.source << "," << c.dest;
    }
    RAST_alphatestfunction(RAST_CMP_ALWAYS);
    RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);

    // Dither: a flat colour between two 565 steps comes out as a mix of both, in proportion;
    // mode 0 truncates.
    RAST_dithermode(RAST_DITHER_4X4);
    quad(0, 0, 4, 4, 0xFF0C0000);  // red 12: 1.46 steps of 8.22
    int high = 0;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            uint16_t r = pixel(x, y) >> 11;
            ASSERT_TRUE(r == 1 || r == 2) << r;
            high += r == 2;
        }
    EXPECT_EQ(high, 7);  // thresholds 9..15 of 0..15 reach the next step
    // The pattern is fixed to the screen: it repeats every 4 pixels.
    quad(0, 0, 16, 8, 0xFF0C0000);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 12; x++) ASSERT_EQ(pixel(x, y), pixel(x + 4, y % 4)) << x << "," << y;
    RAST_dithermode(RAST_DITHER_OFF);
    quad(0, 0, 4, 4, 0xFF0C0000);
    EXPECT_EQ(pixel(0, 0) >> 11, 1);
    EXPECT_EQ(pixel(3, 3) >> 11, 1);
}

TEST_F(RastTest, ColourMaskAndConstantColour) {
    RAST_colorcombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_ONE, RAST_LOCAL_VERTEX, RAST_OTHER_CONSTANT, 0);
    RAST_alphacombine(RAST_FUNC_LOCAL, 0, RAST_LOCAL_VERTEX, RAST_OTHER_VERTEX, 0);
    RAST_constantcolor(0xFF0000FF);
    RAST_depthbuffermode(RAST_DEPTH_W);
    RAST_depthfunction(RAST_CMP_ALWAYS);
    quad(0, 0, 4, 4, 0xFFFF0000, 2.0f);
    EXPECT_EQ(pixel(1, 1), 0x001F);
    RAST_colormask(0, 0);
    quad(0, 0, 4, 4, 0xFFFF0000, 4.0f);
    EXPECT_EQ(pixel(1, 1), 0x001F);
    EXPECT_EQ(RAST_depthat(1, 1), 0x2000);  // depth still written
}

// ---- clears, regions, swap ----

TEST_F(RastTest, ClearsHonourTheMasks) {
    RAST_clear(0xFF123456, 0, 0x4321);
    EXPECT_EQ(pixel(100, 100), rgb565(0x12, 0x34, 0x56));
    EXPECT_EQ(RAST_depthat(100, 100), 0x4321);
    RAST_colormask(0, 0);
    RAST_clear(0xFFFFFFFF, 0, 0x1111);
    EXPECT_EQ(pixel(100, 100), rgb565(0x12, 0x34, 0x56));
    EXPECT_EQ(RAST_depthat(100, 100), 0x1111);
    RAST_colormask(1, 1);
    RAST_depthmask(0);
    RAST_clear(0xFFFFFFFF, 0, 0x2222);
    EXPECT_EQ(pixel(639, 479), 0xFFFF);
    EXPECT_EQ(RAST_depthat(639, 479), 0x1111);
}

TEST_F(RastTest, SwapRotatesBuffersAndRegionsAreCut) {
    // Three buffers: draw A, swap, draw B, swap, draw C, swap: the fronts go A, B, C, and the
    // fourth frame draws into A's buffer again.
    const uint32_t colours[3] = {0xFFF80000, 0xFF00FC00, 0xFF0000F8};
    for (int i = 0; i < 3; i++) {
        RAST_clear(colours[i], 0, 0xFFFF);
        RAST_swap(1);
        EXPECT_EQ(pixel(0, 0, RAST_BUFFER_FRONT), rgb565(colours[i] >> 16 & 255, colours[i] >> 8 & 255, colours[i] & 255));
    }
    EXPECT_EQ(pixel(0, 0, RAST_BUFFER_BACK), 0xF800);
    // Two buffers alternate.
    RAST_close(0);  // not the open context: nothing happens
    ASSERT_TRUE(RAST_isopen());
    RAST_shutdown();
    RAST_init();
    ASSERT_NE(RAST_open(RAST_RES_640x480, 0, 0, 0, 2, 1), 0u);
    RAST_clear(0xFFF80000, 0, 0);
    RAST_swap(1);
    RAST_clear(0xFF0000F8, 0, 0);
    RAST_swap(1);
    EXPECT_EQ(pixel(0, 0, RAST_BUFFER_FRONT), 0x001F);
    EXPECT_EQ(pixel(0, 0, RAST_BUFFER_BACK), 0xF800);

    // Regions are cut to the buffer; outside parts of the destination stay as they were.
    std::vector<uint16_t> block(4 * 4, 0x1234);
    EXPECT_TRUE(RAST_writeregion(RAST_BUFFER_BACK, 638, -2, 4, 4, 8, block.data()));
    std::vector<uint16_t> back(6 * 6, 0xBEEF);
    EXPECT_TRUE(RAST_readregion(RAST_BUFFER_BACK, 636, -2, 6, 6, 12, back.data()));
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            uint16_t expected = y < 2 || x >= 4 ? 0xBEEF : (x >= 2 && y < 4 ? 0x1234 : 0xF800);
            EXPECT_EQ(back[size_t(y) * 6 + x], expected) << x << "," << y;
        }
    EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 700, 0, 4, 4, 8, back.data()));
    EXPECT_FALSE(RAST_readregion(5, 0, 0, 4, 4, 8, back.data()));
    EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX, 8, back.data()));
}

TEST_F(RastTest, BoardFactsAndOutputs) {
    struct Fact {
        uint32_t code, value;
    } facts[] = {{RAST_FACT_BOARDS, 1}, {RAST_FACT_FBMEMORY, 4u << 20}, {RAST_FACT_FRAMEBUFFERS, 1},
                 {RAST_FACT_TEXUNITS, 2}, {RAST_FACT_TEXMEMORY, 4u << 20}, {RAST_FACT_ALIGNMENT, 8},
                 {RAST_FACT_FOGENTRIES, 64}};
    for (const Fact& f : facts) {
        uint32_t value = 0;
        EXPECT_EQ(RAST_get(f.code, 4, &value), 4u);
        EXPECT_EQ(value, f.value) << f.code;
    }
    uint32_t range[2] = {1, 1};
    EXPECT_EQ(RAST_get(RAST_FACT_WRANGE, 8, range), 8u);
    EXPECT_EQ(range[0], 0u);
    EXPECT_EQ(range[1], 0xFFFFu);
    EXPECT_EQ(RAST_get(RAST_FACT_WRANGE, 4, range), 0u);
    EXPECT_EQ(RAST_get(99, 4, range), 0u);

    RAST_shutdown();
    RAST_setfact(RAST_FACT_BOARDS, 0);
    RAST_setfact(RAST_FACT_TEXUNITS, 1);
    RAST_init();
    uint32_t value = 9;
    RAST_get(RAST_FACT_BOARDS, 4, &value);
    EXPECT_EQ(value, 0u);
    // Outputs: known resolutions, 2 or 3 colour buffers and one auxiliary buffer, within 4 MB.
    struct Open {
        uint32_t resolution, colour, aux;
        bool opens;
        uint32_t width;
    } opens[] = {{RAST_RES_640x480, 3, 1, true, 640},  {RAST_RES_800x600, 3, 1, true, 800},
                 {RAST_RES_1024x768, 2, 1, false, 0},  {RAST_RES_1600x1200, 2, 1, false, 0},
                 {RAST_RES_640x480, 4, 1, false, 0},   {RAST_RES_640x480, 2, 0, false, 0},
                 {9, 2, 1, false, 0}};
    for (const Open& o : opens) {
        uint32_t context = RAST_open(o.resolution, 0, 0, 0, o.colour, o.aux);
        EXPECT_EQ(context != 0, o.opens) << o.resolution;
        EXPECT_EQ(RAST_width(), o.width);
        RAST_close(context);
    }
    // Unit 1 is missing: it has no memory, so what it samples is white.
    RAST_open(RAST_RES_640x480, 0, 0, 0, 2, 1);
    RAST_vertexlayout(RAST_PARAM_XY, 0, 1);
    RAST_vertexlayout(RAST_PARAM_Q, 8, 1);
    RAST_vertexlayout(RAST_PARAM_ST0, 16, 1);
    RAST_dithermode(RAST_DITHER_OFF);
    texture(1, RAST_FMT_RGB565, 0, 0, {0x0000});
    RAST_texcombine(0, RAST_FUNC_SCALE_OTHER, RAST_FACTOR_ONE, RAST_FUNC_SCALE_OTHER, RAST_FACTOR_ONE, 0, 0);
    RAST_colorcombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_ONE, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
    quad(0, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(pixel(1, 1), 0);  // unit 0 passes unit 1's output; a one-unit board gives zero
}

}  // namespace

// Bilinear 565 texels read eight pixels at a time from one texel row give the bytes of four at a
// time and of the one-pixel loop: spans at rates below, at and past the reads' reach, running over
// the row's end (wrapped or clamped), backwards, and with the row changing along the span.
TEST_F(RastTest, EightPixelsOnOneTexelRowGiveTheBytesOfFourAndOne) {
    const int top = widestpath();
    std::mt19937 rng(29);
    std::vector<uint16_t> texels(64 * 64);
    for (uint16_t& t : texels) t = uint16_t(rng());
    texture(0, RAST_FMT_RGB565, 6, 6, texels);
    texturecolour();
    RAST_texfiltermode(0, RAST_BILINEAR, RAST_BILINEAR);
    RAST_texmipmapmode(0, RAST_MIPMAP_OFF, 0);
    RAST_dithermode(RAST_DITHER_4X4);
    struct Case {
        const char* name;
        float rate;       // texels a pixel along x
        float start;      // the first pixel's texel
        uint32_t clamp;
        float rowslope;  // texel rows across the span
    } cases[] = {
        {"a third of a texel a pixel", 0.3f, 5.0f, RAST_WRAP, 0.0f},
        {"a texel a pixel, over the row's end", 1.0f, 50.0f, RAST_WRAP, 0.0f},
        {"1.9 texels a pixel", 1.9f, 7.3f, RAST_WRAP, 0.0f},
        {"2.1 texels a pixel", 2.1f, 7.3f, RAST_WRAP, 0.0f},
        {"2.3 texels a pixel, past the reads' reach", 2.3f, 1.0f, RAST_WRAP, 0.0f},
        {"clamped at both ends", 1.0f, -20.0f, RAST_CLAMP, 0.0f},
        {"backwards", -1.2f, 60.0f, RAST_WRAP, 0.0f},
        {"the row changing along the span", 1.0f, 3.0f, RAST_WRAP, 40.0f},
    };
    for (const Case& c : cases) {
        RAST_texclampmode(0, c.clamp, c.clamp);
        // A texel is 4 units of s and t on a 64-texel level; the quad starts on an odd pixel.
        const float x0 = 3.0f, x1 = 603.0f, s0 = c.start * 4.0f, s1 = s0 + c.rate * (x1 - x0) * 4.0f;
        const float t0 = 2.0f * 4.0f, t1 = t0 + 64.0f * 4.0f, slope = c.rowslope * 4.0f;
        // A little perspective along x (w 1 to 1.1), so that the span loops draw it, not the blit.
        const uint32_t white = 0xFFFFFFFF;
        const std::vector<RastVert> band = {rastvert(x0, 0, white, s0, t0), rastvert(x1, 0, white, s1, t0 + slope, 1.1f),
                                            rastvert(x1, 480, white, s1, t1 + slope, 1.1f), rastvert(x0, 0, white, s0, t0),
                                            rastvert(x1, 480, white, s1, t1 + slope, 1.1f), rastvert(x0, 480, white, s0, t1)};
        std::vector<uint16_t> frames[4];
        eachpath(top, [&](int run) {
            RAST_clear(0xFF000000, 0, 0xFFFF);
            draw(band);
            frames[run] = frame();
        });
        std::set<uint16_t> colours(frames[0].begin(), frames[0].end());
        EXPECT_GT(colours.size(), size_t(1000)) << c.name;
        for (int run = 1; run <= top; run++) EXPECT_TRUE(frames[run] == frames[0]) << c.name << ", run " << run;
    }
}

// Short spans (the models' triangles: a few pixels wide, sampled eight at a time in pairs of groups
// of four) of one-level bilinear textures give the bytes of four at a time and of the one-pixel
// loop: words (P8) and 565 texels, wrapped and clamped, magnified and minified, turned so that a
// pair's pixels lie on different texel rows.
TEST_F(RastTest, ShortSpansOfOneLevelTexturesGiveTheBytesOfFourAndOne) {
    const int top = widestpath();
    std::mt19937 rng(113);
    std::vector<uint32_t> palette(256);
    for (uint32_t& entry : palette) entry = rng() | 0xFF000000u;
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    texturecolour();
    RAST_texfiltermode(0, RAST_BILINEAR, RAST_BILINEAR);
    RAST_texmipmapmode(0, RAST_MIPMAP_OFF, 0);
    RAST_dithermode(RAST_DITHER_OFF);
    struct Case {
        const char* name;
        uint32_t format, clamp;
        float texels;  // texels across a triangle's width
    } cases[] = {
        {"P8 wrapped, magnified", RAST_FMT_P8, RAST_WRAP, 3.0f},
        {"P8 wrapped, minified", RAST_FMT_P8, RAST_WRAP, 40.0f},
        {"P8 clamped", RAST_FMT_P8, RAST_CLAMP, 90.0f},
        {"565 wrapped, magnified", RAST_FMT_RGB565, RAST_WRAP, 5.0f},
        {"565 wrapped, minified", RAST_FMT_RGB565, RAST_WRAP, 30.0f},
        {"565 clamped", RAST_FMT_RGB565, RAST_CLAMP, 90.0f},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> texels(64 * 32);
        for (uint16_t& t : texels) t = uint16_t(c.format == RAST_FMT_P8 ? rng() % 256 : rng());
        texture(0, c.format, 6, 5, texels);
        RAST_texclampmode(0, c.clamp, c.clamp);
        // Triangles 2 to 15 pixels wide in perspective (w along x, so that the span loops draw them),
        // the texture turned by a random angle, starting anywhere on it or past its edges.
        std::vector<RastVert> small;
        for (int k = 0; k < 400; k++) {
            const float x = float(rng() % 620), y = float(rng() % 460), width = 2.0f + float(rng() % 14), height = 4.0f + float(rng() % 16);
            const float angle = float(rng() % 628) / 100.0f, scale = c.texels * 4.0f / width;
            const float s0 = float(rng() % 512) - 128.0f, t0 = float(rng() % 256) - 64.0f;
            auto at = [&](float dx, float dy, float w) {
                const float s = s0 + (dx * std::cos(angle) - dy * std::sin(angle)) * scale;
                const float t = t0 + (dx * std::sin(angle) + dy * std::cos(angle)) * scale;
                return rastvert(x + dx, y + dy, 0xFFFFFFFF, s, t, w);
            };
            const RastVert a = at(0, 0, 1.0f), b = at(width, 0, 1.2f), d = at(width, height, 1.2f), e = at(0, height, 1.0f);
            small.insert(small.end(), {a, b, d, a, d, e});
        }
        std::vector<uint16_t> frames[4];
        eachpath(top, [&](int run) {
            RAST_clear(0xFF000000, 0, 0xFFFF);
            draw(small);
            frames[run] = frame();
        });
        size_t drawn = 0;
        for (uint16_t pixel : frames[0]) drawn += pixel != 0;
        EXPECT_GT(drawn, size_t(20000)) << c.name;
        for (int run = 1; run <= top; run++) EXPECT_TRUE(frames[run] == frames[0]) << c.name << ", run " << run;
    }
}

// Spans of every length from 1 to 18 pixels (one register of sixteen lanes, and just past it), from
// each x & 3 and ending at the row's right edge or a few pixels before it, give the bytes of four at
// a time and of the one-pixel loop, colour and depth: one-level bilinear textures of words (P8) and
// 565 texels, wrapped within the span or clamped at its edges, the texture turned so that a span
// crosses texel rows; white, flat and Gouraud vertex colours; over stripes that the depth test keeps
// part of each span behind (only some pixels of a group pass), with a depth bias, with no depth test,
// blended and fogged. Below them, small triangles whose rows of up to eight pixels are drawn two
// neighbouring rows at a time, on odd and even rows, one row of a pair behind a stripe, at the right
// edge, beside rows that are not paired (wider, or the last of an odd count).
TEST_F(RastTest, SpansOfUpToSixteenPixelsGiveTheBytesOfFourAndOneAtEveryLength) {
    const int top = widestpath();
    std::mt19937 rng(127);
    std::vector<uint32_t> palette(256);
    for (uint32_t& entry : palette) entry = rng() | (rng() % 3 == 0 ? 0xFF000000u : 0);
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    uint8_t table[RAST_FOGENTRIES];
    RAST_foggenerateexp2(table, 0.03f);
    RAST_fogtable(table);
    RAST_fogcolor(0xFF90A0B0);
    struct Case {
        const char* name;
        uint32_t format, clamp;
        int colours;  // 0 white, 1 one tint, 2 a colour per vertex
        uint32_t depthfunction;
        int32_t bias;
        bool blend, fog, depthwrite, dither;
        size_t least;  // pixels changed at least (GREATER: only where a span lies behind a stripe)
    } cases[] = {
        {"P8 wrapped, white, dithered", RAST_FMT_P8, RAST_WRAP, 0, RAST_CMP_LEQUAL, 0, false, false, true, true, 1500},
        {"P8 clamped, Gouraud, biased", RAST_FMT_P8, RAST_CLAMP, 2, RAST_CMP_LESS, 900, false, false, true, false, 1500},
        {"565 wrapped, tinted, depth not written", RAST_FMT_RGB565, RAST_WRAP, 1, RAST_CMP_LEQUAL, 0, false, false, false, true, 1500},
        {"565 clamped, white, no depth test", RAST_FMT_RGB565, RAST_CLAMP, 0, RAST_CMP_ALWAYS, 0, false, false, true, true, 1500},
        {"P8 wrapped, Gouraud, blended, fogged", RAST_FMT_P8, RAST_WRAP, 2, RAST_CMP_LEQUAL, -700, true, true, true, true, 1500},
        {"565 wrapped, tinted, fogged", RAST_FMT_RGB565, RAST_WRAP, 1, RAST_CMP_GREATER, 0, false, true, true, false, 300},
    };
    // Row r: a span of 1 + r % 18 pixels from one of twelve starts, w rising from 20 to 50 along it,
    // s and t turned by the row's angle, starting anywhere on the texture or past its edges.
    std::vector<RastVert> spans;
    for (int r = 0; r < 432; r++) {
        const int length = 1 + r % 18, kind = (r / 18) % 12;
        const int starts[12] = {0, 1, 2, 3, 6, 97, 250, 333, 640 - length, 639 - length, 638 - length, 637 - length};
        const float x0 = float(starts[kind]), x1 = x0 + float(length), y0 = float(r), y1 = y0 + 1.0f;
        const float angle = float(rng() % 628) / 100.0f, scale = 4.0f * float(1 + rng() % 24) / 8.0f;
        const float s0 = float(rng() % 384) - 64.0f, t0 = float(rng() % 192) - 32.0f;
        uint32_t corner[4];
        for (uint32_t& c : corner) c = uint32_t(rng()) | 0x80000000u;
        auto at = [&](float dx, float dy, int k, float w) {
            const float s = s0 + (dx * std::cos(angle) - dy * std::sin(angle)) * scale;
            const float t = t0 + (dx * std::sin(angle) + dy * std::cos(angle)) * scale;
            return rastvert(x0 + dx, y0 + dy, corner[k], s, t, w);
        };
        const RastVert a = at(0, 0, 0, 20), b = at(x1 - x0, 0, 1, 50), c = at(x1 - x0, y1 - y0, 2, 50), d = at(0, y1 - y0, 3, 20);
        spans.insert(spans.end(), {a, b, c, a, c, d});
    }
    // Triangles 1 to 12 pixels wide and 2 to 13 high in rows 433-478 (a third at the right edge),
    // their corners off the pixel grid, w from 20 to 50.
    double area = 0;
    for (int k = 0; k < 90; k++) {
        const float width = float(1 + rng() % 12), height = float(2 + rng() % 12);
        const float x = k % 3 == 0 ? 640.0f - width - float(rng() % 3) : float(rng() % 600) + 0.3f * float(rng() % 3);
        const float y = 433.0f + float(rng() % int(46 - height)) + 0.25f * float(rng() % 4);
        const float s0 = float(rng() % 384) - 64.0f, t0 = float(rng() % 192) - 32.0f, scale = float(1 + rng() % 6);
        auto at = [&](float dx, float dy, float w) {
            return rastvert(x + dx, y + dy, uint32_t(rng()) | 0x80000000u, s0 + dx * scale, t0 + (dx + dy) * scale, w);
        };
        const float apex = float(rng() % 100) / 100.0f * width;
        spans.insert(spans.end(), {at(apex, 0, 20.0f + float(rng() % 30)), at(width, height, 50), at(0, height * 0.8f, 20)});
        area += double(width) * double(height) * 0.4;
    }
    const size_t pixels = size_t(432 * 19 / 2 + area);
    // Stripes at w = 30, one to six pixels wide, over the whole height.
    const std::vector<RastVert> stripes = stripesat(rng, 60, 1, 6, 30);
    RAST_depthbuffermode(RAST_DEPTH_W);
    for (const Case& c : cases) {
        std::vector<uint16_t> texels(64 * 32);
        for (uint16_t& t : texels) t = uint16_t(c.format == RAST_FMT_P8 ? rng() % 256 : rng());
        std::vector<RastVert> drawn = spans;
        const uint32_t tint = 0xFFC0A060u;
        if (c.colours < 2)
            for (RastVert& v : drawn) v.argb = c.colours == 0 ? 0xFFFFFFFFu : tint;
        std::vector<uint16_t> frames[4], depths[4], below;
        eachpath(top, [&](int run) {
            RAST_depthmask(1);
            RAST_clear(0xFF406080, 0, 0xFFFF);
            RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_fogmode(RAST_FOG_OFF);
            RAST_depthbias(0);
            RAST_depthfunction(RAST_CMP_LESS);
            RAST_dithermode(RAST_DITHER_OFF);
            vertexcolour();
            for (int band = 0; band < 24; band++)
                quad(0, float(20 * band), 640, float(20 * band + 20), 0xFF000000u | uint32_t(band * 0x0A1B2C), 500.0f);
            draw(stripes);
            below = frame();
            texture(0, c.format, 6, 5, texels);
            RAST_texfiltermode(0, RAST_BILINEAR, RAST_BILINEAR);
            RAST_texclampmode(0, c.clamp, c.clamp);
            RAST_texmipmapmode(0, RAST_MIPMAP_OFF, 0);
            texturecolour();
            if (c.blend) RAST_blendfunction(RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ONE, RAST_BLEND_ZERO);
            RAST_fogmode(c.fog ? RAST_FOG_TABLE : RAST_FOG_OFF);
            RAST_depthbias(c.bias);
            RAST_depthfunction(c.depthfunction);
            RAST_depthmask(c.depthwrite ? 1 : 0);
            RAST_dithermode(c.dither ? RAST_DITHER_4X4 : RAST_DITHER_OFF);
            draw(drawn);
            frames[run] = frame();
            depths[run] = depthsat(1, 1);
        });
        // Most of the spans' pixels drawn, and (with a depth test that the stripes fail) not all.
        const size_t changed = differing(frames[0], below);
        EXPECT_GT(changed, c.least) << c.name;
        if (c.depthfunction != RAST_CMP_ALWAYS && c.depthfunction != RAST_CMP_GREATER) {
            EXPECT_LT(changed, pixels - 100) << c.name;
        }
        expectsamepaths(frames, depths, top, c.name);
    }
    RAST_depthbias(0);
    RAST_fogmode(RAST_FOG_OFF);
    RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
}
