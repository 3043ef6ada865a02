#include "render/ordertable.h"

#include "engine/debug.h"

// PLACEHOLDER: only the callback layers and their entry pool; no depth buckets, draw commands,
// layer settings, createordertable or drawordertable.

static DrawEntry drawpool[DRAWPOOL_ENTRIES];
static uint32_t drawpoolused;

void resetdrawpool() { drawpoolused = 0; }

void adddraw(OrderTable* table, ObjDrawCallback callback, ObjRecord* object, uint32_t layer) {
    if (!table || layer >= table->layercount) {
        format_message("adddraw - NO LAYER %u\n", layer);
        return;
    }
    if (drawpoolused == DRAWPOOL_ENTRIES) {
        format_message("adddraw - DRAW POOL FULL\n");
        return;
    }
    DrawEntry* entry = &drawpool[drawpoolused++];
    OrderLayer& target = table->layers[layer];
    *entry = DrawEntry{callback, object, target.first};
    target.first = entry;
}
