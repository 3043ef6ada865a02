/*
 * Opens, drives and closes a small menu drawn in a frame graphic. POPUP_open builds the record,
 * the frame and either a menu-list control, whose codes pass through POPUP_filter, or a cursor
 * that POPUP_input moves from the controller buttons. A choice, a cancel or a click on the close
 * part can lead to POPUP_close, which empties the single slot at once. While the pop-up's filter
 * is on the call stack the record may not be freed, so it waits in dying until POPUP_reap, run by
 * a task and by the next open or input call, destroys it.
 */
#include "ui/popups.h"

#include "engine/controllers.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "render/listdraw.h"
#include "render/views.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/helpline.h"
#include "ui/menulist.h"
#include "ui/mouse.h"
#include "ui/pointer.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/uisounds.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t FRAMELAYER = 3;
constexpr uint8_t LISTFLAGS = 0x48;
constexpr uint16_t REAPTASKKEY = 151;

// The pop-up stack: one slot.
uint16_t stackcount;
Popup* stacktop;
// A pop-up closed while its own control was handling a code, finished by POPUP_reap.
Popup* dying;
TaskRecord* reaptask;

GObjItem* partof(Popup* popup, uint32_t part) {
    GObj* frame = popup && popup->frame ? GOBJ_data(popup->frame) : nullptr;
    return frame ? GOBJ_findchild(&frame->item, part) : nullptr;
}

void showstate(Popup* popup, uint32_t part, uint32_t state) {
    if (GObjItem* item = partof(popup, part)) {
        GOBJ_selectstate(item, state, false);
        item->state = uint8_t(state);
    }
}

// Picks the list the frame is made in: the active screen's while menus run, else the match's, with
// the screen's as the last resort. Without a menusrunning service an active screen counts as menus
// running. A null result makes POPUP_open create the frame unlinked.
ObjList* framelist() {
    const bool menus = uiservices.menusrunning ? uiservices.menusrunning() : SCR_active() != nullptr;
    if (menus && SCR_active()) return SCR_active()->itemroot;
    if (uiservices.matchobjects) return uiservices.matchobjects();
    return SCR_active() ? SCR_active()->itemroot : nullptr;
}

// Rows shown: the row parts the frame has (21, 22, ... until one is missing), less the end piece.
int16_t showrows(Popup* popup, int16_t count) {
    // With parts 21 to 27 and an end piece there is room for 7 - 1 = 6 rows. A count of 4 then
    // hides parts 25 to 27 and turns part 25 back on as the end piece, right below the last row;
    // that is why the hiding loop comes first.
    int32_t parts = 0;
    while (POPUP_FIRSTROWPART + parts < int32_t(POPUP_TEXTS) && partof(popup, uint32_t(POPUP_FIRSTROWPART + parts))) parts++;
    const bool ends = !(popup->flags & POPUP_NOENDS);
    const int32_t rows = std::max(0, ends ? parts - 1 : parts);
    const int32_t shown = std::clamp<int32_t>(count, 0, rows);
    for (int32_t part = shown; part < parts; part++)
        if (GObjItem* item = partof(popup, uint32_t(POPUP_FIRSTROWPART + part))) item->flags &= uint8_t(~GOBJF_VISIBLE);
    if (ends) {
        if (GObjItem* end = partof(popup, uint32_t(POPUP_FIRSTROWPART + shown))) end->flags |= GOBJF_VISIBLE;
        showstate(popup, uint32_t(POPUP_FIRSTROWPART + shown), POPUP_ENDSTATE);
    }
    return int16_t(shown);
}

// The parts of the pop-up go away; what the record points at is freed.
void destroy(Popup* popup) {
    if (GObj* frame = popup->frame ? GOBJ_data(popup->frame) : nullptr) {
        MOUSE_removehotarea(&frame->item);
        MOUSE_removeobject(&frame->item);
    }
    // The control was created on the list declaration, so it is removed before that memory is
    // freed.
    if (popup->control) CTRL_remove(popup->control);
    popup->control = nullptr;
    if (popup->list) MEM_free(0, popup->list);
    popup->list = nullptr;
    if (popup->frame) {
        if (popup->madein)
            OBJ_destroy(popup->madein, popup->frame);
        else
            OBJ_destroyunlinked(popup->frame);
    }
    popup->frame = nullptr;
    if (popup->texts) MEM_free(0, popup->texts);
    popup->texts = nullptr;
    PopupCloseFn close = popup->close;
    void* user = popup->user;
    const bool owninput = popup->flags & POPUP_OWNINPUT;
    // Runs with frame, control, list and texts already null. The callback can release the caller's
    // own data, such as the rows from POPUP_fromlist, but must not free the record: that happens
    // below.
    if (close) close(popup, user);
    if (owninput && uiservices.clearmatchinput) uiservices.clearmatchinput(INPUT_firstplayer());
    MEM_free(0, popup);
}

void reaptaskfn(TaskRecord*) { POPUP_reap(); }

}  // namespace

void POPUP_initdesc(PopupDesc* desc) {
    if (!desc) return;
    *desc = PopupDesc{};
    desc->frame = -1;
    desc->head = -1;
    desc->shifted = -1;
    desc->closepart = -1;
    desc->screenheight = int16_t(virtualheight());
}

Popup* POPUP_top() { return stackcount ? stacktop : nullptr; }
Control* POPUP_getcontrol(Popup* popup) { return popup ? popup->control : nullptr; }
GObj* POPUP_getitem(Popup* popup) { return popup && popup->frame ? GOBJ_data(popup->frame) : nullptr; }

// Adds two row heights for the head and end pieces. With y 400, 4 rows of height 19 and a limit of
// 480, the height is 6 * 19 = 114, so the top moves from 400 to 366 and 34 is returned. A negative
// y is raised to 0 and gives a negative distance.
int32_t POPUP_place(ObjRecord* frame, int16_t x, int16_t y, int32_t rows, int32_t rowheight, int32_t screenheight,
                    int16_t shifted, uint32_t flags) {
    if (!frame) return 0;
    const int32_t height = ((flags & POPUP_NOENDS) ? rows : rows + 2) * rowheight;
    int32_t top = y;
    if (top + height > screenheight) top = screenheight - height;
    // A frame taller than the screen starts at its top.
    top = std::max(0, std::min<int32_t>(top, y));
    const int32_t moved = y - top;
    frame->pos[0] = x;
    frame->pos[1] = top;
    // The part lies relative to the frame, so adding the distance keeps it where it was on screen.
    // It is added to the current y: placing the same frame twice would add it twice.
    if (shifted >= 0 && moved)
        if (GObj* root = GOBJ_data(frame))
            if (GObjItem* part = GOBJ_findchild(&root->item, uint32_t(shifted))) part->y = int16_t(part->y + moved);
    return moved;
}

Popup* POPUP_open(const PopupDesc* desc) {
    if (!desc) return nullptr;
    POPUP_reap();
    // One slot: the open pop-up is closed first so that nothing of it is left behind.
    if (Popup* open = POPUP_top()) POPUP_close(open);
    POPUP_reap();
    auto* popup = static_cast<Popup*>(MEM_alloc(0, sizeof(Popup)));
    if (!popup) return nullptr;
    *popup = Popup{};
    popup->texts = static_cast<const char**>(MEM_alloc(0, POPUP_TEXTS * sizeof(const char*)));
    if (!popup->texts) {
        MEM_free(0, popup);
        return nullptr;
    }
    std::fill_n(popup->texts, POPUP_TEXTS, nullptr);
    // The frame is declared with the address of this list inside the record, so the record and its
    // texts must outlive the frame.
    popup->textlist = TextList{POPUP_TEXTS, popup->texts};
    popup->madein = framelist();
    GObjDecl decl{uint16_t(desc->frame), &popup->textlist, nullptr, 0, FRAMELAYER};
    popup->frame = popup->madein ? OBJ_create(popup->madein, OBJTYPE_GOBJ, &decl) : OBJ_createunlinked(OBJTYPE_GOBJ, &decl);
    if (popup->frame) OBJ_activate(popup->frame);
    popup->rowdraw = desc->rowdraw;
    popup->filter = desc->filter;
    popup->select = desc->select;
    popup->close = desc->close;
    popup->user = desc->user;
    popup->flags = desc->flags;
    popup->owner = desc->owner;
    popup->rows = desc->rows;
    popup->count = std::max<int16_t>(desc->rows ? desc->count : 0, 0);

    popup->shown = showrows(popup, popup->count);
    if (!(popup->flags & POPUP_NOENDS) && desc->head >= 0) showstate(popup, uint32_t(desc->head), POPUP_HEADSTATE);
    POPUP_place(popup->frame, desc->x, desc->y, popup->shown, desc->rowheight, desc->screenheight, desc->shifted, popup->flags);

    int16_t selected = 0;
    if (desc->selected && desc->rows && desc->selected >= desc->rows && desc->selected < desc->rows + popup->count)
        selected = int16_t(desc->selected - desc->rows);
    // Without a list control the captions go into the text table under their part numbers; row
    // parts stop below 80, which keeps the index inside the table. Nothing scrolls, so the cursor
    // is held within the shown rows.
    if (popup->flags & POPUP_OWNINPUT) {
        for (int16_t i = 0; i < popup->shown; i++) popup->texts[POPUP_FIRSTROWPART + i] = desc->rows[i].caption;
        popup->current = std::min<int16_t>(selected, int16_t(std::max(0, popup->shown - 1)));
        showstate(popup, uint32_t(POPUP_FIRSTROWPART + popup->current), 1);
    } else {
        popup->list = static_cast<MenuListDecl*>(MEM_alloc(0, sizeof(MenuListDecl)));
        // The first-row field is one above the first part because drawing uses first row + window
        // row - 1: 22 + 0 - 1 is part 21, the part POPUP_rowdraw picks for window row 0. The row
        // count is a byte, hence the limit of 255.
        if (popup->list) {
            *popup->list = MenuListDecl{LISTFLAGS, POPUP_getitem(popup), POPUP_FIRSTROWPART + 1, 255, uint8_t(popup->shown),
                                        uint8_t(std::min<int16_t>(popup->count, 255)), desc->rows,
                                        desc->selected ? desc->selected : desc->rows};
            popup->control = CTRL_add(CONTROLTYPE_MENU, popup->list);
        }
        if (popup->control) {
            CTRL_setflags(popup->control, CONTROL_OWNNEXT | CONTROL_SWALLOWS, 1);
            LIST_setrowcallback(popup->control, POPUP_rowdraw, popup);
            LIST_setkeyfilter(popup->control, POPUP_filter);
            CTRL_setfocus(popup->control);
        }
    }
    POPUP_bindclose(popup->frame, popup, desc->closepart);
    stackcount = 1;
    stacktop = popup;
    if (!reaptask) reaptask = TASK_add(reaptaskfn, REAPTASKKEY, 1);
    return popup;
}

void POPUP_close(Popup* popup) {
    // A second close, for instance from the close callback, ends here.
    if (!popup || popup->closing) return;
    popup->closing = 1;
    if (stacktop == popup) {
        stackcount = 0;
        stacktop = nullptr;
    }
    if (GObj* frame = POPUP_getitem(popup)) frame->item.flags &= uint8_t(~GOBJF_VISIBLE);
    if (popup->owner) CTRL_setfocus(popup->owner);
    // POPUP_filter still writes to the record after its callbacks return, so it must not be freed
    // here.
    if (popup->delivering) {
        // Its control is still handling the code: the rest when it has returned.
        if (dying && dying != popup) destroy(dying);
        dying = popup;
        return;
    }
    destroy(popup);
}

void POPUP_reap() {
    if (dying && !dying->delivering) {
        Popup* popup = dying;
        // Cleared first, so a POPUP_reap called from the close callback does not destroy the same
        // record again.
        dying = nullptr;
        destroy(popup);
    }
    if (!dying && !POPUP_top() && reaptask) {
        TASK_remove(reaptask);
        reaptask = nullptr;
    }
}

// Turns the values of the list's current option row into menu rows. If that row is no option, has
// no values or memory runs out, the description is left as it was.
void POPUP_fromlist(PopupDesc* desc, Control* list) {
    if (!desc) return;
    MenuItem* item = LIST_curitem(list);
    auto* values = item && (item->flags & ITEM_OPTION) ? static_cast<OptionValues*>(item->values) : nullptr;
    if (!values || values->count == 0 || !values->entries) return;
    auto* rows = static_cast<MenuItem*>(MEM_alloc(0, values->count * sizeof(MenuItem)));
    if (!rows) return;
    for (uint32_t i = 0; i < values->count; i++)
        rows[i] = MenuItem{values->entries[i].caption, 0, const_cast<OptionValue*>(&values->entries[i]), nullptr};
    desc->rows = rows;
    desc->count = values->count;
    desc->selected = rows + std::min<uint32_t>(values->index, values->count - 1u);
    desc->owner = list;
    desc->select = POPUP_choosevalue;
    // The row array belongs to the pop-up from here on and is freed at its close; a caller that
    // replaces close or user takes over that duty.
    desc->close = [](Popup*, void* user) { MEM_free(0, user); };
    desc->user = rows;
}

int32_t POPUP_choosevalue(Popup* popup, MenuItem*, int32_t index, void*) {
    if (!popup) return 0;
    // Read before the close, which can free the record at once. The rows go with it, so the option
    // is looked up again in the owner's current row, which must still be the one POPUP_fromlist
    // read.
    Control* owner = popup->owner;
    UI_soundnext();
    CTRL_pushevent(-1, UICODE_OPTIONCHANGED, owner);
    POPUP_close(popup);
    MenuItem* item = LIST_curitem(owner);
    auto* values = item && (item->flags & ITEM_OPTION) ? static_cast<OptionValues*>(item->values) : nullptr;
    if (!values || index < 0 || index >= values->count) return 0;
    values->index = uint8_t(index);
    LIST_rebuildctl(owner);
    if (!(item->flags & ITEM_NOCONFIRM) && values->entries[index].handler) values->entries[index].handler(UICODE_CONFIRM);
    return 1;
}

// The old row is darkened first, so passing the current row again leaves it lit. The row is not
// checked here: POPUP_input keeps it between 0 and shown - 1.
void POPUP_highlight(Popup* popup, int32_t row) {
    if (!popup) return;
    showstate(popup, uint32_t(POPUP_FIRSTROWPART + popup->current), 0);
    showstate(popup, uint32_t(POPUP_FIRSTROWPART + row), 1);
    popup->current = int16_t(row);
}

void POPUP_input() {
    POPUP_reap();
    Popup* popup = POPUP_top();
    if (!popup || !(popup->flags & POPUP_OWNINPUT)) return;
    const uint32_t playflags = uiservices.playflags ? uiservices.playflags() : 0;
    if (playflags & POPUP_BALLLIVE) {
        POPUP_close(popup);
        return;
    }
    const int32_t player = INPUT_firstplayer();
    const uint32_t buttons = player >= 0 ? getcontrollerbuttons(player) : 0;
    // The cursor stops at both ends. With both buttons down, row 2 goes to 1 and back to 2.
    if ((buttons & POPUP_BUTTONUP) && popup->current > 0) POPUP_highlight(popup, popup->current - 1);
    if ((buttons & POPUP_BUTTONDOWN) && popup->current + 1 < popup->shown) POPUP_highlight(popup, popup->current + 1);
    // Comes last, because the handler or the close may free the record; nothing after it reads the
    // record.
    if (buttons & POPUP_BUTTONCONFIRM) {
        if (popup->select)
            popup->select(popup, popup->rows ? &popup->rows[popup->current] : nullptr, popup->current, popup->user);
        else
            POPUP_close(popup);
    } else if (buttons & POPUP_BUTTONCANCEL) {
        POPUP_close(popup);
    }
}

void POPUP_bindclose(ObjRecord* frame, Popup* popup, int16_t closepart) {
    GObj* root = frame ? GOBJ_data(frame) : nullptr;
    if (!root) return;
    if (closepart >= 0) {
        GObjItem* part = GOBJ_findchild(&root->item, uint32_t(closepart));
        if (part && GOBJ_hotcount(part->image)) {
            EventBinding binding{};
            binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(POPUP_closebox);
            binding.block.user = popup;
            GOBJ_bindindex(part, 0, &binding);
        }
    }
    MOUSE_addhotarea(&root->item);
}

int32_t POPUP_closebox(uint32_t, int32_t, void* user) {
    // A row click being delivered goes on; the close takes the click, so nothing behind gets it.
    if (LIST_clicked) return PRESS_PASSON;
    auto* popup = static_cast<Popup*>(user);
    // The user pointer is compared with the open pop-up before it is used, so a click bound to one
    // that has closed does nothing.
    if (popup && popup == POPUP_top()) POPUP_close(popup);
    return PRESS_TAKEN;
}

int16_t POPUP_filter(Control* control, int16_t code, void* user) {
    auto* popup = static_cast<Popup*>(user);
    if (!popup || popup->closing) return UICODE_SWALLOWED;
    // While this is set, POPUP_close parks the record instead of freeing it, which keeps the
    // accesses below valid.
    popup->delivering = 1;
    if (popup->filter) code = popup->filter(popup, code, popup->user);
    if (code == UICODE_CONFIRM) {
        if (popup->select) {
            MenuItem* item = LIST_curitem(control);
            const int32_t index = item && popup->rows ? int32_t(item - popup->rows) : -1;
            popup->select(popup, item, index, popup->user);
        } else {
            POPUP_close(popup);
        }
        code = UICODE_SWALLOWED;
    } else if (code == UICODE_BACK) {
        UI_soundnext();
        POPUP_close(popup);
        code = UICODE_SWALLOWED;
    }
    popup->delivering = 0;
    return code;
}

void POPUP_rowdraw(MenuListState* state, MenuItem*, MenuRow* row, int32_t windowrow, int32_t drawstate, void* user) {
    auto* popup = static_cast<Popup*>(user);
    if (!popup || !state) return;
    int32_t display = drawstate == 0 ? 0 : drawstate == 3 ? 3 : 1;
    const uint32_t part = uint32_t(POPUP_FIRSTROWPART + windowrow);
    if (display == 1)
        if (GObjItem* item = partof(popup, part)) HELP_set(0, int(item->spare));
    if (popup->rowdraw) display = popup->rowdraw(popup, popup->control, row ? row->index : windowrow, display, popup->user);
    showstate(popup, part, uint32_t(display));
}
