/*
 * Runs a live hub with eight small test panes and reports what happens as printed lines and
 * pictures. HUBTEST_open fills the declarations, starts the pane manager and adds a task that runs
 * capture; after that the manager calls the hub and pane routines. The panes share one set of
 * routines, which find their own entry by asking for the current pane. shot only queues a number,
 * and capture writes the picture once the flip counter has moved. HUBTEST_finish removes the task
 * and writes a last picture.
 */
#include "hubscreen.h"
#include "rigframe.h"

#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "mkdata/hubartwriter.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "render/framecapture.h"
#include "render/views.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/hubbar.h"
#include "ui/msgbox.h"
#include "ui/panes.h"
#include "ui/popups.h"
#include "ui/screenkit.h"
#include "ui/screens.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint16_t CAPTURETASKKEY = 203;
constexpr int PANES = 8;

std::string framesdir;
TaskRecord* capturetask;
int shots;
std::vector<int> pending;
uint32_t pendingflip;

void writefront(const std::string& file) { RIG_writefront(framesdir, file); }

// A shot: the frame drawn after the step that asked for it.
void shot(const std::string& what) {
    std::printf("UITEST SHOT %d %s\n", shots, what.c_str());
    std::fflush(stdout);
    // Only the first shot in the queue notes the flip count. Shots 4 and 5 asked for before the
    // same flip get two files with the same picture.
    if (pending.empty()) pendingflip = flipcount();
    pending.push_back(shots++);
}

uint32_t lastkind = PAD_NONE;
bool dropshown, quitshown;

void capture(TaskRecord*) {
    // The hub's pad kind as the bar shows it, the drop-down and the quit question once up.
    if (PaneManager* m = PANE_get(); m && m->kind != lastkind) {
        lastkind = m->kind;
        // The new kind is remembered even when the hub is not current, so a change made while a
        // pane has the focus brings no late shot when the hub gets it back.
        if (SCR_curpane() == m->hub) shot("kind " + std::to_string(lastkind));
    }
    if (bool open = POPUP_top() != nullptr; open != dropshown) {
        dropshown = open;
        // Opening and closing are both tracked, but only opening takes a shot.
        if (open) shot("drop open");
    }
    if (bool open = MSGBOX_isactive(); open != quitshown) {
        quitshown = open;
        if (open) shot("question");
    }
    // Until the counter moves, the front picture is still the one from before the step that asked.
    if (pending.empty() || flipcount() == pendingflip) return;
    char file[32];
    for (int n : pending) {
        std::snprintf(file, sizeof file, "shot-%03d.png", n);
        writefront(file);
    }
    pending.clear();
}

// Test panes: a menu of their own on the pane panel, placed by their pad kind.
struct PaneWork {
    MenuWidget widget;
};
// Holds everything one pane's declarations point to. decl points to textlist and textlist to texts
// in the same entry, so a copied or moved entry would still point into the old one.
struct TestPane {
    const char* name;
    ScreenDef def;
    MenuWidgetDecl decl;
    const char* texts[64];
    KitTexts textlist;
    MenuItem* rows;
    uint8_t rowcount;
};
TestPane panes[PANES];
// Indexes both panes and names, so the order here and in names must agree.
enum { ALPHA, BRAVO, CHARLIE, PAIR, ALL, NOPAD, SOLO, DUO };
const char* const names[PANES] = {"ALPHA", "BRAVO", "CHARLIE", "PAIR", "ALL", "NOPAD", "SOLO", "DUO"};

bool keepopen;
// Both option values call this, and it flips the flag without looking at the code. The flag starts
// false and the option on its OFF value, and the two must start in step.
int16_t onkeep(int16_t) {
    keepopen = !keepopen;
    std::printf("UITEST ALPHA keep %s\n", keepopen ? "ON" : "OFF");
    std::fflush(stdout);
    return UICODE_NONE;
}
int16_t closeself() {
    PANE_close(SCR_curpane(), 1);
    return UICODE_NONE;
}
OptionValue keepvalues[2] = {{"KEEP OPEN: OFF", onkeep}, {"KEEP OPEN: ON", onkeep}};
OptionValues keep{2, 0, keepvalues};
MenuItem alpharows[2] = {{"KEEP OPEN", ITEM_OPTION | ITEM_VALUECAPTION, &keep, nullptr}, {"CLOSE", 0, nullptr, closeself}};
MenuItem closerow[1] = {{"CLOSE", 0, nullptr, closeself}};

// Tells the panes apart by the address of their definition. The hub or a message box gives null,
// which the callers check.
TestPane* paneof(const ScreenDef* def) {
    for (TestPane& pane : panes)
        if (&pane.def == def) return &pane;
    return nullptr;
}

void print(const char* name, int16_t code, uint32_t kind) {
    std::printf("UITEST PANE %s %d %u\n", name, int(code), unsigned(kind));
    std::fflush(stdout);
}

void paneinit(void* work) {
    TestPane* pane = paneof(SCR_curpane());
    if (!pane) return;
    pane->decl.widget = &static_cast<PaneWork*>(work)->widget;
    GS_openmenu(&pane->decl);
    if (GObj* panel = pane->decl.widget->panel ? GOBJ_data(pane->decl.widget->panel) : nullptr) {
        // Each pane draws in a layer of its own (one layer keeps one object's primitives).
        const int slot = SCR_findslot(SCR_curset(), &pane->def);
        // The slot keeps the layers apart: slot 0 draws one above KIT_PANELLAYER, slot 2 three
        // above it.
        panel->item.layer = uint16_t(KIT_PANELLAYER + 1 + slot);
    }
    PANE_bindclose(&pane->def, pane->decl.widget->panel);
}

int16_t paneevent(void* work, Control*, int16_t code) {
    TestPane* pane = paneof(SCR_curpane());
    if (!pane) return code;
    // Printed before the menu sees the code, since GS_menuinput may return a different one. The
    // switch below acts on what the menu leaves.
    if (code != UICODE_NONE) print(pane->name, code, PANE_getcontroller(&pane->def));
    // Refusing is done by setting a flag while the question is being handled; the return value
    // plays no part in it.
    if (code == PANEMSG_MAYCLOSE && pane == &panes[ALPHA] && keepopen) PANE_setflags(PANEF_REFUSED);
    code = GS_menuinput(&static_cast<PaneWork*>(work)->widget, code);
    switch (code) {
    case UICODE_BACK: PANE_close(&pane->def, 1); break;
    case PANEMSG_GAINED: shot(std::string("focus ") + pane->name); break;
    default:
        // The range test relies on the placing messages having consecutive codes from
        // PANEMSG_PLACE12 to PANEMSG_PLACE4.
        if (code >= PANEMSG_PLACE12 && code <= PANEMSG_PLACE4) shot(std::string("placed ") + pane->name + " " + std::to_string(code));
        break;
    }
    return code;
}

void paneexit(void* work) {
    // -1 stands for the exit, which comes as a call and not as a message.
    if (TestPane* pane = paneof(SCR_curpane())) print(pane->name, -1, PAD_NONE);
    GS_closemenu(&static_cast<PaneWork*>(work)->widget);
}

// The hub.
template <int N>
int16_t openpane() {
    // A row's action takes no arguments, so the pane is a template argument and each row gets a
    // function of its own.
    PANE_open(&panes[N].def, PANEOPEN_NEEDSPAD, 1);
    return UICODE_NONE;
}
template <int N>
int16_t openfree() {
    PANE_open(&panes[N].def, 0, 1);
    return UICODE_NONE;
}
int16_t exithub() {
    PANE_closeall(1);
    return UICODE_NONE;
}
// Openers run on entry: ALPHA for pad 1, BRAVO for pad 4.
int16_t openalpha() {
    // Opens without taking the focus; firstfocus in the setup decides who has it on entry.
    PANE_open(&panes[ALPHA].def, 0, 0);
    return UICODE_NONE;
}
int16_t openbravo() {
    PANE_open(&panes[BRAVO].def, 0, 0);
    return UICODE_NONE;
}

MenuItem droprows[4] = {{"SOLO", ROW_ONEPAD, nullptr, openpane<SOLO>},
                        {"DUO", ROW_PAIR, nullptr, openpane<DUO>},
                        {"LOCKED", ROW_ONEPAD | HUB_DROPDISABLED, nullptr, openpane<SOLO>},
                        {nullptr, 0, nullptr, nullptr}};
// Must list the rows in the order of barrows; BARROWS at the end gives both the array's size and
// the count passed to the list.
enum { ROW_ONE, ROW_ONEMORE, ROW_PAIRS, ROW_ALL, ROW_NOPAD, ROW_MORE, ROW_EXIT, BARROWS };
MenuItem barrows[BARROWS] = {
    {"CHARLIE", ROW_ONEPAD, nullptr, openpane<CHARLIE>}, {"ALPHA", ROW_ONEPAD, nullptr, openpane<ALPHA>},
    {"PAIR", ROW_PAIR, nullptr, openpane<PAIR>},         {"ALL PADS", ROW_ALLPADS, nullptr, openpane<ALL>},
    {"NO PAD", 0, nullptr, openfree<NOPAD>},             {"MORE", ITEM_SELECT, droprows, nullptr},
    {"EXIT", 0, nullptr, exithub},
};
const char* hubtexts[128];
KitTexts hubtextlist{TextList{128, hubtexts}, hubtexts};
MenuWidgetDecl bardecl;

void hubinit(void* work) {
    bardecl.widget = &static_cast<PaneWork*>(work)->widget;
    GS_openmenu(&bardecl);
}
int16_t hubevent(void* work, Control*, int16_t code) {
    if (code != UICODE_NONE) print("HUB", code, PANE_get() ? PANE_get()->kind : PAD_NONE);
    return GS_menuinput(&static_cast<PaneWork*>(work)->widget, code);
}
void hubexit(void* work) {
    print("HUB", -1, PAD_NONE);
    GS_closemenu(&static_cast<PaneWork*>(work)->widget);
}
ScreenDef hub{hubinit, hubevent, hubexit, nullptr, "TEST HUB", 0, {255, 255}, 255, SCRF_BACKOWN};

}  // namespace

void HUBTEST_open(ObjList*, const std::string& folder) {
    framesdir = folder;
    for (int n = 0; n < PANES; n++) {
        TestPane& pane = panes[n];
        pane.name = names[n];
        pane.def = ScreenDef{paneinit, paneevent, paneexit, nullptr, names[n], 0, {255, 255}, 255, SCRF_BACKOWN};
        for (const char*& text : pane.texts) text = nullptr;
        pane.texts[0] = names[n];
        pane.textlist = KitTexts{TextList{64, pane.texts}, pane.texts};
        // Only ALPHA has a row array to itself. The others share closerow, which works because
        // closeself closes whichever pane is current.
        pane.rows = n == ALPHA ? alpharows : closerow;
        pane.rowcount = n == ALPHA ? 2 : 1;
        pane.decl = MenuWidgetDecl{};
        pane.decl.list = MenuListDecl{MENU_SOUNDS, nullptr, uint8_t(HUB_FIRSTROWPART + 1), 0, HUB_PANEROWS, pane.rowcount, pane.rows, nullptr};
        pane.decl.texts = &pane.textlist;
        pane.decl.image = HUB_PANEID;
        pane.decl.popupx = pane.decl.popupy = -1;
        pane.decl.side = SLIDE_NONE;
    }
    bardecl = MenuWidgetDecl{};
    bardecl.list = MenuListDecl{MENU_SOUNDS, nullptr, uint8_t(HUB_FIRSTROWPART + 1), 0, HUB_BARROWS, BARROWS, barrows, nullptr};
    bardecl.texts = &hubtextlist;
    bardecl.image = HUB_PANELID;
    bardecl.popupx = bardecl.popupy = -1;
    PaneSetup setup;
    PANE_initdesc(&setup);
    setup.menubar = &bardecl;
    setup.hub = &hub;
    // Openers and kinds pair up by index: opener 0 runs for pad 1, opener 1 for pad 4.
    setup.openers[0] = openalpha;
    setup.kinds[0] = PAD_1;
    setup.openers[1] = openbravo;
    setup.kinds[1] = PAD_4;
    setup.firstfocus = &panes[ALPHA].def;
    PANE_init(&setup);
    capturetask = TASK_add(capture, CAPTURETASKKEY, 1);
}

void HUBTEST_finish() {
    // The task goes first, so capture cannot run again after the last picture. A second call finds
    // null and only writes that picture anew.
    if (capturetask) TASK_remove(capturetask);
    capturetask = nullptr;
    writefront("shot-last.png");
}
