/*
 * Runs a menu list control: the items of a declaration become linked rows, and an inner grid draws
 * and scrolls those that are shown. A row's index is its place among the shown rows, or -1 inside
 * a closed group, and the grid's top row turns it into a window row. MENU_handler passes queued
 * events to LIST_handler, whose helpers change the state and report through flags; sounds, actions
 * and redraws follow from those flags. Pointer routines bound to the row children enter the same
 * handler, directly or through a queued confirm. MENU_create must come first, since without its
 * state the functions that take the control do nothing.
 */
#include "ui/menulist.h"

#include "engine/memory.h"
#include "engine/texttables.h"
#include "render/matchdisplay.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"
#include "ui/pointer.h"
#include "ui/slider.h"
#include "ui/uisounds.h"

#include <algorithm>
#include <cstring>

// Becomes 1 when a press on a row of the focused list queues a confirm; MENU_handler clears it on
// entry.
uint8_t LIST_clicked;

namespace {

// Shared by all lists, not kept per control.
uint32_t listoptions;
constexpr uint32_t OPTION_JOIN = 0x10;

// LIST_handler's result flags.
enum : uint32_t {
    DONE = 0x1,        // consumed
    // MENU_handler takes the event off the queue and stops there; LIST_handler adds DONE on its
    // way out.
    REMOVE = 0x2,      // remove the event (consumed too)
    MOVESOUND = 0x4,
    SELECTSOUND = 0x8,
    // Calls the row item's action. When HANDLER is set as well, ACTION wins.
    ACTION = 0x10,
    // Calls the handler of the option value that is current after the key was dealt with.
    HANDLER = 0x20,
    REDRAW = 0x40,
};

// Gives null for a control of another type or one whose state could not be allocated, and callers
// take null as nothing to do.
MenuListState* stateof(Control* control) {
    return control && control->type == CONTROLTYPE_MENU ? static_cast<MenuListState*>(control->data) : nullptr;
}

bool shown(const MenuRow* row) { return row && row->index >= 0; }
// A disabled row can still be stepped onto unless its item has ITEM_SKIPDISABLED.
bool selectable(const MenuRow* row) {
    return shown(row) && (row->enabled || !(row->item->flags & ITEM_SKIPDISABLED));
}

// The item's values pointer is read as OptionValues only under ITEM_OPTION.
const OptionValues* valuesof(const MenuItem* item) {
    return item && (item->flags & ITEM_OPTION) ? static_cast<const OptionValues*>(item->values) : nullptr;
}

MenuRow* rowofitem(MenuListState* s, const MenuItem* item) {
    for (MenuRow* row = s->first; row; row = row->next)
        if (row->item == item) return row;
    return nullptr;
}
// An index of -1 would match the first hidden row, which is why LIST_finditem and LIST_setoption
// refuse negative numbers beforehand.
MenuRow* rowofindex(MenuListState* s, int32_t index) {
    for (MenuRow* row = s->first; row; row = row->next)
        if (row->index == index) return row;
    return nullptr;
}
MenuRow* lastrow(MenuListState* s) {
    MenuRow* row = s->first;
    while (row && row->next) row = row->next;
    return row;
}

GObjItem* rowchild(MenuListState* s, int32_t windowrow) {
    if (!s->decl || !s->decl->object) return nullptr;
    // Child ids start one below firstrow: with firstrow 10, window row 0 is child 9. pointedrow
    // does the reverse.
    return GOBJ_findchild(&s->decl->object->item, uint32_t(s->decl->firstrow + windowrow - 1));
}

// The state given to row routines: 3 disabled, 1 lit, 0 otherwise. Disabled wins, even on the
// current row.
int32_t rowstate(MenuListState* s, const MenuRow* row) {
    if (!row->enabled) return 3;
    return row == s->current && s->focused && !s->nohighlight ? 1 : 0;
}

// The look of a row child: its kind, lit while it is the focused list's current row.
uint8_t look(MenuListState* s, const MenuRow* row) {
    const uint32_t flags = row->item->flags;
    const bool lit = rowstate(s, row) == 1;
    // rowstate gives 3 for a disabled row, so lit is false here and the highlight has to be worked
    // out again to tell the two grey looks apart.
    if (!row->enabled) return row == s->current && s->focused && !s->nohighlight ? MENUROW_GREYEDLIT : MENUROW_GREYED;
    if (flags & ITEM_HEADER) {
        if (flags & ITEM_EXPANDED) return lit ? MENUROW_OPENHEADERLIT : MENUROW_OPENHEADER;
        return lit ? MENUROW_HEADERLIT : MENUROW_HEADER;
    }
    if (flags & ITEM_MEMBER) return lit ? MENUROW_MEMBERLIT : MENUROW_MEMBER;
    if (flags & ITEM_OPTION) return lit ? MENUROW_OPTIONLIT : MENUROW_OPTION;
    return lit ? MENUROW_LIT : MENUROW_PLAIN;
}

// Every window row's child: shown with its look while a row is there, hidden after the last row.
void decorate(MenuListState* s) {
    // Goes over the window, not the rows, so children left over after a group closes are hidden
    // too.
    for (int32_t r = 0; r < s->grid.visiblerows; r++) {
        GObjItem* child = rowchild(s, r);
        if (!child) continue;
        MenuRow* row = rowofindex(s, s->grid.toprow + r);
        if (!row) {
            child->flags &= uint8_t(~GOBJF_VISIBLE);
            continue;
        }
        child->flags |= GOBJF_VISIBLE;
        GOBJ_selectstate(child, look(s, row), false);
        // The arrows appear only where left and right would change the value: an enabled option
        // row that cycles.
        const bool arrows = valuesof(row->item) && (row->item->flags & ITEM_CYCLES) && row->enabled;
        GOBJ_setvisible(child, MENU_VALUELEFT, arrows);
        GOBJ_setvisible(child, MENU_VALUERIGHT, arrows);
    }
}

void callrow(MenuListState* s, MenuRow* row) {
    if (!s->rowroutine || !row) return;
    s->rowroutine(s, row->item, row, row->index - s->grid.toprow, rowstate(s, row), s->user);
}

void redraw(MenuListState* s) {
    LIST_drawall(&s->grid);
    decorate(s);
}

// The grid's cursor onto the current row.
void scrolltocurrent(MenuListState* s) {
    // A current row inside a closed group has no place in the grid, so the view stays where it is.
    if (!s->current || s->current->index < 0) return;
    LIST_scrollto(&s->grid, s->current->index, 0);
}

// The grid counts shown rows only, so this must follow each change of the row indices.
void setcount(MenuListState* s) {
    uint8_t n = 0;
    for (MenuRow* row = s->first; row; row = row->next)
        if (shown(row)) n++;
    s->shown = n;
    LIST_setcount(&s->grid, n, -1);
}

// A message to the inner grid through a temporary event at the head of the queue.
int16_t togrid(MenuListState* s, int16_t source, int16_t code) {
    if (!s->gridcontrol) return UICODE_NONE;
    ControlEvent* temporary = CTRL_pushevent(source, code, s->gridcontrol);
    // When no event could be pushed, the code goes straight to GRID_key together with its source.
    const int16_t result = temporary ? GRID_handler(s->gridcontrol, code) : GRID_key(s->gridcontrol, code, source);
    if (temporary) CTRL_removeevent(temporary);
    return result;
}

void lower(char* text) {
    // Bit 5 separates the cases of ASCII letters: A, 0x41, becomes a, 0x61. Digits and blanks have
    // the bit already and stay the same.
    for (; *text; text++) *text = char(*text | 0x20);
}

// The text a caption shows: a TextRef decoded, cut to the cell.
void copycaption(char* out, uint32_t size, const char* caption) {
    if (!caption) {
        out[0] = 0;
        return;
    }
    if (TEXT_isref(caption)) {
        // The pointer's value is itself the reference here, not an address to read. The decoded
        // text is a separate allocation, freed once it is copied.
        char* decoded = TEXT_get(TextRef(reinterpret_cast<uintptr_t>(caption)));
        TEXT_copy(out, decoded ? decoded : "", size);
        if (decoded) MEM_free(0, decoded);
        return;
    }
    TEXT_copy(out, caption, size);
}

// A value caption: two parts "a\0b\0" are shown as "a b" (no blank after "HURR" or "KNOCK" under
// the join option); an empty second part shows the first only.
void valuecaption(char* out, uint32_t size, const MenuItem* item) {
    const OptionValue* value = LIST_valueptr(item);
    out[0] = 0;
    if (!value || !value->caption) return;
    // A text reference has no second part in memory to step to, so it is shown as a single
    // caption.
    if (!(item->flags & ITEM_TWOPARTS) || TEXT_isref(value->caption)) {
        copycaption(out, size, value->caption);
        return;
    }
    const char* first = value->caption;
    // The second part starts right after the first one's end, so an ITEM_TWOPARTS caption needs
    // both terminators even when the second part is empty.
    const char* second = first + std::strlen(first) + 1;
    TEXT_copy(out, first, size);
    if (!*second) return;
    const bool join = (listoptions & OPTION_JOIN) && (std::strcmp(first, "HURR") == 0 || std::strcmp(first, "KNOCK") == 0);
    size_t at = std::strlen(out);
    // The blank is added only with room for it and the end. LEFT and HOOK become LEFT HOOK, with
    // the second part written from position 5; KNOCK and DOWN under the join option become
    // KNOCKDOWN, written from position 5 as well.
    if (!join && at + 1 < size) out[at++] = ' ', out[at] = 0;
    TEXT_copy(out + at, second, uint32_t(size - at));
}

void celltext(MenuListState* s, int32_t index, int32_t column, char* buffer, uint32_t size) {
    MenuRow* row = rowofindex(s, index);
    buffer[0] = 0;
    if (!row) return;
    const uint32_t limit = std::min<uint32_t>(size, MENU_CELLWIDTH);  // 44 characters and the end
    const MenuItem* item = row->item;
    if (column == 0) {
        // With both flags the value takes the place of the caption in column 0, and column 1 stays
        // empty.
        if ((item->flags & (ITEM_OPTION | ITEM_VALUECAPTION)) == (ITEM_OPTION | ITEM_VALUECAPTION))
            valuecaption(buffer, limit, item);
        else
            copycaption(buffer, limit, item->caption);
        if (item->flags & ITEM_MEMBER) lower(buffer);
    } else if ((item->flags & (ITEM_OPTION | ITEM_VALUECAPTION)) == ITEM_OPTION) {
        valuecaption(buffer, limit, item);
    }
    if (s->decl->flags & MENU_LOWER) lower(buffer);
    // Called for column 0 alone, so a row with two columns is reported once per draw, after its
    // caption is in the buffer.
    if (column == 0) callrow(s, row);
}

// The grid's user pointer is the list's control, set in MENU_build. A cell of size 0 is left alone
// because even the empty text needs one byte.
void captioncell(int32_t row, int32_t, void* cell, uint32_t size, void* user) {
    if (MenuListState* s = stateof(static_cast<Control*>(user)); s && size) celltext(s, row, 0, static_cast<char*>(cell), size);
}
void valuecell(int32_t row, int32_t, void* cell, uint32_t size, void* user) {
    if (MenuListState* s = stateof(static_cast<Control*>(user)); s && size) celltext(s, row, 1, static_cast<char*>(cell), size);
}

// The inner grid's cursor moved (or was redrawn).
void cursormoved(GObjItem*, int32_t offset, void* user) {
    MenuListState* s = stateof(static_cast<Control*>(user));
    if (!s) return;
    // A cursorrow of -1 means that no row has been reported yet, so there is no old row to put
    // out.
    if (s->cursorrow >= 0 && s->cursorrow != offset && s->rowroutine)
        if (MenuRow* old = rowofindex(s, s->grid.toprow + s->cursorrow))
            s->rowroutine(s, old->item, old, s->cursorrow, old->enabled ? 0 : 3, s->user);
    s->cursorrow = int16_t(offset);
    // A slider or the pointer may have moved the grid under the list: its row is the current one.
    if (MenuRow* row = rowofindex(s, s->grid.toprow + offset); row && row != s->current && selectable(row)) s->current = row;
    decorate(s);
    if (s->rowroutine && s->current && s->current->index >= 0) callrow(s, s->current);
}

void redrawrow(MenuListState* s, MenuRow* row) {
    if (!shown(row)) return;
    LIST_drawrow(&s->grid, row->index);
    decorate(s);
}

// The choice is kept in the declaration, which outlives this state, so the next MENU_build can
// start on the same item.
void record(MenuListState* s, MenuItem* item) {
    if (s->decl->flags & MENU_REMEMBER) s->decl->chosen = item;
}

// Opens or closes the group that follows a header.
void togglegroup(MenuListState* s, MenuRow* header) {
    MenuItem* item = header->item;
    const bool open = !(item->flags & ITEM_EXPANDED);
    int16_t index = header->index;
    MenuRow* row = header->next;
    int16_t members = 0;
    for (; row && (row->item->flags & ITEM_MEMBER); row = row->next) {
        row->index = open ? ++index : -1;
        members++;
    }
    for (; row; row = row->next)
        if (row->index >= 0) row->index = int16_t(row->index + (open ? members : -members));
    if (open)
        item->flags |= ITEM_EXPANDED;
    else
        item->flags &= ~uint32_t(ITEM_EXPANDED);
    setcount(s);
    if (open && shown(header)) {
        // First the whole group is brought into view, then the cursor goes back to the current
        // row.
        LIST_showrange(&s->grid, header->index, header->index + members);
        LIST_scrollto(&s->grid, s->current->index, 0);
    } else {
        scrolltocurrent(s);
    }
    redraw(s);
}

void makecurrent(MenuListState* s, MenuRow* row) {
    s->current = row;
    scrolltocurrent(s);
    redraw(s);
}

// The first selectable row from the top.
MenuRow* firstselectable(MenuListState* s) {
    for (MenuRow* row = s->first; row; row = row->next)
        if (selectable(row)) return row;
    return nullptr;
}

// Looks for the next selectable row in one direction. Hidden rows are passed over uncounted, but
// shown rows that cannot be selected count as steps, since the grid's cursor has to cross them.
void upordown(MenuListState* s, Control* control, bool up, int16_t source, uint32_t* flags) {
    MenuRow* start = s->current;
    if (!start) return;
    int32_t passed = 0;
    MenuRow* found = nullptr;
    for (MenuRow* row = up ? start->prev : start->next; row; row = up ? row->prev : row->next) {
        if (!shown(row)) continue;
        passed++;
        if (selectable(row)) {
            found = row;
            break;
        }
    }
    if (found) {
        // Set before the grid moves, because cursormoved reports the current row to the row
        // routine during each step.
        s->current = found;
        // With the current row at 3, an unselectable row at 4 and the target at 5, the grid is
        // sent two steps down.
        for (int32_t n = 0; n < passed; n++) togrid(s, source, up ? UICODE_UP : UICODE_DOWN);
        // Set again, since cursormoved may have changed the current row while the grid was
        // stepping.
        s->current = found;
        decorate(s);
        // This path sets neither DONE nor REMOVE, so MENU_handler goes on to the next queued
        // event.
        if (s->count > 1) *flags |= MOVESOUND;
        return;
    }
    (void)control;
    if (s->decl->flags & MENU_WRAP) {
        // The search begins at the far end and stops at the start row at the latest. If nothing
        // else can be selected, the current row stays and no sound is asked for.
        MenuRow* row = up ? lastrow(s) : s->first;
        while (row && row != start && !selectable(row)) row = up ? row->prev : row->next;
        if (!row) row = start;
        if (row != start) *flags |= MOVESOUND;
        makecurrent(s, row);
        *flags |= REMOVE;
        return;
    }
    // Neither found nor wrapping: the current row stays, in view.
    GridState& g = s->grid;
    // A hidden current row has index -1 and is treated as row 0.
    const int32_t index = std::max<int32_t>(start->index, 0);
    if (up) {
        if (index < g.visiblerows) {
            g.toprow = 0;
        } else {
            // Puts the current row at the bottom of the window to show what lies above it: index 9
            // with 5 visible rows gives top row 5 and cursor row 4.
            g.toprow = uint16_t(index - g.visiblerows + 1);
        }
    } else if (s->shown - index < g.visiblerows) {
        // Near the end the last page is shown: 12 rows, index 9 and 5 visible give top row 7 and
        // cursor row 2. A list shorter than its window stays at 0.
        g.toprow = uint16_t(std::max<int32_t>(s->shown - g.visiblerows, 0));
    } else {
        g.toprow = uint16_t(index);
    }
    g.cursorrow = uint8_t(index - g.toprow);
    scrolltocurrent(s);
    redraw(s);
    *flags |= REMOVE;
}

void leftorright(MenuListState* s, Control* control, bool left, int16_t source, int16_t* code, uint32_t* flags) {
    *flags |= DONE;
    MenuRow* row = s->current;
    if (!row) return;
    MenuItem* item = row->item;
    // The changed code becomes LIST_handler's result and is also what a value handler receives.
    if (item->flags & ITEM_SWALLOW) *code = UICODE_SWALLOWED;
    if (item->flags & ITEM_MOVESOUND) *flags |= MOVESOUND;
    auto* values = static_cast<OptionValues*>(valuesof(item) ? item->values : nullptr);
    if (!values || !row->enabled || !(item->flags & ITEM_CYCLES) || values->count == 0) return;
    const int32_t count = values->count;
    // An index beyond the values is brought back to the last one before the step.
    const int32_t index = std::min<int32_t>(values->index, count - 1);
    // Wraps at both ends. With 4 values, left from 0 gives (0 + 3) % 4 = 3 and right from 3 gives
    // 4 % 4 = 0.
    values->index = uint8_t((index + (left ? count - 1 : 1)) % count);
    if (item->flags & ITEM_HANDLERONMOVE) *flags |= HANDLER;
    if (count > 1) *flags |= MOVESOUND;
    const int16_t pushed = (item->flags & ITEM_LEFTRIGHT) ? (left ? UICODE_OPTIONLEFT : UICODE_OPTIONRIGHT) : UICODE_OPTIONCHANGED;
    // The new index is stored before this event is pushed, so whoever reads the event finds the
    // new value.
    CTRL_pushevent(source, pushed, control);
    *flags |= REDRAW;
}

// Acts on the current row according to its item flags, tested in the order select, option, header,
// plain. The event counts as consumed even if the row is missing or disabled.
void confirm(MenuListState* s, Control* control, uint32_t* flags) {
    *flags |= DONE;
    MenuRow* row = s->current;
    if (!row || !row->enabled) return;
    MenuItem* item = row->item;
    if (item->flags & ITEM_SELECT) {
        if (!s->select) return;
        GObjItem* child = rowchild(s, row->index - s->grid.toprow);
        // A select item is handed to the callback with its row child's extent. No action, sound or
        // record follows, and the event is removed.
        s->select(control, item, GOBJ_extent(child), s->user, 0);
        *flags |= REMOVE;
        return;
    }
    if (item->flags & ITEM_OPTION) {
        if (item->flags & ITEM_NOCONFIRM) return;
        record(s, item);
        *flags |= HANDLER | SELECTSOUND;
        return;
    }
    if (item->flags & ITEM_HEADER) {
        // A header opens or closes its group first; its own action, if it has one, runs afterwards
        // in LIST_handler.
        togglegroup(s, row);
        *flags |= ACTION | SELECTSOUND;
        return;
    }
    record(s, item);
    *flags |= ACTION | SELECTSOUND;
}

// Pointer routines: user is the list's control, item the row child's id.
MenuRow* pointedrow(MenuListState* s, uint32_t item) {
    const int32_t windowrow = int32_t(item) - s->decl->firstrow + 1;
    if (windowrow < 0 || windowrow >= s->grid.visiblerows) return nullptr;
    return rowofindex(s, s->grid.toprow + windowrow);
}

// Makes the row under the pointer current. Returns 0 when that worked and 1 when it was refused,
// which rowpress relies on.
int32_t rowenter(uint32_t item, int32_t, void* user) {
    auto* control = static_cast<Control*>(user);
    MenuListState* s = stateof(control);
    if (!s) return 1;
    const bool focused = CTRL_getfocus() == control;
    // A list without focus may take it from the pointer only if it can have focus and lacks
    // CONTROL_NOPOINTER.
    if (!focused && (!CTRL_canfocus(control) || (control->flags & CONTROL_NOPOINTER))) return 1;
    MenuRow* row = pointedrow(s, item);
    if (!row || !row->enabled || !shown(row)) {
        MOUSE_selectcursor(2);
        return 1;
    }
    if (!focused) CTRL_setfocus(control);
    if (row != s->current) {
        makecurrent(s, row);
        resetanimlist();
        if ((s->decl->flags & MENU_SOUNDS) && s->count > 1) UI_soundprev();
    }
    MOUSE_selectcursor(1);
    return 0;
}

int32_t rowleave(uint32_t, int32_t, void* user) {
    if (CTRL_getfocus() == static_cast<Control*>(user)) MOUSE_selectcursor(0);
    return 1;
}

int32_t rowpress(uint32_t item, int32_t index, void* user) {
    auto* control = static_cast<Control*>(user);
    MenuListState* s = stateof(control);
    if (!s) return PRESS_PASSON;
    if (CTRL_getfocus() == control) {
        // Entering first makes the pressed row current, so the confirm queued below acts on that
        // row.
        if (rowenter(item, index, user) != 0) return PRESS_PASSON;
        LIST_clicked = 1;
        CTRL_queueevent(0, UICODE_CONFIRM, control);
        MOUSE_selectcursor(0);
        // The press is kept from others only when the row has an action; for options and groups it
        // is passed on although the confirm is queued.
        return s->current && s->current->item->action ? PRESS_TAKEN : PRESS_PASSON;
    }
    if (control->flags & CONTROL_CLICKCONFIRMS) {
        uint32_t flags = 0;
        // Confirms the list's current row, whichever row was pressed, and leaves the focus where
        // it is.
        LIST_handler(control, UICODE_CONFIRM, -1, &flags);
    }
    return PRESS_PASSON;
}

int32_t arrowpress(uint32_t item, int32_t, void* user) {
    auto* control = static_cast<Control*>(user);
    if (!stateof(control) || CTRL_getfocus() != control) return PRESS_PASSON;
    uint32_t flags = 0;
    // The arrow's id gives only the direction; the key is applied to the current row.
    LIST_handler(control, item == MENU_VALUELEFT ? UICODE_LEFT : UICODE_RIGHT, -1, &flags);
    return PRESS_TAKEN;
}

void unbindrows(MenuListState* s) {
    for (int32_t r = 0; r < s->grid.visiblerows; r++) {
        GObjItem* child = rowchild(s, r);
        if (!child) continue;
        for (GObjItem* part : {child, GOBJ_findchild(child, MENU_VALUELEFT), GOBJ_findchild(child, MENU_VALUERIGHT)}) {
            if (!part || !part->binding) continue;
            // The plain binding keeps the image's hot items but has no callbacks and no user, so
            // the pointer can no longer reach a control that is going away.
            EventBinding plain{};
            plain.hot = GOBJ_hotitems(part->image);
            GOBJ_bindindex(part, 0, &plain);
        }
    }
}

}  // namespace

void LIST_setoptions(uint32_t bits) { listoptions = bits; }

// Makes the rows and the grid's settings afresh from a declaration. The control's state must
// already be attached; the old rows are freed, so row pointers from before are dead afterwards.
void MENU_build(Control* control, MenuListDecl* decl) {
    MenuListState* s = stateof(control);
    if (!s || !decl) return;
    if (s->pool) MEM_free(0, s->pool);
    s->pool = nullptr;
    s->first = s->current = s->saved = nullptr;
    s->decl = decl;
    s->count = decl->items ? decl->count : 0;
    if (s->count) {
        s->pool = static_cast<MenuRow*>(MEM_alloc(0, sizeof(MenuRow) * s->count));
        // Without memory for the rows the list is simply empty.
        if (!s->pool) s->count = 0;
    }
    // Starts open, so members that come before the first header are shown.
    bool groupopen = true;
    int16_t next = 0;
    MenuRow* chosen = nullptr;
    MenuRow* lastshown = nullptr;
    for (uint8_t i = 0; i < s->count; i++) {
        MenuRow* row = &s->pool[i];
        MenuItem* item = &decl->items[i];
        *row = MenuRow{i ? &s->pool[i - 1] : nullptr, nullptr, 1, 0, item};
        if (i) s->pool[i - 1].next = row;
        if (i > 0 && (item->flags & ITEM_MEMBER) && !groupopen)
            row->index = -1;
        else
            row->index = next++;
        if (item->flags & ITEM_HEADER) groupopen = item->flags & ITEM_EXPANDED;
        // The flag is written into the declaration's own item, which therefore has to be writable.
        if ((item->flags & ITEM_OPTION) && !(item->flags & (ITEM_VALUECAPTION | ITEM_NOCYCLE))) item->flags |= ITEM_CYCLES;
        if (auto* values = static_cast<OptionValues*>(valuesof(item) ? item->values : nullptr); values && values->count)
            values->index = std::min<uint8_t>(values->index, uint8_t(values->count - 1));
        if (row->index >= 0) lastshown = row;
        // If the chosen item is inside a closed group, the nearest shown row above it is taken.
        if (item == decl->chosen) chosen = row->index >= 0 ? row : lastshown;
    }
    s->first = s->count ? &s->pool[0] : nullptr;
    s->current = chosen ? chosen : s->first;
    s->shown = uint8_t(next);
    s->nohighlight = false;

    const bool two = decl->flags & MENU_TWOCOLUMNS;
    GRID_init(&s->grid, decl->visiblerows, two ? 2 : 1, uint16_t(s->shown));
    s->cellwidths[0] = s->cellwidths[1] = MENU_CELLWIDTH;
    s->slotbases[0] = decl->firstrow;
    s->slotbases[1] = decl->valueslot;
    s->cellroutines[0] = captioncell;
    s->cellroutines[1] = valuecell;
    // The grid points at arrays inside the list's state, so the state must stay at its address
    // while the grid is in use.
    s->grid.widths = s->cellwidths;
    s->grid.slotbases = s->slotbases;
    s->grid.cellroutines = s->cellroutines;
    s->grid.flags = GRID_FOCUS;
    s->grid.display = decl->object;
    s->grid.rowroutine = cursormoved;
    s->grid.user = control;
}

void MENU_create(Control* control, const void* declaration) {
    control->data = nullptr;
    auto* decl = static_cast<MenuListDecl*>(const_cast<void*>(declaration));
    if (!decl) return;
    auto* s = static_cast<MenuListState*>(MEM_alloc(0, sizeof(MenuListState)));
    if (!s) return;
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->control = control;
    s->cursorrow = -1;
    // Attached before MENU_build, which finds the state through the control.
    control->data = s;
    MENU_build(control, decl);
    s->gridcontrol = CTRL_add(CONTROLTYPE_GRID, &s->grid);
    if (s->gridcontrol) {
        // The inner grid is disabled as a control of its own; the list passes it the keys it needs
        // through togrid.
        CTRL_setflags(s->gridcontrol, CONTROL_DISABLED, 1);
    } else {
        // When no further control can be added, one inside the state takes its place and is set up
        // by hand.
        s->owngrid = Control{nullptr, nullptr, CONTROLTYPE_GRID, CONTROL_DISABLED, nullptr, nullptr};
        s->gridcontrol = &s->owngrid;
        GRID_create(s->gridcontrol, &s->grid);
    }
    scrolltocurrent(s);
    redraw(s);
    MENU_bindrows(control);
}

void MENU_destroy(Control* control) {
    MenuListState* s = stateof(control);
    if (!s) return;
    // The bindings hold this control as their user, so they go before the state is freed.
    unbindrows(s);
    if (s->gridcontrol) {
        GRID_destroy(s->gridcontrol);
        // The built-in control was not added by CTRL_add, so it must not be removed. It lies
        // inside the state, which is why the state is freed last.
        if (s->gridcontrol != &s->owngrid) CTRL_remove(s->gridcontrol);
    }
    if (s->pool) MEM_free(0, s->pool);
    MEM_free(0, s);
    control->data = nullptr;
}

void MENU_refresh(Control* control, const void* declaration) {
    MenuListState* s = stateof(control);
    auto* decl = static_cast<MenuListDecl*>(const_cast<void*>(declaration));
    if (!s || !decl) return;
    // The grid keeps its buffer and sliders; only the rows and counts are made again.
    GridState kept = s->grid;
    MENU_build(control, decl);
    GridState& g = s->grid;
    g.cells = kept.cells, g.cellsize = kept.cellsize, g.control = kept.control;
    std::memcpy(g.sliders, kept.sliders, sizeof g.sliders);
    // The old count is put back before setcount gives the new one, so LIST_setcount starts from
    // the count the grid had.
    g.rowcount = kept.rowcount;
    setcount(s);
    scrolltocurrent(s);
    redraw(s);
}

// The same two bindings serve every window row. The routines work out the row from the child id
// when they are called, so scrolling and new groups need no new binding.
void MENU_bindrows(Control* control) {
    MenuListState* s = stateof(control);
    if (!s) return;
    EventBinding row{}, arrow{};
    row.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(&rowenter);
    row.block.callbacks[BINDSLOT_LEAVE] = reinterpret_cast<void*>(&rowleave);
    row.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&rowpress);
    row.block.user = control;
    arrow.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&arrowpress);
    arrow.block.user = control;
    for (int32_t r = 0; r < s->grid.visiblerows; r++) {
        GObjItem* child = rowchild(s, r);
        if (!child) continue;
        GOBJ_bindindex(child, 0, &row);
        GOBJ_bindindex(GOBJ_findchild(child, MENU_VALUELEFT), 0, &arrow);
        GOBJ_bindindex(GOBJ_findchild(child, MENU_VALUERIGHT), 0, &arrow);
    }
    if (!(s->decl->flags & MENU_KEEPPOINTER)) {
        MOUSE_hideall();
        if (CursorMode* mode = MOUSE_current()) {
            mode->flags &= ~uint32_t(CURSOR_SHOWN);
            mode->flags |= CURSOR_WAKE;
        }
    }
}

Control* MENU_innergrid(Control* control) {
    MenuListState* s = stateof(control);
    return s ? s->gridcontrol : nullptr;
}

// Works through the queue until one event is consumed. The code passed in is returned only if the
// queue is empty.
int16_t MENU_handler(Control* control, int16_t code) {
    LIST_clicked = 0;
    if (!stateof(control)) return code;
    int16_t result = code;
    for (ControlEvent* event = CTRL_events(); event;) {
        uint32_t flags = 0;
        result = LIST_handler(control, int16_t(event->code), event->source, &flags);
        // Read after the call, since handling an event can add and remove others.
        ControlEvent* next = event->next;
        if (flags & REMOVE) {
            next = CTRL_removeevent(event);
            break;
        }
        if (flags & DONE) break;
        event = next;
    }
    return result;
}

// Carries out one code in two stages: the switch changes the state and collects flags, then
// sounds, the action or value handler and the redraw follow. Flags may be null when the caller
// does not need them.
int16_t LIST_handler(Control* control, int16_t code, int16_t source, uint32_t* flags) {
    MenuListState* s = stateof(control);
    uint32_t local = 0;
    if (!flags) flags = &local;
    if (!s) return code;
    // The filter comes first and may replace the code, so everything below sees its answer.
    if (s->keyfilter) code = s->keyfilter(control, code, s->user);
    const bool horizontal = s->decl->flags & MENU_HORIZONTAL;
    int16_t result = code;
    switch (code) {
    case UICODE_UP:
    case UICODE_DOWN: upordown(s, control, code == UICODE_UP, source, flags); break;
    case UICODE_LEFT:
    case UICODE_RIGHT:
        if (horizontal)
            upordown(s, control, code == UICODE_LEFT, source, flags);
        else
            leftorright(s, control, code == UICODE_LEFT, source, &code, flags);
        result = code;
        break;
    case UICODE_CONFIRM: confirm(s, control, flags); break;
    case UICODE_GAINFOCUS: {
        // No saved row means focus has not been lost since the rows were built or since the last
        // gain. Then the chosen item is looked for from the current row downward; otherwise the
        // position is left as it is.
        if (!s->saved) {
            MenuRow* row = nullptr;
            if (s->decl->chosen)
                for (MenuRow* r = s->current; r && !row; r = r->next)
                    if (r->item == s->decl->chosen && shown(r)) row = r;
            s->current = row ? row : (s->current ? s->current : s->first);
            if (!row && s->decl->chosen == nullptr && !s->current) s->current = s->first;
            scrolltocurrent(s);
        }
        s->saved = nullptr;
        s->focused = true;
        resetanimlist();
        togrid(s, source, UICODE_GAINFOCUS);
        redraw(s);
        *flags |= DONE;
        break;
    }
    case UICODE_LOSEFOCUS:
        // With MENU_KEEPROW the row stays lit and the list still counts itself as focused after
        // losing focus.
        if (!(s->decl->flags & MENU_KEEPROW)) {
            s->focused = false;
            decorate(s);
            togrid(s, source, UICODE_LOSEFOCUS);
        }
        s->saved = s->current;
        *flags |= DONE;
        break;
    case UICODE_BACK: *flags |= DONE; break;
    case UICODE_SWALLOWED:
        *flags |= REMOVE;
        result = UICODE_NONE;
        break;
    default: break;
    }
    MenuRow* row = s->current;
    const bool sounds = s->decl->flags & MENU_SOUNDS;
    if (row && (*flags & (ACTION | HANDLER))) {
        if (sounds && (*flags & SELECTSOUND)) {
            // The select sound is played before the action runs, and its flag is cleared so that
            // it is not played again below.
            UI_soundnext();
            *flags &= ~uint32_t(SELECTSOUND);
        }
        if (*flags & ACTION) {
            if (row->item->action) row->item->action();
        } else if (const OptionValue* value = LIST_valueptr(row->item); value && value->handler) {
            value->handler(code);
        }
    }
    if ((*flags & REDRAW) && row) redrawrow(s, row);
    if (sounds) {
        if (*flags & MOVESOUND)
            UI_soundprev();
        else if (*flags & SELECTSOUND)
            UI_soundnext();
    }
    if (*flags & REMOVE) *flags |= DONE;
    return result;
}

void LIST_setrowcallback(Control* control, MenuRowFn routine, void* user) {
    if (MenuListState* s = stateof(control)) s->rowroutine = routine, s->user = user;
}
void LIST_setuser(Control* control, void* user) {
    if (MenuListState* s = stateof(control)) s->user = user;
}
void LIST_setselectcallback(Control* control, MenuSelectFn routine) {
    if (MenuListState* s = stateof(control)) s->select = routine;
}
void LIST_setkeyfilter(Control* control, MenuKeyFilter routine) {
    if (MenuListState* s = stateof(control)) s->keyfilter = routine;
}

// The place among the shown rows, not in the declaration's items; -1 for a row in a closed group
// or an empty list.
int32_t LIST_itemid(Control* control) {
    MenuListState* s = stateof(control);
    return s && s->current ? s->current->index : -1;
}
int32_t LIST_cursorrow(Control* control) {
    MenuListState* s = stateof(control);
    return s ? s->grid.cursorrow : -1;
}
MenuItem* LIST_curitem(Control* control) {
    MenuListState* s = stateof(control);
    return s && s->current ? s->current->item : nullptr;
}
MenuItem* LIST_rowitem(Control* control, int32_t windowrow) {
    MenuListState* s = stateof(control);
    MenuRow* row = s ? rowofindex(s, s->grid.toprow + windowrow) : nullptr;
    return row && windowrow >= 0 ? row->item : nullptr;
}
MenuItem* LIST_finditem(Control* control, int32_t index) {
    MenuListState* s = stateof(control);
    MenuRow* row = s && index >= 0 ? rowofindex(s, index) : nullptr;
    return row ? row->item : nullptr;
}
bool LIST_isenabled(Control* control, const MenuItem* item) {
    MenuListState* s = stateof(control);
    MenuRow* row = s ? rowofitem(s, item) : nullptr;
    return row && row->enabled;
}
MenuListDecl* LIST_decl(Control* control) {
    MenuListState* s = stateof(control);
    return s ? s->decl : nullptr;
}
GObj* LIST_gridobject(Control* control) {
    MenuListState* s = stateof(control);
    return s ? s->grid.display : nullptr;
}
// The index is limited to the last value, so stale data cannot point past the entries. Items that
// are not options give 0.
int32_t LIST_valueindex(const MenuItem* item) {
    const OptionValues* values = valuesof(item);
    return values && values->count ? std::min<int32_t>(values->index, values->count - 1) : 0;
}
const OptionValue* LIST_valueptr(const MenuItem* item) {
    const OptionValues* values = valuesof(item);
    if (!values || !values->count || !values->entries) return nullptr;
    return &values->entries[LIST_valueindex(item)];
}

void LIST_redrawitem(Control* control, const MenuItem* item) {
    MenuListState* s = stateof(control);
    if (s) redrawrow(s, rowofitem(s, item));
}
void LIST_rebuildctl(Control* control) {
    if (MenuListState* s = stateof(control)) redraw(s);
}
// Takes a number of either sign and wraps it: with 4 values, -1 gives 3 and 9 gives 1. Neither the
// value's handler is called nor an event pushed.
void LIST_setoption(Control* control, int32_t index, int32_t n) {
    MenuListState* s = stateof(control);
    MenuRow* row = s && index >= 0 ? rowofindex(s, index) : nullptr;
    auto* values = row && valuesof(row->item) ? static_cast<OptionValues*>(row->item->values) : nullptr;
    if (!values || values->count == 0) return;
    const int32_t count = values->count;
    values->index = uint8_t(((n % count) + count) % count);
    redrawrow(s, row);
}
void LIST_enableitem(Control* control, const MenuItem* item, bool on) {
    MenuListState* s = stateof(control);
    MenuRow* row = s ? rowofitem(s, item) : nullptr;
    if (!row) return;
    row->enabled = on ? 1 : 0;
    // A skipped row cannot stay current once it is disabled. The first selectable row from the top
    // replaces it; if there is none, the highlight is turned off until a row can be selected
    // again.
    if (!on && (item->flags & ITEM_SKIPDISABLED) && row == s->current) {
        if (MenuRow* next = firstselectable(s)) {
            s->nohighlight = false;
            makecurrent(s, next);
        } else {
            s->nohighlight = true;
            redraw(s);
        }
    } else if (on && s->nohighlight && selectable(row)) {
        s->nohighlight = false;
    }
    redrawrow(s, row);
}
void LIST_selectbyptr(Control* control, const MenuItem* item) {
    MenuListState* s = stateof(control);
    MenuRow* row = s ? rowofitem(s, item) : nullptr;
    if (!row) return;
    if (!shown(row)) {
        // A hidden row lies in a closed group, so the nearest header above it is found and its
        // group opened.
        MenuRow* header = row->prev;
        while (header && !(header->item->flags & ITEM_HEADER)) header = header->prev;
        if (header && !(header->item->flags & ITEM_EXPANDED)) togglegroup(s, header);
    }
    if (!shown(row)) return;
    makecurrent(s, row);
}

namespace {

// Adds a step unless it would leave the range. At a limit, say 10 of 10, the press is still taken
// but the value stays and the change routine is not called.
int32_t sliderstep(Slider* slider, int32_t step) {
    if (!slider || !slider->value || (slider->flags & SLIDER_INACTIVE)) return PRESS_PASSON;
    const int32_t value = *slider->value + step;
    if (value < slider->minimum || value > slider->maximum) return PRESS_TAKEN;
    *slider->value = int16_t(value);
    SLIDER_update(slider);
    if (slider->change) slider->change(slider, slider->user);
    return PRESS_TAKEN;
}
int32_t sliderdown(uint32_t, int32_t, void* user) { return sliderstep(static_cast<Slider*>(user), -1); }
int32_t sliderup(uint32_t, int32_t, void* user) { return sliderstep(static_cast<Slider*>(user), 1); }

}  // namespace

// Makes a slider on the nth slider child and binds its two buttons. The declaration is copied
// because its object is replaced by that child. The bindings hold the slider, so it must end
// through SLIDER_destroy.
Slider* SLIDER_createchild(GObjItem* object, int32_t n, const SliderDecl* decl) {
    if (!object || !decl || n < 0 || n + MENU_SLIDERCHILD > 255) return nullptr;
    SliderDecl own = *decl;
    own.object = GOBJ_findchild(object, uint32_t(n + MENU_SLIDERCHILD));
    Slider* slider = SLIDER_create(&own);
    if (!slider) return nullptr;
    EventBinding down{}, up{};
    down.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&sliderdown);
    down.block.user = slider;
    up.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&sliderup);
    up.block.user = slider;
    GOBJ_bindindex(GOBJ_findchild(own.object, MENU_SLIDERDOWN), 0, &down);
    GOBJ_bindindex(GOBJ_findchild(own.object, MENU_SLIDERUP), 0, &up);
    return slider;
}

Slider* SLIDER_createin(Control* control, int32_t n, const SliderDecl* decl) {
    GObj* object = LIST_gridobject(control);
    return object ? SLIDER_createchild(&object->item, n, decl) : nullptr;
}

void SLIDER_refresh(Slider* slider) { SLIDER_update(slider); }

void SLIDER_destroy(Slider* slider) {
    if (!slider) return;
    for (uint8_t part : {MENU_SLIDERDOWN, MENU_SLIDERUP}) {
        GObjItem* item = GOBJ_findchild(slider->object, part);
        if (!item || !item->binding) continue;
        EventBinding plain{};
        // The buttons lose their callbacks before the slider is freed, as their bindings still
        // point at it.
        plain.hot = GOBJ_hotitems(item->image);
        GOBJ_bindindex(item, 0, &plain);
    }
    SLIDER_free(slider);
}
