// The wind indicator (type 15): a small sock of nine rings of eight points on a short pole, drawn in a
// fixed corner of the screen while a pass is aimed. It turns with the wind against the camera's
// heading, droops when the wind is weak and ripples faster as it grows. Flat-coloured quads and lines.
#pragma once
#include <cstdint>

#include "engine/projection.h"

struct ObjRecord;

constexpr int WIND_RINGS = 9;
constexpr int WIND_RINGPOINTS = 8;
constexpr int32_t WIND_SCALE = 573;

struct WindIndicator {
    ScreenVertex anchor;   // the projected origin
    uint8_t code;
    uint16_t phase;
};

struct WindRing {
    uint16_t height, radius;              // the low halves, as kept
    int32_t points[WIND_RINGPOINTS][3];   // 16.16
    ScreenVertex projected[WIND_RINGPOINTS];
};

constexpr uint32_t WINDINDICATOR_DATASIZE = sizeof(WindIndicator);

void createwindobject(ObjRecord* object, const void* argument);
void killwindobject(ObjRecord* object);
int32_t drawwindobject(ObjRecord* object, void* context);
void drawwindcallback(ObjRecord* object);

// What a frame of the sock works out, for the drawing and for tests.
struct WindFrame {
    int32_t angle;        // (wind direction - camera heading) & 4095
    int32_t tilt;         // 500 - wind x 500 / 665
    int32_t amplitude;    // wind x 8 / 256
    bool linesfirst;      // sectors 2..5 draw the mouth lines and the pole before the sock
    int32_t startpoint;   // the panel walk's start point
};
WindFrame windframe(int32_t winddirection, int32_t strength, int32_t heading);
// The ring block (null before a wind indicator is made).
const WindRing* windrings();
// The screen anchor (16.16 pixels).
void windanchor(int32_t out[2]);
