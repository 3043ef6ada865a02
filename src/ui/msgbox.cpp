/*
 * Builds message boxes on top of the dialog layer and brings their answer back to a waiting caller
 * or to a callback. The opening functions fill file-wide dialog records, either through buildbox
 * or by themselves, and openbox passes them to DLG_open. Codes return through MSGBOX_event, which
 * stores the dialog result and calls MSGBOX_finish; that closes the box and then runs the
 * callback. Since the records, lines and rows are shared, only one box can exist at a time: active
 * marks it, and openers turn a second one away with -1.
 */
#include "ui/msgbox.h"

#include "engine/controllers.h"
#include "engine/objects.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"
#include "ui/menulist.h"
#include "ui/screens.h"
#include "ui/screenkit.h"
#include "ui/textentry.h"
#include "ui/textformats.h"
#include "ui/uisounds.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr int BUTTONS = 4;
constexpr int IDLEFRAMES = 3;
constexpr int16_t FIRSTLINESLOT = 1;
constexpr uint32_t ROWFLAGS = 0x200;
constexpr int ENTRYSIZE = 64;  // the starting text kept for a back out

bool active;
bool held;          // shown with no screen to show it on: waits for MSGBOX_finish
bool chosen;        // a button row's action ran this frame
MsgBoxDesc shownbox;
const char* lines[3];
const char* BLANK = " ";

// Only notes that a row was picked; MSGBOX_event takes a UICODE_CONFIRM as an answer when this is
// set.
int16_t choose() {
    chosen = true;
    return UICODE_NONE;
}
MenuItem buttonrows[BUTTONS] = {
    {BLANK, ROWFLAGS, nullptr, choose},
    {BLANK, ROWFLAGS, nullptr, choose},
    {BLANK, ROWFLAGS, nullptr, choose},
    {BLANK, ROWFLAGS, nullptr, choose},
};

// Shared by the button boxes and the text-entry form, which each rebuild it before opening.
MenuWidgetDecl boxmenu;
ScreenDef boxscreen{nullptr, MSGBOX_event, MSGBOX_exit, nullptr, nullptr, 0, {255, 255}, 255, 0};
ScreenDef messagescreen;
DialogRec boxrec, messagerec, entryrec;
ObjRecord* textpanel;

// The text-entry form.
bool entrymode;
char* entrybuffer;
int32_t entrymax;
char entrystart[ENTRYSIZE];
ObjRecord* entrycursor;
TextEntry entrydecl;
Control* entrycontrol;
MenuItem entryrow[1];

// The default frame: the parts above the buttons are hidden so that the buttons sit at the bottom.
void hideabove(DialogWork* work) {
    GObj* panel = work && work->widget.panel ? GOBJ_data(work->widget.panel) : nullptr;
    if (!panel) return;
    // firstrow - 1 is the part of the first button. With two buttons that is 23, so parts 21 and
    // 22 are hidden; with four it is 21 and nothing is.
    const int32_t first = boxmenu.list.firstrow - 1;
    for (int32_t part = MSGBOX_FIRSTPART; part < first; part++) GOBJ_setvisible(&panel->item, uint32_t(part), false);
}

void messageinit(void* work) {
    auto* dialog = static_cast<DialogWork*>(work);
    // The panel stays in textpanel until MSGBOX_exit deletes it.
    textpanel = GS_createitemsimple(dialog ? &dialog->textlist : nullptr, MSGBOX_MESSAGEPANEL, MSGBOX_MESSAGELAYER);
}

int countlines(const MsgBoxDesc* desc) {
    int n = 0;
    while (n < 3 && desc->lines[n]) n++;
    return n;
}

// Copies the lines and the button captions, and builds the dialog of a box.
void buildbox(const MsgBoxDesc* desc, uint32_t flags) {
    active = true;
    chosen = false;
    entrymode = false;
    // Pointers are copied here, not the text behind them.
    shownbox = *desc;
    shownbox.flags = flags;
    const int n = countlines(desc);
    // countlines stops at the first null, so a line after a gap is dropped.
    for (int i = 0; i < 3; i++) lines[i] = i < n ? desc->lines[i] : nullptr;
    int buttons = 0;
    for (int i = 0; i < BUTTONS; i++) {
        buttonrows[i].caption = desc->buttons[i] ? desc->buttons[i] : BLANK;
        if (desc->buttons[i]) buttons++;
    }
    // Bits 8 and 9 hold the wanted default, cut to the last button present: 3 on a box of two
    // buttons becomes 1. With no buttons it is 0.
    const int defaultbutton = std::min<int>((flags >> 8) & 3, std::max(buttons - 1, 0));
    const bool ownframe = desc->frame != -1;
    // In the default frame the buttons end at part 24, so two of them start at 24 + 1 - 2 = 23. A
    // frame of the caller's own starts at part 21 whatever the count.
    const uint8_t firstpart = ownframe ? MSGBOX_FIRSTPART : uint8_t(MSGBOX_LASTROWPART + 1 - std::max(buttons, 1));
    boxmenu = MenuWidgetDecl{};
    boxmenu.list = MenuListDecl{0, nullptr, uint8_t(firstpart + 1), 0, uint8_t(buttons), uint8_t(buttons), buttonrows,
                                &buttonrows[defaultbutton]};
    boxmenu.image = ownframe ? uint16_t(desc->frame) : MSGBOX_FRAME;
    boxmenu.popupx = boxmenu.popupy = -1;
    boxmenu.side = SLIDE_NONE;
    // A box without buttons still shows its frame: a menu of no rows.
    boxrec = DialogRec{};
    boxrec.menu = &boxmenu;
    boxrec.valuecount = int16_t(n);
    boxrec.firstword = FIRSTLINESLOT;
    boxrec.values = lines;
    boxrec.own = &boxscreen;
    boxrec.afteropen = ownframe ? nullptr : hideabove;
    // The MSGF bits go into the dialog's flags unchanged and openbox tests DLGF_MODAL there, so
    // the two sets must agree on their values.
    boxrec.flags = flags | DLGF_PASSCONFIRM;
}

// Opens a built box over the open screen, or holds it when there is none.
uint8_t openbox(DialogRec* rec) {
    if (!SCR_active()) {
        // A box with a callback can wait without a screen; a modal one has a caller to return to,
        // so it gives up and clears active.
        held = !(rec->flags & DLGF_MODAL);
        if (!held) active = false;
        return DLG_CANCELLED;
    }
    const uint8_t result = DLG_open(rec);
    // If the box did open and was cancelled by its user, MSGBOX_finish has already cleared active,
    // so the callback is not called twice.
    if (result == DLG_CANCELLED && !DLG_isopen() && active && !(rec->flags & DLGF_MODAL)) {
        // Refused (another dialog is open): its callback hears at once.
        MSGBOX_finish(-1);
    }
    return result;
}

// True tells the caller to stop, the callback having already received -1. A dialog that is not a
// message box refuses it too.
bool refusesecond(MsgBoxCallback callback, void* context) {
    if (!active && !DLG_isopen()) return false;
    if (callback) callback(context, -1);
    return true;
}

int answerofrow() {
    Control* control = DLG_state() ? DLG_state()->widget.control : nullptr;
    MenuItem* item = control ? LIST_curitem(control) : nullptr;
    if (!item || item < buttonrows || item >= buttonrows + BUTTONS) return 0;
    // The rows lie in one array, so the distance from its start is the button number. Without a
    // current row the answer falls back to 0.
    return int(item - buttonrows);
}

void settitle(MsgBoxDesc* desc, const char* l1, const char* l2, const char* l3) {
    MSGBOX_init(desc);
    desc->lines[0] = l1;
    // A null line also drops those after it: with l2 null, l3 is not shown even when given.
    desc->lines[1] = l1 ? l2 : nullptr;
    desc->lines[2] = l1 && l2 ? l3 : nullptr;
}

int16_t entrychoose() {
    // Editing starts on an empty field.
    if (entrybuffer) entrybuffer[0] = 0;
    DialogWork* work = DLG_state();
    GObj* panel = work && work->widget.panel ? GOBJ_data(work->widget.panel) : nullptr;
    GObj* cursor = entrycursor ? GOBJ_data(entrycursor) : nullptr;
    // A set entrycontrol means that an edit is already running, and no second one is started.
    if (!panel || entrycontrol) return UICODE_NONE;
    entrydecl = TextEntry{};
    entrydecl.display = panel;
    // The cursor object's bar (child 1) is what the entry moves.
    entrydecl.cursor = cursor ? GOBJ_findchild(&cursor->item, 1) : nullptr;
    entrydecl.font = 0;
    entrydecl.flags = EDIT_ENDREMOVES;
    // The row shows text slot firstrow - 1; the entry writes slot (given slot + 1).
    const uint32_t slot = uint32_t(boxmenu.list.firstrow - 2);
    // firstrow is 22 in this form, so slot is 20 and the entry writes slot 21. One byte of the
    // buffer is held back for the end of the text.
    entrycontrol = GS_openeditat(&entrydecl, slot, entrybuffer, int16_t(std::max(entrymax - 1, 1)));
    return UICODE_NONE;
}

}  // namespace

void MSGBOX_init(MsgBoxDesc* desc) {
    *desc = MsgBoxDesc{};
    // Zero would count as a frame picture of the caller's own, since buildbox takes only -1 as the
    // default.
    desc->frame = -1;
}

// Wrappers such as MSGBOX_okcb take no context, so it is supplied here once the box is up.
void MSGBOX_setcontext(void* context) { shownbox.context = context; }

bool MSGBOX_isactive() { return active; }

const MsgBoxDesc* MSGBOX_shown() { return active ? &shownbox : nullptr; }

void MSGBOX_open(const MsgBoxDesc* desc) {
    if (!desc || refusesecond(desc->callback, desc->context)) return;
    buildbox(desc, desc->flags & ~uint32_t(MSGF_MODAL));
    openbox(&boxrec);
}

void MSGBOX_show(const MsgBoxDesc* desc) { MSGBOX_open(desc); }

int MSGBOX_showmodal(const MsgBoxDesc* desc) {
    if (!desc || active || DLG_isopen() || !SCR_active()) return -1;
    buildbox(desc, desc->flags | MSGF_MODAL);
    // The key that asked the question is let go first.
    for (int i = 0; i < IDLEFRAMES && SCR_active(); i++) UI_service();
    UI_soundunmute();
    const uint8_t result = openbox(&boxrec);
    UI_soundrestore();
    // Events left from the answer are thrown away, so that they do not reach the screen
    // underneath.
    CTRL_flushevents();
    active = false;
    return result == DLG_CANCELLED ? -1 : int(result);
}

int MSGBOX_yesno(const char* l1, const char* l2, const char* l3) {
    MsgBoxDesc desc;
    settitle(&desc, l1, l2, l3);
    desc.buttons[0] = "YES";
    desc.buttons[1] = "NO";
    // Confirming without moving the selection therefore answers 1, NO.
    desc.flags = MSGF_DEFAULT(1);
    return MSGBOX_showmodal(&desc);
}

int MSGBOX_ok(const char* l1, const char* l2, const char* l3) {
    MsgBoxDesc desc;
    settitle(&desc, l1, l2, l3);
    desc.buttons[0] = "OK";
    return MSGBOX_showmodal(&desc);
}

void MSGBOX_okcb(const char* l1, const char* l2, const char* l3, MsgBoxCallback callback) {
    MsgBoxDesc desc;
    settitle(&desc, l1, l2, l3);
    desc.buttons[0] = "OK";
    desc.callback = callback;
    MSGBOX_open(&desc);
}

void MSGBOX_choice(const char* l1, const char* l2, const char* l3, MsgBoxCallback callback, int defaultno) {
    MsgBoxDesc desc;
    settitle(&desc, l1, l2, l3);
    desc.buttons[0] = "YES";
    desc.buttons[1] = "NO";
    desc.flags = MSGF_DEFAULT(defaultno == 1 ? 1 : 0);
    desc.callback = callback;
    MSGBOX_open(&desc);
}

void MSGBOX_yesnocb(const char* l1, const char* l2, const char* l3, MsgBoxCallback callback) {
    MSGBOX_choice(l1, l2, l3, callback, 1);
}

void MSGBOX_message(const char* l1, const char* l2, const char* l3, MsgBoxCallback callback) {
    if (refusesecond(callback, nullptr)) return;
    MsgBoxDesc desc;
    settitle(&desc, l1, l2, l3);
    desc.callback = callback;
    desc.flags = MSGF_NOINPUT;
    active = true;
    entrymode = false;
    shownbox = desc;
    for (int i = 0; i < 3; i++) lines[i] = desc.lines[i];
    // There is no event routine, so no code reaches MSGBOX_event and the box stays until
    // MSGBOX_finish or MSGBOX_cancel.
    messagescreen = ScreenDef{messageinit, nullptr, MSGBOX_exit, nullptr, nullptr, 0, {255, 255}, 255, 0};
    messagerec = DialogRec{};
    messagerec.valuecount = int16_t(countlines(&desc));
    messagerec.firstword = FIRSTLINESLOT;
    messagerec.values = lines;
    messagerec.own = &messagescreen;
    messagerec.flags = DLGF_NOINPUT;
    openbox(&messagerec);
}

void MSGBOX_textentry(const char* p1, const char* p2, const char* l3, char* buffer, int32_t maxlength, MsgBoxCallback callback) {
    // Below 2 there is no room for one character and the end of the text.
    if (!buffer || maxlength < 2) {
        if (callback) callback(nullptr, -1);
        return;
    }
    if (refusesecond(callback, nullptr)) return;
    MsgBoxDesc desc;
    MSGBOX_init(&desc);
    desc.lines[0] = p1;
    desc.lines[1] = p2;
    desc.lines[2] = l3;
    desc.callback = callback;
    active = true;
    chosen = false;
    shownbox = desc;
    for (int i = 0; i < 3; i++) lines[i] = desc.lines[i];
    entrymode = true;
    entrybuffer = buffer;
    entrymax = maxlength;
    std::strncpy(entrystart, buffer, ENTRYSIZE - 1);
    // strncpy writes no end when the text fills the space, so the last byte is set by hand.
    entrystart[ENTRYSIZE - 1] = 0;
    entrycontrol = nullptr;
    entryrow[0] = MenuItem{buffer, ROWFLAGS, nullptr, entrychoose};
    boxmenu = MenuWidgetDecl{};
    boxmenu.list = MenuListDecl{0, nullptr, uint8_t(MSGBOX_FIRSTPART + 1), 0, 1, 1, entryrow, entryrow};
    boxmenu.image = MSGBOX_ENTRYFRAME;
    boxmenu.popupx = boxmenu.popupy = -1;
    entryrec = DialogRec{};
    entryrec.menu = &boxmenu;
    entryrec.valuecount = 3;
    entryrec.firstword = FIRSTLINESLOT;
    entryrec.values = lines;
    entryrec.own = &boxscreen;
    entryrec.flags = DLGF_PASSCONFIRM;
    // Tested before the cursor is made, so a held form owns no object that MSGBOX_exit would have
    // to delete.
    if (!SCR_active()) {
        held = true;
        return;
    }
    entrycursor = GS_createitemsimple(nullptr, MSGBOX_CURSOR, MSGBOX_CURSORLAYER);
    openbox(&entryrec);
}

void MSGBOX_finish(int result) {
    if (!active) return;
    // A held box never reached DLG_open, so there is no dialog to close.
    if (held) {
        held = false;
        active = false;
    } else if (DLG_isopen()) {
        DLG_close();
    }
    active = false;
    auto callback = shownbox.callback;
    void* context = shownbox.context;
    // Cleared before the call, so a second finish cannot answer twice and the callback may itself
    // open a new box in shownbox.
    shownbox.callback = nullptr;
    shownbox.context = nullptr;
    if (callback) callback(context, result);
}

void MSGBOX_cancel() {
    if (active) MSGBOX_finish(-1);
}

// While a box is active no code gets past it; without one the code is handed on unchanged.
int16_t MSGBOX_event(void*, Control*, int16_t code) {
    if (!active) return code;
    if (entrymode) {
        if (code == UICODE_CONFIRM || code == UICODE_ACCEPT) {
            // The entry ended by its own confirm: the text is kept.
            if (entrycontrol && !CTRL_inchain(CTRL_chain(), entrycontrol)) {
                entrycontrol = nullptr;
                DLG_setresult(0);
                MSGBOX_finish(0);
            }
            return UICODE_NONE;
        }
        if (code == UICODE_BACK) {
            if (entrybuffer) {
                // The old text goes back before MSGBOX_finish, because the callback may read the
                // buffer.
                std::strncpy(entrybuffer, entrystart, size_t(entrymax - 1));
                entrybuffer[entrymax - 1] = 0;
            }
            entrycontrol = nullptr;
            DLG_setresult(DLG_CANCELLED);
            MSGBOX_finish(-1);
        }
        return UICODE_NONE;
    }
    // UICODE_ACCEPT counts by itself. UICODE_CONFIRM needs a row action in front of it or
    // MSGF_PASSCONFIRM.
    const bool confirm = (code == UICODE_CONFIRM && (chosen || (shownbox.flags & MSGF_PASSCONFIRM))) || code == UICODE_ACCEPT;
    chosen = false;
    if (confirm) {
        const int answer = answerofrow();
        // Set before the dialog closes, as a modal caller receives it as the value of DLG_open.
        DLG_setresult(uint8_t(answer));
        MSGBOX_finish(answer);
        return UICODE_NONE;
    }
    if (code == UICODE_BACK && !(shownbox.flags & MSGF_NOBACK)) {
        DLG_setresult(DLG_CANCELLED);
        MSGBOX_finish(-1);
    }
    return UICODE_NONE;
}

void MSGBOX_exit(void*) {
    active = false;
    // The cursor belongs to the text-entry form and the panel to the plain message, so one box
    // leaves at most one of them.
    if (entrycursor) {
        GS_deleteitem(entrycursor);
        entrycursor = nullptr;
    } else if (textpanel) {
        GS_deleteitem(textpanel);
        textpanel = nullptr;
    }
    entrycontrol = nullptr;
}

int SCR_retryprompt(const char* message) {
    ScreenRec* screen = SCR_active();
    if (!PIX_hasimageset() || !CTRL_active() || !screen || screen->state != SCRSTATE_RUN || !message) return 0;
    // A local buffer is enough, because the modal call returns only after the box has ended.
    // Longer messages are cut at 255 characters.
    char upper[256];
    size_t n = 0;
    // The cast matters: toupper is undefined for the negative values a plain char can hold.
    for (; message[n] && n + 1 < sizeof upper; n++) upper[n] = char(std::toupper(uint8_t(message[n])));
    upper[n] = 0;
    MsgBoxDesc desc;
    MSGBOX_init(&desc);
    desc.lines[0] = upper;
    desc.buttons[0] = "RETRY";
    desc.buttons[1] = "CANCEL";
    const int answer = MSGBOX_showmodal(&desc);
    // Every other outcome counts as CANCEL, including -1 from a box that was left or could not
    // open.
    return answer == 0 ? 4 : 2;
}
