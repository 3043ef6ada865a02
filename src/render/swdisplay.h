// The software display (render kind 0): a full-screen mode with a front surface and one back buffer,
// a system-memory frame buffer when the back buffer sits in video memory, a 256-entry palette,
// scan-line doubling for low modes, the pixel-format shifts of the software rasterizer, the display
// colour key and recovery from lost surfaces. Also the TGA screenshot writer.
#pragma once
#include <cstdint>

struct PixImage;
struct DDSurface;
struct DDPalette;

struct DisplayState {
    DDSurface* front;
    DDSurface* back;
    DDSurface* framebuffer;
    DDPalette* palette;
    uint32_t width, height, bits;
    uint32_t scanfactor;        // 1 unless rows are doubled
    bool intoback;              // drawing goes into the back buffer, else into the frame buffer
    uint32_t masks[3];          // red, green, blue of the display
    uint32_t topbits[3];        // each channel's top bit
    int32_t shifts[3];          // by channel: the lowest channel's left shift, the others' right shifts
    uint32_t scaledmasks[3];    // each mask brought to the 8-bit scale by its shift
    uint32_t colourkey;
    uint32_t scanlines;         // the scan lines per row last programmed
    uint8_t palettecolours[256][4];  // red, green, blue, flags
};

// 1; every failure stops the program through fatalerror with its message (and then returns 0).
int DISP_setmode(int width, int height, int bits, int intoback);
void DISP_restore();
// 1 when filled; 0 when a surface was lost (the display is then restored) or the fill failed.
int DISP_clear(uint32_t colour);
void DISP_setscanlines(uint32_t n);
// Red, green, blue and alpha masks of the front surface.
void DISP_getpixelformat(uint32_t masks[4]);
uint32_t DISP_colourkey();
// The display pixel of a 15-bit colour; bit 15 clear gives the display colour key.
uint32_t DISP_colourfrom555(uint32_t colour);
// clearscreen's software clear: the 24-bit colour in the display's format, then DISP_clear.
int DISP_clearscreen(uint32_t colour);
// Releases every surface and the palette.
void DISP_shutdown();
const DisplayState* DISP_softwarestate();

// The display's colour key of a 15-bit colour with bit 15 set: 0xD417.
constexpr uint32_t DISPLAYKEY555 = 0xD417;

// The image as an uncompressed 16-bit TGA ("a1 r5 g5 b5" pixels, first row at the top). The file
// appears whole or not at all: true when every byte was written.
bool writescreenshot(const PixImage* image, const char* filename);
constexpr const char* SCREENSHOTTEXT = "TOLVAR SCREENSHOT";

// Tests: the fatal-error routine the mode set stops through (null: fatalerror).
using DisplayFatal = void (*)(const char* message);
void DISP_setfatalroutine(DisplayFatal routine);
