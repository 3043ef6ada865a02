/*
 * Keeps a stack of cursor modes, tracks the hot items under the top mode's position and calls the
 * routines of their bindings. A refresh first leaves items the pointer has moved off, then
 * searches for new ones, then hands out clicks; a running drag gets the clicks first through the
 * mode's hold routine. Such routines may free objects or change modes, so the walks check a shared
 * epoch counter, the hidden mark and the top mode after their calls and stop when these show a
 * change. MOUSE_init makes the view, list and images that the modes draw with.
 */
#include "ui/pointer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "platform/window.h"
#include "render/imageobjects.h"
#include "render/listdraw.h"
#include "render/views.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"
#include "ui/mouse.h"
#include "ui/popups.h"

MouseServices mouseservices;

namespace {

constexpr int MAXHOVERED = 64;
constexpr int VIEWORDER = 20, VIEWBUCKETBITS = 5;
constexpr uint16_t CURSORLAYER = 1;
constexpr int32_t DRAGMODE = 11, POPUPMODE = 10;

// Holds plain pointers to the item and its binding, so MOUSE_forgetobject has to run before a
// hovered or last-clicked object is freed.
struct Hovered {
    GObjItem* object;
    EventBinding* binding;
    uint8_t id;
    int16_t hot;
    int32_t key;
};

bool started;
ViewRec* view;
ObjList* list;
ObjRecord* images[CURSOR_IMAGES];
// The template each new mode is copied from; resetbase fills it, so it must run before
// MOUSE_setmode.
CursorMode base;
CursorMode* top;
Hovered hovered[MAXHOVERED];
int hoveredcount;
Hovered lastclick;
bool haslastclick;
// Set when the pointer is hidden or a drag ends, and cleared at the start of each refresh. A walk
// that finds it set after a routine stops for this frame.
bool hiddenmark;
// Bumped whenever a routine may have freed records the walks hold: objects forgotten, the hovered
// list cleared, a mode entered or left.
uint32_t epoch;
// Scratch list of the tree being searched, kept between searches to reuse its memory. Its pointers
// count only while the epoch stands still.
std::vector<GObjItem*> walkitems;

uint32_t nowticks() { return readframeclock(); }

// An empty slot gives -1, which is neither the 0 that ends a search nor PRESS_PASSON, so an item
// without a press routine still takes the press.
int32_t callroutine(const EventBinding* binding, int slot, const Hovered& h, void* user) {
    auto routine = reinterpret_cast<PointerRoutine>(binding->block.callbacks[slot]);
    return routine ? routine(h.id, h.hot, user) : -1;
}

// An item counts as inside its own tree, and a null item is in none.
bool intree(const GObjItem* item, const GObjItem* root) {
    for (; item; item = item->parent)
        if (item == root) return true;
    return false;
}

// The hot rectangle of an item on the display, scaled from the virtual screen.
bool inside(GObjItem* item, const HotItem* hot, int32_t px, int32_t py) {
    // The extent packs x in the low and y in the high 16 bits; the int16_t casts keep positions
    // left of or above the screen negative.
    const uint32_t at = GOBJ_extent(item);
    int32_t x0 = int16_t(at & 0xFFFF) + hot->x, y0 = int16_t(at >> 16) + hot->y;
    int32_t x1 = x0 + hot->width, y1 = y0 + hot->height;
    if (isvirtualscreen()) {
        // Scales are 16.16 fixed point: x 100 at 0x18000 becomes 150. The 64-bit factors keep the
        // product from overflowing before the shift.
        const int64_t sx = virtualscalex(), sy = virtualscaley();
        x0 = int32_t(x0 * sx >> 16), x1 = int32_t(x1 * sx >> 16);
        y0 = int32_t(y0 * sy >> 16), y1 = int32_t(y1 * sy >> 16);
    }
    // Left and top edges are in, right and bottom edges out, so touching rectangles never both
    // claim a pixel.
    return px >= x0 && px < x1 && py >= y0 && py < y1;
}

// Compares the contents of the rectangles, not their addresses, so the binding may hold a copy.
// The first of several equal ones wins, and no match gives 0.
int16_t hotindex(GObjItem* item, const EventBinding* binding) {
    const HotItem* first = GOBJ_hotitems(item->image);
    const uint16_t count = GOBJ_hotcount(item->image);
    for (uint16_t i = 0; first && i < count; i++)
        if (std::memcmp(&first[i], binding->hot, sizeof(HotItem)) == 0) return int16_t(i);
    return 0;
}

// Sorts by layer first, then by descending child id: layer 2 gives 131069 for child 3 and 131071
// for child 1. Presses walk the keys upwards, so child 3 is asked first.
int32_t keyof(const GObjItem* item) { return int32_t(item->layer) * 65536 - item->childid; }

int findhovered(const GObjItem* item) {
    for (int i = 0; i < hoveredcount; i++)
        if (hovered[i].object == item) return i;
    return -1;
}

void removehovered(int i) {
    std::memmove(&hovered[i], &hovered[i + 1], sizeof(Hovered) * size_t(hoveredcount - i - 1));
    hoveredcount--;
}

// Inserts in ascending key order, behind entries with an equal key. A full list refuses the item.
bool addhovered(const Hovered& h) {
    if (hoveredcount >= MAXHOVERED) return false;
    int at = hoveredcount;
    while (at > 0 && hovered[at - 1].key > h.key) at--;
    std::memmove(&hovered[at + 1], &hovered[at], sizeof(Hovered) * size_t(hoveredcount - at));
    hovered[at] = h;
    hoveredcount++;
    return true;
}

void clearhovered() {
    // Forgets the items without calling their leave routines, unlike MOUSE_hideall.
    hoveredcount = 0;
    haslastclick = false;
    epoch++;
}

// With a hotspot of 6, a pointer at 320, 240 puts the image's corner at 314, 234.
void placeimage(ObjRecord* image, const CursorMode* mode) {
    if (image) setobjectxy(image, mode->x - CURSOR_HOTSPOT, mode->y - CURSOR_HOTSPOT);
}

void hideimages() {
    for (ObjRecord* image : images)
        if (image) hideobject(image);
}

// Display width 640 1.0, 800 1.25, 1024 1.5, 1600 2.5 (16.16); the front end draws at 1.0.
uint32_t cursorscale() {
    if (mouseservices.frontend && mouseservices.frontend()) return 0x10000;
    switch (screenwidth()) {
    case 800: return 0x14000;
    case 1024: return 0x18000;
    case 1600: return 0x28000;
    default: return 0x10000;
    }
}

void loadimages() {
    const uint16_t archive = ARC_open("mouse1.dat", MOUSE_TABLESIZE);
    if (archive == ARC_NONE) {
        dprint("MOUSE_init - no mouse1.dat\n");
        // The images stay null here, which is why their users test each one before touching it.
        return;
    }
    const uint16_t previous = getpicturearchive();
    setpicturearchive(archive);
    const uint32_t scale = cursorscale();
    for (int n = 0; n < CURSOR_IMAGES; n++) {
        ImageDecl decl{};
        decl.source = uint32_t(n);
        decl.layer = CURSORLAYER;
        if (scale != 0x10000) {
            decl.flags |= IMAGEF_SCALE;
            decl.xscale = decl.yscale = scale;
        }
        images[n] = OBJ_create(list, OBJTYPE_IMAGE, &decl);
        // Every image starts hidden; the mode code later shows the one it has selected.
        if (images[n]) hideobject(images[n]);
    }
    setpicturearchive(previous);
    ARC_close(archive);
}

// Images must go while their list still exists. Clearing the pointers lets the next MOUSE_init
// load them again.
void freeimages() {
    for (ObjRecord*& image : images) {
        if (image && list) OBJ_destroy(list, image);
        image = nullptr;
    }
}

// Needs the images loaded, because it stores the first one. A 640 by 480 display gives a centre of
// 320, 240, and speed 128 is half of the 256 that means 1.0.
void resetbase() {
    const int16_t w = int16_t(screenwidth()), h = int16_t(screenheight());
    base = CursorMode{};
    base.x = base.centrex = int16_t(w / 2);
    base.y = base.centrey = int16_t(h / 2);
    base.minx = base.miny = 0;
    base.maxx = w, base.maxy = h;
    base.speedx = base.speedy = 128;
    base.image = images[0];
    base.flags = CURSOR_SHOWN | CURSOR_READ;
}

// Frees the records directly: no leave routine runs and no image is hidden.
void dropall() {
    while (top) {
        CursorMode* previous = top->previous;
        MEM_free(0, top);
        top = previous;
    }
    epoch++;
}

void pickdevice() { MOUSE_setdevice(INPUT_findtype(INDEV_MOUSE, -1)); }

}  // namespace

CursorMode* MOUSE_current() { return top; }

ObjRecord* MOUSE_cursorimage(int32_t n) { return n >= 0 && n < CURSOR_IMAGES ? images[n] : nullptr; }

void MOUSE_init() {
    started = true;
    // A second call keeps the existing view and list and goes on to rebuild only the mode stack.
    if (!view) {
        view = createview(VIEWORDER, VIEWBUCKETBITS);
        list = OBJ_newlist(0, 0, nullptr);
        if (view) {
            setviewport(view, screenwidth(), screenheight());
            setviewscene(view, list);
            activateview(view);
        }
    }
    pickdevice();
    // Loading comes before resetbase, which copies images[0] into the template.
    if (list && !images[0]) loadimages();
    dropall();
    resetbase();
    clearhovered();
    MOUSE_clearpad();
    MOUSE_setmode(0);
}

void MOUSE_leaveall() {
    MOUSE_hideall();
    while (top) MOUSE_leavemode(CURSOR_CURRENT);
}

void MOUSE_shutdown() {
    MOUSE_leaveall();
    hideimages();
    freeimages();
    if (list) OBJ_freelist(list);
    list = nullptr;
    if (view) killview(view);
    view = nullptr;
    started = false;
    clearhovered();
}

void MOUSE_restart() {
    // The mode numbers are copied out because leaving the modes frees their records. At most the
    // 64 newest are kept.
    uint8_t modes[64];
    int count = 0;
    for (CursorMode* m = top; m && count < 64; m = m->previous) modes[count++] = m->mode;
    if (count <= 1) {
        MOUSE_shutdown();
        MOUSE_init();
        return;
    }
    MOUSE_leaveall();
    // Oldest first, as they were entered.
    while (count-- > 0) MOUSE_setmode(modes[count]);
}

void MOUSE_reset() {
    started = false;
    dropall();
    pickdevice();
    resetbase();
    clearhovered();
    MOUSE_clearpad();
    MOUSE_setmode(0);
}

void MOUSE_setmode(int32_t mode) {
    if (mode < 0 || mode >= CURSOR_MODES) {
        format_message("MOUSE_setmode - bad mode %d\n", int(mode));
        return;
    }
    // Closing the popup may change the stack, so top is read again below, not remembered from
    // here.
    if (top && top->mode == POPUPMODE) {
        if (Popup* popup = POPUP_top()) POPUP_close(popup);
    }
    auto* record = static_cast<CursorMode*>(MEM_alloc(0, sizeof(CursorMode)));
    if (!record) return;
    *record = base;
    record->image = images[0];
    // Carries the button and movement bits over, so a button held during the change is still held
    // in the new mode. MOUSE_leavemode does the same on the way back.
    if (top) record->flags = (record->flags & ~CURSOR_BUTTONBITS) | (top->flags & CURSOR_BUTTONBITS);
    record->previous = top;
    record->mode = uint8_t(mode);
    top = record;
    epoch++;
    MOUSE_entermode(record);
    // A deadline of now has already run out, so the first press in a new mode cannot count as a
    // double click.
    record->clickdeadline = nowticks();
}

void MOUSE_leavemode(int32_t mode) {
    // Only the top mode can be left; naming a mode further down does nothing.
    if (!top || (mode != CURSOR_CURRENT && mode != top->mode)) return;
    // Leave routines run while the old mode is still on top, so they see its record and position.
    MOUSE_hideall();
    hideimages();
    CursorMode* record = top;
    top = record->previous;
    if (top) {
        top->flags = (top->flags & ~CURSOR_BUTTONBITS) | (record->flags & CURSOR_BUTTONBITS);
        placeimage(top->image, top);
        if (started && top->image && (top->flags & CURSOR_SHOWN)) showobject(top->image);
    }
    MEM_free(0, record);
    epoch++;
}

int32_t MOUSE_currentmode() { return top ? top->mode : -1; }

bool MOUSE_isdragmode() { return top && top->mode == DRAGMODE; }

// The uint16_t casts stop a negative x from spilling into y. Position 320, 240 gives 0x00F00140.
uint32_t MOUSE_position() { return top ? uint32_t(uint16_t(top->y)) << 16 | uint16_t(top->x) : 0; }

void MOUSE_restorepos(CursorMode* record) {
    if (!record) return;
    record->x = record->centrex;
    record->y = record->centrey;
}

// Hides all images before showing the chosen one, so two cursors are never visible together. The
// choice is stored in the top mode and comes back when that mode is uncovered.
void MOUSE_selectcursor(int32_t n) {
    if (!top || n < 0 || n >= CURSOR_IMAGES) return;
    top->image = images[n];
    hideimages();
    placeimage(top->image, top);
    if (started && top->image && (top->flags & CURSOR_SHOWN)) showobject(top->image);
}

void MOUSE_hideall() {
    PLAT_hidecursor();
    hiddenmark = true;
    // Leave routines may hide again or forget objects: take each record off before its call.
    while (hoveredcount > 0) {
        // A copy, because the routine may change the array. The loop reads the count afresh each
        // time, so entries dropped by a routine are not visited again.
        const Hovered h = hovered[hoveredcount - 1];
        hoveredcount--;
        epoch++;
        callroutine(h.binding, BINDSLOT_LEAVE, h, h.binding->block.user);
    }
}

bool MOUSE_addhotarea(void* object) {
    if (!top || !object) return false;
    if (top->hotcount >= CURSOR_HOTAREAS) {
        dprint("MOUSE_addhotarea - too many hot areas\n");
        return false;
    }
    top->hotareas[top->hotcount++] = static_cast<GObjItem*>(object);
    // From now on the search covers just the area added last; earlier ones wait until it is
    // removed.
    top->flags |= CURSOR_LASTAREA;
    return true;
}

// Closes the gaps in place and keeps the order, so the area added before a removed last one
// becomes the searched one. Removing the final area clears CURSOR_LASTAREA, which opens the search
// to all objects again.
static void removearea(CursorMode* mode, bool (*match)(GObjItem* area, void* object), void* object) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < mode->hotcount; i++)
        if (!match(mode->hotareas[i], object)) mode->hotareas[kept++] = mode->hotareas[i];
    for (uint32_t i = kept; i < mode->hotcount; i++) mode->hotareas[i] = nullptr;
    if (kept != mode->hotcount && kept == 0) mode->flags &= ~CURSOR_LASTAREA;
    mode->hotcount = kept;
}

// Matches the very item only, in every stacked mode, since a covered mode may hold it too.
void MOUSE_removehotarea(void* object) {
    if (!object) return;
    auto same = [](GObjItem* area, void* o) { return area == o; };
    for (CursorMode* m = top; m; m = m->previous) removearea(m, same, object);
}

// Also removes areas that are descendants of the object, for use when a whole tree goes away.
void MOUSE_removeobject(void* object) {
    if (!object) return;
    auto within = [](GObjItem* area, void* o) { return intree(area, static_cast<GObjItem*>(o)); };
    for (CursorMode* m = top; m; m = m->previous) removearea(m, within, object);
}

// Drops the object and its descendants from the hovered list and the last click without calling
// leave routines. The epoch moves only if something was dropped, so forgetting an unrelated object
// does not stop a walk. Hot areas are left to MOUSE_removeobject.
void MOUSE_forgetobject(void* object) {
    if (!object) return;
    const auto* root = static_cast<GObjItem*>(object);
    int kept = 0;
    for (int i = 0; i < hoveredcount; i++)
        if (!intree(hovered[i].object, root)) hovered[kept++] = hovered[i];
    if (kept != hoveredcount) epoch++;
    hoveredcount = kept;
    if (haslastclick && intree(lastclick.object, root)) {
        haslastclick = false;
        epoch++;
    }
}

uint32_t MOUSE_pointerbuttons() { return top ? top->flags & (CURSOR_LEFTHELD | CURSOR_RIGHTHELD | CURSOR_LEFTCHANGED | CURSOR_RIGHTCHANGED) : 0; }

int32_t MOUSE_hoveredcount() { return hoveredcount; }

// The update places the current image at the pointer and shows or hides it.
void MOUSE_showimage(bool shown) {
    if (!started || !top) return;
    if (shown && top->image) {
        for (ObjRecord* image : images)
            if (image && image != top->image) hideobject(image);
        placeimage(top->image, top);
        showobject(top->image);
    } else {
        hideimages();
    }
}

namespace {

// Step 2 of the refresh: items still under the pointer stay (repeated enters when asked), the others
// are left.
bool checkhovered(int32_t px, int32_t py) {
    uint32_t expected = epoch;
    for (int i = 0; i < hoveredcount;) {
        const Hovered h = hovered[i];
        // A binding that has lost its hot rectangle is treated as left.
        if (h.binding->hot && inside(h.object, h.binding->hot, px, py)) {
            if (h.binding->block.flags & BIND_REPEATENTER) {
                callroutine(h.binding, BINDSLOT_ENTER, h, h.binding->block.user);
                if (epoch != expected || hiddenmark || !top) return false;
            }
            i++;
            continue;
        }
        // The next entry slides into slot i, so i does not advance.
        removehovered(i);
        // The walk's own removal is counted in before the call, so any other value afterwards
        // means that the routine changed something.
        expected = ++epoch;
        callroutine(h.binding, BINDSLOT_LEAVE, h, h.binding->block.user);
        if (epoch != expected || hiddenmark || !top) return false;
    }
    return true;
}

// Parents are stored before their children, so the backward walk in searchtree tries later
// siblings first and descendants before ancestors.
void collect(GObjItem* item) {
    walkitems.push_back(item);
    for (GObjItem* child = item->firstchild; child; child = child->next) collect(child);
}

// Tries one tree's items from the last to the first; false when the search ends.
bool searchtree(GObjItem* root, int32_t px, int32_t py, bool leftheld) {
    walkitems.clear();
    collect(root);
    const uint32_t start = epoch;
    for (size_t n = walkitems.size(); n-- > 0;) {
        GObjItem* item = walkitems[n];
        EventBinding* binding = item->binding;
        if (!binding || !binding->hot || (binding->block.flags & BIND_INACTIVE)) continue;
        const uint32_t flags = binding->block.flags;
        const bool whileheld = flags & (BIND_WHILEHELD | BIND_DROPTARGET);
        // While the left button is held, ordinary items get no enter call; only those that ask for
        // it and drop targets do.
        if (leftheld && !whileheld) continue;
        if (!GOBJ_isshown(item) && !(flags & BIND_WHILEHELD)) continue;
        if (!inside(item, binding->hot, px, py) || findhovered(item) >= 0) continue;
        Hovered h{item, binding, item->childid, hotindex(item, binding), keyof(item)};
        // Added before its enter routine runs, so that a routine which hides the pointer also gets
        // this item's leave call. A full list ends the search.
        if (!addhovered(h)) return false;
        const int32_t result = callroutine(binding, BINDSLOT_ENTER, h, binding->block.user);
        if (hiddenmark || epoch != start || !top) return false;
        // An enter routine that returns 0 keeps the items beneath from being entered; an empty
        // slot's -1 lets the search go on.
        if (result == 0) return false;
    }
    return true;
}

void search(int32_t px, int32_t py) {
    const bool leftheld = top->flags & CURSOR_LEFTHELD;
    // With a limiting hot area, objects outside its tree are not searched at all.
    if ((top->flags & CURSOR_LASTAREA) && top->hotcount > 0) {
        searchtree(top->hotareas[top->hotcount - 1], px, py, leftheld);
        return;
    }
    for (uint32_t n = PIX_objectcount(); n-- > 0;) {
        GObj* root = GOBJ_data(PIX_object(n));
        if (!root) continue;
        if (!searchtree(&root->item, px, py, leftheld)) return;
        if (n > PIX_objectcount()) return;  // objects went while a routine ran
    }
}

// Step 4: clicks.
void clicks() {
    const uint32_t now = nowticks();
    const uint32_t start = epoch;
    // A hold routine sees every frame, clicked or not, and gets the id and hot index of the last
    // click, or zeros without one. Only a result of 1 lets normal click handling follow.
    if (top->hold) {
        const Hovered h = haslastclick ? lastclick : Hovered{};
        const int32_t result = top->hold(h.id, h.hot, top->holdrecord);
        if (result != 1 || !top || epoch != start) return;
    }
    const uint32_t flags = top->flags;
    const bool left = (flags & CURSOR_LEFTCLICK) == CURSOR_LEFTCLICK;
    const bool right = (flags & CURSOR_RIGHTCLICK) == CURSOR_RIGHTCLICK;
    // The signed difference keeps working when the tick counter wraps. A press at tick 100 sets
    // the deadline to 120: a second at 115 gives -5 and is a double click, one at 120 is not.
    if (left && haslastclick && int32_t(now - top->clickdeadline) < 0) {
        // Ends the window, so a third quick press is not another double click.
        top->clickdeadline = now;
        const Hovered h = lastclick;
        const int32_t result = callroutine(h.binding, BINDSLOT_DOUBLE, h, h.binding->block.user);
        if (result != 1 || !top || epoch != start) return;
    }
    if (!left && !right) return;
    bool clicked = false, keptlast = false;
    Hovered last{};
    for (int i = 0; i < hoveredcount; i++) {
        const Hovered h = hovered[i];
        const bool rightitem = h.binding->block.flags & BIND_RIGHT;
        // An item answers to one button only: the right one with BIND_RIGHT, otherwise the left.
        if (rightitem ? !right : !left) continue;
        int32_t result = callroutine(h.binding, BINDSLOT_PRESS, h, h.binding->block.user);
        // A routine that hid the pointer neither records nor clears the last click, and its press
        // goes no further.
        if (hiddenmark) result = PRESS_KEEPLAST;
        if (!top || epoch != start) return;
        keptlast = result == PRESS_KEEPLAST;
        if (!keptlast) {
            clicked = true, last = h;
            // This slot holds a DragSource pointer, not a routine.
            auto* source = static_cast<DragSource*>(h.binding->block.callbacks[BINDSLOT_SOURCE]);
            if ((h.binding->block.flags & BIND_DRAGSOURCE) && source && source->begin) {
                source->pressed = h.object;
                source->starter = h.binding;
                const int32_t begun = source->begin(h.id, h.hot, source);
                if (!top || epoch != start) return;
                // A begin result of 0 starts the drag: from the next refresh move gets the clicks
                // first. Leaving the loop still records the item below as the last click, whose id
                // and index move then receives.
                if (begun == 0) {
                    top->hold = source->move;
                    top->holdrecord = source;
                    break;
                }
            }
        }
        if (result != PRESS_PASSON) break;
    }
    // Only left presses touch the double-click state. One that no item took clears it, unless the
    // last routine asked to keep it.
    if (left && top) {
        if (clicked) {
            lastclick = last;
            haslastclick = true;
            top->clickdeadline = now + CURSOR_CLICKTICKS;
        } else if (!keptlast) {
            haslastclick = false;
        }
    }
}

}  // namespace

void MOUSE_refresh() {
    hiddenmark = false;
    if (!top || !(top->flags & CURSOR_SHOWN)) {
        MOUSE_hideall();
        return;
    }
    const int32_t px = top->x, py = top->y;
    // When a leave or enter routine disturbed the state, search and clicks wait for the next
    // refresh.
    if (!checkhovered(px, py) || !top) return;
    search(px, py);
    if (!top || hiddenmark) return;
    clicks();
}

DragSource* MOUSE_newdragsource(PointerRoutine begin, PointerRoutine move, PointerRoutine drop, uint16_t value) {
    auto* source = static_cast<DragSource*>(MEM_alloc(0, sizeof(DragSource)));
    if (!source) return nullptr;
    *source = DragSource{};
    source->begin = begin, source->move = move, source->drop = drop;
    // The value shares this field with DRAG_ACTIVE, bit 0, which the drag sets and clears itself.
    source->flags = value;
    return source;
}

// Serves as a begin routine: 1 refuses the drag, 0 starts it. The dragged picture is a new graphic
// object made from the pressed item's image with its root's texts and pictures.
int32_t MOUSE_dragbegin(uint32_t, int32_t, void* argument) {
    auto* source = static_cast<DragSource*>(argument);
    if (!source || !top) return 1;
    source->flags |= DRAG_ACTIVE;
    GObj* root = source->pressed ? GOBJ_root(source->pressed) : nullptr;
    if (!source->picture && root && root->record) {
        GObjDecl decl{source->pressed->image, root->owntexts, root->pictures, 0, uint16_t(root->item.layer)};
        // The picture joins the root's own list when it has one, otherwise the pointer's list.
        ObjList* into = root->record->list ? root->record->list : list;
        source->picture = OBJ_create(into, OBJTYPE_GOBJ, &decl);
    }
    const uint32_t at = source->pressed ? GOBJ_extent(source->pressed) : 0;
    // Keeps the grab offset: pointer x 100 on an item at x 80 gives 20, so the picture starts at
    // 80 and stays 20 left of the pointer.
    source->grabx = int16_t(top->x - int16_t(at & 0xFFFF));
    source->graby = int16_t(top->y - int16_t(at >> 16));
    if (source->picture) {
        source->picture->pos[0] = top->x - source->grabx;
        source->picture->pos[1] = top->y - source->graby;
        OBJ_activate(source->picture);
    }
    MOUSE_selectcursor(3);
    // Lifts the hot-area limit during the drag, so drop targets outside that area can be found;
    // MOUSE_dragend restores it.
    top->flags &= ~CURSOR_LASTAREA;
    return 0;
}

// Installed as the hold routine, it returns 0 while the button is down, which keeps presses from
// other items.
int32_t MOUSE_dragmove(uint32_t item, int32_t index, void* argument) {
    auto* source = static_cast<DragSource*>(argument);
    if (!source || !top) return 1;
    if (top->flags & CURSOR_LEFTHELD) {
        if (source->picture) {
            source->picture->pos[0] = top->x - source->grabx;
            source->picture->pos[1] = top->y - source->graby;
        }
        return 0;
    }
    // The hold is released before drop runs, so the drag is over whatever drop does, even if it
    // leaves the mode.
    top->hold = nullptr;
    top->holdrecord = nullptr;
    if (source->drop) return source->drop(item, index, source);
    return 0;
}

// Returns the first match in key order, the same target that MOUSE_dragend would drop on.
EventBinding* MOUSE_finddroptarget(DragSource* source) {
    for (int i = 0; i < hoveredcount; i++) {
        EventBinding* b = hovered[i].binding;
        if ((b->block.flags & BIND_DROPTARGET) && b->block.callbacks[BINDSLOT_SOURCE] == source) return b;
    }
    return nullptr;
}

int32_t MOUSE_dragend(uint32_t, int32_t, void* argument) {
    auto* source = static_cast<DragSource*>(argument);
    if (!source) return 0;
    for (int i = 0; i < hoveredcount; i++) {
        const Hovered h = hovered[i];
        if ((h.binding->block.flags & BIND_DROPTARGET) && h.binding->block.callbacks[BINDSLOT_SOURCE] == source) {
            source->target = h.binding;
            // A drop routine receives the source as its user argument, where the other routines
            // get the binding's own user value.
            callroutine(h.binding, BINDSLOT_DROP, h, source);
            break;
        }
    }
    if (source->picture) {
        // The picture is destroyed through the list that holds it now, since MOUSE_dragbegin may
        // have put it in either of two.
        if (ObjList* owner = source->picture->list) OBJ_destroy(owner, source->picture);
        source->picture = nullptr;
    }
    source->flags &= uint16_t(~DRAG_ACTIVE);
    source->pressed = nullptr;
    source->starter = nullptr;
    // Makes a walk that is still running around this call stop for the frame.
    hiddenmark = true;
    MOUSE_selectcursor(0);
    if (top && top->hotcount > 0) top->flags |= CURSOR_LASTAREA;
    return 0;
}
