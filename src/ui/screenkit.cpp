/*
 * Supplies the shared parts of menu screens: panels in the active screen's item list, menu and
 * list widgets built on them, picture slots, and input steps for a pane's codes. Building a widget
 * makes its panel, then the control, and gives that control the focus; each code then goes through
 * GS_handlekey for the panel before the widget adjusts its highlight and slide. The highlight
 * holds a row number while a row is lit, otherwise KIT_SUSPENDED (may light again) or KIT_LOCKED
 * (stays dark). Objects taken down go to the frame's list when there is one, to be destroyed
 * later.
 */
#include "ui/screenkit.h"

#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "render/imageobjects.h"
#include "render/listdraw.h"
#include "render/views.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/helpline.h"
#include "ui/msgbox.h"
#include "ui/panes.h"
#include "ui/pointer.h"
#include "ui/popups.h"
#include "ui/screens.h"
#include "ui/textentry.h"
#include "ui/textlib.h"
#include "ui/transitions.h"
#include "ui/uisounds.h"

#include <algorithm>
#include <cstring>

// Hooks into the rest of the program; an entry may be null, so test it before the call.
UIServices uiservices;

namespace {

// The virtual screen: a panel put out sits just beyond it until the in-game menus set their own.
uint16_t slideh = 640, slidev = 480;
uint16_t picturebank = ARC_NONE;
char* namebuffers;
uint32_t namerefs;
const char EMPTYCAPTION[] = "";
constexpr uint16_t ANIMTASKKEY = 150, ANIMPERIOD = 5;

ObjList* itemroot() {
    ScreenRec* screen = SCR_active();
    return screen ? screen->itemroot : nullptr;
}

GObj* panelof(ObjRecord* panel) { return panel ? GOBJ_data(panel) : nullptr; }

GObjItem* partof(ObjRecord* panel, uint32_t part) {
    GObj* root = panelof(panel);
    return root ? GOBJ_findchild(&root->item, part) : nullptr;
}

// The current pane's state record: its ScreenDef, handed to GS_panelclick.
ScreenDef* currentpane() { return SCR_curpane(); }

bool focusiscurrent() {
    ScreenDef* focus = SCR_focuspane();
    return focus && focus == SCR_curpane();
}

// A control with this flag keeps pane clicks and the next-pane code from moving the focus.
// POPUP_open sets it, so the control of an open pop-up holds the focus against both.
bool takes35(const Control* control) { return control && (control->flags & CONTROL_OWNNEXT); }

}  // namespace

// Panels and slides.

ObjRecord* GS_createitem(const KitTexts* texts, const KitPictures* pictures, uint16_t image, uint16_t layer) {
    ObjList* list = itemroot();
    if (!list) return nullptr;
    GObjDecl decl{image, texts ? &texts->list : nullptr, pictures ? &pictures->table : nullptr, 0, layer};
    ObjRecord* object = OBJ_create(list, OBJTYPE_GOBJ, &decl);
    if (!object) return nullptr;
    OBJ_activate(object);
    GS_bindpanelclick(object);
    return object;
}

ObjRecord* GS_createitemsimple(const KitTexts* texts, uint16_t image, uint16_t layer) {
    return GS_createitem(texts, nullptr, image, layer);
}

void GS_deleteitem(ObjRecord* object) {
    if (!object) return;
    if (GObj* root = panelof(object)) {
        MOUSE_removehotarea(&root->item);
        MOUSE_removeobject(&root->item);
    }
    ObjList* list = itemroot();
    // A list's sole member has no neighbours, hence the test against the first object; an object
    // in no list fails all three tests and is not unlinked. The list is the active screen's, so
    // delete a panel while the screen that made it is still active.
    if (list && (object->prev || object->next || list->first == object)) OBJ_unlink(list, object);
    // The frame step destroys it at its end: a routine of this frame may still read it.
    if (frameobjects)
        OBJ_link(frameobjects, object);
    else
        OBJ_destroyunlinked(object);
}

void GS_bindpanelclick(ObjRecord* panel) {
    GObjItem* hot = partof(panel, KIT_HOTCHILD);
    if (!hot || GOBJ_hotcount(hot->image) == 0) return;
    EventBinding binding{};
    binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(GS_panelclick);
    binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(GS_panelclick);
    binding.block.flags = 4;
    binding.block.user = currentpane();
    GOBJ_bindindex(hot, 0, &binding);
}

int32_t GS_panelclick(uint32_t, int32_t, void* user) {
    if (!takes35(CTRL_getfocus())) GS_focuspane(static_cast<ScreenDef*>(user));
    return 1;
}

// GS_slide recognises a panel that is out by its exact coordinate. After a change here, a panel
// put out at the old distance no longer matches and would slide out again.
void GS_setslidedist(uint16_t horizontal, uint16_t vertical) {
    slideh = horizontal;
    slidev = vertical;
}

// Puts the panel out at once, without a slide: with a distance of 640 the right side is x 650 and
// the left x -650. A side without a case leaves it in place.
void GS_setslideoffset(ObjRecord* panel, uint32_t side) {
    if (!panel) return;
    switch (side) {
    case SLIDE_RIGHT: panel->pos[0] = slideh + 10; break;
    case SLIDE_BELOW: panel->pos[1] = slidev + 10; break;
    case SLIDE_LEFT:
    case SLIDE_OUTLEFT: panel->pos[0] = -(slideh + 10); break;
    default: break;
    }
}

void GS_slideitem(ObjRecord* object, int16_t target, uint8_t kind, uint8_t speed) {
    TransDesc desc{object, target, kind, speed};
    TRANS_node(&desc);
}

// A slide out starts from 0 and a slide in from beyond the edge, so a panel caught midway jumps to
// the start first. With a distance of 640, out to the right runs x from 0 up to 650, and in runs
// it from 650 down to 0. A panel already at its goal starts no slide.
void GS_slide(ObjRecord* panel, uint32_t side, bool in) {
    if (!panel) return;
    const int32_t h = slideh + 10, v = slidev + 10;
    int32_t& x = panel->pos[0];
    int32_t& y = panel->pos[1];
    switch (side) {
    case SLIDE_RIGHT:
        if (!in && x != h) x = 0, GS_slideitem(panel, int16_t(h), TRANSKIND_XUP, KIT_SLIDESPEED);
        if (in && x != 0) x = h, GS_slideitem(panel, 0, TRANSKIND_XDOWN, KIT_SLIDESPEED);
        break;
    case SLIDE_BELOW:
        if (!in && y != v) y = 0, GS_slideitem(panel, int16_t(v), TRANSKIND_YUP, KIT_SLIDESPEED);
        if (in && y != 0) y = v, GS_slideitem(panel, 0, TRANSKIND_YDOWN, KIT_SLIDESPEED);
        break;
    case SLIDE_LEFT:
        if (!in && x != -h) x = 0, GS_slideitem(panel, int16_t(-h), TRANSKIND_XDOWN, KIT_SLIDESPEED);
        if (in && x != 0) x = -h, GS_slideitem(panel, 0, TRANSKIND_XUP, KIT_SLIDESPEED);
        break;
    case SLIDE_OUTLEFT:
        // Kept out at the left whichever way: the node has no distance to go.
        if (x != -h) x = -h, GS_slideitem(panel, int16_t(-h), TRANSKIND_XDOWN, KIT_SLIDESPEED);
        break;
    default: break;
    }
}

// Direction 0 counts up and 1 counts down; the result is true once the target is reached. From 10
// with speed 4, 2 ticks and target 15, the sum 18 passes 15, so the value becomes 15. A target
// already behind the value is taken at once. The 64-bit sums keep a large step from overflowing.
bool UI_movetoward(int32_t speed, int32_t* value, int32_t target, int direction) {
    if (!value || (direction != 0 && direction != 1)) return false;
    const int64_t step = int64_t(speed) * frameticks;
    const int64_t moved = direction == 0 ? *value + step : *value - step;
    if (direction == 0 ? moved >= target : moved <= target) {
        *value = target;
        return true;
    }
    *value = int32_t(moved);
    return false;
}

// Menu widgets.

Control* GS_buildmenu(MenuWidgetDecl* decl) {
    if (!decl || !decl->widget) return nullptr;
    MenuWidget* w = decl->widget;
    ObjRecord* panel = GS_createitem(decl->texts, decl->pictures, decl->image, KIT_PANELLAYER);
    decl->list.object = panelof(panel);
    *w = MenuWidget{};
    w->panel = panel;
    // Locked while the control is being added, so no row lights up yet; GS_openmenu and
    // GS_openmenutext then set it to suspended and redraw.
    w->highlight = KIT_LOCKED;
    w->stamp = -1;
    w->side = decl->side;
    w->decl = decl;
    GS_setslideoffset(panel, decl->side);
    // The cursor wraps when all rows fit: 8 visible rows for 6 items set the flag, 5 for 6 clear
    // it. KITMENU_SCROLLS clears it in either case.
    if (decl->list.visiblerows >= decl->list.count && !(decl->list.flags & KITMENU_SCROLLS))
        decl->list.flags |= MENU_WRAP;
    else
        decl->list.flags &= uint16_t(~MENU_WRAP);
    const bool popups = !(decl->popupx == -1 && decl->popupy == -1);
    // Option rows need ITEM_SELECT for a confirm to reach GS_rowselect. The flag is written into
    // the caller's items and stays there.
    if (popups)
        for (uint32_t i = 0; i < decl->list.count && decl->list.items; i++) {
            MenuItem& item = decl->list.items[i];
            if ((item.flags & ITEM_OPTION) && item.values) item.flags |= ITEM_SELECT;
        }
    Control* control = CTRL_add(CONTROLTYPE_MENU, &decl->list);
    w->control = control;
    if (!control) return nullptr;
    LIST_setrowcallback(control, GS_rowdraw, w);
    LIST_setkeyfilter(control, GS_rowarrows);
    if (popups) LIST_setselectcallback(control, GS_rowselect);
    CTRL_setfocus(control);
    return control;
}

Control* GS_openmenu(MenuWidgetDecl* decl) {
    Control* control = GS_buildmenu(decl);
    if (control) {
        decl->widget->highlight = KIT_SUSPENDED;
        GS_menuredraw(decl->widget);
    }
    return control;
}

Control* GS_openmenutext(MenuWidgetDecl* decl, uint8_t section, uint32_t entry) {
    Control* control = GS_buildmenu(decl);
    if (!control) return nullptr;
    // Loaded before the redraw that shows it. GS_closemenu does not unload the section, and
    // GS_releasetext finds its number through the panel, so GS_releasetext has to run before
    // GS_closemenu.
    TEXTLIB_loadsection(entry, section);
    if (GObj* root = panelof(decl->widget->panel)) root->textsection = section;
    decl->widget->highlight = KIT_SUSPENDED;
    GS_menuredraw(decl->widget);
    return control;
}

// The fields are nulled as they are taken down, so a second call does nothing. The second control
// is not made by GS_buildmenu; one put there later is removed here too.
void GS_closemenu(MenuWidget* w) {
    if (!w) return;
    if (w->control) CTRL_remove(w->control);
    w->control = nullptr;
    if (w->panel) GS_deleteitem(w->panel);
    w->panel = nullptr;
    if (w->second) CTRL_remove(w->second);
    w->second = nullptr;
}

void GS_menuredraw(MenuWidget* w) {
    if (w && w->control) LIST_rebuildctl(w->control);
}

void GS_menususpend(MenuWidget* w) {
    if (!w || w->highlight < 0) return;
    // Locked just for the redraw, which makes GS_rowdraw paint the current row unlit; suspended
    // afterwards, so that it can light again when the focus returns.
    w->highlight = KIT_LOCKED;
    GS_menuredraw(w);
    w->highlight = KIT_SUSPENDED;
}

void GS_menuresume(MenuWidget* w) {
    // The redraw does the work: GS_rowdraw lights the current row and stores its number if the
    // menu has the focus. Without the focus the highlight stays suspended.
    if (w && w->highlight == KIT_SUSPENDED) GS_menuredraw(w);
}

void GS_menulock(MenuWidget* w) {
    if (!w) return;
    // Darkens a lit row first; once the highlight is locked GS_menususpend would no longer touch
    // it.
    GS_menususpend(w);
    w->highlight = KIT_LOCKED;
}

void GS_menuunlock(MenuWidget* w) {
    if (!w || w->highlight != KIT_LOCKED) return;
    w->highlight = KIT_SUSPENDED;
    GS_menuresume(w);
}

void GS_menuslideout(MenuWidget* w) {
    if (w && w->side) GS_slide(w->panel, w->side, false);
}

void GS_setrowtext(MenuWidget* w, int32_t row, int32_t index) {
    if (!w) return;
    // The number lands in the row part's spare field, which GS_drawrowstate passes to the help
    // line when the row is lit. Row 0 is part KIT_FIRSTROWPART.
    if (GObjItem* part = partof(w->panel, uint32_t(row + KIT_FIRSTROWPART))) part->spare = uint32_t(index);
}

void GS_releasetext(MenuWidget* w) {
    GObj* root = w ? panelof(w->panel) : nullptr;
    if (!root) return;
    if (root->textsection) TEXTLIB_unloadsection(root->textsection);
    root->textsection = 0;
}

void GS_hideunusedrows(MenuWidget* w) {
    if (!w || !w->decl) return;
    GObj* root = panelof(w->panel);
    if (!root) return;
    const MenuListDecl& list = w->decl->list;
    // Rows occupy the parts from firstrow - 1 on. With firstrow 2 and 3 items they use parts 1 to
    // 3, so hiding starts at 2 + 3 - 1 = 4 and stops before the hot child.
    const uint32_t from = uint32_t(list.firstrow) + list.count - 1;
    for (GObjItem* child = root->item.firstchild; child; child = child->next)
        if (child->childid >= from && child->childid < KIT_HOTCHILD) child->flags &= uint8_t(~GOBJF_VISIBLE);
}

void GS_drawrowstate(ObjRecord* panel, uint32_t part, uint32_t state, bool help) {
    GObjItem* item = partof(panel, part);
    if (!item) return;
    GOBJ_selectstate(item, state, false);
    item->state = uint8_t(state);
    // States 1, 5 and 9 are the lit forms of plain, cycling and member rows, as GS_rowdisplaystate
    // works them out; the other states leave the help line alone.
    if (help && (state == 1 || state == 5 || state == 9)) {
        GObj* root = panelof(panel);
        HELP_set(root ? root->textsection : 0, int(item->spare));
    }
}

// Combines the draw state b with the kind of row. The base is 0, 1 or 3; cycling rows add 4 and
// member rows 8, so a focused cycling row with b = 1 gives 1 + 4 = 5. Expanded rows skip the sum
// and use 2 or 12, and that test comes first, so it wins over the others.
int32_t GS_rowdisplaystate(MenuWidget* w, uint32_t f, int32_t b, bool focused) {
    int32_t base = 0;
    switch (b) {
    case 2: base = 1; break;
    case 3: base = 3; break;
    case 1: base = w && w->highlight != KIT_LOCKED && focused ? 1 : 0; break;
    default: base = 0; break;
    }
    if (f & ITEM_EXPANDED) return b == 2 || b == 3 ? 2 : 12;
    if (f & ITEM_MEMBER) return base + 8;
    if ((f & ITEM_CYCLES) || ((f & ITEM_OPTION) && !(f & (ITEM_VALUECAPTION | ITEM_NOCYCLE)))) return base + 4;
    return base;
}

void GS_rowdraw(MenuListState* state, MenuItem* item, MenuRow* row, int32_t windowrow, int32_t b, void* user) {
    auto* w = static_cast<MenuWidget*>(user);
    if (!w || !state || !item) return;
    const uint16_t listflags = state->decl ? state->decl->flags : 0;
    const bool hasfocus = w->control && CTRL_getfocus() == w->control && focusiscurrent();
    const bool focused = (listflags & KITMENU_ACTIVE) || hasfocus;
    // This is where a menu's highlight turns from suspended into a row number. It comes before the
    // early return below, so the record stays right even when nothing is drawn.
    if (b == 1 && w->highlight != KIT_LOCKED && focused) {
        w->highlight = row ? row->index : 0;
        w->item = item;
    }
    const int32_t display = GS_rowdisplaystate(w, item->flags, b, focused);
    // The arrow flash of this frame stays on screen.
    if ((b == 0 || b == 1) && w->stamp == int32_t(flipcount())) return;
    const uint8_t first = state->decl ? state->decl->firstrow : KIT_FIRSTROWPART;
    // Window row 0 is part first - 1. The help line asks for the real focus: a menu that is lit
    // merely through KITMENU_ACTIVE does not write to it.
    GS_drawrowstate(w->panel, uint32_t(windowrow + first - 1), uint32_t(display), (listflags & KITMENU_HELPLINE) && hasfocus);
}

int16_t GS_rowarrows(Control* control, int16_t code, void* user) {
    auto* w = static_cast<MenuWidget*>(user);
    if (!w || (code != UICODE_LEFT && code != UICODE_RIGHT)) return code;
    MenuItem* item = LIST_curitem(control);
    if (!item || !(item->flags & ITEM_CYCLES)) return code;
    const MenuListDecl* decl = LIST_decl(control);
    const int32_t row = LIST_cursorrow(control);
    const uint32_t part = uint32_t(row + (decl ? decl->firstrow : KIT_FIRSTROWPART) - 1);
    GS_drawrowstate(w->panel, part, 5, false);
    GS_drawrowstate(w->panel, part, code == UICODE_LEFT ? 8 : 9, false);
    // Marks the frame of the flash: GS_rowdraw skips draw states 0 and 1 while the flip count is
    // the same, and a redraw in a later frame restores the normal look. The code is returned
    // unchanged, so the list still handles the arrow.
    w->stamp = int32_t(flipcount());
    return code;
}

// Acts by the number of values: more than two open a value pop-up, two are toggled in place, and a
// single one just runs its handler. Rows with ITEM_LEFTRIGHT are left to the arrows.
void GS_rowselect(Control* control, MenuItem* item, uint32_t, void* user, int32_t) {
    auto* w = static_cast<MenuWidget*>(user);
    if (!item || !(item->flags & ITEM_OPTION) || (item->flags & ITEM_LEFTRIGHT) || !item->values) return;
    auto* values = static_cast<OptionValues*>(item->values);
    if (values->count > 2) {
        PopupDesc desc;
        POPUP_initdesc(&desc);
        desc.frame = KIT_VALUEPOPUP;
        desc.rowheight = 19;
        desc.head = 44;
        desc.closepart = 0;
        if (w && w->decl) desc.x = w->decl->popupx, desc.y = w->decl->popupy;
        // Adds the rows, the preselected value and the callbacks to the description, and clears
        // none of the fields set above.
        POPUP_fromlist(&desc, control);
        POPUP_open(&desc);
        return;
    }
    UI_soundnext();
    if (values->count == 2) {
        values->index = uint8_t(values->index ? 0 : 1);
        LIST_rebuildctl(control);
        CTRL_pushevent(-1, UICODE_OPTIONCHANGED, control);
    }
    if (values->count == 0 || (item->flags & ITEM_NOCONFIRM)) return;
    // The index is held to the last entry; with 1 value and a stored index of 3, entry 0 is used.
    const OptionValue& value = values->entries[std::min<uint32_t>(values->index, values->count - 1u)];
    if (value.handler) value.handler(UICODE_CONFIRM);
}

// List widgets.

void GS_createlist(const ListWidgetDecl* decl, ListWidget* w) {
    if (!decl || !w) return;
    *w = ListWidget{};
    auto* grid = static_cast<GridState*>(MEM_alloc(0, sizeof(GridState)));
    if (!grid) return;
    std::memset(static_cast<void*>(grid), 0, sizeof(GridState));
    GRID_init(grid, decl->visiblerows, decl->columns, decl->rowcount);
    const int32_t r = decl->initialrow, visible = decl->visiblerows, rows = decl->rowcount;
    // Scrolls so that the starting row is in view without running past the end. With 20 rows and 8
    // visible, row 15 gives top 20 - 8 = 12 and cursor 3; row 10 becomes the top itself with
    // cursor 0; row 5 needs no scrolling. A row beyond the count leaves what GRID_init set.
    if (r > 0 && r >= visible && r < rows) {
        const int32_t top = r + visible > rows ? rows - visible : r;
        grid->toprow = uint16_t(top);
        grid->cursorrow = uint8_t(r - top);
    } else if (r < rows && r < visible) {
        grid->cursorrow = uint8_t(r);
    }
    grid->cellroutines = decl->cellroutines;
    grid->widths = decl->widths;
    grid->slotbases = decl->slotbases;
    grid->rowroutine = decl->rowroutine;
    grid->headerslot = decl->headerslot;
    std::memcpy(grid->userbytes, decl->userbytes, sizeof(grid->userbytes));
    // The bits are added, not or-ed, so the declaration must not contain them already: 0x0100 +
    // 0x0300 would give 0x0400.
    grid->flags = uint16_t(decl->gridflags + 0x0300);
    grid->textslots = decl->texts ? decl->texts->entries : nullptr;
    grid->pictureslots = decl->pictures ? decl->pictures->entries : nullptr;
    ObjRecord* panel = GS_createitem(decl->texts, decl->pictures, decl->image, KIT_PANELLAYER);
    grid->display = panelof(panel);
    w->panel = panel;
    w->grid = grid;
    w->side = decl->side;
    GS_setslideoffset(panel, decl->side);
    // Without a row routine the highlight starts locked, and GS_listinput then leaves the rows
    // unlit.
    w->highlight = decl->rowroutine ? KIT_SUSPENDED : KIT_LOCKED;
    if (grid->display) {
        grid->highlight = GOBJ_findchild(&grid->display->item, decl->highlightpart);
        // The value 0 takes parts 0 to 3 as scroll markers and 1 takes parts 4 to 7; with larger
        // values the markers stay null.
        if (decl->scrollparts <= 1)
            for (int i = 0; i < 4; i++) grid->markers[i] = GOBJ_findchild(&grid->display->item, uint32_t(decl->scrollparts * 4 + i));
    }
    if (decl->layout == 1) {
        grid->columncount = decl->layoutcolumns;
        grid->firstcolumn = decl->firstcolumn;
        grid->cursorcolumn = decl->cursorcolumn;
        grid->fixedcolumns = decl->fixedcolumns;
    }
    w->user = static_cast<void**>(MEM_alloc(0, 2 * sizeof(void*)));
    // Holds the state of the pane that is current now and the widget, so a list has to be created
    // while its own pane is being run.
    if (w->user) w->user[0] = SCR_curstate(), w->user[1] = w;
    grid->user = w->user;
    w->firstbyte = decl->widths ? decl->widths[0] : 0;
    // Added once the grid is filled in, because the control works directly on this memory; for the
    // same reason GS_destroylist frees the grid after the control is gone.
    w->control = CTRL_add(CONTROLTYPE_GRID, grid);
    if (w->control) CTRL_setfocus(w->control);
}

void GS_listsetcount(ListWidget* w, int32_t rows, int32_t columns) {
    if (w && w->grid) LIST_setcount(w->grid, rows, columns);
}

void GS_listslideout(ListWidget* w) {
    if (w && w->side) GS_slide(w->panel, w->side, false);
}

void GS_destroylist(ListWidget* w) {
    if (!w) return;
    if (w->panel) GS_deleteitem(w->panel);
    w->panel = nullptr;
    if (w->control) CTRL_remove(w->control);
    w->control = nullptr;
    if (w->user) MEM_free(0, w->user);
    w->user = nullptr;
    if (w->grid) MEM_free(0, w->grid);
    w->grid = nullptr;
}

void GS_listshowcolumn(ListWidget* w, int32_t column) {
    GridState* g = w ? w->grid : nullptr;
    if (!g || column < 0 || column >= g->columncount) return;
    const int32_t first = g->firstcolumn, visible = g->visiblecolumns, fixed = g->fixedcolumns, columns = g->columncount;
    // Fixed columns take up part of the window. With 10 columns, 5 visible, 1 fixed and first 0,
    // columns 0 to 3 are in view and nothing changes. Column 4 becomes the first column; column 6
    // is past 10 - 1 - 5 = 4, so the first column becomes 10 - 5 = 5.
    if (column >= first && column <= first + visible - fixed - 1) return;
    g->firstcolumn = uint16_t(std::max(0, column > columns - fixed - visible ? columns - visible : column));
    LIST_rebuild(g);
}

void GS_setrowstate(ObjRecord* panel, GridState* grid, int32_t row, uint32_t state) {
    if (!grid || !grid->slotbases) return;
    GS_drawrowstate(panel, uint32_t(grid->slotbases[0] + row - 1), state, false);
}

// The row is a row of the window, as cursorrow is, not of the whole list. A locked list ignores
// the call, and one without the focus loses its lit row instead.
void GS_listhighlight(int32_t row, ListWidget* w) {
    if (!w || w->highlight == KIT_LOCKED || !w->grid) return;
    if (w->control && CTRL_getfocus() == w->control && focusiscurrent()) {
        if (w->highlight >= 0 && w->highlight != row) GS_setrowstate(w->panel, w->grid, w->highlight, 0);
        GS_setrowstate(w->panel, w->grid, row, 1);
        w->highlight = row;
    } else {
        GS_listunhighlight(w);
    }
}

void GS_listunhighlight(ListWidget* w) {
    if (!w || w->highlight < 0) return;
    GS_setrowstate(w->panel, w->grid, w->highlight, 0);
    w->highlight = KIT_SUSPENDED;
}

void GS_listselectfirst(ListWidget* w) {
    if (!w || !w->grid || w->highlight != KIT_SUSPENDED) return;
    GS_setrowstate(w->panel, w->grid, w->grid->cursorrow, 1);
    w->highlight = w->grid->cursorrow;
}

void GS_listdeselect(ListWidget* w) {
    if (!w) return;
    GS_listunhighlight(w);
    // No other list call here lights a row or changes the highlight while it is locked.
    w->highlight = KIT_LOCKED;
}

// Pictures and names.

namespace {
ObjRecord** slotof(KitPictures* table, uint32_t slot) {
    // Slots are numbered from KIT_PICTUREBASE. Testing the lower bound first keeps the unsigned
    // subtraction from wrapping to a huge index.
    if (!table || !table->entries || slot < KIT_PICTUREBASE || slot - KIT_PICTUREBASE >= table->table.count) return nullptr;
    return &table->entries[slot - KIT_PICTUREBASE];
}
void markchanged(ObjRecord* object) {
    if (object) setobjectdirty(object);
}
}  // namespace

// Forgets the pointers without destroying the objects; GS_freepictures does that. The array must
// have room for n entries, as n becomes the table's count.
void GS_clearptrlist(KitPictures* list, uint32_t n) {
    if (!list || !list->entries) return;
    list->table.count = n;
    for (uint32_t i = 0; i < n; i++) list->entries[i] = nullptr;
}

void GS_setpicturebank(uint16_t archive) { picturebank = archive; }

ObjRecord* GS_createpicture(int32_t archive, uint32_t image, KitPictures* table, uint32_t slot) {
    ObjRecord** entry = slotof(table, slot);
    if (!entry) return nullptr;
    // The image is made from the global picture archive, so that is switched for one call and put
    // back before the failure test. An object already in the slot is overwritten, not destroyed:
    // free or forget it first.
    const uint16_t saved = getpicturearchive();
    setpicturearchive(archive >= 0 ? uint16_t(archive) : picturebank);
    ImageDecl decl{};
    decl.source = image;
    ObjRecord* object = OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
    setpicturearchive(saved);
    if (!object) return nullptr;
    markchanged(object);
    object->flags |= 0x40000;
    *entry = object;
    return object;
}

void GS_loadpicture(uint16_t team, KitPictures* table, uint32_t slot) {
    ObjRecord** entry = slotof(table, slot);
    if (!entry) return;
    *entry = TEAM_imageobject(team);
    markchanged(*entry);
}

void GS_showpicture(KitPictures* table, uint32_t slot, bool show) {
    ObjRecord** entry = slotof(table, slot);
    if (!entry || !*entry) return;
    if (show) {
        showobject(*entry);
        markchanged(*entry);
    }
    else if (ImageObj* image = static_cast<ImageObj*>((*entry)->data))
        image->shown = 0;
}

// GS_freepictures destroys whatever the table still holds, so a slot whose object must live on has
// to be forgotten before it.
void GS_forgetpicture(KitPictures* table, uint32_t slot) {
    if (ObjRecord** entry = slotof(table, slot)) *entry = nullptr;
}

void GS_freepictures(KitPictures* table) {
    if (!table || !table->entries) return;
    for (uint32_t i = 0; i < table->table.count; i++) {
        if (ObjRecord* object = table->entries[i]) {
            if (frameobjects)
                OBJ_link(frameobjects, object);
            else
                OBJ_destroyunlinked(object);
        }
        table->entries[i] = nullptr;
    }
}

namespace {
void animtask(TaskRecord* task) {
    PictureLoader* loader;
    // The task's user area holds the bytes of the loader pointer, written in GS_createanim;
    // copying them avoids a cast of that storage.
    std::memcpy(&loader, task->user, sizeof(loader));
    if (loader) GS_animstep(loader, loader->wanted);
}
}  // namespace

// Nothing is requested yet. For entry 7 the loader starts with entry -1 and wanted 7; the first
// step sees the difference and asks for 7, and later steps wait until it is loaded, then make the
// object and fill the slot.
PictureLoader* GS_createanim(uint16_t archive, int16_t entry, KitPictures* table, uint32_t slot) {
    if (!slotof(table, slot)) return nullptr;
    auto* loader = static_cast<PictureLoader*>(MEM_alloc(0, sizeof(PictureLoader)));
    if (!loader) return nullptr;
    *loader = PictureLoader{};
    loader->entry = -1;
    loader->archive = archive;
    loader->table = table;
    loader->index = int32_t(slot - KIT_PICTUREBASE);
    loader->wanted = entry;
    loader->task = TASK_add(animtask, ANIMTASKKEY, ANIMPERIOD);
    if (loader->task) std::memcpy(loader->task->user, &loader, sizeof(loader));
    return loader;
}

namespace {
bool entryloaded(uint16_t archive, uint32_t entry) { return (ARC_entryflags(archive, entry) & ARCF_LOADED) != 0; }
// Compares with the whole mask: all bits of ARCF_LOADING must be set, while any bit of ARCF_LOADED
// is enough above.
bool entryloading(uint16_t archive, uint32_t entry) { return (ARC_entryflags(archive, entry) & ARCF_LOADING) == ARCF_LOADING; }

void dropobject(PictureLoader* loader) {
    if (loader->object) {
        if (frameobjects)
            OBJ_link(frameobjects, loader->object);
        else
            OBJ_destroyunlinked(loader->object);
    }
    loader->object = nullptr;
    // Checked again, because GS_clearptrlist can lower the table's count after the loader was
    // made.
    if (loader->table && loader->index >= 0 && uint32_t(loader->index) < loader->table->table.count)
        loader->table->entries[loader->index] = nullptr;
}
}  // namespace

// Called by the task with the wanted entry and by others with a new one. The same entry means
// checking whether the data has arrived; a different one drops the picture, so the slot is empty
// until the new data is in. Entry -1 requests nothing and leaves the slot empty.
void GS_animstep(PictureLoader* loader, int16_t entry) {
    if (!loader) return;
    const uint16_t saved = getpicturearchive();
    setpicturearchive(loader->archive);
    if (entry == loader->entry) {
        if (entry >= 0 && !loader->object && entryloaded(loader->archive, uint32_t(entry))) {
            ImageDecl decl{};
            decl.source = uint32_t(entry);
            loader->object = OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
            if (loader->object) {
                // Made hidden, like every image object: the list draws it in its cell once shown.
                showobject(loader->object);
                markchanged(loader->object);
                if (loader->table && uint32_t(loader->index) < loader->table->table.count)
                    loader->table->entries[loader->index] = loader->object;
                loader->loaded = 1;
            }
        }
    } else {
        dropobject(loader);
        if (loader->entry >= 0) {
            // An entry is not released while it is loading. In a change from 7 to 9 the loader
            // keeps entry 7 and wanted 9, and the task's next step tries the change again.
            if (entryloading(loader->archive, uint32_t(loader->entry))) {
                // Still on its way: the new entry waits for the next step.
                loader->wanted = entry;
                setpicturearchive(saved);
                return;
            }
            // Balances the request made when this entry was taken on; each requested entry is
            // released once, here or in GS_destroyanim.
            ARC_releaseentry(loader->archive, uint32_t(loader->entry));
        }
        loader->entry = entry;
        loader->wanted = entry;
        if (entry >= 0) ARC_getentryasync(loader->archive, uint32_t(entry));
        loader->loaded = 0;
    }
    setpicturearchive(saved);
}

void GS_destroyanim(PictureLoader* loader) {
    if (!loader) return;
    // The task holds a pointer to the loader, so it has to go before the loader is freed.
    if (loader->task) TASK_remove(loader->task);
    if (loader->entry >= 0) {
        // Waits for running loads, because the entry may still be on its way and could not be
        // released then.
        ARC_waitidle(0);
        ARC_releaseentry(loader->archive, uint32_t(loader->entry));
    }
    dropobject(loader);
    MEM_free(0, loader);
}

// Counts the call even when the allocation fails, so GS_freenamebufs must be called once for each
// call, whatever this returned. The buffers are shared by all holders and go with the last one.
char* GS_allocnamebufs() {
    if (namerefs++ == 0) {
        namebuffers = static_cast<char*>(MEM_alloc(0, KIT_NAMEBUFS * KIT_NAMESIZE));
        if (namebuffers) std::memset(namebuffers, 0, KIT_NAMEBUFS * KIT_NAMESIZE);
    }
    return namebuffers;
}

void GS_freenamebufs() {
    if (namerefs == 0) return;
    if (--namerefs == 0) {
        MEM_free(0, namebuffers);
        namebuffers = nullptr;
    }
}

// Needs room for KIT_NAMEBUFS + extra rows. The captions point into the buffers, so these must
// outlive the rows; without buffers, or memory for the team record, the rows get the empty
// caption.
uint32_t GS_makenamelist(uint32_t extra, char* buffers, MenuItem* rows) {
    if (!rows) return 0;
    auto* team = buffers ? static_cast<TeamRecord*>(MEM_alloc(0, sizeof(TeamRecord))) : nullptr;
    for (uint32_t i = 0; i < uint32_t(KIT_NAMEBUFS); i++) {
        char* name = team ? buffers + i * KIT_NAMESIZE : nullptr;
        if (name) {
            // Cleared for each team, so a header that does not load cannot repeat the name before
            // it.
            std::memset(static_cast<void*>(team), 0, sizeof(TeamRecord));
            TEAM_loadheader(uint16_t(i), *team);
            // Longer names are cut to the buffer.
            const size_t length = strnlen(team->header.name, KIT_NAMESIZE - 1);
            std::memcpy(name, team->header.name, length);
            name[length] = 0;
        }
        rows[i] = MenuItem{name ? name : EMPTYCAPTION, 0, nullptr, nullptr};
    }
    if (team) MEM_free(0, team);
    for (uint32_t i = 0; i < extra; i++) rows[KIT_NAMEBUFS + i] = MenuItem{EMPTYCAPTION, 0, nullptr, nullptr};
    return KIT_NAMEBUFS + extra;
}

// Pane input steps.

void GS_pointertopanel(ObjRecord* panel) {
    CursorMode* mode = MOUSE_current();
    GObjItem* hot = partof(panel, KIT_HOTCHILD);
    if (!mode || mode->mode != 1 || !hot || !panel) return;
    // The extent packs x in the low and y in the high 16 bits, both signed. For 0x0020FFF0 and a
    // panel at 100, 50, x is -16 + 100 = 84 and y is 32 + 50 = 82.
    const uint32_t at = GOBJ_extent(hot);
    mode->x = int16_t(int16_t(at & 0xFFFF) + panel->pos[0]);
    mode->y = int16_t(int16_t(at >> 16) + panel->pos[1]);
}

int16_t GS_handlekey(ObjRecord* panel, int16_t code) {
    GObj* root = panelof(panel);
    switch (code) {
    case UICODE_SLIDEDONE:
        if (root) GOBJ_destroychildren(&root->item);
        if (focusiscurrent()) {
            HELP_refresh();
            GS_pointertopanel(panel);
        }
        break;
    case UICODE_SWITCHPANE:
        // Reports the code as used once the focus has moved; if the focused control keeps it or
        // there is no pane manager, it goes on unchanged.
        if (!takes35(CTRL_getfocus()) && PANE_manager()) {
            UI_soundnext();
            PANE_nextfocus();
            return UICODE_NONE;
        }
        break;
    // Gaining and losing the focus mirror each other in close box, dimming and veil; a change to
    // one case needs its counterpart in the other.
    case KITCODE_GAINED:
        HELP_refresh();
        GS_pointertopanel(panel);
        if (GObjItem* hot = partof(panel, KIT_HOTCHILD)) GOBJ_setvisible(hot, KIT_CLOSEBOX, true);
        if (root) root->item.flags &= uint8_t(~KIT_DIMMED);
        if (root) GOBJ_setvisible(&root->item, KIT_VEILPART, false);
        break;
    case KITCODE_LOST:
        if (GObjItem* hot = partof(panel, KIT_HOTCHILD)) GOBJ_setvisible(hot, KIT_CLOSEBOX, false);
        if (root) root->item.flags |= KIT_DIMMED;
        if (root) GOBJ_setvisible(&root->item, KIT_VEILPART, true);
        break;
    default:
        if (code >= KITCODE_PADFIRST && code <= KITCODE_PADLAST) {
            GS_placeforpad(panel, code);
            if (focusiscurrent()) GS_pointertopanel(panel);
        }
        break;
    }
    return code;
}

int16_t GS_menuinput(MenuWidget* w, int16_t code) {
    if (!w) return code;
    // First, because it can move the focus to another pane; the highlight test below must see the
    // result. That test runs for every code, so the highlight follows a focus change at the next
    // code of any kind.
    code = GS_handlekey(w->panel, code);
    const uint16_t flags = w->decl ? w->decl->list.flags : 0;
    if ((w->control && CTRL_getfocus() == w->control && focusiscurrent()) || (flags & KITMENU_ACTIVE)) {
        if (w->highlight == KIT_SUSPENDED) GS_menuresume(w);
    } else if (w->highlight >= 0) {
        GS_menususpend(w);
    }
    if (code == UICODE_SLIDEOUT) GS_menuslideout(w);
    if (code == UICODE_SLIDEIN && w->side) GS_slide(w->panel, w->side, true);
    return code;
}

int16_t GS_listinput(ListWidget* w, int16_t code) {
    if (!w) return code;
    code = GS_handlekey(w->panel, code);
    // The grid's flag bit counts as focus here, as KITMENU_ACTIVE does for menus, but
    // GS_listhighlight does not look at it.
    const bool focused = (w->control && CTRL_getfocus() == w->control && focusiscurrent()) || (w->grid && (w->grid->flags & 0x20));
    if (focused) {
        if (w->highlight == KIT_SUSPENDED) GS_listselectfirst(w);
    } else if (w->highlight >= 0) {
        GS_listunhighlight(w);
    }
    if (code == UICODE_SLIDEOUT) GS_listslideout(w);
    if (code == UICODE_SLIDEIN && w->side) GS_slide(w->panel, w->side, true);
    return code;
}

// The list gets the code the menu returned, so a pane switch used up by the menu is not made
// twice. Each widget takes the focus when it is built; once the slide is done the menu gets it
// back.
int16_t GS_menulistinput(MenuWidget* menu, ListWidget* list, int16_t code) {
    code = GS_menuinput(menu, code);
    code = GS_listinput(list, code);
    if (code == UICODE_SLIDEDONE && menu && menu->control) CTRL_setfocus(menu->control);
    return code;
}

// Works like GS_menulistinput with a second list at the end of the chain.
int16_t GS_menulist2input(MenuWidget* menu, ListWidget* list, ListWidget* list2, int16_t code) {
    code = GS_menuinput(menu, code);
    code = GS_listinput(list, code);
    code = GS_listinput(list2, code);
    if (code == UICODE_SLIDEDONE && menu && menu->control) CTRL_setfocus(menu->control);
    return code;
}

// The same chain with a second menu last; the first menu is the one that gets the focus after the
// slide.
int16_t GS_menulistmenuinput(MenuWidget* menu, ListWidget* list, MenuWidget* menu2, int16_t code) {
    code = GS_menuinput(menu, code);
    code = GS_listinput(list, code);
    code = GS_menuinput(menu2, code);
    if (code == UICODE_SLIDEDONE && menu && menu->control) CTRL_setfocus(menu->control);
    return code;
}

int16_t GS_focuspane(ScreenDef* pane) {
    // Does nothing without the pane system. The hub is reached by toggling, other panes directly;
    // the result is UICODE_NONE in either case.
    if (PANE_get()) {
        if (PANE_hub() == pane)
            PANE_togglefocus(1);
        else
            PANE_focus(pane);
    }
    return UICODE_NONE;
}

Control* GS_openeditat(TextEntry* decl, uint32_t slot, char* buffer, int16_t length) {
    if (!decl || !decl->display) return nullptr;
    // The entry shows text slot slot + 1 (entry slot + 2 of the panel's own texts).
    int32_t at[2] = {0, 0};
    GOBJ_slotpos(decl->display, slot + 2, at);
    int32_t x = at[0], y = at[1];
    if (decl->cursor) decl->cursor->x = 0, decl->cursor->y = 0;
    y += 6;
    // Turns screen pixels into virtual units, rounded by adding half the divisor: x 101 on a
    // 1280-wide screen with 640 virtual units gives (64640 + 640) / 1280 = 51. The 6 was added
    // before this, so it counts in pixels. The lower limit of 1 prevents a division by zero.
    const int32_t sw = std::max(1, screenwidth()), sh = std::max(1, screenheight());
    x = (x * virtualwidth() + sw / 2) / sw;
    y = (y * virtualheight() + sh / 2) / sh;
    if (sh == 240) y /= 2;
    if (decl->cursor) decl->cursor->y = int16_t(y);
    decl->cursorx = int16_t(x);
    decl->slot = uint16_t(slot + 1);
    decl->text = buffer;
    decl->maxlength = length;
    // The control works on the declaration itself, so that and the buffer must stay until the
    // entry is closed.
    Control* control = CTRL_add(CONTROLTYPE_EDIT, decl);
    // Drops events queued before the entry opened, so they do not reach the new control.
    CTRL_flushevents();
    readcontrollers();
    if (control) CTRL_setfocus(control);
    return control;
}

int GS_messagebox(const KitLines* lines, const char* button1, const char* button2, const char* button3, uint32_t flags) {
    MsgBoxDesc desc;
    MSGBOX_init(&desc);
    for (int i = 0; i < 3; i++) desc.lines[i] = lines ? lines->lines[i] : nullptr;
    desc.buttons[0] = button1;
    desc.buttons[1] = button2;
    desc.buttons[2] = button3;
    desc.flags = flags;
    const int result = MSGBOX_showmodal(&desc);
    // Events left over from the box are dropped, so they do not act on the screen behind it.
    CTRL_flushevents();
    return result;
}

int32_t GS_returnfalse() { return 0; }
int32_t GS_returntrue() { return 1; }
