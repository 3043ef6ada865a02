/*
 * Shows a window onto a table of rows and columns inside a graphic object and moves a cursor over
 * it by keys, pointer and sliders. Cell routines given by the caller supply the contents: text
 * goes into one buffer the grid allocates, pictures go into a picture slot table. The input paths
 * share one GridState, where toprow and firstcolumn place the window and cursorrow and
 * cursorcolumn are positions inside it. The display, column widths and slot bases must be set
 * before GRID_create, which allocates the buffer, makes the sliders and binds the cells.
 * GRID_destroy undoes that but leaves the state itself to its owner.
 */
#include "ui/grid.h"

#include "engine/memory.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/menulist.h"
#include "ui/pointer.h"
#include "ui/slider.h"
#include "ui/uisounds.h"

#include <algorithm>
#include <cstring>

namespace {

const char EMPTY[] = "";

// With the margin on, scrolling starts one row before the window's edge, so the next row stays in
// view while the table goes on.
int32_t margin(const GridState* s) { return (s->flags & GRID_MARGIN) ? 1 : 0; }

void moved(const GridState* s) {
    if (s->flags & GRID_SOUNDS) UI_soundprev();
}

// The routine gets the window row, not the table row. It also runs when the rows moved under a
// cursor that stayed put, so it must accept the same position twice running.
void callrow(GridState* s) {
    if (s->rowroutine) s->rowroutine(s->highlight, s->cursorrow, s->user);
}
void callcolumn(GridState* s) {
    if (s->columnroutine) s->columnroutine(s->highlight, s->cursorcolumn, s->user);
}

// Slot checks use the count of the display's own list even when textslots replaces the table, so a
// replacement needs at least that many entries.
uint32_t textcount(const GridState* s) { return s->display && s->display->owntexts ? s->display->owntexts->count : 0; }
uint32_t picturecount(const GridState* s) { return s->display && s->display->pictures ? s->display->pictures->count : 0; }
// The grid's own slots win over the display's list. Without them the display's list is written in
// place, so anything else using that list sees the cell texts too.
const char** texttable(const GridState* s) {
    if (s->textslots) return s->textslots;
    return s->display && s->display->owntexts ? const_cast<const char**>(s->display->owntexts->strings) : nullptr;
}
ObjRecord** picturetable(const GridState* s) {
    if (s->pictureslots) return s->pictureslots;
    return s->display && s->display->pictures ? const_cast<ObjRecord**>(s->display->pictures->images) : nullptr;
}

// Width 0 marks a picture column; a text column of width w holds up to w characters. Without a
// width table every column shows pictures.
uint32_t width(const GridState* s, int32_t d) { return s->widths ? s->widths[d] : 0; }
// Slots count from 1. With a slot base of 11, window row 3 has slot 14, which is table entry 13
// and also child id 13 in the display.
uint32_t slotof(const GridState* s, int32_t d, int32_t r) { return uint32_t(s->slotbases ? s->slotbases[d] : 0) + uint32_t(r); }
// firstcolumn counts the columns scrolled past, not the table column shown first. With 2 fixed
// columns and firstcolumn 3, window column 1 is table column 1 and window column 2 is table column
// 5.
int32_t tablecolumn(const GridState* s, int32_t d) { return d < s->fixedcolumns ? d : s->firstcolumn + d; }

// The bytes of one window row of the cell buffer, and where window column d's buffer starts in it.
uint32_t rowstride(const GridState* s) {
    uint32_t stride = 0;
    for (int32_t d = 0; d < s->visiblecolumns; d++)
        if (width(s, d)) stride += width(s, d) + 1;
    return stride;
}
// Each text cell takes its width plus a terminator, and picture columns take nothing. Widths 8, 0
// and 4 give a stride of 9 + 5 = 14, so row 2, column 2 starts at 2 * 14 + 9 = 37. Null is
// returned for picture columns, without a buffer, or when the cell would end beyond it.
char* cellbuffer(const GridState* s, int32_t r, int32_t d) {
    if (!s->cells || !width(s, d)) return nullptr;
    uint32_t at = uint32_t(r) * rowstride(s);
    for (int32_t c = 0; c < d; c++)
        if (width(s, c)) at += width(s, c) + 1;
    return at + width(s, d) + 1 <= s->cellsize ? s->cells + at : nullptr;
}

// Stores the pointer, not a copy, so the text must stay in place as long as the slot shows it. The
// slot is freed even if the pointer is the same, because the characters behind it may have changed
// and the text object has to be made again.
void settext(GridState* s, uint32_t slot, const char* text) {
    const char** table = texttable(s);
    if (!table || slot < 1 || slot > textcount(s)) return;
    table[slot - 1] = text;
    GOBJ_freeslot(s->display, slot);
}

// Fills the cell of window row r, window column d (cleared beyond the table).
void drawcell(GridState* s, int32_t r, int32_t d) {
    const uint32_t slot = slotof(s, d, r);
    const int32_t row = s->toprow + r, column = tablecolumn(s, d);
    // A window larger than the table has cells with no row or column behind them. They get no
    // routine and are drawn blank, which also wipes what a longer table left there.
    const bool present = row < s->rowcount && column < s->columncount;
    GridCellFn routine = present && s->cellroutines ? s->cellroutines[column] : nullptr;
    const int32_t argument = (s->flags & GRID_COLUMNARG) ? column : 0;
    if (const uint32_t w = width(s, d)) {
        char* buffer = cellbuffer(s, r, d);
        if (!buffer) return;
        // An empty string beforehand covers a routine that writes nothing; the terminator after
        // the call bounds one that fills the whole width.
        buffer[0] = 0;
        if (routine) routine(row, argument, buffer, w + 1, s->user);
        buffer[w] = 0;
        settext(s, slot, buffer);
        return;
    }
    ObjRecord** table = picturetable(s);
    if (!table || slot < 1 || slot > picturecount(s)) return;
    // A picture routine receives the address of this pointer and size 0 in place of a text buffer.
    // The null start value clears the slot when the routine sets nothing.
    ObjRecord* picture = nullptr;
    if (routine) routine(row, argument, &picture, 0, s->user);
    table[slot - 1] = picture;
}

void drawcolumn(GridState* s, int32_t d) {
    for (int32_t r = 0; r < s->visiblerows; r++) drawcell(s, r, d);
}

// Moves the scrolling window columns' contents one column over (toward the left when `left` is
// false, as when the window scrolls right) and fills the column that comes into view.
void scrollcolumns(GridState* s, bool right) {
    // The caller must change firstcolumn first, since the column filled at the end is looked up
    // through the new value. Only that column calls its cell routine; the others reuse what the
    // window already holds. Fixed columns are left alone.
    const int32_t first = s->fixedcolumns, last = s->visiblecolumns - 1;
    ObjRecord** pictures = picturetable(s);
    auto copycell = [&](int32_t r, int32_t to, int32_t from) {
        const uint32_t toslot = slotof(s, to, r), fromslot = slotof(s, from, r);
        if (width(s, to) && width(s, from)) {
            char* dst = cellbuffer(s, r, to);
            const char* src = cellbuffer(s, r, from);
            if (!dst || !src) return;
            // The neighbouring column may be wider, so the text is cut to the width of the cell
            // that receives it.
            const size_t n = std::min<size_t>(std::strlen(src), width(s, to));
            std::memmove(dst, src, n);
            dst[n] = 0;
            settext(s, toslot, dst);
        } else if (!width(s, to) && !width(s, from) && pictures && toslot >= 1 && fromslot >= 1 &&
                   toslot <= picturecount(s) && fromslot <= picturecount(s)) {
            pictures[toslot - 1] = pictures[fromslot - 1];
        }
    };
    // The direction of the loop matters: each column is read before it is overwritten. Going the
    // other way would spread one column's contents over the whole window.
    for (int32_t r = 0; r < s->visiblerows; r++) {
        if (right)
            for (int32_t d = first; d < last; d++) copycell(r, d, d + 1);
        else
            for (int32_t d = last; d > first; d--) copycell(r, d, d - 1);
    }
    drawcolumn(s, right ? last : first);
    LIST_updatesliders(s);
    LIST_setheaders(s);
}

// The slider changes its value in slidervalues, and this carries it over to toprow or firstcolumn.
// Even slider indices are vertical and odd ones horizontal. An unchanged value returns before the
// redraw.
void slidermoved(Slider* slider, void* user) {
    auto* s = static_cast<GridState*>(user);
    if (!s || !slider->value) return;
    for (int i = 0; i < GRID_SLIDERS; i++) {
        if (s->sliders[i] != slider) continue;
        const int32_t value = std::max<int32_t>(*slider->value, 0);
        if (i % 2 == 0) {
            if (value == s->toprow) return;
            s->toprow = uint16_t(value);
        } else {
            if (value == s->firstcolumn) return;
            s->firstcolumn = uint16_t(value);
        }
        LIST_drawall(s);
        callrow(s);
        return;
    }
}

int32_t arrowenter(uint32_t, int32_t, void*) {
    MOUSE_selectcursor(1);
    return 1;
}
int32_t arrowleave(uint32_t, int32_t, void*) {
    MOUSE_selectcursor(0);
    return 1;
}

// Turns a child id back into a window position by searching the slots, as the slot bases may lie
// in any order. The id is one less than the slot.
bool findcell(const GridState* s, uint32_t item, int32_t* r, int32_t* d) {
    for (int32_t c = 0; c < s->visiblecolumns; c++)
        for (int32_t row = 0; row < s->visiblerows; row++)
            if (slotof(s, c, row) == item + 1) {
                *r = row, *d = c;
                return true;
            }
    return false;
}

// The pointer moves the cursor onto a cell: true when it moved.
bool pointcursor(GridState* s, int32_t r, int32_t d) {
    // An axis follows the pointer only when its routine is set and the cell lies inside the table.
    // The routine is called even if the cursor was already there; only a real change counts for
    // the result.
    bool changed = false;
    if (s->rowroutine && s->toprow + r < s->rowcount) {
        changed |= s->cursorrow != r;
        s->cursorrow = uint8_t(r);
        callrow(s);
    }
    if (s->columnroutine && tablecolumn(s, d) < s->columncount) {
        changed |= s->cursorcolumn != d;
        s->cursorcolumn = uint8_t(d);
        callcolumn(s);
    }
    return changed;
}

bool focusable(const Control* c) { return c && CTRL_canfocus(c) && !(c->flags & CONTROL_NOPOINTER); }

int32_t cellenter(uint32_t item, int32_t, void* user) {
    auto* s = static_cast<GridState*>(user);
    int32_t r, d;
    if (!s || !findcell(s, item, &r, &d)) return 1;
    // Entering a cell is enough to take the focus, no press needed, provided the control accepts
    // focus and is not closed to the pointer.
    if (s->control && CTRL_getfocus() != s->control && focusable(s->control)) CTRL_setfocus(s->control);
    if (s->flags & GRID_POINTERMOVES) pointcursor(s, r, d);
    if (s->toprow + r < s->rowcount) MOUSE_selectcursor((s->flags & GRID_IMAGE2) ? 2 : 1);
    return 1;
}

int32_t cellleave(uint32_t, int32_t, void*) {
    MOUSE_selectcursor(0);
    return 1;
}

int32_t cellpress(uint32_t item, int32_t, void* user) {
    auto* s = static_cast<GridState*>(user);
    int32_t r, d;
    if (!s || !findcell(s, item, &r, &d)) return PRESS_PASSON;
    Control* focus = CTRL_getfocus();
    // With the focus on this grid, a press that moves the cursor is used up here, while one on the
    // cell already under the cursor is passed on.
    if (s->control && focus == s->control) return pointcursor(s, r, d) ? PRESS_TAKEN : PRESS_PASSON;
    if (focus && focus->type == CONTROLTYPE_EDIT) CTRL_queueevent(0, UICODE_CONFIRM, focus);
    return PRESS_PASSON;
}

int32_t celldouble(uint32_t item, int32_t index, void* user) {
    auto* s = static_cast<GridState*>(user);
    const int32_t result = cellpress(item, index, user);
    if (result == PRESS_TAKEN && s && s->control) CTRL_queueevent(0, UICODE_CONFIRM, s->control);
    return result;
}

GridState* stateof(Control* control) { return control ? static_cast<GridState*>(control->data) : nullptr; }

// Children without a binding are skipped, so callers may use child->binding unchecked.
template <typename Fn> void eachcellitem(GridState* s, Fn fn) {
    if (!s->display) return;
    for (int32_t d = 0; d < s->visiblecolumns; d++)
        for (int32_t r = 0; r < s->visiblerows; r++)
            if (GObjItem* child = GOBJ_findchild(&s->display->item, slotof(s, d, r) - 1); child && child->binding) fn(child);
}

}  // namespace

// Wipes the whole state, so it must come before any other field is set. The counts are at least 1,
// even for an empty table. All columns start out fixed, and GRID_left and GRID_right do nothing
// until fixedcolumns is lowered below visiblecolumns.
void GRID_init(GridState* s, uint8_t visiblerows, uint8_t columns, uint16_t rows) {
    *s = GridState{};
    s->rowcount = rows ? rows : 1;
    s->visiblerows = visiblerows;
    s->columncount = columns ? columns : 1;
    s->visiblecolumns = columns;
    s->fixedcolumns = columns;
    s->headerslot = GRID_NOHEADERS;
}

// The declaration is the GridState itself and is kept by pointer, so it must outlive the control.
// A null one leaves the control without data, and the control routines then ignore it.
void GRID_create(Control* control, const void* declaration) {
    auto* s = static_cast<GridState*>(const_cast<void*>(declaration));
    control->data = s;
    if (!s) return;
    s->control = control;
    // LIST_rebuild frees cells that are set, and LIST_updatesliders makes only sliders that are
    // null, so leftovers from earlier use must be cleared before either runs.
    for (Slider*& slider : s->sliders) slider = nullptr;
    s->cells = nullptr;
    s->cellsize = 0;
    LIST_rebuild(s);
    LIST_bindcells(s);
}

void GRID_destroy(Control* control) {
    GridState* s = stateof(control);
    if (!s) return;
    // The cells' bindings point at the state: the object may outlive the control.
    eachcellitem(s, [](GObjItem* child) {
        // Replaces the cell's callbacks and user pointer with an empty binding that keeps just the
        // hot items of the child's image.
        EventBinding plain{};
        plain.hot = GOBJ_hotitems(child->image);
        GOBJ_bindindex(child, 0, &plain);
    });
    for (Slider*& slider : s->sliders) {
        SLIDER_free(slider);
        slider = nullptr;
    }
    if (s->cells) MEM_free(0, s->cells);
    s->cells = nullptr;
    s->cellsize = 0;
    s->control = nullptr;
    control->data = nullptr;
}

// Works from the event queue, not from the code passed in, and stops at the first event the grid
// handles. A caller that wants a step must therefore queue it before sending the message.
int16_t GRID_handler(Control* control, int16_t code) {
    for (ControlEvent* event = CTRL_events(); event;) {
        ControlEvent* next = event->next;
        const int16_t result = GRID_key(control, int16_t(event->code), event->source);
        if (result != UICODE_NOTMINE) return result;
        event = next;
    }
    (void)code;
    return UICODE_NOTMINE;
}

// A cursor step that succeeds pushes its result code as a new event from the same source. Paging
// and focus changes count as handled but push nothing.
int16_t GRID_key(Control* control, int16_t code, int16_t source) {
    GridState* s = stateof(control);
    if (!s) return UICODE_NOTMINE;
    int16_t result = UICODE_NOTMINE;
    switch (code) {
    case UICODE_UP: result = GRID_up(s); break;
    case UICODE_DOWN: result = GRID_down(s); break;
    case UICODE_LEFT: result = GRID_left(s); break;
    case UICODE_RIGHT: result = GRID_right(s); break;
    case UICODE_PAGEUP: return GRID_pageup(s);
    case UICODE_PAGEDOWN: return GRID_pagedown(s);
    case UICODE_GAINFOCUS:
    case UICODE_LOSEFOCUS: {
        const bool gain = code == UICODE_GAINFOCUS;
        // With this flag the highlight shows only while the grid has the focus. The sliders go
        // inactive on losing it, unless GRID_KEEPSLIDERIS set, and become active again on gaining
        // it.
        if (s->flags & GRID_FOCUS) {
            if (s->highlight) {
                if (gain)
                    s->highlight->flags |= GOBJF_VISIBLE;
                else
                    s->highlight->flags &= uint8_t(~GOBJF_VISIBLE);
            }
            for (Slider* slider : s->sliders)
                if (slider && (gain || !(s->flags & GRID_KEEPSLIDERS))) {
                    if (gain)
                        slider->flags &= uint16_t(~SLIDER_INACTIVE);
                    else
                        slider->flags |= SLIDER_INACTIVE;
                }
            // Besides redrawing the row, this calls the row routine, which gets the highlight just
            // made visible.
            if (gain) LIST_drawcursorrow(s);
        }
        return UICODE_NONE;
    }
    default: return UICODE_NOTMINE;
    }
    if (result != UICODE_NONE) CTRL_pushevent(source, result, control);
    return result;
}

void GRID_setuserbyte(Control* control, uint8_t value) {
    if (GridState* s = stateof(control)) s->userbytes[0] = value;
}

// Tries in turn: move the cursor inside the window, wrap to the last row, scroll the window by
// one. With a margin the cursor stops at window row 1 while rows remain above, and reaches row 0
// once toprow is 0. Row scrolling skips the cursor step.
int16_t GRID_up(GridState* s) {
    const bool rowscroll = (s->flags & GRID_ROWSCROLL) || s->scrollonce;
    if (!rowscroll && (s->cursorrow > margin(s) || (s->cursorrow > 0 && s->toprow == 0))) {
        s->cursorrow--;
    } else if (s->toprow + s->cursorrow == 0 && (s->flags & GRID_WRAP)) {
        LIST_scrollto(s, s->rowcount - 1, tablecolumn(s, s->cursorcolumn));
        LIST_drawall(s);
    } else if (s->toprow > 0) {
        s->toprow--;
        LIST_drawall(s);
    } else {
        return UICODE_NONE;
    }
    callrow(s);
    moved(s);
    return UICODE_GRIDUP;
}

int16_t GRID_down(GridState* s) {
    const bool rowscroll = (s->flags & GRID_ROWSCROLL) || s->scrollonce;
    const int32_t shown = std::min<int32_t>(s->visiblerows, s->rowcount);
    const bool atend = s->toprow + s->visiblerows >= s->rowcount;
    // The last window row the cursor may reach by itself. With 10 visible rows of 100 and a margin
    // it is 8, so the next step scrolls; at the table's end the margin is dropped and it is 9.
    const int32_t limit = shown - (atend ? 0 : margin(s)) - 1;
    if (!rowscroll && s->cursorrow < limit) {
        s->cursorrow++;
    } else if (s->toprow + s->cursorrow >= s->rowcount - 1 && (s->flags & GRID_WRAP)) {
        LIST_scrollto(s, 0, tablecolumn(s, s->cursorcolumn));
        LIST_drawall(s);
    } else if (s->toprow + s->visiblerows < s->rowcount) {
        s->toprow++;
        LIST_drawall(s);
    } else {
        return UICODE_NONE;
    }
    callrow(s);
    moved(s);
    return UICODE_GRIDDOWN;
}

// The cursor never steps left into the fixed columns: at the first scrolling column the table
// scrolls instead. With GRID_COLUMNSCROLL the cursor keeps its window column and only the table
// moves.
int16_t GRID_left(GridState* s) {
    if (s->visiblecolumns <= s->fixedcolumns) return UICODE_NONE;
    if (!(s->flags & GRID_COLUMNSCROLL) && s->cursorcolumn > s->fixedcolumns) {
        s->cursorcolumn--;
        callcolumn(s);
    } else if (s->firstcolumn > 0) {
        s->firstcolumn--;
        scrollcolumns(s, false);
        callcolumn(s);
    } else if ((s->flags & GRID_WRAP) && s->columncount > s->visiblecolumns) {
        // Wraps to the far right end: 12 columns with 5 visible give firstcolumn 7, and window
        // column 4 is then table column 11, the last.
        s->firstcolumn = uint16_t(s->columncount - s->visiblecolumns);
        if (!(s->flags & GRID_COLUMNSCROLL)) s->cursorcolumn = uint8_t(s->visiblecolumns - 1);
        LIST_drawall(s);
        callcolumn(s);
    } else {
        return UICODE_NONE;
    }
    moved(s);
    return UICODE_GRIDLEFT;
}

int16_t GRID_right(GridState* s) {
    if (s->visiblecolumns <= s->fixedcolumns) return UICODE_NONE;
    if (!(s->flags & GRID_COLUMNSCROLL) && s->cursorcolumn < s->visiblecolumns - 1) {
        s->cursorcolumn++;
        callcolumn(s);
    } else if (s->firstcolumn + s->visiblecolumns < s->columncount) {
        s->firstcolumn++;
        scrollcolumns(s, true);
        callcolumn(s);
    } else if ((s->flags & GRID_WRAP) && s->firstcolumn > 0) {
        // Wrapping back needs firstcolumn above 0; a table that fits in the window has nothing to
        // wrap to.
        s->firstcolumn = 0;
        if (!(s->flags & GRID_COLUMNSCROLL)) s->cursorcolumn = s->fixedcolumns;
        LIST_drawall(s);
        callcolumn(s);
    } else {
        return UICODE_NONE;
    }
    moved(s);
    return UICODE_GRIDRIGHT;
}

// Pages overlap by one row: with 10 visible rows, top row 25 goes to 16, so the old top row
// becomes the bottom one. A page that would pass the start, as from top row 5 (5 - 10 + 1 = -4),
// shows row 0 and puts the cursor on it.
int16_t GRID_pageup(GridState* s) {
    int32_t top = s->visiblerows <= 1 ? s->toprow - 1 : s->toprow - s->visiblerows + 1;
    if (top < 0) {
        if (s->cursorrow != 0) {
            s->cursorrow = 0;
            LIST_drawcursorrow(s);
            if (s->toprow == 0) moved(s);
        }
        top = 0;
    }
    if (top != s->toprow) {
        s->toprow = uint16_t(top);
        LIST_drawall(s);
        callrow(s);
        moved(s);
    }
    return UICODE_NONE;
}

int16_t GRID_pagedown(GridState* s) {
    const int32_t e = s->visiblerows <= 1 ? s->toprow + 1 : s->toprow + s->visiblerows - 1;
    // The old bottom row becomes the top one, held back so that the window stays full: with 100
    // rows and 10 visible, top row 85 asks for 94 and gets 90.
    const int32_t top = std::min(e, std::max<int32_t>(s->rowcount - s->visiblerows, 0));
    const bool passes = e >= s->rowcount;
    if (top == s->toprow && !passes) return UICODE_NONE;
    s->toprow = uint16_t(top);
    // Applies to a table shorter than the window: 4 rows in a window of 10 put the cursor on row
    // 3.
    if (passes) s->cursorrow = uint8_t(std::min<int32_t>(s->visiblerows, s->rowcount) - 1);
    LIST_drawall(s);
    moved(s);
    LIST_drawcursorrow(s);
    return UICODE_NONE;
}

// Takes table positions, clamps them into the table and moves the window only if the target is
// outside it. The cell contents are not redrawn, so callers follow up with LIST_drawall; the row
// and column routines and the sliders are brought up to date here.
void LIST_scrollto(GridState* s, int32_t row, int32_t column) {
    row = std::clamp<int32_t>(row, 0, std::max<int32_t>(s->rowcount - 1, 0));
    int32_t top = s->toprow;
    if (row < top) {
        top = row;
    } else if (row >= top + s->visiblerows) {
        // A row below the window becomes the top row if a full window follows it. With 10 visible
        // of 100 rows, row 25 gives top 25 and cursor 0, while row 95 gives top 90 and cursor 5.
        top = row + s->visiblerows > s->rowcount ? s->rowcount - s->visiblerows : row;
    }
    if (top + s->visiblerows > s->rowcount) top = std::max<int32_t>(s->rowcount - s->visiblerows, 0);
    top = std::max(top, 0);
    s->toprow = uint16_t(top);
    s->cursorrow = uint8_t(row - top);

    column = std::clamp<int32_t>(column, 0, std::max<int32_t>(s->columncount - 1, 0));
    // A fixed column is in view wherever the window stands, so only the cursor moves and
    // firstcolumn is kept.
    if (column < s->fixedcolumns || s->visiblecolumns <= s->fixedcolumns) {
        if (column < s->visiblecolumns) s->cursorcolumn = uint8_t(column);
    } else {
        int32_t first = s->firstcolumn;
        // With 2 fixed and 6 visible of 20 columns and firstcolumn 0, column 12 gives first 10 and
        // cursor 2. Column 18 would leave a gap (18 + 6 - 2 = 22), so first becomes 14 and the
        // cursor 4.
        if (column - first < s->fixedcolumns)
            first = column - s->fixedcolumns;
        else if (column - first >= s->visiblecolumns)
            first = column + s->visiblecolumns - s->fixedcolumns > s->columncount ? s->columncount - s->visiblecolumns
                                                                                 : column - s->fixedcolumns;
        first = std::clamp<int32_t>(first, 0, std::max<int32_t>(s->columncount - s->visiblecolumns, 0));
        s->firstcolumn = uint16_t(first);
        s->cursorcolumn = uint8_t(std::clamp<int32_t>(column - first, s->fixedcolumns, s->visiblecolumns - 1));
    }
    callrow(s);
    callcolumn(s);
    LIST_updatesliders(s);
}

// A negative count leaves that axis as it is. A count of 0 is stored as 1, so the cursor still has
// a cell to stand on.
void LIST_setcount(GridState* s, int32_t rows, int32_t columns) {
    if (rows >= 0 && rows != s->rowcount) {
        if (rows == 0) {
            s->rowcount = 1;
            s->toprow = 0, s->cursorrow = 0;
            LIST_scrollto(s, 0, 0);
        } else if (rows < s->toprow + s->visiblerows) {
            s->rowcount = uint16_t(rows);
            if (rows > s->visiblerows) {
                s->toprow = uint16_t(rows - s->visiblerows);
            } else {
                s->toprow = 0;
                if (s->cursorrow >= rows) LIST_scrollto(s, rows - 1, 0);
            }
        } else {
            s->rowcount = uint16_t(rows);
        }
    }
    if (columns >= 0 && columns != s->columncount) {
        if (columns == 0) {
            s->columncount = 1;
            s->firstcolumn = 0, s->cursorcolumn = 0;
            LIST_scrollto(s, 0, 0);
        } else if (columns < s->firstcolumn + s->visiblecolumns) {
            s->columncount = uint16_t(columns);
            if (columns > s->visiblecolumns) {
                s->firstcolumn = uint16_t(columns - s->visiblecolumns);
            } else {
                s->firstcolumn = 0;
                if (s->cursorcolumn >= columns) LIST_scrollto(s, s->toprow + s->cursorrow, columns - 1);
            }
        } else {
            s->columncount = uint16_t(columns);
        }
    }
    LIST_updatesliders(s);
    LIST_drawall(s);
}

// Needed again after a change of visible rows or column widths, because both decide the buffer's
// size and where each cell lies in it. The closing LIST_drawall points the text slots into the new
// buffer. If the allocation fails, cellsize is 0 and text cells are not filled.
void LIST_rebuild(GridState* s) {
    if (s->cells) MEM_free(0, s->cells);
    s->cellsize = uint32_t(s->visiblerows) * rowstride(s);
    s->cells = s->cellsize ? static_cast<char*>(MEM_alloc(0, s->cellsize)) : nullptr;
    if (!s->cells) s->cellsize = 0;
    if (s->cells) std::memset(s->cells, 0, s->cellsize);
    for (GObjItem* marker : s->markers)
        if (marker) marker->flags |= GOBJF_VISIBLE;
    LIST_drawall(s);
}

void LIST_drawall(GridState* s) {
    for (int32_t d = 0; d < s->visiblecolumns; d++) drawcolumn(s, d);
    LIST_setheaders(s);
    LIST_updatesliders(s);
}

// Takes a table row; one outside the window is ignored, so a caller may report any changed row.
void LIST_drawrow(GridState* s, int32_t row) {
    const int32_t r = row - s->toprow;
    if (r < 0 || r >= s->visiblerows) return;
    for (int32_t d = 0; d < s->visiblecolumns; d++) drawcell(s, r, d);
}

void LIST_drawcursorrow(GridState* s) {
    LIST_drawrow(s, s->toprow + s->cursorrow);
    callrow(s);
}

void LIST_showrange(GridState* s, int32_t first, int32_t last) {
    // Going to the last row first and the first row second leaves the cursor on the first, with as
    // much of the range below it as the window holds. With 10 visible rows from 0, range 12 to 15
    // scrolls to 15 and then back to 12.
    LIST_scrollto(s, last, tablecolumn(s, s->cursorcolumn));
    LIST_scrollto(s, first, tablecolumn(s, s->cursorcolumn));
    LIST_drawall(s);
}

// Headings belong to the scrolling columns only, and the heading table leaves the fixed ones out.
// With two per column, 1 fixed column and firstcolumn 3, window column 2 uses slots headerslot + 2
// and + 3 and entries 8 and 9.
void LIST_setheaders(GridState* s) {
    if (s->headerslot == GRID_NOHEADERS) return;
    const int32_t per = (s->flags & GRID_TWOHEADERS) ? 2 : 1;
    for (int32_t d = s->fixedcolumns; d < s->visiblecolumns; d++)
        for (int32_t j = 0; j < per; j++) {
            const uint32_t slot = s->headerslot + uint32_t((d - s->fixedcolumns) * per + j);
            const int32_t entry = (s->firstcolumn + d - s->fixedcolumns) * per + j;
            // A column without a heading still gets a text, or the slot would keep the heading of
            // the column scrolled away.
            const char* text = s->headers && entry < s->headercount && s->headers[entry] ? s->headers[entry] : EMPTY;
            settext(s, slot, text);
        }
}

void LIST_synccolumns(Control* from, Control* to) {
    GridState* a = stateof(from);
    GridState* b = stateof(to);
    if (!a || !b) return;
    // The second grid may have fewer columns, so the position is held to its own range: 8 columns
    // with 5 visible allow at most 3.
    b->firstcolumn = uint16_t(std::min<int32_t>(a->firstcolumn, std::max<int32_t>(b->columncount - b->visiblecolumns, 0)));
    LIST_updatesliders(b);
    LIST_drawall(b);
}

// Sliders are made here on first need, for those slider children the display has, and later calls
// only refresh them. If making one fails, the next call tries again.
void LIST_updatesliders(GridState* s) {
    if (!s->display) return;
    for (int i = 0; i < GRID_SLIDERS; i++) {
        GObjItem* child = GOBJ_findchild(&s->display->item, GRID_SLIDERCHILD + uint32_t(i));
        if (!child) continue;
        const bool vertical = i % 2 == 0;
        const int32_t range = vertical ? s->rowcount - s->visiblerows : s->columncount - s->visiblecolumns;
        // The slider reads its position through a pointer to this entry, so the entry has to be
        // set before the slider is created or updated.
        s->slidervalues[i] = int16_t(vertical ? s->toprow : s->firstcolumn);
        if (!s->sliders[i]) {
            EventBinding arrows{};
            arrows.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(&arrowenter);
            arrows.block.callbacks[BINDSLOT_LEAVE] = reinterpret_cast<void*>(&arrowleave);
            arrows.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&LIST_arrowpress);
            arrows.block.user = s;
            const EventBinding* second = &arrows;
            const HotItem* hot = nullptr;
            uint16_t hotid = 0;
            // The first arrow part that has hot items supplies the hot id for the arrow bindings;
            // it stays 0 if none does.
            for (uint8_t part = 1; part <= 8 && !hot; part++)
                if (GObjItem* arrow = GOBJ_findchild(child, part)) hot = GOBJ_hotitems(arrow->image);
            if (hot) hotid = hot->id;
            SliderDecl decl{child, &s->slidervalues[i], 0, int16_t(std::max(range, 0)), uint16_t(vertical ? 0 : SLIDER_HORIZONTAL),
                            slidermoved, s, hotid, &arrows, hotid, &second};
            s->sliders[i] = SLIDER_create(&decl);
            if (!s->sliders[i]) continue;
        }
        Slider* slider = s->sliders[i];
        slider->maximum = int16_t(std::max(range, 0));
        SLIDER_update(slider);
        // A table that fits needs no slider: 8 rows in a window of 10 give range -2, so the
        // maximum is 0 and the child is hidden.
        if (range > 0)
            child->flags |= GOBJF_VISIBLE;
        else
            child->flags &= uint8_t(~GOBJF_VISIBLE);
    }
}

void LIST_getcursor(const GridState* s, int32_t* offset, int32_t* row, int32_t* column) {
    if (offset) *offset = s->cursorrow;
    if (row) *row = s->toprow + s->cursorrow;
    if (column) *column = s->firstcolumn + s->cursorcolumn;
}

int32_t LIST_rowoffset(const GridState* s) { return s->cursorrow; }
int32_t LIST_windowtorow(const GridState* s, int32_t n) { return s->toprow + n; }
int32_t LIST_rowtowindow(const GridState* s, int32_t row) { return row - s->toprow; }

// The user pointer of every cell is the grid state. The callbacks here get it as their argument,
// and the drag routines find the grid through it, so a cell's binding must keep it.
void LIST_bindcells(GridState* s) {
    EventBinding binding{};
    binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(&cellenter);
    binding.block.callbacks[BINDSLOT_LEAVE] = reinterpret_cast<void*>(&cellleave);
    binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&cellpress);
    binding.block.callbacks[BINDSLOT_DOUBLE] = reinterpret_cast<void*>(&celldouble);
    binding.block.user = s;
    eachcellitem(s, [&](GObjItem* child) { GOBJ_bindindex(child, 0, &binding); });
}

// Edits the bindings the cells already have and leaves their callbacks and user pointer alone. Run
// it after LIST_bindcells, which binds the cells anew. Flags are added to those present, not
// replaced.
void LIST_hotrows(GridState* s, DragSource* source, void* drop, uint32_t flags) {
    eachcellitem(s, [&](GObjItem* child) {
        child->binding->block.callbacks[BINDSLOT_SOURCE] = source;
        child->binding->block.callbacks[BINDSLOT_DROP] = drop;
        child->binding->block.flags |= flags;
    });
}

// The grid comes from the binding of the drag's target, so a row can be dropped on a different
// grid from the one it left.
int32_t LIST_pointrow(uint32_t item, int32_t, void* argument) {
    auto* source = static_cast<DragSource*>(argument);
    if (!source || !source->target) return 0;
    auto* s = static_cast<GridState*>(source->target->block.user);
    int32_t r, d;
    if (!s || !findcell(s, item, &r, &d)) return 0;
    // Pointing below the last row gives the row count, one past the end: window row 7 of a 4-row
    // table gives 4.
    source->droprow = std::min<int32_t>(s->toprow + r, s->rowcount);
    return 0;
}

// Returns 1 without starting a drag when the pressed cell has no table row behind it. The drop row
// stays -1 until LIST_pointrow finds one.
int32_t LIST_dragrow(uint32_t item, int32_t index, void* argument) {
    auto* source = static_cast<DragSource*>(argument);
    if (!source || !source->starter || !source->pressed) return 1;
    auto* s = static_cast<GridState*>(source->starter->block.user);
    int32_t r, d;
    if (!s || !findcell(s, source->pressed->childid, &r, &d) || s->toprow + r >= s->rowcount) return 1;
    source->dragrow = s->toprow + r;
    source->droprow = -1;
    const int32_t column = (source->flags & 0x100) ? 1 : 0;
    // Without a picture of its own, the source drags a cell of the row: window column 1 with flag
    // 0x100, otherwise column 0, whichever cell was pressed.
    if (!source->picture && column < s->visiblecolumns && s->display)
        if (GObjItem* cell = GOBJ_findchild(&s->display->item, slotof(s, column, r) - 1)) source->pressed = cell;
    MOUSE_dragbegin(item, index, source);
    return 0;
}

int32_t LIST_dragmove(uint32_t item, int32_t index, void* argument) { return MOUSE_dragmove(item, index, argument); }

int32_t LIST_dragdrop(uint32_t item, int32_t index, void* argument) { return MOUSE_dragend(item, index, argument); }

int32_t LIST_arrowpress(uint32_t item, int32_t, void* user) {
    auto* s = static_cast<GridState*>(user);
    if (!s || item < 1 || item > 8) return PRESS_PASSON;
    // Parts 1 to 4 and 5 to 8 both map to 0 to 3, so part 6 gives 1. The number is sent as the
    // event code itself, so the order of the arrow parts must match the order of the direction
    // codes.
    const int16_t direction = int16_t((item - 1) % 4);
    Control* control = s->control;
    Control* focus = CTRL_getfocus();
    // A menu that holds the focus for this grid inside it counts as the grid having the focus.
    if (control && (focus == control || (focus && focus->type == CONTROLTYPE_MENU && MENU_innergrid(focus) == control))) {
        CTRL_queueevent(0, direction, control);
        return PRESS_TAKEN;
    }
    if (focusable(control)) {
        if (focus && focus->type == CONTROLTYPE_EDIT) {
            // The edit control is sent its confirm at once, before the focus leaves it. The event
            // is queued only for the length of the message and then removed, so it is not handled
            // again.
            ControlEvent* confirm = CTRL_pushevent(0, UICODE_CONFIRM, focus);
            CTRL_message(focus, UICODE_CONFIRM);
            if (confirm) CTRL_removeevent(confirm);
        }
        CTRL_setfocus(control);
    } else if (s->flags & GRID_KEEPSLIDERS) {
        // For a grid that cannot take the focus but keeps its sliders working. scrollonce makes
        // GRID_up and GRID_down scroll the window instead of moving the cursor, and it must be
        // cleared again right after this one message or later keys would scroll too.
        s->scrollonce = 1;
        ControlEvent* step = CTRL_pushevent(0, direction, control);
        if (control) CTRL_message(control, direction);
        s->scrollonce = 0;
        if (step) CTRL_removeevent(step);
        CTRL_flushevents();
    }
    return PRESS_PASSON;
}
