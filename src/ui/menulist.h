// The menu list control (control type 0): a vertical list of rows built from a screen's static
// MenuItem array and shown through an inner scrolling grid of one or two columns (caption and option
// value) in a graphic object. It moves a cursor over the selectable rows, cycles option values, runs
// a row's action on confirm, opens and closes groups of rows and answers the pointer.
//
// Row children: window row r is shown by the display object's child firstrow + r - 1, whose own text
// 0 is the caption (text entry firstrow + r) and, in two-column lists, whose text valueslot - firstrow
// is the value. The row child's state list shows the row's look (MENUROW_*); parts 6 and 7 are its
// value arrows.
#pragma once
#include "ui/controls.h"
#include "ui/gobjrecords.h"
#include "ui/grid.h"

#include <cstdint>

struct Slider;
struct SliderDecl;
struct MenuListState;

// MenuItem flags.
enum : uint32_t {
    ITEM_OPTION = 0x1,         // left and right cycle its values
    ITEM_VALUECAPTION = 0x2,   // (with 0x1) the row shows the current value's caption
    ITEM_HANDLERONMOVE = 0x4,  // left and right call the value's handler too
    ITEM_SWALLOW = 0x8,        // left and right pass 26 to the value handler
    ITEM_MOVESOUND = 0x10,     // left and right play the move sound
    ITEM_TWOPARTS = 0x20,      // the shown value caption is "part1\0part2\0"
    ITEM_CYCLES = 0x40,        // set by the list on option rows without 0x2 or 0x80
    ITEM_NOCYCLE = 0x80,       // with 0x4: the values do not cycle
    ITEM_NOCONFIRM = 0x100,    // confirm on this option row does nothing
    ITEM_SKIPDISABLED = 0x200, // skipped by up and down while disabled
    ITEM_LEFTRIGHT = 0x400,    // left queues 31, right 32 (instead of 30)
    ITEM_HEADER = 0x4000,      // group header
    ITEM_MEMBER = 0x8000,      // group member, shown in lower case while its group is expanded
    ITEM_EXPANDED = 0x10000,   // on a header: its group is expanded
    ITEM_SELECT = 0x40000,     // confirm calls the list's select routine instead of the action
};

// Declaration flags.
enum : uint16_t {
    MENU_REMEMBER = 0x1,   // confirm writes the chosen item back
    MENU_TWOCOLUMNS = 0x2,
    MENU_SOUNDS = 0x8,
    MENU_LOWER = 0x10,     // every text in lower case
    MENU_KEEPROW = 0x20,   // the row keeps its look when the list loses the focus
    MENU_KEEPPOINTER = 0x80,
    MENU_WRAP = 0x200,
    MENU_HORIZONTAL = 0x400,
};

// The looks of a row child's state list.
enum : uint8_t {
    MENUROW_PLAIN = 0,
    MENUROW_LIT = 1,
    MENUROW_GREYED = 2,
    MENUROW_GREYEDLIT = 3,
    MENUROW_OPTION = 4,
    MENUROW_OPTIONLIT = 5,
    MENUROW_MEMBER = 6,
    MENUROW_MEMBERLIT = 7,
    MENUROW_HEADER = 8,
    MENUROW_HEADERLIT = 9,
    MENUROW_OPENHEADER = 10,
    MENUROW_OPENHEADERLIT = 11,
    MENUROW_LEFTFLASH = 12,
    MENUROW_RIGHTFLASH = 13,
    MENUROW_STATES = 14,
};
constexpr uint8_t MENU_VALUELEFT = 6, MENU_VALUERIGHT = 7;  // value-arrow parts of a row child
constexpr uint8_t MENU_SLIDERCHILD = 121;                    // row slider n is child 121 + n
constexpr uint8_t MENU_SLIDERDOWN = 3, MENU_SLIDERUP = 4;    // its - and + parts
constexpr uint32_t MENU_CELLWIDTH = 45;

using MenuAction = int16_t (*)();
using OptionHandler = int16_t (*)(int16_t code);

struct OptionValue {
    const char* caption;  // string or TextRef
    OptionHandler handler;
};
struct OptionValues {
    uint8_t count;        // 0: a row without values
    uint8_t index;        // kept below count
    const OptionValue* entries;
};

struct MenuItem {
    const char* caption;  // string or TextRef
    uint32_t flags;       // ITEM_*; screens use the high bits too
    void* values;         // OptionValues* on option rows, else the row's own data
    MenuAction action;
};

struct MenuListDecl {
    uint16_t flags;       // MENU_*
    GObj* object;
    uint8_t firstrow;     // text entry of window row 0's caption
    uint8_t valueslot;    // text entry of window row 0's value (two columns)
    uint8_t visiblerows;
    uint8_t count;
    MenuItem* items;
    MenuItem* chosen;
};

struct MenuRow {
    MenuRow* prev;
    MenuRow* next;
    uint8_t enabled;
    int16_t index;        // among the shown rows, -1 hidden
    MenuItem* item;
};

// (state, item, row, window row, row state 0 enabled / 1 current / 3 disabled, user)
using MenuRowFn = void (*)(MenuListState* state, MenuItem* item, MenuRow* row, int32_t windowrow, int32_t rowstate, void* user);
using MenuSelectFn = void (*)(Control* control, MenuItem* item, uint32_t position, void* user, int32_t zero);
using MenuKeyFilter = int16_t (*)(Control* control, int16_t code, void* user);

struct MenuListState {
    MenuRow* pool;
    MenuListDecl* decl;
    MenuRow* first;
    MenuRow* current;
    MenuRow* saved;          // the current row while the focus is away
    int16_t cursorrow;       // the previous cursor window row, -1 none
    uint8_t count;
    MenuRowFn rowroutine;
    void* user;
    MenuSelectFn select;
    MenuKeyFilter keyfilter;
    GridState grid;
    uint8_t shown;
    Control* gridcontrol;
    // Kept by the list.
    Control* control;
    Control owngrid;         // the inner grid's record when no control manager takes it
    bool focused;
    bool nohighlight;        // no selectable row is left
    uint8_t cellwidths[2];
    uint8_t slotbases[2];
    GridCellFn cellroutines[2];
};

extern uint8_t LIST_clicked;

void MENU_create(Control* control, const void* declaration);
void MENU_destroy(Control* control);
int16_t MENU_handler(Control* control, int16_t code);
void MENU_refresh(Control* control, const void* declaration);
void MENU_build(Control* control, MenuListDecl* decl);
void MENU_bindrows(Control* control);
// The inner grid control a list shows its rows through (null for none).
Control* MENU_innergrid(Control* control);

int16_t LIST_handler(Control* control, int16_t code, int16_t source, uint32_t* flags);

void LIST_setrowcallback(Control* control, MenuRowFn routine, void* user);
void LIST_setuser(Control* control, void* user);
void LIST_setselectcallback(Control* control, MenuSelectFn routine);
void LIST_setkeyfilter(Control* control, MenuKeyFilter routine);

int32_t LIST_itemid(Control* control);
int32_t LIST_cursorrow(Control* control);
MenuItem* LIST_curitem(Control* control);
MenuItem* LIST_rowitem(Control* control, int32_t windowrow);
MenuItem* LIST_finditem(Control* control, int32_t index);
bool LIST_isenabled(Control* control, const MenuItem* item);
MenuListDecl* LIST_decl(Control* control);
GObj* LIST_gridobject(Control* control);
int32_t LIST_valueindex(const MenuItem* item);
const OptionValue* LIST_valueptr(const MenuItem* item);

void LIST_redrawitem(Control* control, const MenuItem* item);
void LIST_rebuildctl(Control* control);
void LIST_setoption(Control* control, int32_t index, int32_t n);
void LIST_enableitem(Control* control, const MenuItem* item, bool on);
void LIST_selectbyptr(Control* control, const MenuItem* item);

// Row sliders: a slider made from child n + 121 of an object, its part 3 stepping the value down and
// part 4 up within the range, each step calling the change routine.
Slider* SLIDER_createchild(GObjItem* object, int32_t n, const SliderDecl* decl);
Slider* SLIDER_createin(Control* control, int32_t n, const SliderDecl* decl);
void SLIDER_refresh(Slider* slider);
void SLIDER_destroy(Slider* slider);
