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

// Fills images[base .. base + CTL_COUNT - 1] (the vector grows when needed).
void MKCTL_images(std::vector<MkImage>& images, uint16_t base);
