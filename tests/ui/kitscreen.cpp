/*
 * Runs a pane that tries out the screen kit by hand or by script: a menu, a list with pictures, a
 * slider, message boxes and a pop-up. kitinit builds the widgets in the pane's work memory and
 * adds a task for capture, which runs each frame; kitevent passes each code through the menu and
 * then the list. A chosen row is only noted by its action and carried out later by kitevent.
 * Results go through answer, which prints a line and queues a picture for capture to write after
 * the next flip. kitexit takes it all down, and the helpers check work because it is null while
 * the pane is closed.
 */
#include "kitscreen.h"
#include "rigframe.h"

#include "engine/archive.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "mkdata/boxartwriter.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "render/framecapture.h"
#include "render/views.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/graphicobjects.h"
#include "ui/msgbox.h"
#include "ui/popups.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/slider.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint16_t CAPTURETASKKEY = 202;
constexpr int LISTROWS = 30;
// The 30 rows share eight pictures, 262 to 269: row 9 shows 262 + 9 % 8 = 263.
constexpr uint32_t FIRSTPICTURE = 262, PICTURES = 8;  // "pix01.dat" pictures the list shows
constexpr uint32_t PIX01TABLE = 6408;
constexpr uint32_t MESSAGEFRAMES = 60;               // two seconds at 30 frames a second

std::string framesdir;
ObjList* items;
TaskRecord* capturetask;
int answers;
std::vector<int> pending;
uint32_t pendingflip;
uint16_t pix01 = ARC_NONE;

struct KitWork {
    MenuWidget menu;
    ListWidget list;
};
KitWork* work;

const char* menutexts[128];
KitTexts menutextlist{TextList{128, menutexts}, menutexts};
const char* listtexts[128];
KitTexts listtextlist{TextList{128, listtexts}, listtexts};
ObjRecord* listpictures[80];
KitPictures listpicturetable{PictureTable{80, listpictures}, listpictures};
// One loader for each row of the window, not of the list. Scrolling changes which picture a loader
// wants and makes no new loaders.
PictureLoader* loaders[BOX_KITLISTROWS];

int16_t onspeed(int16_t code);
int16_t onside(int16_t code);
int16_t onrow();
OptionValue speeds[5] = {{"SLOWEST", onspeed}, {"SLOW", onspeed}, {"NORMAL", onspeed}, {"FAST", onspeed}, {"FASTEST", onspeed}};
OptionValues speed{5, 2, speeds};
OptionValue sides[2] = {{"LEFT", onside}, {"RIGHT", onside}};
OptionValues side{2, 0, sides};
// Must keep the order of rows: onrow turns an item's place in that array into a number, and runrow
// switches on these names.
enum Row { ROW_SPEED, ROW_SIDE, ROW_OK, ROW_YESNO, ROW_FOUR, ROW_MESSAGE, ROW_NAME, ROW_POPUP, ROW_MISSING, ROW_EXIT, ROW_VOLUME, ROWS };
MenuItem rows[ROWS] = {
    {"SPEED", ITEM_OPTION | ITEM_VALUECAPTION, &speed, nullptr},
    {"SIDE", ITEM_OPTION | ITEM_VALUECAPTION, &side, nullptr},
    {"OK BOX", 0, nullptr, onrow},
    {"YES OR NO", 0, nullptr, onrow},
    {"FOUR BUTTONS", 0, nullptr, onrow},
    {"MESSAGE", 0, nullptr, onrow},
    {"NAME", 0, nullptr, onrow},
    {"POP-UP", 0, nullptr, onrow},
    {"MISSING DISC", 0, nullptr, onrow},
    {"EXIT", 0, nullptr, onrow},
    {"VOLUME", 0, nullptr, nullptr},
};
// The VOLUME row's slider (the menu panel's child 121), on its row while the row is in the window.
Slider* volumeslider;
int16_t volume = 5;
MenuWidgetDecl menudecl;
int chosenrow = -1;  // the row whose action waits for the pane's event routine
// Room for 20 characters and the terminator. The text prompt edits this buffer directly and gets
// its size.
char name[21] = "ROOKIE";
uint32_t messagestart;
bool messageup;

// The list: names and pictures.
const uint8_t listwidths[2] = {14, 0};
const uint8_t listslots[2] = {BOX_KITLISTNAMES, BOX_KITLISTPICTURES};
// Rows count from zero and names from one, so row 0 reads "PLAYER 01".
void namecell(int32_t row, int32_t, void* cell, uint32_t size, void*) {
    std::snprintf(static_cast<char*>(cell), size, "PLAYER %02d", int(row + 1));
}
void picturecell(int32_t row, int32_t, void* cell, uint32_t, void*) {
    GridState* grid = work ? work->list.grid : nullptr;
    // Turns the list row into a window row to find its loader: with the top at 10, row 12 uses
    // loader 2. A row outside the window, or one without a loader, gets an empty cell.
    const int32_t r = grid ? row - grid->toprow : -1;
    *static_cast<ObjRecord**>(cell) = r >= 0 && r < BOX_KITLISTROWS && loaders[r] ? loaders[r]->object : nullptr;
}
const GridCellFn listcells[2] = {namecell, picturecell};

void answer(const char* what, int code, const std::string& values) {
    std::printf("UITEST %s %d %s\n", what, code, values.c_str());
    std::fflush(stdout);
    // Answers queued before the same flip share one picture but get a file each. File numbers
    // follow the order of the printed lines.
    if (pending.empty()) pendingflip = flipcount();
    pending.push_back(answers++);
}

// The pictures of the shown rows are asked for whenever the window moves.
void wantpictures() {
    GridState* grid = work ? work->list.grid : nullptr;
    if (!grid) return;
    // With the top row at 10, the first loader wants 262 + 10 % 8 = 264.
    for (int r = 0; r < BOX_KITLISTROWS; r++)
        if (loaders[r]) loaders[r]->wanted = int16_t(FIRSTPICTURE + (grid->toprow + r) % PICTURES);
}

void listrow(GObjItem*, int32_t cursor, void*) {
    GridState* grid = work ? work->list.grid : nullptr;
    if (!grid) return;
    wantpictures();
    GS_listhighlight(cursor, &work->list);
    // The cursor counts from the top of the window, so the top row is added to give the list row:
    // cursor 2 with the top at 10 prints row 12.
    answer("list", 0, "row " + std::to_string(grid->toprow + cursor) + " top " + std::to_string(grid->toprow));
}

void writefront(const std::string& file) { RIG_writefront(framesdir, file); }

void placevolumeslider() {
    // Runs every frame as well as from kitinit, so it must do nothing while the slider or the
    // menu's control does not exist.
    if (!volumeslider || !work || !work->menu.control) return;
    GObjItem* object = volumeslider->object;
    int32_t windowrow = -1;
    // Finds the window row that shows VOLUME by comparing item addresses; it stays -1 when the row
    // is scrolled out of view.
    for (int32_t r = 0; r < BOX_KITMENUROWS; r++)
        if (LIST_rowitem(work->menu.control, r) == &rows[ROW_VOLUME]) windowrow = r;
    if (windowrow < 0) {
        // Hiding the picture is not enough: the slider is also made inactive while its row is out
        // of the window.
        object->flags &= uint8_t(~GOBJF_VISIBLE);
        volumeslider->flags |= SLIDER_INACTIVE;
        return;
    }
    object->flags |= GOBJF_VISIBLE;
    volumeslider->flags &= uint16_t(~SLIDER_INACTIVE);
    // The first window row lies 44 below the top of the menu, and each further row one step lower,
    // so window row 2 is at 44 plus two steps.
    object->y = int16_t(BOX_KITMENUY + 44 + windowrow * BOX_KITROWSTEP);
}

void onvolume(Slider*, void*) { answer("rowslider", 0, "volume " + std::to_string(volume)); }

// Each frame: the frames after answers, a box's frame once it has been up a few frames, and the
// message closed by the code after two seconds.
int boxframes;
void capture(TaskRecord*) {
    placevolumeslider();
    if (DLG_isopen()) {
        // Compares for equality so that a box is reported once, on its fifth frame, however long
        // it stays up. The count starts again when no box is open.
        if (++boxframes == 5) answer("box", 0, "up");
    } else {
        boxframes = 0;
    }
    // The name typed and not yet confirmed: its frame shows it in the prompt's row.
    static bool typedtold;
    // The prompt writes into name while it is still open, which lets the typed text be seen here
    // before it is confirmed. The static flag allows this report once in a program run.
    if (DLG_isopen() && !typedtold && std::strncmp(name, "KADE MORROW", 11) == 0) {
        typedtold = true;
        answer("name", 1, "typed");
    }
    // The unsigned difference stays right even if the flip counter wraps round. The flag is
    // cleared before the cancel, so one message is cancelled once.
    if (messageup && flipcount() - messagestart >= MESSAGEFRAMES) {
        messageup = false;
        MSGBOX_cancel();
    }
    if (pending.empty() || flipcount() == pendingflip) return;
    char file[32];
    for (int n : pending) {
        std::snprintf(file, sizeof file, "answer-%03d.png", n);
        writefront(file);
    }
    pending.clear();
}

std::string speedname() { return speeds[speed.index].caption; }

int16_t onspeed(int16_t code) {
    answer("menu", code, "SPEED = " + speedname());
    return UICODE_NONE;
}
int16_t onside(int16_t code) {
    answer("menu", code, std::string("SIDE = ") + sides[side.index].caption);
    return UICODE_NONE;
}
int16_t onrow() {
    MenuItem* item = work ? LIST_curitem(work->menu.control) : nullptr;
    // The distance from the start of rows is the row's number: YES OR NO gives 3. Nothing is run
    // here, so the menu finishes its own input handling before a box opens.
    chosenrow = item ? int(item - rows) : -1;
    return UICODE_NONE;
}

void onmessage(void*, int result) { answer("box", result, "message closed"); }
void onname(void*, int result) { answer("name", result, name); }
void onpopupclosed(Popup*, void*) { answer("popup", 0, "closed"); }
int32_t onpopupselect(Popup* popup, MenuItem* row, int32_t index, void*) {
    // Reported before the close, so the chosen row is printed ahead of the "closed" line from
    // onpopupclosed.
    answer("popup", index, row ? row->caption : "");
    POPUP_close(popup);
    return 1;
}
MenuItem popuprows[3] = {{"RED", 0, nullptr, nullptr}, {"GREEN", 0, nullptr, nullptr}, {"BLUE", 0, nullptr, nullptr}};

void runrow(int row) {
    switch (row) {
    // The box is modal: the call returns with its result, so the line is printed after the box has
    // gone.
    case ROW_OK: answer("box", MSGBOX_ok("THE KIT IS READY", nullptr, nullptr), "ok"); break;
    case ROW_YESNO: {
        const int result = MSGBOX_yesno("DO YOU WANT TO SAVE", "YOUR CHANGES?", nullptr);
        // 0 and 1 are the two buttons; anything else counts as cancelled.
        answer("box", result, result == 0 ? "yes" : result == 1 ? "no" : "cancelled");
        break;
    }
    case ROW_FOUR: {
        MsgBoxDesc desc;
        MSGBOX_init(&desc);
        desc.lines[0] = "PICK A QUARTER";
        desc.buttons[0] = "FIRST";
        desc.buttons[1] = "SECOND";
        desc.buttons[2] = "THIRD";
        desc.buttons[3] = "FOURTH";
        answer("box", MSGBOX_showmodal(&desc), "four");
        break;
    }
    case ROW_MESSAGE:
        // Unlike the modal boxes this call returns while the message is up. capture closes it by
        // the start time noted here, and onmessage reports the result.
        MSGBOX_message("PLEASE WAIT", "THE MESSAGE CLOSES BY ITSELF", nullptr, onmessage);
        messagestart = flipcount();
        messageup = true;
        break;
    case ROW_NAME: MSGBOX_textentry("ENTER YOUR NAME", nullptr, nullptr, name, sizeof name, onname); break;
    case ROW_POPUP: {
        PopupDesc desc;
        POPUP_initdesc(&desc);
        desc.frame = int16_t(BOX_VALUEPOPUPID);
        desc.head = BOX_VALUEHEAD;
        desc.closepart = 0;
        desc.x = 320, desc.y = 330;  // below the list, so the pointer that closes it rests on nothing
        desc.rows = popuprows;
        desc.count = 3;
        desc.rowheight = BOX_VALUEROWH;
        desc.owner = work->menu.control;
        desc.select = onpopupselect;
        desc.close = onpopupclosed;
        POPUP_open(&desc);
        break;
    }
    case ROW_MISSING: {
        // The disc lacks it: the retry prompt on screen; CANCEL stops the program.
        const uint16_t archive = ARC_open("kitmissing.dat", 16);
        answer("missing", archive == ARC_NONE ? -1 : 0, "opened");
        if (archive != ARC_NONE) ARC_close(archive);
        break;
    }
    case ROW_EXIT:
        answer("menu", 9, "EXIT");
        // Leaves by posting a back event, so the pane ends by the same way as a back press.
        CTRL_postevent(-1, UICODE_BACK, nullptr);
        break;
    default: break;
    }
}

void kitinit(void* buffer) {
    work = static_cast<KitWork*>(buffer);
    *work = KitWork{};
    // These tables outlive the pane's work memory, so they are emptied here to keep a second
    // opening from finding texts and pictures of the first.
    std::memset(menutexts, 0, sizeof menutexts);
    std::memset(listtexts, 0, sizeof listtexts);
    std::memset(listpictures, 0, sizeof listpictures);
    // Slot 1 of each text table holds the title of its panel.
    menutexts[1] = "SCREEN KIT";
    listtexts[1] = "PLAYERS";
    menudecl = MenuWidgetDecl{};
    menudecl.widget = &work->menu;
    menudecl.list = MenuListDecl{MENU_SOUNDS, nullptr, uint8_t(BOX_FIRSTROWPART + 1), 0, BOX_KITMENUROWS, ROWS, rows, nullptr};
    menudecl.texts = &menutextlist;
    menudecl.image = BOX_KITMENUID;
    menudecl.popupx = BOX_KITMENUX + BOX_KITMENUW - 40;
    menudecl.popupy = BOX_KITMENUY + 40;
    menudecl.side = SLIDE_RIGHT;

    ListWidgetDecl list{};
    list.texts = &listtextlist;
    list.image = BOX_KITLISTID;
    list.side = SLIDE_BELOW;
    list.visiblerows = BOX_KITLISTROWS;
    list.rowcount = LISTROWS;
    list.columns = 2;
    list.cellroutines = listcells;
    list.widths = listwidths;
    list.slotbases = listslots;
    list.rowroutine = listrow;
    list.scrollparts = 0;
    list.highlightpart = 255;
    list.pictures = &listpicturetable;
    list.gridflags = 0;
    GS_createlist(&list, &work->list);
    // Picture cells show the picture slot of their child id; the list shares the menu's layer.
    if (GObj* panel = work->list.panel ? GOBJ_data(work->list.panel) : nullptr) panel->item.flags |= GOBJF_DEPTHINDEX;
    pix01 = ARC_open("pix01.dat", PIX01TABLE);
    // If the archive did not open, the loaders stay null and the list runs with empty picture
    // cells. Each loader fills the picture slot that belongs to its window row.
    for (int r = 0; r < BOX_KITLISTROWS; r++)
        loaders[r] = pix01 == ARC_NONE ? nullptr
                                       : GS_createanim(pix01, int16_t(FIRSTPICTURE + r % PICTURES), &listpicturetable,
                                                       KIT_PICTUREBASE + BOX_KITLISTPICTURES - 1 + r);
    GS_openmenu(&menudecl);
    SliderDecl volumedecl{nullptr, &volume, 0, 10, SLIDER_HORIZONTAL, onvolume, nullptr, 0, nullptr, 0, nullptr};
    // The slider is created in the menu's control, so the menu must be open by now. It is placed
    // at once, without waiting for the first run of capture.
    volumeslider = SLIDER_createin(work->menu.control, 0, &volumedecl);
    placevolumeslider();
    capturetask = TASK_add(capture, CAPTURETASKKEY, 1);
}

int16_t kitevent(void*, Control* control, int16_t code) {
    if (!work) return code;
    // The list gets only what the menu returns, so a code the menu changes reaches the list in its
    // new form.
    code = GS_menuinput(&work->menu, code);
    code = GS_listinput(&work->list, code);
    if (code == UICODE_SLIDEDONE)
        answer("kit", code, "slid in x " + std::to_string(work->menu.panel ? work->menu.panel->pos[0] : -1));
    if (chosenrow >= 0) {
        const int row = chosenrow;
        // Cleared before the row runs: runrow may show a modal box, and an event arriving here
        // meanwhile must not start the same row again.
        chosenrow = -1;
        runrow(row);
    } else if (code == UICODE_OPTIONCHANGED && control == work->menu.control) {
        answer("menu", code, "SPEED = " + speedname() + std::string(" SIDE = ") + sides[side.index].caption);
    }
    // The list's picture cells take the pictures that have come in.
    if (work->list.grid) LIST_drawall(work->list.grid);
    return code;
}

void kitexit(void*) {
    // The task is removed and capture then called once by hand, while work and the widgets still
    // exist, to write pictures that are still queued if a flip has passed.
    if (capturetask) TASK_remove(capturetask);
    capturetask = nullptr;
    capture(nullptr);
    for (PictureLoader*& loader : loaders) {
        // The loaders go before the archive they read from is closed.
        GS_destroyanim(loader);
        loader = nullptr;
    }
    if (pix01 != ARC_NONE) ARC_close(pix01);
    pix01 = ARC_NONE;
    // Destroyed before the menu is closed, because it was created in the menu's control.
    SLIDER_destroy(volumeslider);
    volumeslider = nullptr;
    if (work) {
        GS_closemenu(&work->menu);
        GS_destroylist(&work->list);
    }
    // Cleared last, since the calls above still need the widgets; from here on the helpers see a
    // closed pane.
    work = nullptr;
}

ScreenDef kitpane{kitinit, kitevent, kitexit, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKENDS};

}  // namespace

// Only stores the folder and hands out the pane; nothing is built until the caller opens it and
// kitinit runs.
ScreenDef* KIT_pane(ObjList* list, const std::string& folder) {
    items = list;
    framesdir = folder;
    return &kitpane;
}

void KIT_finish() { writefront("answer-last.png"); }
