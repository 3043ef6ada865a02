/*
 * Runs a dialog as an extra pane over the running screen. DLG_open leaves the caller's record in
 * pending, the pane's DLG_init moves it into the shared dialogwork, and DLG_event and DLG_exit
 * read it from there. The answer travels through result, which stays at DLG_PENDING until an event
 * routine, DLG_setresult or the teardown changes it; a modal DLG_open steps the screen until then.
 * DLG_close slides the pane out, removes it and selects the pane that was current before.
 */
#include "ui/dialogs.h"

#include "engine/app.h"
#include "engine/objects.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/menulist.h"
#include "ui/panes.h"
#include "ui/pointer.h"
#include "ui/screens.h"
#include "ui/uisounds.h"

#include <algorithm>

ScreenDef DLG_screen{DLG_init, DLG_event, DLG_exit, nullptr, nullptr, 0, {255, 255}, 255, DLG_SCREENFLAGS};

namespace {

// Set only between DLG_open and DLG_init, because the init routine is not handed the record
// itself.
DialogRec* pending;
uint8_t result = DLG_CANCELLED;
// The pane slot to return to when the dialog closes; -1 means there is none, and DLG_close then
// selects nothing.
int8_t savedslot = -1;
bool open;  // from DLG_open until the pane has stopped
DialogWork dialogwork;

PaneSet* dialogset() { return SCR_curset(); }

bool frontend() { return uiservices.frontend ? uiservices.frontend() : false; }

// Hover and click on the dialog's buttons: lit while the pointer is over them, a click queues
// the button's code.
struct ButtonBinding {
    GObjItem* item;
    int16_t code;
};
// Static because each binding keeps a pointer to its entry as user data, so the entries must live
// as long as the panel's bindings.
ButtonBinding buttons[4];

void light(void* user, uint32_t state) {
    auto* button = static_cast<ButtonBinding*>(user);
    if (button && button->item) {
        GOBJ_selectstate(button->item, state, false);
        button->item->state = uint8_t(state);
    }
}
int32_t buttonenter(uint32_t, int32_t, void* user) {
    light(user, 1);
    return 1;
}
int32_t buttonleave(uint32_t, int32_t, void* user) {
    light(user, 0);
    return 1;
}
// The click goes through the event queue with source -1 and no addressed control, so it arrives as
// a code like those from the controller.
int32_t buttonpress(uint32_t, int32_t, void* user) {
    if (auto* button = static_cast<ButtonBinding*>(user)) CTRL_queueevent(-1, button->code, nullptr);
    return PRESS_TAKEN;
}

void bindbutton(GObjItem* panel, int n, uint32_t part, int16_t code) {
    GObjItem* item = GOBJ_findchild(panel, part);
    buttons[n] = ButtonBinding{item, code};
    // The entry above is filled even when the part is missing; light() checks for the null item. A
    // part without hot areas gets no binding.
    if (!item || GOBJ_hotcount(item->image) == 0) return;
    EventBinding binding{};
    binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(buttonenter);
    binding.block.callbacks[BINDSLOT_LEAVE] = reinterpret_cast<void*>(buttonleave);
    binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(buttonpress);
    binding.block.user = &buttons[n];
    GOBJ_bindindex(item, 0, &binding);
}

}  // namespace

uint8_t DLG_result() { return result; }
// Any value other than DLG_PENDING ends the modal loop at its next test, but the pane stays up
// until DLG_close is called.
void DLG_setresult(uint8_t value) { result = value; }
bool DLG_isopen() { return open; }
DialogWork* DLG_state() { return open ? &dialogwork : nullptr; }

uint8_t DLG_open(DialogRec* rec) {
    PaneSet* set = dialogset();
    if (!rec || open || !set || !SCR_active()) {
        // Nothing to open it over, or the single dialog record is taken: refused as cancelled.
        return DLG_CANCELLED;
    }
    // Frees the held events, so an input already used before the dialog is not read again by it.
    // Events still marked as posted survive this one flush.
    CTRL_flushevents();
    pending = rec;
    result = DLG_PENDING;
    // Saved before the dialog's own controller takes over; DLG_exit puts it back, and so does the
    // path below when no slot is free.
    rec->savedcontroller = SCR_getcontroller();
    if (rec->own) SCR_setcontroller(rec->own->controller);
    const uint8_t slot = SCR_addpane(set, &DLG_screen);
    if (slot == SCR_NOSLOT) {
        SCR_setcontroller(rec->savedcontroller);
        pending = nullptr;
        result = DLG_CANCELLED;
        return result;
    }
    // Set before the pane is initialised, since DLG_state returns null while open is false. The
    // current slot must likewise be read before SCR_selectpane changes it.
    open = true;
    savedslot = set->current;
    SCR_selectpane(set, slot);
    SCR_initpane(set, slot);
    SCR_slidepane(set, slot, 1);
    // The dialog's own init may already have closed it again, in which case dialogwork no longer
    // holds a record.
    if (open && rec->afteropen) rec->afteropen(&dialogwork);
    if (rec->flags & DLGF_MODAL) {
        while (result == DLG_PENDING) {
            const uint32_t state = AppState.load();
            if (!SCR_active() || !open || state == APPSTATE_EXITING || state == APPSTATE_QUITASKED) {
                // The screen run ends or the program is to quit: no answer will come.
                if (open && SCR_active()) DLG_close();
                // Assigned after DLG_close so that it also covers the case with no pane left to
                // close, and overrides whatever the own exit routine set.
                result = DLG_CANCELLED;
                break;
            }
            // An answer given during the very step that ends the screen is kept; only a pending
            // result becomes cancelled.
            if (SCR_step() == SCRSTATE_DONE && result == DLG_PENDING) {
                if (open && SCR_active()) DLG_close();
                result = DLG_CANCELLED;
            }
        }
    }
    // Without DLGF_MODAL the dialog is usually still up here, so the caller gets DLG_PENDING and
    // has to ask DLG_result later.
    return result;
}

void DLG_init(void*) {
    DialogWork* work = &dialogwork;
    DialogRec* rec = pending;
    work->waitbox = 0;
    if (frontend() && uiservices.waitboxopen && uiservices.waitboxopen()) {
        if (uiservices.closewaitbox) uiservices.closewaitbox();
        work->waitbox = 1;
    }
    std::fill_n(work->texts, DLG_TEXTS, nullptr);
    std::fill_n(work->pictures, DLG_PICTURES, nullptr);
    // The tables point at the arrays in dialogwork, so text slots filled below, after the menu is
    // opened, are still reached through them.
    work->textlist = KitTexts{TextList{DLG_TEXTS, work->texts}, work->texts};
    work->picturelist = KitPictures{PictureTable{DLG_PICTURES, work->pictures}, work->pictures};
    work->widget = MenuWidget{};
    work->backdrop = GS_createitemsimple(nullptr, PANE_manager() ? DLG_BACKDROPPANES : DLG_BACKDROP, DLG_BACKDROPLAYER);
    if (rec && rec->menu) {
        MenuWidgetDecl* menu = rec->menu;
        // The caller's declaration is written to, so it must not be constant; its pointers lead
        // into the single dialogwork.
        menu->widget = &work->widget;
        menu->texts = &work->textlist;
        menu->pictures = &work->picturelist;
        GS_openmenu(menu);
        GS_hideunusedrows(&work->widget);
        if (GObj* panel = work->widget.panel ? GOBJ_data(work->widget.panel) : nullptr) panel->item.layer = DLG_PANELLAYER;
        DLG_bindbuttons(work->widget.panel);
    }
    // Values beyond the text table are cut.
    if (rec && rec->values)
        for (int32_t i = 0; i < rec->valuecount; i++) {
            // With firstword 179 and four values, slots 179 and 180 are filled and the last two
            // values are dropped. A negative slot is skipped too.
            const int32_t at = rec->firstword + i;
            if (at >= 0 && at < int32_t(DLG_TEXTS)) work->texts[at] = rec->values[i];
        }
    work->rec = rec;
    pending = nullptr;
    // Runs last, so the own init finds the menu, the texts and work->rec in place and may change
    // them.
    if (rec && rec->own && rec->own->init) rec->own->init(work);
}

int16_t DLG_event(void*, Control* argument, int16_t code) {
    DialogWork* work = &dialogwork;
    DialogRec* rec = work->rec;
    if (!rec || (rec->flags & DLGF_NOINPUT)) return UICODE_NONE;
    // This comes before the list test, so a confirm reaches DLG_listinput from here only when
    // DLGF_PASSCONFIRM is set as well.
    if (code == UICODE_CONFIRM && !(rec->flags & DLGF_PASSCONFIRM)) return UICODE_NONE;
    if (rec->flags & DLGF_LIST) return DLG_listinput(work, argument, code);
    if (rec->own && rec->own->event) {
        if (code == UICODE_CONFIRM || code == UICODE_BACK || code == UICODE_ACCEPT) UI_soundnext();
        return rec->own->event(work, argument, code);
    }
    return code;
}

int16_t DLG_listinput(DialogWork* work, Control*, int16_t code) {
    const bool menu = work && work->rec && work->rec->menu && work->widget.control;
    // With a menu, accept does not answer the dialog: the list gets it as a confirm on its current
    // control.
    if (code == UICODE_ACCEPT && menu) {
        LIST_handler(work->widget.control, UICODE_CONFIRM, -1, nullptr);
        return UICODE_NONE;
    }
    if (code == UICODE_CONFIRM || code == UICODE_BACK || code == UICODE_ACCEPT) {
        UI_soundnext();
        // Must precede DLG_close, because DLG_exit turns a result that is still pending into
        // DLG_CANCELLED.
        result = code == UICODE_BACK ? DLG_CANCELLED : 0;
        DLG_close();
        return UICODE_NONE;
    }
    return code;
}

void DLG_exit(void*) {
    DialogWork* work = &dialogwork;
    DialogRec* rec = work->rec;
    if (result == DLG_PENDING) result = DLG_CANCELLED;
    if (rec && rec->menu && work->widget.panel) {
        // The hot area refers to the panel's item, so it goes before the menu that owns the panel
        // is closed.
        if (GObj* panel = GOBJ_data(work->widget.panel)) MOUSE_removehotarea(&panel->item);
        GS_closemenu(&work->widget);
    }
    if (rec) SCR_setcontroller(rec->savedcontroller);
    if (work->backdrop) GS_deleteitem(work->backdrop);
    work->backdrop = nullptr;
    // Cleared before the own exit runs, so DLG_state is already null inside it and it must use the
    // work pointer it is given. The local rec keeps the record reachable.
    work->rec = nullptr;
    open = false;
    if (rec && rec->own && rec->own->exit) rec->own->exit(work);
    if (work->waitbox && frontend()) {
        work->waitbox = 0;
        if (uiservices.openwaitbox) uiservices.openwaitbox();
        if (uiservices.stepframe) uiservices.stepframe(), uiservices.stepframe();
    }
}

void DLG_close() {
    PaneSet* set = dialogset();
    const uint8_t slot = set ? SCR_findslot(set, &DLG_screen) : SCR_NOSLOT;
    if (slot == SCR_NOSLOT) return;
    SCR_slidepane(set, slot, 0);
    // The slide may have changed the pane set, so set and slot are looked up again; if the dialog
    // is no longer in that slot, the teardown stops.
    set = dialogset();
    if (!set || SCR_findslot(set, &DLG_screen) != slot) return;
    SCR_exitpane(set, slot);
    SCR_removepane(set, slot);
    if (savedslot >= 0) SCR_selectpane(set, uint8_t(savedslot));
    set->previous = -1;
    savedslot = -1;
}

// Parts 0 and 20 send back, parts 19 and 1 send accept; a panel need not have all four. The button
// entries are shared, so only one panel can be bound at a time.
void DLG_bindbuttons(ObjRecord* object) {
    GObj* panel = object ? GOBJ_data(object) : nullptr;
    if (!panel) return;
    bindbutton(&panel->item, 0, 0, UICODE_BACK);
    bindbutton(&panel->item, 1, 20, UICODE_BACK);
    bindbutton(&panel->item, 2, 19, UICODE_ACCEPT);
    bindbutton(&panel->item, 3, 1, UICODE_ACCEPT);
    MOUSE_addhotarea(&panel->item);
}
