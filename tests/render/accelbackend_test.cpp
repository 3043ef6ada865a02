/*
 * Checks the accelerator back end by the library calls it makes: a test drives the GLIDE_
 * functions, then compares the recorded strings, or the captured palette, fog and vertex data,
 * with exact expectations. Tests of start-up and window opening call GLIDE_init directly and pair
 * it with GLIDE_shutdown; the others go through open(), which starts the renderer and drops its
 * start-up calls. The back end caches state and skips calls that would change nothing, so the
 * order of steps within a test matters. A take() whose result is ignored marks where the next
 * comparison begins.
 */
#include "accel_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Calls = std::vector<std::string>;

TEST_F(AccelTest, InitAsksTheBoardInOrderAndKeepsItsFacts) {
    ASSERT_EQ(GLIDE_init(), 1);
    EXPECT_EQ(take(), (Calls{"init", "get 15 4", "get 12 4", "get 17 4", "get 19 4", "get 36 4", "get 4 4", "get 39 8",
                             "get 13 4", "get 13 4"}));
    const GlideBoard* b = GLIDE_board();
    EXPECT_EQ(b->fbmemory, 4u);
    EXPECT_EQ(b->framebuffers, 1u);
    EXPECT_EQ(b->texunits, 2u);
    EXPECT_EQ(b->texmemory[0], 4u);
    EXPECT_EQ(b->texmemory[1], 4u);
    EXPECT_EQ(b->alignment, 8u);
    EXPECT_EQ(b->fogentries, 64u);
    EXPECT_EQ(b->depthclear, 0xFFFFu);
    EXPECT_EQ(GLIDE_init(), 1);  // once only
    // The second init succeeds without touching the library, so a single shutdown is enough below.
    EXPECT_TRUE(take().empty());
    GLIDE_shutdown();
    EXPECT_EQ(take(), (Calls{"shutdown"}));
}

TEST_F(AccelTest, UnitsAreCappedAtTwoAndAMissingUnitHasNoMemory) {
    struct Case {
        uint32_t units, expected, memory1;
    };
    for (Case c : {Case{1, 1, 0}, Case{2, 2, 4}, Case{3, 2, 4}}) {
        // The facts are read during init, so they are set before it; the shutdown at the end of
        // each pass is needed because a repeated init would keep the previous pass's board.
        RAST_setfact(RAST_FACT_TEXUNITS, c.units);
        ASSERT_EQ(GLIDE_init(), 1);
        EXPECT_EQ(GLIDE_board()->texunits, c.expected) << c.units;
        EXPECT_EQ(GLIDE_board()->texmemory[1], c.memory1) << c.units;
        GLIDE_shutdown();
    }
}

TEST_F(AccelTest, NoBoardOrNoLibraryMeansNoStart) {
    RAST_setfact(RAST_FACT_BOARDS, 0);
    EXPECT_EQ(GLIDE_init(), 0);
    // With no board the first query is also the last, and the library's init is still paired with
    // its shutdown.
    EXPECT_EQ(take(), (Calls{"init", "get 15 4", "shutdown"}));
    // The boards are back, so the failures that follow come from the library alone.
    RAST_resetfacts();
    GLIDE_failload(true);
    EXPECT_EQ(GLIDE_load(), 0);
    GLIDE_failload(false);
    // Loading is allowed again but has not been repeated: init does not load the library itself,
    // and startrender fails with it.
    EXPECT_EQ(GLIDE_init(), 0);
    EXPECT_EQ(startrender(3), 0);
    EXPECT_EQ(renderdevicestate(), RDS_OFF);
}

TEST_F(AccelTest, CheckModeWantsSixteenBitsAndRoomForThreeScreens) {
    ASSERT_EQ(GLIDE_init(), 1);
    struct Case {
        int w, h, depth, expected;
    };
    // At two bytes a pixel, three screens of 800x600 take 2,880,000 bytes and fit in 4 MiB
    // (4,194,304), while 1024x768 needs 4,718,592 and does not. The 640x480 cases at 15 and 32
    // bits fail on depth alone.
    for (Case c : {Case{640, 480, 16, 1}, Case{1600, 1200, 16, 0}, Case{640, 480, 15, 0}, Case{640, 480, 32, 0},
                   Case{1024, 768, 16, 0}, Case{800, 600, 16, 1}})
        EXPECT_EQ(GLIDE_checkmode(c.w, c.h, c.depth), c.expected) << c.w << "x" << c.h << "x" << c.depth;
    GLIDE_shutdown();
}

TEST_F(AccelTest, ColourBuffersThreeOnlyWithMoreThanThreeScreens) {
    struct Case {
        uint32_t fbmemory;
        std::string open;
    };
    // The first size is exactly three screens, 1,843,200 bytes, and still gives two colour
    // buffers, since the third needs more than that. The count is the fifth number after "open".
    for (Case c : {Case{640 * 480 * 2 * 3, "open 7 0 0 0 2 1"}, Case{4u << 20, "open 7 0 0 0 3 1"}}) {
        RAST_setfact(RAST_FACT_FBMEMORY, c.fbmemory);
        ASSERT_EQ(GLIDE_init(), 1);
        // Drops the init queries, so that calls[0] is the open call.
        take();
        ASSERT_EQ(GLIDE_openwindow(640, 480), 1);
        Calls calls = take();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0], c.open);
        GLIDE_shutdown();
    }
    ASSERT_EQ(GLIDE_init(), 1);
    // Smaller than 640x480 and on the same 4 MiB board, so it is refused for its size not being a
    // known mode, not for lack of memory.
    EXPECT_EQ(GLIDE_openwindow(640, 400), 0);
    GLIDE_shutdown();
}

TEST_F(AccelTest, OpenWindowSetsLayoutCombinesCachesAndFog) {
    ASSERT_EQ(GLIDE_init(), 1);
    take();
    ASSERT_EQ(GLIDE_openwindow(640, 480), 1);
    // The second number of each layout call is a byte offset into the vertex: position at 0, q at
    // 8, colour at 12 and texture coordinates at 16. The fog colour is 0xFF807070.
    EXPECT_EQ(take(), (Calls{"open 7 0 0 0 3 1", "layout 1 0 1", "layout 4 8 1", "layout 48 12 1", "layout 64 16 1",
                             "texcombine 0 1 0 1 0 0 0", "texcombine 1 1 0 1 0 0 0", "constant 4294967295",
                             "alphatest 7", "alpharef 0", "chromamode 0", "filter 0 1 1", "filter 0 0 0",
                             "fogcolor 4286607472", "fogmode 0"}));
    float gamma[3];
    // The recorder does not wrap the gamma call, so the result is read back from the rasterizer.
    RAST_getgamma(gamma);
    EXPECT_FLOAT_EQ(gamma[0], 1.2f);
    // Opened again: the caches hold, only the filter is toggled back and forth.
    ASSERT_EQ(GLIDE_openwindow(640, 480), 1);
    Calls again = take();
    EXPECT_EQ(std::count(again.begin(), again.end(), "constant 4294967295"), 0);
    EXPECT_EQ(std::count(again.begin(), again.end(), "filter 0 1 1"), 1);
    GLIDE_shutdown();
}

TEST_F(AccelTest, PresetsAndFogModeCallOnlyOnAChange) {
    open();
    GLIDE_setstate(RS_COLOUROP, 2);
    EXPECT_TRUE(take().empty());
    GLIDE_setstate(RS_COLOUROP, 1);
    EXPECT_EQ(take(), (Calls{"alphacombine 3 1 0 1 0", "colorcombine 3 1 0 1 0"}));
    GLIDE_setstate(RS_COLOUROP, 1);
    EXPECT_TRUE(take().empty());
    GLIDE_setstate(RS_COLOUROP, 0);
    EXPECT_EQ(take(), (Calls{"colorcombine 1 0 0 2 0", "alphacombine 1 0 0 1 0"}));
    GLIDE_setstate(RS_FOGMODE, 2);
    // Turning fog on sends the colour and table before the mode that uses them.
    EXPECT_EQ(take(), (Calls{"fogcolor 4294967295", "fogtable", "fogmode 2"}));
    GLIDE_setstate(RS_FOGMODE, 2);
    EXPECT_TRUE(take().empty());
    setf(RS_FOGEND, 1.0f);  // the value the defaults already sent
    EXPECT_TRUE(take().empty());
    GLIDE_setstate(RS_FOGCOLOUR, 0xFF102030);
    // 4279246896 is 0xFF102030; a new colour alone does not send the table again.
    EXPECT_EQ(take(), (Calls{"fogcolor 4279246896"}));
}

TEST_F(AccelTest, CompareCodesAreTranslated) {
    open();
    // Pairs with values by index: 4 becomes 1 and 7 becomes 6, while 0 and 9, outside the
    // translated range 1 to 7, pass through unchanged. No two neighbours give the same code, so
    // the caches cannot swallow an expected call.
    const uint32_t expected[] = {0, 7, 2, 5, 1, 3, 4, 6, 9};
    const uint32_t values[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};
    for (int i = 0; i < 9; i++) {
        GLIDE_setstate(RS_DEPTHCOMPARE, values[i]);
        GLIDE_setstate(RS_ALPHATEST, values[i]);
        EXPECT_EQ(take(), (Calls{"depthfunction " + std::to_string(expected[i]),
                                 "alphatest " + std::to_string(expected[i])}));
    }
}

TEST_F(AccelTest, ClearTurnsOffTheMasksItDoesNotClear) {
    open();
    struct Case {
        uint32_t flags, depthwrite;
        Calls calls;
    };
    // 4281620088 is 0xFF345678: the top byte 0x12 of the colour passed in is replaced by 0xFF. The
    // depth is the board's 0xFFFF.
    const std::string clear = "clear 4281620088 255 65535";
    // Flag 1 clears colour and flag 2 depth. Colour alone needs the depth mask turned off and on
    // again, unless depth writing is off already, as in the third case; no flags means no call at
    // all.
    for (const Case& c : {Case{0, 1, {}}, Case{3, 1, {clear}}, Case{1, 0, {clear}},
                          Case{1, 1, {"depthmask 0", clear, "depthmask 1"}},
                          Case{2, 1, {"colormask 0 0", clear, "colormask 1 1"}}}) {
        GLIDE_setstate(RS_DEPTHWRITE, c.depthwrite);
        // Removes the depth mask call that setting the state may have made.
        take();
        GLIDE_clear(0x12345678, c.flags);
        EXPECT_EQ(take(), c.calls) << c.flags << " " << c.depthwrite;
    }
}

TEST_F(AccelTest, EachUnitModeSetsCombinesMipmapsAndLayout) {
    open();
    // Modes 1 and 2 turn one layout entry off before turning the other on; the later modes use
    // both, with the second set of coordinates at byte 28, just past the seven four-byte fields of
    // a vertex.
    const std::vector<Calls> modes = {
        {"texcombine 0 1 0 1 0 0 0", "texcombine 1 0 0 0 0 0 0", "mipmap 0 1 0", "mipmap 1 1 0", "layout 65 16 0",
         "layout 64 16 1"},
        {"texcombine 0 3 8 3 8 0 0", "texcombine 1 1 0 1 0 0 0", "mipmap 0 1 0", "mipmap 1 1 0", "layout 64 16 0",
         "layout 65 16 1"},
        {"detail 0 4 5 1", "texcombine 0 4 4 1 0 0 0", "texcombine 1 1 0 1 0 0 0", "mipmap 0 1 0", "mipmap 1 1 0",
         "layout 64 16 1", "layout 65 28 1"},
        {"texcombine 0 7 5 1 0 0 0", "texcombine 1 1 0 1 0 0 0", "mipmap 0 1 1", "mipmap 1 1 1", "layout 64 16 1",
         "layout 65 28 1"},
        {"texcombine 0 7 13 1 0 0 0", "texcombine 1 1 0 1 0 0 0", "mipmap 0 1 1", "mipmap 1 1 1", "layout 64 16 1",
         "layout 65 28 1"},
    };
    for (uint32_t mode = 1; mode <= 5; mode++) {
        GLIDE_setunits(mode);
        EXPECT_EQ(take(), modes[mode - 1]) << "mode " << mode;
    }
    // One past the last mode: ignored without a call.
    GLIDE_setunits(6);
    EXPECT_TRUE(take().empty());
}

TEST_F(AccelTest, PaletteEntryZeroIsTransparent) {
    open();
    const uint8_t triples[] = {1, 2, 3, 4, 5, 6, 255, 0, 255};
    GLIDE_setpalette(0, 3, triples);
    // Three entries from 0 are sent as the inclusive range 0 to 2.
    EXPECT_EQ(take(), (Calls{"table 2 0 2"}));
    EXPECT_EQ(gliderecord.palette[0], 0x00010203u);
    EXPECT_EQ(gliderecord.palette[1], 0xFF040506u);
    EXPECT_EQ(gliderecord.palette[2], 0xFFFF00FFu);
    GLIDE_setpalette(254, 1, triples);
    // Transparency goes by the place in the table, not in the input: the first triple is opaque
    // here because it lands at 254.
    EXPECT_EQ(gliderecord.palette[254], 0xFF010203u);
    GLIDE_setpalette(250, 10, triples);  // past the table
    GLIDE_setpalette(0, 0, triples);
    // Only the one-entry update got through: 250 + 10 runs past 256, and a count of zero has
    // nothing to send.
    EXPECT_EQ(take(), (Calls{"table 2 254 254"}));
}

TEST_F(AccelTest, TextureScalesComeFromTheLongerSideAndReachTheCoordinates) {
    open();
    TexRect* texture = createtexture(128, 32, 0, &pixformat565);
    ASSERT_NE(texture, nullptr);
    std::vector<uint16_t> pixels(128 * 32, 0xF800);
    ASSERT_EQ(uploadtexture(texture, pixels.data(), 256, &pixformat565), 1);
    GLIDE_setstate(RS_TEXTURE, texture->page);
    int32_t handle;
    float u, v;
    uint32_t mode;
    GLIDE_texturestate(&handle, &u, &v, &mode);
    EXPECT_EQ(handle, int32_t(texture->page));
    // The longer side gives 256 / 128 = 2 for both axes, so the short side is not stretched to
    // 256.
    EXPECT_FLOAT_EQ(u, 2.0f);
    EXPECT_FLOAT_EQ(v, 2.0f);
    EXPECT_EQ(mode, 1u);
    RenderVertex vertices[3] = {{10, 10, 0.5f, 0xFFFFFFFF, 64, 16, 0.5f},
                                {50, 10, 0.5f, 0xFFFFFFFF, 64, 16, 0.5f},
                                {10, 50, 0.5f, 0xFFFFFFFF, 64, 16, 0.5f}};
    take();
    GLIDE_drawtriangles(vertices, 1);
    ASSERT_EQ(gliderecord.drawn.size(), 21u);
    // Each coordinate is multiplied by its scale and by q: 64 * 2 * 0.5 = 64 for u and 16 * 2 *
    // 0.5 = 16 for v. They are the fifth and sixth floats of the first vertex.
    EXPECT_FLOAT_EQ(gliderecord.drawn[4], 64.0f);
    EXPECT_FLOAT_EQ(gliderecord.drawn[5], 16.0f);
    // A handle of no page is taken as -1: with no default texture nothing is selected.
    GLIDE_setstate(RS_TEXTURE, 999);
    GLIDE_texturestate(&handle, nullptr, nullptr, nullptr);
    EXPECT_EQ(handle, -1);
    // The field's extra texture is the default.
    FieldObjects field{nullptr, nullptr, nullptr, texture};
    setfieldobjects(&field);
    GLIDE_setstate(RS_TEXTURE, 0xFFFFFFFFu);
    GLIDE_texturestate(&handle, nullptr, nullptr, nullptr);
    EXPECT_EQ(handle, int32_t(texture->page));
    // Takes the default away again, so no later test selects this one's texture through it.
    setfieldobjects(nullptr);
}

TEST_F(AccelTest, LargeBatchesAreDrawnInPieces) {
    // Set before open(), because the unit count is read at init.
    RAST_setfact(RAST_FACT_TEXUNITS, 1);
    open();
    std::vector<RenderVertex> vertices(3 * 200, RenderVertex{1, 1, 1, 0xFFFFFFFF, 0, 0, 1});
    take();
    GLIDE_drawtriangles(vertices.data(), 200);
    Calls calls = take();
    Calls draws;
    for (const std::string& c : calls)
        if (c.rfind("draw", 0) == 0) draws.push_back(c);
    // 200 triangles are 600 vertices, drawn as 294 + 294 + 12. 294 is 98 whole triangles, so none
    // is split between two calls.
    EXPECT_EQ(draws, (Calls{"drawpointers 6 294", "drawpointers 6 294", "drawpointers 6 12"}));
}

TEST_F(AccelTest, FogTableRisesToItsEndAndHoldsThere) {
    open();
    setf(RS_FOGDENSITY, 1.0f);
    setf(RS_FOGEND, 0.8f);
    GLIDE_setstate(RS_FOGMODE, 2);
    ASSERT_EQ(gliderecord.fog.size(), 64u);
    // (1 - e^-1) * 255 is about 161.2, so the table levels off at 161.
    const uint8_t atend = uint8_t(std::lround((1.0 - std::exp(-1.0)) * 255.0));
    EXPECT_EQ(gliderecord.fog[0], 0);
    EXPECT_EQ(gliderecord.fog[63], atend);
    for (int i = 1; i < 64; i++) EXPECT_GE(gliderecord.fog[i], gliderecord.fog[i - 1]) << i;
    // An end at the start: every entry takes the end's value (no division by zero, no stale entries).
    setf(RS_FOGEND, 0.0f);
    for (int i = 0; i < 64; i++) EXPECT_EQ(gliderecord.fog[i], atend) << i;
    setf(RS_FOGDENSITY, 100.0f);
    // At density 100 the exponential is practically zero, and the value rounds to the full 255.
    for (int i = 0; i < 64; i++) EXPECT_EQ(gliderecord.fog[i], 255) << i;
    // Exponential squared comes from the accelerator's generator; the table is rebuilt after a flip.
    GLIDE_setstate(RS_FOGMODE, 3);
    uint8_t expected[64];
    RAST_foggenerateexp2(expected, 100.0f);
    EXPECT_EQ(gliderecord.fog, std::vector<uint8_t>(expected, expected + 64));
    // Empties the record, so the fogtable call found below can only come from the flip.
    take();
    GLIDE_flip();
    Calls calls = take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "fogtable"), calls.end());
}

}  // namespace
