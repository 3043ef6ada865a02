// Display start-up and the 60 Hz frame clock, the end of each frame and the frame-rate meter.
#pragma once
#include <cstdint>

// Ticks elapsed in the last frame; per-frame code scales by it.
extern int32_t frameticks;
// The tick count noted at the last frame.
extern uint32_t framelasttick;
// Whole 60 Hz frames since the clock started.
extern int32_t clockframes;

// The renderer's and the music's routines these calls use; the program's main function fills the
// table. An empty entry does nothing and reports success, so a table left empty runs without a display.
struct HardwareServices {
    int (*startrender)(int backend);                          // nonzero when running
    int (*setrendermode)(int width, int height, int depth);   // nonzero on success
    int (*checkrendermode)(int width, int height, int depth); // nonzero when the mode can be used
    int (*stoprender)();
    int (*fliprender)();
    int (*settextscale)(int width);
    void (*loopmusicfile)();
    // Registers the two-entry palette, creates the width x height texture, uploads the bitmap (one
    // palette index a pixel, width bytes a row) and releases the palette; the texture or null.
    void* (*createmetertexture)(const uint8_t* bitmap, int width, int height);
    void (*freemetertexture)(void* texture);
    // Queues one textured quad (draw command 17) at the given depth of the draw context.
    void (*drawquad)(void* context, void* texture, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1,
                     float z);
    // The network session's lateness count, or -1 when there is no session.
    int (*networklateness)();
    // The software display's clear of a 24-bit colour (render kind 0).
    int (*displayclear)(uint32_t colour);
    // The second back end's colour fill of its render surface with a 5-6-5 colour (render kind 3).
    int (*devicecolorfill)(uint32_t colour);
};
extern HardwareServices hardwareservices;

enum : uint8_t { RENDERKIND_SOFTWARE = 0, RENDERKIND_GLIDE = 1, RENDERKIND_DIRECT3D = 3 };
enum : int { RENDERBACKEND_DIRECT3D = 1, RENDERBACKEND_GLIDE = 3 };
enum : uint32_t { FRAMECLOCK_UNSTARTED = 0, FRAMECLOCK_HELD = 1 };
enum : int { FRAMERING = 1024, METERWIDTH = 80, METERHEIGHT = 12, METERGLYPH = 8 };

extern uint8_t renderkind;

void inithardware();
void shutdownhardware();
int setdisplaymode(int width, int height, int depth, uint32_t flags);
int checkdisplaymode(int width, int height, int depth);
int screenwidth();
int screenheight();
void clearscreen(uint32_t colour);

// mode bit 7 holds the clock; 1..127 resume it from the frame it stood at; 0 just reads it.
// Returns the frame counter.
uint32_t frameclock(uint8_t mode);
uint32_t readframeclock();
// The base tick the counter runs from (FRAMECLOCK_HELD while held, FRAMECLOCK_UNSTARTED before the first read).
uint32_t frameclockbase();
// Ends a frame: clock, music, flip, and the flip's time into the ring.
void waitframe();

// Frames per second over the last n frames (1..1023), 1000 when no time passed; 0 for other n.
double framerate(uint32_t n);
// Stores a frame-end time stamp in the ring as waitframe does.
void noteframetime(uint32_t ms);

// The meter's glyphs: ten digits of 8x12, '0' first, palette index 0 or 1 a pixel.
const uint8_t* meterbitmap();
// Queues "%d" of value as quads from (x, y), 8 pixels a character; the count of quads.
int drawnumber(void* context, int value, int x, int y);
// Draws the rate over 10 frames (and the session's lateness) near the bottom left.
void drawframerate(void* context);
