/*
 * Queues object callbacks by layer and draw commands by depth bucket, then draws a table by
 * walking its layers from the highest index down to 0. The callbacks run by drawordertable can
 * call alloccommand and addcommand, which fill the buckets that drawbuckets draws and emptybuckets
 * resets. All tables share one entry pool, one command arena and one marker. The walk ends by
 * resetting the arena, so no command may stay queued in another table across it.
 */
#include "render/ordertable.h"

#include "engine/debug.h"
#include "engine/environment.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "render/drawcommands.h"
#include "render/renderqueue.h"
#include "render/views.h"

#include <algorithm>
#include <cstring>

// alloccommand adds no padding: after a type 0 command at offset 0, a type 1 command starts at 44
// and the next one at 105, so commands can be unaligned.
const uint8_t drawcmdsize[DRAWCMD_TYPES] = {
    44, 61, 52, 60, 64, 12, 64, 74, 64, 64, 76, 68, 68, 64, 76, 68,  // 0..15
    68, 80, 12, 80, 94, 80, 64, 56, 68, 12, 12, 71, 52, 62, 76,      // 16..30
};

// Ends each bucket list and is recognised by address. It lies outside the arena, so a link names
// it by DRAWCMD_END instead of an offset.
static DrawCmd marker = {0, 0, DRAWCMD_MARKERTYPE, 0, DRAWCMD_END};
// What a refused allocation hands back: room for the largest command, never queued or drawn.
static uint8_t spareblock[128];

static DrawEntry drawpool[DRAWPOOL_ENTRIES];
static uint32_t drawpoolused;

static uint8_t* arena;
static uint32_t arenaused;

const DrawCmd* emptybucketmarker() { return &marker; }

// Buckets start at the marker, not null, so list walks have a single end test. At least one bucket
// is needed, since addcommand clamps to bucketcount - 1.
OrderTable* createordertable(uint32_t buckets, uint32_t layers) {
    auto* table = static_cast<OrderTable*>(MEM_alloc(0, sizeof(OrderTable)));
    if (!table) return nullptr;
    table->layers = static_cast<OrderLayer*>(MEM_alloc(0, layers * sizeof(OrderLayer)));
    table->buckets = static_cast<DrawCmd**>(MEM_alloc(0, buckets * sizeof(DrawCmd*)));
    table->flags = OT_BUCKETS;
    table->bucketcount = buckets;
    table->layercount = layers;
    for (uint32_t i = 0; i < buckets; i++) table->buckets[i] = &marker;
    for (uint32_t i = 0; i < layers; i++) table->layers[i] = OrderLayer{LAYER_DEPTHWRITE, 4, nullptr};
    return table;
}

void killordertable(OrderTable* table) {
    if (!table) return;
    MEM_free(0, table->buckets);
    MEM_free(0, table->layers);
    MEM_free(0, table);
}

// Replaces the flags whole, LAYER_REUSABLE included, so setreusablelayers has to come after it.
void setlistentry(OrderTable* table, int32_t layer, uint32_t flags, uint32_t compare) {
    if (!table || layer < 0 || static_cast<uint32_t>(layer) >= table->layercount) return;
    table->layers[layer].flags = flags;
    table->layers[layer].compare = compare;
}

void setreusablelayers(OrderTable* table, int32_t high, int32_t low) {
    if (!table) return;
    for (int32_t layer = std::max(low, 0); layer <= high && layer < int32_t(table->layercount); layer++)
        table->layers[layer].flags |= LAYER_REUSABLE;
}

// Drops only the list heads; the entries stay taken until resetdrawpool. The two belong together:
// a list kept across a pool reset would lead into entries that adddraw has since reused.
void emptylayers(OrderTable* table) {
    if (!table) return;
    for (uint32_t i = 0; i < table->layercount; i++) table->layers[i].first = nullptr;
}

void emptybuckets(OrderTable* table) {
    if (!table) return;
    // Only addcommand fills a bucket, and it marks the table: an unmarked table is empty already.
    if (table->flags & OT_QUEUED)
        for (uint32_t i = 0; i < table->bucketcount; i++) table->buckets[i] = &marker;
    table->flags &= ~OT_QUEUED;
}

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

void createcommandarena() {
    if (!arena) arena = static_cast<uint8_t*>(MEM_alloc(0, COMMANDARENA_BYTES));
    arenaused = 0;
}

void freecommandarena() {
    if (arena) MEM_free(0, arena);
    arena = nullptr;
    arenaused = 0;
}

void resetcommandarena() { arenaused = 0; }

uint32_t commandarenaleft() { return arena ? COMMANDARENA_BYTES - arenaused : 0; }

static uint32_t commandoffset(const DrawCmd* command) {
    return static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(command) - arena);
}

DrawCmd* nextcommand(const DrawCmd* command) {
    if (command->link == DRAWCMD_END || !arena) return &marker;
    return reinterpret_cast<DrawCmd*>(arena + command->link);
}

bool isrefusedcommand(const DrawCmd* command) {
    return reinterpret_cast<const uint8_t*>(command) == spareblock;
}

// A refusal takes nothing from the arena and still gives writable memory, so callers need no null
// test. arenaused never passes COMMANDARENA_BYTES, so the subtraction cannot wrap: with 40 bytes
// left, type 0 (44) is refused but type 5 (12) fits.
DrawCmd* alloccommand(OrderTable*, uint32_t type) {
    uint32_t size = type < DRAWCMD_TYPES ? drawcmdsize[type] : 0;
    DrawCmd* command;
    if (size == 0) {
        format_message("alloccommand - BAD TYPE %u\n", type);
        command = reinterpret_cast<DrawCmd*>(spareblock);
        std::memset(spareblock, 0xAA, sizeof spareblock);
        type = DRAWCMD_MARKERTYPE;
    } else if (!arena || COMMANDARENA_BYTES - arenaused < size) {
        format_message("alloccommand - ARENA FULL\n");
        command = reinterpret_cast<DrawCmd*>(spareblock);
        std::memset(spareblock, 0xAA, sizeof spareblock);
    } else {
        command = reinterpret_cast<DrawCmd*>(arena + arenaused);
        arenaused += size;
        // The fill covers the header too: link stays 0xAAAAAAAA until addcommand sets it, so
        // nextcommand must not be given a command that was never queued.
        MEM_fill(0, command, size, 0xAA);
    }
    command->flags = 0;
    command->type = static_cast<uint8_t>(type);
    command->key = 0;
    return command;
}

void drawcommand(DrawCmd* command) {
    if (!command || isrefusedcommand(command)) return;
    dispatchcommand(command);
}

void addcommand(OrderTable* table, DrawCmd* command, int32_t depth) {
    if (!table || !command || isrefusedcommand(command)) return;
    if (!(table->flags & OT_BUCKETS)) {
        drawcommand(command);
        return;
    }
    // A negative depth becomes a huge unsigned value and lands in the last bucket, which is drawn
    // first: with 1024 buckets, -1 turns into 4294967295 and then 1023.
    uint32_t bucket = static_cast<uint32_t>(depth);
    if (bucket >= table->bucketcount) bucket = table->bucketcount - 1;
    // Before the first command whose key is not greater; the marker (key 0) always stays last.
    DrawCmd* head = table->buckets[bucket];
    if (head == &marker || head->key <= command->key) {
        command->link = head == &marker ? DRAWCMD_END : commandoffset(head);
        table->buckets[bucket] = command;
    } else {
        // Adding key 5 to keys 9, 5, 2 stops after 9 and gives 9, new 5, old 5, 2. The new command
        // takes over previous's link before that link changes, or the rest of the list would be
        // lost.
        DrawCmd* previous = head;
        for (DrawCmd* next = nextcommand(previous); next != &marker && next->key > command->key;
             next = nextcommand(previous))
            previous = next;
        command->link = previous->link;
        previous->link = commandoffset(command);
    }
    table->flags |= OT_QUEUED;
}

// Leaves the lists in place; without emptybuckets after it, the same commands would be drawn
// again.
void drawbuckets(OrderTable* table) {
    if (!table || !(table->flags & OT_QUEUED)) return;
    for (uint32_t bucket = table->bucketcount; bucket-- > 0;) {
        for (DrawCmd* command = table->buckets[bucket]; command != &marker; command = nextcommand(command)) {
            flushbuffers();
            dispatchcommand(command);
        }
    }
}

static uint32_t packcolour(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

void drawordertable(OrderTable* table) {
    if (!table) return;
    // Clear requests carry over skipped layers: if layer 5 asks for a depth clear but has no
    // callbacks, the clear is done at the next layer processed, before its callbacks.
    bool cleardepth = false, clearcolour = false;
    OrderTable* metertable = frameratemetertable();
    bool reusing = false;
    for (uint32_t index = table->layercount; index-- > 0;) {
        OrderLayer& layer = table->layers[index];
        if (layer.flags & LAYER_CLEARDEPTH) cleardepth = true;
        if (layer.flags & LAYER_CLEARCOLOUR) clearcolour = true;
        if (layer.first || (layer.flags & LAYER_ALWAYS)) {
            // Decides whether addcommand queues or draws at once during this layer's callbacks. A
            // skipped layer leaves the mode as it was.
            if (layer.flags & LAYER_BUCKETS)
                table->flags |= OT_BUCKETS;
            else
                table->flags &= ~OT_BUCKETS;
            uint32_t clear;
            if ((layer.flags & LAYER_FOG) && envconditions.fog[0]) {
                clear = packcolour(envconditions.fog[1], envconditions.fog[2], envconditions.fog[3]);
                uint8_t density = envconditions.foglevel;
                setrenderstate(RS_FOGMODE, 2);
                setrenderstate(RS_FOGCOLOUR, clear);
                // The level counts in 64ths: 32 gives 0.5 and 255 about 3.98, while 0 gives 4.0,
                // as 256 would.
                setrenderstatef(RS_FOGDENSITY, density ? density * 0.015625f : 4.0f);
                setrenderstatef(RS_FOGEND, 0.8f);
            } else {
                const uint8_t* colour = viewcolour(mainview());
                clear = packcolour(colour[0], colour[1], colour[2]);
                setrenderstate(RS_FOGMODE, 0);
            }
            if (clearcolour || cleardepth)
                clearbuffers((clearcolour ? uint32_t(CLEAR_COLOUR) : 0u) | (cleardepth ? uint32_t(CLEAR_DEPTH) : 0u), clear);
            clearcolour = cleardepth = false;
            setrenderstate(RS_DEPTHWRITE, layer.flags & LAYER_DEPTHWRITE);
            setrenderstate(RS_DEPTHCOMPARE, layer.compare);
            // A reusable run starts after the clears, at its first layer with draws.
            if ((layer.flags & LAYER_REUSABLE) && !reusing) {
                reusablelayers(true);
                reusing = true;
            }
            int clip = (layer.flags & LAYER_NOCLIP) ? 0 : 1;
            setclipflag(QUEUE_CLIP, clip);
            // A callback can add draws: those for a lower layer run later in this walk, but those
            // put at the front of this layer's list are not reached.
            for (DrawEntry* entry = layer.first; entry; entry = entry->next) {
                setclipflag(QUEUE_CLIP, clip);
                if (entry->callback) entry->callback(entry->object);
            }
            if (!(layer.flags & LAYER_KEEP)) flushbuffers();
        }
        if (index == 0 && table == metertable) drawframerate(table);
        // LAYER_ALWAYS draws the buckets even with LAYER_KEEP set. Otherwise a kept layer's
        // commands wait for a later layer or for the drawbuckets after the loop.
        if ((layer.flags & LAYER_ALWAYS) || ((table->flags & OT_BUCKETS) && !(layer.flags & LAYER_KEEP))) {
            drawbuckets(table);
            emptybuckets(table);
        }
        // The run ends where the next lower layer lacks the flag, even if this layer was skipped.
        // Index 0 is tested first so that index - 1 cannot wrap.
        if (reusing && (index == 0 || !(table->layers[index - 1].flags & LAYER_REUSABLE))) {
            reusablelayers(false);
            reusing = false;
        }
    }
    drawbuckets(table);
    emptybuckets(table);
    // Must follow emptybuckets: the buckets point into the arena, which the next alloccommand
    // reuses from its start.
    resetcommandarena();
}
