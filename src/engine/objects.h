// The object system: every live thing of a scene is an ObjRecord in an ObjList. The core knows nothing
// of what an object is: its type number picks a row of the current ObjTypeTable, which supplies the
// create, destroy and draw routines and the size of the data block the object carries. Objects,
// lists and type data come from fixed pools sized by the table the system was started with.
//
// Misuse is refused with a debug message instead of corrupting the lists: an exhausted pool, a type
// number outside the table or without a pool, destroying an object twice, unlinking an object from a
// list it is not in. An object may destroy itself (or any other object) from its own update or draw
// routine while OBJ_runall or OBJ_drawall walks its list.
#pragma once
#include <cstddef>
#include <cstdint>

struct ObjRecord;
struct ObjList;
struct CollisionVolume;
struct OrderTable;

using ObjCreateFn = void (*)(ObjRecord* object, const void* argument);
using ObjDestroyFn = void (*)(ObjRecord* object);
using ObjUpdateFn = void (*)(ObjRecord* object);
using ObjDrawFn = int32_t (*)(ObjRecord* object, void* context);
using ObjBeforeDrawFn = void (*)();
using ObjAfterDrawFn = int32_t (*)(ObjList* list, void* context);
// A draw routine queued into a layer of an ordering table, called with its object when the layer is drawn.
using ObjDrawCallback = void (*)(ObjRecord* object);

constexpr int OBJ_TYPECOUNT = 23;

// One type: the number of data blocks (read as a 16-bit count; 0 = the type can't be created under
// this table), the block size in bytes, and its routines. A null routine slot does nothing (the
// empty routine); the update slot is never called by the core.
struct ObjTypeRow {
    uint32_t poolsize;
    uint32_t datasize;
    ObjCreateFn create;
    ObjDestroyFn destroy;
    ObjUpdateFn update;
    ObjDrawFn draw;
};

// Static data, one per mode (front end, match).
struct ObjTypeTable {
    uint16_t objectpoolsize;    // number of ObjRecords
    uint16_t unused0;
    uint16_t listpoolsize;      // number of ObjLists
    uint16_t unused1;
    ObjTypeRow rows[OBJ_TYPECOUNT];
};

// Flag bits the core reads; the others belong to the users (physics, animation, the match).
constexpr uint32_t OBJF_ACTIVE = 0x1;      // set by OBJ_activate; drawn and reached by OBJ_message
constexpr uint32_t OBJF_DRAWN = 0x8;       // drawn even while inactive
constexpr uint32_t OBJF_GRAVITY = 0x10;
constexpr uint32_t OBJF_FRICTION = 0x20;
constexpr uint32_t OBJF_BELOWGROUND = 0x40; // not stopped at the ground
constexpr uint32_t OBJF_HASVOLUME = 0x100;
constexpr uint32_t OBJF_ACTIONLOCK = 0x10000;
constexpr uint32_t OBJF_ACTIONPENDING = 0x20000;
constexpr uint32_t OBJF_ACTIONFLAGS = 0x03FC0000;   // animation flags 0..7, cleared at a new action
// Animation flag n (set by the animation scripts) is bit 18 + n.
constexpr uint32_t OBJF_ANIMFLAG(int n) { return 1u << (18 + n); }

struct ObjRecord {
    ObjRecord* prev;            // links within its list; both null when unlinked
    ObjRecord* next;
    void* data;                 // the block from the type's data pool
    ObjUpdateFn update;         // called by OBJ_runall; null = none
    void* owner;                // the creator's (a player body's owner is its player record)
    uint32_t flags;
    int32_t value;              // the owner's value word
    int32_t pos[3];             // x, y, z in field units
    int32_t posword;
    int32_t vel[3];             // field units per tick
    int32_t velword;
    uint16_t friction;
    uint16_t physics2;          // second physics word, compared by the contact routines
    int32_t gravity;            // subtracted from the vertical velocity per tick
    uint32_t stopspeed;         // a smaller horizontal velocity component is set to 0
    CollisionVolume* volume;    // null when none
    uint16_t type;              // row of the type table
    ObjList* list;              // kept by the core: the list that holds the object, null when none
};

// An object's state, as the match snapshots copy it: the bytes from `data` up to `list`. A snapshot
// region over an object covers this range and never the whole record, so a restore leaves the list
// links (`prev`, `next`) and `list` live: objects linked into or destroyed from the same list between
// the save and the restore would otherwise be cut off or brought back as dangling links.
constexpr size_t OBJ_STATEOFFSET = offsetof(ObjRecord, data);
constexpr size_t OBJ_STATESIZE = offsetof(ObjRecord, list) - OBJ_STATEOFFSET;

struct ObjList {
    ObjList* prev;              // the global chain; its head is the most recently made list
    ObjList* next;
    ObjRecord* first;
    ObjRecord* last;
    ObjBeforeDrawFn beforedraw; // null = none
    ObjAfterDrawFn afterdraw;   // null = none
};

// Tears down any previous start (as OBJ_shutdown), makes the pools of the table and the default
// list, and returns that list. Null when the table is null.
ObjList* OBJ_init(const ObjTypeTable* table);
// Frees every list of the global chain (destroying each object through its type) and the pools.
void OBJ_shutdown();
// The list OBJ_init made first; null while the system is down.
ObjList* OBJ_defaultlist();

// A new list at the head of the global chain, with count objects of the type made in it. Null when
// the list pool is exhausted.
ObjList* OBJ_newlist(uint16_t count, int type, const void* argument);
// Destroys every object of a pooled list, takes it out of the chain and returns it to the pool.
void OBJ_freelist(ObjList* list);
void OBJ_setlisthooks(ObjList* list, ObjBeforeDrawFn before, ObjAfterDrawFn after);

// A zero-filled object at the head of the list, flags 1, through the type's create. Null (with a
// message) for a null list, a type outside the table or without a pool, or an exhausted pool.
ObjRecord* OBJ_create(ObjList* list, int type, const void* argument);
// How many more objects of the type can be made before its data blocks run out: 0 for a type
// outside the table or without a pool.
uint32_t OBJ_freeblocks(int type);
// The same in no list and without the zero fill: the pool's old contents stay in every field but
// links, owner, update, flags, type and data.
ObjRecord* OBJ_createunlinked(int type, const void* argument);
// Destroys an object of the list through its type and returns it to the pool: 0, or -1 (with a
// message) when the object is no live object or not in that list.
int32_t OBJ_destroy(ObjList* list, ObjRecord* object);
// The same for an object in no list.
int32_t OBJ_destroyunlinked(ObjRecord* object);

// Puts an unlinked object at the head of the list.
void OBJ_link(ObjList* list, ObjRecord* object);
// Takes an object out of the list and clears its links; returns it (null when it was not in it).
ObjRecord* OBJ_unlink(ObjList* list, ObjRecord* object);
// Moves an object of the list to its tail; nothing when either is null.
void OBJ_linktail(ObjList* list, ObjRecord* object);

// Calls each object's update routine, first to last.
void OBJ_runall(ObjList* list);
// The before hook, the type's draw of each object with flag 1 or 8 set (first to last), then the after
// hook with (list, context), whose result is returned (0 without one).
int32_t OBJ_drawall(ObjList* list, void* context);
// The type's draw (object, value) when flag 1 or 8 is set, and its result; else 0.
int32_t OBJ_message(ObjRecord* object, void* value);

// An object's handle: its index in the object pool, the same on every machine that made its objects
// in the same order; -1 for a null or dead object. OBJ_fromhandle gives the live object back, null
// for -1 or a handle that names no live object.
int32_t OBJ_handle(const ObjRecord* object);
ObjRecord* OBJ_fromhandle(int32_t handle);

ObjRecord* OBJ_activate(ObjRecord* object);
ObjRecord* OBJ_deactivate(ObjRecord* object);

// Compares two copies of an object record (the snapshot registry's compare routine): the number of
// differing items among flags, value, position (far apart), velocity (far apart), stop speed,
// gravity, the second physics word and friction.
int32_t OBJ_comparestate(const void* a, const void* b);

// The group object: its data block is an ObjList of its own (not in the global chain) whose objects
// it runs, draws and destroys. Its row's data size must hold an ObjList.
constexpr uint32_t OBJ_GROUPDATASIZE = sizeof(ObjList);
void OBJ_groupcreate(ObjRecord* object, const void* argument);
void OBJ_groupdestroy(ObjRecord* object);
void OBJ_groupupdate(ObjRecord* object);
int32_t OBJ_groupdraw(ObjRecord* object, void* context);

// Render services the core's own type routines call, filled by the program at start-up (the renderer
// sits above the engine). An empty slot queues nothing.
struct ObjServices {
    // Queues a draw routine with its object into one layer of an ordering table (adddraw).
    void (*adddraw)(OrderTable* table, ObjDrawCallback callback, ObjRecord* object, uint32_t layer);
};
extern ObjServices objservices;

// The match's display flag word. Bit MATCHDISPLAY_MARKER stands while a marker object lives: the
// marker's destroy clears it.
extern uint32_t MatchDisplayFlags;
constexpr uint32_t MATCHDISPLAY_MARKER = 0x2;

// The marker object (type 14 of both tables): no create routine and a 2-byte data block. Its draw
// (object, ordering table) queues an empty draw routine with the object into layer 0 of the table.
constexpr int OBJTYPE_MARKER = 14;
void OBJ_markerdestroy(ObjRecord* object);
int32_t OBJ_markerdraw(ObjRecord* object, void* context);
