// The pictures of the screen kit's boxes and widgets: the message-box frame and its buttons, the
// text-entry frame and its cursor, the message panel, the value pop-up frame, and the slide-ready
// menu and list panels of the kit test screen. Written into both current sets (front end and match,
// the in-game menus ask questions too) at the same ids; their sub-images go to the common set from a
// base, so the images are placed by the caller.
#pragma once
#include "drawlistwriter.h"

#include <cstdint>
#include <vector>

// Common-set images, from the base.
enum BoxImage : uint16_t {
    BOX_BUTTON,          // a box button: state list of the looks below (menu-row order), caption own text 0, hot item 5
    BOX_BUTTONLOOKS,
    BOX_BUTTONLOOKLAST = BOX_BUTTONLOOKS + 13,
    BOX_SMALLBUTTON,     // dialog buttons 19 and 20 and the close part: state list plain / lit, hot item 7
    BOX_SMALLPLAIN,
    BOX_SMALLLIT,
    BOX_VALUEROW,        // a pop-up row: state list of the looks below, caption own text 0, hot item 5
    BOX_VALUELOOKS,      // 0 plain, 1 lit, 2 plain, 3 greyed, 4 head, 5 end piece
    BOX_VALUELOOKLAST = BOX_VALUELOOKS + 5,
    BOX_HOTAREA,         // a panel's child 100: the hot area, with the close box as part 50
    BOX_CLOSEBOX,
    BOX_PICTURECELL,     // a list's picture cell: picture-table entry 221 by depth (hot item 6)
    BOX_FIELDROW,        // a text field row: plain / lit looks, own text 0 at the left, hot item 5
    BOX_CURSORBAR,       // the text entry's cursor bar: an opcode-5 box first
    BOX_KITSLIDER,       // the kit menu's row slider: track marker 9, thumb 10, fill bar 15, parts 3 (-) and 4 (+)
    BOX_SCROLLRAIL,      // a quarter of the rail behind a list's scroll bar (scroll-bar parts 0-3)
    BOX_COUNT
};

// Current-set image ids.
constexpr uint16_t BOX_FRAMEID = 752, BOX_ENTRYFRAMEID = 760, BOX_MESSAGEID = 776, BOX_CURSORID = 144;
constexpr uint16_t BOX_VALUEPOPUPID = 1480;
// The wait overlay's frame (a panel reading "PLEASE WAIT") and its place.
constexpr uint16_t BOX_WAITID = 104;
constexpr int16_t BOX_WAITX = 220, BOX_WAITY = 200, BOX_WAITW = 200, BOX_WAITH = 70;
constexpr uint16_t BOX_KITMENUID = 1484, BOX_KITLISTID = 1488;
constexpr uint16_t BOX_LASTID = BOX_KITLISTID;

// The box frame's geometry (virtual-screen pixels).
constexpr int16_t BOX_X = 120, BOX_Y = 100, BOX_W = 400, BOX_H = 280, BOX_TITLEH = 26;
constexpr int16_t BOX_LINEY0 = 150, BOX_LINESTEP = 24;
constexpr int16_t BOX_BUTTONW = 180, BOX_BUTTONH = 24, BOX_BUTTONX = BOX_X + (BOX_W - BOX_BUTTONW) / 2;
constexpr int16_t BOX_ROWY0 = 232, BOX_ROWSTEP = 34;  // part 21's top; parts 22-24 below
constexpr int16_t BOX_SMALL = 18;
constexpr uint8_t BOX_ROWPARTS = 4, BOX_FIRSTROWPART = 21;
constexpr uint16_t BOX_HOTROW = 5, BOX_HOTSMALL = 7, BOX_HOTAREAID = 8, BOX_HOTCLOSE = 9, BOX_HOTCELL = 6;
// The text-entry frame: prompt lines 1-3, the field (part 21).
constexpr int16_t BOX_FIELDX = BOX_X + 20, BOX_FIELDY = 290, BOX_FIELDW = BOX_W - 40;
// The value pop-up: the head (part 44) then rows (parts 21 on) of BOX_VALUEROWH, the end piece after.
constexpr int16_t BOX_VALUEW = 160, BOX_VALUEROWH = 19;
constexpr uint8_t BOX_VALUEROWS = 10, BOX_VALUEHEAD = 44;
// The kit test screen's menu panel (rows from part 21) and list panel (cells from slot 51).
constexpr int16_t BOX_KITMENUX = 20, BOX_KITMENUY = 60, BOX_KITMENUW = 280, BOX_KITROWSTEP = 30;
constexpr uint8_t BOX_KITMENUROWS = 8;
constexpr int16_t BOX_KITLISTX = 330, BOX_KITLISTY = 60, BOX_KITLISTROWH = 24;
constexpr uint8_t BOX_KITLISTROWS = 8, BOX_KITLISTNAMES = 51, BOX_KITLISTPICTURES = 61;
constexpr int16_t BOX_KITFIELDX = 40, BOX_KITFIELDY = 400;  // the name field on the menu panel (part 60)
constexpr uint8_t BOX_KITFIELDPART = 60;
// The kit menu's row slider (child 121): its track length and its place on a row (the row's x + this).
constexpr int16_t BOX_KITSLIDERLENGTH = 60, BOX_KITSLIDERX = 166;
// The kit list's scroll bar (child 11) and its rail (parts 0-3), right of the rows.
constexpr int16_t BOX_KITSCROLLX = BOX_KITLISTX + 252, BOX_KITSCROLLY = BOX_KITLISTY + 60, BOX_KITRAILH = 41;

// `controls` is the base of the menu controls' pictures (controlartwriter.h) the sliders are made of.
void MKBOX_commonimages(std::vector<MkImage>& images, uint16_t base, uint16_t controls);
// Puts the current-set images (ids above) into `images` (index id / 4).
void MKBOX_currentimages(std::vector<MkImage>& images, uint16_t base, uint16_t controls);
