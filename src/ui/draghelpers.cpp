/*
 * Implements two pointer widgets on top of the mouse code's drag sources. For the dial,
 * setdialdrag binds the handles and measures their circle; a drag then runs dialpress, dialmove
 * and dialrelease, and placedialhandle turns the pointer's angle into a handle position and a
 * speaker setting. The dial's state is one static record, so one dial panel is served at a time.
 * For the drag list, newdraglist builds a hidden panel of logos sharing one source, togglelist
 * shows or hides it, and logobegin records the pressed logo, which getdragselection returns to the
 * screen.
 */
#include "ui/draghelpers.h"

#include "audio/sound.h"
#include "engine/fixmath.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/imageobjects.h"
#include "ui/graphicobjects.h"
#include "ui/piccache.h"

#include <cstring>
#include <initializer_list>

namespace {

// ---------------------------------------------------------------------------------------------
// The dial

constexpr int32_t HANDLES = DIAL_LASTHANDLE - DIAL_FIRSTHANDLE + 1;
constexpr int32_t HANDLEHALF = 8;   // the handle's centre from its corner
constexpr int32_t CURSORHOVER = 1;

struct DialState {
    ObjRecord* panel;
    DialGeometry geometry;
    int32_t angle[HANDLES];          // -1 not placed
    uint8_t dragged;                 // the handle being dragged, 0 none
};
// Zero is a real angle, so the mark for an unplaced handle is written out for each of the four.
DialState dial{nullptr, {}, {-1, -1, -1, -1}, 0};

GObjItem* rootof(ObjRecord* object) {
    GObj* root = GOBJ_data(object);
    return root ? &root->item : nullptr;
}

void setshown(ObjRecord* object, bool shown) {
    if (GObjItem* root = rootof(object)) {
        if (shown) root->flags |= GOBJF_VISIBLE;
        else root->flags &= uint8_t(~GOBJF_VISIBLE);
    }
}

// Returns null for 0, the value of dial.dragged when nothing is dragged, so dialrelease can pass
// that field on without a test.
GObjItem* handleitem(uint8_t handle) {
    GObjItem* root = rootof(dial.panel);
    return root && handle >= DIAL_FIRSTHANDLE && handle <= DIAL_LASTHANDLE ? GOBJ_findchild(root, handle) : nullptr;
}

void showhandle(uint8_t handle, bool shown) {
    if (GObjItem* item = handleitem(handle)) {
        if (shown) item->flags |= GOBJF_VISIBLE;
        else item->flags &= uint8_t(~GOBJF_VISIBLE);
    }
}

int32_t hovercursor(uint32_t, int32_t, void*) {
    MOUSE_selectcursor(CURSORHOVER);
    return PRESS_PASSON;
}

int32_t resetcursor(uint32_t, int32_t, void*) {
    MOUSE_selectcursor(0);
    return PRESS_PASSON;
}

// The pointer relative to the dial panel's screen position, in the handles' corner space.
void pointerindial(int32_t* x, int32_t* y) {
    // The position packs x in the low and y in the high 16 bits, both signed. Taking off half a
    // handle makes it comparable with item corners: pointer x 200 over a panel at 100 gives 200 -
    // 8 - 100 = 92.
    const uint32_t at = MOUSE_position();
    *x = int16_t(at & 0xFFFF) - HANDLEHALF;
    *y = int16_t(at >> 16) - HANDLEHALF;
    if (dial.panel) *x -= dial.panel->pos[0], *y -= dial.panel->pos[1];
}

int32_t dialpress(uint32_t, int32_t, void* argument) {
    auto* source = static_cast<DragSource*>(argument);
    GObjItem* last = handleitem(DIAL_LASTHANDLE);
    // The last handle's visibility stands for all four, since setdialpreset shows or hides them
    // together. Presets that hide the handles therefore cannot be dragged.
    if (!source || !source->pressed || !last || !(last->flags & GOBJF_VISIBLE)) return 1;   // refused
    const uint8_t handle = source->pressed->childid;
    if (handle < DIAL_FIRSTHANDLE || handle > DIAL_LASTHANDLE) return 1;
    // All handles share one drag source, so the pressed child's id is noted here for dialmove and
    // dialrelease.
    dial.dragged = handle;
    GOBJ_selectstate(source->pressed, 1, false);
    return 0;
}

int32_t dialrelease(uint32_t, int32_t, void*) {
    if (GObjItem* item = handleitem(dial.dragged)) GOBJ_selectstate(item, 0, false);
    dial.dragged = 0;
    return 0;
}

int32_t dialmove(uint32_t item, int32_t index, void* argument) {
    CursorMode* mode = MOUSE_current();
    if (!mode) return 1;
    // When the left button is no longer down, the drag is ended from here: the hold is dropped and
    // the handle is released, without waiting for a release callback.
    if (!(mode->flags & CURSOR_LEFTHELD)) {
        mode->hold = nullptr;
        mode->holdrecord = nullptr;
        return dialrelease(item, index, argument);
    }
    if (dial.dragged && (mode->flags & CURSOR_MOVED)) {
        int32_t x, y;
        pointerindial(&x, &y);
        // Only the direction from the centre counts, so the handle stays on its circle however far
        // away the pointer is. The mask folds negative angles into 0..4095: -1024 becomes 3072,
        // which placedialhandle puts above the centre.
        const int32_t angle = FIX_atan2(x - dial.geometry.centrex, y - dial.geometry.centrey) & 0xFFF;
        placedialhandle(dial.dragged, angle, 1);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The drag list

int32_t togglelist(uint32_t, int32_t, void* user) {
    // Visibility and hot area change together, so a hidden panel does not take the pointer.
    // resetdraglist leaves the same state as the hiding branch.
    auto* list = static_cast<DragList*>(user);
    if (!list || !list->panel) return PRESS_PASSON;
    list->active = !list->active;
    if (list->active) {
        setshown(list->panel, true);
        MOUSE_addhotarea(rootof(list->panel));
    } else {
        setshown(list->panel, false);
        MOUSE_removehotarea(rootof(list->panel));
    }
    return PRESS_TAKEN;
}

int32_t logobegin(uint32_t item, int32_t index, void* argument) {
    auto* source = static_cast<DragSource*>(argument);
    // The list comes from the user pointer of the binding that started the drag, which newdraglist
    // sets on every logo part it binds.
    auto* list = source ? static_cast<DragList*>(source->starter ? source->starter->block.user : nullptr) : nullptr;
    if (!list || !source->pressed) return 1;
    // Parts 101 to 131 become logos 0 to 30; part 105 is logo 4, whose picture sits in slot 105.
    const int32_t logo = int32_t(source->pressed->childid) - DRAGLIST_FIRSTPART;
    if (logo < 0 || logo >= DRAGLIST_LOGOS) return 1;
    list->selection = int16_t(logo);
    // The dragged picture shows the table's first slot: the pressed logo.
    list->pictures[0] = list->pictures[DRAGLIST_FIRSTPART + logo];
    // Created at the first drag and then reused, with only slot 0 of the table changing. It lies
    // in the panel's own object list, one layer number above the panel's, and freedraglist
    // destroys it.
    if (!source->picture && list->panel->list) {
        GObjDecl decl{DRAGLIST_DRAGIMAGE, &list->textlist, &list->fulltable, 0, uint16_t(DRAGLIST_LAYER + 1)};
        source->picture = OBJ_create(list->panel->list, OBJTYPE_GOBJ, &decl);
    }
    return MOUSE_dragbegin(item, index, source);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The dial

int32_t dragaccept(uint32_t, int32_t, void*) { return 1; }

const DialGeometry* DIAL_geometry() { return &dial.geometry; }

int32_t DIAL_handleangle(uint8_t handle) {
    return handle >= DIAL_FIRSTHANDLE && handle <= DIAL_LASTHANDLE ? dial.angle[handle - DIAL_FIRSTHANDLE] : -1;
}

DragSource* setdialdrag(ObjRecord* panel, PointerRoutine routine, uint8_t part) {
    GObjItem* root = rootof(panel);
    if (!root) return nullptr;
    // With every angle back at -1, the first placement of each handle cannot be taken for one
    // already made, since placedialhandle masks its angle to 0..4095.
    dial = DialState{panel, {}, {-1, -1, -1, -1}, 0};
    if (GObjItem* button = GOBJ_findchild(root, part)) {
        EventBinding binding{};
        binding.hot = GOBJ_hotitems(button->image);
        binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(&hovercursor);
        binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(routine);
        binding.block.user = panel;
        if (binding.hot) GOBJ_bindindex(button, 0, &binding);
    }
    DragSource* source = MOUSE_newdragsource(dialpress, dialmove, dialrelease, 0);
    if (!source) return nullptr;
    // A handle that is missing or has no hot items is passed over; the others are still bound.
    for (uint8_t h = DIAL_FIRSTHANDLE; h <= DIAL_LASTHANDLE; h++) {
        GObjItem* item = GOBJ_findchild(root, h);
        if (!item || !GOBJ_hotitems(item->image)) continue;
        EventBinding binding{};
        binding.hot = GOBJ_hotitems(item->image);
        binding.block.callbacks[BINDSLOT_SOURCE] = source;
        binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(&hovercursor);
        binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&dragaccept);
        binding.block.flags = BIND_DRAGSOURCE;
        binding.block.user = panel;
        GOBJ_bindindex(item, 0, &binding);
    }
    GObjItem* top = GOBJ_findchild(root, DIAL_FIRSTHANDLE);
    GObjItem* right = GOBJ_findchild(root, DIAL_FIRSTHANDLE + 1);
    GObjItem* bottom = GOBJ_findchild(root, DIAL_FIRSTHANDLE + 2);
    GObjItem* left = GOBJ_findchild(root, DIAL_LASTHANDLE);
    // The handles must still stand at the four compass points, so this has to happen before any is
    // placed. Left at x 20 and right at x 180 give centre 100 and radius 80. If a handle is
    // missing, the geometry stays zero.
    if (top && right && bottom && left) {
        dial.geometry.centrey = int16_t((top->y + bottom->y) / 2);
        dial.geometry.centrex = int16_t((right->x + left->x) / 2);
        dial.geometry.radius = int16_t(dial.geometry.centrex - left->x);
    }
    return source;
}

void placedialhandle(uint8_t handle, int32_t angle, int32_t tell) {
    GObjItem* item = handleitem(handle);
    if (!item) return;
    // Wraps any angle into one turn of 4096 steps, so 4096 is the same as 0.
    angle &= 0xFFF;
    const DialGeometry& g = dial.geometry;
    // The cosine is a 16.16 fixed-point number, and adding 0x8000 rounds to the nearest pixel:
    // 32768, one half, times radius 81 gives 40.5, stored as 41.
    const int16_t x = int16_t(g.centrex + ((FIX_cos(angle) * g.radius + 0x8000) >> 16));
    const int16_t y = int16_t(g.centrey + ((FIX_sin(angle) * g.radius + 0x8000) >> 16));
    int32_t& known = dial.angle[handle - DIAL_FIRSTHANDLE];
    if (known == angle && item->x == x && item->y == y) return;   // already there: the speaker is not told again
    known = angle;
    item->x = x, item->y = y;
    // Scales the 12-bit angle to 16 bits, so 1024 becomes 16384; preset 254 divides by 16 to come
    // back. With any tell other than 1 the handle moves silently.
    if (tell == 1) SND_setspeaker(handle - DIAL_FIRSTHANDLE, angle * 16);
}

void setdialpreset(ObjRecord* panel, int32_t preset) {
    // A null panel means the current dial; a panel other than the current one is ignored.
    if (panel && panel != dial.panel) return;
    struct Place {
        int speaker;
        int32_t angle;
    };
    auto place = [](std::initializer_list<Place> places, int32_t tell) {
        for (const Place& p : places) placedialhandle(uint8_t(DIAL_FIRSTHANDLE + p.speaker), p.angle, tell);
    };
    bool shown = false;
    // Angles grow from the right through the bottom, so 3072 is straight up, and 2560 and 3584 lie
    // an eighth of a turn to its left and right. Presets 2 and 254 place all four handles and show
    // them; an unknown preset places none and hides them.
    switch (preset) {
    case 0: place({{0, 2560}, {1, 3584}}, 0); break;
    case 2:
        place({{2, 512}, {3, 1536}, {0, 2560}, {1, 3584}}, 1);
        shown = true;
        break;
    case 254:
        // Reads the angles the speakers have now, so the dial opens on the current setting: 49152
        // / 16 puts a handle at 3072.
        for (int n = 0; n < HANDLES; n++) placedialhandle(uint8_t(DIAL_FIRSTHANDLE + n), SND_getspeaker(n) / 16, 1);
        shown = true;
        break;
    case 1:
    case 255: place({{0, 3072}}, 0); break;
    default: break;
    }
    for (uint8_t h = DIAL_FIRSTHANDLE; h <= DIAL_LASTHANDLE; h++) showhandle(h, shown);
}

// ---------------------------------------------------------------------------------------------
// The drag list

DragList* newdraglist(ObjList* objects, PicCache* cache, PointerRoutine move) {
    if (!objects) return nullptr;
    auto* list = static_cast<DragList*>(MEM_alloc(0, sizeof(DragList)));
    if (!list) return nullptr;
    std::memset(list, 0, sizeof *list);
    for (const char*& text : list->texts) text = "";
    list->texts[0] = "TEAMS";
    list->textlist = TextList{DRAGLIST_TEXTS, list->texts};
    list->fulltable = PictureTable{DRAGLIST_PICTURES, list->pictures};
    // The logo table is a window into the same array, starting at slot 101, so its entry i is
    // pictures[101 + i]. Slot 0 stays outside it for the dragged picture.
    list->logotable = PictureTable{uint32_t(DRAGLIST_LOGOS), list->pictures + DRAGLIST_FIRSTPART};
    list->cache = cache;
    GObjDecl decl{DRAGLIST_PANEL, &list->textlist, &list->logotable, 0, DRAGLIST_LAYER};
    list->panel = OBJ_create(objects, OBJTYPE_GOBJ, &decl);
    // Only the list itself has been allocated at this point, so freeing it undoes everything.
    if (!list->panel) {
        MEM_free(0, list);
        return nullptr;
    }
    setshown(list->panel, false);
    // May be null; the logos are then still loaded and shown on the panel, but none of them can be
    // dragged.
    list->source = MOUSE_newdragsource(logobegin, move ? move : MOUSE_dragmove, MOUSE_dragend, 0);
    GObjItem* root = rootof(list->panel);
    for (int32_t i = 0; i < DRAGLIST_LOGOS; i++) {
        if (cache) list->pictures[DRAGLIST_FIRSTPART + i] = PICCACHE_getpinned(cache, uint32_t(i));
        if (ObjRecord* logo = list->pictures[DRAGLIST_FIRSTPART + i]) showobject(logo);
        GObjItem* part = GOBJ_findchild(root, uint32_t(DRAGLIST_FIRSTPART + i));
        if (!part || !list->source) continue;
        part->layer = 2;
        EventBinding binding{};
        binding.hot = GOBJ_hotitems(part->image);
        if (!binding.hot) continue;
        binding.block.callbacks[BINDSLOT_SOURCE] = list->source;
        binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(&hovercursor);
        binding.block.callbacks[BINDSLOT_LEAVE] = reinterpret_cast<void*>(&resetcursor);
        binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&dragaccept);
        binding.block.flags = BIND_DRAGSOURCE;
        // logobegin finds its list through this pointer.
        binding.block.user = list;
        GOBJ_bindindex(part, 0, &binding);
    }
    list->active = 0;
    list->selection = 0;
    // The panel's own root gets the toggle too, so a press on it hides the list, just as a button
    // bound by a screen does.
    setdraglisthandlers(list, list->panel);
    return list;
}

void freedraglist(DragList* list) {
    if (!list) return;
    if (list->panel) {
        // The pointer code's references to the panel go first, while its item still exists. The
        // list is freed last, because the tables given to the panel and the dragged picture point
        // into it.
        MOUSE_removehotarea(rootof(list->panel));
        MOUSE_removeobject(rootof(list->panel));
        if (ObjList* owner = list->panel->list) OBJ_destroy(owner, list->panel);
        else OBJ_destroyunlinked(list->panel);
    }
    if (list->cache) PICCACHE_purge(list->cache);
    if (list->source) {
        if (list->source->picture) {
            if (ObjList* owner = list->source->picture->list) OBJ_destroy(owner, list->source->picture);
        }
        MEM_free(0, list->source);
    }
    MEM_free(0, list);
}

void setdraglisthandlers(DragList* list, ObjRecord* object) {
    GObjItem* root = rootof(object);
    if (!list || !root) return;
    const HotItem* hot = GOBJ_hotitems(root->image);
    if (!hot) return;
    EventBinding binding{};
    binding.hot = hot;
    binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(&hovercursor);
    binding.block.callbacks[BINDSLOT_LEAVE] = reinterpret_cast<void*>(&resetcursor);
    binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&togglelist);
    binding.block.user = list;
    GOBJ_bindindex(root, 0, &binding);
}

// Hides the list whatever its state; with active at 0 the next press on the toggle shows it again.
void resetdraglist(DragList* list) {
    if (!list || !list->panel) return;
    setshown(list->panel, false);
    MOUSE_removehotarea(rootof(list->panel));
    list->active = 0;
}

void setdragitem(ObjRecord* object, DragList* list, const char* caption) {
    GObjItem* root = rootof(object);
    if (!root || !list) return;
    const HotItem* hot = GOBJ_hotitems(root->image);
    if (!hot) return;
    EventBinding binding{};
    binding.hot = hot;
    binding.block.callbacks[BINDSLOT_SOURCE] = list->source;
    // The existing block is copied whole, then the source is set once more because the copy
    // overwrote it. The drop flag is added to the flags already there.
    if (root->binding) {
        // The target keeps its own routines (its drop routine above all).
        binding.block = root->binding->block;
        binding.block.callbacks[BINDSLOT_SOURCE] = list->source;
    }
    binding.block.flags |= BIND_DROPTARGET;
    // Replaces the target's former user pointer, so its own routines now receive the caption. Only
    // the pointer is put in the block, so the string must outlive the binding.
    binding.block.user = const_cast<char*>(caption);
    GOBJ_bindindex(root, 0, &binding);
}

// Gives -1 without a list. Before the first drag it gives 0, the same value as for the first logo.
int32_t getdragselection(const DragList* list) { return list ? list->selection : -1; }

// Valid only for bindings made by setdragitem; the other bindings here keep a panel or a list in
// the user pointer.
const char* DRAGLIST_caption(const EventBinding* target) {
    return target ? static_cast<const char*>(target->block.user) : nullptr;
}
