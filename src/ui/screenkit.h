// The screen kit: what every pane is made of. A widget is a panel (a graphic object in the open
// screen's item tree), the control that drives it (a menu list or a scrolling grid) and a small state
// record in the pane's work buffer. The kit slides panels in and out from a side of the screen,
// shows the highlighted row only while the pane really has the focus, dims a pane that loses it,
// keeps picture tables and pictures loaded in the background, and runs the common input step that
// each pane's event routine calls first.
#pragma once
#include "ui/gobjrecords.h"
#include "ui/grid.h"
#include "ui/menulist.h"

#include <cstdint>

struct Control;
struct ObjRecord;
struct ScreenDef;
struct TaskRecord;
struct TextEntry;

// Slide sides.
enum : uint8_t { SLIDE_NONE = 0, SLIDE_RIGHT = 1, SLIDE_BELOW = 2, SLIDE_LEFT = 3, SLIDE_OUTLEFT = 4 };
constexpr uint8_t KIT_SLIDESPEED = 15;
constexpr uint16_t KIT_PANELLAYER = 7;
constexpr uint32_t KIT_HOTCHILD = 100;     // a panel's child of hot items (the click area, the pointer's target)
constexpr uint32_t KIT_CLOSEBOX = 50;      // the close box, a part of child 100
constexpr uint32_t KIT_VEILPART = 99;      // a panel's veil, shown while its pane has not the focus
constexpr uint8_t KIT_FIRSTROWPART = 21;   // row parts are numbered from 21
constexpr uint32_t KIT_PICTUREBASE = 220;  // picture slot n is entry n - 220 of a picture table
constexpr uint8_t KIT_DIMMED = 0x40;       // a dimmed panel's mark (0x80 is an item's own-list flag here)
constexpr int KIT_NAMEBUFS = 31, KIT_NAMESIZE = 21;

// Menu-widget list flags beyond the menu list's own.
enum : uint16_t { KITMENU_SCROLLS = 0x0100, KITMENU_ACTIVE = 0x0800, KITMENU_HELPLINE = 0x1000 };
// Codes of the pane manager the common step answers.
enum : int16_t { KITCODE_LOST = 44, KITCODE_GAINED = 45, KITCODE_PADFIRST = 48, KITCODE_PADLAST = 55 };
constexpr uint16_t KIT_VALUEPOPUP = 1480;  // the value pop-up's frame
// Highlight states of a widget.
constexpr int32_t KIT_LOCKED = -2, KIT_SUSPENDED = -1;

// A writable counted list of text pointers (entry n + 1 is text slot n) and of picture objects.
struct KitTexts {
    TextList list;          // the graphic object reads this
    const char** entries;   // list.strings, writable
};
struct KitPictures {
    PictureTable table;
    ObjRecord** entries;
};

struct MenuWidget;
struct MenuWidgetDecl {
    MenuWidget* widget;     // normally the start of the pane's work buffer
    MenuListDecl list;      // its object is filled in by the build
    KitTexts* texts;
    uint16_t image;
    uint32_t unused;
    int16_t popupx, popupy; // -1, -1: no value pop-ups
    uint8_t side;           // SLIDE_*
    KitPictures* pictures;
};

struct MenuWidget {
    Control* control;       // the menu list
    Control* second;        // removed with the widget; null none
    ObjRecord* panel;
    uint32_t cleared;
    int32_t highlight;      // KIT_LOCKED, KIT_SUSPENDED or the highlighted row's id
    MenuItem* item;         // the highlighted row's item
    int32_t stamp;          // the frame of the last arrow flash, -1 none
    uint32_t side;
    MenuWidgetDecl* decl;
};

struct ListWidget;
struct ListWidgetDecl {
    KitTexts* texts;
    uint32_t unused;
    uint16_t image;
    uint8_t side;
    uint8_t visiblerows;
    uint16_t rowcount;
    uint8_t columns;
    // The column layout, used when `layout` is 1.
    uint16_t layoutcolumns;
    uint16_t firstcolumn;
    uint8_t cursorcolumn;
    uint8_t fixedcolumns;
    // The grid's cell routines, column widths and slots, and its row routine; a list without a row
    // routine starts locked.
    const GridCellFn* cellroutines;
    const uint8_t* widths;
    const uint8_t* slotbases;
    GridLineFn rowroutine;
    uint8_t initialrow;
    uint8_t headerslot;
    uint8_t scrollparts;    // 0 panel parts 0-3, 1 parts 4-7, other none
    uint8_t highlightpart;  // the panel part of the highlight bar
    uint8_t userbytes[3];
    uint8_t layout;
    uint16_t gridflags;     // 0x0300 is added
    KitPictures* pictures;
};

struct ListWidget {
    Control* control;
    ObjRecord* panel;
    int32_t highlight;      // -1 none, KIT_LOCKED, else the highlighted row
    uint8_t firstbyte;
    void** user;            // two words: the work buffer and the widget
    uint32_t side;
    GridState* grid;
};

struct PictureLoader {
    int16_t entry;          // -1 none
    uint16_t archive;
    uint32_t image;
    ObjRecord* object;
    KitPictures* table;
    int32_t index;          // slot - 220
    uint8_t loaded;
    TaskRecord* task;
    int16_t wanted;
};

// A three-line record for GS_messagebox.
struct KitLines {
    const char* lines[3];
};

// The routines of the game layer the kit calls upward; the program's main fills them.
struct UIServices {
    uint32_t (*playflags)();                 // the match's PlayFlags word
    void (*clearmatchinput)(int32_t controller);  // a word of a controller's in-match input record
    bool (*menusrunning)();                  // the front end or an in-game menu runs
    bool (*frontend)();                      // the front end runs
    bool (*waitboxopen)();
    void (*closewaitbox)();
    void (*openwaitbox)();
    void (*stepframe)();
    ObjList* (*matchobjects)();              // the match's 2D object list
};
extern UIServices uiservices;

// Panels and slides.
ObjRecord* GS_createitem(const KitTexts* texts, const KitPictures* pictures, uint16_t image, uint16_t layer);
ObjRecord* GS_createitemsimple(const KitTexts* texts, uint16_t image, uint16_t layer);
void GS_deleteitem(ObjRecord* object);
void GS_bindpanelclick(ObjRecord* panel);
int32_t GS_panelclick(uint32_t item, int32_t index, void* user);
void GS_setslidedist(uint16_t horizontal, uint16_t vertical);
void GS_setslideoffset(ObjRecord* panel, uint32_t side);
void GS_slide(ObjRecord* panel, uint32_t side, bool in);
void GS_slideitem(ObjRecord* object, int16_t target, uint8_t kind, uint8_t speed);
// Moves a value toward a target by speed x this frame's ticks (direction 0 up, 1 down); true when
// it reached or passed the target (the value is then the target). Other directions do nothing.
bool UI_movetoward(int32_t speed, int32_t* value, int32_t target, int direction);

// Menu widgets.
Control* GS_buildmenu(MenuWidgetDecl* decl);
Control* GS_openmenu(MenuWidgetDecl* decl);
Control* GS_openmenutext(MenuWidgetDecl* decl, uint8_t section, uint32_t entry);
void GS_closemenu(MenuWidget* widget);
void GS_menususpend(MenuWidget* widget);
void GS_menuresume(MenuWidget* widget);
void GS_menulock(MenuWidget* widget);
void GS_menuunlock(MenuWidget* widget);
void GS_menuredraw(MenuWidget* widget);
void GS_menuslideout(MenuWidget* widget);
void GS_setrowtext(MenuWidget* widget, int32_t row, int32_t index);
void GS_releasetext(MenuWidget* widget);
void GS_hideunusedrows(MenuWidget* widget);
void GS_rowdraw(MenuListState* state, MenuItem* item, MenuRow* row, int32_t windowrow, int32_t drawstate, void* user);
void GS_drawrowstate(ObjRecord* panel, uint32_t part, uint32_t state, bool help);
int16_t GS_rowarrows(Control* control, int16_t code, void* user);
void GS_rowselect(Control* control, MenuItem* item, uint32_t position, void* user, int32_t zero);
// The display state a row is drawn in (steps 1 and 2 of the row draw); -1 when nothing is drawn.
int32_t GS_rowdisplaystate(MenuWidget* widget, uint32_t itemflags, int32_t drawstate, bool focused);

// List widgets.
void GS_createlist(const ListWidgetDecl* decl, ListWidget* widget);
void GS_listsetcount(ListWidget* widget, int32_t rows, int32_t columns);
void GS_listslideout(ListWidget* widget);
void GS_destroylist(ListWidget* widget);
void GS_listshowcolumn(ListWidget* widget, int32_t column);
void GS_listhighlight(int32_t row, ListWidget* widget);
void GS_listunhighlight(ListWidget* widget);
void GS_listselectfirst(ListWidget* widget);
void GS_listdeselect(ListWidget* widget);
void GS_setrowstate(ObjRecord* panel, GridState* grid, int32_t row, uint32_t state);

// Pictures and names.
void GS_clearptrlist(KitPictures* list, uint32_t n);
void GS_setpicturebank(uint16_t archive);
ObjRecord* GS_createpicture(int32_t archive, uint32_t image, KitPictures* table, uint32_t slot);
void GS_loadpicture(uint16_t team, KitPictures* table, uint32_t slot);
void GS_showpicture(KitPictures* table, uint32_t slot, bool show);
void GS_forgetpicture(KitPictures* table, uint32_t slot);
void GS_freepictures(KitPictures* table);
PictureLoader* GS_createanim(uint16_t archive, int16_t entry, KitPictures* table, uint32_t slot);
void GS_animstep(PictureLoader* loader, int16_t entry);
void GS_destroyanim(PictureLoader* loader);
char* GS_allocnamebufs();
void GS_freenamebufs();
// 31 + extra rows: the names of teams 0-30 in the buffers, then empty captions. The rows are the
// caller's (31 + extra entries).
uint32_t GS_makenamelist(uint32_t extra, char* buffers, MenuItem* rows);

// Pane input steps: each returns the code it received, or 29 when it consumed it.
int16_t GS_handlekey(ObjRecord* panel, int16_t code);
int16_t GS_menuinput(MenuWidget* widget, int16_t code);
int16_t GS_listinput(ListWidget* widget, int16_t code);
int16_t GS_menulistinput(MenuWidget* menu, ListWidget* list, int16_t code);
int16_t GS_menulist2input(MenuWidget* menu, ListWidget* list, ListWidget* list2, int16_t code);
int16_t GS_menulistmenuinput(MenuWidget* menu, ListWidget* list, MenuWidget* menu2, int16_t code);
int16_t GS_focuspane(ScreenDef* pane);
void GS_pointertopanel(ObjRecord* panel);
Control* GS_openeditat(TextEntry* decl, uint32_t slot, char* buffer, int16_t length);
int GS_messagebox(const KitLines* lines, const char* button1, const char* button2, const char* button3, uint32_t flags);
int32_t GS_returnfalse();
int32_t GS_returntrue();
