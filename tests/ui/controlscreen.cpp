/*
 * Runs a pane with a menu, a grid, a name field and two sliders, and reports what happens on it as
 * lines on standard output and pictures of the screen. controlsinit() builds the controls on two
 * panel objects. Callbacks and controlsevent() pass results to answer(), which prints them and
 * leaves a number for the capture task, and that task writes the picture after the next flip. The
 * state is file-wide, so one such pane can be open at a time. CONTROLS_pane() has to come before
 * the screen opens, since it sets the object list, font and folder.
 */
#include "controlscreen.h"
#include "rigframe.h"

#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "engine/frameclock.h"
#include "mkdata/screenkit.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "render/imageobjects.h"
#include "render/framecapture.h"
#include "render/views.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/grid.h"
#include "ui/imagelib.h"
#include "ui/menulist.h"
#include "ui/dialogs.h"
#include "ui/msgbox.h"
#include "ui/pointer.h"
#include "ui/screens.h"
#include "ui/slider.h"
#include "ui/textentry.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint16_t PANELLAYER = 10;
constexpr uint16_t CAPTURETASKKEY = 201;
// The first two columns, row number and picture, stay put when the other ten scroll sideways.
constexpr int ROWS = 40, COLUMNS = 12, FIXED = 2;
constexpr uint32_t FIRSTPICTURE = 26;  // the library's ball, whistle, flag and clock
constexpr int PICTURES = 4;

std::string framesdir;
ObjList* items;
int32_t measurefont;
TaskRecord* capturetask;
// Numbers the pictures. controlsinit() does not reset it, so a pane opened again does not
// overwrite the earlier ones.
int answers;
std::vector<int> pending;  // answers waiting for the next frame
uint32_t pendingflip;

const char* textslots[CTL_PANELTEXTS];
const TextList texttable{CTL_PANELTEXTS, textslots};
ObjRecord* pictureslots[CTL_PANELPICTURES];
const PictureTable picturetable{CTL_PANELPICTURES, pictureslots};

ObjRecord* panelrecord;
GObj* panel;
const char* menutextslots[CTL_PANELTEXTS];
const TextList menutexttable{CTL_PANELTEXTS, menutextslots};
ObjRecord* menurecord;
GObj* menupanel;
Control* menu;
Control* grid;
Control* entry;

// The menu.
int16_t onstart();
int16_t onexit();
int16_t ongroup();
int16_t onmember();
int16_t onvalue(int16_t code);
int16_t onquestion();
OptionValue speeds[3] = {{"SLOW", onvalue}, {"NORMAL", onvalue}, {"FAST", onvalue}};
OptionValue sides[2] = {{"LEFT", onvalue}, {"RIGHT", onvalue}};
// A two-part caption is two strings back to back, each with its terminator: HURR at offset 0, UP
// at offset 5. A second part that began with a digit from 0 to 7 would be read into the \0 escape.
OptionValue plays[2] = {{"HURR\0UP\0", onvalue}, {"NO\0HUDDLE\0", onvalue}};
OptionValues speed{3, 1, speeds}, side{2, 0, sides}, play{2, 0, plays};
// Other code refers to rows by position: VOLUMEITEM, LOCKEDITEM and the 5 in ongroup(). Inserting
// or moving a row means changing those, and a new row also changes the count of 11 in menudecl.
MenuItem menuitems[11] = {
    {"START", 0, nullptr, onstart},
    {"VOLUME", 0, nullptr, nullptr},
    {"SPEED", ITEM_OPTION | ITEM_HANDLERONMOVE, &speed, nullptr},
    {"SIDE", ITEM_OPTION | ITEM_LEFTRIGHT | ITEM_HANDLERONMOVE, &side, nullptr},
    {"PLAY", ITEM_OPTION | ITEM_TWOPARTS | ITEM_HANDLERONMOVE, &play, nullptr},
    {"TEAMS", ITEM_HEADER, nullptr, ongroup},
    {"HOME", ITEM_MEMBER, nullptr, onmember},
    {"AWAY", ITEM_MEMBER, nullptr, onmember},
    {"LOCKED", ITEM_SKIPDISABLED, nullptr, onstart},
    {"EXIT", 0, nullptr, onexit},
    {"QUESTION", 0, nullptr, onquestion},
};
constexpr int VOLUMEITEM = 1, LOCKEDITEM = 8;
// A window of six rows over the eleven items. The object is null here and filled in by
// controlsinit() once the menu panel exists.
MenuListDecl menudecl{MENU_TWOCOLUMNS | MENU_SOUNDS, nullptr, CTL_PANELROWS, uint8_t(CTL_PANELROWS + CTL_VALUETEXT), 6, 11,
                      menuitems, nullptr};
Slider* rowslider;
int16_t volume = 5;

// The grid: row numbers, a picture, ten numbers per row; rows can be dragged into a new order.
GridState gridstate;
// The player shown in each row. The cell routines look up through it, so a drag only has to
// permute this array and redraw.
int order[ROWS];
const char* const headers[COLUMNS - FIXED] = {"ATT", "YDS", "AVG", "TD", "LNG", "REC", "FUM", "INT", "SCK", "PTS"};
const uint8_t gridwidths[5] = {3, 0, 6, 6, 6};
GridCellFn cellroutines[COLUMNS];
DragSource* dragsource;

// The name and the free slider.
char name[17] = "ROOKIE";
TextEntry entrydecl{};
Slider* levelslider;
int16_t level = 50;

const char* controlname(const Control* control) {
    if (!control) return "pane";
    if (control == menu) return "menu";
    if (control == grid) return "grid";
    if (control == entry) return "entry";
    return "other";
}

// The frame after each answer is written once the next frame has been drawn.
void writefront(const std::string& file) { RIG_writefront(framesdir, file); }

void answer(const char* control, int event, const std::string& values);
int boxframes;  // frames drawn with the question's box up

// Writes the pictures for waiting answers. When an answer is given the front buffer still holds
// the frame before it, so nothing is written until the flip count has moved from pendingflip;
// answers given within one frame get the same picture under their own numbers. The box counter
// passes 5 once per question, as controlsevent() sets it back to 0.
void capture(TaskRecord*) {
    // A few frames into the question the box is on screen: told once, so its frame is written.
    if (DLG_isopen() && ++boxframes == 5) answer("question", 0, "box up");
    if (pending.empty() || flipcount() == pendingflip) return;
    char file[32];
    for (int n : pending) {
        std::snprintf(file, sizeof file, "answer-%03d.png", n);
        writefront(file);
    }
    pending.clear();
}

void answer(const char* control, int event, const std::string& values) {
    std::printf("UITEST %s %d %s\n", control, event, values.c_str());
    // Flushed at once so that a reader on a pipe sees the line while the screen is still running.
    std::fflush(stdout);
    if (pending.empty()) pendingflip = flipcount();
    pending.push_back(answers++);
}

std::string menuvalues() {
    const MenuItem* item = LIST_curitem(menu);
    std::string out = "row " + std::to_string(LIST_itemid(menu)) + " " + (item && item->caption ? item->caption : "-");
    if (const OptionValue* value = item ? LIST_valueptr(item) : nullptr) {
        out += std::string(" = ") + value->caption;
        // The flag is tested before looking past the terminator: an ordinary caption such as SLOW
        // has no byte there to read.
        if ((item->flags & ITEM_TWOPARTS) && *(value->caption + std::strlen(value->caption) + 1))
            out += std::string(" ") + (value->caption + std::strlen(value->caption) + 1);
    }
    return out;
}

std::string gridvalues() {
    int32_t row = 0, column = 0;
    LIST_getcursor(&gridstate, nullptr, &row, &column);
    return "top " + std::to_string(gridstate.toprow) + " first " + std::to_string(gridstate.firstcolumn) + " row " + std::to_string(row) +
           " column " + std::to_string(column);
}

int16_t onstart() {
    answer("menu", 9, "action " + menuvalues());
    return UICODE_NONE;
}
int16_t onexit() {
    answer("menu", 9, "action EXIT");
    CTRL_postevent(-1, UICODE_BACK, nullptr);
    return UICODE_NONE;
}
// The question is asked from the pane's event routine, over a screen that knows nothing of boxes.
bool askpending;
int16_t onquestion() {
    askpending = true;
    return UICODE_NONE;
}
int16_t ongroup() {
    answer("menu", 9, std::string("group ") + ((menuitems[5].flags & ITEM_EXPANDED) ? "open" : "closed"));
    return UICODE_NONE;
}
int16_t onmember() {
    answer("menu", 9, "action " + menuvalues());
    return UICODE_NONE;
}
int16_t onvalue(int16_t code) {
    answer("menu", code, "value " + menuvalues());
    return UICODE_NONE;
}

// The row slider sits on the VOLUME row while that row is in the window.
void placerowslider() {
    // The row callback is set before the slider is made, so onrow() can get here with no slider
    // yet.
    if (!rowslider) return;
    GObjItem* object = rowslider->object;
    int32_t windowrow = -1;
    for (int32_t r = 0; r < menudecl.visiblerows; r++)
        if (LIST_rowitem(menu, r) == &menuitems[VOLUMEITEM]) windowrow = r;
    if (windowrow < 0) {
        object->flags &= uint8_t(~GOBJF_VISIBLE);
        rowslider->flags |= SLIDER_INACTIVE;
        return;
    }
    object->flags |= GOBJF_VISIBLE;
    rowslider->flags &= uint16_t(~SLIDER_INACTIVE);
    // The position follows the window row, not the item's index, so it changes as the menu
    // scrolls.
    object->y = int16_t(CTL_PANELMENUY + windowrow * CTL_PANELROWSTEP + 4);
}

void onrow(MenuListState*, MenuItem*, MenuRow*, int32_t, int32_t, void*) { placerowslider(); }

void onvolume(Slider*, void*) { answer("rowslider", 0, "volume " + std::to_string(volume)); }

void onlevel(Slider* slider, void*) {
    // A drag reports once, on release; a click on the track at once.
    CursorMode* mode = MOUSE_current();
    // A drag is known by the pointer's hold routine and record both belonging to this slider; the
    // button test then holds back the calls made before release.
    const bool dragging = mode && mode->hold == &SLIDER_drag && mode->holdrecord == slider;
    if (dragging && (MOUSE_pointerbuttons() & CURSOR_LEFTHELD)) return;
    answer("slider", 0, "level " + std::to_string(level) + " thumb " + std::to_string(slider->thumb->x));
}

void numbercell(int32_t row, int32_t, void* cell, uint32_t size, void*) {
    std::snprintf(static_cast<char*>(cell), size, "%d", order[row] + 1);
}
void picturecell(int32_t row, int32_t, void* cell, uint32_t, void*) {
    ImageTable* table = PIX_imagetable();
    *static_cast<ObjRecord**>(cell) = table ? table->images[FIRSTPICTURE + uint32_t(order[row] % PICTURES)] : nullptr;
}
// Made-up but repeatable numbers that belong to the player, so they move with the row: player 3 in
// column 2 gives (111 + 22) % 97 + 2 = 38.
void statcell(int32_t row, int32_t column, void* cell, uint32_t size, void*) {
    const int player = order[row];
    std::snprintf(static_cast<char*>(cell), size, "%d", (player * 37 + column * 11) % 97 + column);
}

void onbar(GObjItem* bar, int32_t cursor, void*) {
    if (bar) bar->y = int16_t(CTL_PANELGRIDY + cursor * CTL_CELLH);
}

int32_t ondrop(uint32_t item, int32_t index, void* argument) {
    auto* source = static_cast<DragSource*>(argument);
    const int32_t result = LIST_dragdrop(item, index, argument);
    const int32_t from = source->dragrow, to = source->droprow;
    if (from >= 0 && to >= 0 && to < ROWS && from != to) {
        const int moved = order[from];
        // The rows between close the gap and the moved player takes the free place: from 1 to 3, 0
        // 1 2 3 becomes 0 2 3 1; from 3 to 1 it becomes 0 3 1 2.
        if (from < to)
            for (int r = from; r < to; r++) order[r] = order[r + 1];
        else
            for (int r = from; r > to; r--) order[r] = order[r - 1];
        order[to] = moved;
        LIST_drawall(&gridstate);
    }
    answer("grid", 0, "drag " + std::to_string(from) + " " + std::to_string(to) + " player " + std::to_string(order[to < 0 ? 0 : to] + 1));
    return result;
}

void controlsinit(void*) {
    std::memset(textslots, 0, sizeof textslots);
    std::memset(menutextslots, 0, sizeof menutextslots);
    std::memset(pictureslots, 0, sizeof pictureslots);
    // The pictures come from the library's archive, so that is made current for these four and the
    // former one is put back for other users.
    const uint16_t archive = getpicturearchive();
    setpicturearchive(PIX_libraryarchive());
    for (uint32_t n = 0; n < PICTURES; n++) PIX_addimage(FIRSTPICTURE + n, PANELLAYER + 1, 0);
    setpicturearchive(archive);
    // An image number is 0x8000 | index << 3, so index 5 would be 0x8028; the kit's control images
    // are counted from KIT_CONTROLS.
    GObjDecl decl{uint16_t(0x8000 | (int(KIT_CONTROLS) + int(CTL_PANEL)) << 3), &texttable, &picturetable, 0, PANELLAYER};
    panelrecord = OBJ_create(items, OBJTYPE_GOBJ, &decl);
    panel = GOBJ_data(panelrecord);
    if (!panel) {
        std::fprintf(stderr, "screenrig: no controls panel\n");
        return;
    }
    panel->item.flags |= GOBJF_DEPTHINDEX;  // picture cells show picture slot = their child id
    OBJ_activate(panelrecord);
    GObjDecl menupaneldecl{uint16_t(0x8000 | (int(KIT_CONTROLS) + int(CTL_MENUPANEL)) << 3), &menutexttable, nullptr, 0, PANELLAYER};
    menurecord = OBJ_create(items, OBJTYPE_GOBJ, &menupaneldecl);
    menupanel = GOBJ_data(menurecord);
    if (!menupanel) {
        std::fprintf(stderr, "screenrig: no controls menu\n");
        return;
    }
    OBJ_activate(menurecord);

    menudecl.object = menupanel;
    menu = CTRL_add(CONTROLTYPE_MENU, &menudecl);
    LIST_setrowcallback(menu, onrow, nullptr);
    LIST_enableitem(menu, &menuitems[LOCKEDITEM], false);
    // No object is named here, because SLIDER_createin() is given the child within the menu
    // instead. The range for volume is 0 to 10.
    SliderDecl volumedecl{nullptr, &volume, 0, 10, SLIDER_HORIZONTAL, onvolume, nullptr, 0, nullptr, 0, nullptr};
    rowslider = SLIDER_createin(menu, CTL_PANELROWSLIDER - MENU_SLIDERCHILD, &volumedecl);
    placerowslider();

    for (int r = 0; r < ROWS; r++) order[r] = r;
    cellroutines[0] = numbercell;
    cellroutines[1] = picturecell;
    for (int c = FIXED; c < COLUMNS; c++) cellroutines[c] = statcell;
    GRID_init(&gridstate, 5, 5, ROWS);
    gridstate.columncount = COLUMNS;
    gridstate.fixedcolumns = FIXED;
    gridstate.cellroutines = cellroutines;
    gridstate.widths = gridwidths;
    gridstate.slotbases = CTL_PANELGRIDSLOTS;
    gridstate.headerslot = CTL_PANELHEADERS;
    gridstate.headers = headers;
    gridstate.headercount = COLUMNS - FIXED;
    gridstate.flags = GRID_FOCUS | GRID_POINTERMOVES | GRID_COLUMNARG | GRID_SOUNDS;
    gridstate.display = panel;
    gridstate.highlight = GOBJ_findchild(&panel->item, CTL_PANELBAR);
    gridstate.rowroutine = onbar;
    if (gridstate.highlight) gridstate.highlight->flags &= uint8_t(~GOBJF_VISIBLE);
    grid = CTRL_add(CONTROLTYPE_GRID, &gridstate);
    // ondrop() takes the place of LIST_dragdrop(), which it calls itself. The rows are bound as
    // both source and target, so a row can be dropped on another.
    dragsource = MOUSE_newdragsource(LIST_dragrow, LIST_dragmove, ondrop, 0x100);
    LIST_hotrows(&gridstate, dragsource, reinterpret_cast<void*>(&LIST_pointrow), BIND_DRAGSOURCE | BIND_DROPTARGET);

    GObjItem* field = GOBJ_findchild(&panel->item, CTL_PANELFIELD);
    entrydecl = TextEntry{};
    entrydecl.display = panel;
    entrydecl.cursor = GOBJ_findchild(field, CTL_EDITCURSORCHILD);
    entrydecl.slot = CTL_PANELFIELD;
    entrydecl.font = uint8_t(measurefont);
    entrydecl.text = name;
    // One less than the size of name, for the terminator.
    entrydecl.maxlength = 16;
    entrydecl.cursorpos = 0;
    entrydecl.cursorx = CTL_EDITTEXTX;
    entry = CTRL_add(CONTROLTYPE_EDIT, &entrydecl);
    if (entrydecl.cursor) entrydecl.cursor->flags &= uint8_t(~GOBJF_VISIBLE);

    SliderDecl leveldecl{GOBJ_findchild(&panel->item, CTL_PANELSLIDER), &level, 0, 100, SLIDER_HORIZONTAL, onlevel, nullptr, 0, nullptr, 0, nullptr};
    levelslider = SLIDER_create(&leveldecl);
    CTRL_setfocus(menu);
    capturetask = TASK_add(capture, CAPTURETASKKEY, 1);
}

int16_t controlsevent(void*, Control* control, int16_t code) {
    // Done even when there is no code, so the slider follows the menu's window each time the pane
    // is called.
    placerowslider();
    if (code == UICODE_NONE) return code;
    // A typed key reaches the pane every frame the key is down: the name is told when it changed.
    static std::string lasttyped;
    if (control == entry && code == UICODE_TYPEDKEY) {
        if (lasttyped == name) return code;
        lasttyped = name;
    }
    // The check comes after the return for no code, so a question waits until some code reaches
    // the pane.
    if (askpending) {
        askpending = false;
        boxframes = 0;
        // The box runs its own frames until it is answered. The capture task keeps running in
        // them, so the "box up" answer can be printed before this result. The code that led here
        // is not reported.
        const int result = MSGBOX_yesno("DO YOU WANT TO SAVE", "YOUR CHANGES?", nullptr);
        answer("question", result, result == 0 ? "YES" : result == 1 ? "NO" : "CANCELLED");
        return code;
    }
    std::string values;
    if (control == menu) values = menuvalues();
    else if (control == grid) values = gridvalues();
    else if (control == entry) values = std::string("name ") + name;
    answer(controlname(control), code, values);
    return code;
}

void controlsexit(void*) {
    // The task goes first so that it cannot run during the teardown; the direct call then writes
    // the answers that a flip has already caught up with.
    if (capturetask) TASK_remove(capturetask);
    capturetask = nullptr;
    capture(nullptr);
    // The sliders go before the controls and panels, because they point to items inside the panel
    // objects.
    SLIDER_free(levelslider);
    levelslider = nullptr;
    SLIDER_destroy(rowslider);
    rowslider = nullptr;
    // The controls go with the pane's chain; the panel and the drag source go here.
    CTRL_freechain(CTRL_chain());
    menu = grid = entry = nullptr;
    if (dragsource) MEM_free(0, dragsource);
    dragsource = nullptr;
    // By now the controls that used the panels are gone. The pictures are released last, after the
    // panel whose cells show them.
    if (panelrecord) OBJ_destroy(items, panelrecord);
    if (menurecord) OBJ_destroy(items, menurecord);
    panelrecord = menurecord = nullptr;
    panel = menupanel = nullptr;
    for (uint32_t n = 0; n < PICTURES; n++) PIX_releaseimage(FIRSTPICTURE + n);
}

ScreenDef controlspane{controlsinit, controlsevent, controlsexit, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKENDS};

}  // namespace

// The list has to stay valid until controlsexit() has destroyed both panels in it.
ScreenDef* CONTROLS_pane(ObjList* list, int32_t font, const std::string& folder) {
    items = list;
    measurefont = font;
    framesdir = folder;
    return &controlspane;
}

// Writes what is on screen now, with no wait for a flip, into the folder set by CONTROLS_pane().
void CONTROLS_finish() { writefront("answer-last.png"); }
