// The play-calling screen's pictures: the record of a diagram picture as the image objects read it,
// and the screen's declaration and diagram colours the data builder writes into "holding.dat".
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "presentation/pcalldraw.h"
#include "presentation/playcalling.h"

namespace {

// The picture a panel shows of a diagram: the band of rows 20-83 and columns 8-87, pixel for pixel,
// with the sixteen colours it was given.
TEST(PcallDiagramRecord, TheBandOfTheDiagramWithItsColours) {
    std::vector<uint8_t> pixels(PCALL_DIAGPIXELS);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7 + i / 48);
    uint16_t colours[16];
    for (int i = 0; i < 16; i++) colours[i] = uint16_t(0x8000 | (i * 0x0421));
    std::vector<uint8_t> record(PCALLDRAW_RECORDBYTES, 0xEE);
    PCALLDRAW_record(pixels.data(), colours, record.data());
    auto word = [&](size_t at) { return record[at] | record[at + 1] << 8; };
    EXPECT_EQ(word(0), 1);  // not packed
    EXPECT_EQ(word(4), 80);
    EXPECT_EQ(word(6), 64);
    EXPECT_EQ(word(8), 4);
    // Pixel (x, y) of the band is pixel (x + 8, y + 20) of the diagram, two a byte.
    auto nibble = [](const uint8_t* bytes, int rowbytes, int x, int y) {
        uint8_t b = bytes[y * rowbytes + x / 2];
        return x & 1 ? b & 0x0F : b >> 4;
    };
    for (int y : {0, 1, 31, 63})
        for (int x : {0, 1, 40, 79})
            EXPECT_EQ(nibble(record.data() + 10, 40, x, y), nibble(pixels.data(), 48, x + 8, y + 20)) << x << "," << y;
    const size_t at = 10 + 40 * 64;
    ASSERT_EQ(at + 32, record.size());
    for (int i = 0; i < 16; i++) EXPECT_EQ(word(at + 2 * i), colours[i]) << "colour " << i;
}

// The screen's declaration and diagram colours as the data builder wrote them into "holding.dat":
// read and checked whole, a short or unmarked entry refused.
TEST(PcallDeclaration, BuiltEntriesReadAndBadOnesRefused) {
    std::ifstream in(std::string(TOLVAR_BUILD_DIR) + "/holding.dat", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(file.size(), size_t(HOLDINGTABLESIZE));
    auto entry = [&](uint32_t n) {
        const ArchiveEntry e = ARC_tableentry(file.data(), n);
        EXPECT_TRUE(ARC_checkentry(e, file.size()) && !ARC_ispacked(e)) << "entry " << n << " stored as it is";
        return ARC_checkentry(e, file.size()) ? std::vector<uint8_t>(file.begin() + e.offset, file.begin() + e.offset + e.size)
                                              : std::vector<uint8_t>{};
    };
    const std::vector<uint8_t> declbytes = entry(PCALLDECL_ENTRY), colourbytes = entry(PCALLCOLOURS_ENTRY);
    const uint8_t* decl = declbytes.data();
    const uint8_t* colours = colourbytes.data();
    const uint32_t declsize = uint32_t(declbytes.size()), coloursize = uint32_t(colourbytes.size());
    EXPECT_EQ(declsize, uint32_t(PCALLDECL_BYTES));
    PcallDecl d{};
    ASSERT_TRUE(PCALLDRAW_readdecl(decl, declsize, colours, coloursize, &d));
    const uint8_t children[8] = {PCALLCHILD_DEFFORM, PCALLCHILD_DEFPLAY, PCALLCHILD_DEFREADY, PCALLCHILD_OFFFORM,
                                 PCALLCHILD_OFFPLAY, PCALLCHILD_OFFREADY, PCALLCHILD_FLIP,     PCALLCHILD_SCORE};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(d.child[i], children[i]) << i;
        EXPECT_EQ(d.restx[i], PCALL_RESTX[i]) << "panel " << i << " rests where its picture is drawn";
    }
    EXPECT_EQ(d.tag, PCALLCHILD_TAG);
    EXPECT_EQ(d.highlight, PCALLCHILD_HIGHLIGHT);
    EXPECT_EQ(d.image, PCALLPIC_SCREEN);
    // Opaque colours: a dark field (0), light symbols (1-4).
    for (int i = 0; i < 16; i++) EXPECT_TRUE(d.colours[i] & 0x8000) << i;
    const auto light = [](uint16_t c) { return ((c >> 10) & 31) + ((c >> 5) & 31) + (c & 31); };
    EXPECT_LT(light(d.colours[0]), 16);
    for (int i = 1; i <= 4; i++) EXPECT_GT(light(d.colours[i]), 50) << i;

    std::vector<uint8_t> bad(decl, decl + declsize);
    PcallDecl untouched{};
    EXPECT_FALSE(PCALLDRAW_readdecl(bad.data(), declsize - 1, colours, coloursize, &untouched)) << "short";
    EXPECT_FALSE(PCALLDRAW_readdecl(bad.data(), declsize, colours, 31, &untouched)) << "short colours";
    bad[0] = 162;
    EXPECT_FALSE(PCALLDRAW_readdecl(bad.data(), declsize, colours, coloursize, &untouched)) << "no mark";
    // One field at a time made bad: the offset of its low byte and the value written there.
    const struct {
        size_t at;
        uint16_t value;
        const char* what;
    } cases[] = {
        {38, uint16_t(PCALLPIC_SCREEN + 1), "image id not the first of its four"},
        {4, 640, "rest x off screen"},
        {4, 0xFFF0, "rest x negative"},
        {2, 246, "a panel's texts past the object's slots"},
        {34, 233, "the tags reach child id 255"},
        {36, 253, "the bars reach child id 255"},
    };
    for (const auto& c : cases) {
        bad.assign(decl, decl + declsize);
        bad[c.at] = uint8_t(c.value), bad[c.at + 1] = uint8_t(c.value >> 8);
        EXPECT_FALSE(PCALLDRAW_readdecl(bad.data(), declsize, colours, coloursize, &untouched)) << c.what;
    }
    EXPECT_EQ(untouched.image, 0);
    // The largest ids that still fit are taken.
    bad.assign(decl, decl + declsize);
    bad[2] = 245, bad[3] = 0, bad[34] = 232, bad[36] = 252;
    EXPECT_TRUE(PCALLDRAW_readdecl(bad.data(), declsize, colours, coloursize, &untouched));
    EXPECT_FALSE(PCALLDRAW_readdecl(nullptr, declsize, colours, coloursize, &untouched));
}

}  // namespace
