/*
 * Sets a DirectDraw mode for software drawing and keeps its surfaces, palette and channel layout
 * in one static state that the clear, restore and colour routines read. DISP_setmode has to run
 * first: it drops the old surfaces, makes the front one, reads its masks above 8 bits, then picks
 * the back buffer or a new system memory buffer as the drawing target. A surface found lost while
 * clearing leads to DISP_restore, which can fall back on a full mode set. The screenshot writer
 * uses none of this state, just the image it is given.
 */
#include "render/swdisplay.h"

#include "engine/app.h"
#include "platform/clock.h"
#include "platform/ddisplay.h"
#include "platform/pages.h"
#include "render/pixformat.h"
#include "render/views.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

static DisplayState display;
static DisplayFatal fatalroutine;

void DISP_setfatalroutine(DisplayFatal routine) { fatalroutine = routine; }
const DisplayState* DISP_softwarestate() { return &display; }

// Returns 0 so that a caller can report and give up in one statement. An installed routine may
// return, so the code after a failure has to cope with that.
static int fail(const char* message) {
    if (fatalroutine) fatalroutine(message);
    else fatalerror("%s", message);
    return 0;
}

static void releasesurfaces() {
    DD_release(display.framebuffer);
    DD_release(display.front);  // with its back buffer
    DD_releasepalette(display.palette);
    display.framebuffer = display.front = display.back = nullptr;
    display.palette = nullptr;
}

void DISP_shutdown() {
    releasesurfaces();
    DD_restoredisplaymode();
}

// A zero mask gives 0, the same as mask 1, because the subtraction would wrap for 32 leading
// zeros. 0xF800 gives 15.
static uint32_t topbit(uint32_t mask) { return mask ? 31u - uint32_t(std::countl_zero(mask)) : 0u; }

// Masks, top bits and the shifts to and from 8-bit channels, ordered by top bit.
static void keepformat(const uint32_t masks[3]) {
    uint32_t order[3] = {0, 1, 2};
    for (int i = 0; i < 3; i++) {
        display.masks[i] = masks[i];
        display.topbits[i] = topbit(masks[i]);
    }
    // The sort reads the top bits, so the loop above has to fill all three first. The lowest
    // channel is shifted up to 8 bits and the other two down. With 5-6-5 masks, blue 0x1F has top
    // bit 4, shift 3 and scaled mask 0xF8; red 0xF800 has top bit 15, shift 8 and also 0xF8.
    std::sort(order, order + 3, [](uint32_t a, uint32_t b) { return display.topbits[a] < display.topbits[b]; });
    for (int rank = 0; rank < 3; rank++) {
        const uint32_t c = order[rank];
        if (rank == 0) {
            display.shifts[c] = 7 - int32_t(display.topbits[c]);
            display.scaledmasks[c] = display.shifts[c] >= 0 ? masks[c] << display.shifts[c] : masks[c] >> -display.shifts[c];
        } else {
            display.shifts[c] = int32_t(display.topbits[c]) - 7;
            display.scaledmasks[c] = display.shifts[c] >= 0 ? masks[c] >> display.shifts[c] : masks[c] << -display.shifts[c];
        }
    }
    // Comes last because the conversion uses the top bits just stored.
    display.colourkey = DISP_colourfrom555(DISPLAYKEY555);
}

static DDPaletteEntry paletteentry(int i) {
    const uint8_t* c = display.palettecolours[i];
    return DDPaletteEntry{c[0], c[1], c[2], c[3]};
}

// Returns 1, or 0 after reporting. A buffer that fails a later step stays in the state until the
// next releasesurfaces.
static int makeframebuffer(uint32_t rows) {
    int result = DD_FAILED;
    display.framebuffer =
        DD_createsurface(display.width, rows, DD_displayformat(display.bits), DDS_SYSTEMMEMORY, &result);
    if (!display.framebuffer) return fail("Unable to Create Frame Buffer.\n\nIDirectDraw2_CreateSurface:  Failed\n");
    DDSurfaceDesc desc;
    if (DD_describe(display.framebuffer, &desc) != DD_OK)
        return fail("Unable to open DirectDraw2 Interface with Render Surface.\n");
    if (DD_pagelock(display.framebuffer) != DD_OK)
        return fail("Unable to keep Virtual Memory from paging Frame Buffer.\n\nIDirectDrawSurface2_PageLock:  Failed\n");
    return 1;
}

// Returns 1 on success and 0 after a failure, when whatever was already made stays in the state
// for the next mode set or shutdown to release.
int DISP_setmode(int width, int height, int bits, int intoback) {
    if (width <= 0 || height <= 0) return fail("Unable to change display.\n\nIDirectDraw2_SetDisplayMode:  Failed\n");
    // How many display rows stand for one requested row, for a 4:3 picture. 640 by 240 gives 1920
    // / 960 = 2, so a 480-row mode is set; 320 by 200 gives 960 / 800, cut to 1. The floor of 1
    // covers modes taller than 4:3.
    const uint32_t factor = std::max(1u, uint32_t(width) * 3u / (uint32_t(height) * 4u));
    releasesurfaces();
    display.width = uint32_t(width);
    display.height = uint32_t(height);
    display.bits = uint32_t(bits);
    display.scanfactor = factor;
    if (DD_setdisplaymode(uint32_t(width), uint32_t(height) * factor, uint32_t(bits), width == 320) != DD_OK)
        return fail("Unable to change display.\n\nIDirectDraw2_SetDisplayMode:  Failed\n");
    int result = DD_FAILED;
    display.front = DD_createprimary(0, &result);
    if (!display.front) return fail("Unable to Create Primary Display Surface.\n\nIDirectDraw2_CreateSurface:  Failed\n");
    DDSurfaceDesc front;
    if (DD_describe(display.front, &front) != DD_OK)
        return fail("Unable to open DirectDraw2 Interface with Primary Surface.\n");
    if (bits > 8) {
        uint32_t masks[4];
        DISP_getpixelformat(masks);
        // All masks zero means the format could not be read or has no colour channels, so there is
        // nothing to build shifts from.
        if (!masks[0] && !masks[1] && !masks[2]) return 0;
        keepformat(masks);
    }
    DDSurfaceDesc caps;
    if (DD_describe(display.front, &caps) != DD_OK) return fail("Unable to get capabilities of primary surface.\n");
    display.back = DD_attached(display.front);
    if (!display.back)
        return fail("Unable to get Backbuffer.\n\nIDirectDrawSurface_GetAttachedSurface:  Failed\n");
    DDSurfaceDesc back;
    if (DD_describe(display.back, &back) != DD_OK) return fail("Unable to get capabilities of backbuffer.\n");
    // A back buffer outside video memory is drawn into directly, even if the caller asked for a
    // separate frame buffer.
    display.intoback = intoback || !(back.caps & DDS_VIDEOMEMORY);
    if (!display.intoback && !makeframebuffer(uint32_t(height) * factor)) return 0;
    DDPaletteEntry entries[256];
    for (int i = 0; i < 256; i++) entries[i] = paletteentry(i);
    // The palette is made at every depth from the stored colours, but attached to the front
    // surface only at 8 bits.
    display.palette = DD_createpalette(entries);
    if (!display.palette) return fail("Unable to Create Display Palette.\n\nIDirectDraw2_CreatePalette:  Failed\n");
    if (bits == 8 && DD_setpalette(display.front, display.palette) != DD_OK)
        return fail("Unable to Attach Palette to Display.\n\nIDirectDrawSurface2_SetPalette:  Failed\n");
    DISP_setscanlines(factor);
    if (bits == 8) DD_setentries(display.palette, 0, 256, entries);
    return 1;
}

// Needs the front surface. The masks are cleared first, so a failed query leaves zeros, which
// DISP_setmode takes as failure.
void DISP_getpixelformat(uint32_t masks[4]) {
    DDSurfaceDesc desc;
    masks[0] = masks[1] = masks[2] = masks[3] = 0;
    if (DD_describe(display.front, &desc) != DD_OK) {
        fail("Unable to check the pixel format\n");
        return;
    }
    masks[0] = desc.format.red;
    masks[1] = desc.format.green;
    masks[2] = desc.format.blue;
    masks[3] = desc.format.alpha;
}

// Works through the VGA CRTC index and data ports. Bit 7 of register 0x11 is cleared, then the low
// five bits of register 9 take n - 1 while its top three are kept; n = 2 stores 1. n should be 1
// to 32, as larger values wrap.
void DISP_setscanlines(uint32_t n) {
    DD_outport(0x3D4, 0x11);
    DD_outport(0x3D5, uint8_t(DD_inport(0x3D5) & 0x7F));
    DD_outport(0x3D4, 0x09);
    DD_outport(0x3D5, uint8_t((DD_inport(0x3D5) & 0xE0) | ((n - 1) & 0x1F)));
    display.scanlines = n;
}

uint32_t DISP_colourkey() { return display.colourkey; }

// A colour with bit 15 clear counts as transparent and becomes the colour key. Otherwise each
// 5-bit field is moved so its top bit meets the channel's top bit: in 5-6-5, 0xFFFF becomes
// 0xFFDF, as green's extra low bit stays 0.
uint32_t DISP_colourfrom555(uint32_t colour) {
    if (!(colour & 0x8000)) return display.colourkey;
    const uint32_t fields[3] = {(colour >> 10) & 0x1F, (colour >> 5) & 0x1F, colour & 0x1F};
    uint32_t pixel = 0;
    for (int c = 0; c < 3; c++) {
        const int shift = int(display.topbits[c]) - 4;
        pixel |= shift >= 0 ? fields[c] << shift : fields[c] >> -shift;
    }
    return pixel;
}

void DISP_restore() {
    bool restorefailed = false;
    // Each try waits 250 ms and lets activation be checked before asking for exclusive access
    // again, so the sleeps alone can hold the caller for 2.5 seconds.
    for (int attempt = 0; attempt < 10; attempt++) {
        restorefailed = false;
        PLAT_sleep(250);
        checkactivation();
        if (DD_testexclusive() != DD_OK) continue;
        if (DD_setdisplaymode(display.width, display.width * 3 / 4, display.bits, display.width == 320) != DD_OK)
            continue;
        for (DDSurface* s : {display.front, display.back, display.framebuffer})
            if (s && DD_islost(s) == DD_SURFACELOST && DD_restore(s) != DD_OK) restorefailed = true;
        if (!restorefailed) return;
    }
    // Reached when no try succeeded. The flag is reset on each try, so the full mode set follows
    // only if the tenth got as far as the surfaces and one would not restore.
    if (restorefailed) DISP_setmode(int(display.width), int(display.height), int(display.bits), display.intoback);
}

// Takes a pixel already in the display's format. A lost surface is restored but not cleared again,
// and 0 is returned, so the caller has to repeat the clear.
int DISP_clear(uint32_t colour) {
    DDSurface* target = display.intoback ? display.back : display.framebuffer;
    const int result = DD_colorfill(target, 0, 0, display.width, display.height, colour);
    if (result == DD_OK) return 1;
    if (result == DD_SURFACELOST) DISP_restore();
    return 0;
}

// Takes 0xRRGGBB and packs each byte into its channel mask, red first.
int DISP_clearscreen(uint32_t colour) {
    uint32_t pixel = 0;
    for (int c = 0; c < 3; c++) pixel |= PIX_putchannel(colour >> (16 - 8 * c) & 0xFF, display.masks[c]);
    return DISP_clear(pixel);
}

// ---- screenshots ----

bool writescreenshot(const PixImage* image, const char* filename) {
    // The header stores width and height in 16 bits each, hence the upper limit.
    if (!image || !filename || image->width == 0 || image->height == 0 || image->width > 0xFFFF ||
        image->height > 0xFFFF)
        return false;
    const size_t page = PLAT_pagesize();
    // Rounded up to whole pages: 100 by 100 needs 20000 bytes, which is 20480 with 4096-byte
    // pages. The same count has to go to PLAT_freepages.
    const size_t bytes = (size_t(image->width) * image->height * 2 + page - 1) / page * page;
    void* pixels = PLAT_allocpages(bytes);
    if (!pixels) return false;
    const PixImage converted{image->width, image->height, image->width * 2, &pixformat1555, pixels};
    if (!PIX_convert(image, &converted)) {
        PLAT_freepages(pixels, bytes);
        return false;
    }
    const uint8_t textlength = uint8_t(std::char_traits<char>::length(SCREENSHOTTEXT));
    // An uncompressed 16-bit TGA header, sizes low byte first (640 is 0x80, 0x02). The first byte
    // is the length of the text that follows the header, and 0x20 marks the rows as stored top
    // down.
    const uint8_t header[18] = {textlength, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                uint8_t(image->width), uint8_t(image->width >> 8),
                                uint8_t(image->height), uint8_t(image->height >> 8), 16, 0x20};
    // Written under a temporary name and renamed, so a failed write never leaves a partial file.
    const std::string temporary = std::string(filename) + ".part";
    bool ok = false;
    if (FILE* file = std::fopen(temporary.c_str(), "wb")) {
        const size_t size = size_t(image->width) * image->height * 2;
        ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
        ok = ok && std::fwrite(SCREENSHOTTEXT, 1, textlength, file) == textlength;
        ok = ok && std::fwrite(pixels, 1, size, file) == size;
        // fclose stands on the left so that it runs even after a failed write; its own failure
        // counts too, since buffered data may only reach the disk then.
        ok = std::fclose(file) == 0 && ok;
        ok = ok && std::rename(temporary.c_str(), filename) == 0;
        if (!ok) std::remove(temporary.c_str());
    }
    PLAT_freepages(pixels, bytes);
    return ok;
}
