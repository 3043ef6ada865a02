// Ordering tables: a view's layers of queued draw callbacks. Display objects do not draw when they
// are visited; their type draw routines queue callbacks into the layers of the view's table.
#pragma once
#include <cstdint>

#include "engine/objects.h"

// A queued callback; entries come from one pool shared by every table, reset for each view.
struct DrawEntry {
    ObjDrawCallback callback;
    ObjRecord* object;
    DrawEntry* next;
};

struct OrderLayer {
    DrawEntry* first;           // the last added runs first
};

struct OrderTable {
    uint32_t layercount;
    OrderLayer* layers;
};

constexpr uint32_t DRAWPOOL_ENTRIES = 256;

// The entry pool starts again at its first entry.
void resetdrawpool();
// Queues the callback with its object at the front of the table's layer. Refused with a message when
// the layer is not in the table or the pool is used up.
void adddraw(OrderTable* table, ObjDrawCallback callback, ObjRecord* object, uint32_t layer);
