// The multi-controller pane manager: a hub (the primary pane, with a menu bar) and up to five panes
// that its rows open beside it, each driven by one pad, a pad pair, all pads or none. The manager
// decides which panes may stay open together for which pads, asks panes before they close or lose
// the focus, moves the focus, and carries out the slides, placements and closings the panes asked
// for in one pass after each action (PANE_dispatch). It stands in for the hub's own init, event and
// exit routines while the hub runs.
#pragma once
#include <cstdint>

struct Control;
struct MenuWidgetDecl;
struct ObjRecord;
struct PaneSet;
struct ScreenDef;
struct ScreenRec;

// Controller kinds: a mask over the four pads, or 16 for none.
enum : uint32_t {
    PAD_1 = 1, PAD_2 = 2, PAD_3 = 4, PAD_4 = 8, PAD_12 = 3, PAD_34 = 12, PAD_ALL = 15, PAD_NONE = 16,
};
// Kind classes of a menu row (MenuItem flags) and of PANE_freecontrollerkind.
enum : uint32_t { ROW_ONEPAD = 0x10000000, ROW_PAIR = 0x20000000, ROW_ALLPADS = 0x30000000, ROW_CLASSMASK = 0x30000000 };
enum : int { PADCLASS_ONE = 0, PADCLASS_PAIR = 1, PADCLASS_ALL = 2 };

// The manager's flags word.
enum : uint16_t {
    PANEF_ASIDE = 0x0001,     // the hub steps aside while a pane has the focus
    PANEF_REFUSED = 0x0002,   // a pane refused the message it is handling
    PANEF_BUSY = 0x0004,      // an operation runs: nested ones leave the dispatch to it
    PANEF_KEEP = 0x0100,      // the hub's exit keeps the manager
    PANEF_HUBOUT = 0x0400,    // the hub's panel slides out on message 13
    PANEF_LOCKED = 0x0800,    // the current kind is locked
    PANEF_BARFOCUS = 0x1000,  // the hub's menu bar has the focus
};
// Slot words.
enum : uint16_t {
    PANESLOT_OUTONLOSS = 0x0002,  // slides out when it loses the focus
    PANESLOT_CLOSENOW = 0x0004,   // closing dispatches at once
    PANESLOT_PLACE = 0x0008,      // a placement message is due
    PANESLOT_FIRST = 0x0100,      // the hub's first entry
    PANESLOT_SLIDEIN = 0x0200,
    PANESLOT_SLIDEOUT = 0x0400,
    PANESLOT_OUT = 0x0800,
    PANESLOT_STOPPED = 0x1000,
    PANESLOT_QUERY = 0x2000,      // close with a query at the next dispatch
};
// Open flags of PANE_open (with PANESLOT_OUTONLOSS and PANESLOT_CLOSENOW).
enum : uint16_t { PANEOPEN_NEEDSPAD = 0x0001 };

// Messages to panes beyond the screen manager's slide codes (13-16), back (20) and accept (34).
enum : int16_t {
    PANEMSG_MAYCLOSE = 41,
    PANEMSG_MAYLEAVE = 42,
    PANEMSG_GIVEPADS = 43,
    PANEMSG_LOST = 44,
    PANEMSG_GAINED = 45,
    PANEMSG_CLOSEDFORNEW = 46,
    PANEMSG_REFRESH = 47,
    PANEMSG_PLACELEFT = 48,
    PANEMSG_PLACERIGHT = 49,
    PANEMSG_PLACE12 = 50,
    PANEMSG_PLACE34 = 51,
    PANEMSG_PLACE1 = 52,
    PANEMSG_PLACE2 = 53,
    PANEMSG_PLACE3 = 54,
    PANEMSG_PLACE4 = 55,
};

constexpr int PANE_OPENERS = 5;
constexpr int PANE_HUBDATA = 80;
constexpr int16_t PANE_LEFTX = 151, PANE_RIGHTX = 391, PANE_TOPY = 49, PANE_BOTTOMY = 233;

using PaneOpener = int16_t (*)();
using PaneBack = int16_t (*)(int32_t);

struct PaneSetup {
    MenuWidgetDecl* menubar;
    ScreenDef* hub;
    uint16_t flags;
    PaneOpener openers[PANE_OPENERS];
    uint32_t kinds[PANE_OPENERS];
    ScreenDef* firstfocus;
    PaneBack back;
    uint8_t hubdata[PANE_HUBDATA];
};

struct PaneManager {
    MenuWidgetDecl* menubar;
    ScreenDef* hub;
    uint16_t flags;
    PaneOpener openers[PANE_OPENERS];
    uint32_t kinds[PANE_OPENERS];
    ScreenDef* firstfocus;
    PaneBack back;
    uint8_t hubdata[PANE_HUBDATA];
    ScreenRec* screen;
    PaneSet* set;
    void (*hubinit)(void* work);
    int16_t (*hubevent)(void* work, Control* control, int16_t code);
    void (*hubexit)(void* work);
    uint16_t slots[6];
    uint32_t slotkinds[6];
    uint8_t lastfocus;    // 255 none
    uint32_t kind;        // the kind the next opened pane gets
    uint8_t lastdroprow;  // 255 none
    uint8_t lastrow;      // 255 none
};

// The routines of higher layers the pane manager calls; the program's main fills them.
struct PaneServices {
    void (*disconnect)();  // leaves a network session
};
extern PaneServices paneservices;

void PANE_initdesc(PaneSetup* setup);
PaneManager* PANE_init(const PaneSetup* setup);
void PANE_copysetup(PaneManager* manager, const PaneSetup* setup);
void PANE_copyopeners(PaneManager* manager, const PaneSetup* setup);
void PANE_copyhubdata(PaneManager* manager, const PaneSetup* setup);
void PANE_reenterhub(const PaneSetup* setup);
void PANE_switchhub(const PaneSetup* setup);

// The hub's routines while the manager stands in.
void PANE_hubinit(void* work);
int16_t PANE_hubevent(void* work, Control* control, int16_t code);
void PANE_hubexit(void* work);

void PANE_open(ScreenDef* pane, uint16_t flags, int focus);
void PANE_close(ScreenDef* pane, int back);
// 1 moved (or already there), 0 refused.
int PANE_focus(ScreenDef* pane);
// 1 to the hub, 0 to the last pane.
void PANE_togglefocus(int tohub);
// Focus the next open slot after the current one.
void PANE_nextfocus();
// The handler's result; 29 when the pane is not in the set.
int16_t PANE_send(ScreenDef* pane, int16_t code);
void PANE_broadcast(int16_t code);
void PANE_notifyothers(int skipcurrent);
void PANE_notifycurrent();
// 1 all agreed, 0 a pane refused (it then has the focus).
int PANE_queryclose();
void PANE_closeall(int end);
void PANE_dispatch();
void PANE_forcedispatch();
void PANE_runqueries();
void PANE_runslides();
void PANE_runplacements();
void PANE_runstops();

uint32_t PANE_setcontroller(uint32_t kind);
uint32_t PANE_getcontroller(const ScreenDef* pane);
uint32_t PANE_freecontrollerkind(int padclass);
uint32_t PANE_freecontroller(int padclass);
uint32_t PANE_nextpad(uint32_t kind);
uint32_t PANE_prevpad(uint32_t kind);
void PANE_setflags(uint16_t bits);
void PANE_setscreenflags(const ScreenDef* pane, uint16_t bits);
// Marks a pane (or the hub) to slide out (1) or in (0) at the next dispatch.
void PANE_setslid(const ScreenDef* pane, int out);
void PANE_slideprimary(int out);

// The pane manager of the open hub, null when none exists.
PaneManager* PANE_manager();
PaneManager* PANE_get();
// The hub's pane of the manager, null when none.
ScreenDef* PANE_hub();
ScreenDef* PANE_primary();
// The hub's menu-bar control (the first word of its work buffer).
Control* PANE_getcontrol();
void PANE_bindclose(ScreenDef* pane, ObjRecord* panel);
int32_t PANE_closebox(uint32_t item, int32_t index, void* user);
int16_t PANE_back(int32_t value);
// Places a pane's panel for a placement message (48-55).
void GS_placeforpad(ObjRecord* panel, int16_t code);

