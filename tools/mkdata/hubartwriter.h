// The pictures of the hub screens: the hub panel (title, a menu bar of rows that show which pad or
// pad pair a pane will be opened for, scroll arrows and four mouse buttons), the drop-down frame of
// a menu-bar row's sub-list, and the panel of a pane opened beside the hub for a pad (placed at one
// of the four corners of the free area, or on the left for a pair). Written into both current sets
// (the front end's hubs and the match's pause and half-time hubs) at the same ids; their sub-images
// go to the common set from a base.
#pragma once
#include "drawlistwriter.h"

#include <cstdint>
#include <vector>

// Common-set images, from the base.
enum HubImage : uint16_t {
    HUBI_ROW,               // a menu-bar row: state list of the looks below, caption own text 0, icons 101-106, hot item 5
    HUBI_ROWLOOKS,
    HUBI_ROWLOOKLAST = HUBI_ROWLOOKS + 13,
    HUBI_BARICON,           // icons 101-104 of a menu-bar row: state list (pad picture, pair picture), hot item 10
    HUBI_BARICONLAST = HUBI_BARICON + 3,
    HUBI_DROPICON,          // icons 101-104 of a drop-down row
    HUBI_DROPICONLAST = HUBI_DROPICON + 3,
    HUBI_PAD,               // pad 1-4 pictures
    HUBI_PADLAST = HUBI_PAD + 3,
    HUBI_PAIR12,
    HUBI_PAIR34,
    HUBI_NONE,              // the "none" mark (icons 105 and 106), hot item 10
    HUBI_DROPROW,           // a drop-down row: state list of the looks below, caption own text 0, icons 101-104, hot item 5
    HUBI_DROPLOOKS,
    HUBI_DROPLOOKLAST = HUBI_DROPLOOKS + 12,
    HUBI_ARROWUP,
    HUBI_ARROWDOWN,
    HUBI_BUTTON,            // buttons 102-105: state list (plain, lit) and a glyph, hot item 11
    HUBI_BUTTONLAST = HUBI_BUTTON + 3,
    HUBI_BUTTONLOOKS,
    HUBI_BUTTONLOOKLAST = HUBI_BUTTONLOOKS + 1,
    HUBI_HUBHOT,            // the hub panel's child 100: its hot area
    HUBI_PANEHOT,           // a pane panel's child 100: its hot area with the close box as part 50
    HUBI_VEIL,              // a pane panel's part 99: the veil over an unfocused pane
    HUBI_TAB,               // the drop-down's part 40: a tab pointing at the hub row (kept in place)
    HUBI_CLOSE,             // the drop-down's close part 20
    HUBI_COUNT
};

// Current-set image ids.
constexpr uint16_t HUB_PANELID = 1492, HUB_PANEID = 1496, HUB_DROPFRAMEID = 1344;
constexpr uint16_t HUB_LASTID = HUB_PANEID;

// The hub panel (virtual-screen pixels): the menu bar's rows are parts 21 on, one step lower each.
constexpr int16_t HUB_X = 6, HUB_Y = 8, HUB_W = 138, HUB_H = 464;
constexpr int16_t HUB_ROWX = 12, HUB_ROWY0 = 60, HUB_ROWSTEP = 44, HUB_ROWW = 126, HUB_ROWH = 40;
constexpr uint8_t HUB_BARROWS = 8, HUB_FIRSTROWPART = 21;
constexpr int16_t HUB_ICONX0 = 6, HUB_ICONSTEP = 20, HUB_ICONY = 22, HUB_ICONW = 18, HUB_ICONH = 14;
constexpr int16_t HUB_ARROWX = 67, HUB_ARROWUPY = 46, HUB_ARROWDOWNY = HUB_ROWY0 + HUB_BARROWS * HUB_ROWSTEP + 2;
constexpr int16_t HUB_BUTTONX0 = 13, HUB_BUTTONSTEP = 32, HUB_BUTTONY = 430, HUB_BUTTONSIZE = 28;
constexpr uint16_t HUB_HOTROW = 5, HUB_HOTICON = 10, HUB_HOTBUTTON = 11, HUB_HOTAREA = 12;
// The drop-down frame: drawn right of the menu bar from its top; the head (part 39) first, the rows
// (parts 21 on) below it, the end piece after the last row shown.
constexpr int16_t HUB_DROPX = 150, HUB_DROPW = 180, HUB_DROPROWH = 19;
constexpr uint8_t HUB_DROPROWPARTS = 8;
constexpr int16_t HUB_DROPICONX0 = 100;
// A pane panel, drawn from the object's position (the pane is placed by pad).
constexpr int16_t HUB_PANEW = 232, HUB_PANEH = 176, HUB_PANEROWX = 26, HUB_PANEROWY0 = 44, HUB_PANEROWSTEP = 30;
constexpr uint8_t HUB_PANEROWS = 4, HUB_VEILPART = 99;

// The pads' colours (team-neutral): blue, red, green, yellow.
constexpr MkRgb HUB_PADCOLOURS[4] = {{60, 120, 230}, {210, 60, 50}, {50, 170, 80}, {230, 200, 40}};
constexpr MkRgb HUB_RING{255, 255, 255};

void MKHUB_commonimages(std::vector<MkImage>& images, uint16_t base, uint16_t boxbase);
// Puts the current-set images (ids above) into `images` (index id / 4).
void MKHUB_currentimages(std::vector<MkImage>& images, uint16_t base, uint16_t boxbase);
