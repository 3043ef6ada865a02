// Pop-up menus: a small menu over the current screen (a value list of an option row, a drop-down,
// a screen's own pop-up). A frame graphic object whose row parts (21 on) show the rows, driven by a
// menu-list control, or with its own input by the first free controller's buttons (pop-ups of the
// match before the snap, closed when the ball is live). One pop-up is open at a time.
#pragma once
#include "ui/gobjrecords.h"

#include <cstdint>

struct Control;
struct GObj;
struct MenuItem;
struct MenuListDecl;
struct MenuListState;
struct MenuRow;
struct ObjList;
struct ObjRecord;
struct Popup;

// PopupDesc flags.
enum : uint32_t { POPUP_NOENDS = 0x10, POPUP_OWNINPUT = 0x20 };
constexpr uint8_t POPUP_FIRSTROWPART = 21;
constexpr uint32_t POPUP_TEXTS = 80;
constexpr uint8_t POPUP_HEADSTATE = 4, POPUP_ENDSTATE = 5;
// Buttons of an own-input pop-up.
constexpr uint32_t POPUP_BUTTONUP = 0x100000, POPUP_BUTTONDOWN = 0x400000, POPUP_BUTTONCONFIRM = 0x8000,
                   POPUP_BUTTONCANCEL = 0x4000;
constexpr uint32_t POPUP_BALLLIVE = 0x4000;  // PlayFlags

using PopupRowFn = int32_t (*)(Popup* popup, Control* list, int32_t row, int32_t state, void* user);
using PopupFilterFn = int16_t (*)(Popup* popup, int16_t code, void* user);
using PopupSelectFn = int32_t (*)(Popup* popup, MenuItem* row, int32_t index, void* user);
using PopupCloseFn = void (*)(Popup* popup, void* user);

struct PopupDesc {
    int16_t frame;          // the frame's image, -1
    int16_t head;           // a part shown in state 4, -1
    int16_t x, y;
    int16_t shifted;        // a part kept in place when the frame moves up, -1 none
    int16_t closepart;      // a part whose click closes the pop-up, -1 none
    uint32_t flags;         // POPUP_NOENDS, POPUP_OWNINPUT
    MenuItem* rows;
    MenuItem* selected;     // the row highlighted first, null the first row
    int16_t count;
    int16_t rowheight;
    int16_t screenheight;   // the bottom limit
    Control* owner;         // gets the focus back at the close
    PopupRowFn rowdraw;
    PopupFilterFn filter;
    PopupSelectFn select;
    PopupCloseFn close;
    void* user;
};

struct Popup {
    const char** texts;     // the frame's text table, POPUP_TEXTS entries
    ObjRecord* frame;
    MenuListDecl* list;
    Control* control;       // null with own input
    uint32_t flags;
    int16_t shown;
    Control* owner;
    int16_t current;        // own input
    PopupRowFn rowdraw;
    PopupFilterFn filter;
    PopupSelectFn select;
    PopupCloseFn close;
    void* user;
    // Kept by the pop-ups.
    TextList textlist;
    ObjList* madein;
    MenuItem* rows;
    int16_t count;
    uint8_t delivering;     // its control is handling a code: the close waits for POPUP_reap
    uint8_t closing;
};

void POPUP_initdesc(PopupDesc* desc);
// Opens and pushes a pop-up; a pop-up already open is closed first.
Popup* POPUP_open(const PopupDesc* desc);
void POPUP_close(Popup* popup);
Popup* POPUP_top();
Control* POPUP_getcontrol(Popup* popup);
GObj* POPUP_getitem(Popup* popup);
// A value pop-up of the current option row of a list control.
void POPUP_fromlist(PopupDesc* desc, Control* list);
void POPUP_input();
int32_t POPUP_choosevalue(Popup* popup, MenuItem* row, int32_t index, void* user);
void POPUP_highlight(Popup* popup, int32_t row);
// Places the frame; returns the distance it moved up.
int32_t POPUP_place(ObjRecord* frame, int16_t x, int16_t y, int32_t rows, int32_t rowheight, int32_t screenheight,
                    int16_t shifted, uint32_t flags);
void POPUP_bindclose(ObjRecord* frame, Popup* popup, int16_t closepart);
int32_t POPUP_closebox(uint32_t item, int32_t index, void* user);
// Finishes the closes that waited because the pop-up's own control was handling a code.
void POPUP_reap();

int16_t POPUP_filter(Control* control, int16_t code, void* user);
void POPUP_rowdraw(MenuListState* state, MenuItem* item, MenuRow* row, int32_t windowrow, int32_t drawstate, void* user);
