/*
 * Checks where texture pages land in the memory of one or two texturing units, how their mipmap
 * levels are sent, how ranges are given back, and how palettes and chroma keys reach the
 * rasterizer. A test opens an output with start(), then either uses place(), which creates,
 * uploads and uses a texture, or passes its own TexPage to the load and release calls. Results are
 * read from the page record, the unit allocators and the recorded calls. take() hands over the
 * calls made since the last take(), so it also serves to drop setup traffic before the step being
 * judged.
 */
#include "accel_fixture.h"

#include "engine/lockedlist.h"

#include <gtest/gtest.h>

namespace {

using Calls = std::vector<std::string>;

class AccelStorage : public AccelTest {
protected:
    // The facts must be set before open(), so that the output comes up with this unit count and
    // memory. The size is given in megabytes and shifted to bytes: 4 becomes 4194304.
    void start(uint32_t unitcount, uint32_t mb) {
        RAST_setfact(RAST_FACT_TEXUNITS, unitcount);
        RAST_setfact(RAST_FACT_TEXMEMORY, mb << 20);
        open();
    }
    // A page made and drawn once, so that it is placed and sent.
    const GlidePageInfo* place(uint32_t width, uint32_t height, uint32_t flags, const PixFormat* format = &pixformat565) {
        TexRect* texture = createtexture(width, height, flags, format);
        if (!texture) return nullptr;
        // Two bytes a pixel suffice for formats of up to 16 bits; a 32-bit format would need a
        // larger buffer. The row length follows the format: 64 pixels of 565 take 128 bytes, 64
        // indexed 8-bit pixels take 64.
        std::vector<uint8_t> pixels(size_t(width) * height * 2, 0x55);
        uploadtexture(texture, pixels.data(), width * format->bits / 8, format);
        handle = texture->page;
        if (!usetexturepage(handle)) return nullptr;
        return GLIDE_pageinfo(handle);
    }
    // Page of the latest place() call. The next call overwrites it, so a test that needs several
    // pages copies it each time.
    uint16_t handle = 0;
};

TEST_F(AccelStorage, PlacementExponentsAndAspect) {
    struct Case {
        uint32_t units, width, height, flags;
        uint32_t evenunit, oddunit;
        int32_t smallexp, largeexp, aspect;
    };
    // The largest exponent comes from the longer side and the aspect is the signed log2 of width
    // over height: 64x128 gives 7 and -1. Without mipmaps both exponents are equal and one unit
    // holds the page. Flag 0x80 moves it to unit 1 if there are two units, and 0x40 keeps a
    // mipmapped page whole on unit 0.
    const Case cases[] = {
        {2, 256, 256, TEX_MIPMAPS, 1, 0, 0, 8, 0},  // largest even: even levels on unit 1
        {2, 128, 64, TEX_MIPMAPS, 0, 1, 1, 7, 1},   // largest odd: even levels on unit 0; 7 levels end at 2x1
        {2, 64, 128, 0, 0, 0, 7, 7, -1},
        {2, 64, 64, 0x80, 1, 1, 6, 6, 0},
        {1, 64, 64, 0x80, 0, 0, 6, 6, 0},
        {2, 64, 64, TEX_MIPMAPS | 0x40, 0, 0, 0, 6, 0},
        {1, 64, 64, TEX_MIPMAPS, 0, 0, 0, 6, 0},
    };
    for (const Case& c : cases) {
        start(c.units, 4);
        const GlidePageInfo* info = place(c.width, c.height, c.flags);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->evenunit, c.evenunit) << c.width << "x" << c.height;
        EXPECT_EQ(info->oddunit, c.oddunit) << c.width << "x" << c.height;
        // The even unit's entry describes the whole chain, not just the levels held there: for
        // 128x64 it must read 7 down to 1, both odd.
        const RastTexInfo& tex = info->tex[c.evenunit];
        EXPECT_EQ(tex.smallexp, c.smallexp) << c.width << "x" << c.height;
        EXPECT_EQ(tex.largeexp, c.largeexp);
        EXPECT_EQ(tex.aspect, c.aspect);
        EXPECT_EQ(tex.format, RAST_FMT_RGB565);
        stoprender();
    }
}

TEST_F(AccelStorage, FormatCodes) {
    PixFormat keyed8 = pixformat8;
    PixFormat other = pixformat565;
    // Red and blue change places while the bit counts stay those of 565, so a match on depth alone
    // would wrongly accept it. A format without a code yields 0.
    other.redmask = 0x1F;
    other.bluemask = 0xF800;
    EXPECT_EQ(GLIDE_textureformat(&keyed8), RAST_FMT_P8);
    EXPECT_EQ(GLIDE_textureformat(&pixformat1555), RAST_FMT_ARGB1555);
    EXPECT_EQ(GLIDE_textureformat(&pixformat565), RAST_FMT_RGB565);
    EXPECT_EQ(GLIDE_textureformat(&pixformat4444), RAST_FMT_ARGB4444);
    EXPECT_EQ(GLIDE_textureformat(&pixformat32), 0u);
    EXPECT_EQ(GLIDE_textureformat(&other), 0u);
}

TEST_F(AccelStorage, LevelsAreSentToTheirUnitsWithHalvedRows) {
    start(2, 4);
    const GlidePageInfo* info = place(256, 256, TEX_MIPMAPS);
    ASSERT_NE(info, nullptr);
    Calls levels;
    for (const std::string& c : take())
        if (c.rfind("level", 0) == 0) levels.push_back(c);
    const uint32_t s0 = info->start[0], s1 = info->start[1];
    // Builds the expected call for one level. Even exponents carry mask 1 and odd ones mask 2, and
    // the final number is the last row, 2^e - 1: exponent 7 has 128 rows and ends at 127.
    auto level = [](uint32_t unit, uint32_t start, int e, int mask, int last) {
        return "level " + std::to_string(unit) + " " + std::to_string(start) + " " + std::to_string(e) + " 8 0 10 " +
               std::to_string(mask) + " 0 " + std::to_string(last);
    };
    EXPECT_EQ(levels, (Calls{level(1, s1, 8, 1, 255), level(0, s0, 7, 2, 127), level(1, s1, 6, 1, 63),
                             level(0, s0, 5, 2, 31), level(1, s1, 4, 1, 15), level(0, s0, 3, 2, 7),
                             level(1, s1, 2, 1, 3), level(0, s0, 1, 2, 1), level(1, s1, 0, 1, 0)}));
}

TEST_F(AccelStorage, AFailedLoadLeavesNothingAndReleaseFreesBothRanges) {
    start(2, 1);
    TexPage page{};
    page.width = page.height = 256;
    page.format = pixformat565;
    page.levels = 9;
    page.flags = PAGE_MIPMAPS;
    page.handle = 1000;
    const RangeAllocator* unit0 = GLIDE_unitmemory(0);
    const RangeAllocator* unit1 = GLIDE_unitmemory(1);
    // The largest free range equals the full megabyte only while the unit holds nothing, so it
    // shows both that a load took space and that a release returned all of it.
    ASSERT_EQ(RANGE_largest(unit0), 1u << 20);
    ASSERT_EQ(GLIDE_loadtexturepage(&page), 1);
    EXPECT_LT(RANGE_largest(unit0), 1u << 20);
    EXPECT_LT(RANGE_largest(unit1), 1u << 20);
    GLIDE_releasetexturepage(&page);
    EXPECT_EQ(page.device, nullptr);
    EXPECT_EQ(GLIDE_pageinfo(1000), nullptr);
    EXPECT_EQ(RANGE_largest(unit0), 1u << 20);
    EXPECT_EQ(RANGE_largest(unit1), 1u << 20);
    // Unit 0 (the odd levels) full: the even levels' range on unit 1 is given back.
    std::vector<TexPage> fillers(8);
    // One 256x256 level at 16 bits takes 131072 bytes, so eight of them fill unit 0 exactly.
    // Having no mipmaps they leave unit 1 empty, which makes the later failure happen on unit 0
    // alone.
    for (uint32_t i = 0; i < fillers.size(); i++) {
        fillers[i] = TexPage{};
        fillers[i].width = fillers[i].height = 256;
        fillers[i].format = pixformat565;
        fillers[i].levels = 1;
        fillers[i].handle = uint16_t(900 + i);
        ASSERT_EQ(GLIDE_loadtexturepage(&fillers[i]), 1) << i;
    }
    EXPECT_EQ(GLIDE_loadtexturepage(&page), 0);
    EXPECT_EQ(page.device, nullptr);
    EXPECT_EQ(GLIDE_pageinfo(1000), nullptr);
    EXPECT_EQ(RANGE_largest(unit1), 1u << 20);
    for (TexPage& filler : fillers) GLIDE_releasetexturepage(&filler);
}

TEST_F(AccelStorage, NoRangeCrossesATwoMegabyteBoundary) {
    start(2, 8);
    // By pixel count the even levels of a 256x128 page take 65536 + 4096 + 256 + 16 = 69904 bytes.
    // Sixty pages ask for about 4 MB on that unit, enough to run up against a boundary.
    std::vector<TexPage> pages(60);
    uint32_t placed = 0;
    for (uint32_t i = 0; i < pages.size(); i++) {
        TexPage& page = pages[i];
        page = TexPage{};
        page.width = 256;
        page.height = 128;
        page.format = pixformat565;
        page.levels = 8;
        page.flags = PAGE_MIPMAPS;
        page.handle = uint16_t(i);
        if (!GLIDE_loadtexturepage(&page)) continue;
        placed++;
        const GlidePageInfo* info = GLIDE_pageinfo(uint16_t(i));
        for (uint32_t unit = 0; unit < 2; unit++) {
            uint32_t mask = unit == info->evenunit ? RAST_EVEN : RAST_ODD;
            uint32_t size = RAST_texmemrequired(mask, &info->tex[unit]);
            // The last byte is inclusive, so a range that ends exactly at a boundary still counts
            // as lying on one side.
            uint32_t first = info->start[unit], last = first + size - 1;
            EXPECT_EQ(first / GLIDEUNITPAGE, last / GLIDEUNITPAGE) << i << " unit " << unit;
        }
    }
    // Failed loads are skipped above, so this keeps the test from passing with hardly any range
    // checked.
    EXPECT_GT(placed, 40u);
    for (TexPage& page : pages) GLIDE_releasetexturepage(&page);
}

TEST_F(AccelStorage, PalettesAndChromaKeys) {
    start(2, 4);
    // An indexed page keyed at index 0, whose entry 0 is magenta.
    std::vector<uint32_t> colours(16, 0xFF204060);
    colours[0] = 0xFFFF00FF;
    PixFormat format = indexedformat(registerentries(colours));
    format.flags |= PIXF_KEYED;
    format.colourkey = 0;
    const GlidePageInfo* info = place(32, 32, 0, &format);
    ASSERT_NE(info, nullptr);
    take();
    GLIDE_selectpagepalette(handle);
    Calls calls = take();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].rfind("table 2 0 ", 0), 0u) << calls[0];
    EXPECT_EQ(calls[1], "chromamode 1");
    EXPECT_EQ(calls[2], "chromavalue " + std::to_string(0xFFFF00FFu));
    // The keyed entry goes into the table with zero alpha, while the chroma value keeps its full
    // alpha.
    EXPECT_EQ(gliderecord.palette[0] & 0xFF000000u, 0u);
    // A direct-colour key is sent as the colour it stands for, not as the raw pixel value.
    struct Case {
        const PixFormat* base;
        uint32_t key, chroma;
    };
    // Channels widen by repeating their top bits: 0x8410 has red 16, green 32 and blue 16, giving
    // 0x84, 0x82 and 0x84. Key 0 is a real key, black, so the flag and not the value decides
    // whether keying is on.
    for (Case c : {Case{&pixformat565, 0xF81F, 0xFFFF00FF}, Case{&pixformat1555, 0x7C1F, 0xFFFF00FF},
                   Case{&pixformat565, 0x8410, 0xFF848284}, Case{&pixformat565, 0, 0xFF000000}}) {
        PixFormat keyed = *c.base;
        keyed.flags |= PIXF_KEYED;
        keyed.colourkey = c.key;
        ASSERT_NE(place(16, 16, 0, &keyed), nullptr);
        take();
        GLIDE_selectpagepalette(handle);
        Calls sent = take();
        ASSERT_FALSE(sent.empty());
        // Only the last call is compared, because the mode call may be left out when keying is
        // already on. The value is expected even when unchanged: the first two cases repeat the
        // indexed page's magenta.
        EXPECT_EQ(sent.back(), "chromavalue " + std::to_string(c.chroma)) << std::hex << c.key;
    }
    // A page without a key turns keying off (once: the mode is cached).
    ASSERT_NE(place(16, 16, 0, &pixformat565), nullptr);
    take();
    GLIDE_selectpagepalette(handle);
    EXPECT_EQ(take(), (Calls{"chromamode 0"}));
    GLIDE_selectpagepalette(handle);
    EXPECT_TRUE(take().empty());
}

TEST_F(AccelStorage, APaletteTheRasterizerHoldsIsNotSentAgain) {
    start(2, 4);
    std::vector<uint32_t> colours(16, 0xFF204060);
    const int32_t first = registerentries(colours), second = registerentries(colours);
    colours[5] = 0xFF112233;
    const int32_t other = registerentries(colours);
    PixFormat formats[3] = {indexedformat(first), indexedformat(second), indexedformat(other)};
    uint16_t pages[3];
    for (int i = 0; i < 3; i++) {
        ASSERT_NE(place(16, 16, 0, &formats[i]), nullptr);
        pages[i] = handle;
    }
    // Counts the palette uploads since the last take() and consumes the log, so each use reports
    // on the selections just before it.
    auto tables = [&] {
        int sent = 0;
        for (const std::string& call : take()) sent += call.rfind("table 2 ", 0) == 0;
        return sent;
    };
    take();
    GLIDE_selectpagepalette(pages[0]);
    EXPECT_EQ(tables(), 1);
    // Again, and another palette of the same colours: the rasterizer holds them.
    GLIDE_selectpagepalette(pages[0]);
    // This page's palette was registered separately, so skipping the upload means that colours are
    // compared, not just palette ids.
    GLIDE_selectpagepalette(pages[1]);
    EXPECT_EQ(tables(), 0);
    // Other colours, then back: each is sent.
    GLIDE_selectpagepalette(pages[2]);
    GLIDE_selectpagepalette(pages[0]);
    EXPECT_EQ(tables(), 2);
    EXPECT_EQ(gliderecord.palette[5], 0xFF204060u);
    // Colours changed in place are sent.
    const uint32_t changed = 0xFF445566;
    PaletteDesc one{0xFF0000, 0xFF00, 0xFF, 0xFF000000, 1, 32, const_cast<uint32_t*>(&changed)};
    ASSERT_NE(texturepage(pages[0]), nullptr);
    // The page keeps its palette id while entry 5 changes, so a check on the id alone would miss
    // this edit.
    PIX_setpaletteentries(texturepage(pages[0])->format.paletteid, 5, 1, &one);
    GLIDE_selectpagepalette(pages[0]);
    EXPECT_EQ(tables(), 1);
    EXPECT_EQ(gliderecord.palette[5], 0xFF445566u);
    // A palette sent by another caller, or a reopened output, does not count as held.
    const uint8_t black[3] = {0, 0, 0};
    // Overwriting a single entry is enough: the whole table must be sent again at the next
    // selection.
    GLIDE_setpalette(5, 1, black);
    take();
    GLIDE_selectpagepalette(pages[0]);
    EXPECT_EQ(tables(), 1);
    ASSERT_EQ(setrendermode(640, 480, 16), 1);
    take();
    // After the mode change the page is used again before its palette is selected, and the calls
    // this makes are dropped so that only the selection is counted.
    ASSERT_TRUE(usetexturepage(pages[0]));
    take();
    GLIDE_selectpagepalette(pages[0]);
    EXPECT_EQ(tables(), 1);
}

}  // namespace
