// The whole path: textures through the texture manager, states and primitives through the render
// queue, the accelerator back end and its texture storage, read back from the front buffer.
#include "accel_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

void quad(float x0, float y0, float x1, float y1, float q, uint32_t colour, float u0, float v0, float u1, float v1) {
    begindraw(PRIM_QUAD);
    vertexptr[0] = {x0, y0, q, colour, u0, v0, q};
    vertexptr[1] = {x1, y0, q, colour, u1, v0, q};
    vertexptr[2] = {x1, y1, q, colour, u1, v1, q};
    vertexptr[3] = {x0, y1, q, colour, u0, v1, q};
    commitdraw();
}

struct SceneTextures {
    TexRect *keyed, *mipped, *alpha;
};

class AccelScene : public AccelTest {
protected:
    // Draws the scene on a board of the given texture units and bytes per unit; returns the front buffer.
    std::vector<uint16_t> scene(uint32_t units, uint32_t texbytes, bool mips) {
        stoprender();
        RAST_setfact(RAST_FACT_TEXUNITS, units);
        RAST_setfact(RAST_FACT_TEXMEMORY, texbytes);
        open();
        last = maketextures(mips);
        draw(last);
        return front();
    }
    SceneTextures last{};
    static std::vector<uint16_t> front() {
        std::vector<uint16_t> pixels(640 * 480);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
        return pixels;
    }

    SceneTextures maketextures(bool mips) {
        SceneTextures t{};
        // 16x16 indexed: left half the key (magenta at index 0), right half green.
        std::vector<uint32_t> colours = {0xFFFF00FF, 0xFF00FF00, 0xFF0000FF};
        PixFormat p8 = indexedformat(registerentries(colours));
        p8.flags |= PIXF_KEYED;
        p8.colourkey = 0;
        t.keyed = createtexture(16, 16, 0, &p8);
        std::vector<uint8_t> indices(256);
        for (int i = 0; i < 256; i++) indices[i] = (i % 16) < 8 ? 0 : 1;
        EXPECT_EQ(uploadtexture(t.keyed, indices.data(), 16, &p8), 1);
        // 256x256 565: three solid quadrants and a one-texel checker, whose mip levels are grey (large, so
        // that a small board evicts it).
        t.mipped = createtexture(256, 256, mips ? uint32_t(TEX_MIPMAPS) : 0u, &pixformat565);
        std::vector<uint16_t> quadrants(256 * 256);
        for (int y = 0; y < 256; y++)
            for (int x = 0; x < 256; x++)
                quadrants[y * 256 + x] = x < 128 ? (y < 128 ? rgb565(255, 0, 0) : rgb565(0, 255, 0))
                                                 : (y < 128 ? rgb565(0, 0, 255) : ((x + y) & 1) ? 0 : rgb565(255, 255, 255));
        EXPECT_EQ(uploadtexture(t.mipped, quadrants.data(), 512, &pixformat565), 1);
        // 256x128 1555: top half transparent, bottom half opaque yellow.
        t.alpha = createtexture(256, 128, 0, &pixformat1555);
        std::vector<uint16_t> halves(256 * 128);
        for (int y = 0; y < 128; y++)
            for (int x = 0; x < 256; x++) halves[y * 256 + x] = y < 64 ? 0x7C00 : 0xFFE0;
        EXPECT_EQ(uploadtexture(t.alpha, halves.data(), 512, &pixformat1555), 1);
        return t;
    }

    void draw(const SceneTextures& t) {
        setrenderstate(RS_DITHER, 0);
        setrenderstate(RS_FILTER, 0);
        clearbuffers(CLEAR_COLOUR | CLEAR_DEPTH, 0x000000);
        // Textured: the quadrant texture 1:1 at (0,0), and minified to 64x64 at (300,0).
        setrenderstate(RS_COLOUROP, 1);
        setrenderstate(RS_TEXTURE, t.mipped->page);
        quad(0, 0, 256, 256, 1.0f, 0xFFFFFFFF, 0, 0, 256, 256);
        quad(300, 0, 364, 64, 1.0f, 0xFFFFFFFF, 0, 0, 256, 256);
        quad(300, 100, 364, 164, 1.0f, 0xFFFFFFFF, 128, 128, 256, 256);
        // Chroma key: the keyed half leaves the background.
        setrenderstate(RS_TEXTURE, t.keyed->page);
        quad(0, 300, 64, 364, 1.0f, 0xFFFFFFFF, 0, 0, 16, 16);
        // 1555 alpha: the transparent half is blended away.
        setrenderstate(RS_TEXTURE, t.alpha->page);
        quad(100, 300, 228, 364, 1.0f, 0xFFFFFFFF, 0, 0, 256, 128);
        // Depth: a near quad, then a farther one drawn over it with the less-than test.
        setrenderstate(RS_COLOUROP, 0);
        setrenderstate(RS_TEXTURE, 0xFFFFFFFFu);
        setrenderstate(RS_DEPTHCOMPARE, 4);
        quad(400, 100, 460, 160, 1.0f, 0xFF00FF00, 0, 0, 0, 0);
        quad(420, 120, 480, 180, 0.25f, 0xFFFF0000, 0, 0, 0, 0);
        setrenderstate(RS_DEPTHCOMPARE, 1);
        // Blending: half-transparent red over black.
        quad(500, 100, 540, 140, 1.0f, 0x80FF0000, 0, 0, 0, 0);
        // Fog: black quads near and far under white fog.
        setrenderstate(RS_FOGMODE, 2);
        setrenderstate(RS_FOGCOLOUR, 0xFFFFFFFF);
        setrenderstatef(RS_FOGEND, 0.8f);
        setrenderstatef(RS_FOGDENSITY, 1.0f);
        quad(500, 300, 540, 340, 1.0f, 0xFF000000, 0, 0, 0, 0);
        quad(560, 300, 600, 340, 1.0f / 50000.0f, 0xFF000000, 0, 0, 0, 0);
        setrenderstate(RS_FOGMODE, 0);
        fliprender();
    }

    static uint16_t at(const std::vector<uint16_t>& frame, int x, int y) { return frame[size_t(y) * 640 + x]; }
};

TEST_F(AccelScene, PixelsOfTexturingKeysDepthBlendAndFog) {
    std::vector<uint16_t> frame = scene(2, 4u << 20, true);
    EXPECT_EQ(at(frame, 64, 64), rgb565(255, 0, 0));
    EXPECT_EQ(at(frame, 64, 192), rgb565(0, 255, 0));
    EXPECT_EQ(at(frame, 192, 64), rgb565(0, 0, 255));
    EXPECT_EQ(at(frame, 192, 192), rgb565(255, 255, 255));
    EXPECT_EQ(at(frame, 16, 332), 0);                      // keyed: the black background
    EXPECT_EQ(at(frame, 48, 332), rgb565(0, 255, 0));
    EXPECT_EQ(at(frame, 160, 310), 0);                     // alpha 0
    EXPECT_EQ(at(frame, 160, 350), rgb565(255, 255, 0));   // alpha 1
    EXPECT_EQ(at(frame, 430, 130), rgb565(0, 255, 0));     // the far quad fails the depth test
    EXPECT_EQ(at(frame, 470, 170), rgb565(255, 0, 0));     // and passes where nothing is nearer
    uint16_t blended = at(frame, 520, 120);
    EXPECT_NEAR(blended >> 11, 16, 1);
    EXPECT_EQ(blended & 0x7FF, 0);
    EXPECT_EQ(at(frame, 520, 320), 0);                     // no fog at the eye
    uint16_t fogged = at(frame, 580, 320);                 // full fog: 161/255 of white
    EXPECT_NEAR(fogged >> 11, 161 >> 3, 1);
    EXPECT_NEAR((fogged >> 5) & 63, 161 >> 2, 1);
    // The same calls give the same bytes.
    EXPECT_EQ(scene(2, 4u << 20, true), frame);
}

TEST_F(AccelScene, OneUnitAndSmallBoardsDrawTheSameFrame) {
    std::vector<uint16_t> twounits = scene(2, 4u << 20, true);
    EXPECT_EQ(scene(1, 4u << 20, true), twounits);  // mip levels on one unit
    std::vector<uint16_t> nomips = scene(2, 4u << 20, false);
    // A board that holds one page at a time: every draw evicts and sends again; no mip levels.
    std::vector<uint16_t> small = scene(1, 160u << 10, true);
    EXPECT_EQ(small, nomips);
    size_t differ = 0;
    for (size_t i = 0; i < small.size(); i++) differ += small[i] != twounits[i];
    // Only the minified quad differs.
    for (int y = 0; y < 480; y++) {
        for (int x = 0; x < 640; x++) {
            if (small[size_t(y) * 640 + x] != twounits[size_t(y) * 640 + x]) {
                ASSERT_TRUE(x >= 299 && x <= 365 && y <= 165) << x << "," << y;
            }
        }
    }
    EXPECT_GT(differ, 0u);
}

TEST_F(AccelScene, ATaskSwitchGivesTheSameFrame) {
    std::vector<uint16_t> before = scene(2, 4u << 20, true);
    ASSERT_EQ(suspendrender(), 1);
    EXPECT_FALSE(RAST_isopen());
    ASSERT_EQ(resumerender(), 1);
    EXPECT_TRUE(RAST_isopen());
    // The textures survive without video memory; their pages are loaded again when drawn.
    for (LockedNode* node = texturepages()->head; node->next; node = node->next)
        EXPECT_FALSE(reinterpret_cast<TexPage*>(node)->flags & PAGE_LOADED);
    draw(last);
    EXPECT_EQ(front(), before);
}

TEST_F(AccelScene, APageOnTheSecondUnitDrawsAfterOneOnTheFirst) {
    scene(2, 4u << 20, true);  // ends with unit 1's combine zeroed by the first unit's mode
    TexRect* second = createtexture(32, 32, 0x80, &pixformat565);
    ASSERT_NE(second, nullptr);
    std::vector<uint16_t> red(32 * 32, rgb565(255, 0, 0));
    ASSERT_EQ(uploadtexture(second, red.data(), 64, &pixformat565), 1);
    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_TEXTURE, second->page);
    quad(600, 400, 632, 432, 1.0f, 0xFFFFFFFF, 0, 0, 32, 32);
    fliprender();
    EXPECT_EQ(GLIDE_pageinfo(second->page)->evenunit, 1u);
    EXPECT_EQ(at(front(), 616, 416), rgb565(255, 0, 0));
}

TEST_F(AccelScene, ADetailStageAddsItsGrainToTheSurfaceTextureOnTheFirstUnit) {
    scene(2, 4u << 20, true);
    // Another indexed texture drawn first leaves its red palette in the table (entry 0 is clear).
    std::vector<uint8_t> zeros(64 * 64, 1);
    PixFormat red = indexedformat(registerentries({0, 0xFFFF0000}));
    TexRect* other = createtexture(64, 64, 0, &red);
    ASSERT_EQ(uploadtexture(other, zeros.data(), 64, &red), 1);
    // The surface: indexed green, 64 x 64; the grain: a flat dark grey on the second unit, 256 x 256.
    PixFormat green = indexedformat(registerentries({0, 0xFF008000}));
    TexRect* surface = createtexture(64, 64, 0, &green);
    ASSERT_EQ(uploadtexture(surface, zeros.data(), 64, &green), 1);
    TexRect* grain = createtexture(256, 256, 0x80 | TEX_EXACT, &pixformat565);
    std::vector<uint16_t> grey(256 * 256, rgb565(32, 32, 32));
    ASSERT_EQ(uploadtexture(grain, grey.data(), 512, &pixformat565), 1);
    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_TEXTURE, other->page);
    quad(0, 400, 64, 464, 1.0f, 0xFFFFFFFF, 0, 0, 64, 64);
    // As the field's surface is drawn: the grain's stage pushed behind the surface's own texture.
    setrenderstate(RS_TEXTURE, grain->page);
    setrenderstate(RS_COLOUROP, 2);
    pushtexturestage();
    setrenderstate(RS_TEXTURE, surface->page);
    setrenderstate(RS_COLOUROP, 1);
    quad(100, 400, 164, 464, 1.0f, 0xFFFFFFFF, 0, 0, 64, 64);
    poptexturestage();
    fliprender();
    const std::vector<uint16_t> frame = front();
    EXPECT_EQ(at(frame, 32, 432), rgb565(255, 0, 0));
    // Green with the grain added at the detail factor (one half at this size): neither the other
    // palette's red, nor the grain alone, nor white from a unit without a source.
    const uint16_t p = at(frame, 132, 432);
    EXPECT_NEAR((p >> 11) << 3, 16, 8);
    EXPECT_NEAR(((p >> 5) & 63) << 2, 128 + 16, 8);
    EXPECT_NEAR((p & 31) << 3, 16, 8);
}

}  // namespace

namespace {

// A quad whose top row lies at q = 1 and bottom row at q = 0.5: the rows keep a constant q, so texels
// stay in place along them, but the quad is not one the rasterizer can copy texel for texel (the
// textured triangle path, which reads indexed textures from their decoded copies).
void slantedquad(float x0, float y0, float x1, float y1, float u1, float v1) {
    begindraw(PRIM_QUAD);
    vertexptr[0] = {x0, y0, 1.0f, 0xFFFFFFFF, 0, 0, 1.0f};
    vertexptr[1] = {x1, y0, 1.0f, 0xFFFFFFFF, u1, 0, 1.0f};
    vertexptr[2] = {x1, y1, 0.5f, 0xFFFFFFFF, u1, v1, 0.5f};
    vertexptr[3] = {x0, y1, 0.5f, 0xFFFFFFFF, 0, v1, 0.5f};
    commitdraw();
}

// An indexed texture drawn under its palette, the palette's colours then changed and changed back
// within one frame: each draw shows the colours its palette had then, the last one the first
// palette's again (the copy decoded under it may still be held, and must be the one read).
TEST_F(AccelScene, APaletteSwitchShowsTheNewColoursAndTheOldOnesWhenSwitchedBack) {
    scene(2, 4u << 20, true);
    std::vector<uint32_t> red = {0, 0xFFFF0000, 0xFF800000}, green = {0, 0xFF00FF00, 0xFF008000};
    const int32_t id = registerentries(red);
    PixFormat p8 = indexedformat(id);
    TexRect* texture = createtexture(32, 32, 0, &p8);
    ASSERT_NE(texture, nullptr);
    std::vector<uint8_t> indices(32 * 32);
    for (size_t i = 0; i < indices.size(); i++) indices[i] = (i % 32) < 16 ? 1 : 2;
    ASSERT_EQ(uploadtexture(texture, indices.data(), 32, &p8), 1);
    auto setentries = [id](std::vector<uint32_t>& colours) {
        PaletteDesc desc{0xFF0000, 0xFF00, 0xFF, 0xFF000000, uint32_t(colours.size()), 32, colours.data()};
        PIX_setpaletteentries(id, 0, uint32_t(colours.size()), &desc);
    };
    setrenderstate(RS_FILTER, 0);
    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_TEXTURE, texture->page);
    const struct {
        std::vector<uint32_t>* colours;
        float x;
    } draws[] = {{&red, 0}, {&green, 40}, {&red, 80}, {&green, 120}};
    for (const auto& d : draws) {
        setentries(*d.colours);
        slantedquad(d.x, 400, d.x + 32, 432, 32, 32);
        flushbuffers();  // drawn under this palette before the next change
    }
    fliprender();
    const std::vector<uint16_t> frame = front();
    for (const auto& d : draws) {
        const std::vector<uint32_t>& c = *d.colours;
        const int x = int(d.x);
        EXPECT_EQ(at(frame, x + 4, 416), rgb565(c[1] >> 16 & 255, c[1] >> 8 & 255, c[1] & 255)) << "at x " << x;
        EXPECT_EQ(at(frame, x + 28, 416), rgb565(c[2] >> 16 & 255, c[2] >> 8 & 255, c[2] & 255)) << "at x " << x;
    }
}

// More indexed textures in one frame than a handful, two to a palette (drawn one after the other,
// under the same palette): each keeps its own colours, frame after frame.
TEST_F(AccelScene, ManyIndexedTexturesInOneFrameEachShowTheirOwnColours) {
    scene(2, 4u << 20, true);
    constexpr int PAGES = 48;
    std::vector<TexRect*> textures;
    std::vector<uint32_t> colours;
    for (int i = 0; i < PAGES; i++)
        colours.push_back(0xFF000000u | uint32_t(40 + 4 * i) << 16 | uint32_t(250 - 5 * i) << 8 | uint32_t(8 * (i % 32)));
    int32_t palette = 0;
    for (int i = 0; i < PAGES; i++) {
        if (i % 2 == 0) palette = registerentries({0, colours[size_t(i)], colours[size_t(i) + 1]});
        PixFormat p8 = indexedformat(palette);
        std::vector<uint8_t> texels(16 * 16, uint8_t(1 + i % 2));
        textures.push_back(createtexture(16, 16, 0, &p8));
        ASSERT_NE(textures.back(), nullptr);
        ASSERT_EQ(uploadtexture(textures.back(), texels.data(), 16, &p8), 1);
    }
    setrenderstate(RS_FILTER, 0);
    setrenderstate(RS_COLOUROP, 1);
    for (int frame = 0; frame < 3; frame++) {
        clearbuffers(CLEAR_COLOUR | CLEAR_DEPTH, 0);
        for (int i = 0; i < PAGES; i++) {
            setrenderstate(RS_TEXTURE, textures[size_t(i)]->page);
            const float x = float(20 * (i % 24)), y = float(400 + 20 * (i / 24));
            slantedquad(x, y, x + 16, y + 16, 16, 16);
        }
        fliprender();
        const std::vector<uint16_t> pixels = front();
        for (int i = 0; i < PAGES; i++) {
            const uint32_t c = colours[size_t(i)];
            EXPECT_EQ(at(pixels, 20 * (i % 24) + 8, 400 + 20 * (i / 24) + 8), rgb565(c >> 16 & 255, c >> 8 & 255, c & 255))
                << "texture " << i << ", frame " << frame;
        }
    }
}

}  // namespace
