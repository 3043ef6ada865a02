/*
 * Registers palettes, changes them through the PIX calls and reads the stored 0xAARRGGBB words
 * back, then checks the float colour helpers that share those palettes. Tests built on PixelTest
 * start with an empty registry, so they can expect exact ids. Within one test the palettes carry
 * over from step to step: later expectations depend on earlier calls having run in that order. The
 * nearest-colour test works on a plain array and needs no registry.
 */
#include "render/palettes.h"

#include "render/colours.h"
#include "pixel_fixture.h"

namespace {

using Palettes = PixelTest;

TEST_F(Palettes, ReferencesAndIdReuse) {
    const int32_t a = registerentries({1, 2}), b = registerentries({3});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Adding a reference returns the id itself, so the palette now needs two releases, one for
    // registering and one for this call.
    EXPECT_EQ(PIX_addpaletteref(a), a);
    PIX_releasepalette(a);
    ASSERT_NE(PIX_getpalette(a), nullptr) << "two references: the first release keeps it";
    PIX_releasepalette(a);
    EXPECT_EQ(PIX_getpalette(a), nullptr);
    EXPECT_EQ(registerentries({4}), a) << "the lowest free id is reused";
    // The count covers live palettes, not ids handed out: b and the palette that took over id 0.
    EXPECT_EQ(PIX_palettecount(), 2u);
    // Unknown or negative ids.
    EXPECT_EQ(PIX_addpaletteref(-1), -1);
    EXPECT_EQ(PIX_addpaletteref(5000), -1);
    EXPECT_EQ(PIX_getpalette(-3), nullptr);
    PIX_releasepalette(-1);
    // Here a is valid again but 99 is not, so one bad id is enough to make the copy return 0.
    EXPECT_EQ(PIX_copypalette(a, 99, 0, 0, 1), 0);
    // The registry grows past its first 1024 slots.
    for (int i = 0; i < 1030; i++) ASSERT_GE(PIX_createpalette(1), 0);
    // Ids 0 and 1 are taken, so the 1030 palettes of the loop fill 2 to 1031 and this one gets
    // 1032.
    EXPECT_EQ(PIX_createpalette(1), 1032);
}

TEST_F(Palettes, DescriptionsBecome32BitEntries) {
    const uint8_t x1r5g5b5[4] = {0x1F, 0x80, 0xE0, 0x03};  // 0x801F, 0x03E0
    PaletteDesc sixteen{0x7C00, 0x3E0, 0x1F, 0x8000, 2, 16, const_cast<uint8_t*>(x1r5g5b5)};
    const int32_t id = PIX_registerpalette(&sixteen);
    ASSERT_GE(id, 0);
    // 0x801F has the alpha bit and blue 31. They become 0x80 and 31 << 3 = 0xF8, not 0xFF, because
    // the low bits stay 0.
    EXPECT_EQ(entriesof(id)[0], 0x800000F8u);
    EXPECT_EQ(entriesof(id)[1], 0x0000F800u);
    const uint8_t bgr[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    PaletteDesc twentyfour{0xFF0000, 0xFF00, 0xFF, 0, 2, 24, const_cast<uint8_t*>(bgr)};
    const int32_t rgb = PIX_registerpalette(&twentyfour);
    // Entry bytes are read low byte first: 10 20 30 is the value 0x302010, which the masks split
    // into red 0x30, green 0x20 and blue 0x10.
    EXPECT_EQ(entriesof(rgb)[0], 0xFF302010u) << "no alpha mask: alpha 255";
    EXPECT_EQ(entriesof(rgb)[1], 0xFF605040u);
    PaletteDesc blank{0xFF0000, 0xFF00, 0xFF, 0, 3, 32, nullptr};
    const int32_t zero = PIX_registerpalette(&blank);
    EXPECT_EQ(PIX_getpalette(zero)->count, 3u);
    // Alpha is 0 here too: the 255 given to formats without an alpha mask applies to converted
    // entries, not to a palette made without any.
    EXPECT_EQ(entriesof(zero)[2], 0u) << "no entries: zeroed";
    // Bit depths of 0 and 33 must fail in both calls, which report it differently: -1 from
    // registering, null from making.
    for (uint32_t bits : {0u, 33u}) {
        PaletteDesc bad{0xFF0000, 0xFF00, 0xFF, 0, 2, bits, const_cast<uint8_t*>(bgr)};
        EXPECT_EQ(PIX_registerpalette(&bad), -1) << bits;
        EXPECT_EQ(PIX_makepalette(&bad), nullptr);
    }
    EXPECT_EQ(PIX_registerpalette(nullptr), -1);
}

TEST_F(Palettes, EntryOperationsAreCutToThePalette) {
    const int32_t id = registerentries({0x10203040, 0x80808080, 0xFFFFFFFF, 0x01010101});
    PIX_scalepalette(id, 1, 10, 1.5f);  // cut to entries 1..3
    EXPECT_EQ(entriesof(id)[0], 0x10203040u);
    // The factor applies to alpha as well as to the colours: 0x80 is 128, and 128 x 1.5 = 192 =
    // 0xC0 in all four bytes.
    EXPECT_EQ(entriesof(id)[1], 0xC0C0C0C0u);
    EXPECT_EQ(entriesof(id)[2], 0xFFFFFFFFu) << "at most 255";
    EXPECT_EQ(entriesof(id)[3], 0x02020202u) << "1.5 rounds to 2";
    PIX_scalepalette(id, 3, 1, -2.0f);
    EXPECT_EQ(entriesof(id)[3], 0u) << "a negative factor gives 0";
    PIX_scalepalette(id, 4, 1, 0.0f);  // past the palette: nothing

    uint32_t replacement[3] = {0xAABBCCDD, 0x11223344, 0x55667788};
    PaletteDesc desc{0xFF0000, 0xFF00, 0xFF, 0xFF000000, 3, 32, replacement};
    // Three entries are offered from index 2 of a four-entry palette, so the third is dropped.
    PIX_setpaletteentries(id, 2, 3, &desc);
    EXPECT_EQ(entriesof(id)[2], 0xAABBCCDDu);
    EXPECT_EQ(entriesof(id)[3], 0x11223344u);

    const int32_t other = registerentries({0, 0});
    // The range is cut at both ends: two entries remain in the source from 2, but the destination
    // has room for one from 1. The result 1 means success, not the number copied.
    EXPECT_EQ(PIX_copypalette(id, other, 2, 1, 5), 1);
    EXPECT_EQ(entriesof(other)[0], 0u);
    EXPECT_EQ(entriesof(other)[1], 0xAABBCCDDu);
    EXPECT_EQ(PIX_copypalette(id, other, 9, 0, 1), 1) << "an empty range copies nothing";

    const int32_t keys = registerentries({0xFF0000FF, 0x000000FF, 0x7F0000FF, 0xFF00FFFF, 0x00FF00FF});
    // Entries with the key's red, green and blue get blue + 1, whatever their alpha, so that the
    // key's colour is left to entry 0. Alpha is kept: 0x7F0000FF becomes 0x7F000000. Entries 3 and
    // 4 differ in green or red and stay.
    PIX_uniquekeycolour(keys, 0);
    EXPECT_EQ(entriesof(keys)[0], 0xFF0000FFu);
    EXPECT_EQ(entriesof(keys)[1], 0x00000000u) << "blue wraps at 256";
    EXPECT_EQ(entriesof(keys)[2], 0x7F000000u);
    EXPECT_EQ(entriesof(keys)[3], 0xFF00FFFFu);
    EXPECT_EQ(entriesof(keys)[4], 0x00FF00FFu);
    PIX_uniquekeycolour(keys, 5);  // a key past the palette does nothing
    EXPECT_EQ(entriesof(keys)[1], 0u);
}

TEST(NearestColour, DistanceWeightsAndTies) {
    const uint32_t entries[] = {0x00000000, 0x00000014, 0x00000A00, 0x000A0000, 0x0A000000};
    // Blue 10 lies 10 from both 0 and 20, so both distances are 100.
    EXPECT_EQ(PIX_nearestcolour(0x0000000A, entries, 2), 0u) << "a tie: the first wins";
    // Blue 1, green 4, red 2, alpha 1 per squared step.
    EXPECT_EQ(PIX_nearestcolour(0x00000707, entries + 1, 2), 1u);  // green 3 away: 36 beats blue 13: 169
    EXPECT_EQ(PIX_nearestcolour(0x0A0A0000, entries + 3, 2), 0u);  // alpha 10 off: 100 beats red 10 off: 200
    EXPECT_EQ(PIX_nearestcolour(0x00000014, entries, 5), 1u) << "an exact match";
    // An empty table also gives 0, which cannot be told from a match at index 0.
    EXPECT_EQ(PIX_nearestcolour(0x12345678, entries, 0), 0u);
}

using Colours = PixelTest;

// Hue puts blue at 0, green at 120 and red at 240, and greys at 0. For 0.2, 0.6, 0.4, taking off
// the smallest leaves green 0.4 and blue 0.2, and 120 x 0.4 / 0.6 gives the expected 80. Lightness
// is (0.6 + 0.2) / 2 = 0.4.
TEST_F(Colours, HueLightnessSaturation) {
    struct Case {
        float red, green, blue, hue, lightness, saturation;
    } cases[] = {
        {1, 0, 0, 240, 0.5f, 1},
        {0, 1, 0, 120, 0.5f, 1},
        {0, 0, 1, 0, 0.5f, 1},
        {1, 1, 1, 0, 1, 0},
        {0, 0, 0, 0, 0, 0},
        {0.5f, 0.25f, 0.25f, 240, 0.375f, 1.0f / 3},
        {0.2f, 0.6f, 0.4f, 80, 0.4f, 0.5f},
        {0.9f, 0.9f, 0.9f, 0, 0.9f, 0},  // grey above half lightness: saturation 0, not 0 / 0
    };
    for (const Case& test : cases) {
        FloatColour colour{COLOUR_RGB, {test.red, test.green, test.blue}};
        PIX_tohsl(&colour);
        EXPECT_EQ(colour.mode, COLOUR_HSL);
        EXPECT_NEAR(colour.c[0], test.hue, 1e-4) << test.red << " " << test.green << " " << test.blue;
        EXPECT_NEAR(colour.c[1], test.lightness, 1e-6);
        EXPECT_NEAR(colour.c[2], test.saturation, 1e-6);
        PIX_torgb(&colour);
        EXPECT_EQ(colour.mode, COLOUR_RGB);
        EXPECT_NEAR(colour.c[0], test.red, 1e-5);
        EXPECT_NEAR(colour.c[1], test.green, 1e-5);
        EXPECT_NEAR(colour.c[2], test.blue, 1e-5);
    }
}

TEST_F(Colours, BrightnessMiddleAndTint) {
    FloatColour colours[3] = {{COLOUR_RGB, {0, 0, 0}}, {COLOUR_RGB, {0.5f, 0.5f, 0.5f}}, {COLOUR_RGB, {1, 1, 1}}};
    EXPECT_FLOAT_EQ(PIX_brightness(&colours[2]), 1.0f);
    FloatColour red{COLOUR_RGB, {1, 0, 0}};
    EXPECT_FLOAT_EQ(PIX_brightness(&red), 0.30f);
    PIX_tohsl(&red);
    EXPECT_NEAR(PIX_brightness(&red), 0.30f, 1e-6) << "HSL is measured as RGB";
    EXPECT_EQ(red.mode, COLOUR_HSL);
    EXPECT_EQ(PIX_midcolour(colours, 3), 1u);
    EXPECT_EQ(PIX_midcolour(nullptr, 0), 0u);

    const FloatColour target{COLOUR_RGB, {0.8f, 0.4f, 0.2f}};
    // White goes in as HSL so that the tint has a colour to convert and convert back.
    PIX_tohsl(&colours[2]);
    // Each result is the target times the colour's brightness over the middle one's. Black gives 0
    // / 0.5 = 0, and white gives 2 x (0.8, 0.4, 0.2) = (1.6, 0.8, 0.4) before clamping.
    PIX_tintcolours(&target, colours, 3);
    EXPECT_FLOAT_EQ(colours[1].c[0], 0.8f) << "the middle colour becomes the target";
    EXPECT_FLOAT_EQ(colours[0].c[0], 0.0f);
    EXPECT_EQ(colours[2].mode, COLOUR_HSL) << "an HSL colour is converted back";
    PIX_torgb(&colours[2]);
    EXPECT_NEAR(colours[2].c[0], 1.0f, 1e-5) << "twice the brightness: 1.6 clamped";
    EXPECT_NEAR(colours[2].c[1], 0.8f, 1e-5);
    EXPECT_NEAR(colours[2].c[2], 0.4f, 1e-5);
}

TEST_F(Colours, PaletteTransfers) {
    const int32_t id = registerentries({0x12000000, 0x34FF8000, 0x56000000});
    FloatColour read[3] = {};
    PIX_getpalettecolours(id, 1, 5, read);  // cut to one entry
    EXPECT_FLOAT_EQ(read[0].c[0], 1.0f);
    EXPECT_FLOAT_EQ(read[0].c[1], 128.0f / 255);
    EXPECT_FLOAT_EQ(read[1].c[0], 0.0f) << "past the palette nothing is read";
    const FloatColour write[2] = {{COLOUR_RGB, {0.5f, 1.5f, -1}}, {COLOUR_RGB, {0.002f, 0.998f, 0.5f}}};
    PIX_putpalettecolours(id, 1, 2, write);
    // 0.5 x 255 = 127.5 rounds up to 0x80, 1.5 is held at 0xFF and -1 at 0. In the next entry 0.51
    // rounds to 1 and 254.49 to 0xFE.
    EXPECT_EQ(entriesof(id)[1], 0x3480FF00u) << "rounded, clamped, alpha kept";
    EXPECT_EQ(entriesof(id)[2], 0x5601FE80u);
    uint32_t bytes[1];
    PIX_colourstobytes(write, bytes, 1);
    // With no palette entry to keep alpha from, the bytes get alpha 255.
    EXPECT_EQ(bytes[0], 0xFF80FF00u);
    FloatColour back[1];
    PIX_bytestocolours(bytes, back, 1);
    EXPECT_FLOAT_EQ(back[0].c[1], 1.0f);
}

}  // namespace
