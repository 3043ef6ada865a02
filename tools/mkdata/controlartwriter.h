// The pictures of the menu controls in the common image set: free sliders and the grids' scroll
// bars. Sub-images refer to each other by common-set index, so the images are placed from a base.
#pragma once
#include "drawlistwriter.h"

#include <cstdint>
#include <vector>

enum CtlImage : uint16_t {
    CTL_HSLIDER,       // horizontal slider: track marker 9, thumb 10, fill bar 15, arrows 1 and 2
    CTL_VSLIDER,       // vertical slider: track marker 9, thumb 10, arrows 1 and 2
    CTL_HSCROLL,       // a grid's horizontal scroll bar: arrows 3 (left) and 4 (right)
    CTL_VSCROLL,       // a grid's vertical scroll bar: arrows 1 (up) and 2 (down)
    CTL_MARKH,         // track markers (hot item 1, drawn as nothing)
    CTL_MARKV,
    CTL_THUMBH,        // thumbs (hot item 2)
    CTL_THUMBV,
    CTL_FILL,          // the fill bar: a single box whose right edge follows the thumb
    CTL_ARROWLEFT,     // arrow buttons (hot item 3)
    CTL_ARROWRIGHT,
    CTL_ARROWUP,
    CTL_ARROWDOWN,
    CTL_MENUROW,       // a menu row: state list of the looks below, caption text 0, value text CTL_VALUETEXT,
                       // value arrows 6 and 7, hot item 5
    CTL_ROWLOOKS,      // CTL_ROWLOOKCOUNT looks, in the menu list's row-state order
    CTL_ROWLOOKLAST = CTL_ROWLOOKS + 13,
    CTL_ROWSLIDER,     // a menu row's value slider: track marker 9, thumb 10, parts 3 (-) and 4 (+)
    CTL_MINUS,         // its - and + buttons (hot item 3)
    CTL_PLUS,
    CTL_EDITFIELD,     // a name field: own text 0, the cursor as child 1
    CTL_EDITCURSOR,    // the text entry's cursor: its list starts with an opcode-5 box
    CTL_TEXTCELL,      // grid cells: own text 0 (hot item 6); the wide cells of the scrolling columns
    CTL_NUMBERCELL,    // a narrow text cell (hot item 6)
    CTL_PICTURECELL,   // a picture cell: picture-table entry 221 by depth (hot item 6)
    CTL_HEADERCELL,    // a column header: own text 0
    CTL_GRIDBAR,       // the grid's highlight bar
    CTL_PANEL,         // the controls test panel (640 x 480), layout below
    CTL_MENUPANEL,     // its menu: the row children and the row slider (an object of its own, as a
                       // list's inner grid claims its object's children 11 to 14)
    CTL_COUNT
};

constexpr uint8_t CTL_ROWLOOKCOUNT = 14;
constexpr int16_t CTL_ROWW = 300, CTL_ROWH = 24;
constexpr uint8_t CTL_VALUETEXT = 20;  // the value's own-text index, relative to the caption's
constexpr uint16_t CTL_HOTROW = 5;
constexpr int16_t CTL_ROWSLIDERLENGTH = 100;
constexpr int16_t CTL_EDITW = 240, CTL_EDITH = 26, CTL_EDITTEXTX = 8;
constexpr uint8_t CTL_EDITCURSORCHILD = 1;

// Slider geometry (virtual-screen pixels): the track runs from x (or y) 0 to CTL_TRACKLENGTH; the
// thumb's range is 0 .. CTL_TRACKLENGTH - CTL_THUMB; arrows sit outside the track.
constexpr int16_t CTL_TRACKLENGTH = 200, CTL_TRACKWIDTH = 16, CTL_THUMB = 12, CTL_ARROW = 16, CTL_ARROWGAP = 4;
constexpr int16_t CTL_THUMBRANGE = CTL_TRACKLENGTH - CTL_THUMB;
constexpr int16_t CTL_SCROLLLENGTH = 120;
constexpr uint16_t CTL_HOTMARK = 1, CTL_HOTTHUMB = 2, CTL_HOTARROW = 3;

// Grid cells.
constexpr int16_t CTL_CELLH = 22, CTL_NUMBERW = 36, CTL_PICTUREW = 28, CTL_TEXTCELLW = 60;
constexpr uint16_t CTL_HOTCELL = 6;

// The controls test panel: a menu list of 6 window rows in its own object (row children
// CTL_PANELROWS - 1 .., captions from text entry CTL_PANELROWS, values CTL_VALUETEXT further, the row
// slider as child 121), and in the panel a grid of 5 x 5 cells (window column d's
// cells are the children with ids CTL_PANELGRIDSLOTS[d] - 1 .., headers from CTL_PANELHEADERS - 1), its
// scroll bars as children 11 (vertical) and 12 (horizontal), its highlight bar, a name field and a free
// slider.
constexpr uint8_t CTL_PANELROWS = 21;
constexpr uint8_t CTL_PANELGRIDSLOTS[5] = {51, 61, 71, 81, 91};
constexpr uint8_t CTL_PANELHEADERS = 101;
constexpr uint8_t CTL_PANELBAR = 110, CTL_PANELFIELD = 115, CTL_PANELSLIDER = 116, CTL_PANELROWSLIDER = 121;
constexpr uint8_t CTL_PANELVSCROLL = 11, CTL_PANELHSCROLL = 12;
constexpr int16_t CTL_PANELMENUX = 20, CTL_PANELMENUY = 70, CTL_PANELROWSTEP = 30;
constexpr int16_t CTL_PANELGRIDX = 360, CTL_PANELGRIDY = 92;  // the first cell row (headers above)
constexpr int16_t CTL_PANELFIELDX = 40, CTL_PANELFIELDY = 290;
constexpr int16_t CTL_PANELSLIDERX = 60, CTL_PANELSLIDERY = 380;
constexpr int16_t CTL_PANELROWSLIDERX = CTL_PANELMENUX + 180;  // over the row, at its value
constexpr uint8_t CTL_PANELTEXTS = 128, CTL_PANELPICTURES = 72;
// The left edge of window column d.
constexpr int16_t CTL_gridcolumnx(int d) {
    return int16_t(CTL_PANELGRIDX + (d > 0 ? CTL_NUMBERW : 0) + (d > 1 ? CTL_PICTUREW : 0) + (d > 2 ? (d - 2) * CTL_TEXTCELLW : 0));
}
constexpr int16_t CTL_GRIDW = CTL_NUMBERW + CTL_PICTUREW + 3 * CTL_TEXTCELLW;

// Fills images[base .. base + CTL_COUNT - 1] (the vector grows when needed).
void MKCTL_images(std::vector<MkImage>& images, uint16_t base);
