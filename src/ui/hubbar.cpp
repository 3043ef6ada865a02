/*
 * Lets the player choose a pad, or a pair of pads, on the rows of the hub's menu bar and its
 * drop-down, and runs the hub's four buttons. Pointer callbacks and the left and right keys pass a
 * kind to the pane manager, redraw the row and then call restyle; the row routines turn the
 * manager's kind into a display state and visible icons. `drop` and `dropbarrow` tie the open
 * drop-down to its bar row. The icons of the bar have to be bound before they answer the pointer,
 * and those of the drop-down are bound at each opening.
 */
#include "ui/hubbar.h"

#include "render/listdraw.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/helpline.h"
#include "ui/menulist.h"
#include "ui/msgbox.h"
#include "ui/panes.h"
#include "ui/pointer.h"
#include "ui/popups.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/uisounds.h"

#include <algorithm>

namespace {

constexpr int BARROWS = 16;  // window rows of a menu bar whose icons are bound
constexpr int BARICONS = 6;  // 101-106
constexpr int DROPICONS = 4; // 101-104

struct IconBinding {
    int32_t row;  // window row of the bar, or row of the drop-down
    uint32_t id;
};
// The address of an entry goes to the pointer callbacks as their user data, so both tables have to
// be static. The drop-down's entries are filled again at each opening.
IconBinding baricons[BARROWS][BARICONS];
IconBinding dropicons[HUB_DROPROWS][DROPICONS];
uint32_t buttonids[4] = {HUB_BACK, HUB_ACCEPT, HUB_HELP, HUB_QUIT};

Popup* drop;               // the hub's drop-down while open
int32_t dropbarrow = -1;   // the bar's window row that opened it
// No top row is negative, so -1 makes the next upkeep renumber a scrolling bar; PANE_bindrowicons
// puts it back.
int32_t lasttop = -1;      // the bar's top row at the last renumbering

MenuWidget* barwidget(PaneManager* m) { return m && m->menubar ? m->menubar->widget : nullptr; }
GObj* panelroot(MenuWidget* w) { return w && w->panel ? GOBJ_data(w->panel) : nullptr; }
GObjItem* part(ObjRecord* panel, uint32_t id) {
    GObj* root = panel ? GOBJ_data(panel) : nullptr;
    return root ? GOBJ_findchild(&root->item, id) : nullptr;
}
MenuListState* liststate(Control* control) { return control ? static_cast<MenuListState*>(control->data) : nullptr; }
uint8_t firstrow(MenuWidget* w) { return w && w->decl ? w->decl->list.firstrow : KIT_FIRSTROWPART; }

uint32_t rowclass(const MenuItem* item) { return item ? item->flags & ROW_CLASSMASK : 0; }
int padclass(uint32_t cls) { return cls == ROW_ONEPAD ? PADCLASS_ONE : cls == ROW_PAIR ? PADCLASS_PAIR : PADCLASS_ALL; }
bool fits(uint32_t cls, uint32_t kind) {
    // A row without a class accepts whatever kind is chosen.
    switch (cls) {
    case ROW_ONEPAD: return kind == PAD_1 || kind == PAD_2 || kind == PAD_3 || kind == PAD_4;
    case ROW_PAIR: return kind == PAD_12 || kind == PAD_34;
    case ROW_ALLPADS: return kind == PAD_ALL;
    default: return true;
    }
}

// Takes a free kind of the row's class when none is chosen yet or the highlight moved to another row.
void pickkind(PaneManager* m, const MenuItem* item, int32_t row, uint8_t& last, bool keepnone) {
    const uint32_t cls = rowclass(item);
    if (cls) {
        // Redrawing the same row keeps the kind in use, so a choice made with the pointer or the
        // keys survives. The caller owns `last`: the bar uses lastrow, the drop-down lastdroprow.
        if (m->kind == PAD_NONE || row != last) PANE_setcontroller(PANE_freecontroller(padclass(cls)));
    } else if (!keepnone) {
        PANE_setcontroller(PAD_NONE);
    }
    last = uint8_t(row);
}

// The kind a row's icon stands for; PAD_NONE for the "none" marks, 0 for none at all.
uint32_t iconkind(uint32_t cls, uint32_t id, bool dropdown) {
    const uint32_t none = PAD_NONE;
    if (cls == ROW_ONEPAD) {
        // The icons follow the bit order of the kinds: HUB_ICONFIRST + 2, the third icon, gives 1u
        // << 2 = 4.
        if (id >= HUB_ICONFIRST && id < HUB_ICONFIRST + 4) return 1u << (id - HUB_ICONFIRST);
        return !dropdown && id == HUB_ICONNONE ? none : 0u;
    }
    if (cls == ROW_PAIR) {
        if (dropdown) return id == 103 ? uint32_t(PAD_12) : id == 104 ? uint32_t(PAD_34) : 0u;
        return id == HUB_ICONFIRST ? uint32_t(PAD_12) : id == HUB_ICONPAIR34 ? uint32_t(PAD_34) : id == HUB_ICONPAIRNONE ? none : 0u;
    }
    return 0;
}

// The icons a row shows: on the menu bar only on the highlighted row (one pad: pads 1-4 and the
// "none" mark 106; pair: the pairs on 101 and 102 and the mark 105); on a drop-down on every row of
// its class (one pad: 101-104; pair: the pairs on 103 and 104).
void showicons(GObjItem* row, uint32_t cls, bool shown, bool dropdown) {
    if (!row) return;
    const uint32_t last = dropdown ? HUB_ICONFIRST + 3 : HUB_ICONNONE;
    for (uint32_t id = HUB_ICONFIRST; id <= last; id++) {
        const uint32_t kind = shown ? iconkind(cls, id, dropdown) : 0;
        GOBJ_setvisible(row, id, kind != 0);
        // A "none" mark is made visible like the pads, but its state is left as it is.
        if (kind && kind != PAD_NONE)
            if (GObjItem* icon = GOBJ_findchild(row, id)) GOBJ_setstate(icon, cls == ROW_PAIR ? 1 : 0);
    }
}

// The menu list draws its rows again with looks of its own after a row routine has run: the bar's
// current row and the drop-down's are given the hub's display states again.
void restyle(PaneManager* m) {
    MenuWidget* w = barwidget(m);
    MenuListState* bar = liststate(w ? w->control : nullptr);
    if (bar && bar->current) {
        // The list counts rows over the whole menu, the panel's parts over the window: index 7
        // with top row 5 is window row 2. A current row outside the window is skipped.
        const int32_t windowrow = bar->current->index - bar->grid.toprow;
        if (windowrow >= 0 && windowrow < bar->grid.visiblerows)
            PANE_rowicons(bar, bar->current->item, bar->current, windowrow, bar->current->enabled ? 1 : 3, w);
    }
    // The drop-down is touched only while it is the top popup; under another box it stays as it
    // is.
    Popup* popup = drop && drop == POPUP_top() ? drop : nullptr;
    MenuListState* list = liststate(popup ? POPUP_getcontrol(popup) : nullptr);
    if (!list || !list->current || list->current->index < 0 || !list->current->enabled) return;
    const int32_t row = list->current->index;
    const int32_t display = PANE_menudroprow(popup, popup->control, row, 1, popup->user);
    GObj* frame = popup->frame ? GOBJ_data(popup->frame) : nullptr;
    GObjItem* rowpart = frame ? GOBJ_findchild(&frame->item, uint32_t(POPUP_FIRSTROWPART + row - list->grid.toprow)) : nullptr;
    if (!rowpart) return;
    GOBJ_selectstate(rowpart, uint32_t(display), false);
    rowpart->state = uint8_t(display);
}

void bind(GObjItem* item, void* enter, void* leave, void* press, void* user) {
    if (!item || GOBJ_hotcount(item->image) == 0) return;
    EventBinding binding{};
    binding.block.callbacks[BINDSLOT_ENTER] = enter;
    binding.block.callbacks[BINDSLOT_LEAVE] = leave;
    binding.block.callbacks[BINDSLOT_PRESS] = press;
    binding.block.user = user;
    GOBJ_bindindex(item, 0, &binding);
}

// Menu-bar icons.

int32_t barenter(uint32_t, int32_t, void* user) {
    auto* icon = static_cast<IconBinding*>(user);
    PaneManager* m = PANE_get();
    MenuWidget* w = barwidget(m);
    // An icon reacts only on the cursor's row and while the bar has the focus, so the pointer
    // can't change the kind for a row that isn't highlighted.
    if (!icon || !w || !w->control || !(m->flags & PANEF_BARFOCUS) || LIST_cursorrow(w->control) != icon->row) return 1;
    MenuItem* item = LIST_curitem(w->control);
    const uint32_t kind = iconkind(rowclass(item), icon->id, false);
    if (!kind) return 1;
    if (kind == PAD_NONE)
        if (GObj* root = panelroot(w)) MOUSE_addhotarea(&root->item);
    PANE_setcontroller(kind);
    MOUSE_selectcursor(1);
    // The redraw brings back the list's own looks, so restyle has to follow it.
    LIST_redrawitem(w->control, item);
    restyle(m);
    return 1;
}

int32_t barleave(uint32_t, int32_t, void* user) {
    auto* icon = static_cast<IconBinding*>(user);
    if (!icon) return 1;
    if (icon->id == HUB_ICONPAIRNONE || icon->id == HUB_ICONNONE) {
        if (GObj* root = panelroot(barwidget(PANE_get()))) MOUSE_removehotarea(&root->item);
    } else {
        MOUSE_selectcursor(0);
    }
    return 1;
}

// A click on an icon clicks its row: the row's own press (under the icon) confirms it.
int32_t barpress(uint32_t, int32_t, void*) {
    MOUSE_selectcursor(0);
    return PRESS_PASSON;
}

// Drop-down icons.

int32_t dropenter(uint32_t, int32_t, void* user) {
    auto* icon = static_cast<IconBinding*>(user);
    PaneManager* m = PANE_get();
    if (!icon || !m || !drop || drop != POPUP_top() || !drop->rows || icon->row >= drop->shown) return 1;
    const uint32_t kind = iconkind(rowclass(&drop->rows[icon->row]), icon->id, true);
    if (!kind || kind == PAD_NONE) return 1;
    PANE_setcontroller(kind);
    // Stored before the redraws below: pickkind compares it with the row, and a different value
    // would make it replace the icon's kind with a free one.
    m->lastdroprow = uint8_t(icon->row);
    MOUSE_selectcursor(1);
    if (Control* list = POPUP_getcontrol(drop)) {
        LIST_selectbyptr(list, &drop->rows[icon->row]);
        LIST_redrawitem(list, &drop->rows[icon->row]);
    }
    restyle(m);
    return 1;
}

int32_t dropleave(uint32_t, int32_t, void*) {
    MOUSE_selectcursor(0);
    return 1;
}

int32_t droppress(uint32_t item, int32_t index, void* user) {
    // Kind and row are set again before the press is passed on, so it confirms the icon under the
    // pointer even if no enter came first.
    dropenter(item, index, user);
    MOUSE_selectcursor(0);
    return PRESS_PASSON;
}

// The drop-down went (chosen, backed out of or closed by its box): the bar row shows its own state again.
void dropclosed(Popup* popup, void*) {
    if (popup != drop) return;
    // Cleared before the redraw, so that PANE_rowicons no longer takes the drop-down for open and
    // gives the row its pad state instead of 5.
    drop = nullptr;
    if (MenuWidget* w = barwidget(PANE_get())) GS_menuredraw(w);
}

int32_t buttonenter(uint32_t, int32_t, void* user) {
    MOUSE_selectcursor(1);
    if (GObjItem* item = part(barwidget(PANE_get()) ? barwidget(PANE_get())->panel : nullptr, *static_cast<uint32_t*>(user)))
        GOBJ_selectstate(item, 1, false);
    return 1;
}

int32_t buttonleave(uint32_t, int32_t, void* user) {
    MOUSE_selectcursor(0);
    if (GObjItem* item = part(barwidget(PANE_get()) ? barwidget(PANE_get())->panel : nullptr, *static_cast<uint32_t*>(user)))
        GOBJ_selectstate(item, 0, false);
    return 1;
}

int32_t buttonpress(uint32_t, int32_t, void* user) {
    PaneManager* m = PANE_get();
    if (!m || !user) return PRESS_TAKEN;
    // A press that finds the flag already set leaves clearing it and dispatching to whoever set
    // it.
    const bool was = (m->flags & PANEF_BUSY) != 0;
    m->flags |= PANEF_BUSY;
    switch (*static_cast<uint32_t*>(user)) {
    case HUB_BACK:
        PANE_togglefocus(1);
        if (PANE_get() == m) PANE_send(m->hub, UICODE_BACK);
        break;
    case HUB_ACCEPT:
        PANE_send(SCR_curpane(), UICODE_ACCEPT);
        break;
    case HUB_HELP: SCR_setmousehelp(1); break;
    case HUB_QUIT:
        UI_soundnext();
        MSGBOX_yesnocb("ARE YOU SURE YOU", "WANT TO QUIT?", nullptr, PANE_quitconfirmed);
        break;
    default: break;
    }
    CTRL_flushevents();
    // The action may have ended this manager, so it is looked up again before its flags are
    // touched.
    if (!was && PANE_get() == m) {
        m->flags &= uint16_t(~PANEF_BUSY);
        PANE_dispatch();
    }
    return PRESS_TAKEN;
}

}  // namespace

// Maps a kind to the display state of a highlighted bar row. PANE_dropstate has its own numbers,
// one lower for each pad and pair: pad 1 is 8 here and 7 there. `title` matters only for kinds
// without a case, 5 against 1.
int32_t PANE_barstate(uint32_t kind, bool title) {
    switch (kind) {
    case PAD_1: return 8;
    case PAD_2: return 9;
    case PAD_3: return 10;
    case PAD_4: return 11;
    case PAD_12: return 12;
    case PAD_34: return 13;
    default: return title ? 5 : 1;
    }
}

int32_t PANE_dropstate(uint32_t kind) {
    switch (kind) {
    case PAD_1: return 7;
    case PAD_2: return 8;
    case PAD_3: return 9;
    case PAD_4: return 10;
    case PAD_12: return 11;
    case PAD_34: return 12;
    default: return 1;
    }
}

// Counts up to the first row without a caption and stops at HUB_DROPROWS, the number of rows
// dropicons has room for. Null gives 0.
int32_t PANE_droprows(const MenuItem* rows) {
    int32_t count = 0;
    while (rows && count < HUB_DROPROWS && rows[count].caption) count++;
    return count;
}

void PANE_hubupkeep() {
    PaneManager* m = PANE_get();
    MenuWidget* w = barwidget(m);
    MenuListState* state = liststate(w ? w->control : nullptr);
    if (!state || !state->decl) return;
    const MenuListDecl* decl = state->decl;
    const int32_t top = state->grid.toprow;
    // Only a menu longer than its window scrolls, so only then do the parts change rows. Each bar
    // row owns 15 help lines: row 2 has 15 * 2 + 1 = 31, its drop-down rows take 32 onwards, and
    // row 3 has 46.
    if (decl->count > decl->visiblerows) {
        if (top != lasttop) {
            lasttop = top;
            for (int32_t r = 0; r < decl->visiblerows; r++)
                if (GObjItem* row = part(w->panel, uint32_t(r + decl->firstrow - 1))) row->spare = uint32_t(15 * (top + r) + 1);
            GObj* root = panelroot(w);
            HELP_set(root ? root->textsection : 0, 15 * (top + state->grid.cursorrow) + 1);
        }
    }
    if (GObj* root = panelroot(w)) {
        GOBJ_setvisible(&root->item, HUB_UPARROW, top > 0);
        // With 9 rows, 6 of them visible and top row 3, 3 + 6 < 9 fails and the down arrow is
        // hidden.
        GOBJ_setvisible(&root->item, HUB_DOWNARROW, top + decl->visiblerows < decl->count);
    }
    // While a popup is open, the focus is elsewhere or the manager is locked, the kind is not
    // checked against the bar row; only the looks are renewed.
    if (POPUP_top() || !(m->flags & PANEF_BARFOCUS) || (m->flags & PANEF_LOCKED)) {
        restyle(m);
        return;
    }
    const uint32_t cls = rowclass(LIST_curitem(w->control));
    if (cls && !fits(cls, m->kind)) {
        // PAD_NONE makes pickkind take a free kind of the row's class when the row is next drawn
        // as highlighted.
        m->kind = PAD_NONE;
        GS_menuredraw(w);
    }
    restyle(m);
}

// Turns the list's draw state into a display state of the panel and shows or hides the row's
// icons. State 1 is the highlighted row: it also records itself in the widget, settles the kind
// while the bar has the focus and, with KITMENU_HELPLINE, sets the help line from the number kept
// in its part. The other states change looks only.
void PANE_rowicons(MenuListState* state, MenuItem* item, MenuRow* row, int32_t windowrow, int32_t drawstate, void* user) {
    auto* w = static_cast<MenuWidget*>(user);
    PaneManager* m = PANE_get();
    if (!w || !state || !item) return;
    const bool title = (item->flags & HUB_TITLEROW) == HUB_TITLEROW;
    const bool barfocus = m && (m->flags & PANEF_BARFOCUS);
    // A locked highlight draws the row as an ordinary one, so neither the widget's record nor the
    // kind changes.
    if (drawstate == 1 && w->highlight == KIT_LOCKED) drawstate = 0;
    int32_t display = 0;
    switch (drawstate) {
    case 1:
        w->highlight = row ? row->index : 0;
        w->item = item;
        if (!barfocus) {
            display = 1;
        } else if (drop && drop == POPUP_top() && windowrow == dropbarrow) {
            // The row whose drop-down is open shows no icons, and pickkind is passed over so that
            // the bar row can't replace the kind chosen in the drop-down.
            display = 5;
        } else {
            pickkind(m, item, row ? row->index : windowrow, m->lastrow, POPUP_top() != nullptr);
            display = PANE_barstate(m->kind, title);
        }
        break;
    case 2: display = 0; break;
    case 3: display = title ? 7 : 3; break;
    default: display = title ? 4 : 0; break;
    }
    // Part ids start at firstrow - 1: with firstrow 5, window row 2 is part 6.
    const uint32_t id = uint32_t(windowrow + (state->decl ? state->decl->firstrow : KIT_FIRSTROWPART) - 1);
    GS_drawrowstate(w->panel, id, uint32_t(display), false);
    showicons(part(w->panel, id), rowclass(item), drawstate == 1 && barfocus && display != 5, false);
    if (drawstate == 1 && state->decl && (state->decl->flags & KITMENU_HELPLINE))
        if (GObjItem* rowpart = part(w->panel, id)) {
            GObj* root = panelroot(w);
            HELP_set(root ? root->textsection : 0, int(rowpart->spare));
        }
}

// Left and right step through the pads on one-pad and pair rows only. The code is returned
// unchanged even when it was used here.
int16_t PANE_menukeys(Control* control, int16_t code, void*) {
    PaneManager* m = PANE_get();
    if (!m || (code != UICODE_LEFT && code != UICODE_RIGHT)) return code;
    MenuItem* item = LIST_curitem(control);
    const uint32_t cls = rowclass(item);
    if (cls != ROW_ONEPAD && cls != ROW_PAIR) return code;
    UI_soundprev();
    PANE_setcontroller(code == UICODE_LEFT ? PANE_prevpad(m->kind) : PANE_nextpad(m->kind));
    LIST_redrawitem(control, item);
    restyle(m);
    return code;
}

void PANE_bindrowicons() {
    PaneManager* m = PANE_get();
    MenuWidget* w = barwidget(m);
    lasttop = -1;
    if (!w || !w->decl) return;
    // Window rows past BARROWS have no table entry to point at and stay unbound.
    const int32_t rows = std::min<int32_t>(w->decl->list.visiblerows, BARROWS);
    for (int32_t r = 0; r < rows; r++) {
        GObjItem* rowpart = part(w->panel, uint32_t(r + firstrow(w) - 1));
        if (!rowpart) continue;
        for (int i = 0; i < BARICONS; i++) {
            baricons[r][i] = IconBinding{r, HUB_ICONFIRST + uint32_t(i)};
            bind(GOBJ_findchild(rowpart, HUB_ICONFIRST + uint32_t(i)), reinterpret_cast<void*>(barenter),
                 reinterpret_cast<void*>(barleave), reinterpret_cast<void*>(barpress), &baricons[r][i]);
        }
    }
}

void PANE_menudrop(Control* control, MenuItem* item, uint32_t position, void*, int32_t) {
    PaneManager* m = PANE_get();
    MenuWidget* w = barwidget(m);
    if (!m || !item || !item->values) return;
    auto* rows = static_cast<MenuItem*>(item->values);
    UI_soundnext();
    m->kind = PAD_NONE;
    // 255 lies beyond the rows of a drop-down, so the first highlighted row counts as a move and
    // picks a kind. Both values are set before POPUP_open is given the row routine.
    m->lastdroprow = 255;
    PopupDesc desc;
    POPUP_initdesc(&desc);
    desc.frame = int16_t(HUB_DROPFRAME);
    desc.head = HUB_DROPHEAD;
    desc.shifted = HUB_DROPSHIFTED;
    desc.closepart = HUB_DROPCLOSE;
    desc.rowheight = HUB_DROPROWHEIGHT;
    desc.screenheight = int16_t(virtualheight());
    // Centres a layout 640 wide: a virtual width of 800 gives (800 - 640) / 2 = 80. The y position
    // comes in the upper 16 bits of `position`.
    desc.x = int16_t((virtualwidth() - 640) / 2);
    desc.y = int16_t(position >> 16);
    desc.rows = rows;
    desc.count = int16_t(PANE_droprows(rows));
    desc.owner = control;
    desc.rowdraw = PANE_menudroprow;
    desc.filter = PANE_menudropkeys;
    desc.select = PANE_menudropclose;
    desc.close = dropclosed;
    desc.user = item;
    const int32_t barrow = LIST_cursorrow(control);
    Popup* popup = POPUP_open(&desc);
    if (!popup) return;
    drop = popup;
    dropbarrow = barrow;
    Control* list = POPUP_getcontrol(popup);
    for (int32_t i = 0; i < desc.count && list; i++)
        if (rows[i].flags & HUB_DROPDISABLED) LIST_enableitem(list, &rows[i], false);
    GObjItem* hubrow = w ? part(w->panel, uint32_t(barrow + firstrow(w) - 1)) : nullptr;
    GObj* frame = popup->frame ? GOBJ_data(popup->frame) : nullptr;
    GObj* root = panelroot(w);
    // The help numbers given to the rows below count on from the bar row's, so the frame has to
    // use the same text section.
    if (frame && root) frame->textsection = root->textsection;
    const uint32_t helpbase = hubrow ? hubrow->spare : 0;
    for (int32_t i = 0; i < popup->shown && frame; i++) {
        GObjItem* rowpart = GOBJ_findchild(&frame->item, uint32_t(POPUP_FIRSTROWPART + i));
        if (!rowpart) continue;
        rowpart->spare = helpbase + 1 + uint32_t(i);
        for (int k = 0; k < DROPICONS; k++) {
            dropicons[i][k] = IconBinding{i, HUB_ICONFIRST + uint32_t(k)};
            bind(GOBJ_findchild(rowpart, HUB_ICONFIRST + uint32_t(k)), reinterpret_cast<void*>(dropenter),
                 reinterpret_cast<void*>(dropleave), reinterpret_cast<void*>(droppress), &dropicons[i][k]);
        }
    }
    // The head and the end piece are row pictures too: no icons on them.
    if (frame) {
        showicons(GOBJ_findchild(&frame->item, uint32_t(HUB_DROPHEAD)), 0, false, true);
        // The parts after the shown rows are cleared too. The loop includes HUB_DROPROWS itself,
        // because with every row in use the end piece is the part after the last one.
        for (int32_t i = popup->shown; i <= HUB_DROPROWS; i++)
            showicons(GOBJ_findchild(&frame->item, uint32_t(POPUP_FIRSTROWPART + i)), 0, false, true);
    }
    if (list) HELP_set(frame ? frame->textsection : 0, int(helpbase + 1 + uint32_t(std::max(0, LIST_cursorrow(list)))));
    if (hubrow) GS_drawrowstate(w->panel, uint32_t(barrow + firstrow(w) - 1), 5, false);
}

// Row routine of the drop-down. The icons are set whatever the state, and disabled rows show none;
// only state 1, the highlighted row, is replaced by the state of the chosen pad. With `keepnone`
// true, a row without a class leaves the kind alone.
int32_t PANE_menudroprow(Popup* popup, Control*, int32_t row, int32_t state, void*) {
    PaneManager* m = PANE_get();
    if (!m || !popup || !popup->rows || row < 0 || row >= popup->count) return state;
    if (GObj* frame = popup->frame ? GOBJ_data(popup->frame) : nullptr)
        showicons(GOBJ_findchild(&frame->item, uint32_t(POPUP_FIRSTROWPART + row)), rowclass(&popup->rows[row]),
                  !(popup->rows[row].flags & HUB_DROPDISABLED), true);
    if (state != 1) return state;
    pickkind(m, &popup->rows[row], row, m->lastdroprow, true);
    return PANE_dropstate(m->kind);
}

int16_t PANE_menudropkeys(Popup* popup, int16_t code, void*) {
    PaneManager* m = PANE_get();
    if (!m || !popup || (code != UICODE_LEFT && code != UICODE_RIGHT)) return code;
    Control* list = POPUP_getcontrol(popup);
    MenuItem* item = list ? LIST_curitem(list) : nullptr;
    const uint32_t cls = rowclass(item);
    if (cls != ROW_ONEPAD && cls != ROW_PAIR) return code;
    UI_soundprev();
    PANE_setcontroller(code == UICODE_LEFT ? PANE_prevpad(m->kind) : PANE_nextpad(m->kind));
    LIST_redrawitem(list, item);
    restyle(m);
    return code;
}

// The lock spans the closing and the row's action, so PANE_hubupkeep doesn't replace the chosen
// kind before the action has run. The action may end the manager, which is why it is compared
// again before it is unlocked and the bar redrawn.
int32_t PANE_menudropclose(Popup* popup, MenuItem* row, int32_t, void*) {
    PaneManager* m = PANE_get();
    UI_soundnext();
    if (m) m->flags |= PANEF_LOCKED;
    POPUP_close(popup);
    if (popup == drop) drop = nullptr;
    if (row && row->action) row->action();
    if (PANE_get() == m && m) {
        m->flags &= uint16_t(~PANEF_LOCKED);
        GS_menuredraw(barwidget(m));
    }
    return 0;
}

void PANE_bindbuttons() {
    MenuWidget* w = barwidget(PANE_get());
    // The loop variable has to be a reference: its address becomes the callbacks' user data, and a
    // copy would be gone after the loop.
    for (uint32_t& id : buttonids)
        bind(part(w ? w->panel : nullptr, id), reinterpret_cast<void*>(buttonenter), reinterpret_cast<void*>(buttonleave),
             reinterpret_cast<void*>(buttonpress), &id);
}

void PANE_quitconfirmed(void*, int result) {
    // Result 0 is the confirmation; other answers leave everything open.
    if (result != 0) return;
    if (paneservices.disconnect) paneservices.disconnect();
    if (!PANE_queryclose()) return;
    // The argument is 0 when the front end reports itself active, and 1 otherwise or when that
    // service isn't set.
    PANE_closeall(uiservices.frontend && uiservices.frontend() ? 0 : 1);
    PANE_forcedispatch();
    if (screenservices.endnetgame) screenservices.endnetgame();
}
