// The blit of triangles of one depth and one colour draws the general path's bytes, colour and depth
// alike, and leaves to the general path what it does not draw.
#include "platform/rastblit.h"
#include "platform/rasterizer_fixture.h"

#include <algorithm>
#include <random>
#include <string>

namespace {

enum Colour { TEXTURED, VERTEXONLY };

struct BlitCase {
    const char* name;
    Colour colour;
    uint32_t format;  // of the 64 x 64 or 256 x 32 texture (0xFF: no texture source)
    bool wide;        // 256 x 32
    uint32_t blendsource, blenddest;
    bool dither, chroma;
    uint32_t alphafunction, alpharef;
    uint32_t depthmode, depthfunction, depthmask;
    int32_t depthbias;
    bool clamp;
    bool whitevertices;
    bool blits;  // drawn by the blit; otherwise by the general path
    uint32_t filter = RAST_POINT;  // 0xFF: bilinear when minified, point sampled when magnified
    bool fog = false;
    bool shaded = false;       // vertex colours differ
    bool perspective = false;  // q differs across a rectangle
};

constexpr uint32_t NOTEXTURE = 0xFF;
constexpr uint32_t SRC = RAST_BLEND_SRCALPHA, INV = RAST_BLEND_ONEMINUSSRCALPHA, ONE = RAST_BLEND_ONE,
                   ZERO = RAST_BLEND_ZERO;

const BlitCase CASES[] = {
    // name, colour, format, wide, blend, dither, chroma, alpha test, depth mode/function/mask/bias, clamp, white, blits
    {"text image: P8, blended, dithered, depth neither tested nor written", TEXTURED, RAST_FMT_P8, true, SRC, INV,
     true, false, RAST_CMP_ALWAYS, 0, RAST_DEPTH_W, RAST_CMP_ALWAYS, 0, 0, false, true, true},
    {"picture: 565 opaque, w tested and written", TEXTURED, RAST_FMT_RGB565, false, ONE, ZERO, false, false,
     RAST_CMP_ALWAYS, 0, RAST_DEPTH_W, RAST_CMP_LESS, 1, 0, false, true, true},
    {"sprite: 1555 keyed, alpha tested, blended, shaded vertices", TEXTURED, RAST_FMT_ARGB1555, false, SRC, INV, true,
     true, RAST_CMP_GREATER, 128, RAST_DEPTH_W, RAST_CMP_LEQUAL, 1, 0, false, false, true},
    {"4444 added (factors past one), clamped", TEXTURED, RAST_FMT_ARGB4444, false, ONE, ONE, true, false,
     RAST_CMP_ALWAYS, 0, RAST_DEPTH_OFF, RAST_CMP_ALWAYS, 0, 0, true, false, true},
    {"332 by its alpha onto the destination, no dither", TEXTURED, RAST_FMT_RGB332, true, SRC, ZERO, false, true,
     RAST_CMP_NOTEQUAL, 0, RAST_DEPTH_OFF, RAST_CMP_ALWAYS, 0, 0, false, false, true},
    {"second back end: P8 over the z buffer with a bias", TEXTURED, RAST_FMT_P8, false, SRC, INV, true, false,
     RAST_CMP_ALWAYS, 0, RAST_DEPTH_Z, RAST_CMP_LEQUAL, 1, 40, true, true, true},
    {"no texture source: white texels", TEXTURED, NOTEXTURE, false, SRC, INV, true, false, RAST_CMP_LESS, 200,
     RAST_DEPTH_W, RAST_CMP_LESS, 1, -300, false, false, true},
    {"2D box: vertex colour, blended, keyed", VERTEXONLY, NOTEXTURE, false, SRC, INV, true, true, RAST_CMP_GEQUAL, 60,
     RAST_DEPTH_OFF, RAST_CMP_ALWAYS, 0, 0, false, false, true},
    {"2D box: vertex colour, copied, depth written", VERTEXONLY, NOTEXTURE, false, ONE, ZERO, false, false,
     RAST_CMP_ALWAYS, 0, RAST_DEPTH_W, RAST_CMP_ALWAYS, 1, 0, false, false, true},
    {"filtered ground: 565 bilinear, w written", TEXTURED, RAST_FMT_RGB565, false, SRC, INV, true, false,
     RAST_CMP_ALWAYS, 0, RAST_DEPTH_W, RAST_CMP_ALWAYS, 1, 0, false, true, true, RAST_BILINEAR},
    {"filtered smoke: 4444 bilinear, clamped, blended, shaded vertices", TEXTURED, RAST_FMT_ARGB4444, false, SRC, INV,
     true, false, RAST_CMP_ALWAYS, 0, RAST_DEPTH_W, RAST_CMP_LEQUAL, 0, 0, true, false, true, RAST_BILINEAR},
    {"filtered text: P8 bilinear, keyed", TEXTURED, RAST_FMT_P8, true, SRC, INV, true, true, RAST_CMP_ALWAYS, 0,
     RAST_DEPTH_OFF, RAST_CMP_ALWAYS, 0, 0, false, true, true, RAST_BILINEAR},
    {"filtered 1555", TEXTURED, RAST_FMT_ARGB1555, false, ONE, ZERO, false, false, RAST_CMP_GREATER, 10,
     RAST_DEPTH_OFF, RAST_CMP_ALWAYS, 0, 0, false, true, true, RAST_BILINEAR},
    {"filtered 332", TEXTURED, RAST_FMT_RGB332, true, SRC, INV, true, false, RAST_CMP_ALWAYS, 0, RAST_DEPTH_OFF,
     RAST_CMP_ALWAYS, 0, 0, true, true, true, RAST_BILINEAR},
    {"fogged picture: 565, w tested and written", TEXTURED, RAST_FMT_RGB565, false, ONE, ZERO, true, false,
     RAST_CMP_ALWAYS, 0, RAST_DEPTH_W, RAST_CMP_LESS, 1, 0, false, true, true, RAST_POINT, true},
    {"fogged figure: P8 bilinear, keyed, tinted, w tested and written", TEXTURED, RAST_FMT_P8, false, ONE, ZERO, true,
     true, RAST_CMP_ALWAYS, 0, RAST_DEPTH_W, RAST_CMP_LEQUAL, 1, 0, false, false, true, RAST_BILINEAR, true},
    {"fogged smoke: P8 bilinear, blended, alpha tested, w tested only", TEXTURED, RAST_FMT_P8, false, SRC, INV, false,
     false, RAST_CMP_GREATER, 30, RAST_DEPTH_W, RAST_CMP_LESS, 0, 0, true, false, true, RAST_BILINEAR, true},
    {"fogged glow: 4444 added (one pixel at a time), w tested", TEXTURED, RAST_FMT_ARGB4444, false, ONE, ONE, true,
     false, RAST_CMP_ALWAYS, 0, RAST_DEPTH_W, RAST_CMP_LEQUAL, 0, 0, true, false, true, RAST_POINT, true},
    {"fogged 2D box: vertex colour, blended, no depth buffer", VERTEXONLY, NOTEXTURE, false, SRC, INV, true, false,
     RAST_CMP_ALWAYS, 0, RAST_DEPTH_OFF, RAST_CMP_ALWAYS, 0, 0, false, false, true, RAST_POINT, true},
    // Left to the general path.
    {"filtered by a different filter when minified", TEXTURED, RAST_FMT_RGB565, false, SRC, INV, true, false,
     RAST_CMP_ALWAYS, 0, RAST_DEPTH_OFF, RAST_CMP_ALWAYS, 0, 0, false, true, false, 0xFF},
    {"fogged in perspective", TEXTURED, RAST_FMT_RGB565, false, ONE, ZERO, true, false, RAST_CMP_ALWAYS, 0,
     RAST_DEPTH_W, RAST_CMP_LESS, 1, 0, false, true, false, RAST_POINT, true, false, true},
    {"shaded", VERTEXONLY, NOTEXTURE, false, ONE, ZERO, true, false, RAST_CMP_ALWAYS, 0, RAST_DEPTH_OFF,
     RAST_CMP_ALWAYS, 0, 0, false, false, false, RAST_POINT, false, true},
    {"perspective", TEXTURED, RAST_FMT_RGB565, false, ONE, ZERO, true, false, RAST_CMP_ALWAYS, 0, RAST_DEPTH_W,
     RAST_CMP_LESS, 1, 0, false, true, false, RAST_POINT, false, false, true},
};

// The states of a call of rectangles: how a colour is made, filtered, blended, depth tested, keyed.
struct PairState {
    const char* name;
    Colour colour;
    uint32_t format, filter;  // format NOTEXTURE: no texture source
    uint32_t blendsource, blenddest;
    uint32_t depthfunction, depthmask;
    bool chroma, white = false, fog = false;
};

class RastBlitTest : public RastTest {
protected:
    // Sets a PairState's states, with the 64 x 64 texels as the texture.
    static void usestate(const PairState& c, const std::vector<uint16_t>& texels) {
        if (c.colour == TEXTURED) texturecolour();
        else vertexcolour();
        if (c.format == NOTEXTURE) RAST_texsource(0, 0, RAST_BOTH, nullptr);
        else texture(0, c.format, 6, 6, texels);
        RAST_texfiltermode(0, c.filter, c.filter);
        RAST_blendfunction(c.blendsource, c.blenddest, RAST_BLEND_ONE, RAST_BLEND_ZERO);
        RAST_depthfunction(c.depthfunction);
        RAST_depthmask(c.depthmask);
        RAST_chromakeymode(c.chroma ? 1 : 0);
    }

    void TearDown() override {
        rast_blits(true);
        rast_blitwide(true);
        RastTest::TearDown();
    }

    // Rectangles in the order the render queue makes them (0 1 2, 3 0 2) or the fixture's (0 1 2, 0 2 3),
    // corners clockwise or not, texels 1:1, magnified, minified or mirrored, some off the screen's edge,
    // some turned.
    static std::vector<RastVert> rectangles(const BlitCase& c, uint32_t seed) {
        std::mt19937 rng(seed);
        auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        std::vector<RastVert> out;
        const float texscales[] = {1.0f, 2.0f, 0.5f, -1.0f, 3.0f, 0.37f};
        for (int i = 0; i < 40; i++) {
            const bool whole = i % 3 != 2;  // corners on whole pixels (text, pictures) or anywhere
            float x0 = whole ? float(int(rng() % 700) - 40) : uniform(-30, 620);
            float y0 = whole ? float(int(rng() % 520) - 20) : uniform(-20, 460);
            float w = whole ? float(1 + rng() % 200) : uniform(0.3f, 180);
            float h = whole ? float(1 + rng() % 40) : uniform(0.3f, 60);
            float ks = texscales[rng() % 6], kt = texscales[rng() % 6];
            float s0 = whole ? float(rng() % 256) : uniform(-300, 300), t0 = whole ? float(rng() % 64) : uniform(-50, 50);
            // Texture positions in 1/256 of the longer side: 4 per texel of 64, 1 per texel of 256.
            const float unit = c.wide ? 1.0f : 4.0f;
            float s1 = s0 + w * ks * unit, t1 = t0 + h * kt * unit;
            s0 *= unit, t0 *= unit;
            // One depth per rectangle: a power of two (as text draws) or any.
            float depth = i % 2 ? float(1 << (rng() % 8)) : uniform(1.0f, 500.0f);
            float far = c.perspective ? depth * 3 : depth;
            uint32_t argb = c.whitevertices ? 0xFFFFFFFFu : (rng() | 0x20000000u);
            uint32_t other = c.shaded ? argb ^ 0x00804020u : argb;
            RastVert p[4] = {rastvert(x0, y0, argb, s0, t0, depth), rastvert(x0 + w, y0, argb, s1, t0, depth),
                             rastvert(x0 + w, y0 + h, other, s1, t1, far), rastvert(x0, y0 + h, argb, s0, t1, far)};
            if (c.depthmode == RAST_DEPTH_Z) {
                const float z = i % 4 == 0 ? 0.0f : uniform(0.0f, 1.0f);
                for (RastVert& v : p) v.w = z;  // the z parameter's place
            }
            if (i % 5 == 4) {
                // Turned a little, as a clipped or rotated picture's pieces: the texture no longer runs along the rows.
                p[1].y += uniform(-9, 9);
                p[2].x += uniform(-9, 9);
                p[3].x += uniform(-9, 9);
            }
            if (rng() & 1) std::swap(p[1], p[3]);  // the other way round
            if (i % 2) out.insert(out.end(), {p[0], p[1], p[2], p[3], p[0], p[2]});
            else out.insert(out.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
        }
        return out;
    }

    // Draws the vertices over the background in calls of up to `per`, with the blit off and then on:
    // the same colour and depth bytes, every triangle blitted (when it blits) or none, and a frame
    // the triangles changed (a comparison of two untouched frames proves nothing).
    static void expectsamebytes(const std::vector<RastVert>& vertices, size_t per, bool blits,
                                const std::vector<uint16_t>& background) {
        std::vector<uint16_t> frames[2], depth[2];
        for (int blit = 0; blit < 2; blit++) {
            rast_blits(blit != 0);
            RAST_clear(0, 0, 0x9000);
            RAST_writeregion(RAST_BUFFER_BACK, 0, 0, 640, 480, 640 * 2, background.data());
            const uint64_t before = rast_blitted();
            for (size_t i = 0; i < vertices.size(); i += per)
                RAST_drawarraycontiguous(RAST_TRIANGLES, uint32_t(std::min(per, vertices.size() - i)),
                                         vertices.data() + i, sizeof(RastVert));
            EXPECT_EQ(rast_blitted() - before, blit && blits ? vertices.size() / 3 : 0u);
            frames[blit] = frame();
            depth[blit] = depths();
        }
        EXPECT_TRUE(frames[0] == frames[1]);
        EXPECT_TRUE(depth[0] == depth[1]);
        EXPECT_FALSE(frames[0] == background);
    }

    static std::vector<uint16_t> depths() {
        std::vector<uint16_t> all;
        all.reserve(640 * 480);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) all.push_back(RAST_depthat(x, y));
        return all;
    }
};

TEST_F(RastBlitTest, DrawsTheGeneralPathsColourAndDepthBytes) {
    std::mt19937 rng(7);
    // Palette entries transparent or opaque (as text images have them) and some between.
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; i++) {
        const uint32_t alpha = i % 3 == 0 ? 0 : (i % 7 == 0 ? (rng() & 0xFF) : 0xFF);
        palette[i] = alpha << 24 | (rng() & 0xFFFFFF);
    }
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    std::vector<uint16_t> texels(64 * 64), wide(256 * 32), background(640 * 480);
    for (uint16_t& t : texels) t = uint16_t(rng());
    // The wide texture in runs of one texel (as a text image's background and strokes), so that
    // whole groups of pixels are clear or opaque.
    for (size_t i = 0; i < wide.size(); i++) wide[i] = i % 11 == 0 ? uint16_t(rng()) : wide[i - 1];
    for (uint16_t& p : background) p = uint16_t(rng());
    uint8_t fog[RAST_FOGENTRIES];
    for (uint32_t i = 0; i < RAST_FOGENTRIES; i++) fog[i] = uint8_t(i * 4);
    RAST_fogtable(fog);
    RAST_fogcolor(0xFF4080C0);
    RAST_constantcolor(0xFF102030);
    for (const BlitCase& c : CASES) {
        SCOPED_TRACE(c.name);
        if (c.colour == TEXTURED) texturecolour();
        else vertexcolour();
        if (c.format == NOTEXTURE) RAST_texsource(0, 0, RAST_BOTH, nullptr);
        else if (c.wide) texture(0, c.format, 8, 5, wide);
        else texture(0, c.format, 6, 6, texels);
        if (c.filter == 0xFF) RAST_texfiltermode(0, RAST_BILINEAR, RAST_POINT);
        else RAST_texfiltermode(0, c.filter, c.filter);
        RAST_texclampmode(0, c.clamp ? RAST_CLAMP : RAST_WRAP, c.clamp ? RAST_CLAMP : RAST_WRAP);
        RAST_blendfunction(c.blendsource, c.blenddest, RAST_BLEND_ONE, RAST_BLEND_ZERO);
        RAST_dithermode(c.dither ? RAST_DITHER_4X4 : RAST_DITHER_OFF);
        RAST_chromakeymode(c.chroma ? 1 : 0);
        RAST_chromakeyvalue(c.colour == TEXTURED ? palette[3] : 0xFF0000FF);
        RAST_alphatestfunction(c.alphafunction);
        RAST_alphatestreference(c.alpharef);
        RAST_depthbuffermode(c.depthmode);
        RAST_depthfunction(c.depthfunction);
        RAST_depthmask(c.depthmask);
        RAST_depthbias(c.depthbias);
        RAST_fogmode(c.fog ? RAST_FOG_TABLE : RAST_FOG_OFF);
        RAST_vertexlayout(RAST_PARAM_Z, 24, c.depthmode == RAST_DEPTH_Z ? 1 : 0);
        const std::vector<RastVert> vertices = rectangles(c, uint32_t(&c - CASES) + 1);
        // In calls of two rectangles, as the queue sends a run of one state.
        expectsamebytes(vertices, 12, c.blits, background);
    }
    RAST_vertexlayout(RAST_PARAM_Z, 24, 0);
}

// A call holding one triangle the blit does not draw goes whole to the general path, so the calls'
// triangles keep their order.
TEST_F(RastBlitTest, ACallWithOneTriangleItCannotDrawIsLeftWhole) {
    vertexcolour();
    RAST_blendfunction(SRC, INV, RAST_BLEND_ONE, RAST_BLEND_ZERO);
    const uint32_t half = 0x80FF0000u;
    std::vector<RastVert> v = {rastvert(10, 10, half), rastvert(100, 10, half), rastvert(100, 100, half),
                               rastvert(10, 10, half), rastvert(100, 100, half), rastvert(10, 100, half),
                               // shaded, over the first rectangle
                               rastvert(50, 50, 0x800000FFu), rastvert(150, 50, 0x8000FF00u), rastvert(50, 150, 0x800000FFu)};
    std::vector<uint16_t> frames[2];
    for (int blit = 0; blit < 2; blit++) {
        rast_blits(blit != 0);
        RAST_clear(0xFF404040u, 0, 0xFFFF);
        const uint64_t before = rast_blitted();
        draw(v);
        EXPECT_EQ(rast_blitted(), before);
        v.resize(6);
        draw(v);  // the rectangle alone: blitted when the blit is on
        EXPECT_EQ(rast_blitted() - before, blit ? 2u : 0u);
        v = {rastvert(10, 10, half), rastvert(100, 10, half), rastvert(100, 100, half), rastvert(10, 10, half),
             rastvert(100, 100, half), rastvert(10, 100, half), rastvert(50, 50, 0x800000FFu),
             rastvert(150, 50, 0x8000FF00u), rastvert(50, 150, 0x800000FFu)};
        frames[blit] = frame();
    }
    EXPECT_TRUE(frames[0] == frames[1]);
}

// A rectangle's two halves share each row's pixels along their diagonal: drawn a row at a time
// together, each pixel still takes its own triangle's texel position and the order of the call.
// Tiny, odd-sized, sub-pixel and clipped rectangles at texel steps that round differently from
// either half's start, in both vertex orders, and alike triangles that overlap or come from
// neighbouring rectangles (the second over the first where both cover a pixel).
TEST_F(RastBlitTest, RectangleHalvesDrawnTogetherKeepTheGeneralPathsBytes) {
    const PairState STATES[] = {
        {"P8 point, keyed, depth tested and written", TEXTURED, RAST_FMT_P8, RAST_POINT, ONE, ZERO, RAST_CMP_LESS, 1,
         true, true, false},
        {"P8 bilinear, fogged, depth tested and written", TEXTURED, RAST_FMT_P8, RAST_BILINEAR, ONE, ZERO,
         RAST_CMP_LEQUAL, 1, false, true, true},
        {"565 bilinear, blended over, tinted", TEXTURED, RAST_FMT_RGB565, RAST_BILINEAR, SRC, INV, RAST_CMP_ALWAYS, 0,
         false, false, false},
        {"4444 point, added", TEXTURED, RAST_FMT_ARGB4444, RAST_POINT, ONE, ONE, RAST_CMP_ALWAYS, 0, false, false,
         false},
        {"vertex colour, blended, depth tested", VERTEXONLY, NOTEXTURE, RAST_POINT, SRC, INV, RAST_CMP_LESS, 1, false,
         false, true},
    };
    std::mt19937 rng(29);
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; i++) palette[i] = (i % 5 == 0 ? 0x80000000u : 0xFF000000u) | (rng() & 0xFFFFFF);
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    std::vector<uint16_t> texels(64 * 64), background(640 * 480);
    for (uint16_t& t : texels) t = uint16_t(rng());
    for (uint16_t& p : background) p = uint16_t(rng());
    uint8_t fog[RAST_FOGENTRIES];
    for (uint32_t i = 0; i < RAST_FOGENTRIES; i++) fog[i] = uint8_t(i * 4);
    RAST_fogtable(fog);
    RAST_fogcolor(0xFF4080C0);
    RAST_chromakeyvalue(palette[7]);
    RAST_texclampmode(0, RAST_WRAP, RAST_WRAP);
    RAST_dithermode(RAST_DITHER_4X4);
    RAST_alphatestfunction(RAST_CMP_ALWAYS);
    RAST_depthbuffermode(RAST_DEPTH_W);
    RAST_depthbias(0);
    // Widths and heights: below a pixel, a few pixels, odd, and either side of the longest span
    // drawn together.
    const float SIZES[] = {0.4f, 1.0f, 1.5f, 2.0f, 3.0f, 4.8f, 5.0f, 7.0f, 8.5f, 9.0f, 13.0f, 31.5f, 32.0f, 33.0f, 63.0f, 64.0f, 65.0f};
    const float STEPS[] = {1.0f, 0.37f, 1.3f, -0.77f, 4.0f, 0.11f};
    for (const PairState& c : STATES) {
        SCOPED_TRACE(c.name);
        usestate(c, texels);
        RAST_fogmode(c.fog ? RAST_FOG_TABLE : RAST_FOG_OFF);
        std::vector<RastVert> v;
        const float depth = 37.0f;
        const uint32_t argb = c.white ? 0xFFFFFFFFu : 0xC0A0E0F0u;
        int i = 0;
        for (float w : SIZES)
            for (float h : {0.6f, 2.0f, 5.0f, 9.5f}) {
                // Sub-pixel corners; every seventh rectangle across a screen edge.
                float x0 = float(rng() % 560) + float(rng() % 16) / 16.0f + 0.03f;
                float y0 = float(rng() % 440) + float(rng() % 16) / 16.0f;
                float ww = w, hh = h;
                if (i % 7 == 3) x0 = -w / 2 - 0.3f;
                if (i % 7 == 4) x0 = 640.0f - w / 2 + 0.2f;
                if (i % 7 == 5) y0 = -h / 2 - 0.45f;
                if (i % 7 == 6) y0 = 480.0f - h / 2 + 0.1f;
                const float ks = STEPS[i % 6] * 4.0f, kt = STEPS[(i / 6) % 6] * 4.0f;
                const float s0 = float(rng() % 256) + 0.3f, t0 = float(rng() % 256) + 0.7f;
                RastVert p[4] = {rastvert(x0, y0, argb, s0, t0, depth), rastvert(x0 + ww, y0, argb, s0 + ww * ks, t0, depth),
                                 rastvert(x0 + ww, y0 + hh, argb, s0 + ww * ks, t0 + hh * kt, depth),
                                 rastvert(x0, y0 + hh, argb, s0, t0 + hh * kt, depth)};
                if (i % 2) std::swap(p[1], p[3]);  // the other way round
                if (i % 3 == 0) v.insert(v.end(), {p[0], p[1], p[2], p[3], p[0], p[2]});
                else v.insert(v.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
                i++;
            }
        // Alike triangles that overlap: one over the other, shifted by a pixel and a half.
        for (float dx : {0.0f, 1.5f}) {
            v.push_back(rastvert(300 + dx, 200, argb, 0.5f, 3.1f, depth));
            v.push_back(rastvert(340 + dx, 210, argb, 90.3f, 9.9f, depth));
            v.push_back(rastvert(310 + dx, 251, argb, 12.2f, 120.8f, depth));
        }
        // Rectangles whose halves differ in colour or in depth (and so may not share a span), and one
        // whose halves differ in w by less than the depth code and the fog weight see.
        for (int k = 0; k < 3; k++) {
            const float x0 = 400.0f + 20.0f * float(k), y0 = 300.0f, near = k == 2 ? 32.0f : depth;
            const uint32_t other = k == 0 ? argb ^ 0x40102030u : argb;
            const float far = k == 0 ? depth : k == 1 ? depth * 2.0f : 32.003f;
            v.insert(v.end(), {rastvert(x0, y0, argb, 100.3f, 50.9f, near), rastvert(x0 + 5.5f, y0, argb, 249.1f, 50.9f, near),
                               rastvert(x0 + 5.5f, y0 + 7, argb, 249.1f, 230.2f, near), rastvert(x0, y0, other, 100.3f, 50.9f, far),
                               rastvert(x0 + 5.5f, y0 + 7, other, 249.1f, 230.2f, far), rastvert(x0, y0 + 7, other, 100.3f, 230.2f, far)});
        }
        // One triangle alone first: the rest pair across neighbouring rectangles.
        std::vector<RastVert> shifted = {rastvert(20, 20, argb, 0, 0, depth), rastvert(60, 20, argb, 160, 0, depth),
                                         rastvert(20, 300, argb, 0, 200, depth)};
        shifted.insert(shifted.end(), v.begin(), v.end());
        for (const std::vector<RastVert>* call : {&v, &shifted}) expectsamebytes(*call, call->size(), true, background);
    }
}

// Bilinear samples eight at a time (on processors with AVX2) and four at a time give the general
// path's bytes: each format, keyed P8 among them, wrapped and clamped, levels down to one texel wide,
// rectangles of odd widths, mirrored, magnified and minified, some ending at the row's end, so that
// groups of eight and the last four meet the level's edges in every way.
TEST_F(RastBlitTest, BilinearSamplesEightAndFourAtATimeGiveTheGeneralPathsBytes) {
    struct Sampled {
        const char* name;
        uint32_t format;
        int wlog, hlog;
        bool clamp, chroma;
    };
    const Sampled SAMPLED[] = {
        {"P8 keyed, wrapped", RAST_FMT_P8, 6, 6, false, true},
        {"P8 keyed, clamped, wider than high", RAST_FMT_P8, 3, 1, true, true},
        {"P8 one texel wide, wrapped", RAST_FMT_P8, 0, 4, false, false},
        {"565 wrapped", RAST_FMT_RGB565, 5, 5, false, false},
        {"565 clamped, higher than wide", RAST_FMT_RGB565, 4, 6, true, false},
        {"1555 wrapped", RAST_FMT_ARGB1555, 6, 3, false, false},
        {"1555 clamped", RAST_FMT_ARGB1555, 2, 2, true, false},
        {"4444 clamped", RAST_FMT_ARGB4444, 5, 5, true, false},
        {"4444 two texels wide, wrapped", RAST_FMT_ARGB4444, 1, 3, false, false},
        {"332 wrapped", RAST_FMT_RGB332, 8, 5, false, false},
        {"332 clamped", RAST_FMT_RGB332, 1, 1, true, false},
    };
    std::mt19937 rng(53);
    std::vector<uint32_t> palette(256);
    for (uint32_t& entry : palette) entry = (rng() % 4 == 0 ? rng() & 0xFF000000u : 0xFF000000u) | (rng() & 0xFFFFFF);
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    RAST_chromakeyvalue(palette[5]);
    std::vector<uint16_t> background(640 * 480);
    for (uint16_t& p : background) p = uint16_t(rng());
    texturecolour();
    RAST_texfiltermode(0, RAST_BILINEAR, RAST_BILINEAR);
    RAST_blendfunction(SRC, INV, RAST_BLEND_ONE, RAST_BLEND_ZERO);
    RAST_alphatestfunction(RAST_CMP_ALWAYS);
    RAST_depthbuffermode(RAST_DEPTH_OFF);
    RAST_fogmode(RAST_FOG_OFF);
    const float STEPS[] = {1.0f, -1.0f, 0.5f, 2.0f, 0.37f, 3.0f, -1.7f};
    for (const Sampled& c : SAMPLED) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> texels(size_t(1) << (c.wlog + c.hlog));
        for (size_t i = 0; i < texels.size(); i++) texels[i] = uint16_t(i % 9 == 5 ? 5 : rng());  // P8: some keyed
        texture(0, c.format, c.wlog, c.hlog, texels);
        RAST_texclampmode(0, c.clamp ? RAST_CLAMP : RAST_WRAP, c.clamp ? RAST_CLAMP : RAST_WRAP);
        RAST_chromakeymode(c.chroma ? 1 : 0);
        // s and t are 1/256 of the longer side.
        const float pertexel = 256.0f / float(1 << std::max(c.wlog, c.hlog));
        std::vector<RastVert> v;
        for (int i = 0; i < 60; i++) {
            const float w = float(1 + rng() % 41) + (i % 3 == 0 ? 0.0f : 0.5f), h = float(1 + rng() % 9);
            float x0 = float(rng() % 620) + float(rng() % 16) / 16.0f;
            if (i % 4 == 1) x0 = 640.0f - w;  // to the row's end
            if (i % 9 == 2) x0 = -w / 3;
            const float y0 = float(rng() % 470);
            const float ks = STEPS[rng() % 7] * pertexel, kt = STEPS[rng() % 7] * pertexel;
            const float s0 = float(int(rng() % 600) - 300) + float(rng() % 256) / 256.0f;
            const float t0 = float(int(rng() % 600) - 300) + float(rng() % 256) / 256.0f;
            const uint32_t argb = i % 2 ? 0xFFFFFFFFu : (rng() | 0x40000000u);
            RastVert p[4] = {rastvert(x0, y0, argb, s0, t0), rastvert(x0 + w, y0, argb, s0 + w * ks, t0),
                             rastvert(x0 + w, y0 + h, argb, s0 + w * ks, t0 + h * kt),
                             rastvert(x0, y0 + h, argb, s0, t0 + h * kt)};
            v.insert(v.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
        }
        for (bool on : {true, false}) {
            if (rast_blitwide(on) != on) continue;  // no AVX2: four at a time only
            SCOPED_TRACE(on ? "eight at a time" : "four at a time");
            rast_blitwide(on);
            expectsamebytes(v, 12, true, background);
        }
        rast_blitwide(true);
    }
}

// A rectangle with sides along the rows and columns, split along a diagonal into two alike halves,
// is drawn by stepping only the diagonal: its pixels and each pixel's values are still the two
// triangles'. Corners anywhere on the 1/16 grid (on pixel centres too, where the rules for the sides
// decide), 1/16 to 200 pixels wide and high, across each edge of the buffer or beyond it; either
// diagonal, winding and vertex order; texture positions chosen per corner, so that the halves' planes
// differ and a pixel given to the wrong half shows. Pairs that are not such rectangles (a corner off
// by 1/16, halves lacking neighbouring corners, which overlap) are drawn as they were.
TEST_F(RastBlitTest, RectanglesDrawnAlongTheirDiagonalKeepTheGeneralPathsBytes) {
    const PairState STATES[] = {
        {"P8 bilinear, keyed, depth tested and written", TEXTURED, RAST_FMT_P8, RAST_BILINEAR, ONE, ZERO,
         RAST_CMP_LEQUAL, 1, true},
        {"565 point, blended over, depth tested", TEXTURED, RAST_FMT_RGB565, RAST_POINT, SRC, INV, RAST_CMP_LESS, 0,
         false},
        {"4444 bilinear, added", TEXTURED, RAST_FMT_ARGB4444, RAST_BILINEAR, ONE, ONE, RAST_CMP_ALWAYS, 0, false},
        {"no texture source: white texels, depth written", TEXTURED, NOTEXTURE, RAST_POINT, SRC, INV,
         RAST_CMP_ALWAYS, 1, false},
        {"vertex colour, blended, depth tested and written", VERTEXONLY, NOTEXTURE, RAST_POINT, SRC, INV,
         RAST_CMP_LEQUAL, 1, false},
    };
    std::mt19937 rng(71);
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; i++) palette[i] = (i % 6 == 0 ? 0x60000000u : 0xFF000000u) | (rng() & 0xFFFFFF);
    RAST_downloadtable(RAST_TABLE_PALETTE, palette.data(), 0, 255);
    RAST_chromakeyvalue(palette[9]);
    std::vector<uint16_t> texels(64 * 64), background(640 * 480);
    for (uint16_t& t : texels) t = uint16_t(rng());
    for (uint16_t& p : background) p = uint16_t(rng());
    RAST_texclampmode(0, RAST_WRAP, RAST_WRAP);
    RAST_dithermode(RAST_DITHER_4X4);
    RAST_alphatestfunction(RAST_CMP_ALWAYS);
    RAST_depthbuffermode(RAST_DEPTH_W);
    RAST_depthbias(0);
    RAST_fogmode(RAST_FOG_OFF);

    // Sizes in 1/16 pixel: below a pixel, one pixel, around the longest span drawn together, long.
    const int32_t SIZES[] = {1, 7, 16, 17, 24, 32, 40, 16 * 7 + 3, 16 * 13, 16 * 63 + 8, 16 * 64, 16 * 65, 16 * 200};
    auto sixteenths = [&](int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo + 1)); };
    // Count rectangles whose pixel bounds hold a pixel centre within the buffer (both halves have
    // those bounds): the ones drawn as halves.
    auto visible = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        auto first = [](int32_t a, int32_t limit) { return std::clamp((a - 8 + 15) >> 4, 0, limit); };
        auto last = [](int32_t a) { return (a - 8) >> 4; };
        return first(x0, 640) <= std::min(last(x1), 639) && first(y0, 480) <= std::min(last(y1), 479);
    };
    auto rectangles = [&](bool exact, uint32_t argb, uint64_t* expected) {
        std::vector<RastVert> v;
        *expected = 0;
        for (int i = 0; i < 240; i++) {
            const int32_t w = SIZES[rng() % std::size(SIZES)], h = SIZES[rng() % std::size(SIZES)];
            int32_t x0 = sixteenths(-40 * 16, 660 * 16), y0 = sixteenths(-30 * 16, 500 * 16);
            if (i % 4 == 0) {  // corners on pixel centres
                x0 = (x0 & ~15) + 8;
                y0 = (y0 & ~15) + 8;
            }
            const int32_t wide = i % 4 == 0 ? std::max(w & ~15, 16) : w;  // whole pixels between centres
            if (i % 9 == 1) x0 = -wide / 3;  // across the left edge
            if (i % 9 == 2) y0 = -h / 2;     // across the top edge
            const int32_t x1 = x0 + wide, y1 = y0 + h;
            const float depth = 2.0f + float(rng() % 200);
            const uint32_t colour = argb == 0 ? (rng() | 0x30000000u) : argb;
            auto corner = [&](int32_t x, int32_t y) {
                return rastvert(float(x) / 16.0f, float(y) / 16.0f, colour, float(rng() % 2048) - 1024.0f,
                                float(rng() % 2048) - 1024.0f, depth);
            };
            RastVert p[4] = {corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)};
            if (rng() & 1) std::swap(p[1], p[3]);  // the other winding
            if (rng() & 1) std::rotate(p, p + 1, p + 4);  // the other diagonal
            if (exact) {
                if (visible(x0, y0, x1, y1)) ++*expected;
                if (i % 2) v.insert(v.end(), {p[0], p[1], p[2], p[3], p[0], p[2]});
                else v.insert(v.end(), {p[2], p[0], p[1], p[0], p[2], p[3]});
                continue;
            }
            if (i % 2) {
                p[rng() % 4].x += 1.0f / 16.0f;  // no longer a rectangle
                v.insert(v.end(), {p[0], p[1], p[2], p[0], p[2], p[3]});
            } else {
                v.insert(v.end(), {p[0], p[1], p[2], p[1], p[2], p[3]});  // halves that overlap
            }
        }
        return v;
    };
    for (const PairState& c : STATES) {
        SCOPED_TRACE(c.name);
        usestate(c, texels);
        for (bool exact : {true, false}) {
            SCOPED_TRACE(exact ? "rectangles" : "pairs that are not rectangles");
            for (uint32_t argb : {0xFFFFFFFFu, 0u}) {
                uint64_t expected = 0;
                const std::vector<RastVert> v = rectangles(exact, argb, &expected);
                for (bool on : {true, false}) {
                    if (c.filter == RAST_BILINEAR && rast_blitwide(on) != on) continue;  // no AVX2
                    const uint64_t before = rast_blitrectangles();
                    expectsamebytes(v, 12, true, background);
                    EXPECT_EQ(rast_blitrectangles() - before, expected);
                    if (c.filter != RAST_BILINEAR) break;
                }
                rast_blitwide(true);
            }
        }
    }
}

}  // namespace

namespace {

// Small triangles (at most eight pixels wide) are drawn a group of eight pixels a row from their
// edges: the pixels, and the order where two cover one, of the edge walk. Flat colours and white
// texels, blended and depth tested, from a sixteenth of a pixel to nine pixels across and up to a
// screen high, at the buffer's edges, single and in pairs: a model's quads (neighbours sharing an
// edge), overlapping pairs, pairs too far apart for one group, slivers and degenerate ones.
TEST_F(RastBlitTest, SmallTrianglesDrawnFromTheirEdgesKeepTheGeneralPathsBytes) {
    const PairState STATES[] = {
        {"vertex colour, blended, depth tested and written", VERTEXONLY, NOTEXTURE, RAST_POINT, SRC, INV,
         RAST_CMP_LEQUAL, 1, false, false, true},
        {"vertex colour, keyed, depth written", VERTEXONLY, NOTEXTURE, RAST_POINT, ONE, ZERO, RAST_CMP_ALWAYS, 1, true},
        {"no texture source: white texels, blended, depth tested", TEXTURED, NOTEXTURE, RAST_POINT, SRC, INV,
         RAST_CMP_LESS, 0, false},
    };
    std::mt19937 rng(97);
    std::vector<uint16_t> background(640 * 480);
    for (uint16_t& p : background) p = uint16_t(rng());
    uint8_t fog[RAST_FOGENTRIES];
    for (uint32_t i = 0; i < RAST_FOGENTRIES; i++) fog[i] = uint8_t(i * 4);
    RAST_fogtable(fog);
    RAST_fogcolor(0xFF4080C0);
    RAST_chromakeyvalue(0xFF00FF00u);
    RAST_dithermode(RAST_DITHER_4X4);
    RAST_alphatestfunction(RAST_CMP_ALWAYS);
    RAST_depthbuffermode(RAST_DEPTH_W);
    RAST_depthbias(0);
    auto sixteenths = [&](int32_t lo, int32_t hi) { return float(lo + int32_t(rng() % uint32_t(hi - lo + 1))) / 16.0f; };
    for (const PairState& c : STATES) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> texels(64 * 64);
        usestate(c, texels);
        RAST_fogmode(c.fog ? RAST_FOG_TABLE : RAST_FOG_OFF);
        std::vector<RastVert> v;
        for (int i = 0; i < 600; i++) {
            // Few depths and colours, so that neighbours are alike; a keyed colour now and then.
            const float depth = float(1 + rng() % 3) * 20.0f;
            const uint32_t argb = i % 17 == 0 ? 0xFF00FF00u : 0x80000000u | (0x102030u * (1 + rng() % 3));
            const float size = std::array{0.06f, 0.5f, 1.0f, 2.5f, 4.0f, 7.0f, 8.0f, 9.0f}[rng() % 8];
            const float tall = i % 9 == 0 ? 300.0f : size;
            float x = sixteenths(-16 * 12, 16 * 652), y = sixteenths(-16 * 12, 16 * 492);
            if (i % 11 == 1) x = 640.0f - sixteenths(0, 16 * 9);  // at the right edge: the group ends with the row
            auto corner = [&](float cx, float cy) { return rastvert(cx, cy, argb, 0, 0, depth); };
            const RastVert p0 = corner(x, y), p1 = corner(x + size * float(rng() % 17) / 16.0f, y + tall * float(rng() % 17) / 16.0f);
            const RastVert p2 = corner(x + sixteenths(0, int32_t(16 * size)), y + tall), p3 = corner(x + size, y);
            switch (i % 5) {
            case 0: v.insert(v.end(), {p0, p1, p2}); break;                      // alone
            case 1: v.insert(v.end(), {p0, p3, p1, p0, p1, p2}); break;          // a quad: neighbours
            case 2: v.insert(v.end(), {p0, p3, p2, p0, p1, p3}); break;          // overlapping
            case 3: v.insert(v.end(), {p0, p3, p2, p3, p0, p0}); break;          // and a degenerate one
            default: {
                // Alike but apart: across more than one group of eight, or rows apart.
                const float dx = i % 2 ? 6.0f : 0.0f, dy = i % 2 ? 0.0f : tall + 3.0f;
                v.insert(v.end(), {p0, p3, p2, corner(x + dx, y + dy), corner(x + dx + size, y + dy), corner(x + dx, y + dy + size)});
            }
            }
        }
        for (size_t per : {size_t(12), v.size() / 3 * 3}) expectsamebytes(v, per, true, background);
    }
}

}  // namespace
