// The scrolling grid control (control type 1): a window of rows and columns over a larger table whose
// cells the owner fills. The grid never draws: it writes cell texts into buffers that the display
// object's text slots point at, stores cell pictures in its picture slots, and tells the object which
// slots changed. It keeps a cursor cell, scrolls by rows and by columns (the first columns may stay
// fixed), shows scroll bars from the object's children 11 to 14 and answers the pointer.
//
// Slots: the cell of window row r and window column c is slot slotbases[c] + r, counted from 1: the
// object's own text entry of that number (textslots[slot - 1]), pictureslots[slot - 1], and the display
// child whose id is slot - 1 (its own text 0 is that entry). Slots outside the object's tables are
// skipped.
#pragma once
#include "ui/gobjrecords.h"

#include <cstdint>

struct Control;
struct GObj;
struct ObjRecord;
struct Slider;
struct DragSource;

// Grid flags.
enum : uint16_t {
    GRID_IMAGE2 = 0x1,        // the pointer over a cell shows cursor image 2 instead of 1
    GRID_MARGIN = 0x8,        // the cursor stops one row short of the window's edge while more rows follow
    GRID_ROWSCROLL = 0x10,    // up and down move the window, never the cursor
    GRID_COLUMNSCROLL = 0x20, // left and right move the window, never the cursor
    GRID_COLUMNARG = 0x40,    // cell routines receive the table column
    GRID_SOUNDS = 0x80,       // the move sound on every move
    GRID_FOCUS = 0x100,       // gain: highlight shown, sliders enabled, cursor redrawn; loss: highlight hidden
    GRID_KEEPSLIDERS = 0x400, // loss of focus keeps the sliders; unfocusable, the scroll arrows still scroll
    GRID_TWOHEADERS = 0x800,  // two header entries per column
    GRID_WRAP = 0x1000,       // wrap at the first and last row and column
    GRID_POINTERMOVES = 0x4000,  // the pointer over a cell moves the cursor there
};

constexpr uint8_t GRID_NOHEADERS = 255;
constexpr int GRID_SLIDERS = 4;
constexpr uint8_t GRID_SLIDERCHILD = 11;  // children 11, 13 vertical; 12, 14 horizontal

// Called when the cursor row (column) changes or is redrawn: (highlight object, cursor offset, user).
using GridLineFn = void (*)(GObjItem* highlight, int32_t cursor, void* user);
// Fills one cell of `row`: a text cell gets a buffer of `size` bytes (the text is cut to fit); a
// picture cell gets an ObjRecord** and size 0. `column` is the table column with GRID_COLUMNARG, else 0.
using GridCellFn = void (*)(int32_t row, int32_t column, void* cell, uint32_t size, void* user);

struct GridState {
    char* cells;                 // visible rows x (sum of the text columns' widths + 1) bytes
    GridLineFn rowroutine;
    uint16_t rowcount;
    uint16_t toprow;
    uint8_t visiblerows;
    uint8_t cursorrow;           // offset from the top row
    const char* const* headers;  // one entry per table column beyond the fixed ones (two with 0x800)
    uint16_t headercount;        // entries in `headers`
    GridLineFn columnroutine;
    uint16_t columncount;
    uint16_t firstcolumn;        // window column d >= fixed shows table column firstcolumn + d
    uint8_t visiblecolumns;
    uint8_t cursorcolumn;
    uint8_t fixedcolumns;
    const GridCellFn* cellroutines;  // one per table column
    const uint8_t* widths;       // per window column: text bytes, 0 = picture column
    const uint8_t* slotbases;    // per window column: the slot of window row 0
    uint8_t headerslot;          // the first header slot, GRID_NOHEADERS for none
    GObjItem* markers[4];        // shown again at every rebuild
    uint16_t flags;
    uint8_t userbytes[3];
    const char** textslots;      // the display object's own text table (writable), null: the object's
    ObjRecord** pictureslots;    // the display object's picture table (writable), null: the object's
    GObj* display;
    GObjItem* highlight;
    void* user;
    Slider* sliders[GRID_SLIDERS];
    // Kept by the grid.
    Control* control;
    int16_t slidervalues[GRID_SLIDERS];
    uint32_t cellsize;
    uint8_t scrollonce;          // rows scroll-only for one step (a scroll arrow of an unfocusable grid)
};

void GRID_init(GridState* state, uint8_t visiblerows, uint8_t columns, uint16_t rows);
void GRID_create(Control* control, const void* declaration);
void GRID_destroy(Control* control);
int16_t GRID_handler(Control* control, int16_t code);
int16_t GRID_key(Control* control, int16_t code, int16_t source);
void GRID_setuserbyte(Control* control, uint8_t value);

// Moves on a state (results 22..25, or 29 when nothing moved); page keys return 29.
int16_t GRID_up(GridState* state);
int16_t GRID_down(GridState* state);
int16_t GRID_left(GridState* state);
int16_t GRID_right(GridState* state);
int16_t GRID_pageup(GridState* state);
int16_t GRID_pagedown(GridState* state);

void LIST_scrollto(GridState* state, int32_t row, int32_t column);
void LIST_setcount(GridState* state, int32_t rows, int32_t columns);
void LIST_rebuild(GridState* state);
void LIST_drawall(GridState* state);
void LIST_drawrow(GridState* state, int32_t row);
void LIST_drawcursorrow(GridState* state);
void LIST_showrange(GridState* state, int32_t first, int32_t last);
void LIST_setheaders(GridState* state);
void LIST_synccolumns(Control* from, Control* to);
void LIST_updatesliders(GridState* state);

void LIST_getcursor(const GridState* state, int32_t* offset, int32_t* row, int32_t* column);
int32_t LIST_rowoffset(const GridState* state);
int32_t LIST_windowtorow(const GridState* state, int32_t n);
int32_t LIST_rowtowindow(const GridState* state, int32_t row);

// Pointer.
void LIST_bindcells(GridState* state);
void LIST_hotrows(GridState* state, DragSource* source, void* drop, uint32_t flags);
int32_t LIST_pointrow(uint32_t item, int32_t index, void* source);
int32_t LIST_dragrow(uint32_t item, int32_t index, void* source);
int32_t LIST_dragmove(uint32_t item, int32_t index, void* source);
int32_t LIST_dragdrop(uint32_t item, int32_t index, void* source);
int32_t LIST_arrowpress(uint32_t item, int32_t index, void* user);
