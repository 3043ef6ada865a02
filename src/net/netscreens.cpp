/*
 * Runs the remote play panels: a connect pane, a link watcher, a chat pane that doubles as a
 * waiting dialog, and the address book with its entry editor. The state of each screen lives in a
 * file-level struct which the init, event and exit routines of its ScreenDef fill, drive and
 * release. Row callbacks and pad clicks mostly just record an action, a refresh or a request, and
 * the event routine carries it out afterwards. The watcher task polls the network, opens the chat
 * when a link comes up in the front end and cleans up after it ends. Menus and panels hold
 * pointers into these structs, so a shown text must stay in place while its panel is up. A record
 * picked in the address book reaches the connect pane through setconnectfields, which does nothing
 * unless that pane is open.
 */
#include "net/netscreens.h"

#include "engine/controllers.h"
#include "engine/tasks.h"
#include "frontend/netselect.h"
#include "league/customteams.h"
#include "league/profiles.h"
#include "match/matchinput.h"
#include "net/addressbook.h"
#include "net/chatscreen.h"
#include "net/connectscreen.h"
#include "net/lanbrowser.h"
#include "net/net.h"
#include "net/netscreenlayout.h"
#include "net/sessionlayer.h"
#include "render/views.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/grid.h"
#include "ui/graphicobjects.h"
#include "ui/menulist.h"
#include "ui/msgbox.h"
#include "ui/panes.h"
#include "ui/pointer.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/textentry.h"
#include "ui/textlib.h"
#include "ui/uisounds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t FLAGS_PANE = SCRF_OWNTICKER | SCRF_BACKOWN;  // own ticker texts, back keeps the set
constexpr int TEXTS = 128;
constexpr uint16_t CURSORLAYER = 6;
constexpr uint8_t FIRSTROW = NET_FIRSTROWPART + 1;  // text entry of window row 0's caption
constexpr int16_t PLACEFIRST = 48, PLACELAST = 55;

NetScreenReport report;

// Passes on what a screen shows to the routine set by NETSCREEN_setreport; without one the call
// does nothing.
void tell(const char* what, const char* text) {
    if (report) report(what, text);
}

// A text cut to fit size bytes with its end.
void copytext(char* out, size_t size, const char* text) {
    // With size 0 there is no room even for the closing NUL, so nothing is written.
    if (size == 0) return;
    // One byte is kept for the end: size 4 and "ABCDE" give n = 3 and "ABC". A null text gives n =
    // 0 and so an empty result.
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n) std::memmove(out, text, n);
    out[n] = 0;
}

// Own text n of a panel shows `text`; its made text is dropped so the next frame draws the new one.
void settext(ObjRecord* object, const char** texts, int n, const char* text) {
    // Only the pointer is stored, so the text must live as long as the panel shows it; callers
    // pass literals or buffers in the state structs. Slots count from 1, hence n + 1. With a null
    // object the pointer is still set and will be there when the panel is made.
    texts[n] = text;
    if (GObj* panel = object ? GOBJ_data(object) : nullptr) GOBJ_freeslot(panel, uint32_t(n + 1));
}

// The text-entry caret: the cursor object whose bar (child 1) the entry moves.
ObjRecord* makecursor() { return GS_createitemsimple(nullptr, MSGBOX_CURSOR, CURSORLAYER); }

// Opens a text entry on part `part` of a panel, editing buffer (at most length characters).
Control* openentry(TextEntry* decl, ObjRecord* panelobject, ObjRecord* cursor, uint32_t part, char* buffer, int16_t length,
                   const char* allowed, uint16_t flags) {
    // Without a panel no entry can be opened and the caller gets null. A missing caret object is
    // tolerated: the entry is then given a null cursor.
    GObj* panel = panelobject ? GOBJ_data(panelobject) : nullptr;
    GObj* caret = cursor ? GOBJ_data(cursor) : nullptr;
    if (!panel) return nullptr;
    *decl = TextEntry{};
    decl->display = panel;
    decl->cursor = caret ? GOBJ_findchild(&caret->item, 1) : nullptr;
    decl->font = 0;
    decl->allowed = allowed;
    decl->flags = flags;
    // The part's own text 0 is the panel's entry part + 1; the entry is opened on slot part - 1.
    return GS_openeditat(decl, part - 1, buffer, length);
}

// A kept Control pointer can outlive its control, because an entry opened with EDIT_ENDREMOVES
// goes away by itself when it ends. The event routines therefore look the pointer up in the chain,
// and read its absence as the end of the edit.
bool controlalive(Control* control) { return control && CTRL_inchain(CTRL_chain(), control); }

// Pointer binding of a panel child's hot item to a routine with a number.
void bindclick(ObjRecord* object, uint32_t child, uint16_t hot, int32_t (*press)(uint32_t, int32_t, void*), intptr_t n) {
    // A missing panel or child leaves the item unbound without any report, so a wrong part number
    // shows up only as a click that does nothing.
    GObj* panel = object ? GOBJ_data(object) : nullptr;
    GObjItem* item = panel ? GOBJ_findchild(&panel->item, child) : nullptr;
    if (!item) return;
    EventBinding binding{};
    binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(press);
    // The number travels in the user pointer; padclick casts it back to the part number.
    binding.block.user = reinterpret_cast<void*>(n);
    GOBJ_bind(item, hot, &binding);
    MOUSE_addhotarea(&panel->item);
}

// True while an attempt is under way but not yet linked. NETSTATE_PLAY is left out on purpose of
// the test: callers that must also respect a running link, such as runconnectaction, ask for it
// separately.
bool inprogress(uint32_t state) { return state == NETSTATE_HOST || state == NETSTATE_JOIN || state == NETSTATE_AUTH; }

// ---------------------------------------------------------------------------------------------
// The connect screen.

enum ConnectRow { CROW_TYPE, CROW_LIST, CROW_ENTRY, CROW_NAME, CROW_PASSWORD, CROW_HOST, CROW_JOIN, CROW_BOOK, CROWS };
// Upper limit of the list row; names after the 32nd are dropped by setlistvalues.
constexpr int LISTVALUES = 32;
const char* const rowcaptions[5] = {"TYPE", nullptr, nullptr, "NAME", "PASSWORD"};

// State of the connect pane. The menu rows, option values and own texts point into this struct, so
// it has to stay at one address and its buffers may be rewritten only together with the values
// that refer to them. What the user chose or typed is kept in link; the other text buffers hold
// what is displayed.
struct ConnectState {
    MenuWidget menu;  // first: the pane's menu widget
    MenuWidgetDecl decl;
    ConnectLink link;
    bool open;
    bool refresh;     // the lists are to be made again
    bool rebuild;     // the list row's values changed
    int shownstatus;
    char status[64];
    char gamestext[CONNECT_TEXTSIZE];    // the browser's games text
    char gamenames[CONNECT_TEXTSIZE];    // the names the list shows
    char devicetext[CONNECT_TEXTSIZE];   // device lines
    char devicenames[CONNECT_TEXTSIZE];  // the devices the list shows
    char localtext[64];
    // Per link type, the entry text as the menu shows it: a single blank stands for an empty
    // entry, while link.entries keeps the truly empty text.
    char shownentry[CONNTYPES][CONNECT_ENTRYMAX + 1];
    LanBrowser* browser;
    bool udp, ipx;
    ObjRecord* cursor;
    TextEntry entrydecl;
    Control* edit;
    int editrow;
    char editsaved[CONNECT_ENTRYMAX + 1];
    const char* texts[TEXTS];
    KitTexts textlist;
    OptionValue listvalues[LISTVALUES];
    OptionValues list;
    int action;       // a row's action waiting for the event routine, -1 none
    int pendingquestion;
};
ConnectState conn;

int16_t ontype(int16_t);
int16_t onlist(int16_t);
int16_t onconnectrow();
OptionValue typevalues[CONNTYPES] = {{"LOCAL NETWORK", ontype}, {"INTERNET", ontype}, {"MODEM/SERIAL", ontype}};
OptionValues types{CONNTYPES, 0, typevalues};
// The order must match ConnectRow, because onconnectrow turns a row's address into its index and
// runconnectaction switches on it. The three blank captions are pointed at live texts when the
// screen opens or the type changes.
MenuItem connectrows[CROWS] = {
    {"TYPE", ITEM_OPTION | ITEM_VALUECAPTION, &types, nullptr},
    {"NONE", ITEM_OPTION | ITEM_VALUECAPTION, &conn.list, nullptr},
    {" ", 0, nullptr, onconnectrow},
    {" ", 0, nullptr, onconnectrow},
    {" ", 0, nullptr, onconnectrow},
    {"HOST", 0, nullptr, onconnectrow},
    {"JOIN", 0, nullptr, onconnectrow},
    {"ADDRESS BOOK", 0, nullptr, onconnectrow},
};

void connectinit(void* work);
int16_t connectevent(void* work, Control* control, int16_t code);
void connectscreenexit(void* work);
ScreenDef connectdef{connectinit, connectevent, connectscreenexit, nullptr, "REMOTE PLAY", 0, {255, 255}, 255, FLAGS_PANE};

// Takes over the type the option row has just been set to. The lists follow on the next event,
// since connectevent runs refreshlists before it hands input to the menu.
int16_t ontype(int16_t) {
    conn.link.type = types.index;
    conn.refresh = true;
    return UICODE_NONE;
}

// For the Internet type the row shows this machine's own address, so choosing it starts a probe
// for that address; refreshlists later shows the outcome. For the other types the choice selects a
// game or a device.
int16_t onlist(int16_t) {
    conn.link.listchoice = conn.list.index;
    if (conn.link.type == CONNTYPE_INTERNET) probelocaltcp();
    conn.refresh = true;
    return UICODE_NONE;
}

// Notes the chosen row as its index in connectrows, for example 5 for HOST. connectevent runs the
// action once GS_menuinput has returned, outside the menu's own callback.
int16_t onconnectrow() {
    MenuItem* item = conn.menu.control ? LIST_curitem(conn.menu.control) : nullptr;
    conn.action = item ? int(item - connectrows) : -1;
    return UICODE_NONE;
}

// Shows a status once, when it changes. A value outside the table is ignored, so
// connectstatustexts is not read past its end; setting shownstatus to -1 makes the same status
// appear again.
void showstatus() {
    if (conn.link.status == conn.shownstatus || conn.link.status < 0 || conn.link.status >= CONNSTATUS_COUNT) return;
    conn.shownstatus = conn.link.status;
    copytext(conn.status, sizeof conn.status, connectstatustexts[conn.link.status]);
    settext(conn.menu.panel, conn.texts, NET_STATUSTEXT, conn.status);
    tell("STATUS", conn.status);
}

// The list row's values: one per name of a NUL-separated list closed by an empty text, "NONE" when
// there is none.
void setlistvalues(const char* names) {
    int n = 0;
    for (const char* name = names; name && *name && n < LISTVALUES; name += std::strlen(name) + 1)
        conn.listvalues[n++] = OptionValue{name, onlist};
    if (n == 0) conn.listvalues[n++] = OptionValue{"NONE", onlist};
    conn.list.count = uint8_t(n);
    if (conn.list.index >= n) conn.list.index = 0;
    // The list box shows the same names.
    for (int line = 0; line < NET_LISTLINES; line++)
        settext(conn.menu.panel, conn.texts, NET_LISTTEXT + line, line < n ? conn.listvalues[line].caption : "");
}

// Two NUL-separated lists closed by an empty text hold the same names.
bool sametexts(const char* a, const char* b) {
    // Compares name by name until both lists end together. "A", "B" against "A" alone fails at the
    // second step, where "B" meets the closing empty text, so lists of different length are told
    // apart without counting.
    for (;;) {
        if (std::strcmp(a, b) != 0) return false;
        if (!*a) return true;
        a += std::strlen(a) + 1;
        b += std::strlen(b) + 1;
    }
}

// The chosen list line's address into the link.
void selectlistline() {
    // The old address is cleared first, so a type without one, such as Internet, does not keep the
    // address of a game chosen earlier. On the LAN the address is field 2 of the same line in
    // gamestext from which the shown name was made.
    const int n = conn.list.index;
    conn.link.listchoice = n;
    conn.link.selected[0] = 0;
    if (conn.link.type == CONNTYPE_LAN) listfield(conn.gamestext, n, 2, conn.link.selected, sizeof conn.link.selected);
    else if (conn.link.type == CONNTYPE_SERIAL) CONN_selectdevice(&conn.link, n);
}

// The lists, refreshed on every event: the games heard on the LAN, the local address, the devices.
void refreshlists() {
    const int type = conn.link.type;
    // A pending refresh forces the full pass even if the texts are the same, which is needed after
    // a type change or a pick from the address book.
    bool changed = conn.refresh;
    if (type == CONNTYPE_LAN) {
        char games[CONNECT_TEXTSIZE] = "";
        if (conn.browser) querygames(conn.browser, CONNECT_GAMEID, CONNECT_GAMEKINDS, games, sizeof games, 0, 0);
        if (changed || std::strcmp(games, conn.gamestext) != 0) {
            copytext(conn.gamestext, sizeof conn.gamestext, games);
            char names[CONNECT_TEXTSIZE];
            listnames(conn.gamestext, false, names, sizeof names);
            // A game's line can change while its name stays the same. Then the visible list is
            // left alone, so the cursor is not disturbed, and just the selected address is read
            // again below.
            if (changed || !sametexts(names, conn.gamenames)) {
                std::memcpy(conn.gamenames, names, sizeof names);
                setlistvalues(conn.gamenames);
                for (const char* name = conn.gamenames; *name; name += std::strlen(name) + 1) tell("GAME", name);
                changed = true;
            }
            selectlistline();
        }
    } else if (type == CONNTYPE_INTERNET) {
        const char* local = localaddresstext();
        // A leading '~' marks a probe still running and an empty text means none has been made;
        // anything else is shown as the address itself.
        const char* shown = local[0] == '~' ? "QUERYING" : local[0] ? local : "QUERY";
        if (changed || std::strcmp(shown, conn.localtext) != 0) {
            copytext(conn.localtext, sizeof conn.localtext, shown);
            conn.localtext[std::strlen(conn.localtext) + 1] = 0;
            setlistvalues(conn.localtext);
            changed = true;
        }
    } else if (changed) {
        // Devices are asked for just on a refresh, unlike the LAN games and the local address,
        // which are compared on each event.
        int32_t serial = 0, modem = 0;
        const char* names = getdevicelists(&serial, &modem);
        makedevicelines(names, serial, modem, conn.devicetext, sizeof conn.devicetext);
        // The literal with its own closing NUL is 6 bytes: four letters, the end of the name and
        // the empty text that closes the list.
        if (listnames(conn.devicetext, true, conn.devicenames, sizeof conn.devicenames) == 0) std::memcpy(conn.devicenames, "NONE\0", 6);
        setlistvalues(conn.devicenames);
    }
    if (!changed) return;
    conn.refresh = false;
    types.index = uint8_t(type);
    connectrows[CROW_LIST].caption = connectlisttitles[type];
    settext(conn.menu.panel, conn.texts, NET_CAPTIONTEXT + CROW_LIST, connectlisttitles[type]);
    settext(conn.menu.panel, conn.texts, NET_CAPTIONTEXT + CROW_ENTRY, connectcaptions[type]);
    settext(conn.menu.panel, conn.texts, NET_LISTTITLETEXT, connectlisttitles[type]);
    // The row points at the buffer of the current type, so each type keeps its own entry text
    // while the user switches between them.
    connectrows[CROW_ENTRY].caption = conn.shownentry[type];
    // Repeated here because setlistvalues may have put the index back to 0, and the link must hold
    // the address of the line now shown.
    selectlistline();
    conn.rebuild = true;
}

void copyshown() {
    // Must run after a change to link.entries, or the menu goes on showing the old entry.
    for (int t = 0; t < CONNTYPES; t++) copytext(conn.shownentry[t], sizeof conn.shownentry[t], conn.link.entries[t][0] ? conn.link.entries[t] : " ");
}

// Builds the pane from a fresh link, so nothing typed in an earlier visit is kept here apart from
// what CONN_init puts in. The refresh flag is set so that the refreshlists call at the end fills
// the list, captions and entry row in one pass.
void connectinit(void*) {
    ConnectState& s = conn;
    registerteamselnet();
    opencselchannel();
    s.menu = MenuWidget{};
    s.link = ConnectLink{};
    CONN_init(&s.link);
    s.open = true;
    s.refresh = true;
    s.shownstatus = -1;
    s.action = -1;
    s.edit = nullptr;
    s.gamestext[0] = s.localtext[0] = 0;
    std::fill_n(s.texts, TEXTS, nullptr);
    s.textlist = KitTexts{TextList{TEXTS, s.texts}, s.texts};
    s.texts[NET_TITLETEXT] = "CONNECT";
    for (int r = 0; r < 5; r++) s.texts[NET_CAPTIONTEXT + r] = rowcaptions[r];
    // The player name from the login name, and the LAN game name made of it.
    connectdefaultname(s.link.name, sizeof s.link.name);
    if (!s.link.name[0]) copytext(s.link.name, sizeof s.link.name, "PLAYER");
    // "'s Game" takes 7 characters and its NUL one more, which is the 8 added here; a name of up
    // to CONNECT_NAMEMAX characters therefore fits whole.
    char game[CONNECT_NAMEMAX + 8];
    copytext(game, sizeof game, s.link.name);
    std::strcat(game, "'s Game");
    copytext(s.link.entries[CONNTYPE_LAN], sizeof s.link.entries[CONNTYPE_LAN], game);
    copyshown();
    copytext(s.editsaved, sizeof s.editsaved, "");
    connectrows[CROW_NAME].caption = s.link.name;
    connectrows[CROW_PASSWORD].caption = s.link.password[0] ? s.link.password : " ";
    // The list row refers to conn.list from the moment the menu opens, so it gets one valid value
    // now; refreshlists replaces it below.
    s.list = OptionValues{1, 0, s.listvalues};
    s.listvalues[0] = OptionValue{"NONE", onlist};
    s.decl = MenuWidgetDecl{};
    s.decl.widget = &s.menu;
    s.decl.list = MenuListDecl{MENU_SOUNDS, nullptr, FIRSTROW, 0, NET_CONNROWS, CROWS, connectrows, nullptr};
    s.decl.texts = &s.textlist;
    s.decl.image = NET_CONNECTID;
    s.decl.popupx = NET_CONNROWX + NET_ROWW + 4;
    s.decl.popupy = NET_CONNROWY0;
    s.decl.side = SLIDE_NONE;
    GS_openmenu(&s.decl);
    if (GObj* panel = s.menu.panel ? GOBJ_data(s.menu.panel) : nullptr) panel->item.layer = uint16_t(KIT_PANELLAYER + 2);
    s.cursor = makecursor();
    // The browser with both query sockets.
    s.browser = startbrowser();
    // The two results are kept because either socket may fail to open on its own, and
    // connectscreenexit closes just those that did open.
    s.udp = s.browser && openbrowseudp(s.browser);
    s.ipx = s.browser && openbrowseipx(s.browser);
    refreshlists();
    showstatus();
}

// Finishes an edit of the entry, name or password. With keep false the text saved by startedit
// comes back, since the field was emptied when editing began. The focus then returns to the menu,
// which is redrawn with the new text.
void endedit(bool keep) {
    ConnectState& s = conn;
    if (s.editrow < 0) return;
    if (s.edit && controlalive(s.edit)) CTRL_remove(s.edit);
    s.edit = nullptr;
    char* target = s.editrow == CROW_ENTRY ? s.link.entries[s.link.type] : s.editrow == CROW_NAME ? s.link.name : s.link.password;
    if (!keep) std::strcpy(target, s.editsaved);
    trimleading(target);
    if (s.editrow == CROW_ENTRY) copyshown();
    connectrows[CROW_PASSWORD].caption = s.link.password[0] ? s.link.password : " ";
    s.editrow = -1;
    if (s.menu.control) {
        CTRL_setfocus(s.menu.control);
        GS_menuredraw(&s.menu);
    }
}

// Opens the text entry over the row under the cursor. The part is taken from the window row, not
// from the list index, because parts belong to visible lines. A negative window row means there is
// no line to edit on.
void startedit(int row) {
    ConnectState& s = conn;
    const int32_t windowrow = LIST_cursorrow(s.menu.control);
    if (windowrow < 0) return;
    char* target = row == CROW_ENTRY ? s.link.entries[s.link.type] : row == CROW_NAME ? s.link.name : s.link.password;
    const int16_t limit = row == CROW_ENTRY ? CONNECT_ENTRYMAX : row == CROW_NAME ? CONNECT_NAMEMAX : CONNECT_PASSWORDMAX;
    copytext(s.editsaved, sizeof s.editsaved, target);
    target[0] = 0;  // editing starts on an empty field; back puts the text back
    if (row == CROW_ENTRY) connectrows[CROW_ENTRY].caption = target;
    if (row == CROW_PASSWORD) connectrows[CROW_PASSWORD].caption = target;
    s.editrow = row;
    s.edit = openentry(&s.entrydecl, s.menu.panel, s.cursor, uint32_t(NET_FIRSTROWPART + windowrow), target, limit,
                       " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.'-:_#", EDIT_ENDREMOVES);
    if (!s.edit) s.editrow = -1;
}

// Result 0 is the yes answer. The attempt is closed and the type may be changed again. If the
// question came from ACCEPT, the pane closes as well and control goes back; after BACK the pane
// stays open.
void abortanswer(void*, int result) {
    if (result != 0) return;
    closeconnection();
    conn.link.typeenabled = true;
    if (conn.pendingquestion == UICODE_ACCEPT) {
        PANE_close(&connectdef, 0);
        PANE_back(0);
    }
}

void runconnectaction(int row) {
    ConnectState& s = conn;
    switch (row) {
    case CROW_ENTRY:
    case CROW_NAME:
    case CROW_PASSWORD: startedit(row); break;
    case CROW_HOST:
    case CROW_JOIN:
        UI_soundnext();
        // One connection at a time: HOST and JOIN wait until the last one has ended.
        if (inprogress(NET_statetag()) || NET_statetag() == NETSTATE_PLAY) break;
        // Reads the address again at the moment of use, so the attempt goes to the line the list
        // row shows now.
        selectlistline();
        CONN_hostjoin(&s.link, row == CROW_HOST ? CONNECT_HOST : CONNECT_JOIN);
        if (s.link.status >= 0 && s.link.status <= CONNSTATUS_NOADDRESS) s.shownstatus = -1;  // an error said again
        break;
    case CROW_BOOK: openaddressbook(); break;
    default: break;
    }
}

// One step of the pane. A running text entry comes first, then leaving the pane, then the link's
// progress, the lists and the menu's input; a row's action runs last but for the pane dispatch.
// The lists are refreshed before the input so that a choice is made from current values.
int16_t connectevent(void*, Control* control, int16_t code) {
    ConnectState& s = conn;
    if (!s.open) return code;
    NET_service();
    // The panel keeps its place: the pad placements are not for it.
    if (code >= PLACEFIRST && code <= PLACELAST) code = UICODE_NONE;
    if (s.editrow >= 0) {
        // The entry removes itself when it ends, so its absence here is the signal. BACK drops the
        // typed text and another code keeps it; the code that ended the edit is consumed, or it
        // would also leave the pane.
        if (!controlalive(s.edit)) {
            endedit(code != UICODE_BACK);
            return UICODE_NONE;
        }
        return code;
    }
    const uint32_t state = NET_statetag();
    if (code == UICODE_BACK || code == UICODE_ACCEPT) {
        // Leaving during an attempt needs an answer first. The code is remembered because
        // abortanswer acts differently for BACK and ACCEPT.
        if (inprogress(state)) {
            s.pendingquestion = code;
            MSGBOX_yesnocb("CONNECTION IN PROGRESS.", "ABORT CONNECT?", nullptr, abortanswer);
            return UICODE_NONE;
        }
        UI_soundnext();
        if (state == NETSTATE_TERM) closeconnection();
        PANE_close(&connectdef, code == UICODE_BACK ? 1 : 0);
        if (code == UICODE_ACCEPT) PANE_back(0);
        return UICODE_NONE;
    }
    // Here the pane is about to close or hand over its pads, and there is no question to answer:
    // the attempt is ended and the user is told.
    if ((code == PANEMSG_MAYCLOSE || code == PANEMSG_GIVEPADS) && inprogress(state)) {
        closeconnection();
        MSGBOX_okcb("CONNECTION IN PROGRESS", "WILL BE BROKEN.", nullptr, nullptr);
    }
    // Status, type, lists and status line.
    CONN_follow(&s.link);
    showstatus();
    if (s.menu.control) LIST_enableitem(s.menu.control, &connectrows[CROW_TYPE], s.link.typeenabled);
    refreshlists();
    // The list values have changed under the menu, so it is redrawn before it gets this event's
    // input.
    if (s.rebuild && s.menu.control) {
        s.rebuild = false;
        GS_menuredraw(&s.menu);
    }
    code = GS_menuinput(&s.menu, code);
    if (s.action >= 0) {
        const int row = s.action;
        s.action = -1;
        runconnectaction(row);
    }
    (void)control;
    PANE_dispatch();
    return code;
}

// Undoes connectinit. The text entry goes before the menu panel it sits on, and the sockets close
// before the browser that owns them stops.
void connectscreenexit(void*) {
    ConnectState& s = conn;
    if (s.edit && controlalive(s.edit)) CTRL_remove(s.edit);
    s.edit = nullptr;
    s.editrow = -1;
    GS_closemenu(&s.menu);
    if (s.cursor) GS_deleteitem(s.cursor);
    s.cursor = nullptr;
    if (s.browser) {
        if (s.udp) closebrowseudp(s.browser);
        if (s.ipx) closebrowseipx(s.browser);
        stopbrowser(s.browser);
    }
    s.browser = nullptr;
    // Cuts an unfinished attempt. A link that is already up is left alone, so the chat can take
    // over from this pane.
    if (inprogress(NET_statetag())) closeconnection();
    s.open = false;
}

// ---------------------------------------------------------------------------------------------
// The watcher.

struct WatchState {
    TaskRecord* task;
    ObjRecord* panel;
    bool frontend;
    int status;
    // The state tag seen on the last run, so that netwatchtask reacts to a change once and not on
    // each run.
    uint32_t state;
};
WatchState watch;
constexpr uint16_t WATCHKEY = 5, WATCHPERIOD = 5, WATCHLAYER = 8;

// Gives the lamp's number: 0 not linked, 1 linked, 2 linked with unread chat. watchclick chooses
// its action by the same numbers.
int computestatus() {
    if (NET_statetag() != NETSTATE_PLAY) return 0;
    return chatunread() ? 2 : 1;
}

void showwatch() {
    GObj* panel = watch.panel ? GOBJ_data(watch.panel) : nullptr;
    if (panel) GOBJ_setstate(GOBJ_findchild(&panel->item, 1), uint32_t(watch.status));
}

// After the link has ended: the session closed and, in the front end, the network closed, the peer's
// custom teams dropped (the user's own reloaded) and the controllers as they were.
void cleanupafterterm() {
    NET_disconnect();
    // Outside the front end just the session is closed; teams and controller records stay as they
    // are.
    if (!watch.frontend) return;
    NET_close();
    freecustomteamtransfer();
    loadcustomteams();
    closeconnection();
}

void disconnectanswer(void*, int result) {
    if (result == 0) cleanupafterterm();
}

// Acts on the status the lamp shows: a plain link asks about disconnecting, unread chat opens the
// chat screen, and without a link the connect screen opens, though only in the front end. The
// press counts as taken in each case.
int32_t watchclick(uint32_t, int32_t, void*) {
    switch (watch.status) {
    case 1: MSGBOX_yesnocb("DO YOU REALLY WANT", "TO DISCONNECT?", nullptr, disconnectanswer); break;
    case 2: openchat(0); break;
    default:
        if (watch.frontend) openconnectscreen(0);
        break;
    }
    return PRESS_TAKEN;
}

// Watches two values side by side. The status drives the lamp, the cleanup and the exchange at the
// start of a link; the raw state tag drives the refresh message to the panes and the opening of
// the chat.
void netwatchtask(TaskRecord*) {
    NET_service();
    const int status = computestatus();
    const uint32_t state = NET_statetag();
    if (status != watch.status) {
        // The status can change with this state only by falling from 1 or 2 to 0, so this runs
        // when a link that was up has ended. An attempt that ends before linking leaves the status
        // at 0 and is closed by the connect pane.
        if (state == NETSTATE_TERM) cleanupafterterm();
        // Just the step from 0 upward counts as a new link. Going from 1 to 2 when chat arrives
        // changes the lamp, but must not clear the controllers or send the teams again.
        if (watch.status == 0 && status != 0 && watch.frontend) {
            // Linked in the front end: no profile stays on a controller, the host's team choice goes
            // over, both sides choose their controllers afresh and send their custom teams.
            PROF_clearslots();
            if (NET_isstate(3)) sendteamselection();
            resetcontrollerselect();
            sendcustomteams();
        }
        watch.status = status;
        showwatch();
        UI_soundnext();
    }
    if (state != watch.state) {
        const bool up = state == NETSTATE_PLAY;
        watch.state = state;
        PANE_broadcast(PANEMSG_REFRESH);
        if (up && watch.frontend) {
            // The connect screen's pads go to the chat screen.
            if (connectscreenopen()) PANE_setcontroller(PANE_getcontroller(&connectdef));
            openchat(0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The chat screen and the waiting dialog.

constexpr int STARTUPEVENTS = 10;
// Both are counted in flipcount steps: the gap between lateness updates in the chat's status line,
// and the least gap between two openings of the waiting dialog.
constexpr uint32_t LATEREFRESH = 120, REOPENGAP = 15;

// Shared by the chat pane and the waiting dialog, so the two cannot be up together; mode tells
// which one is running. rows points into box, and the grid and panel point into texts, so
// refilling the box must be followed by refilling the rows.
struct ChatState {
    bool open;
    uint8_t mode;
    const NetChatLayout* layout;
    ObjRecord* panel;
    ObjRecord* cursor;
    TextEntry entrydecl;
    Control* edit;
    char typed[CHAT_TYPEDMAX + 1];
    char status[32];
    char box[CHAT_BOXSIZE];
    const char* rows[CHAT_LINES * 4];
    int rowcount;
    GridState grid;          // the chat box: a list of the box's rows, one column
    Control* list;
    int startup;
    int padform;
    // The pad choice from a click, PAD_NONE when there is none. chatevent carries it out, because
    // reopening the screen deletes the very panel that was clicked.
    uint32_t request;
    bool placed;
    uint32_t nextrefresh;
    ChatWait wait;
    void (*callback)(int32_t);
    int32_t choice;
    const char* texts[TEXTS];
    KitTexts textlist;
};
ChatState chat;
// The flip of the last opening of the waiting dialog; 0 means it has not been opened.
uint32_t lastopen;
bool everopened;

void chatinit(void* work);
int16_t chatevent(void* work, Control* control, int16_t code);
void chatexit(void* work);
ScreenDef chatdef{chatinit, chatevent, chatexit, nullptr, "REMOTE PLAY", 0, {255, 255}, 255, FLAGS_PANE};
ScreenDef waitdef{chatinit, chatevent, chatexit, nullptr, "REMOTE PLAY", 0, {255, 255}, 255, SCRF_BACKOWN};
DialogRec waitrec;

// Row n of the list: the n-th text of the chat box.
void chatcell(int32_t row, int32_t, void* cell, uint32_t size, void*) {
    // A row outside the box leaves the cell untouched. This happens with an empty history, where
    // the grid still has one row but rowcount is 0.
    const ChatState& s = chat;
    if (row >= 0 && row < s.rowcount && size) copytext(static_cast<char*>(cell), size, s.rows[row]);
}
const GridCellFn CHATCELLS[1] = {chatcell};
const uint8_t CHATCELLWIDTH[1] = {CHAT_LINESIZE - 1};
const uint8_t CHATCELLSLOT[1] = {NET_CHATROWTEXT + 1};   // the rows' own texts, counted from 1

// The box from the history, the list's rows with the last ones shown.
void fillbox() {
    // Rebuilds the row pointers from the NUL-separated box, up to the size of rows, then shows the
    // end of the list. Callers clear the unread mark themselves afterwards.
    ChatState& s = chat;
    fillchatbox(s.box, s.layout->boxwidth);
    s.rowcount = 0;
    for (const char* row = s.box; *row && s.rowcount < int(std::size(s.rows)); row += std::strlen(row) + 1) s.rows[s.rowcount++] = row;
    // The first call comes from chatboxsetup before the list exists; it is there just to count the
    // rows that GRID_init needs.
    if (!s.list) return;
    LIST_setcount(&s.grid, std::max(s.rowcount, 1), -1);
    LIST_scrollto(&s.grid, s.rowcount - 1, 0);
    LIST_drawall(&s.grid);
}

// The list over the panel's row texts; it scrolls by rows, and takes the focus only when clicked.
void chatboxsetup() {
    ChatState& s = chat;
    fillbox();
    GRID_init(&s.grid, s.layout->rows, 1, uint16_t(std::max(s.rowcount, 1)));
    s.grid.cellroutines = CHATCELLS;
    s.grid.widths = CHATCELLWIDTH;
    s.grid.slotbases = CHATCELLSLOT;
    s.grid.flags = GRID_ROWSCROLL;
    s.grid.textslots = s.texts;
    s.grid.display = s.panel ? GOBJ_data(s.panel) : nullptr;
    s.list = CTRL_add(CONTROLTYPE_GRID, &s.grid);
    if (!s.list) return;
    LIST_scrollto(&s.grid, s.rowcount - 1, 0);
    LIST_drawall(&s.grid);
}

void setstatus(const char* text) {
    // The text is copied because settext keeps a pointer and chatevent passes a local buffer.
    copytext(chat.status, sizeof chat.status, text);
    settext(chat.panel, chat.texts, NET_STATUSTEXT, chat.status);
}

int32_t padclick(uint32_t, int32_t, void* user) {
    const int id = int(reinterpret_cast<intptr_t>(user));
    if (chat.mode != CHATMODE_WAIT) chat.request = chatpadrequest(chat.padform, id);
    return PRESS_TAKEN;
}

int32_t entryclick(uint32_t, int32_t, void*) {
    if (chat.mode != CHATMODE_WAIT && controlalive(chat.edit)) CTRL_setfocus(chat.edit);
    return PRESS_TAKEN;
}

int32_t listclick(uint32_t, int32_t, void*) {
    if (chat.mode != CHATMODE_WAIT && controlalive(chat.list)) CTRL_setfocus(chat.list);
    return PRESS_TAKEN;
}

// The panel's part over the chat box.
GObjItem* boxpart() {
    GObj* panel = chat.panel ? GOBJ_data(chat.panel) : nullptr;
    return panel ? GOBJ_findchild(&panel->item, NET_CHATBOXPART) : nullptr;
}

// Binds the pad items: parts 21 to 24 on the pair screen, 21 and 22 on the single-pad one. The
// part number goes along as the click's user value, and padform tells chatpadrequest which set it
// belongs to.
void chatpadchoice() {
    ChatState& s = chat;
    const int items = s.mode == CHATMODE_PAIR ? 4 : 2;
    s.padform = s.mode == CHATMODE_PAIR ? 1 : 0;
    for (int n = 0; n < items; n++) bindclick(s.panel, uint32_t(NET_PADPART + n), NET_HOTPAD, padclick, NET_PADPART + n);
}

// Opens either form of the screen, by the mode set beforehand; an unset mode counts as the pair
// form. The text history is cleared on the first opening in the program's run and is kept from
// then on.
void chatinit(void*) {
    ChatState& s = chat;
    s.mode = chatmode() == CHATMODE_UNSET ? uint8_t(CHATMODE_PAIR) : chatmode();
    if (s.mode != CHATMODE_WAIT) s.callback = nullptr;  // the waiting dialog's opener has set its own
    if (!everopened) clearchathistory();
    everopened = true;
    s.layout = &NET_CHATLAYOUTS[s.mode == CHATMODE_WAIT ? 2 : s.mode == CHATMODE_ONEPAD ? 1 : 0];
    std::fill_n(s.texts, TEXTS, nullptr);
    s.textlist = KitTexts{TextList{TEXTS, s.texts}, s.texts};
    s.texts[NET_TITLETEXT] = s.mode == CHATMODE_WAIT ? "WAITING FOR OTHER USERS" : "REMOTE PLAY";
    if (s.mode != CHATMODE_WAIT) s.texts[2] = "CHAT";
    copytext(s.typed, sizeof s.typed, " ");
    s.texts[NET_CHATENTRYPART + 1] = s.typed;
    const uint16_t layer = uint16_t(s.mode == CHATMODE_WAIT ? DLG_PANELLAYER : KIT_PANELLAYER + 3);
    s.panel = GS_createitemsimple(&s.textlist, s.layout->id, layer);
    s.cursor = makecursor();
    s.edit = nullptr;
    s.startup = 0;
    s.open = true;
    s.request = PAD_NONE;
    s.placed = false;
    s.nextrefresh = 0;
    setstatus(s.mode == CHATMODE_WAIT ? "WAITING FOR OTHER USERS" : "NONE");
    // Must be null before chatboxsetup, or fillbox would draw through the list of an earlier
    // opening.
    s.list = nullptr;
    chatboxsetup();
    CHAT_clearunread();
    if (s.mode == CHATMODE_WAIT) {
        // The pointer reaches only the box while the dialog waits: nothing beneath it can be clicked.
        MOUSE_addhotarea(boxpart());
        s.wait = ChatWait{};
        s.wait.state = CHATWAIT_WAITING;
    } else {
        s.wait = ChatWait{};
        s.wait.state = CHATWAIT_FINISHED;
        bindclick(s.panel, NET_CHATENTRYPART, NET_HOTROW, entryclick, 0);
        bindclick(s.panel, NET_CHATBOXPART, NET_HOTBOX, listclick, 0);
        PANE_bindclose(&chatdef, s.panel);
        chatpadchoice();
    }
}

// Closes the chat and opens it again in the other form: the pair screen offers single pads and so
// leads to the single-pad screen, and the reverse. The request and form are copied first, because
// chatinit overwrites both when the pane opens again.
void chatreopen() {
    ChatState& s = chat;
    const uint32_t request = s.request;
    const int form = s.padform;
    s.request = PAD_NONE;
    PANE_close(&chatdef, 1);
    PANE_forcedispatch();
    PANE_setcontroller(request);
    setchatmode(form == 1 ? CHATMODE_ONEPAD : CHATMODE_PAIR);
    PANE_open(&chatdef, 0, 1);
    PANE_notifycurrent();
}

// One step of the chat pane or waiting dialog. The waiting handshake can consume the event, and a
// pad request ends it early with a reopening; otherwise the code is handled as typing or leaving.
int16_t chatevent(void*, Control*, int16_t code) {
    ChatState& s = chat;
    if (!s.open) return code;
    NET_service();
    // The code goes to the list first: up and down scroll the box.
    if (controlalive(s.list) && CTRL_getfocus() != s.list &&
        (code == UICODE_UP || code == UICODE_DOWN || code == UICODE_PAGEUP || code == UICODE_PAGEDOWN))
        GRID_key(s.list, code, 0);
    // The entry opens on the 11th event: ten events raise startup to 10, and the next makes it 11,
    // which passes the test and also ends this phase.
    if (s.startup <= STARTUPEVENTS) {
        if (++s.startup > STARTUPEVENTS) {
            s.edit = openentry(&s.entrydecl, s.panel, s.cursor, NET_CHATENTRYPART, s.typed, CHAT_TYPEDMAX, CHAT_CHARACTERS, 0);
            if (s.mode == CHATMODE_WAIT && s.edit) {
                CTRL_remove(s.edit);  // the waiting dialog takes no line
                s.edit = nullptr;
            }
        }
    } else if (s.placed) {
        s.placed = false;
    }
    // The lateness is shown again after more than 120 flips: written at flip 1000, it is next
    // written at 1121 at the earliest. The mask keeps the number within 0 to 4095, which fits the
    // small buffer.
    if (s.mode != CHATMODE_WAIT && flipcount() > s.nextrefresh && NET_statetag() == NETSTATE_PLAY) {
        char late[16];
        std::snprintf(late, sizeof late, "%d", int(NET_event(NETEVENT_LATE) & 0xFFF));
        setstatus(late);
        s.nextrefresh = flipcount() + LATEREFRESH;
    }
    if (s.mode == CHATMODE_WAIT) {
        if (code == UICODE_BACK && s.wait.state == CHATWAIT_WAITING) setstatus("PRESS ABORT TO DISCONNECT");
        // A nonzero result means the handshake has used up this event. The dialog closes itself
        // once the wait has reached its finished state.
        if (netchatstep(&s.wait, code)) {
            if (s.wait.state == CHATWAIT_FINISHED) DLG_close();
            return UICODE_NONE;
        }
    }
    if (s.request != PAD_NONE) {
        chatreopen();
        return UICODE_NONE;
    }
    if (chatunread()) {
        fillbox();
        CHAT_clearunread();
    }
    // CONFIRM may send a line only while the entry has the focus; with the focus on the list, the
    // typed text stays where it is.
    const bool typing = controlalive(s.edit) && CTRL_getfocus() == s.edit;
    switch (code) {
    case UICODE_CONFIRM:
        if (typing) {
            char line[CHAT_TYPEDMAX + 1];
            copytext(line, sizeof line, s.typed);
            trimleading(line);
            // A line of blanks is not sent, yet the entry is still cleared. With a hook the hook
            // alone gets the line; without one the line goes straight into the local history as
            // "Player".
            if (line[0]) {
                if (ChatHook hook = chathook()) hook(line);
                else addchatline("Player", line);
            }
            EDIT_clear(s.edit);
        }
        break;
    case UICODE_BACK:
        if (s.mode != CHATMODE_WAIT) PANE_close(&chatdef, 1);
        break;
    case UICODE_ACCEPT:
        if (s.mode != CHATMODE_WAIT) {
            PANE_close(&chatdef, 0);
            PANE_back(0);
        }
        break;
    case PANEMSG_LOST:
        if (typing) setcontrollermode(1);
        break;
    case PANEMSG_GAINED:
        if (typing) setcontrollermode(2);
        break;
    default:
        if (code >= 50 && code <= 55) s.placed = true;
        break;
    }
    // Asked a second time because the line handled above may have added to the history, which
    // would otherwise show up one event late.
    if (chatunread()) {
        fillbox();
        CHAT_clearunread();
    }
    if (s.mode != CHATMODE_WAIT) PANE_dispatch();
    return UICODE_NONE;
}

// Takes the controls out before deleting the panel they draw on. The open flag is dropped before
// CHAT_waitend, so whatever runs from there already finds the screen closed and may open it again.
void chatexit(void*) {
    ChatState& s = chat;
    MOUSE_removehotarea(boxpart());
    if (controlalive(s.edit)) CTRL_remove(s.edit);
    s.edit = nullptr;
    if (controlalive(s.list)) CTRL_remove(s.list);
    s.list = nullptr;
    if (s.cursor) GS_deleteitem(s.cursor);
    s.cursor = nullptr;
    if (s.panel) GS_deleteitem(s.panel);
    s.panel = nullptr;
    if (s.mode == CHATMODE_WAIT) MSGBOX_cancel();
    s.open = false;
    if (s.mode == CHATMODE_WAIT) CHAT_waitend(&s.wait);
}

void waitafteropen(DialogWork*) {
    // The handshake starts once the dialog is up, with the choice and callback the opener gave.
    CHAT_waitbegin(&chat.wait, chat.choice, chat.callback);
}

// ---------------------------------------------------------------------------------------------
// The address book.

struct BookState {
    // True for the pane that edits the records, false for the dialog that picks one for the
    // connect screen. It also decides the number of rows, so it must be set before bookdecl runs.
    bool editmode;
    int current;
    bool changed;
    // The number of records when the rows were last made; addressbookevent compares it with the
    // book to notice a change made elsewhere.
    int shown;
    MenuWidget menu;  // the pane's widget in edit mode
    // The widget in use: the struct's own menu in edit mode, the dialog's otherwise, and null
    // while the screen is closed.
    MenuWidget* widget;
    const char** texts;
    MenuWidgetDecl decl;
    char cells[ADDR_RECORDS + 1][48];
    const char* owntexts[TEXTS];
    KitTexts textlist;
    int action;
    bool open;
};
BookState bookstate;
MenuItem bookrows[ADDR_RECORDS + 1];
DialogRec pickrec;

void addressbookinit(void* work);
int16_t addressbookevent(void* work, Control* control, int16_t code);
void addressbookexit(void* work);
ScreenDef bookdef{addressbookinit, addressbookevent, addressbookexit, nullptr, "ADDRESS BOOK", 0, {255, 255}, 255, FLAGS_PANE};
ScreenDef pickdef{addressbookinit, addressbookevent, addressbookexit, nullptr, "ADDRESS BOOK", 0, {255, 255}, 255, SCRF_BACKOWN};

int16_t onbookrow() {
    BookState& b = bookstate;
    MenuItem* item = b.widget && b.widget->control ? LIST_curitem(b.widget->control) : nullptr;
    b.action = item ? int(item - bookrows) : -1;
    return UICODE_NONE;
}

int bookrowcount() { return ADDR_listrows(*ADDR_book(), bookstate.editmode); }

// Makes the text of each possible row anew, but limits the menu to the rows in use through the
// count.
void fillbookrows() {
    BookState& b = bookstate;
    const int rows = bookrowcount();
    for (int r = 0; r < ADDR_RECORDS + 1; r++) {
        addressbookcell(*ADDR_book(), r, b.cells[r], sizeof b.cells[r]);
        bookrows[r] = MenuItem{b.cells[r], 0, nullptr, onbookrow};
    }
    b.decl.list.count = uint8_t(rows);
    b.shown = ADDR_count(*ADDR_book());
}

void bookdecl() {
    BookState& b = bookstate;
    fillbookrows();
    b.decl = MenuWidgetDecl{};
    // The declaration was emptied after fillbookrows, which wiped the count set there, so the
    // count is given again.
    b.decl.list = MenuListDecl{MENU_SOUNDS, nullptr, FIRSTROW, 0, NET_BOOKROWS, uint8_t(bookrowcount()), bookrows, nullptr};
    b.decl.image = NET_BOOKID;
    b.decl.popupx = b.decl.popupy = -1;
    b.decl.side = SLIDE_NONE;
}

// The rows made again after SAVE or DELETE; the cursor stays on the row last chosen (the row after
// it when that one went).
void refreshbook() {
    BookState& b = bookstate;
    b.changed = false;
    fillbookrows();
    if (!b.widget || !b.widget->control) return;
    MENU_refresh(b.widget->control, &b.decl.list);
    GS_hideunusedrows(b.widget);
    const int rows = int(b.decl.list.count);
    // The clamp covers a deletion at the end: with the cursor on row 4 and four rows left, row 3
    // is selected.
    if (rows > 0) LIST_selectbyptr(b.widget->control, &bookrows[std::clamp(b.current, 0, rows - 1)]);
}

void addressbookinit(void* work) {
    BookState& b = bookstate;
    b.open = true;
    b.changed = false;
    b.action = -1;
    if (b.editmode) {
        b.menu = MenuWidget{};
        std::fill_n(b.owntexts, TEXTS, nullptr);
        b.textlist = KitTexts{TextList{TEXTS, b.owntexts}, b.owntexts};
        bookdecl();
        b.decl.widget = &b.menu;
        b.decl.texts = &b.textlist;
        b.widget = &b.menu;
        b.texts = b.owntexts;
        GS_openmenu(&b.decl);
        GS_hideunusedrows(&b.menu);
        if (GObj* panel = b.menu.panel ? GOBJ_data(b.menu.panel) : nullptr) panel->item.layer = uint16_t(KIT_PANELLAYER + 2);
        PANE_bindclose(&bookdef, b.menu.panel);
    } else {
        // The dialog opened the menu in its own widget and texts.
        auto* dialog = static_cast<DialogWork*>(work);
        b.widget = &dialog->widget;
        b.texts = dialog->texts;
    }
    settext(b.widget->panel, b.texts, NET_TITLETEXT, "ADDRESS BOOK");
}

// EDIT ENTRY.
enum EditRow { EROW_NAME, EROW_TYPE, EROW_DEVICES, EROW_ENTRY, EROW_PLAYER, EROW_PASSWORD, EROW_SAVE, EROW_DELETE, EROW_CANCEL, EROWS };
constexpr int TEXTSIZE = 33, DEVICEVALUES = 16;
// Working copy of one record. edit holds the texts to be saved, shown the captions of the menu,
// and saved the text as it was before the current edit. The book itself is changed just by SAVE
// and DELETE, so CANCEL merely closes the dialog.
struct EditState {
    char edit[ADDRTEXT_COUNT][TEXTSIZE];
    char shown[ADDRTEXT_COUNT][TEXTSIZE];
    char saved[TEXTSIZE];
    char devicenames[CONNECT_TEXTSIZE];
    OptionValue devicevalues[DEVICEVALUES];
    OptionValues devices;
    ObjRecord* cursor;
    TextEntry entrydecl;
    Control* edit_;
    int editing;  // the text being edited, -1 none
    int action;
    bool open;
};
EditState editstate;
int16_t oneditrow();
int16_t onedittype(int16_t);
int16_t onnothing(int16_t) { return UICODE_NONE; }
OptionValue edittypevalues[CONNTYPES] = {{"LOCAL NETWORK", onedittype}, {"INTERNET", onedittype}, {"MODEM/SERIAL", onedittype}};
OptionValues edittypes{CONNTYPES, 0, edittypevalues};
MenuItem editrows[EROWS] = {
    {editstate.shown[ADDRTEXT_NAME], 0, nullptr, oneditrow},
    {"TYPE", ITEM_OPTION | ITEM_VALUECAPTION, &edittypes, nullptr},
    {"DEVICES", ITEM_OPTION | ITEM_VALUECAPTION | ITEM_SKIPDISABLED, &editstate.devices, nullptr},
    {editstate.shown[ADDRTEXT_ENTRY], 0, nullptr, oneditrow},
    {editstate.shown[ADDRTEXT_PLAYER], 0, nullptr, oneditrow},
    {editstate.shown[ADDRTEXT_PASSWORD], 0, nullptr, oneditrow},
    {"SAVE", 0, nullptr, oneditrow},
    {"DELETE", 0, nullptr, oneditrow},
    {"CANCEL", 0, nullptr, oneditrow},
};
// Text index for each EditRow, in the same order; -1 marks the rows that have no text to edit.
const int textofrow[EROWS] = {ADDRTEXT_NAME, -1, -1, ADDRTEXT_ENTRY, ADDRTEXT_PLAYER, ADDRTEXT_PASSWORD, -1, -1, -1};
MenuWidgetDecl editdecl;
DialogRec editrec;

void editentryinit(void* work);
int16_t editentryevent(void* work, Control* control, int16_t code);
void editentryexit(void* work);
ScreenDef editdef{editentryinit, editentryevent, editentryexit, nullptr, "EDIT ENTRY", 0, {255, 255}, 255, SCRF_BACKOWN};

int16_t oneditrow() {
    DialogWork* work = DLG_state();
    MenuItem* item = work && work->widget.control ? LIST_curitem(work->widget.control) : nullptr;
    editstate.action = item ? int(item - editrows) : -1;
    return UICODE_NONE;
}

// Fits the dialog to the chosen type: the entry's caption, which is own text 2 + 3 = 5, changes
// with it, and the DEVICES row is usable for the modem and serial type alone.
void editentrytype() {
    DialogWork* work = DLG_state();
    if (!work) return;
    const int type = edittypes.index;
    settext(work->widget.panel, work->texts, 2 + EROW_ENTRY, connectcaptions[type]);
    if (work->widget.control) {
        LIST_enableitem(work->widget.control, &editrows[EROW_DEVICES], type == CONNTYPE_SERIAL);
        GS_menuredraw(&work->widget);
    }
}

int16_t onedittype(int16_t) {
    editentrytype();
    return UICODE_NONE;
}

// The DEVICES values: the device names cut to 20 characters, "NONE" when there is none.
void editentrydevices() {
    EditState& e = editstate;
    int32_t serial = 0, modem = 0;
    const char* names = getdevicelists(&serial, &modem);
    int n = 0, at = 0;
    for (const char* name = names; name && *name && n < std::min(serial + modem, int32_t(DEVICEVALUES)); name += std::strlen(name) + 1) {
        char cut[24];
        ADDR_devicename(name, cut, sizeof cut);
        const int length = int(std::strlen(cut));
        // The names are packed one behind another in devicenames because the option values keep
        // pointers to them. A name that no longer fits ends the list early.
        if (at + length + 1 >= int(sizeof e.devicenames)) break;
        std::memcpy(e.devicenames + at, cut, size_t(length) + 1);
        e.devicevalues[n++] = OptionValue{e.devicenames + at, onnothing};
        at += length + 1;
    }
    if (n == 0) e.devicevalues[n++] = OptionValue{"NONE", onnothing};
    e.devices = OptionValues{uint8_t(n), 0, e.devicevalues};
}

void editentryinit(void* work) {
    EditState& e = editstate;
    auto* dialog = static_cast<DialogWork*>(work);
    e.open = true;
    e.editing = -1;
    e.action = -1;
    e.edit_ = nullptr;
    settext(dialog->widget.panel, dialog->texts, NET_TITLETEXT, "EDIT ENTRY");
    static const char* const labels[6] = {"NAME", "TYPE", "DEVICES", nullptr, "PLAYER", "PASSWORD"};
    for (int r = 0; r < 6; r++)
        if (labels[r]) settext(dialog->widget.panel, dialog->texts, 2 + r, labels[r]);
    e.cursor = makecursor();
    editentrytype();
}

// Fills the working copy before the dialog opens. The defaults come first, so a row with no record
// behind it starts with blank texts, the first type and the first device.
void editinitvalues() {
    EditState& e = editstate;
    for (int t = 0; t < ADDRTEXT_COUNT; t++) {
        copytext(e.edit[t], TEXTSIZE, " ");
        copytext(e.shown[t], TEXTSIZE, " ");
    }
    // Has to come before the record is read, because the stored device index is checked against
    // the count made here.
    editentrydevices();
    edittypes.index = 0;
    const AddressNode* node = ADDR_nth(*ADDR_book(), bookstate.current);
    if (node) {
        uint8_t type = 0, device = 0;
        char* destinations[ADDRTEXT_COUNT] = {e.edit[0], e.edit[1], e.edit[2], e.edit[3]};
        const int sizes[ADDRTEXT_COUNT] = {TEXTSIZE, TEXTSIZE, TEXTSIZE, TEXTSIZE};
        ADDR_read(node, &type, &device, destinations, sizes, ADDRTEXT_COUNT);
        for (int t = 0; t < ADDRTEXT_COUNT; t++) {
            if (!e.edit[t][0]) copytext(e.edit[t], TEXTSIZE, " ");
            copytext(e.shown[t], TEXTSIZE, e.edit[t]);
        }
        // A stored type outside the known range falls back to 0, as it is used to index the
        // caption table.
        edittypes.index = uint8_t(type < CONNTYPES ? type : 0);
        // A device beyond the current list: the first one.
        e.devices.index = uint8_t(device < e.devices.count ? device : 0);
    }
}

void endtextedit(bool keep) {
    EditState& e = editstate;
    if (e.editing < 0) return;
    if (controlalive(e.edit_)) CTRL_remove(e.edit_);
    e.edit_ = nullptr;
    char* text = e.edit[e.editing];
    if (!keep) copytext(text, TEXTSIZE, e.saved);
    // An emptied text is kept as one blank so the texts after it keep their places.
    char trimmed[TEXTSIZE];
    copytext(trimmed, sizeof trimmed, text);
    trimleading(trimmed);
    // Just the test uses the trimmed copy: three blanks trim to nothing and are stored as one
    // blank, while a text such as " AB" keeps its leading blank.
    if (!trimmed[0]) copytext(text, TEXTSIZE, " ");
    copytext(e.shown[e.editing], TEXTSIZE, text);
    e.editing = -1;
    if (DialogWork* work = DLG_state()) {
        if (work->widget.control) CTRL_setfocus(work->widget.control);
        GS_menuredraw(&work->widget);
    }
}

void starttextedit(int row) {
    EditState& e = editstate;
    DialogWork* work = DLG_state();
    const int t = textofrow[row];
    if (!work || t < 0 || !work->widget.control) return;
    const int32_t windowrow = LIST_cursorrow(work->widget.control);
    if (windowrow < 0) return;
    copytext(e.saved, sizeof e.saved, e.edit[t]);
    e.edit[t][0] = 0;  // editing starts on an empty field; back puts the text back
    // The caption follows the buffer being typed into; restorecaptions turns it back to the shown
    // copy when the edit is over.
    editrows[row].caption = e.edit[t];
    e.editing = t;
    e.edit_ = openentry(&e.entrydecl, work->widget.panel, e.cursor, uint32_t(NET_FIRSTROWPART + windowrow), e.edit[t],
                        int16_t(ADDR_LIMITS[t]), nullptr, EDIT_ENDREMOVES);
    if (!e.edit_) {
        e.editing = -1;
        // No entry was opened, so the emptied text is filled again from the saved copy.
        copytext(e.edit[t], TEXTSIZE, e.saved);
    }
}

// Turns the four text rows back to their shown copies, since starttextedit points a row at its
// working text. Run after an edit, on leaving and before opening.
void restorecaptions() {
    editrows[EROW_NAME].caption = editstate.shown[ADDRTEXT_NAME];
    editrows[EROW_ENTRY].caption = editstate.shown[ADDRTEXT_ENTRY];
    editrows[EROW_PLAYER].caption = editstate.shown[ADDRTEXT_PLAYER];
    editrows[EROW_PASSWORD].caption = editstate.shown[ADDRTEXT_PASSWORD];
}

// One step of the entry editor. While a text is being edited the menu gets no input; otherwise the
// menu runs first, and the row it recorded is carried out after it returns.
int16_t editentryevent(void* work, Control*, int16_t code) {
    EditState& e = editstate;
    auto* dialog = static_cast<DialogWork*>(work);
    if (!e.open) return code;
    if (e.editing >= 0) {
        if (!controlalive(e.edit_)) {
            const int row = e.editing;
            endtextedit(code != UICODE_BACK);
            (void)row;
            restorecaptions();
        }
        return UICODE_NONE;
    }
    code = GS_menuinput(&dialog->widget, code);
    if (e.action >= 0) {
        const int row = e.action;
        e.action = -1;
        switch (row) {
        case EROW_SAVE: {
            bookstate.changed = true;
            const char* texts[ADDRTEXT_COUNT] = {e.edit[0], e.edit[1], e.edit[2], e.edit[3]};
            editentrysave(ADDR_book(), bookstate.current, edittypes.index, e.devices.index, texts);
            DLG_close();
            refreshbook();
            return UICODE_NONE;
        }
        case EROW_DELETE:
            bookstate.changed = true;
            editentrydelete(ADDR_book(), bookstate.current);
            DLG_close();
            refreshbook();
            return UICODE_NONE;
        case EROW_CANCEL: DLG_close(); return UICODE_NONE;
        default: starttextedit(row); return UICODE_NONE;
        }
    }
    if (code == UICODE_BACK) {
        // BACK closes the dialog when the menu or nothing has the focus. With the focus on another
        // control, the code is meant for that one.
        Control* focus = CTRL_getfocus();
        if (!focus || focus == dialog->widget.control) DLG_close();
    }
    return UICODE_NONE;
}

void editentryexit(void*) {
    EditState& e = editstate;
    if (controlalive(e.edit_)) CTRL_remove(e.edit_);
    e.edit_ = nullptr;
    e.editing = -1;
    restorecaptions();
    if (e.cursor) GS_deleteitem(e.cursor);
    e.cursor = nullptr;
    e.open = false;
}

// The values and captions are prepared before DLG_open, because the menu is built from editrows
// and editstate when the dialog opens.
void openeditentry() {
    editinitvalues();
    restorecaptions();
    editdecl = MenuWidgetDecl{};
    editdecl.list = MenuListDecl{MENU_SOUNDS, nullptr, FIRSTROW, 0, NET_EDITROWS, EROWS, editrows, nullptr};
    editdecl.image = NET_EDITID;
    editdecl.popupx = NET_EDITROWX + NET_ROWW + 4;
    editdecl.popupy = NET_EDITY + NET_EDITROWY0;
    editdecl.side = SLIDE_NONE;
    editdef.helppage = TEXT_refptr(TEXTLIB_ref(1, 341));
    editdef.helpline = TEXTLIB_ref(1, 214);
    editrec = DialogRec{};
    editrec.menu = &editdecl;
    editrec.own = &editdef;
    editrec.flags = DLGF_PASSCONFIRM;
    DLG_open(&editrec);
}

int16_t addressbookevent(void*, Control*, int16_t code) {
    BookState& b = bookstate;
    if (!b.open || !b.widget) return code;
    if (code >= PLACEFIRST && code <= PLACELAST) code = UICODE_NONE;
    if (b.editmode) code = GS_menuinput(b.widget, code);
    // Catches both a change flagged by the editor and a record count that no longer matches the
    // rows on screen.
    if (b.changed || ADDR_count(*ADDR_book()) != b.shown) refreshbook();
    if (b.action >= 0) {
        const int row = b.action;
        b.action = -1;
        UI_soundnext();
        // Remembered for two uses: the editor loads, saves or deletes this record, and refreshbook
        // puts the cursor back on it.
        b.current = row;
        if (b.editmode) {
            openeditentry();
        } else {
            setconnectfields(row);
            DLG_close();
        }
        return UICODE_NONE;
    }
    if (code == UICODE_BACK) {
        if (b.editmode) {
            UI_soundnext();
            PANE_close(&bookdef, 1);
        } else {
            DLG_close();
        }
    } else if (code == UICODE_ACCEPT && b.editmode) {
        UI_soundnext();
        PANE_close(&bookdef, 1);
        PANE_back(0);
    }
    if (b.editmode) PANE_dispatch();
    return UICODE_NONE;
}

void addressbookexit(void*) {
    BookState& b = bookstate;
    // In the picking dialog the menu belongs to the dialog, so it is closed here just for the
    // pane.
    if (b.editmode) GS_closemenu(&b.menu);
    b.widget = nullptr;
    b.open = false;
    // SAVE and DELETE change the book in memory; it is written out here, on leaving either form of
    // the screen.
    saveaddressbook(*ADDR_book());
}

}  // namespace

void NETSCREEN_setreport(NetScreenReport r) { report = r; }

// ---- the connect screen ----

ScreenDef* connectscreendef() { return &connectdef; }
bool connectscreenopen() { return conn.open; }
const ConnectLink* connectscreenlink() { return conn.open ? &conn.link : nullptr; }

// Opens the connect pane, or ends the link if one is up. With NETSCREEN_FOCUSCODE a pane that
// already has a controller just gets the focus; if it has none, a free single pad is taken for it
// first.
int16_t openconnectscreen(int32_t code) {
    if (NET_statetag() == NETSTATE_PLAY) {
        closeconnection();
        return UICODE_NONE;
    }
    if (code == NETSCREEN_FOCUSCODE) {
        if (PANE_getcontroller(&connectdef) != PAD_NONE) {
            PANE_focus(&connectdef);
            return UICODE_NONE;
        }
        PANE_setcontroller(PANE_freecontroller(PADCLASS_ONE));
    }
    connectdef.helppage = TEXT_refptr(TEXTLIB_ref(1, 340));
    connectdef.helpline = TEXTLIB_ref(1, 214);
    PANE_open(&connectdef, 0, 1);
    return UICODE_NONE;
}

// Copies record index of the address book into the open connect pane and shows it. Returns 0 and
// changes nothing on screen if the pane is closed or ADDR_pick refuses the record.
int setconnectfields(int index) {
    if (!conn.open) return 0;
    if (!ADDR_pick(*ADDR_book(), index, &conn.link)) return 0;
    trimleading(conn.link.entries[conn.link.type]);
    copyshown();
    connectrows[CROW_NAME].caption = conn.link.name;
    connectrows[CROW_PASSWORD].caption = conn.link.password[0] ? conn.link.password : " ";
    conn.refresh = true;
    conn.list.index = uint8_t(std::max(0, conn.link.listchoice));
    refreshlists();
    conn.list.index = uint8_t(std::min(conn.link.listchoice, int(conn.list.count) - 1));
    if (conn.menu.control) GS_menuredraw(&conn.menu);
    return 1;
}

// Puts back the controller records kept by the 'save' tag and closes the network. Used both to
// abort an attempt and to clear up after an ended session.
void closeconnection() {
    JOY_buildteamlists();
    NET_statesaveload(NETTAG("load"));
    NET_close();
}

// ---- the watcher ----

void startnetwatch(bool frontend) {
    // A second start is ignored, so the frontend flag of the first stays in force until
    // stopnetwatch.
    if (watch.task) return;
    watch.frontend = frontend;
    // Both values start from the present situation. A link that is already up is therefore not
    // taken for a new one: no teams are sent and the chat does not open by itself.
    watch.status = computestatus();
    watch.state = NET_statetag();
    watch.panel = GS_createitemsimple(nullptr, NET_WATCHID, WATCHLAYER);
    showwatch();
    bindclick(watch.panel, 1, NET_HOTWATCH, watchclick, 0);
    watch.task = TASK_add(netwatchtask, WATCHKEY, WATCHPERIOD);
}

// Removes the lamp and its task but leaves the session running, so the watcher can be started
// again later with another frontend setting.
void stopnetwatch() {
    if (watch.task) TASK_remove(watch.task);
    watch.task = nullptr;
    if (watch.panel) GS_deleteitem(watch.panel);
    watch.panel = nullptr;
}

// Without the task the stored status would be stale, so it is worked out afresh.
int netwatchstatus() { return watch.task ? watch.status : computestatus(); }

// ---- the chat screen ----

ScreenDef* chatscreendef() { return &chatdef; }
bool chatscreenopen() { return chat.open; }
// Tells where input goes in the chat: 1 the text entry, 2 the list, 0 elsewhere or closed. The
// null test matters, because the entry pointer is null too until it has been opened.
int chatfocus() {
    if (!chat.open) return 0;
    Control* focus = CTRL_getfocus();
    return focus && focus == chat.edit ? 1 : focus && focus == chat.list ? 2 : 0;
}
const char* chatboxrow(int n) {
    return chat.open && chat.layout && n >= 0 && n < chat.layout->rows ? chat.texts[NET_CHATROWTEXT + n] : nullptr;
}

int16_t openchat(int32_t code) {
    // One screen serves both: while the waiting dialog is up the chat screen waits for it.
    if (chat.open && chat.mode == CHATMODE_WAIT) return UICODE_NONE;
    Control* hub = PANE_getcontrol();
    const MenuItem* row = hub ? LIST_curitem(hub) : nullptr;
    // The form follows the row under the hub's cursor: a row of the one-pad class gives the
    // single-pad screen, anything else, or no hub, the pair screen.
    setchatmode(row && (row->flags & ROW_CLASSMASK) == ROW_ONEPAD ? CHATMODE_ONEPAD : CHATMODE_PAIR);
    if (code == NETSCREEN_FOCUSCODE) {
        if (chat.open && chat.mode != CHATMODE_WAIT) {
            PANE_focus(&chatdef);
            return UICODE_NONE;
        }
        PANE_setcontroller(PANE_freecontroller(PADCLASS_ONE));
    }
    chatdef.helppage = TEXT_refptr(TEXTLIB_ref(1, 342));
    chatdef.helpline = TEXTLIB_ref(1, 215);
    PANE_open(&chatdef, 0, 1);
    return UICODE_NONE;
}

// Opens the waiting dialog for a handshake. The choice and callback are stored before DLG_open,
// since waitafteropen passes them on once the dialog is up and chatinit leaves the callback alone
// in this mode.
void opennetchat(int32_t choice, void (*callback)(int32_t)) {
    const uint32_t now = flipcount();
    // Calls close together are dropped: after an opening at flip 100 they are ignored up to 115,
    // and 116 is accepted.
    if (lastopen && lastopen + REOPENGAP >= now) return;
    if (chat.open && chat.mode == CHATMODE_WAIT) return;
    // The pane and the dialog share one state struct, so an open chat pane must go first.
    if (chat.open) PANE_close(&chatdef, 1);
    // Flip 0 is stored as 1, because 0 means that there was no opening yet.
    lastopen = now ? now : 1;
    setchatmode(CHATMODE_WAIT);
    chat.choice = std::clamp(choice, 0, 9);
    chat.callback = callback;
    waitrec = DialogRec{};
    waitrec.own = &waitdef;
    waitrec.afteropen = waitafteropen;
    waitrec.flags = DLGF_PASSCONFIRM;
    DLG_open(&waitrec);
}

// ---- the address book ----

ScreenDef* addressbookdef() { return &bookdef; }

int16_t editaddressbook() {
    bookstate.editmode = true;
    bookdef.helppage = TEXT_refptr(TEXTLIB_ref(1, 340));
    bookdef.helpline = TEXTLIB_ref(1, 214);
    PANE_open(&bookdef, 0, 1);
    return UICODE_NONE;
}

// Opens the picking dialog over the connect pane. An empty book gives a message instead of an
// empty list.
int16_t openaddressbook() {
    BookState& b = bookstate;
    b.editmode = false;
    if (ADDR_count(*ADDR_book()) == 0) {
        MSGBOX_okcb("NO ADDRESS BOOK ENTRIES", "EXIST", " ", nullptr);
        return 0;
    }
    const uint32_t state = NET_statetag();
    // A pick rewrites the connect fields, so it is refused while an attempt or a link is using
    // them.
    if (state != NETSTATE_OFFLINE && state != NETSTATE_FAIL && state != NETSTATE_TERM) return 0;
    bookdecl();
    pickdef.helppage = TEXT_refptr(TEXTLIB_ref(1, 340));
    pickdef.helpline = TEXTLIB_ref(1, 214);
    pickrec = DialogRec{};
    pickrec.menu = &b.decl;
    pickrec.own = &pickdef;
    pickrec.flags = DLGF_PASSCONFIRM;
    DLG_open(&pickrec);
    return 0;
}
