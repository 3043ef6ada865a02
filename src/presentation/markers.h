// The two coloured lines across the field: the yellow first-down line and the red line at the ball
// spot. Each is a flat strip (object type 9) that moves when its line changes and is shown or hidden
// every frame by the field-line setting, practice, replays and kickoffs.
#pragma once
#include <cstdint>

struct ObjRecord;

struct LineMarker {
    ObjRecord* quad;          // the strip object
    int32_t corners[4][3];    // field units
    uint8_t colour[3];
    bool visible;
    int32_t liney;            // the line it was last put on
};
constexpr int MARKER_FIRSTDOWN = 0, MARKER_BALLSPOT = 1;
constexpr int32_t MARKER_HALFWIDTH = 400;   // sixteenths of a yard: 25 yards

// Game start: both markers and their strips (hidden); game end: both freed. Either again, or
// MARKER_free before MARKER_create, does nothing.
void MARKER_create();
void MARKER_free();
// Puts a marker's strip across the field at y, half-width in sixteenths of a yard; negated in a
// mirrored main view.
void MARKER_place(LineMarker* marker, int32_t halfwidth, int32_t y);
// Per frame: follows the lines and shows each one as the settings and the match allow.
void MARKER_update();
// Whether the first-down line may show; showing it also places both lines again.
void MARKER_setvisible(bool on);
// Both markers placed on their current lines (also after a change of field direction).
void MARKER_refresh();
// A marker (MARKER_FIRSTDOWN or MARKER_BALLSPOT), null before MARKER_create (tests).
LineMarker* MARKER_get(int which);
