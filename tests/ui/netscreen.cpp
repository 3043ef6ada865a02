#include "netscreen.h"
#include "rigframe.h"

#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/tasks.h"
#include "mkdata/hubartwriter.h"
#include "net/addressbook.h"
#include "net/chatscreen.h"
#include "net/connectscreen.h"
#include "net/net.h"
#include "net/netscreens.h"
#include "platform/inputscript.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "render/framecapture.h"
#include "render/views.h"
#include "ui/dialogs.h"
#include "ui/menulist.h"
#include "ui/msgbox.h"
#include "ui/panes.h"
#include "ui/pointer.h"
#include "ui/screenkit.h"
#include "ui/screens.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t CAPTURETASKKEY = 204;

std::string framesdir, screen;
int waitchoice;
TaskRecord* capturetask;
int shots;
std::vector<int> pending;
uint32_t pendingflip;

void writefront(const std::string& file) { RIG_writefront(framesdir, file); }

// The lines said so far, and the input script's awaited texts: each "# await TEXT" line before a
// hold lets the script go on once a line said after the last release holds TEXT.
std::vector<std::string> said;
size_t saidfrom;
std::deque<std::string> awaits;
bool awaitshown;

void say(const std::string& line) {
    std::printf("UITEST %s\n", line.c_str());
    std::fflush(stdout);
    said.push_back(line);
}

void readawaits(const std::string& script) {
    awaits.clear();
    said.clear();
    saidfrom = 0;
    awaitshown = false;
    if (script.empty()) return;
    std::ifstream in(script);
    const std::string mark = "# await ";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, mark.size(), mark) == 0) awaits.push_back(line.substr(mark.size()));
}

// A held script goes on once its awaited text has been said (a hold without one goes on at once).
void releaseawaited() {
    if (!PLAT_inscriptheld()) return;
    if (!awaits.empty()) {
        if (!awaitshown) {
            awaitshown = true;
            std::printf("UITEST AWAIT %s\n", awaits.front().c_str());
            std::fflush(stdout);
        }
        size_t n = saidfrom;
        while (n < said.size() && said[n].find(awaits.front()) == std::string::npos) n++;
        if (n == said.size()) return;
        saidfrom = n + 1;
        awaits.pop_front();
        awaitshown = false;
    }
    PLAT_inscriptrelease();
}

// A shot: the frame drawn a few flips after the step that asked for it (the panels have drawn).
void shot(const std::string& what) {
    say("SHOT " + std::to_string(shots) + " " + what);
    if (pending.empty()) pendingflip = flipcount();
    pending.push_back(shots++);
}

void onreport(const char* what, const char* text) {
    say(std::string(what) + " " + text);
    if (std::string(what) != "GAME") shot(std::string(what) + " " + text);
}

void onwait(int32_t choice) { say("WAIT " + std::to_string(choice)); }

std::string tagtext(uint32_t tag) {
    std::string s;
    for (int i = 3; i >= 0; i--) s += char((tag >> (8 * i)) & 0xFF);
    return s;
}

std::string lastrows, lastedit, lastchat, lastpane, lastfields, lastbox;
bool questionshown;
uint32_t laststate;
bool waitasked;
int lastwatch;
int lastfocus;
int lastarea;
bool lastheld;
bool lastrunning;
std::string lastplace = "none";

// The chat screen's state: "closed", or open for a pad pair, one pad or waiting, with the pad kinds
// its pane takes.
std::string chatpane() {
    if (!chatscreenopen()) return "closed";
    const uint8_t mode = chatmode();
    return std::string(mode == CHATMODE_ONEPAD ? "onepad" : mode == CHATMODE_WAIT ? "wait" : "pair") + " pads " +
           std::to_string(PANE_getcontroller(chatscreendef()));
}

// The connect screen's fields: type, list value, entry text, name, password.
std::string connectfields() {
    const ConnectLink* link = connectscreenlink();
    if (!link || link->type < 0 || link->type >= CONNTYPES) return "";
    return std::to_string(link->type) + "|" + std::to_string(link->listchoice) + "|" + link->entries[link->type] + "|" +
           link->name + "|" + link->password;
}

std::string bookrows() {
    AddressList book = *ADDR_book();
    const int rows = ADDR_listrows(book, true);
    std::string out = std::to_string(rows) + " ";
    for (int r = 0; r < rows; r++) {
        char cell[64];
        addressbookcell(book, r, cell, sizeof cell);
        out += (r ? "|" : "") + std::string(cell);
    }
    return out;
}

void capture(TaskRecord*) {
    releaseawaited();
    if (const uint32_t state = NET_statetag(); state != laststate) {
        laststate = state;
        say("NET " + tagtext(state));
    }
    // The screen takes input once it has slid in: a script's first press waits for this line, since
    // the status lines come while it is still sliding in, and a press read then is lost.
    const ScreenRec* active = SCR_active();
    if (const bool running = active && active->state == SCRSTATE_RUN; running != lastrunning) {
        lastrunning = running;
        if (running) say("SCREEN RUN");
    }
    if (const int status = netwatchstatus(); status != lastwatch) {
        lastwatch = status;
        say("WATCH " + std::to_string(status));
    }
    if (const std::string pane = chatpane(); pane != lastpane) {
        lastpane = pane;
        say("PANE chat " + pane);
    }
    // The part the pointer is kept to (the last hot area; the part's number, 255 a whole panel).
    const CursorMode* mode = MOUSE_current();
    const int area = mode && (mode->flags & CURSOR_LASTAREA) && mode->hotcount ? mode->hotareas[mode->hotcount - 1]->childid : -1;
    if (area != lastarea) {
        lastarea = area;
        say("POINTERAREA " + std::to_string(area));
    }
    // Where the left button went down, for reading a failed run: a script's click may land short of
    // its aim on a machine that stalls (an idle mouse's motion is divided). The place is the last one
    // seen before the press: a click that opens another pane brings its own pointer.
    if (const bool held = mode && (mode->flags & CURSOR_LEFTHELD); held != lastheld) {
        lastheld = held;
        if (held) say("PRESS " + lastplace);
    } else if (!held && mode) {
        lastplace = std::to_string(mode->x) + " " + std::to_string(mode->y);
    }
    if (const int focus = chatfocus(); focus != lastfocus) {
        lastfocus = focus;
        if (focus) say(std::string("CHATFOCUS ") + (focus == 1 ? "entry" : "box"));
    }
    if (const std::string fields = connectfields(); fields != lastfields) {
        lastfields = fields;
        if (!fields.empty()) say("FIELDS " + fields);
    }
    if (const char* newest = chathistoryline(0); newest && newest[0] && lastchat != newest) {
        lastchat = newest;
        say(std::string("CHAT ") + newest);
        shot("chat");
    }
    std::string box;
    for (int r = 0; const char* row = chatboxrow(r); r++) box += (r ? "|" : "") + std::string(row);
    if (box != lastbox) {
        lastbox = box;
        if (chatscreenopen()) say("CHATBOX " + box);
    }
    if (screen == "addressbook" && SCR_curpane() != nullptr) {
        const std::string rows = bookrows();
        if (rows != lastrows) {
            lastrows = rows;
            say("ROWS " + rows);
            shot("rows");
        }
    }
    DialogWork* dialog = DLG_state();
    std::string edit;
    if (dialog && dialog->widget.control && dialog->texts[5] && dialog->rec && dialog->rec->menu &&
        dialog->rec->menu->list.count == 9) {
        MenuItem* devices = LIST_finditem(dialog->widget.control, 2);
        edit = std::string(dialog->texts[5]) + " DEVICES " + (devices && LIST_isenabled(dialog->widget.control, devices) ? "ON" : "OFF");
    }
    if (edit != lastedit) {
        lastedit = edit;
        if (!edit.empty()) {
            say("EDIT " + edit);
            shot("edit");
        }
    }
    if (const MsgBoxDesc* box = MSGBOX_shown(); (box != nullptr) != questionshown) {
        questionshown = box != nullptr;
        if (box) {
            std::string text;
            for (const char* line : box->lines)
                if (line) text += (text.empty() ? "" : " / ") + std::string(line);
            say("QUESTION " + text);
            shot("question");
        }
    }
    if (screen == "netwait" && !waitasked && NET_statetag() == NETSTATE_PLAY && !DLG_isopen()) {
        waitasked = true;
        opennetchat(waitchoice, onwait);
        shot("waiting");
    }
    if (pending.empty() || flipcount() < pendingflip + 12) return;
    char file[32];
    for (int n : pending) {
        std::snprintf(file, sizeof file, "shot-%03d.png", n);
        writefront(file);
    }
    pending.clear();
}

// The hub.
struct HubWork {
    MenuWidget widget;
};
int16_t rowconnect() { return openconnectscreen(NETSCREEN_FOCUSCODE); }
int16_t rowchat() { return openchat(NETSCREEN_FOCUSCODE); }
int16_t rowbook() { return editaddressbook(); }
int16_t rowexit() {
    PANE_closeall(1);
    return UICODE_NONE;
}
int16_t openfirst() { return screen == "addressbook" ? editaddressbook() : openconnectscreen(0); }

enum { ROW_CONNECT, ROW_CHAT, ROW_BOOK, ROW_EXIT, BARROWS };
MenuItem barrows[BARROWS] = {
    {"CONNECT", 0, nullptr, rowconnect},
    {"CHAT", ROW_PAIR, nullptr, rowchat},
    {"ADDRESS BOOK", 0, nullptr, rowbook},
    {"EXIT", 0, nullptr, rowexit},
};
const char* hubtexts[128];
KitTexts hubtextlist{TextList{128, hubtexts}, hubtexts};
MenuWidgetDecl bardecl;

void hubinit(void* work) {
    bardecl.widget = &static_cast<HubWork*>(work)->widget;
    GS_openmenu(&bardecl);
}
int16_t hubevent(void* work, Control*, int16_t code) { return GS_menuinput(&static_cast<HubWork*>(work)->widget, code); }
void hubexit(void* work) { GS_closemenu(&static_cast<HubWork*>(work)->widget); }
ScreenDef hub{hubinit, hubevent, hubexit, nullptr, "NETWORK", 0, {255, 255}, 255, SCRF_BACKOWN};

}  // namespace

bool NETTEST_known(const std::string& name) { return name == "netconnect" || name == "netwait" || name == "addressbook"; }
bool NETTEST_linked(const std::string& name) { return name == "netconnect" || name == "netwait"; }

void NETTEST_open(const std::string& name, const std::string& folder, int choice) {
    screen = name;
    framesdir = folder;
    waitchoice = choice;
    laststate = 0;
    lastwatch = -1;
    lastrunning = false;
    lastfocus = 0;
    lastarea = -2;
    readawaits(launchoptions.input);
    NETSCREEN_setreport(onreport);
    bardecl = MenuWidgetDecl{};
    bardecl.list = MenuListDecl{MENU_SOUNDS, nullptr, uint8_t(HUB_FIRSTROWPART + 1), 0, HUB_BARROWS, BARROWS, barrows, nullptr};
    bardecl.texts = &hubtextlist;
    bardecl.image = HUB_PANELID;
    bardecl.popupx = bardecl.popupy = -1;
    PaneSetup setup;
    PANE_initdesc(&setup);
    setup.menubar = &bardecl;
    setup.hub = &hub;
    setup.openers[0] = openfirst;
    setup.kinds[0] = PAD_1;
    setup.firstfocus = name == "addressbook" ? addressbookdef() : connectscreendef();
    PANE_init(&setup);
    startnetwatch(true);
    capturetask = TASK_add(capture, CAPTURETASKKEY, 1);
}

void NETTEST_finish() {
    stopnetwatch();
    if (capturetask) TASK_remove(capturetask);
    capturetask = nullptr;
    writefront("shot-last.png");
    NETSCREEN_setreport(nullptr);
}
