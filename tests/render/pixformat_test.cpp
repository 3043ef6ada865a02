/*
 * Checks the pixel library from mask arithmetic and format names up to converting, shrinking and
 * comparing whole formats. Conversion tests describe small buffers with a source and a destination
 * format, then compare the output with values worked out by hand or with a second path through the
 * library that must agree. Palettes are registered first, because an indexed format carries just a
 * palette id. The bit and name tests need no set-up; the others run on PixelTest, which prepares
 * the arena, registry and presets.
 */
#include "render/pixformat.h"

#include "pixel_fixture.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace {

TEST(PixBits, TopBitWidthAndMask) {
    // Zero and one both give 0, so a caller that must tell an empty mask from bit 0 has to test
    // for zero itself.
    EXPECT_EQ(PIX_topbit(0), 0u);
    EXPECT_EQ(PIX_topbit(1), 0u);
    EXPECT_EQ(PIX_topbit(2), 1u);
    EXPECT_EQ(PIX_topbit(0x8000), 15u);
    EXPECT_EQ(PIX_topbit(0xFFFFFFFF), 31u);
    EXPECT_EQ(PIX_maskwidth(0), 0u);
    // 0x7C00 covers bits 10 to 14, hence 5.
    EXPECT_EQ(PIX_maskwidth(0x7C00), 5u);
    EXPECT_EQ(PIX_maskwidth(0x8000), 1u);
    EXPECT_EQ(PIX_maskwidth(0xFFFFFFFF), 32u);
    // The arguments are the top bit and the width. The full width is an edge case because shifting
    // a 32-bit value by 32 is undefined in C++.
    EXPECT_EQ(PIX_mask(31, 32), 0xFFFFFFFFu);
    EXPECT_EQ(PIX_mask(15, 1), 0x8000u);
    EXPECT_EQ(PIX_mask(4, 5), 0x1Fu);
    EXPECT_EQ(PIX_mask(10, 0), 0u);
    // Channels come to 8 bits without replicating low bits; insertion keeps the top bits.
    EXPECT_EQ(PIX_getchannel(0x7C00, 0x7C00), 248u);
    // A set one-bit channel reads as 128, not 255, so opaque 1555 pixels show alpha 0x80 in the
    // conversions below.
    EXPECT_EQ(PIX_getchannel(0x8000, 0x8000), 128u);
    EXPECT_EQ(PIX_getchannel(0xFF000000, 0xFF000000), 255u);
    EXPECT_EQ(PIX_putchannel(255, 0x7C00), 0x7C00u);
    // A 5-bit channel drops the low three bits, so values below 8 vanish: 7 >> 3 = 0.
    EXPECT_EQ(PIX_putchannel(0x07, 0x7C00), 0u);
    EXPECT_EQ(PIX_putchannel(0x80, 0x8000), 0x8000u);
}

// Channels are named from the top bit down and the last one ends at bit 0. In "a1 r5 g5 b5" blue
// takes bits 0 to 4, green 5 to 9, red 10 to 14 and alpha bit 15. Case and spaces make no
// difference.
TEST(PixNames, ParseTable) {
    struct Case {
        const char* name;
        int ok;
        uint32_t bits, red, green, blue, alpha;
    } cases[] = {
        {"a1 r5 g5 b5", 1, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
        {"R5G6B5", 1, 16, 0xF800, 0x7E0, 0x1F, 0},
        {"A8R8G8B8", 1, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
        {"  b8 g8  r8 ", 1, 24, 0xFF, 0xFF00, 0xFF0000, 0},
        {"a4 r4 g4 b4", 1, 16, 0xF00, 0xF0, 0xF, 0xF000},
        {"r5 g6 x5", 0},          // a letter other than R, G, B or A
        {"r5 g", 0},              // missing width
        {"r5 g6 r5", 0},          // a channel named twice
        {"a16 r16 g1", 0},        // 33 bits
        {"r40", 0},
        {"", 0},
        {"5r", 0},
    };
    for (const Case& test : cases) {
        // Every field starts with a value of its own, so the checks can tell what parsing wrote
        // from what it left alone.
        PixFormat format{7, 0x2, 99, 3, 4, 1, 1, 1, 1, 5};
        ASSERT_EQ(PIX_parseformat(&format, test.name), test.ok) << test.name;
        if (!test.ok) {
            EXPECT_EQ(format.bits, 7u) << "a bad name leaves the record";
            continue;
        }
        EXPECT_EQ(format.bits, test.bits) << test.name;
        EXPECT_EQ(format.flags, PIXF_DIRECT);
        EXPECT_EQ(format.redmask, test.red) << test.name;
        EXPECT_EQ(format.greenmask, test.green) << test.name;
        EXPECT_EQ(format.bluemask, test.blue) << test.name;
        EXPECT_EQ(format.alphamask, test.alpha) << test.name;
        // The old palette id 5 must go, since a direct format has no palette.
        EXPECT_EQ(format.paletteid, -1);
        EXPECT_EQ(format.colourkey, 99u) << "key and range are kept";
        EXPECT_EQ(format.rangefirst, 3u);
    }
    PixFormat format{};
    EXPECT_EQ(PIX_parseformat(&format, nullptr), 0);
    EXPECT_EQ(PIX_parseformat(nullptr, "r5g6b5"), 0);
}

using PixConvert = PixelTest;

// Converts one pixel value between formats.
uint32_t convertone(uint32_t value, const PixFormat& from, const PixFormat& to, uint32_t fill = 0) {
    // Pixels are stored low byte first. The buffers hold four bytes whatever the format, so a
    // narrower destination leaves the upper bytes at the fill value, and a 16-bit result can be
    // compared as a whole word.
    uint8_t in[4], out[4];
    for (int i = 0; i < 4; i++) in[i] = uint8_t(value >> (8 * i)), out[i] = uint8_t(fill >> (8 * i));
    EXPECT_EQ(PIX_convertrow(in, &from, out, &to, 1), 1);
    return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24;
}

TEST_F(PixConvert, DirectPixelsAndKeys) {
    PixFormat keyed565 = keyedformat(pixformat565, 0x1234);
    // 0x8421 is opaque with 1 in each colour channel. Because this format has an alpha bit, a
    // source pixel with bit 15 clear counts as keyed too, even when its value is not the key.
    PixFormat keyed1555 = keyedformat(pixformat1555, 0x8421);
    PixFormat rgb555 = pixformat1555;  // 5-5-5 in 16 bits without alpha
    rgb555.alphamask = 0;
    // The same colour as the key above but without alpha: here bit 15 means nothing, and just the
    // exact key value is keyed.
    PixFormat keyed555 = keyedformat(rgb555, 0x0421);
    PixFormat rgb24{};
    PIX_parseformat(&rgb24, "r8 g8 b8");
    // Channels pass through 8 bits on the way. For 555 to 565, green 31 becomes 248 and then 248
    // >> 2 = 62, which gives 0xFFDF rather than 0xFFFF.
    struct Case {
        const char* what;
        uint32_t value;
        const PixFormat* from;
        const PixFormat* to;
        uint32_t expected;
    } cases[] = {
        {"1555 bit 15 clear to 32 bits", 0x7FFF, &pixformat1555, &pixformat32, 0x00F8F8F8},
        {"1555 opaque to 32 bits", 0xFC00, &pixformat1555, &pixformat32, 0x80F80000},
        {"555 to 565", 0xFFFF, &pixformat1555, &pixformat565, 0xFFDF},
        {"no source key: bit 15 clear is the key", 0x7FFF, &pixformat1555, &keyed565, 0x1234},
        {"no source key: bit 15 set converts", 0xFFFF, &pixformat1555, &keyed565, 0xFFDF},
        {"source key value", 0x8421, &keyed1555, &keyed565, 0x1234},
        {"source key with alpha: bit 15 clear", 0x0001, &keyed1555, &keyed565, 0x1234},
        {"source key without alpha: bit 15 clear converts", 0x0001, &keyed555, &keyed565, 0x0001},
        {"source key without alpha: the key", 0x0421, &keyed555, &keyed565, 0x1234},
        {"32 bits to 565", 0xFF123456, &pixformat32, &pixformat565, (0x12u >> 3) << 11 | (0x34u >> 2) << 5 | 0x56u >> 3},
        {"24 bits, low byte first", 0x123456, &rgb24, &pixformat32, 0xFF123456},
        {"32 bits to 24", 0x80ABCDEF, &pixformat32, &rgb24, 0xABCDEF},
        {"4444 to 32 bits", 0xF8A1, &pixformat4444, &pixformat32, 0xF080A010},
        {"keyed 1555 into plain 1555 loses alpha at the key", 0x8421, &keyed1555, &pixformat1555, 0x0421},
        {"alpha 0 into a keyed direct format is its key", 0x00FFFFFF, &pixformat32, &keyed565, 0x1234},
    };
    for (const Case& test : cases)
        EXPECT_EQ(convertone(test.value, *test.from, *test.to), test.expected) << test.what;
}

TEST_F(PixConvert, StraightCopyOnlyUnderItsConditions) {
    const int32_t a = registerentries({0xFFFF0000, 0xFF00FF00});
    const int32_t b = registerentries({0xFF00FF00, 0xFFFF0000});
    const PixFormat froma = indexedformat(a), tob = indexedformat(b), toa = indexedformat(a);
    // Index 7 lies past both two-entry palettes, so it shows whether indices were copied or looked
    // up.
    const uint8_t pixels[3] = {0, 1, 7};
    uint8_t out[3];
    PIX_convertrow(pixels, &froma, out, &toa, 3);
    EXPECT_EQ(std::to_array(out), (std::array<uint8_t, 3>{0, 1, 7})) << "same palette: indices copied";
    PIX_convertrow(pixels, &froma, out, &tob, 3);
    // Palette b holds the same two colours in swapped order, so matching by colour swaps indices 0
    // and 1.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0) << "past the source palette the fixed table holds 0";
    PixFormat pass = froma;
    pass.flags |= PIXF_PASSINDEX;
    PIX_convertrow(pixels, &pass, out, &tob, 3);
    EXPECT_EQ(std::to_array(out), (std::array<uint8_t, 3>{0, 1, 7})) << "flag 0x20 passes indices";
    // Direct: the key flag and value must agree.
    const PixFormat k1 = keyedformat(pixformat1555, 0xFFFF), k2 = keyedformat(pixformat1555, 0x8000);
    EXPECT_EQ(convertone(0xFFFF, k1, k1), 0xFFFFu);
    // 0xFFFF is the source's key, so it becomes the destination's key instead of staying opaque
    // white.
    EXPECT_EQ(convertone(0xFFFF, k1, k2), 0x8000u) << "a different key value converts";
    // An unkeyed source with its alpha bit clear also lands on the destination key.
    EXPECT_EQ(convertone(0x7FFF, pixformat1555, k2), 0x8000u);
}

TEST_F(PixConvert, FourBitNibbles) {
    std::vector<uint32_t> grey(16);
    // Entry i is a grey with i x 0x11 in each channel, so a colour read back tells which index was
    // used: 2 gives 0x222222.
    for (uint32_t i = 0; i < 16; i++) grey[i] = 0xFF000000 | i * 0x111111;
    const int32_t id = registerentries(grey);
    PixFormat four = indexedformat(id, 4), eight = indexedformat(id);
    four.flags |= PIXF_PASSINDEX;
    const uint8_t packed[2] = {0x12, 0x3F};
    uint8_t bytes[3] = {};
    // Three pixels take one and a half bytes: 0x12 gives 1 and 2, the high half of 0x3F gives 3,
    // and the F is not read.
    PIX_convertrow(packed, &four, bytes, &eight, 3);
    EXPECT_EQ(std::to_array(bytes), (std::array<uint8_t, 3>{1, 2, 3})) << "high nibble first";
    uint8_t out[2] = {0xAB, 0xCD};
    const uint8_t indices[3] = {4, 5, 6};
    eight.flags |= PIXF_PASSINDEX;
    PIX_convertrow(indices, &eight, out, &four, 3);
    // Indices 4 and 5 share the first byte. The 6 goes into the high half of 0xCD, whose D must
    // survive because the row ends there.
    EXPECT_EQ(out[0], 0x45);
    EXPECT_EQ(out[1], 0x6D) << "the other nibble is kept";
    // The first byte is 0x21, so the pixel is index 2. Passing indices has no effect on a direct
    // destination, and the colour is looked up as usual.
    EXPECT_EQ(convertone(0x0021, four, pixformat32) & 0xFFFFFF, 0x222222u);
    // Images of odd width take the lookup-table paths (5 x 8 a nibble at a time, 65 x 17 two output
    // bytes per source byte): every row as the per-pixel path converts it alone, the last pixel from
    // its byte's high nibble, nothing written past the width.
    const PixFormat remapped = indexedformat(registerentries(std::vector<uint32_t>(grey.rbegin(), grey.rend())));
    const PixFormat matched = indexedformat(id, 4);  // matched by colour into the reversed palette
    const std::pair<const PixFormat*, const PixFormat*> cases[] = {{&four, &eight}, {&matched, &remapped}};
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{5, 8}, {65, 17}}) {
        // Two pixels share a byte and an odd last one takes a byte of its own: widths 5 and 65
        // give pitches 3 and 33.
        const uint32_t pitch = (w + 1) / 2;
        std::vector<uint8_t> image(size_t(pitch) * h);
        for (size_t i = 0; i < image.size(); i++) image[i] = uint8_t(i * 37 + 5);
        for (auto [from, to] : cases) {
            // Each output row has one spare byte, set to 0xEE, that reveals a write past the
            // width.
            std::vector<uint8_t> whole(size_t(w + 1) * h, 0xEE);
            PixImage in{w, h, pitch, from, image.data()}, out{w, h, w + 1, to, whole.data()};
            ASSERT_EQ(PIX_convert(&in, &out), 1);
            for (size_t y = 0; y < h; y++) {
                std::vector<uint8_t> row(w);
                // Converting the row alone gives the reference that the whole image has to match.
                ASSERT_EQ(PIX_convertrow(image.data() + pitch * y, from, row.data(), to, w), 1);
                EXPECT_TRUE(std::equal(row.begin(), row.end(), whole.begin() + long((w + 1) * y))) << w << " " << y;
                EXPECT_EQ(whole[(w + 1) * y + w], 0xEE) << w << " " << y;
            }
            const int left = image[0] >> 4, right = image[0] & 15;
            // In the reversed palette index i has the colour of 15 - i. The first byte is 5, so
            // the pixels 0 and 5 become 15 and 10 there, and stay 0 and 5 where indices are
            // passed.
            EXPECT_EQ(whole[0], to == &remapped ? 15 - left : left);
            EXPECT_EQ(whole[1], to == &remapped ? 15 - right : right);
        }
    }
}

TEST_F(PixConvert, RemapTables) {
    // The destination key entry takes no colour while the table is built and keeps its alpha.
    const int32_t source = registerentries({0xFF000000, 0xFFFF0000, 0xFF00FF00});
    const int32_t destination = registerentries({0xFFFF0000, 0xFF000000, 0xFFFA0000, 0xFF00FF00});
    // Destination index 0, pure red, is the key. Source red therefore cannot use its exact match
    // and goes to the near red at 2, which gives 1, 2, 3.
    const PixFormat s = indexedformat(source), d = keyedformat(indexedformat(destination), 0);
    const uint8_t pixels[3] = {0, 1, 2};
    uint8_t out[3];
    PIX_convertrow(pixels, &s, out, &d, 3);
    EXPECT_EQ(std::to_array(out), (std::array<uint8_t, 3>{1, 2, 3}));
    // The registered palette itself reads the same after the conversion.
    EXPECT_EQ(entriesof(destination)[0], 0xFFFF0000u);
    // Keys both ways: the source key maps to the destination key.
    const PixFormat ks = keyedformat(s, 2);
    // Green at source index 2 would match entry 3, but as the source key it goes to the
    // destination's key index.
    PIX_convertrow(pixels, &ks, out, &d, 3);
    EXPECT_EQ(out[2], 0);
    // Direct keyed into indexed keyed: the key value becomes the key index.
    const PixFormat keyed1555 = keyedformat(pixformat1555, 0x1234);
    EXPECT_EQ(convertone(0x1234, keyed1555, d), 0u);
    EXPECT_EQ(convertone(0x83E0, keyed1555, d) & 0xFF, 3u) << "opaque green, nearest over the whole palette";
    // A range restricts matching (flag 0x8) on the table path only.
    PixFormat ranged = indexedformat(destination);
    ranged.flags |= PIXF_RANGE;
    // The range covers entries 2 and 3, and results stay indices into the whole palette. By the
    // weights of the nearest-colour test, black is 2 x 250 x 250 = 125000 from the red and 4 x 255
    // x 255 = 260100 from the green, so it goes to 2.
    ranged.rangefirst = 2;
    ranged.rangecount = 2;
    PIX_convertrow(pixels, &s, out, &ranged, 3);
    EXPECT_EQ(std::to_array(out), (std::array<uint8_t, 3>{2, 2, 3})) << "black and red both nearest entry 2";
    // A 300-entry palette in 16-bit indices goes through an allocated table.
    std::vector<uint32_t> big(300);
    // The first half is red and the rest green, so 10 and 299 must find entries 0 and 3 of the
    // destination, which has no key here.
    for (uint32_t i = 0; i < 300; i++) big[i] = 0xFF000000 | (i < 150 ? 0xFF0000 : 0x00FF00);
    const int32_t large = registerentries(big);
    const PixFormat wide = indexedformat(large, 16);
    const uint16_t wideindices[3] = {10, 299, 400};
    const PixFormat plain = indexedformat(destination);
    PIX_convertrow(wideindices, &wide, out, &plain, 3);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], 0) << "an index past the table gives 0";
}

TEST_F(PixConvert, IndexedToDirectAndTheLookupTable) {
    const int32_t id = registerentries({0xFFFF0000, 0x8000FF00, 0xFF0000FF});
    const PixFormat s = keyedformat(indexedformat(id), 1), d = keyedformat(pixformat1555, 0x0001);
    // 272 pixels take the table path, 16 the per-pixel one: the same values.
    std::vector<uint8_t> pixels(17 * 16);
    // Values run from 0 to 4 while the palette has three entries, so both paths also meet indices
    // past its end.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i % 5);
    std::vector<uint16_t> big(pixels.size()), small(16);
    // Pitches are in bytes: 17 pixels take 17 bytes as indices and 34 as 16-bit pixels.
    PixImage in{17, 16, 17, &s, pixels.data()}, out{17, 16, 34, &d, big.data()};
    ASSERT_EQ(PIX_convert(&in, &out), 1);
    ASSERT_EQ(PIX_convertrow(pixels.data(), &s, small.data(), &d, 16), 1);
    // The first 16 pixels of the image are the same source bytes as the short row, so they can be
    // compared one by one.
    for (size_t i = 0; i < 16; i++) EXPECT_EQ(big[i], small[i]) << i;
    // Opaque red: the alpha bit 0x8000 plus red 31 << 10 = 0x7C00.
    EXPECT_EQ(small[0], 0xFC00);
    EXPECT_EQ(small[1], 0x0001) << "the source key";
    EXPECT_EQ(small[2], 0x801F);
    // The alpha bit keeps this pixel apart from the destination key, so a stray index does not
    // turn transparent.
    EXPECT_EQ(small[3], 0x8000) << "an index past the palette reads opaque black";
}

TEST_F(PixConvert, RefusesBadInput) {
    const int32_t id = registerentries({0xFFFFFFFF});
    uint8_t in[64] = {1, 2, 3, 4}, out[64];
    PixFormat bad565 = pixformat565;
    // This mask reaches bit 16, one past the top of a 16-bit pixel.
    bad565.redmask = 0x1F800;
    PixFormat twelve = pixformat565;
    twelve.bits = 12;
    // Id 77 was never registered, and -1 stands for no palette. Both must be refused as source,
    // and -1 as destination too.
    const PixFormat nopalette = indexedformat(-1), unknown = indexedformat(77), good = indexedformat(id);
    struct Case {
        const char* what;
        PixImage source, destination;
    } cases[] = {
        {"12 bits per pixel", {2, 2, 8, &twelve, in}, {2, 2, 8, &pixformat565, out}},
        {"a mask past the pixel", {2, 2, 8, &bad565, in}, {2, 2, 8, &pixformat565, out}},
        {"a pitch shorter than a row", {4, 2, 6, &pixformat565, in}, {4, 2, 8, &pixformat565, out}},
        {"a width of 0", {0, 2, 8, &pixformat565, in}, {2, 2, 8, &pixformat565, out}},
        {"a height of 0", {2, 2, 8, &pixformat565, in}, {2, 0, 8, &pixformat565, out}},
        {"palette id -1", {2, 2, 2, &nopalette, in}, {2, 2, 8, &pixformat565, out}},
        {"an unregistered palette", {2, 2, 2, &unknown, in}, {2, 2, 8, &pixformat565, out}},
        {"into palette id -1", {2, 2, 8, &pixformat565, in}, {2, 2, 2, &nopalette, out}},
        {"no pixels", {2, 2, 2, &good, nullptr}, {2, 2, 8, &pixformat565, out}},
    };
    for (const Case& test : cases) {
        // A refused call must leave the destination untouched, so it is filled with a marker
        // before each case.
        std::memset(out, 0x5A, sizeof out);
        EXPECT_EQ(PIX_convert(&test.source, &test.destination), 0) << test.what;
        // Shrinking has to refuse the same input as converting. In the short-pitch case, 4 pixels
        // of 2 bytes need 8 bytes a row and get 6.
        EXPECT_EQ(PIX_downsample(&test.source, &test.destination), 0) << test.what;
        for (uint8_t byte : out) ASSERT_EQ(byte, 0x5A) << test.what;
    }
    EXPECT_EQ(PIX_convert(nullptr, nullptr), 0);
    PixImage small{2, 2, 8, &pixformat565, in}, large{4, 2, 8, &pixformat565, out};
    // Both images are valid, so the larger width alone causes the refusal.
    EXPECT_EQ(PIX_downsample(&small, &large), 0) << "a destination larger than its source";
    // The name "q8" does not parse, and the call reports that as 0.
    EXPECT_EQ(PIX_convertpixels(in, "r5g6b5", out, "q8", 1), 0);
}

TEST_F(PixConvert, RoundTripsBetweenPresets) {
    // Colours whose channels have only their top 4 bits set, alpha 0x80, survive every preset that
    // has the channel; the 8-bit format uses them as its palette. Compared as 32-bit colours, alpha
    // only when both formats have one.
    std::vector<uint32_t> colours = {0x80000000, 0x80F00000, 0x8000F000, 0x800000F0,
                                     0x80F0F0F0, 0x8080C040, 0x804080C0, 0x80C04080};
    const int32_t id = registerentries(colours);
    const PixFormat indexed = indexedformat(id);
    const PixFormat* formats[] = {&indexed, &pixformat32, &pixformat1555, &pixformat565, &pixformat4444};
    const uint32_t n = uint32_t(colours.size());
    for (const PixFormat* a : formats)
        for (const PixFormat* b : formats) {
            // Four bytes a pixel is enough for the widest format in the list.
            std::vector<uint8_t> start(4 * n), middle(4 * n), back(4 * n);
            std::vector<uint32_t> before(n), after(n);
            // For the indexed format the pixels are simply 0 to 7, one for each colour. The others
            // get theirs from the 32-bit colours.
            if (a == &indexed)
                for (uint32_t i = 0; i < n; i++) start[i] = uint8_t(i);
            else
                ASSERT_EQ(PIX_convertrow(colours.data(), &pixformat32, start.data(), a, n), 1);
            ASSERT_EQ(PIX_convertrow(start.data(), a, middle.data(), b, n), 1);
            ASSERT_EQ(PIX_convertrow(middle.data(), b, back.data(), a, n), 1);
            // The baseline is what format a holds at the start, not the colour list, so what a
            // cannot store does not count as a loss. Going through 32 bits compares indexed pixels
            // by colour, not by index.
            PIX_convertrow(start.data(), a, before.data(), &pixformat32, n);
            PIX_convertrow(back.data(), a, after.data(), &pixformat32, n);
            // An indexed format counts as having alpha because its palette entries carry it, so
            // its mask is not asked.
            const bool alpha = (a == &indexed || a->alphamask) && (b == &indexed || b->alphamask);
            const uint32_t compared = alpha ? 0xFFFFFFFF : 0x00FFFFFF;
            for (uint32_t i = 0; i < n; i++)
                EXPECT_EQ(before[i] & compared, after[i] & compared)
                    << a->bits << "/" << a->alphamask << " via " << b->bits << "/" << b->alphamask << " colour " << i;
        }
}

TEST_F(PixConvert, DownsampleBoxAndArea) {
    // Exact power-of-two halves take the box filter (255 becomes 254); other sizes the area average.
    std::vector<uint32_t> white(16, 0xFFFFFFFF), out(9, 0);
    PixImage source{4, 4, 16, &pixformat32, white.data()};
    PixImage half{2, 2, 8, &pixformat32, out.data()};
    ASSERT_EQ(PIX_downsample(&source, &half), 1);
    // White tells the two filters apart: the area average below keeps 255.
    EXPECT_EQ(out[0], 0xFEFEFEFEu);
    PixImage third{3, 3, 12, &pixformat32, out.data()};
    ASSERT_EQ(PIX_downsample(&source, &third), 1);
    EXPECT_EQ(out[4], 0xFFFFFFFFu);
    std::vector<uint32_t> six(36, 0xFFFFFFFF);
    // 6 to 3 is an exact half too, but must not take the box filter.
    PixImage sixes{6, 6, 24, &pixformat32, six.data()}, threes{3, 3, 12, &pixformat32, out.data()};
    ASSERT_EQ(PIX_downsample(&sixes, &threes), 1);
    EXPECT_EQ(out[0], 0xFFFFFFFFu) << "a half of a size that is no power of two averages by area";
    // 3 -> 2 across one row: weights 2:1 and 1:2 on the common grid, rounded half up.
    uint32_t row[3] = {0x000000FF, 0x00000000, 0x00000010};
    // The common grid has 6 columns: a source pixel covers two and a destination pixel three. The
    // first result so takes two columns of pixel 0 and one of pixel 1.
    PixImage three{3, 1, 12, &pixformat32, row}, two{2, 1, 8, &pixformat32, out.data()};
    ASSERT_EQ(PIX_downsample(&three, &two), 1);
    EXPECT_EQ(out[0], 0x000000AAu);  // (2 x 255 + 0) / 3 = 170
    EXPECT_EQ(out[1], 0x0000000Bu);  // (0 + 2 x 16) / 3 = 10.67
    // The same format in and out: 565 through 32 bits and back.
    uint16_t pixels[4] = {0xF800, 0xF800, 0x001F, 0x001F}, result = 0;
    PixImage in565{2, 2, 4, &pixformat565, pixels}, out565{1, 1, 2, &pixformat565, &result};
    ASSERT_EQ(PIX_downsample(&in565, &out565), 1);
    // Two of the four pixels have red 0xF8 and two have blue 0xF8, so each averages to 0x7C, which
    // is 15 in 5 bits.
    EXPECT_EQ(result, (0x7Cu >> 3) << 11 | (0x7Cu >> 3));
}

TEST_F(PixConvert, FormatCost) {
    const int32_t id = registerentries({0xFFFF0000, 0x80FF8000});
    // A palette with no entries leaves no colours to compare, yet it still has a fixed cost.
    const int32_t empty = PIX_createpalette(0);
    const PixFormat indexed = indexedformat(id);
    PixFormat keep = indexed;
    keep.flags |= PIXF_KEEPALPHA;
    PixFormat lowcolour{};
    // This has the 16 bits of 565 but spends 8 of them on alpha, so equal depth alone does not
    // make a candidate acceptable.
    PIX_parseformat(&lowcolour, "a8 r2 g3 b3");
    PixFormat r3g3b2{};
    // Eight bits wide, so that the indexed candidate is not refused for having fewer bits.
    PIX_parseformat(&r3g3b2, "r3 g3 b2");
    const PixFormat keyedindexed = keyedformat(indexed, 0), emptyindexed = indexedformat(empty);
    // 565 wanted in 1555: green is cut from 6 to 5 bits; the test colour's green is 15 cut to 6 bits.
    const int32_t green = int32_t(std::lround(0.5 * std::sqrt(0.59 * 12 * 12) * 65536 + 256));
    // Indexed wanted in 4444: both entries lose red's low bits (0xFF -> 0xF0); green 0x80 stays.
    const double e = std::sqrt(0.30 * 15 * 15);
    // The cost is 0 for the same format, positive for a usable substitute and -1 for a refused
    // one, so -1 has to be ruled out before costs are compared.
    struct Case {
        const char* what;
        const PixFormat* wanted;
        const PixFormat* candidate;
        int32_t cost;
    } cases[] = {
        {"same direct format", &pixformat565, &pixformat565, 0},
        {"same indexed format and palette", &indexed, &indexed, 0},
        {"fewer bits", &pixformat32, &pixformat565, -1},
        {"more than 16 bits", &pixformat565, &pixformat32, -1},
        {"indexed into indexed keeping alpha", &keep, &pixformat8, -1},
        {"narrow colour with wide alpha", &pixformat565, &lowcolour, -1},
        {"indexed into indexed", &indexed, &pixformat8, 256},
        {"empty palette", &emptyindexed, &pixformat565, 512},
        {"keyed indexed into no alpha", &keyedindexed, &pixformat565, -1},
        {"direct into indexed", &r3g3b2, &pixformat8, 65792},
        {"565 into 1555", &pixformat565, &pixformat1555, green},
        {"indexed into 4444", &indexed, &pixformat4444, int32_t(std::lround(2 * (e * 65536 + 256)))},
    };
    // The order of the arguments matters: the wanted format comes first, the one that would
    // replace it second.
    for (const Case& test : cases)
        EXPECT_EQ(PIX_formatcost(test.wanted, test.candidate), test.cost) << test.what;
}

}  // namespace
