// The screen manager: one open screen at a time runs stacked pane sets (up to six panes shown
// together). Once a frame SCR_step enters and leaves sets with slides, hands the control manager's
// code to the current pane's event routine, shows help, runs the tasks, draws the frame and reads
// the controllers. The owner opens the screen, pushes its first set and calls SCR_close, whose loop
// of SCR_step is the frame loop of all its menus; modal dialogs nest further loops of SCR_step.
#pragma once
#include "engine/texttables.h"
#include "ui/uicodes.h"

#include <cstdint>

struct Control;
struct ControlManager;
struct ImageTable;
struct ObjList;
struct ViewRec;

// ScreenDef flags.
enum : uint32_t {
    SCRF_OWNTICKER = 0x1,          // the pane supplies its own ticker texts
    SCRF_BACKENDS = 0x10000,       // back ends the screen run
    SCRF_BACKOWN = 0x20000,        // back leaves the set alone (the pane handles it)
    SCRF_SKIPDRAW = 0x40000,       // skip drawing the next frame once
    SCRF_RESETINPUT = 0x100000,    // restart the controllers after every delivered code
    SCRF_NOHELP = 0x8000000,       // no help box on the help code
    SCRF_CLOSED = 0x10000000,      // exited; receives no messages
    SCRF_CLOSEONQUIT = 0x20000000, // exited and removed one step before the screen ends on quit
    SCRF_MODAL = 0x40000000,       // no other slot can be made current
};

struct ScreenDef {
    void (*init)(void* work);
    int16_t (*event)(void* work, Control* control, int16_t code);  // the result is not used
    void (*exit)(void* work);
    const char* helppage;   // string pointer or text reference; null = none
    const char* title;
    TextRef helpline;
    uint8_t panebytes[2];   // the background image, signed 16-bit (-1 in most definitions: a random one)
    uint8_t controller;     // controller driving the screen when this pane opens it; 255 = any
    uint32_t flags;         // SCRF_*
    const char* const* ticker;  // with SCRF_OWNTICKER: the pane's ticker texts (null-ended), or null for its help page
};

constexpr int SCR_SLOTS = 6;
constexpr int SCR_STACKSIZE = 5;
constexpr uint8_t SCR_NOSLOT = 255;

// PaneSet flags.
enum : uint8_t { PANESET_OWNED = 1, PANESET_WIPEIN = 2, PANESET_WIPEOUT = 4 };

struct PaneSet {
    ScreenDef* panes[SCR_SLOTS];
    Control* chains[SCR_SLOTS];
    Control* focus[SCR_SLOTS];
    int8_t primary;
    int8_t current;
    int8_t focusslot;
    int8_t previous;
    uint8_t flags;  // PANESET_*
};

// States of the step machine.
enum : uint8_t {
    SCRSTATE_SWITCH = 0,
    SCRSTATE_ENTER = 1,
    SCRSTATE_SLIDEIN = 2,
    SCRSTATE_RUN = 3,
    SCRSTATE_LEAVE = 4,
    SCRSTATE_HELP = 5,
    SCRSTATE_DONE = 7,
    SCRSTATE_WAIT = 8,
    SCRSTATE_OPENED = 10,
};

struct ScreenRec;
using ScreenHook = void (*)(ScreenRec* screen);
using ScreenEnterHook = void (*)(ScreenRec* screen, ScreenDef* pane);
using ScreenChangeHook = void (*)(ScreenRec* screen, ScreenDef* oldpane, ScreenDef* newpane);

constexpr int SCR_HELPWORDS = 17;

struct ScreenRec {
    PaneSet* stack[SCR_STACKSIZE];
    int8_t depth;           // top entry; -1 empty
    PaneSet* current;
    PaneSet* pending;
    uint8_t* work[SCR_SLOTS];
    uint8_t state;
    uint8_t previousstate;
    uint8_t controller;     // 255 = any
    ControlManager* controls;
    uint32_t helparea[SCR_HELPWORDS];
    uint32_t helpcount;
    uint8_t layer;          // 16 + the depth given to SCR_open
    uint8_t returnstate;    // where the help box returns to
    ImageTable* images;
    ViewRec* view;
    ObjList* itemroot;      // the list the screens create their items in
    ObjList* objects;       // the list the screen's own view draws
    void* helpbox;
    ScreenHook beforeenter, afterenter, pushpop, close;
    ScreenEnterHook setenter;
    ScreenChangeHook setchange;
    uint32_t buffersize;
    uint8_t mousehelp;      // 1 armed, 2 armed and active
};

// The routines of higher layers the screen manager calls; the program's main fills them.
struct ScreenServices {
    int32_t (*endnetgame)();               // ends a network game; the application state becomes 3
    void (*setentrymode)(uint16_t mode);   // the entry-mode word
};
extern ScreenServices screenservices;

ScreenRec* SCR_open(ViewRec* parent, ObjList* itemroot, ScreenDef* first, uint8_t depth, uint32_t buffersize, int16_t limit);
void SCR_close();
uint8_t SCR_step();
ScreenRec* SCR_active();
PaneSet* SCR_curset();
ScreenDef* SCR_curpane();
ScreenDef* SCR_focuspane();
ScreenDef* SCR_nextpane();
void* SCR_curstate();
void* SCR_panestate(PaneSet* set, const ScreenDef* def);
ImageTable* SCR_images();
void SCR_setcontroller(uint8_t controller);
uint8_t SCR_getcontroller();
uint32_t SCR_setstate(uint8_t state);

PaneSet* SCR_newset();
void SCR_freeset(PaneSet* set);
uint8_t SCR_addpane(PaneSet* set, ScreenDef* def);
uint8_t SCR_findslot(const PaneSet* set, const ScreenDef* def);
uint8_t SCR_nextslot(const PaneSet* set, uint8_t slot);
void SCR_setprimary(PaneSet* set, uint8_t slot);
uint8_t SCR_removepane(PaneSet* set, uint8_t slot);
int SCR_selectpane(PaneSet* set, uint8_t slot);
// A sixth set pushed on a full stack drops the oldest entry.
void SCR_pushstack(PaneSet* set);
PaneSet* SCR_popstack();
void SCR_removestack(int index);
void SCR_setnextset(PaneSet* set, int push);
void SCR_pushset(ScreenDef* def);
void SCR_replaceset(ScreenDef* def);
void SCR_popset();
void SCR_pushfirst(ScreenDef* def);
void SCR_dropsets(const ScreenDef* def);
void SCR_swapset();

void SCR_initpane(PaneSet* set, uint8_t slot);
// The pane's result; 29 when nothing received the code.
int16_t SCR_sendpane(PaneSet* set, uint8_t slot, Control* argument, int16_t code);
void SCR_exitpane(PaneSet* set, uint8_t slot);
void SCR_sendall(PaneSet* set, Control* argument, int16_t code);
void SCR_exitall(PaneSet* set);

void SCR_slidepane(PaneSet* set, uint8_t slot, int in);
void SCR_startwait(int direction);
void SCR_runtransitions();
void SCR_setslotfocus(const ScreenDef* def, Control* control);
Control* SCR_slotfocus(const ScreenDef* def);
void SCR_clearbuffers(uint32_t size);
void SCR_setsethooks(ScreenEnterHook setenter, ScreenChangeHook setchange);
void SCR_sethooks(ScreenHook afterenter, ScreenHook beforeenter, ScreenHook pushpop, ScreenHook close);
void SCR_setmousehelp(int on);
