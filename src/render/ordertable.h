// Ordering tables: each view draws through one. Display objects do not draw when they are visited;
// their type draw routines queue draw callbacks into the table's layers, and the callbacks (or the
// routines themselves) queue typed draw commands into the table's depth buckets. drawordertable walks
// the layers from the farthest to the nearest, setting fog, depth test and clears per layer, running
// the layer's callbacks and drawing the buckets back to front.
#pragma once
#include <cstdint>

#include "engine/objects.h"

// A queued callback; entries come from one pool shared by every table, reset for each view.
struct DrawEntry {
    ObjDrawCallback callback;
    ObjRecord* object;
    DrawEntry* next;
};

// Layer flags.
enum : uint32_t {
    LAYER_DEPTHWRITE = 0x1,
    LAYER_BUCKETS = 0x4,     // draw the buckets after the callbacks; bucket drawing on while they run
    LAYER_KEEP = 0x8,        // no flush after the callbacks and no bucket drawing after the layer
    LAYER_CLEARDEPTH = 0x20,
    LAYER_CLEARCOLOUR = 0x40,
    LAYER_FOG = 0x80,
    LAYER_ALWAYS = 0x100,    // processed even without callbacks, buckets drawn after it
    LAYER_NOCLIP = 0x200,    // no screen-edge clipping for its callbacks
    LAYER_REUSABLE = 0x400,  // layers in a row with it draw the same pixels while their draws repeat
};

struct OrderLayer {
    uint32_t flags;
    uint32_t compare;           // depth compare, the value of render state 58
    DrawEntry* first;           // the last added runs first
};

// The 12-byte header of a draw command; its type's payload follows, packed with no alignment.
// The link is the next command's offset in the command arena (DRAWCMD_END for the empty-bucket
// marker), so the header keeps its size on a 64-bit build.
#pragma pack(push, 1)
struct DrawCmd {
    uint32_t flags;
    uint8_t spare;
    uint8_t type;
    uint16_t key;
    uint32_t link;
};
#pragma pack(pop)
static_assert(sizeof(DrawCmd) == 12);

constexpr uint32_t DRAWCMD_END = 0xFFFFFFFF;
constexpr uint8_t DRAWCMD_MARKERTYPE = 255;
constexpr int DRAWCMD_TYPES = 31;
constexpr uint32_t COMMANDARENA_BYTES = 0x100000;
// Arena bytes taken by each command type, header included.
extern const uint8_t drawcmdsize[DRAWCMD_TYPES];

// Table flags.
enum : uint32_t { OT_BUCKETS = 0x1, OT_QUEUED = 0x2 };

struct OrderTable {
    uint32_t flags;
    uint32_t bucketcount;
    uint32_t layercount;
    OrderLayer* layers;
    DrawCmd** buckets;          // an empty bucket holds the empty-bucket marker
};

constexpr uint32_t DRAWPOOL_ENTRIES = 256;

// Header, layers and buckets from the memory arena; every layer at flags 0x1 and compare 4, every
// bucket empty, bucket drawing on.
OrderTable* createordertable(uint32_t buckets, uint32_t layers);
void killordertable(OrderTable* table);
// A layer outside the table is ignored.
void setlistentry(OrderTable* table, int32_t layer, uint32_t flags, uint32_t compare);
// Marks layers high down to low as one reusable run (LAYER_REUSABLE): their draws read nothing
// drawn before them but the cleared depth buffer, so the back end may put their pixels back from a
// copy while they repeat.
void setreusablelayers(OrderTable* table, int32_t high, int32_t low);
void emptylayers(OrderTable* table);
void emptybuckets(OrderTable* table);
// The entry pool starts again at its first entry.
void resetdrawpool();
// Queues the callback with its object at the front of the table's layer. Refused with a message when
// the layer is not in the table or the pool is used up.
void adddraw(OrderTable* table, ObjDrawCallback callback, ObjRecord* object, uint32_t layer);

// The command arena: made by initviews, freed by killallviews, emptied every frame.
void createcommandarena();
void freecommandarena();
void resetcommandarena();
uint32_t commandarenaleft();
// A command of the type from the arena, filled with 0xAA, flags and key 0. Past the arena's end or
// for a type above 30 it is refused with a message and a spare block comes back, which addcommand
// and drawcommand ignore.
DrawCmd* alloccommand(OrderTable* table, uint32_t type);
bool isrefusedcommand(const DrawCmd* command);
// Into bucket min(depth, count - 1) by descending key, newest first among equal keys; drawn at once
// while the table's bucket drawing is off.
void addcommand(OrderTable* table, DrawCmd* command, int32_t depth);
void drawcommand(DrawCmd* command);
// Every bucket from the farthest to bucket 0, a render-queue flush before each command.
void drawbuckets(OrderTable* table);
// The layer walk; at its end the buckets are drawn and emptied and the arena reset.
void drawordertable(OrderTable* table);

// The command after this one in its bucket (the marker ends every list).
DrawCmd* nextcommand(const DrawCmd* command);
const DrawCmd* emptybucketmarker();
