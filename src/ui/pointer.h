// The mouse pointer manager: draws the pointer, tracks the hot items of the graphic objects under
// it, calls their enter, leave, press and double-click routines, runs drag and drop, and turns the
// mouse into a pad or a stick in the cursor modes. Modes are stacked: a screen or the match enters a
// mode and leaves it to get the previous one back.
#pragma once
#include <cstdint>

#include "ui/gobjrecords.h"

struct ObjRecord;

// CursorMode flags.
enum : uint32_t {
    CURSOR_SHOWN = 0x4,
    CURSOR_READ = 0x8,            // read the mouse device
    CURSOR_WAKE = 0x10,           // hidden until the next click or motion
    CURSOR_LASTAREA = 0x20,       // search only the last hot area
    CURSOR_LEFTHELD = 0x10000,
    CURSOR_RIGHTHELD = 0x20000,
    CURSOR_LEFTCHANGED = 0x40000,
    CURSOR_RIGHTCHANGED = 0x80000,
    CURSOR_LEFTCLICK = 0x50000,   // held and changed
    CURSOR_RIGHTCLICK = 0xA0000,
    CURSOR_PUSHLEFT = 0x100000,   // pulled back onto a bound this frame
    CURSOR_PUSHRIGHT = 0x200000,
    CURSOR_PUSHTOP = 0x400000,
    CURSOR_PUSHBOTTOM = 0x800000,
    CURSOR_MOVED = 0x1000000,
    CURSOR_BUTTONBITS = 0xFFFF0000,
};

// Binding flags the pointer reads (bit 0, inactive, is the graphic objects').
enum : uint32_t {
    BIND_INACTIVE = 0x1,
    BIND_REPEATENTER = 0x2,
    BIND_WHILEHELD = 0x4,    // considered while the left button is held; hot even while hidden
    BIND_RIGHT = 0x8,        // answers to the right button
    BIND_DRAGSOURCE = 0x10,
    BIND_DROPTARGET = 0x20,
};
// Slots of a binding's routine words.
enum : int { BINDSLOT_SOURCE = 0, BINDSLOT_ENTER, BINDSLOT_LEAVE, BINDSLOT_PRESS, BINDSLOT_DOUBLE, BINDSLOT_DROP };
// Press results.
enum : int32_t { PRESS_TAKEN = 0, PRESS_PASSON = 1, PRESS_KEEPLAST = 2 };

constexpr int CURSOR_MODES = 15;
constexpr int CURSOR_IMAGES = 4;
constexpr int CURSOR_HOTAREAS = 10;
constexpr int CURSOR_HOTSPOT = 6;        // the image's top-left lies this far up and left of the position
constexpr uint32_t CURSOR_CLICKTICKS = 20;
constexpr int32_t CURSOR_CURRENT = 16;   // MOUSE_leavemode: whatever mode is current
constexpr uint32_t MOUSE_TABLESIZE = 48; // "mouse1.dat": four entries

// Item, hold and drag routines: (item id, hot index, user or source).
using PointerRoutine = int32_t (*)(uint32_t item, int32_t index, void* user);

struct CursorMode {
    CursorMode* previous;
    uint8_t mode;
    int16_t dx, dy;
    int16_t x, y;
    int16_t centrex, centrey;
    int16_t minx, miny, maxx, maxy;
    int16_t speedx, speedy;  // 256 = 1.0
    ObjRecord* image;
    PointerRoutine hold;     // gets the clicks first while set (a drag)
    void* holdrecord;
    GObjItem* hotareas[CURSOR_HOTAREAS];
    uint32_t hotcount;
    uint32_t clickdeadline;
    uint32_t flags;          // CURSOR_*
};

struct DragSource {
    PointerRoutine begin, move, drop;
    EventBinding* starter;   // the binding that started the drag
    EventBinding* target;    // the drop target's binding
    ObjRecord* picture;
    int16_t grabx, graby;
    int32_t dragrow, droprow;
    GObjItem* pressed;
    uint16_t flags;          // bit 0: dragging
};
constexpr uint16_t DRAG_ACTIVE = 0x1;

// The routines of higher layers the pointer calls; the program's main fills them. An empty entry
// reads as 0 (no live play, controls not saved, state word 0, not the front end) and opens nothing.
struct MouseServices {
    uint32_t (*playflags)();               // the match's play flags
    bool (*controlssaved)();               // the controls are saved (coach mode)
    int32_t (*matchstate)();               // the match state word
    bool (*frontend)();                    // the front end is the current mode
    void (*openpreplaymenu)(int32_t controller);
};
extern MouseServices mouseservices;

void MOUSE_init();
void MOUSE_shutdown();
// Rebuilds the mode stack with the same modes (after a display change).
void MOUSE_restart();
// Forgets the mode stack and starts again in mode 0 without making the view or images again.
void MOUSE_reset();
void MOUSE_leaveall();
// Enters a cursor mode 0..14; another mode is refused.
void MOUSE_setmode(int32_t mode);
// Leaves a cursor mode (CURSOR_CURRENT: whatever mode is current).
void MOUSE_leavemode(int32_t mode);
// The current cursor mode, -1 when none.
int32_t MOUSE_currentmode();
bool MOUSE_isdragmode();
// The current mode's record; null when none.
CursorMode* MOUSE_current();
// x in the low 16 bits, y in the high 16 bits.
uint32_t MOUSE_position();
void MOUSE_restorepos(CursorMode* record);
void MOUSE_selectcursor(int32_t n);
// The image object of cursor n, null when not loaded.
ObjRecord* MOUSE_cursorimage(int32_t n);
// Hides the system and own pointer for this frame and forgets the hovered items (leave routines run).
void MOUSE_hideall();
// Hot areas limit the hot-item search; at most CURSOR_HOTAREAS a mode (false when refused).
bool MOUSE_addhotarea(void* object);
void MOUSE_removehotarea(void* object);
void MOUSE_removeobject(void* object);
void MOUSE_forgetobject(void* object);
// The control manager's per-frame refresh: hovered items, the search for new ones, clicks.
void MOUSE_refresh();
// The pointer record's button bits (0x10000 left held, 0x20000 right held, 0x40000 / 0x80000 changed).
uint32_t MOUSE_pointerbuttons();
// How many items are hovered now (tests and the bench).
int32_t MOUSE_hoveredcount();
// Places the current image at the pointer and shows it, or hides every image (the per-frame update).
void MOUSE_showimage(bool shown);

// Drag and drop.
DragSource* MOUSE_newdragsource(PointerRoutine begin, PointerRoutine move, PointerRoutine drop, uint16_t value);
int32_t MOUSE_dragbegin(uint32_t item, int32_t index, void* source);
int32_t MOUSE_dragmove(uint32_t item, int32_t index, void* source);
int32_t MOUSE_dragend(uint32_t item, int32_t index, void* source);
// The hovered drop target whose binding names the source, null when none.
EventBinding* MOUSE_finddroptarget(DragSource* source);
