/*
 * Checks that hardware start-up uploads the meter's bitmap as palette indices and that shutdown
 * leaves no palettes held. The test fills the service table with the render functions, wraps the
 * meter texture's creation to keep the rectangle it returns, then compares the page's memory with
 * the bitmap.
 */
#include "render/rendermode.h"

#include "engine/frameclock.h"
#include "render/accelbackend.h"
#include "pixel_fixture.h"

namespace {

TexRect* metertexture;

using MeterTexture = PixelTest;

TEST_F(MeterTexture, DisplayStartUpUploadsTheDigits) {
    hardwareservices = HardwareServices{};
    hardwareservices.startrender = startrender;
    hardwareservices.setrendermode = setrendermode;
    hardwareservices.checkrendermode = checkrendermode;
    hardwareservices.stoprender = stoprender;
    hardwareservices.fliprender = fliprender;
    hardwareservices.createmetertexture = [](const uint8_t* bitmap, int width, int height) {
        metertexture = static_cast<TexRect*>(createmetertexture(bitmap, width, height));
        return static_cast<void*>(metertexture);
    };
    hardwareservices.freemetertexture = freemetertexture;
    // Cleared first, so a non-null value after inithardware proves the upload ran in this test.
    metertexture = nullptr;
    GLIDE_load();  // as the program's entry does
    inithardware();
    ASSERT_NE(metertexture, nullptr);
    const TexPage* page = texturepage(metertexture->page);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->format.bits, 8u);
    EXPECT_EQ(page->width, 128u);
    EXPECT_EQ(page->height, 16u);
    const uint8_t* bitmap = meterbitmap();
    uint32_t set = 0;
    for (uint32_t y = 0; y < METERHEIGHT; y++)
        for (uint32_t x = 0; x < METERWIDTH; x++) {
            // Rows step by the page's width, not the meter's: with the rectangle at (0, 0), texel
            // (2, 1) is at 1 * 128 + 2 = 130.
            const uint8_t texel = page->memory[(metertexture->y + y) * page->width + metertexture->x + x];
            ASSERT_EQ(texel, bitmap[y * METERWIDTH + x] ? 1 : 0) << x << "," << y;
            set += texel;
        }
    // Without this, an all-zero bitmap would pass the comparison above.
    EXPECT_GT(set, 100u);
    const uint32_t* palette = static_cast<const uint32_t*>(PIX_getpalette(page->format.paletteid)->entries);
    EXPECT_EQ(palette[0], 0x00000000u);
    EXPECT_EQ(palette[1], 0xFFFFFFFFu);
    EXPECT_EQ(PIX_palettecount(), 2u) << "the page's palette and the meter's, held by its key";
    shutdownhardware();
    EXPECT_EQ(PIX_palettecount(), 0u);
    // Leaves none of these callbacks in the shared table for later tests.
    hardwareservices = HardwareServices{};
}

}  // namespace
