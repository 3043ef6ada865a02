// Text slots: the builder's fonts measured and rendered, fixture fonts for the kerning rule and bad
// entries, numbers to text and back, and text images in a frame.
#include "image_fixture.h"

#include "engine/texttables.h"
#include "mkdata/fontwriter.h"
#include "mkdata/textwriter.h"
#include "platform/pngwrite.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <set>

namespace {

constexpr int FONTCOUNT = 15;

// A fixture font: glyph height 4, cell width 8; every glyph's ink fills columns [left, right) of each
// row, the rest blank; widths as given (default 6).
struct GlyphInk {
    int left, right;
};
MkFont fixturefont(const std::map<int, GlyphInk>& inks, int16_t width = 6) {
    MkFont font{};
    font.height = 4;
    font.cellwidth = 8;
    font.proportional = 1;
    font.widths.fill(width);
    font.glyphs.assign(size_t(MKFONT_PERROW) * 4 * 8, 0);
    for (int glyph = 1; glyph < 96; glyph++) {
        GlyphInk ink = inks.count(glyph) ? inks.at(glyph) : GlyphInk{1, 4};
        for (int row = 0; row < 4; row++)
            for (int x = ink.left; x < ink.right; x++) font.glyphs[size_t(((glyph - 1) * 4 + row) * 8 + x)] = 9;
    }
    for (int i = 0; i < 256; i++) font.colours[size_t(i)] = uint16_t(i * 97 & 0x7FFF);
    return font;
}

int glyphof(char c) { return c - 32; }

class TextSlots : public ImageFrame {
protected:
    void SetUp() override {
        ImageFrame::SetUp();
        inittext("fonts01.dat", 180);
    }
    // Opens an archive of fixture font entries in place of the builder's.
    void usefonts(const std::vector<std::vector<uint8_t>>& entries) {
        std::vector<MkEntry> archive;
        for (const auto& entry : entries) archive.push_back({entry, false});
        putarchive("fixturefonts.dat", archive, uint32_t(entries.size()));
        inittext("fixturefonts.dat", uint32_t(entries.size() * 12));
    }
    // The 4-bit pixel at x of row y of a rendered bitmap of width w.
    static int pixelat(const uint8_t* bitmap, int w, int x, int y) {
        uint8_t byte = bitmap[size_t(y) * size_t(w) / 2 + size_t(x) / 2];
        return (x & 1) ? byte & 15 : byte >> 4;
    }
};

TEST_F(TextSlots, EveryBuilderFontLoadsWithInkInEveryGlyph) {
    for (int entry = 0; entry < FONTCOUNT; entry++) {
        int32_t slot = alloctextslot(entry);
        ASSERT_EQ(slot, 0) << entry;
        const FontSlot* font = textslot(slot);
        ASSERT_NE(font, nullptr);
        EXPECT_GE(font->perrow, 95);
        EXPECT_EQ(font->cellwidth % 2, 0) << entry;
        EXPECT_EQ(font->proportional, entry == 3 ? 0 : 1) << entry;
        // Every printable glyph has ink (a value above 6) within the glyph height.
        for (int glyph = 1; glyph < 96; glyph++) {
            char text[2] = {char(32 + glyph), 0};
            int32_t w = (textwidth(slot, text) + 7) & ~7, h = textheight(slot, text);
            std::vector<uint8_t> bitmap(size_t(w * h / 2));
            rendertextbitmap(slot, nullptr, text, 0, bitmap.data());
            int ink = 0;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) ink += pixelat(bitmap.data(), w, x, y) > 6;
            EXPECT_GT(ink, 0) << "font " << entry << " code " << 32 + glyph;
        }
        // The digits share one width.
        for (int d = 1; d < 10; d++) EXPECT_EQ(font->widths[16 + d], font->widths[16]) << entry;
        freetextslot(slot);
    }
}

TEST_F(TextSlots, LettersAndDigitsRenderApart) {
    for (int entry = 0; entry < FONTCOUNT; entry++) {
        int32_t slot = alloctextslot(entry);
        ASSERT_EQ(slot, 0);
        std::set<std::vector<uint8_t>> seen;
        std::string glyphs = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (char c : glyphs) {
            char text[2] = {c, 0};
            int32_t w = (textwidth(slot, text) + 7) & ~7, h = textheight(slot, text);
            std::vector<uint8_t> bitmap(size_t(w * h / 2));
            rendertextbitmap(slot, nullptr, text, 0, bitmap.data());
            EXPECT_TRUE(seen.insert(bitmap).second) << "font " << entry << " '" << c << "' renders like another";
        }
        freetextslot(slot);
    }
}

TEST_F(TextSlots, MeasuringKernsLettersNeverDigits) {
    int32_t slot = alloctextslot(0);
    ASSERT_EQ(slot, 0);
    const FontSlot* font = textslot(slot);
    auto sum = [&](const char* text) {
        int32_t total = 0;
        for (const char* c = text; *c; c++) total += font->widths[glyphof(*c)];
        return total;
    };
    EXPECT_LT(textwidth(slot, "WAVE"), sum("WAVE"));
    EXPECT_EQ(textwidth(slot, "1010"), sum("1010"));
    EXPECT_EQ(textwidth(slot, "AB\nWIDER LINE"), textwidth(slot, "WIDER LINE"));
    EXPECT_EQ(textwidth(slot, "WIDER LINE\nAB"), textwidth(slot, "WIDER LINE"));
    EXPECT_EQ(textheight(slot, "ONE\nTWO\nTHREE"), 3 * glyphheight(slot));
    // "~I" is the down arrow of code 125, one glyph.
    EXPECT_EQ(textwidth(slot, "~I"), font->widths[125 - 32]);
    EXPECT_GT(textwidth(slot, "~Z"), textwidth(slot, "Z")) << "other pairs draw as they stand";
    // The empty text renders one space: a blank bitmap of its width.
    std::vector<uint8_t> bitmap(512, 0xEE);
    EXPECT_EQ(rendertextbitmap(slot, nullptr, "", 0, bitmap.data()), bitmap.data());
    int32_t w = (font->widths[0] + 7) & ~7;
    size_t cleared = size_t(w * font->height / 2);
    EXPECT_TRUE(std::all_of(bitmap.begin(), bitmap.begin() + long(cleared), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(bitmap[cleared], 0xEE);
}

// The kerning rule on a fixture font: the narrowest row gap of blank pixels between the inks, less
// one; not for digits; not less one in the late-glyph variants.
TEST_F(TextSlots, KerningFollowsTheNarrowestRowGap) {
    // 'A': ink in columns 0..2 of width 6: 3 blank at its right. 'B': ink from column 2: 2 blank at
    // its left. Gap 5, kerning 4.
    std::map<int, GlyphInk> inks = {{glyphof('A'), {0, 3}}, {glyphof('B'), {2, 5}}, {glyphof('1'), {0, 1}},
                                    {glyphof('x'), {0, 3}}, {glyphof('y'), {2, 5}}};
    MkFont font = fixturefont(inks);
    usefonts({MKFONT_entry(font)});
    struct Row {
        uint32_t flags;
        const char* text;
        int32_t width;
    };
    const Row rows[] = {
        {0, "AB", 12 - 4},
        {0, "A1", 12},              // a digit: no kerning
        {0, "1B", 12},
        {0, "A B", 18 - 0},         // the space is glyph 0: no kerning on either side
        {0, "xy", 12 - 4},          // late glyphs kern less one without a variant
        {FONTF_KERNLATE, "xy", 12 - 5},
        {FONTF_KERNLATE, "AB", 12 - 4},
        {FONTF_KERNLATER, "xy", 12 - 5},
        {FONTF_KERNLATER | FONTF_KERNLATE, "xy", 12 - 5},
    };
    for (const Row& row : rows) {
        int32_t slot = alloctextslot(0);
        ASSERT_EQ(slot, 0);
        settextslotflags(slot, row.flags);
        EXPECT_EQ(textwidth(slot, row.text), row.width) << row.text << " flags " << row.flags;
        freetextslot(slot);
    }
    // Under the ink flag every non-zero value is ink: a faint edge narrows the gap.
    font.glyphs[size_t(((glyphof('A') - 1) * 4 + 2) * 8 + 4)] = 3;
    usefonts({MKFONT_entry(font)});
    int32_t slot = alloctextslot(0);
    EXPECT_EQ(textwidth(slot, "AB"), 12 - 4);
    settextslotflags(slot, FONTF_FILLING);
    EXPECT_EQ(textwidth(slot, "AB"), 12 - 2);
}

TEST_F(TextSlots, RenderingPlacesKernedGlyphsAndNeverWritesOutside) {
    MkFont font = fixturefont({{glyphof('A'), {0, 3}}, {glyphof('B'), {2, 5}}});
    usefonts({MKFONT_entry(font)});
    int32_t slot = alloctextslot(0);
    ASSERT_EQ(slot, 0);
    // "AB" is 8 wide: A's ink at 0..2, B's pen at 6 - 4 = 2, its ink at 4..6.
    std::vector<uint8_t> bitmap(8 * 4 / 2);
    int32_t pen = 0;
    rendertextbitmap(slot, &pen, "AB", 0, bitmap.data());
    EXPECT_EQ(pen, 8);
    std::string row;
    for (int x = 0; x < 8; x++) row += char('0' + pixelat(bitmap.data(), 8, x, 1));
    EXPECT_EQ(row, "99909990");
    // Whatever the start, nothing lands outside w x h / 2 bytes.
    size_t bytes = size_t((textwidth(slot, "ABABABAB") + 7) & ~7) * 4 / 2;
    std::vector<uint8_t> wide(4 + bytes + 4, 0x5A);
    for (int32_t start : {-100, -3, 5, 23, 1000}) {
        std::fill(wide.begin(), wide.end(), 0x5A);
        int32_t x = start;
        rendertextbitmap(slot, &x, "ABABABAB", 0, wide.data() + 4);
        EXPECT_TRUE(std::all_of(wide.end() - 4, wide.end(), [](uint8_t b) { return b == 0x5A; })) << start;
        EXPECT_TRUE(std::all_of(wide.begin(), wide.begin() + 4, [](uint8_t b) { return b == 0x5A; })) << start;
    }
    // Allocated: (w + 8) x h / 2 bytes.
    uint8_t* block = rendertextbitmap(slot, nullptr, "AB", RENDERTEXT_ALLOCATE, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(MEM_blocksize(0, block), uint32_t((8 + 8) * 4 / 2));
    MEM_free(0, block);
}

// Every font of the builder renders a line, kerned pairs and all, exactly as its glyph strip reads
// pixel by pixel, whatever the start pen's half of a byte and however the line is clipped at the left.
TEST_F(TextSlots, RenderedLineIsTheGlyphStripAtEveryStart) {
    const std::string line = "WAVE AT 1,234567 ~GJOY~J QUICK FOX: {TAB}";
    for (int entry = 0; entry < FONTCOUNT; entry++) {
        int32_t slot = alloctextslot(entry);
        ASSERT_EQ(slot, 0);
        const FontSlot* font = textslot(slot);
        // The glyphs, each drawn where the measure of the line up to it and with it puts it.
        std::vector<int> glyphs;
        std::vector<int32_t> pens, places;
        int32_t advance = 0;
        for (size_t i = 0; i < line.size(); i++) {
            std::string upto = line.substr(0, i), with = line.substr(0, i + 1);
            int glyph = line[i] - 32;
            if (line[i] == '~' && line[i + 1] >= 'G' && line[i + 1] <= 'J') {
                glyph = 123 - 32 + (line[i + 1] - 'G');
                with = line.substr(0, ++i + 1);
            }
            int32_t kern = font->widths[glyph] - (textwidth(slot, with.c_str()) - textwidth(slot, upto.c_str()));
            pens.push_back(advance);
            places.push_back(advance - kern);
            advance += (font->proportional == 1 ? font->widths[glyph] : font->widths[0]) - kern;
            glyphs.push_back(glyph);
        }
        int32_t w = (textwidth(slot, line.c_str()) + 7) & ~7, h = font->height;
        // The pen stops at the display's width.
        int32_t limit = std::min<int32_t>(w, int32_t(screenwidth()));
        for (int32_t start : {0, 1, 2, 3, 5, -1, -2, -7, -16}) {
            std::vector<uint8_t> expected(size_t(w * h / 2), 0);
            int32_t end = start;
            for (size_t g = 0; g < glyphs.size() && start + pens[g] < limit; g++) {
                end = start + (g + 1 < pens.size() ? pens[g + 1] : advance);
                if (glyphs[g] == 0) continue;
                for (int y = 0; y < h; y++)
                    for (int x = 0; x < font->widths[glyphs[g]]; x++) {
                        uint32_t column = uint32_t(glyphs[g] - 1) * uint32_t(font->cellwidth) + uint32_t(x);
                        uint8_t byte = font->bitmap[size_t(y) * font->rowbytes + column / 2];
                        int value = (column & 1) ? byte & 15 : byte >> 4;
                        int32_t at = start + places[g] + x;
                        if (at < 0 || at >= w) continue;
                        expected[size_t(y * w / 2 + at / 2)] |= uint8_t((at & 1) ? value : value << 4);
                    }
            }
            std::vector<uint8_t> bitmap(expected.size() + 16, 0xA5);
            int32_t pen = start;
            rendertextbitmap(slot, &pen, line.c_str(), 0, bitmap.data());
            EXPECT_EQ(pen, end) << "font " << entry << " start " << start;
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bitmap.begin()))
                << "font " << entry << " start " << start;
            EXPECT_EQ(bitmap[expected.size()], 0xA5);
        }
        freetextslot(slot);
    }
}

TEST_F(TextSlots, ColourTableTurnsToAlphaRedHighColours) {
    MkFont font = fixturefont({});
    font.colours[0x12] = 0x001F;  // pure red in the font's order (red low)
    font.colours[0x13] = 0x7C00;  // pure blue
    font.colours[0x21] = 0x03E0;  // green, low nibble 1: transparent
    usefonts({MKFONT_entry(font)});
    int32_t slot = alloctextslot(0);
    const FontSlot* fs = textslot(slot);
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->colours[0x12], 0x8000 | 0x7C00);
    EXPECT_EQ(fs->colours[0x13], 0x8000 | 0x001F);
    EXPECT_EQ(fs->colours[0x21], 0x03E0);
    for (int i = 0; i < 256; i++) EXPECT_EQ((fs->colours[i] & 0x8000) != 0, (i & 15) >= 2) << i;
    // A second slot of the same entry builds the same table (not converted twice).
    int32_t again = alloctextslot(0);
    EXPECT_EQ(std::memcmp(textslot(again)->colours, fs->colours, 512), 0);
}

// Font entries are data: each lie is refused with a message and no slot.
TEST_F(TextSlots, BadFontEntriesGiveNoSlot) {
    std::vector<uint8_t> good = MKFONT_entry(fixturefont({}));
    auto set16 = [](std::vector<uint8_t> e, size_t at, uint16_t v) {
        e[at] = uint8_t(v), e[at + 1] = uint8_t(v >> 8);
        return e;
    };
    std::vector<std::vector<uint8_t>> bad = {
        std::vector<uint8_t>(good.begin(), good.begin() + 700),  // shorter than header and colours
        set16(good, 2, 94),                                        // glyphs per row below 95
        set16(good, 6, 0),                                         // height 0
        set16(good, 8, 0xFFF8),                                    // cell width negative
        set16(good, 6, 400),                                       // rows past the entry
        set16(set16(good, 212, 0xFFFF), 214, 0x7FFF),               // bitmap offset past the entry
    };
    usefonts(bad);
    for (uint32_t entry = 0; entry < bad.size(); entry++) {
        TEST_clearmessages();
        EXPECT_EQ(alloctextslot(int32_t(entry)), -1) << entry;
        EXPECT_EQ(TEST_countmessages("alloctextslot - BAD FONT ENTRY " + std::to_string(entry) + "\n"), 1u) << entry;
    }
    EXPECT_EQ(alloctextslot(99), -1) << "no such entry";
    // Widths outside 0..cell width are clamped.
    std::vector<uint8_t> widths = set16(set16(good, 12 + 2 * glyphof('A'), 0x8000), 12 + 2 * glyphof('B'), 300);
    usefonts({widths});
    int32_t slot = alloctextslot(0);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(textslot(slot)->widths[glyphof('A')], 0);
    EXPECT_EQ(textslot(slot)->widths[glyphof('B')], 8);
    std::vector<uint8_t> bitmap(64, 0);
    rendertextbitmap(slot, nullptr, "BB", 0, bitmap.data());
}

TEST_F(TextSlots, FreeAndForeignSlotsMeasureNothing) {
    for (int32_t slot : {-1, 3, 8, 100}) {
        EXPECT_EQ(textwidth(slot, "TEXT"), 0);
        EXPECT_EQ(textheight(slot, "TEXT"), 0);
        EXPECT_EQ(glyphheight(slot), 0);
        uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(rendertextbitmap(slot, nullptr, "TEXT", 0, buffer), nullptr);
        EXPECT_EQ(buffer[0], 1);
    }
    for (int i = 0; i < TEXTSLOTS; i++) EXPECT_EQ(alloctextslot(0), i);
    EXPECT_EQ(alloctextslot(0), -1) << "a ninth slot";
    freetextslot(4);
    EXPECT_EQ(alloctextslot(1), 4) << "the lowest free slot";
}

TEST(TextNumbers, IntToTextAndBack) {
    struct Row {
        int32_t value;
        const char* text;
    };
    const Row rows[] = {
        {0, "0"},          {-45, "-45"},           {999999, "999999"},       {1000000, "1,000000"},
        {1234567, "1,234567"}, {12345678, "12,345678"}, {999999999, "999,999999"}, {1234567890, "1234,567890"},
        {INT_MIN, "-2147,483648"}, {INT_MAX, "2147,483647"},
    };
    for (const Row& row : rows) {
        char out[16];
        std::memset(out, 'x', sizeof out);
        char* end = inttotext(row.value, out);
        EXPECT_STREQ(out, row.text) << row.value;
        EXPECT_EQ(end, out + std::strlen(row.text));
    }
    EXPECT_EQ(texttoint("0"), 0);
    EXPECT_EQ(texttoint("-45"), -45);
    EXPECT_EQ(texttoint("2147483647"), INT_MAX);
    EXPECT_EQ(texttoint("4294967296"), 0) << "32-bit wrap, no overflow";
    EXPECT_EQ(texttoint("12345678901"), -539222987) << "12345678901 modulo 2^32";
    EXPECT_EQ(texttoint(""), 0);
}

TEST(TextScale, OnlyAnEightHundredWideDisplayIsLarge) {
    for (int width : {640, 800, 1024, 1600}) EXPECT_EQ(settextscale(width), width == 800 ? 1 : 0);
    settextscale(640);
    EXPECT_EQ(gettextscale(), 0);
}

// Text images: their stride, colours and a frame of the builder's fonts.
TEST_F(TextSlots, TextImageOfThirteenPixelsHasStrideSixteen) {
    open();
    MkFont font = fixturefont({}, 13);
    font.cellwidth = 14;
    font.widths.fill(13);
    usefonts({MKFONT_entry(font)});
    int32_t slot = alloctextslot(0);
    ImageDecl decl{};
    decl.flags = IMAGEF_TEXT;
    decl.text = "A";
    decl.fontslot = uint16_t(slot);
    ObjRecord* object = make(decl);
    ImageObj* image = imagedata(object);
    EXPECT_EQ(image->layoutwidth, 13);
    EXPECT_EQ(image->stride, 16);
    EXPECT_EQ(image->bits, 4);
    EXPECT_STREQ(image->text, "A");
    ASSERT_NE(image->pieces, nullptr);
    EXPECT_EQ(image->pieces->width, 13);
}

TEST_F(TextSlots, TextImagesDrawInTheirColourRow) {
    open();
    int32_t slot = alloctextslot(2);
    ASSERT_EQ(slot, 0);
    const FontSlot* font = textslot(slot);
    ImageDecl decl{};
    decl.flags = IMAGEF_TEXT;
    decl.text = "HI";
    decl.fontslot = uint16_t(slot);
    decl.x = 100;
    decl.y = 100;
    ObjRecord* white = make(decl);
    decl.y = 200;
    ObjRecord* gold = make(decl);
    settextcolour(gold, 1);
    updateframe();
    std::vector<uint16_t> frame = front();
    // The brightest ink pixel of each: white (row 0, value 15) and gold (row 1, value 15).
    auto brightest = [&](int top) {
        uint16_t best = 0;
        for (int y = top; y < top + font->height; y++)
            for (int x = 100; x < 100 + imagedata(white)->layoutwidth; x++) best = std::max(best, at(frame, x, y));
        return best;
    };
    EXPECT_TRUE(near(brightest(100), font->colours[15]));
    bool goldfound = false;
    for (int y = 200; y < 200 + font->height; y++)
        for (int x = 100; x < 140; x++) goldfound |= near(at(frame, x, y), font->colours[16 + 15]);
    EXPECT_TRUE(goldfound);
    EXPECT_EQ(imagedata(gold)->colourrow, 1);
    // A changed text image renders its text again at the next draw, in its row.
    setobjectdirty(gold);
    updateframe();
    EXPECT_EQ(imagedata(gold)->changed, 0);
    EXPECT_NE(imagedata(gold)->pieces, nullptr);
}

// A text given as a reference to a text table is decoded for the image, which keeps its own copy.
TEST_F(TextSlots, TextReferenceIsDecodedAndKept) {
    ASSERT_EQ(TEXT_init(), 1);
    std::vector<uint8_t> table = MKTEXT_plain({"FIRST DOWN", "PUNT"}, false);
    ASSERT_EQ(TEXT_registermemory(table.data(), uint32_t(table.size()), 5), 1);
    int32_t slot = alloctextslot(0);
    ImageDecl decl{};
    decl.flags = IMAGEF_TEXT;
    decl.text = TEXT_refptr(TEXT_ref(5, 2));
    decl.fontslot = uint16_t(slot);
    ObjRecord* object = make(decl);
    EXPECT_STREQ(imagedata(object)->text, "PUNT");
    EXPECT_EQ(imagedata(object)->layoutwidth, textwidth(slot, "PUNT"));
    OBJ_destroy(scene, object);
    TEXT_shutdown();
}

// Every font of the builder in a frame, written where the developer can look at it.
TEST_F(TextSlots, SpecimenFrame) {
    open();
    int y = 4;
    const char* texts[] = {"KICKOFF RETURN ~G~H~I~J 1,234567 WAVE AVATAR", "Quarterback sacks: 12 Yards 345",
                           "TOLVAR PGX 2000", "12:05 4TH QTR 0123456789"};
    for (int entry : {0, 1, 2, 3, 13, 14}) {
        int32_t slot = alloctextslot(entry);
        ASSERT_GE(slot, 0);
        ImageDecl decl{};
        decl.flags = IMAGEF_TEXT;
        decl.text = entry < 4 ? texts[entry] : entry == 13 ? "21 - 14" : "TOUCHDOWN DROVERS";
        decl.fontslot = uint16_t(slot);
        decl.x = 8;
        decl.y = uint16_t(y);
        ObjRecord* object = make(decl);
        settextcolour(object, uint16_t(entry % 3));
        y += glyphheight(slot) + 4;
    }
    updateframe();
    std::vector<uint16_t> frame = front();
    std::vector<uint8_t> rgb(640 * 480 * 3);
    for (size_t i = 0; i < frame.size(); i++) {
        rgb[3 * i] = uint8_t((frame[i] >> 11) << 3);
        rgb[3 * i + 1] = uint8_t(((frame[i] >> 5) & 63) << 2);
        rgb[3 * i + 2] = uint8_t((frame[i] & 31) << 3);
    }
    EXPECT_TRUE(PLAT_writepng((std::filesystem::temp_directory_path() / "tolvar_text_specimen.png").c_str(), rgb.data(), 640, 480));
    EXPECT_GT(std::count_if(frame.begin(), frame.end(), [](uint16_t p) { return p != 0; }), 2000);
}

}  // namespace
