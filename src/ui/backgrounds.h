// The front end's full-screen backgrounds: one picture, or eight 160 x 240 tiles of "pix01.dat" with,
// for the four random backgrounds, nine overlay pictures that fade in and out in groups of three.
#pragma once
#include <cstdint>

struct ScreenDef;
struct ScreenRec;

constexpr int BG_TILES = 8;
constexpr int BG_OVERLAYS = 16;
constexpr int BG_ROWS = 4;
constexpr int16_t BG_RANDOM = 11;         // with -1: one of the four rows, drawn on stream 1
constexpr uint16_t BG_TILELAYER = 15, BG_OVERLAYLAYER = 14;
constexpr uint32_t BG_ONEPICTURE = 0x2;   // ScreenDef flag: the background is one picture
constexpr uint32_t BG_PAUSETICKS = 6;     // a gap this long between two steps freezes the animation

struct OverlayPicture {
    uint32_t image;
    int16_t x, y;
    float maximum;                        // opacity, 0..1
};
struct OverlayRow {
    int16_t base;                         // the first tile's image
    uint8_t pictures, pergroup;
    uint16_t ticks;                       // per picture
    const OverlayPicture* list;
};
extern const OverlayRow backgroundrows[BG_ROWS];

// The pane's background image: the signed 16-bit word of its two pane bytes.
int16_t BG_imageof(const ScreenDef* pane);

void resetbackground();
// Set-enter hook of the front end.
void showbackground(ScreenRec* screen, ScreenDef* pane);
// Set-change hook of the front end.
void hidebackground(ScreenRec* screen, ScreenDef* oldpane, ScreenDef* newpane);
// Steps the overlay pictures; frame counts 60 a second (wrapping).
void animatebackground(uint32_t frame);

// The opacity (0..255) of picture `picture` of the row `elapsed` ticks into the animation; -1 hidden.
int32_t BG_overlayalpha(const OverlayRow& row, int picture, uint32_t elapsed);
// Tests: the row shown (-1 none), the elapsed ticks, a tile or overlay object.
int BG_rowshown();
uint32_t BG_elapsed();
struct ObjRecord* BG_tile(int n);
struct ObjRecord* BG_overlay(int n);
