/*
 * Keeps a scene's objects in doubly linked lists and creates, runs, draws and destroys them
 * through the routines of a type table. OBJ_init must come first, as it makes the pools and sets
 * the table that creation looks up. Creation pairs a record from the object pool with a data block
 * from the type's pool and links it at a list's head; OBJ_free takes it out, calls the type's
 * destroy and gives both back. Passes over a list register in a shared chain of walks, which
 * OBJ_takeout corrects whenever an object leaves a list.
 */
#include "engine/objects.h"

#include "engine/debug.h"
#include "engine/fixmath.h"
#include "engine/memory.h"

#include <cstring>

// A fixed pool with a live byte per record, so that a pointer can be checked before it is used:
// a record of the pool that is handed out, or not.
struct TrackedPool {
    FixedPool* pool;
    // One byte per record index, 1 while the record is handed out. It is allocated apart from the
    // pool, so both have to be released.
    uint8_t* live;
};

// A walk of one list in progress: the object it visits next. Unlinking that object moves the walk on,
// so a routine may destroy itself or any other object of the list during the walk.
struct ListWalk {
    ObjRecord* next;
    // Walks nest when an update or draw routine runs another list, as a group does. The chain
    // leads from the innermost walk outwards.
    ListWalk* outer;
};

// The caller's table is kept by pointer, not copied, so it must stay valid until OBJ_shutdown.
static const ObjTypeTable* objtypes;
static TrackedPool objpool;
static TrackedPool listpool;
// A null slot marks a type that can't be made: pool size 0, a refused data size or a pool that
// could not be had.
static FixedPool* datapools[OBJ_TYPECOUNT];
static ObjList* listchain;
static ObjList* defaultlist;
// The nodes live on the stack of OBJ_runall and OBJ_drawall, so each pass must unhook its own
// before it returns.
static ListWalk* walks;

// A count of 0 still asks for one byte, so a null live array can only mean failure. On false the
// pool itself may already stand; OBJ_init then calls OBJ_shutdown to release it.
static bool OBJ_trackcreate(TrackedPool* tracked, uint16_t count, uint32_t recordsize) {
    tracked->pool = MEM_poolcreate(0, count, static_cast<uint16_t>(recordsize));
    tracked->live = tracked->pool ? static_cast<uint8_t*>(MEM_alloc(0, count ? count : 1)) : nullptr;
    if (tracked->live) std::memset(tracked->live, 0, count ? count : 1);
    return tracked->live != nullptr;
}

static void OBJ_trackdestroy(TrackedPool* tracked) {
    if (tracked->live) MEM_free(0, tracked->live);
    MEM_pooldestroy(tracked->pool);
    *tracked = TrackedPool{};
}

// The index of the record the pointer addresses, or -1 when it is no record of the pool.
static int32_t OBJ_trackindex(const TrackedPool* tracked, const void* record) {
    if (!tracked->pool || !record) return -1;
    const auto address = reinterpret_cast<uintptr_t>(record);
    const auto records = reinterpret_cast<uintptr_t>(tracked->pool->records);
    // Tested first because the unsigned subtraction below would wrap for an address in front of
    // the pool.
    if (address < records) return -1;
    const uint64_t offset = address - records;
    // The remainder test refuses pointers into the middle of a record: with 96-byte records,
    // offset 192 is index 2 and offset 200 is no record.
    if (offset >= uint64_t{tracked->pool->count} * tracked->pool->recordsize ||
        offset % tracked->pool->recordsize)
        return -1;
    return static_cast<int32_t>(offset / tracked->pool->recordsize);
}

// The index is checked before the live array is read, so a foreign or null pointer simply counts
// as not live.
static bool OBJ_tracklive(const TrackedPool* tracked, const void* record) {
    const int32_t index = OBJ_trackindex(tracked, record);
    return index >= 0 && tracked->live[index];
}

static void* OBJ_trackget(TrackedPool* tracked) {
    void* record = MEM_poolget(tracked->pool);
    if (record) tracked->live[OBJ_trackindex(tracked, record)] = 1;
    return record;
}

// The record must belong to this pool, as an index of -1 is not caught here. OBJ_freelist checks
// it beforehand, and OBJ_take has only just taken it.
static void OBJ_trackput(TrackedPool* tracked, void* record) {
    tracked->live[OBJ_trackindex(tracked, record)] = 0;
    MEM_poolput(tracked->pool, record);
}

// ---- linking ----

static bool OBJ_checklive(const char* caller, const ObjRecord* object) {
    if (OBJ_tracklive(&objpool, object)) return true;
    format_message("%s - %p IS NO LIVE OBJECT\n", caller, static_cast<const void*>(object));
    return false;
}

// The object must be in no list, since its old links are overwritten. Because it goes in front of
// the head, a walk already under way does not meet it.
static void OBJ_linkhead(ObjList* list, ObjRecord* object) {
    object->prev = nullptr;
    object->next = list->first;
    if (list->first) list->first->prev = object;
    else list->last = object;
    list->first = object;
    object->list = list;
}

static void OBJ_takeout(ObjList* list, ObjRecord* object) {
    // Every nested walk is checked, not just the innermost, because an update inside a group may
    // remove the object an outer pass visits next. With A, B, C linked and next at B, removing B
    // moves next to C. This has to happen before the object's own links are cleared.
    for (ListWalk* walk = walks; walk; walk = walk->outer)
        if (walk->next == object) walk->next = object->next;
    if (object->prev) object->prev->next = object->next;
    else list->first = object->next;
    if (object->next) object->next->prev = object->prev;
    else list->last = object->prev;
    object->prev = nullptr;
    object->next = nullptr;
    // A null list is the mark of an unlinked object that OBJ_link and OBJ_destroyunlinked test
    // for.
    object->list = nullptr;
}

void OBJ_link(ObjList* list, ObjRecord* object) {
    if (!list || !OBJ_checklive("OBJ_link", object)) return;
    if (object->list) {
        format_message("OBJ_link - OBJECT %p IS ALREADY IN A LIST\n", static_cast<void*>(object));
        return;
    }
    OBJ_linkhead(list, object);
}

// The object stays live and keeps its data block, so it must later be linked again or ended with
// OBJ_destroyunlinked.
ObjRecord* OBJ_unlink(ObjList* list, ObjRecord* object) {
    if (!list || !object) return nullptr;
    if (object->list != list) {
        format_message("OBJ_unlink - OBJECT %p IS NOT IN LIST %p\n", static_cast<void*>(object),
                       static_cast<void*>(list));
        return nullptr;
    }
    OBJ_takeout(list, object);
    return object;
}

void OBJ_linktail(ObjList* list, ObjRecord* object) {
    if (!list || !object) return;
    if (object->list != list) {
        format_message("OBJ_linktail - OBJECT %p IS NOT IN LIST %p\n", static_cast<void*>(object),
                       static_cast<void*>(list));
        return;
    }
    OBJ_takeout(list, object);
    // The tail is read after the takeout: for an object that was already last, it is the
    // predecessor by then, so the object is not linked to itself.
    object->prev = list->last;
    object->next = nullptr;
    if (list->last) list->last->next = object;
    else list->first = object;
    list->last = object;
    object->list = list;
}

// ---- objects ----

// The type's row when objects of the type can be made under the current table, else null.
static const ObjTypeRow* OBJ_creatable(const char* caller, int type) {
    if (!objtypes) {
        format_message("%s - NO OBJECT TYPE TABLE\n", caller);
        return nullptr;
    }
    if (type < 0 || type >= OBJ_TYPECOUNT) {
        format_message("%s - BAD OBJECT TYPE %d\n", caller, type);
        return nullptr;
    }
    if (!datapools[type]) {
        format_message("%s - OBJECT TYPE %d HAS NO POOL\n", caller, type);
        return nullptr;
    }
    return &objtypes->rows[type];
}

// Takes an object and a data block, or neither.
static ObjRecord* OBJ_take(const char* caller, int type) {
    auto* object = static_cast<ObjRecord*>(OBJ_trackget(&objpool));
    if (!object) {
        format_message("%s - OUT OF OBJECTS\n", caller);
        return nullptr;
    }
    // Data blocks carry no live byte of their own; they are held exactly as long as their object.
    void* data = MEM_poolget(datapools[type]);
    if (!data) {
        format_message("%s - OUT OF DATA BLOCKS OF TYPE %d\n", caller, type);
        OBJ_trackput(&objpool, object);
        return nullptr;
    }
    object->data = data;
    return object;
}

// OBJ_createunlinked skips the zero fill, so these fields must be set here: a stale list pointer
// would make OBJ_link refuse the object and OBJ_free unlink it from a list it is not in.
static void OBJ_start(ObjRecord* object, int type) {
    object->prev = nullptr;
    object->next = nullptr;
    object->list = nullptr;
    object->owner = nullptr;
    object->update = nullptr;
    object->flags = OBJF_ACTIVE;
    object->type = static_cast<uint16_t>(type);
}

ObjRecord* OBJ_create(ObjList* list, int type, const void* argument) {
    if (!list) {
        format_message("OBJ_create - NO LIST\n");
        return nullptr;
    }
    const ObjTypeRow* row = OBJ_creatable("OBJ_create", type);
    if (!row) return nullptr;
    ObjRecord* object = OBJ_take("OBJ_create", type);
    if (!object) return nullptr;
    // Saved because the zero fill wipes the pointer OBJ_take stored, and without it the block
    // could not go back to its pool.
    void* data = object->data;
    std::memset(static_cast<void*>(object), 0, sizeof(ObjRecord));
    OBJ_start(object, type);
    object->data = data;
    OBJ_linkhead(list, object);
    // Runs last, when the object is linked, active and has its data, so the routine can use all of
    // these and set the update routine, as OBJ_groupcreate does.
    if (row->create) row->create(object, argument);
    return object;
}

// Counts data blocks alone; the object pool, shared by all types, may run out sooner.
uint32_t OBJ_freeblocks(int type) {
    if (!objtypes || type < 0 || type >= OBJ_TYPECOUNT || !datapools[type]) return 0;
    return datapools[type]->freecount;
}

// While the object is in no list, OBJ_freelist and OBJ_shutdown do not reach it, and its type's
// destroy is not called by them.
ObjRecord* OBJ_createunlinked(int type, const void* argument) {
    const ObjTypeRow* row = OBJ_creatable("OBJ_createunlinked", type);
    if (!row) return nullptr;
    ObjRecord* object = OBJ_take("OBJ_createunlinked", type);
    if (!object) return nullptr;
    OBJ_start(object, type);
    if (row->create) row->create(object, argument);
    return object;
}

// Destroys a live object that the caller has checked is where it is expected.
static void OBJ_free(ObjRecord* object) {
    // Out of its list and no longer live before the type's destroy runs: a second destroy from inside
    // the routine is refused, and a routine that empties the object's own list does not meet it again.
    objpool.live[OBJ_trackindex(&objpool, object)] = 0;
    if (object->list) OBJ_takeout(object->list, object);
    const ObjTypeRow& row = objtypes->rows[object->type];
    if (row.destroy) row.destroy(object);
    // Type and data are read again after the type's destroy, so that routine must leave both as
    // they were: they decide which block returns to which pool.
    MEM_poolput(datapools[object->type], object->data);
    object->data = nullptr;
    // The live byte is already cleared, so the record goes straight to the pool. Being returned
    // last, it can't be handed out to a create made inside the destroy routine.
    MEM_poolput(objpool.pool, object);
}

int32_t OBJ_destroy(ObjList* list, ObjRecord* object) {
    // Must come first: only for a live record does its list field mean anything.
    if (!OBJ_checklive("OBJ_destroy", object)) return -1;
    if (!list || object->list != list) {
        format_message("OBJ_destroy - OBJECT %p IS NOT IN LIST %p\n", static_cast<void*>(object),
                       static_cast<void*>(list));
        return -1;
    }
    OBJ_free(object);
    return 0;
}

int32_t OBJ_destroyunlinked(ObjRecord* object) {
    if (!OBJ_checklive("OBJ_destroyunlinked", object)) return -1;
    if (object->list) {
        format_message("OBJ_destroyunlinked - OBJECT %p IS IN LIST %p\n", static_cast<void*>(object),
                       static_cast<void*>(object->list));
        return -1;
    }
    OBJ_free(object);
    return 0;
}

ObjRecord* OBJ_activate(ObjRecord* object) {
    if (object) object->flags |= OBJF_ACTIVE;
    return object;
}

// Affects drawing and OBJ_message only; OBJ_runall updates inactive objects too.
ObjRecord* OBJ_deactivate(ObjRecord* object) {
    if (object) object->flags &= ~OBJF_ACTIVE;
    return object;
}

// ---- passes ----

void OBJ_runall(ObjList* list) {
    if (!list) return;
    ListWalk walk{list->first, walks};
    walks = &walk;
    while (ObjRecord* object = walk.next) {
        // Moved on before the update, as the object may be gone when it returns. If the update
        // empties the list, OBJ_takeout brings next to null and the loop ends.
        walk.next = object->next;
        if (object->update) object->update(object);
    }
    walks = walk.outer;
}

// The type's draw routine when the object is drawn (flag 1 or 8), else null.
static ObjDrawFn OBJ_drawof(const ObjRecord* object) {
    if (!objtypes || !(object->flags & (OBJF_ACTIVE | OBJF_DRAWN)) || object->type >= OBJ_TYPECOUNT)
        return nullptr;
    // Null for a row without a draw routine, so both callers test the result.
    return objtypes->rows[object->type].draw;
}

int32_t OBJ_drawall(ObjList* list, void* context) {
    if (!list) return 0;
    if (list->beforedraw) list->beforedraw();
    // The head is read after the before hook, so objects the hook links or removes are taken into
    // account.
    ListWalk walk{list->first, walks};
    walks = &walk;
    while (ObjRecord* object = walk.next) {
        walk.next = object->next;
        if (const ObjDrawFn draw = OBJ_drawof(object)) draw(object, context);
    }
    walks = walk.outer;
    return list->afterdraw ? list->afterdraw(list, context) : 0;
}

// The value travels in the draw routine's context parameter. A group drawn by OBJ_groupdraw
// therefore passes it on to the draw routines of its children.
int32_t OBJ_message(ObjRecord* object, void* value) {
    const ObjDrawFn draw = object ? OBJ_drawof(object) : nullptr;
    return draw ? draw(object, value) : 0;
}

// ---- lists ----

ObjList* OBJ_newlist(uint16_t count, int type, const void* argument) {
    auto* list = static_cast<ObjList*>(OBJ_trackget(&listpool));
    if (!list) {
        format_message("OBJ_newlist - OUT OF LISTS\n");
        return nullptr;
    }
    *list = ObjList{};
    list->next = listchain;
    if (listchain) listchain->prev = list;
    listchain = list;
    // The first failure ends the filling, but the list is still returned: asked for 5 with 3 data
    // blocks left, it holds 3.
    for (uint16_t i = 0; i < count; i++)
        if (!OBJ_create(list, type, argument)) break;
    return list;
}

void OBJ_freelist(ObjList* list) {
    // A group's own list lies in a data block, not in the list pool, so it is refused here.
    if (!OBJ_tracklive(&listpool, list)) {
        format_message("OBJ_freelist - %p IS NO LIVE LIST\n", static_cast<void*>(list));
        return;
    }
    while (list->first) OBJ_free(list->first);
    // The neighbours are read only now, because destroy routines run above may have freed other
    // lists of the chain.
    if (list->prev) list->prev->next = list->next;
    else listchain = list->next;
    if (list->next) list->next->prev = list->prev;
    if (list == defaultlist) defaultlist = nullptr;
    OBJ_trackput(&listpool, list);
}

void OBJ_setlisthooks(ObjList* list, ObjBeforeDrawFn before, ObjAfterDrawFn after) {
    if (!list) return;
    list->beforedraw = before;
    list->afterdraw = after;
}

// ---- start and end ----

void OBJ_shutdown() {
    // A destroy routine may free other lists of the chain, so always take the current head.
    while (listchain) OBJ_freelist(listchain);
    for (FixedPool*& pool : datapools) {
        MEM_pooldestroy(pool);
        // OBJ_init skips the slots of types without a pool, so a pointer left here would pass for
        // a pool at the next start.
        pool = nullptr;
    }
    OBJ_trackdestroy(&objpool);
    OBJ_trackdestroy(&listpool);
    // Cleared after the lists are emptied, since OBJ_free looks up each type's row in the table.
    objtypes = nullptr;
    defaultlist = nullptr;
}

ObjList* OBJ_init(const ObjTypeTable* table) {
    if (objtypes) OBJ_shutdown();
    if (!table) {
        format_message("OBJ_init - NO OBJECT TYPE TABLE\n");
        return nullptr;
    }
    if (!OBJ_trackcreate(&listpool, table->listpoolsize, sizeof(ObjList)) ||
        !OBJ_trackcreate(&objpool, table->objectpoolsize, sizeof(ObjRecord))) {
        OBJ_shutdown();
        return nullptr;
    }
    for (int type = 0; type < OBJ_TYPECOUNT; type++) {
        const ObjTypeRow& row = table->rows[type];
        // Only the low 16 bits count: 65536 reads as 0 and makes no pool, 65538 makes 2 blocks.
        const auto count = static_cast<uint16_t>(row.poolsize);
        if (!count) continue;
        // The size is handed on as 16 bits, so 0x10010 would shrink to 16. A group's block must
        // hold the ObjList that OBJ_groupcreate writes into it.
        if (row.datasize > 0xFFFF || (row.create == OBJ_groupcreate && row.datasize < OBJ_GROUPDATASIZE)) {
            format_message("OBJ_init - BAD DATA SIZE %u OF TYPE %d\n", row.datasize, type);
            continue;
        }
        datapools[type] = MEM_poolcreate(0, count, static_cast<uint16_t>(row.datasize));
    }
    objtypes = table;
    // With a count of 0 no object is made, so the type and argument are not looked at.
    defaultlist = OBJ_newlist(0, 0, nullptr);
    return defaultlist;
}

ObjList* OBJ_defaultlist() { return defaultlist; }

// ---- snapshot comparison ----

int32_t OBJ_handle(const ObjRecord* object) {
    return OBJ_tracklive(&objpool, object) ? OBJ_trackindex(&objpool, object) : -1;
}

ObjRecord* OBJ_fromhandle(int32_t handle) {
    // A handle names a record, not one particular object: once the record is reused, the same
    // number gives the new object.
    if (handle < 0 || !objpool.pool || uint32_t(handle) >= objpool.pool->count || !objpool.live[handle])
        return nullptr;
    return reinterpret_cast<ObjRecord*>(objpool.pool->records + size_t(handle) * objpool.pool->recordsize);
}

// Each item adds 0 or 1, three coordinates together counting as one, so the result runs from 0 to
// 8. Both pointers are read as the start of a whole ObjRecord.
int32_t OBJ_comparestate(const void* a, const void* b) {
    const auto* x = static_cast<const ObjRecord*>(a);
    const auto* y = static_cast<const ObjRecord*>(b);
    int32_t differ = 0;
    differ += x->flags != y->flags;
    differ += x->value != y->value;
    differ += FIX_isfar(x->pos, y->pos, 0) != 0;
    differ += FIX_isfar(x->vel, y->vel, 0) != 0;
    differ += x->stopspeed != y->stopspeed;
    differ += x->gravity != y->gravity;
    differ += x->physics2 != y->physics2;
    differ += x->friction != y->friction;
    return differ;
}

// ---- the group object ----

static ObjList* OBJ_grouplist(ObjRecord* object) { return static_cast<ObjList*>(object->data); }

void OBJ_groupcreate(ObjRecord* object, const void*) {
    *OBJ_grouplist(object) = ObjList{};
    object->pos[0] = object->pos[1] = object->pos[2] = 0;
    // Set here because OBJ_runall calls the object's own update field and not the row's slot.
    object->update = OBJ_groupupdate;
}

// Empties the list through OBJ_free, as OBJ_freelist takes pooled lists only. The group's data
// block is still held at this point, and nested groups empty themselves the same way.
void OBJ_groupdestroy(ObjRecord* object) {
    ObjList* list = OBJ_grouplist(object);
    while (list->first) OBJ_free(list->first);
}

void OBJ_groupupdate(ObjRecord* object) { OBJ_runall(OBJ_grouplist(object)); }

int32_t OBJ_groupdraw(ObjRecord* object, void* context) { return OBJ_drawall(OBJ_grouplist(object), context); }

// ---- the marker object ----

ObjServices objservices;
uint32_t MatchDisplayFlags;

static void OBJ_emptydraw(ObjRecord*) {}

void OBJ_markerdestroy(ObjRecord*) { MatchDisplayFlags &= ~MATCHDISPLAY_MARKER; }

int32_t OBJ_markerdraw(ObjRecord* object, void* context) {
    // OBJ_message can reach this routine too, so a non-null value sent to a marker must be an
    // ordering table.
    if (context && objservices.adddraw)
        objservices.adddraw(static_cast<OrderTable*>(context), OBJ_emptydraw, object, 0);
    return 0;
}
