/*
 * Plays scripted animations on objects from files held in numbered slots, fixed slots first and
 * pool slots after them. A loaded file is checked once and its slot marked ready; the readers then
 * find it by slot number and offset. For an event, ANIMST_step gathers candidate scripts from the
 * ready files, lets a handler choose one and has ANIMST_apply start it on the primary track,
 * perhaps with a blend track beside it. ANIMST_advanceall then runs the tracks, moving and
 * flagging the object. Slots must be set up before loading, and ANIMST_settables must precede
 * ANIMST_step.
 */
#include "engine/animstate.h"

#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/fixmath.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/skeleton.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// ---- the animation file ----
//
// One archive entry, little-endian, every "offset" counted from the start of the entry:
//   0   u32  not read
//   4   u16  pose count
//   6   u16  event-table id: the event table whose events this file answers
//   8   u32  offset of the transition table
//   12  u32  offset of the script table
//   16  u32  offset of the header record (its first u16 is what ANIMST_header returns)
//   20  pose count x u32 offsets of the poses (frames of the skeleton, engine/skeleton.h)
// Transition table: u32 n, then n x {u16 event, u16 padding, u32 blend list, u32 candidate list}.
// Blend list: u32 m, then m x u32 offsets of blend descriptors.
// Blend descriptor: u16 the next event it applies to, u8 kind, u8 duration in frames, u8 weight,
//   u8 padding, u16 script number.
// Candidate list: u32 k, then k x {u16 script number, u16 padding, u32 value}.
// Script table: u32 s, then s x u32 offsets of scripts.
// Script: u8 frame length (sixteenths of a tick), u8 group (0 = none), then u16 words up to a loop
//   or end command.
// Every offset must point past the fixed header (20 bytes) and its record must lie inside the entry;
// candidate and blend script numbers must name scripts of the file.

namespace {

constexpr uint32_t FILEHEADER = 20;
constexpr uint32_t TRANSITIONSIZE = 12;
constexpr uint32_t CANDIDATESIZE = 8;
constexpr uint32_t BLENDSIZE = 8;
// Marks an empty event-cache pair. Slot numbers stop at 253, so no slot can be mistaken for it,
// and a transition entry is cached only when its number is below this value.
constexpr uint8_t UNKNOWN = 0xFF;
constexpr uint32_t MAXSLOTS = 254;           // slot numbers fit a byte, 0xFF = none
constexpr uint32_t MAXSTEPTIME = 0xFFFF;     // time of one advance, sixteenths of a tick
// ANIMST_apply raises ACTIONPENDING, and the end command of the primary or lead-in script clears
// it. ACTIONLOCK is lowered by the unlock command.
constexpr uint32_t ACTIONLOCK = 0x10000;
constexpr uint32_t ACTIONPENDING = 0x20000;
constexpr uint32_t DOWNFLAG = 0x10000000;
constexpr uint32_t FLAG11 = 0x20000000;

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters:
// the bytes 34 12 give 0x1234.
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t rd32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

// A record of length bytes at offset lies inside the file and past its fixed header.
bool inside(uint32_t size, uint64_t offset, uint64_t length) {
    // The sum is taken in 64 bits: an offset near 0xFFFFFFFF would wrap in 32 bits and pass as a
    // small one.
    return offset >= FILEHEADER && offset + length <= size;
}

// A counted list (u32 count, then count records of stride bytes) at offset: its count, or -1.
int64_t listcount(const uint8_t* data, uint32_t size, uint32_t offset, uint32_t stride) {
    // The count word itself has to lie inside the file before it is read; only then can the length
    // of the whole list be worked out, again in 64 bits because count times stride may exceed 32.
    if (!inside(size, offset, 4)) return -1;
    uint32_t count = rd32(data + offset);
    if (!inside(size, offset, 4 + uint64_t{count} * stride)) return -1;
    return count;
}

struct BlendDesc {
    uint16_t event;
    uint8_t kind;
    uint8_t duration;
    uint8_t weight;
    uint16_t script;
};

// Byte 5 is padding and is skipped. The caller makes sure that BLENDSIZE bytes are there.
BlendDesc readblend(const uint8_t* p) { return BlendDesc{rd16(p), p[2], p[3], p[4], rd16(p + 6)}; }

// Transition entry i of a checked file, i below its transition count.
const uint8_t* transitionentry(const uint8_t* data, uint32_t i) { return data + rd32(data + 8) + 4 + TRANSITIONSIZE * i; }

}  // namespace

// Walks every table the readers follow, testing each offset before reading through it. The readers
// index on the strength of this result, so a new field that holds an offset or a script number
// needs its test here too.
bool ANIMFILE_check(const uint8_t* data, uint32_t size) {
    if (!data || size < FILEHEADER) return false;
    const uint32_t poses = rd16(data + 4);
    // The pose offsets follow the fixed header directly, so three poses need at least 20 + 3 * 4 =
    // 32 bytes.
    if (uint64_t{FILEHEADER} + uint64_t{poses} * 4 > size) return false;
    // Every pose holds a whole frame: the attachment count sets its size.
    for (uint32_t i = 0; i < poses; ++i) {
        const uint32_t at = rd32(data + FILEHEADER + 4 * i);
        // Two steps in one condition: the attachment count is read only once its two bytes are
        // known to be inside, and then the full frame size derived from it is tested.
        if (!inside(size, at, 2) || !inside(size, at, SKEL_FRAMEFIXED + uint64_t{SKEL_ATTACHBYTES} * rd16(data + at))) return false;
    }
    if (!inside(size, rd32(data + 16), 2)) return false;

    const uint32_t scripttable = rd32(data + 12);
    const int64_t scripts = listcount(data, size, scripttable, 4);
    if (scripts < 0) return false;
    // Only the two head bytes of a script are tested here. Its words have no stored length, so
    // scriptword tests each one against the end of the file while the script runs.
    for (uint32_t i = 0; i < scripts; ++i)
        if (!inside(size, rd32(data + scripttable + 4 + 4 * i), 2)) return false;

    const uint32_t transitiontable = rd32(data + 8);
    const int64_t transitions = listcount(data, size, transitiontable, TRANSITIONSIZE);
    if (transitions < 0) return false;
    for (uint32_t i = 0; i < transitions; ++i) {
        const uint8_t* entry = data + transitiontable + 4 + TRANSITIONSIZE * i;
        const uint32_t blendlist = rd32(entry + 4);
        const int64_t blends = listcount(data, size, blendlist, 4);
        if (blends < 0) return false;
        // A descriptor is read only after its eight bytes are known to be inside. In a file
        // without scripts any descriptor or candidate fails, since no script number is below 0.
        for (uint32_t b = 0; b < blends; ++b) {
            const uint32_t at = rd32(data + blendlist + 4 + 4 * b);
            if (!inside(size, at, BLENDSIZE) || readblend(data + at).script >= scripts) return false;
        }
        const uint32_t candidatelist = rd32(entry + 8);
        const int64_t candidates = listcount(data, size, candidatelist, CANDIDATESIZE);
        if (candidates < 0) return false;
        for (uint32_t c = 0; c < candidates; ++c)
            if (rd16(data + candidatelist + 4 + CANDIDATESIZE * c) >= scripts) return false;
    }
    return true;
}

// The readers below expect a file that passed ANIMFILE_check.
uint16_t ANIMFILE_posecount(const uint8_t* data, uint32_t size) { return size >= FILEHEADER ? rd16(data + 4) : 0; }
uint16_t ANIMFILE_eventtable(const uint8_t* data, uint32_t size) { return size >= FILEHEADER ? rd16(data + 6) : 0xFFFF; }

// Counts through listcount again, so a table that does not fit the given size reads as empty
// instead of giving a count that runs past the end.
uint32_t ANIMFILE_scriptcount(const uint8_t* data, uint32_t size) {
    int64_t count = size >= FILEHEADER ? listcount(data, size, rd32(data + 12), 4) : -1;
    return count < 0 ? 0 : static_cast<uint32_t>(count);
}

// 0 can stand for "no such script" because a checked script offset is at least 20.
uint32_t ANIMFILE_script(const uint8_t* data, uint32_t size, uint32_t n) {
    if (n >= ANIMFILE_scriptcount(data, size)) return 0;
    return rd32(data + rd32(data + 12) + 4 + 4 * n);
}

uint32_t ANIMFILE_transitioncount(const uint8_t* data, uint32_t size) {
    int64_t count = size >= FILEHEADER ? listcount(data, size, rd32(data + 8), TRANSITIONSIZE) : -1;
    return count < 0 ? 0 : static_cast<uint32_t>(count);
}

uint16_t ANIMFILE_transitionevent(const uint8_t* data, uint32_t size, uint32_t i) {
    if (i >= ANIMFILE_transitioncount(data, size)) return 0xFFFF;
    return rd16(transitionentry(data, i));
}

// ---- module state ----

static AnimSlot* slots;
// Slots 0 to fixedcount - 1 are the fixed ones and keep their buffer from set-up to shutdown;
// those from fixedcount to slotcount - 1 form the pool and get a buffer with each load.
static uint32_t slotcount;
static uint32_t fixedcount;
static uint16_t archive = ARC_NONE;
static const AnimHandlerTable* handlertables;
// Two bytes for each event of each table: the slot that answers it, then the transition entry in
// that slot's file. With tables of 3 and 5 events the second table starts at pair 3, so its event
// 2 lies at byte 2 * (3 + 2) = 10.
static uint8_t* eventcaches;         // (slot, transition entry) pairs of all tables
static uint32_t* cachestarts;        // first pair of each table
static uint16_t* cachelengths;
// Also bounds the table numbers that ANIMST_step accepts, so with no tables set no event can start
// a script there.
static uint32_t cachecount;
static AnimParams params[2];
static uint16_t highesttable;       // the highest event-table index ever set
static int randomholdon = 1;
// Filled by cue commands while tracks run and emptied at the end of ANIMST_advanceall. Cues beyond
// ANIMST_MAXCUES are dropped.
static uint8_t cues[ANIMST_MAXCUES];
static uint32_t cuecount;

// Until the figure layer installs its transform (ANIMST_setattach), a point is scaled by the model
// scale word, turned by the heading (local y forward, x to the right) and moved by the position.
static void plainattach(ObjRecord* model, int32_t offset[3]) {
    // The offset is both input and output: it comes in as a local displacement and leaves as a
    // world position. startrootmotion relies on this and subtracts the object's position again.
    const AnimState* state = ANIMST_of(model);
    uint32_t scale;
    std::memcpy(&scale, static_cast<const uint8_t*>(model->data) + PLAYERMODEL_SCALEOFFSET, sizeof scale);
    int64_t local[3];
    for (int i = 0; i < 3; ++i) local[i] = int64_t{offset[i]} * scale / ANIMST_SCALEONE;
    const int64_t s = FIX_sin(state->heading), c = FIX_cos(state->heading);
    // Heading 0 faces +y and 1024 faces +x; local y is forward, local x to the right.
    const int64_t world[3] = {(local[0] * c + local[1] * s) / FIX_ONE, (local[1] * c - local[0] * s) / FIX_ONE, local[2]};
    // Added as unsigned numbers so that a coordinate past the 32-bit range wraps instead of being
    // a signed overflow.
    for (int i = 0; i < 3; ++i) offset[i] = static_cast<int32_t>(uint32_t(model->pos[i]) + uint32_t(int32_t(world[i])));
}
// Not null at any time: ANIMST_setattach puts plainattach back when given null, so startrootmotion
// calls it without a test.
static AnimAttachFn attachroutine = plainattach;

static uint32_t loaddone(const AnimSlot& slot) {
    // The file worker raises the counter from its own thread, hence the atomic read. The
    // const_cast is there because atomic_ref takes a non-const object; nothing is written.
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(slot.loaddone)).load();
}

static void clearcaches() {
    // A cached pair names a slot and an entry of the file in it, so every change of a slot's
    // contents has to come through here. The number of pairs is the start of the last table plus
    // its length.
    if (eventcaches && cachecount) {
        uint32_t total = cachestarts[cachecount - 1] + cachelengths[cachecount - 1];
        std::memset(eventcaches, UNKNOWN, 2u * total);
    }
}

// The file of a ready slot.
static bool fileof(uint32_t slot, const uint8_t** data, uint32_t* size) {
    // The gate for the readers: a slot that is out of range, free or still loading is refused and
    // the outputs stay untouched. With no slots set up slotcount is 0, so the array is not touched
    // either.
    if (slot >= slotcount || slots[slot].state != ANIMSLOT_READY || !slots[slot].data) return false;
    *data = slots[slot].data;
    *size = slots[slot].length;
    return true;
}

// A slot whose background load has completed is made ready.
static void pollslot(uint32_t slot) {
    // ANIMST_relocate may empty the slot when its file is malformed, so callers look at the state
    // again afterwards, mostly through fileof.
    if (slot < slotcount && slots[slot].state == ANIMSLOT_LOADING && loaddone(slots[slot])) ANIMST_relocate(slot);
}

static void addref(uint16_t slot) {
    // Stops at 255: wrapping to 0 would make ANIMST_findslot take a slot in use for a free one.
    // Numbers outside the slots, such as those of a track without a frame, are ignored.
    if (slot < slotcount && slots[slot].usecount < 0xFF) slots[slot].usecount++;
}
static void dropref(uint16_t slot) {
    // Stops at 0, because emptying a slot sets its count to 0 while states may still name it and
    // drop their reference later.
    if (slot < slotcount && slots[slot].usecount > 0) slots[slot].usecount--;
}

static void emptyslot(uint32_t index) {
    AnimSlot& slot = slots[index];
    // The order matters: the worker must be done with the buffer, and the archive must let go of
    // it, before it can be freed.
    if (slot.state == ANIMSLOT_LOADING && !loaddone(slot)) ARC_waitidle(0);  // the worker still fills the buffer
    if (slot.id != 0xFFFF && archive != ARC_NONE) ARC_releaseentry(archive, slot.id);
    // Pool slots give their buffer back here; fixed slots keep buffer and size for the next load.
    if (!slot.ownbuffer) {
        MEM_free(0, slot.data);
        slot.data = nullptr;
        slot.size = 0;
    }
    slot.id = 0xFFFF;
    slot.length = 0;
    slot.usecount = 0;
    slot.state = ANIMSLOT_FREE;
    slot.loaddone = 0;
    clearcaches();
}

static uint32_t freepoolslot() {
    for (uint32_t i = fixedcount; i < slotcount; ++i)
        if (slots[i].state == ANIMSLOT_FREE) return i;
    // The slot count itself means "none"; the loading functions for the pool pass it on to their
    // callers as their failure value.
    return slotcount;
}

// ---- setting up ----

bool ANIMST_initslots(uint32_t poolslots, uint32_t fixedslots, const AnimFixedSlot* fixed,
                      const AnimHandlerTable* handlers) {
    // Setting up again discards the old slots and, through ANIMST_freedata, the event caches, so
    // ANIMST_settables has to be called anew after it.
    if (slots) ANIMST_freedata();
    if (uint64_t{poolslots} + fixedslots > MAXSLOTS || (fixedslots && !fixed)) {
        format_message("ANIMST_initslots - %u POOL AND %u FIXED SLOTS ARE TOO MANY\n", poolslots, fixedslots);
        return false;
    }
    slotcount = poolslots + fixedslots;
    fixedcount = fixedslots;
    // At least one record is allocated even for zero slots, since a null array means that nothing
    // has been set up.
    slots = static_cast<AnimSlot*>(MEM_alloc(0, std::max<uint32_t>(slotcount, 1) * uint32_t(sizeof(AnimSlot))));
    if (!slots) return false;
    for (uint32_t i = 0; i < slotcount; ++i) {
        AnimSlot& slot = slots[i];
        // The oldest possible last use makes a slot that has not been used yet the first choice of
        // ANIMST_findslot. The id 0xFFFF means that the slot holds no animation.
        slot = AnimSlot{INT32_MIN, 0, nullptr, 0, 0xFFFF, 0, 0, 0, ANIMSLOT_FREE, 0};
        if (i < fixedslots) {
            slot.size = fixed[i].size;
            slot.kind = fixed[i].kind;
            slot.ownbuffer = 1;
            slot.data = static_cast<uint8_t*>(MEM_alloc(0, std::max<uint32_t>(slot.size, 4)));
        }
    }
    handlertables = handlers;
    highesttable = 0;
    params[0] = params[1] = AnimParams{0, 0, ANIMST_SCALEONE};
    cuecount = 0;
    clearcaches();
    return true;
}

// The handle is stored after the slots exist; when they cannot be made the archive is closed again
// and 0 is returned.
int ANIMST_open(uint32_t poolslots, uint32_t fixedslots, const AnimFixedSlot* fixed, const char* name,
                uint32_t directorysize, const AnimHandlerTable* handlers) {
    uint16_t handle = ARC_open(name, directorysize);
    if (handle == ARC_NONE) return 0;
    if (!ANIMST_initslots(poolslots, fixedslots, fixed, handlers)) {
        ARC_close(handle);
        return 0;
    }
    archive = handle;
    return 1;
}

// The event caches of the handler tables.
static void freecaches() {
    MEM_free(0, eventcaches);
    MEM_free(0, cachestarts);
    MEM_free(0, cachelengths);
    eventcaches = nullptr;
    cachestarts = nullptr;
    cachelengths = nullptr;
    cachecount = 0;
}

// Frees slots and caches but leaves the archive open. The wait comes first because the worker may
// still be writing into one of the buffers.
void ANIMST_freedata() {
    if (archive != ARC_NONE) ARC_waitidle(0);
    for (uint32_t i = 0; i < slotcount; ++i) MEM_free(0, slots[i].data);
    MEM_free(0, slots);
    slots = nullptr;
    slotcount = fixedcount = 0;
    freecaches();
}

void ANIMST_freeslots() {
    if (archive != ARC_NONE) {
        ARC_waitidle(0);
        // The archive keeps the slots' buffers as its entries' data: forget them before they go.
        for (uint32_t i = 0; i < slotcount; ++i)
            if (slots[i].id != 0xFFFF) ARC_releaseentry(archive, slots[i].id);
    }
    ANIMST_freedata();
    if (archive != ARC_NONE) ARC_close(archive);
    archive = ARC_NONE;
}

uint16_t ANIMST_archive() { return archive; }

void ANIMST_settables(uint32_t count, const uint16_t* lengths) {
    // The lengths are copied, so the caller's array may go away after the call. A count of 0 or a
    // null array just removes the caches.
    freecaches();
    if (!count || !lengths) return;
    cachestarts = static_cast<uint32_t*>(MEM_alloc(0, count * 4));
    cachelengths = static_cast<uint16_t*>(MEM_alloc(0, count * 2));
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Running sum: lengths 3, 5 and 2 give the starts 0, 3 and 8, and 10 pairs in all.
        cachestarts[i] = total;
        cachelengths[i] = lengths[i];
        total += lengths[i];
    }
    eventcaches = static_cast<uint8_t*>(MEM_alloc(0, std::max<uint32_t>(2 * total, 2)));
    cachecount = count;
    clearcaches();
}

void ANIMST_setattach(AnimAttachFn attach) { attachroutine = attach ? attach : plainattach; }

// ---- slots ----

bool ANIMST_relocate(uint32_t index) {
    // Nothing in the file is rewritten, as offsets stay relative to its start; making a slot ready
    // means checking the file, stamping its last use and clearing the caches, whose pairs may lack
    // the new file's answers. A malformed file empties the slot.
    if (index >= slotcount || slots[index].state == ANIMSLOT_FREE) return false;
    AnimSlot& slot = slots[index];
    if (!ANIMFILE_check(slot.data, slot.length)) {
        format_message("ANIMST_relocate - ANIMATION %u IS MALFORMED\n", slot.id);
        emptyslot(index);
        return false;
    }
    slot.lastuse = clockframes;
    slot.state = ANIMSLOT_READY;
    clearcaches();
    return true;
}

void ANIMST_relocateall() {
    for (uint32_t i = 0; i < slotcount; ++i) pollslot(i);
}

// Takes over the buffer whatever happens: it is freed here when the pool is full, by emptyslot
// when the file is malformed, and otherwise when the slot is emptied. It must therefore be memory
// that MEM_free can release.
uint32_t ANIMST_adopt(uint16_t id, uint8_t* buffer, uint32_t size) {
    uint32_t index = freepoolslot();
    if (index == slotcount) {
        MEM_free(0, buffer);
        return slotcount;
    }
    AnimSlot& slot = slots[index];
    slot.data = buffer;
    slot.size = size;
    slot.length = size;
    slot.id = id;
    slot.state = ANIMSLOT_LOADED;
    return ANIMST_relocate(index) ? index : slotcount;
}

// The size of an archive entry, 0 (with a message) when there is none to load.
static uint32_t entrysize(uint16_t id, const char* caller) {
    if (archive == ARC_NONE) return 0;
    // The size is asked for only when the id exists, and an entry of size 0 is treated as missing.
    uint32_t size = id < ARC_entrycount(archive) ? ARC_entrysize(archive, id) : 0;
    if (!size) format_message("%s - NO ANIMATION %u\n", caller, id);
    return size;
}

// Despite the name this takes a pool slot. It loads in the calling thread with ARC_loadinto, where
// ANIMST_loadslot goes through the worker, and returns slotcount when it fails.
uint32_t ANIMST_loadfixed(uint16_t id) {
    uint32_t index = freepoolslot();
    uint32_t size = index < slotcount ? entrysize(id, "ANIMST_loadfixed") : 0;
    if (!size) return slotcount;
    // Rounded up to a multiple of four: 13 bytes get a buffer of 16. The slot's length keeps the
    // true 13, which is what the file check and the readers use.
    auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, (size + 3) & ~3u));
    ARC_loadinto(archive, id, buffer);
    if (!(ARC_entryflags(archive, id) & ARCF_LOADED)) {
        MEM_free(0, buffer);
        return slotcount;
    }
    AnimSlot& slot = slots[index];
    slot.data = buffer;
    slot.size = (size + 3) & ~3u;
    slot.length = size;
    slot.id = id;
    slot.state = ANIMSLOT_LOADED;
    return ANIMST_relocate(index) ? index : slotcount;
}

// Loads id into the slot's buffer through the file worker and waits for it. The match picks
// animations only from ready slots, so a slot still loading on a later tick would make the match
// depend on how fast the worker thread ran (machine load, disc); waiting keeps every run, headless,
// windowed or networked, the same. False, with the slot emptied, when no load could start.
static bool startload(uint32_t index, uint16_t id, uint32_t size) {
    AnimSlot& slot = slots[index];
    slot.id = id;
    slot.length = size;
    slot.state = ANIMSLOT_LOADING;
    // Cleared before the counter is handed to the archive, because the worker may raise it as soon
    // as the load is queued.
    slot.loaddone = 0;
    ARC_setcompletion(ARCDONE_INCREMENT, &slot.loaddone);
    ARC_loadasync(archive, id, slot.data);
    // Neither loading nor loaded means that nothing was queued. The completion is then withdrawn
    // so that a later load does not raise this slot's counter.
    if (!(ARC_entryflags(archive, id) & (ARCF_LOADING | ARCF_LOADED))) {
        ARC_setcompletion(0, nullptr);
        slot.state = ANIMSLOT_READY;  // nothing in flight: emptying must not wait
        emptyslot(index);
        return false;
    }
    clearcaches();
    ARC_waitidle(0);
    // The wait has ended, so this makes the slot ready or, with a malformed file, empties it. The
    // true that follows says only that the load was started; ANIMST_findslot and ANIMST_swapslot
    // look at the slot's id again.
    pollslot(index);
    return true;
}

uint32_t ANIMST_loadslot(uint16_t id) {
    uint32_t index = freepoolslot();
    uint32_t size = index < slotcount ? entrysize(id, "ANIMST_loadslot") : 0;
    if (!size) return slotcount;
    slots[index].data = static_cast<uint8_t*>(MEM_alloc(0, (size + 3) & ~3u));
    slots[index].size = (size + 3) & ~3u;
    return startload(index, id, size) ? index : slotcount;
}

// The old animation is dropped before the new one is looked up, so an unknown id or one too large
// for the buffer leaves the slot free. There is no return value; callers see the outcome in the
// slot's id.
void ANIMST_loadinto(uint32_t index, uint16_t id) {
    if (index >= fixedcount) {
        format_message("ANIMST_loadinto - SLOT %u IS NO FIXED SLOT\n", index);
        return;
    }
    emptyslot(index);
    uint32_t size = entrysize(id, "ANIMST_loadinto");
    if (!size) return;
    if (size > slots[index].size || !slots[index].data) {
        format_message("ANIMST_loadinto - ANIMATION %u DOES NOT FIT SLOT %u\n", id, index);
        return;
    }
    slots[index].lastuse = clockframes;
    startload(index, id, size);
}

bool ANIMST_swapslot(uint32_t index, uint16_t id) {
    if (index >= fixedcount || archive == ARC_NONE || id >= ARC_entrycount(archive)) return false;
    AnimSlot& slot = slots[index];
    // Already in place: last use and use count stay as they are, which matches what the long way
    // round restores.
    if (slot.id == id && slot.state == ANIMSLOT_READY) return true;
    // The slot's place in the reservation order and its references stay as they were: a replay
    // swaps sets in and out without the match seeing it.
    const int32_t lastuse = slot.lastuse;
    const uint8_t usecount = slot.usecount;
    ANIMST_loadinto(index, id);
    if (slot.state == ANIMSLOT_LOADING && !loaddone(slot)) ARC_waitidle(0);
    pollslot(index);
    // ANIMST_loadinto has cleared the use count and stamped the last use. Both are put back even
    // when the load failed, so the result has to be taken from the return value.
    slot.lastuse = lastuse;
    slot.usecount = usecount;
    return slot.id == id && slot.state == ANIMSLOT_READY;
}

// Looks first for a fixed slot that already holds the animation, then for the least recently used
// one that may be overwritten, and loads into it. 0xFF means that none was found or the load
// failed.
uint32_t ANIMST_findslot(uint16_t id, uint16_t kind) {
    for (uint32_t i = 0; i < fixedcount; ++i) {
        if (slots[i].id != id) continue;
        slots[i].lastuse = clockframes;
        return i;
    }
    uint32_t need = entrysize(id, "ANIMST_findslot");
    if (!need) return 0xFF;
    uint32_t best = 0xFF;
    for (uint32_t i = 0; i < fixedcount; ++i) {
        const AnimSlot& slot = slots[i];
        // A slot being filled or still referenced by an object's state must not lose its file.
        if ((slot.state == ANIMSLOT_LOADING && !loaddone(slot)) || slot.usecount > 0) continue;
        // All the requested kind bits must be present, and the slot may have more: a request of 2
        // fits a slot of kind 3 but not one of kind 1.
        if ((slot.kind & kind) != kind || slot.size < need) continue;
        // The strict comparison keeps the lowest slot number on a tie: last uses of 40, 25 and 25
        // select the second slot. That makes the choice depend on nothing but the recorded uses.
        if (best == 0xFF || slot.lastuse < slots[best].lastuse) best = i;
    }
    if (best == 0xFF) return 0xFF;
    ANIMST_loadinto(best, id);
    return slots[best].id == id ? best : 0xFF;
}

// Empties the slots holding this id whatever their use count. States that still name such a slot
// are then refused by fileof.
void ANIMST_unload(uint16_t id) {
    for (uint32_t i = 0; i < slotcount; ++i)
        if (slots[i].id == id) emptyslot(i);
}

uint32_t ANIMST_resolve(uint32_t key) {
    // A key has the slot in its upper half and the pose in its lower: 0x00030007 is pose 7 of slot
    // 3. If that pose is not available the key becomes pose 0 of the first ready slot, and stays
    // unchanged when no slot is ready.
    const uint32_t slot = key >> 16;
    if (slot == ANIMST_NOSLOT) return key;
    pollslot(slot);
    const uint8_t* data;
    uint32_t size;
    if (fileof(slot, &data, &size) && (key & 0xFFFF) < ANIMFILE_posecount(data, size)) return key;
    for (uint32_t i = 0; i < slotcount; ++i)
        if (slots[i].state == ANIMSLOT_READY) return i << 16;
    return key;
}

bool ANIMST_haskey(uint16_t id) {
    for (uint32_t i = 0; i < slotcount; ++i) {
        const AnimSlot& slot = slots[i];
        if (slot.id != id) continue;
        // A pool slot counts as soon as it carries the id; a fixed slot must have its load
        // completed.
        if (i >= fixedcount || slot.state >= ANIMSLOT_LOADED || loaddone(slot)) return true;
    }
    return false;
}

// Returns 1 when no fixed slot is still loading and 0 while one is. Pool slots are not looked at.
int ANIMST_loading() {
    for (uint32_t i = 0; i < fixedcount; ++i)
        if (slots[i].state == ANIMSLOT_LOADING && !loaddone(slots[i])) return 0;
    return 1;
}

// Animation id in the upper half, kind in the lower; all bits set for a number outside the slots.
uint32_t ANIMST_slotinfo(uint32_t slot) {
    if (slot >= slotcount) return 0xFFFFFFFFu;
    return uint32_t{slots[slot].id} << 16 | slots[slot].kind;
}

uint8_t ANIMST_slotuse(uint32_t slot) { return slot < slotcount ? slots[slot].usecount : 0; }
void ANIMST_setslotuse(uint32_t slot, uint8_t count) {
    if (slot < slotcount) slots[slot].usecount = count;
}
uint32_t ANIMST_fixedslots() { return fixedcount; }
uint32_t ANIMST_slotcount() { return slotcount; }
uint8_t ANIMST_slotstate(uint32_t slot) { return slot < slotcount ? slots[slot].state : uint8_t{ANIMSLOT_FREE}; }

// A script is named by slot and offset, not by pointer, so a state that outlives the file can be
// tested before use. Offset 0 means no script.
AnimScript ANIMST_script(uint32_t slot, uint32_t n) {
    const uint8_t* data;
    uint32_t size;
    if (!fileof(slot, &data, &size)) return AnimScript{ANIMST_NOSLOT, 0};
    uint32_t offset = ANIMFILE_script(data, size, n);
    return offset ? AnimScript{static_cast<uint16_t>(slot), offset} : AnimScript{ANIMST_NOSLOT, 0};
}

const uint8_t* ANIMST_entry(uint32_t key) {
    const uint8_t* data;
    uint32_t size;
    if (!fileof(key >> 16, &data, &size) || (key & 0xFFFF) >= ANIMFILE_posecount(data, size)) return nullptr;
    return data + rd32(data + FILEHEADER + 4 * (key & 0xFFFF));
}

const uint8_t* ANIMST_pose(uint32_t key, uint32_t* size) {
    const uint8_t* data;
    uint32_t length;
    if (!fileof(key >> 16, &data, &length) || (key & 0xFFFF) >= ANIMFILE_posecount(data, length)) return nullptr;
    // The size handed back runs from the pose to the end of the file, not to the end of the pose:
    // a pose at 920 in a file of 1000 bytes gives 80.
    const uint32_t at = rd32(data + FILEHEADER + 4 * (key & 0xFFFF));
    *size = length - at;
    return data + at;
}

// Only the slot half of the key is used; the pose half is not tested.
const uint8_t* ANIMST_headerrecord(uint32_t key, uint32_t* size) {
    const uint8_t* data;
    uint32_t length;
    if (!fileof(key >> 16, &data, &length)) return nullptr;
    const uint32_t at = rd32(data + 16);
    *size = length - at;
    return data + at;
}

uint16_t ANIMST_header(const AnimState* state) {
    const uint8_t* data;
    uint32_t size;
    if (!fileof(state->primary.frameslot, &data, &size)) return 0;
    return rd16(data + rd32(data + 16));
}

// Word n of a script, false past the end of its file.
static bool scriptword(uint16_t slot, uint32_t script, uint32_t n, uint16_t* word) {
    const uint8_t* data;
    uint32_t size;
    if (!script || !fileof(slot, &data, &size)) return false;
    // Words start after the two head bytes, so word 3 of a script at offset 200 lies at 200 + 2 +
    // 6 = 208. Past the end of the file runtrack takes a failed read as an end command.
    const uint64_t at = uint64_t{script} + 2 + 2 * uint64_t{n};
    if (at + 2 > size) return false;
    *word = rd16(data + at);
    return true;
}

// The first two bytes of a script: frame length (at least 1) and group.
static bool scripthead(uint16_t slot, uint32_t script, uint16_t* framelength, uint8_t* group) {
    // A frame length of 0 is raised to 1: a frame that took no time would not bring runtrack any
    // nearer to its end.
    const uint8_t* data;
    uint32_t size;
    // The offset may be a state's left over from a file that has since left the slot.
    if (!script || !fileof(slot, &data, &size) || uint64_t{script} + 2 > size) return false;
    *framelength = std::max<uint16_t>(data[script], 1);
    *group = data[script + 1];
    return true;
}

// Length of one pass in sixteenths of a tick. With frame length 16, the words frame, hold, frame,
// loop count as three frames and give 48. Counted loops are taken once and random holds are not
// included.
uint32_t ANIMST_scriptlength(AnimScript script) {
    uint16_t length;
    uint8_t group;
    if (!scripthead(script.slot, script.offset, &length, &group)) return 0;
    uint32_t frames = 0;
    uint16_t word;
    for (uint32_t n = 0; scriptword(script.slot, script.offset, n, &word); ++n) {
        if (word < 0x8000) {
            frames++;
            continue;
        }
        const uint8_t op = (word >> 8) & 0x3F;
        if (op == ANIMOP_LOOP || op == ANIMOP_END) break;
        if (op == ANIMOP_WAIT || op == ANIMOP_HOLD) frames++;
        // The word after a root-motion command is its operand and would otherwise be counted as a
        // frame or read as a command.
        if (op == ANIMOP_ROOTMOTION) n++;
    }
    return length * frames;
}

// ---- blends ----

static bool blenddescriptor(const AnimState* state, BlendDesc* out) {
    const uint8_t* data;
    uint32_t size;
    // The descriptor is read again from the file at each use, so a file that has left its slot, or
    // a shorter one in its place, has to be caught here.
    if (!state->blenddesc || !fileof(state->blendslot, &data, &size) || uint64_t{state->blenddesc} + BLENDSIZE > size)
        return false;
    *out = readblend(data + state->blenddesc);
    return true;
}

// An unreadable descriptor counts as no blend, so a lead-in whose file has gone no longer holds up
// the primary track.
static uint8_t blendkind(const AnimState* state) {
    BlendDesc desc;
    return blenddescriptor(state, &desc) ? desc.kind : uint8_t{ANIMBLEND_NONE};
}

static bool leadinruns(const AnimState* state) { return blendkind(state) == ANIMBLEND_LEADIN; }

static void endblend(AnimState* state) {
    // Drops the reference taken at the end of startblend. Clearing blenddesc afterwards makes a
    // second call drop nothing.
    if (state->blenddesc) dropref(state->blend.scriptslot);
    state->blenddesc = 0;
    state->blend.timeleft = ANIMST_ENDED;
}

// The transition entry of an event in a slot's file (through the cache when it knows the slot), or -1.
static int64_t findtransition(uint32_t slot, uint16_t table, uint16_t event) {
    const uint8_t* data;
    uint32_t size;
    if (!fileof(slot, &data, &size)) return -1;
    const uint32_t count = ANIMFILE_transitioncount(data, size);
    if (table < cachecount && event < cachelengths[table]) {
        const uint8_t* pair = eventcaches + 2 * (cachestarts[table] + event);
        // The pair is trusted only when it names this very slot and an entry the file has;
        // otherwise the file is searched and its first entry for the event is taken.
        if (pair[0] == slot && pair[1] < count) return pair[1];
    }
    for (uint32_t i = 0; i < count; ++i)
        if (rd16(transitionentry(data, i)) == event) return i;
    return -1;
}

// The blend descriptor for a switch to event: in the current slot's transition entry for the
// previous event, the descriptor for that event, else the first one. 0 when none.
static uint32_t chooseblend(const AnimState* state, uint16_t event) {
    const uint16_t slot = state->primary.scriptslot;
    // state->event still has to be the previous event here, which is why ANIMST_apply stores the
    // new one last.
    const int64_t entry = findtransition(slot, state->table, state->event);
    const uint8_t* data;
    uint32_t size;
    if (entry < 0 || !fileof(slot, &data, &size)) return 0;
    const uint32_t list = rd32(transitionentry(data, static_cast<uint32_t>(entry)) + 4);
    const uint32_t count = rd32(data + list);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = rd32(data + list + 4 + 4 * i);
        if (readblend(data + at).event == event) return at;
    }
    // With descriptors for events 4, 9 and 12, a switch to 9 takes the second, and a switch to 30,
    // which none names, takes the first.
    return count ? rd32(data + list + 4) : 0;
}

// Points a track at the start of a script.
static void starttrack(AnimTrack* track, AnimScript script, uint16_t length) {
    // Frame, previous frame, hold and weight are left to the caller. With no time left, the next
    // runtrack reads the first word even when it is given a time of 0.
    track->framelength = length;
    track->phase = 0;
    track->timeleft = 0;
    track->position = 0;
    track->scriptslot = script.slot;
    track->script = script.offset;
    track->holdextra = 0;
}

// Starts the blend track from a descriptor of the primary's current file; true when one runs.
static bool startblend(AnimState* state, uint32_t desc) {
    state->blenddesc = desc;
    state->blendslot = state->primary.scriptslot;
    BlendDesc blend;
    if (!blenddescriptor(state, &blend)) {
        // Cleared directly and not through endblend, which would drop a reference that has not
        // been taken yet.
        state->blenddesc = 0;
        return false;
    }
    // The outgoing script plays on as a copy in the blend track while the new one takes over the
    // primary. This is why startblend must run before startscript. The copy's phase restarts
    // because on a blend track it measures the time of the blend.
    if (blend.kind == ANIMBLEND_CROSSFADE) {
        state->blend = state->primary;
        state->blend.phase = 0;
    } else if (blend.kind == ANIMBLEND_LEADIN || blend.kind == ANIMBLEND_OVERLAY) {
        const AnimScript script = ANIMST_script(state->primary.scriptslot, blend.script);
        uint16_t length;
        uint8_t group;
        if (!scripthead(script.slot, script.offset, &length, &group)) {
            state->blenddesc = 0;
            return false;
        }
        AnimTrack& track = state->blend;
        track = state->primary;
        starttrack(&track, script, length);
        track.hold = 1;
        track.weight = 0;
    } else {
        state->blenddesc = 0;
        return false;
    }
    // The blend holds its own reference to the slot until endblend, so the file is not chosen for
    // replacement while it plays.
    addref(state->blend.scriptslot);
    return true;
}

// ---- running a track ----

static void finishrootmotion(ObjRecord* object, AnimState* state) {
    if (!(state->flags & ANIMSTF_ROOTMOTION)) return;
    for (int i = 0; i < 3; ++i) {
        // Adds what is still owed of the move. Targets count units of 4096 position steps: with
        // target 10 and 6 already applied, 4 * 4096 = 16384 is added.
        object->pos[i] = static_cast<int32_t>(uint32_t(object->pos[i]) +
                                              uint32_t(int32_t(state->target[i]) - state->applied[i]) * 4096u);
        state->applied[i] = state->target[i];
    }
    state->flags &= ~ANIMSTF_ROOTMOTION;
}

static int16_t clamp16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, -0x8000, 0x7FFF)); }

static void startrootmotion(ObjRecord* object, AnimState* state, int8_t x, int8_t y, int8_t z) {
    // An unfinished earlier move is completed first, so the new target is measured from where that
    // move ends.
    finishrootmotion(object, state);
    int32_t offset[3] = {x * 4096, y * 4096, z * 4096};
    auto* scaleword = static_cast<uint8_t*>(object->data) + PLAYERMODEL_SCALEOFFSET;
    uint32_t saved;
    // The attach routine reads the scale from the model's own data, so a scaled move puts its
    // scale there for the call and restores the old word right after it.
    std::memcpy(&saved, scaleword, sizeof saved);
    if (state->flags & ANIMSTF_SCALEDMOTION) {
        // Table 0 uses the first parameter record, and all other tables use the second.
        const uint32_t scale = params[std::min<uint16_t>(state->table, 1)].scale;
        std::memcpy(scaleword, &scale, sizeof scale);
    }
    attachroutine(object, offset);
    std::memcpy(scaleword, &saved, sizeof saved);
    for (int i = 0; i < 3; ++i) {
        // To the nearest unit: the turn's sine and cosine stop just short of 1, and cutting would
        // take a whole unit off a straight move.
        state->target[i] = clamp16((int64_t{offset[i]} - object->pos[i] + 2048) >> 12);
        state->applied[i] = 0;
    }
    state->flags |= ANIMSTF_ROOTMOTION;
}

static void countedloop(AnimState* state, AnimTrack* track, uint16_t here, uint8_t operand) {
    // Upper four bits choose the loop record, lower four the number of jumps back. Operand 0x13
    // uses record 1 and jumps three times: the first visit sets the count to 3, the next two lower
    // it to 2 and 1, and the fourth goes on, so the body runs four times in all. A count of 0 acts
    // like 1.
    const uint32_t record = operand >> 4;
    if (record >= 2) return;
    AnimLoop& loop = state->loops[record];
    if (loop.marker != here) {
        loop.marker = here;
        loop.count = operand & 15;
        track->position = loop.ret;
    } else if (loop.count > 1) {
        loop.count--;
        track->position = loop.ret;
    } else {
        // Done: the marker stays, so the loop counts again only after a loop start re-arms it.
        loop.count = 0;
    }
}

// The previous frame of a track takes (frame, slot); on the primary track the state's use count
// follows the previous frame's slot.
static void setprevious(AnimState* state, AnimTrack* track, uint16_t frame, uint16_t slot) {
    // Only the primary track's previous frame is counted; a blend track is covered by the
    // reference that startblend takes on its script's slot.
    if (track == &state->primary && track->prevslot != slot) {
        dropref(track->prevslot);
        addref(slot);
    }
    track->prevframe = frame;
    track->prevslot = slot;
}

// Advances one track by time (sixteenths of a tick).
static void runtrack(ObjRecord* object, AnimState* state, bool blendtrack, uint32_t time) {
    AnimTrack* track = blendtrack ? &state->blend : &state->primary;
    // Time left above 0x6FFF marks a track that has ended. Running tracks are capped at that value
    // below, so the two cannot be confused.
    if (track->timeleft > 0x6FFF) return;
    time = std::min(time, MAXSTEPTIME);
    uint8_t kind = ANIMBLEND_NONE;
    uint32_t span = 0;
    if (blendtrack) {
        BlendDesc desc;
        if (!blenddescriptor(state, &desc)) {
            endblend(state);
            return;
        }
        kind = desc.kind;
        span = uint32_t{desc.duration} * track->framelength;
        // On a blend track the phase is the time since the blend began, held at its span. A
        // duration of 4 frames at length 16 gives a span of 64, which is four ticks.
        track->phase = static_cast<uint16_t>(std::min<uint32_t>(track->phase + time, std::min<uint32_t>(span, 0xFFFF)));
    }
    // Crossfade and overlay tracks mostly just show frames. Moves, cues, random holds and turn
    // commands take effect from the primary and the lead-in, so a script copied for fading does
    // not act twice.
    const bool active = !blendtrack || kind == ANIMBLEND_LEADIN;
    const uint32_t length = std::max<uint16_t>(track->framelength, 1);
    // May go below zero when several frames pass in one advance. With frame length 16, 5 left and
    // a time of 40, it starts at -35; three frames bring it to -19, -3 and 13, and the third stays
    // on show with 13 left.
    int32_t left = track->timeleft - static_cast<int32_t>(time);
    int32_t randomhold = 0;
    // Commands in a row that took no time. A script that loops without a frame would keep this
    // loop going for ever, so it is stopped once the count passes ANIMST_MAXCOMMANDS.
    uint32_t untimed = 0;
    bool ended = false;
    while (left <= 0 && !ended) {
        uint16_t word;
        if (!scriptword(track->scriptslot, track->script, track->position, &word)) word = ANIMST_command(ANIMOP_END);
        if (word < 0x8000) {
            // The frame on show becomes the previous one before it is replaced, since the drawing
            // asks for both and for the weight between them. Right after a script starts there is
            // no frame, and the previous one is left alone.
            if (track->frame != ANIMST_NOFRAME) setprevious(state, track, track->frame, track->frameslot);
            track->frame = word;
            track->frameslot = track->scriptslot;
            // Either track's frame carries out a pending turn.
            if (state->flags & ANIMSTF_TURNPENDING) {
                // A full turn is 4096 steps, so large rates turn backwards: heading 8 with rate
                // 4080 gives 4088, a turn of -16.
                state->heading = static_cast<uint16_t>((state->heading + state->turnrate) & 0xFFF);
                state->flags = static_cast<uint16_t>((state->flags & ~ANIMSTF_TURNPENDING) | ANIMSTF_TURNED);
            } else {
                state->flags &= ~ANIMSTF_TURNED;
            }
            // Each hold command read before this frame adds one frame length: two of them at
            // length 16 show it for 48.
            const uint32_t shown = length * (1u + track->holdextra);
            track->holdextra = 0;
            left += static_cast<int32_t>(shown);
            // On the primary track the phase is the script time shown since its start or last
            // loop; ANIMST_apply uses it to carry a cycle over.
            if (!blendtrack) track->phase = static_cast<uint16_t>(track->phase + shown);
            track->position++;
            untimed = 0;
            continue;
        }
        // The operand is the low byte and the command the low six bits of the high byte: 0x8F03 is
        // command 15 with operand 3.
        const uint8_t op = (word >> 8) & 0x3F;
        const uint8_t operand = word & 0xFF;
        // The position already points past the command, so loops simply overwrite it, while the
        // end command returns to its own word.
        const uint16_t here = track->position++;
        bool timed = false;
        switch (op) {
        case ANIMOP_LOOP:
            track->position = 0;
            if (!blendtrack) track->phase = 0;
            break;
        case ANIMOP_FLAG:
            // Sets one of the object's flags 18 to 31: operand 3 sets bit 21. Low nibbles 14 and
            // 15 would pass bit 31 and do nothing.
            if (active && 18 + (operand & 15) < 32) object->flags |= 1u << (18 + (operand & 15));
            break;
        case ANIMOP_ROOTMOTION: {
            uint16_t next = 0;
            scriptword(track->scriptslot, track->script, track->position, &next);
            // The operand word is skipped on inactive tracks as well; otherwise it would be taken
            // for the next frame or command.
            track->position++;
            if (active)
                startrootmotion(object, state, static_cast<int8_t>(operand), static_cast<int8_t>(next >> 8),
                                static_cast<int8_t>(next & 0xFF));
            break;
        }
        case ANIMOP_CUE:
            if (active && cuecount < ANIMST_MAXCUES) cues[cuecount++] = operand;
            break;
        case ANIMOP_RANDOMHOLD:
            if (active) {
                // Inactive tracks draw no random number, so a fade does not disturb the sequence.
                // With random holds off the wait is fixed at operand - 1 ticks, and 0 for operand
                // 0.
                const uint32_t ticks = randomholdon ? RAND_range(0, operand, "Animst (3285)") : (operand ? operand - 1u : 0u);
                randomhold += static_cast<int32_t>(ticks * 16);
            }
            break;
        case ANIMOP_COUNTLOOP:
            if (active) countedloop(state, track, here, operand);
            break;
        case ANIMOP_LOOPSTART:
            // Moving the marker away from the count command is what re-arms the loop in
            // countedloop.
            if (active && operand < 2) state->loops[operand].ret = state->loops[operand].marker = track->position;
            break;
        // These take no time, unlike unknown commands, which fall to the default case and last one
        // frame length.
        case 4:
        case 5:
        case 7:
        case 14:
            break;
        case ANIMOP_DOWN:
            if (active) object->flags |= DOWNFLAG;
            break;
        case ANIMOP_FLAG11:
            // Obeyed on any track, as it is not tied to active.
            if (operand == 1) object->flags |= FLAG11;
            else object->flags &= ~FLAG11;
            break;
        case ANIMOP_TURN:
        case ANIMOP_STOPTURN:
            if (active) {
                // The operand counts sixteen heading steps, so 64 is a quarter turn. The heading
                // changes when the next frame is shown, not here; a stop is a pending turn with
                // rate 0.
                state->turnrate = op == ANIMOP_TURN ? static_cast<uint16_t>(operand * 16) : 0;
                state->flags |= ANIMSTF_TURNPENDING;
            }
            timed = true;
            break;
        case ANIMOP_SCALEDMOTION:
            if (active) state->flags |= ANIMSTF_SCALEDMOTION;
            break;
        case ANIMOP_HOLD:
            track->holdextra++;
            // Doubles the stretch over which the weight rises. It lasts until ANIMST_apply sets
            // hold back to 1.
            track->hold = static_cast<uint16_t>(std::min<uint32_t>(track->hold * 2u, 0x8000));
            break;
        case ANIMOP_UNLOCK:
            if (active) object->flags &= ~ACTIONLOCK;
            break;
        case ANIMOP_END:
            track->position = here;
            ended = true;
            if (!blendtrack || kind == ANIMBLEND_LEADIN) object->flags &= ~ACTIONPENDING;
            break;
        default:
            timed = true;
            break;
        }
        if (timed) {
            left += static_cast<int32_t>(length);
            if (!blendtrack) track->phase = static_cast<uint16_t>(track->phase + length);
            untimed = 0;
        } else if (!ended && ++untimed > ANIMST_MAXCOMMANDS) {
            format_message("ANIMST_advance - SCRIPT AT %u OF SLOT %u SHOWS NO FRAME\n", track->script, track->scriptslot);
            ended = true;
        }
    }
    // A crossfade ends with its duration even if its script could go on, and a duration of 0 ends
    // it at once. Lead-ins and overlays run to the end of their script.
    if (!ended && kind == ANIMBLEND_CROSSFADE && track->phase >= span) ended = true;

    if (ended) {
        track->timeleft = ANIMST_ENDED;
        // Current and previous frame become the same and the weight full, so the last frame stands
        // still.
        if (track->frame != ANIMST_NOFRAME) setprevious(state, track, track->frame, track->frameslot);
        track->weight = ANIMST_FULLWEIGHT;
        if (!blendtrack) {
            finishrootmotion(object, state);
        } else {
            endblend(state);
            if (kind == ANIMBLEND_LEADIN) runtrack(object, state, false, 0);  // the waiting primary starts
        }
        return;
    }
    // Added after the loop, so a random hold lengthens the frame that is finally left on show and
    // does not change which words were read.
    left += randomhold;
    track->timeleft = static_cast<int16_t>(std::min<int32_t>(left, 0x6FFF));
    const uint32_t spread = uint32_t{track->hold} * length;
    if (spread < static_cast<uint32_t>(track->timeleft)) track->weight = 0;
    else track->weight = static_cast<uint16_t>(4096 - int64_t{track->timeleft} * 4096 / std::max<uint32_t>(spread, 1));
    if (!blendtrack && (state->flags & ANIMSTF_ROOTMOTION)) {
        for (int i = 0; i < 3; ++i) {
            // The move follows the weight and only the difference is added: target 8 at weight
            // 2048 makes 4 due, and with 1 already applied the object moves 3 units. Rounding
            // therefore does not pile up.
            const int32_t due = state->target[i] * track->weight / 4096;
            object->pos[i] = static_cast<int32_t>(uint32_t(object->pos[i]) + uint32_t(due - state->applied[i]) * 4096u);
            state->applied[i] = static_cast<int16_t>(due);
        }
    }
}

bool ANIMST_advance(ObjRecord* object, uint32_t time) {
    AnimState* state = ANIMST_of(object);
    // The primary waits while a lead-in plays. It is tested and run before the blend because a
    // lead-in that ends starts the primary itself, which would otherwise receive this time as
    // well.
    if (!leadinruns(state)) runtrack(object, state, false, time);
    if (state->blenddesc) runtrack(object, state, true, time);
    return state->primary.timeleft <= 0x6FFF || state->blenddesc != 0;
}

// Ticks become sixteenths here. The result is the number of objects on which a track is still
// running; a null list gives 0.
uint32_t ANIMST_advanceall(ObjList* list, uint32_t ticks) {
    uint32_t running = 0;
    for (ObjRecord* object = list ? list->first : nullptr; object; object = object->next)
        if (object->type == 7 && (object->flags & OBJF_ACTIVE) && object->data && ANIMST_advance(object, ticks * 16))
            running++;
    // No cue routine is installed: the cues of this advance are dropped.
    cuecount = 0;
    return running;
}

// ---- events ----

uint32_t ANIMST_transitions(uint16_t table, uint16_t event, AnimCandidates* out, uint32_t maximum) {
    // Candidates are appended from out->count onwards, so the caller sets it to 0 first, as
    // ANIMST_step does.
    maximum = std::min(maximum, ANIMST_MAXCANDIDATES);
    auto append = [&](uint32_t slot, uint32_t entry) {
        const uint8_t* data;
        uint32_t size;
        if (!fileof(slot, &data, &size)) return;
        const uint32_t list = rd32(transitionentry(data, entry) + 8);
        const uint32_t count = rd32(data + list);
        for (uint32_t i = 0; i < count && out->count < maximum; ++i) {
            const uint8_t* candidate = data + list + 4 + CANDIDATESIZE * i;
            out->items[out->count++] = AnimCandidate{rd16(candidate), static_cast<uint8_t>(slot), 0, rd32(candidate + 4)};
        }
    };
    uint8_t* pair = table < cachecount && event < cachelengths[table] ? eventcaches + 2 * (cachestarts[table] + event)
                                                                      : nullptr;
    // One pool file is known to be the only one answering this event, so the search through the
    // slots is skipped.
    if (pair && pair[0] != UNKNOWN && slots && pair[0] < slotcount) {
        append(pair[0], pair[1]);
        return out->count;
    }
    uint32_t answered = 0, lastslot = 0;
    int64_t lastentry = -1;
    for (uint32_t slot = 0; slot < slotcount && out->count < maximum; ++slot) {
        pollslot(slot);
        const uint8_t* data;
        uint32_t size;
        if (!fileof(slot, &data, &size) || ANIMFILE_eventtable(data, size) != table) continue;
        const uint32_t count = ANIMFILE_transitioncount(data, size);
        for (uint32_t entry = 0; entry < count; ++entry) {
            const uint8_t* at = transitionentry(data, entry);
            if (rd16(at) != event) continue;
            const uint32_t list = rd32(at + 8);
            if (rd32(data + list)) {
                append(slot, entry);
                answered++;
                lastslot = slot;
                lastentry = entry;
            }
            // The first entry for the event speaks for its file, even when its candidate list is
            // empty.
            break;
        }
    }
    // An event answered by several files is not cached, since a pair has room for one and the
    // others' candidates would be lost. Answers from fixed slots are not cached either.
    if (pair && answered == 1 && lastslot >= fixedcount && lastentry < UNKNOWN) {
        pair[0] = static_cast<uint8_t>(lastslot);
        pair[1] = static_cast<uint8_t>(lastentry);
    }
    return out->count;
}

static void startscript(AnimState* state, AnimScript script, uint16_t length) {
    AnimTrack& track = state->primary;
    if (track.frame != ANIMST_NOFRAME) setprevious(state, &track, track.frame, track.frameslot);
    starttrack(&track, script, length);
    // No frame until the first word is read; otherwise runtrack would push the old frame into the
    // previous one a second time.
    track.frame = ANIMST_NOFRAME;
    state->switchword = 0;
}

int ANIMST_apply(ObjRecord* object, uint32_t slot, uint16_t event, uint32_t scriptnumber) {
    AnimState* state = ANIMST_of(object);
    const AnimScript next = ANIMST_script(slot, scriptnumber);
    uint16_t newlength;
    uint8_t newgroup;
    // Tested before anything changes, so a missing script leaves the running animation as it was.
    if (!scripthead(next.slot, next.offset, &newlength, &newgroup)) {
        format_message("ANIMST_apply - NO SCRIPT %u IN SLOT %u\n", scriptnumber, slot);
        return 0;
    }
    // Raised before the script starts, because a script that ends straight away clears it again
    // below.
    object->flags |= ACTIONPENDING;
    // A lead-in cut short lets the script that waited behind it start, so there is a primary track
    // to blend from.
    if (leadinruns(state)) {
        endblend(state);
        runtrack(object, state, false, 0);
    }
    for (AnimLoop& loop : state->loops) loop = AnimLoop{0, 0, 1};
    // What is left of the old script's root motion is dropped here and not paid out.
    state->flags &= ~(ANIMSTF_SCALEDMOTION | ANIMSTF_ROOTMOTION);

    const AnimScript current{state->primary.scriptslot, state->primary.script};
    uint16_t oldlength = 0;
    uint8_t oldgroup = 0;
    const bool hascurrent = scripthead(current.slot, current.offset, &oldlength, &oldgroup);
    uint32_t desc = 0;
    if (current.offset) {
        endblend(state);
        if (hascurrent) desc = chooseblend(state, event);
    }

    if (hascurrent && oldgroup && oldgroup == newgroup) {
        // The same script again keeps running where it is; only its hold is reset.
        if (current.slot != next.slot || current.offset != next.offset) {
            if (startblend(state, desc)) runtrack(object, state, true, 0);
            // Read before startscript clears it. Scripts of one non-zero group continue the cycle:
            // phase 24 of 48 becomes 48 of a new length of 96, and taking those 48 from the time
            // left makes the next advance run forward to that point.
            const uint32_t oldphase = state->primary.phase;
            const uint32_t oldtotal = ANIMST_scriptlength(current);
            startscript(state, next, newlength);
            runtrack(object, state, false, 0);
            // Continue at the same point of the cycle.
            if (oldtotal && state->primary.timeleft <= 0x6FFF)
                state->primary.timeleft = clamp16(int64_t{state->primary.timeleft} -
                                                  int64_t{oldphase} * ANIMST_scriptlength(next) / oldtotal);
        }
        state->primary.hold = 1;
    } else {
        if (startblend(state, desc)) runtrack(object, state, true, 0);
        startscript(state, next, newlength);
        state->primary.hold = 1;
        // With a lead-in the new script stays at its first word until the lead-in ends; otherwise
        // its first frame is shown at once.
        if (!leadinruns(state)) runtrack(object, state, false, 0);
    }
    state->event = event;
    return 1;
}

int ANIMST_step(ObjRecord* object, uint16_t event, void* argument) {
    AnimState* state = ANIMST_of(object);
    AnimCandidates candidates;
    candidates.count = 0;
    const uint32_t count = ANIMST_transitions(state->table, event, &candidates, ANIMST_MAXCANDIDATES);
    // Besides a candidate, the event needs a table number known to ANIMST_settables, and below
    // that a routine for it.
    if (!count || !handlertables || state->table >= cachecount) return 0;
    const AnimHandlerTable& handlers = handlertables[state->table];
    const AnimHandler routine = handlers.routines && event < handlers.count ? handlers.routines[event] : nullptr;
    if (!routine) return 0;
    const int32_t choice = routine(&candidates, argument);
    // The routine answers with an index into the candidates. A negative or too large one starts
    // nothing, and the current script goes on.
    if (choice < 0 || static_cast<uint32_t>(choice) >= count) return 0;
    return ANIMST_apply(object, candidates.items[choice].slot, event, candidates.items[choice].script);
}

void ANIMST_reset(ObjRecord* object) {
    AnimState* state = ANIMST_of(object);
    *state = AnimState{};
    for (AnimTrack* track : {&state->primary, &state->blend})
        *track = AnimTrack{1, 0, ANIMST_ENDED, 0, ANIMST_NOSLOT, 0, 0,
                           ANIMST_NOFRAME, ANIMST_NOSLOT, ANIMST_NOFRAME, ANIMST_NOSLOT, 0, 1};
    for (AnimLoop& loop : state->loops) loop = AnimLoop{0, 0, 1};
    // Starts from the first pool slot: the first candidate of its first transition entry. Without
    // a ready file there the object is left with no frame.
    const uint32_t first = fixedcount;
    pollslot(first);
    const uint8_t* data;
    uint32_t size;
    if (fileof(first, &data, &size) && ANIMFILE_transitioncount(data, size)) {
        const uint8_t* entry = transitionentry(data, 0);
        const uint32_t list = rd32(entry + 8);
        if (rd32(data + list)) ANIMST_apply(object, first, rd16(entry), rd16(data + list + 4));
    }
    // The first frame also becomes the previous one, so the weight has nothing to move between.
    // Table and flags are cleared last, after the script has had its chance to set them.
    setprevious(state, &state->primary, state->primary.frame, state->primary.frameslot);
    endblend(state);
    state->table = 0;
    state->flags = 0;
}

// ---- readers for the model drawing ----

static const AnimTrack& showntrack(const AnimState* state) { return leadinruns(state) ? state->blend : state->primary; }

// While a lead-in plays, its frame stands in for the waiting primary's. The result is a key like
// those ANIMST_entry and ANIMST_pose take.
uint32_t ANIMST_frame(const AnimState* state) {
    const AnimTrack& track = showntrack(state);
    return uint32_t{track.frameslot} << 16 | track.frame;
}

uint32_t ANIMST_blendframe(const AnimState* state) {
    const AnimTrack& track = showntrack(state);
    return uint32_t{track.prevslot} << 16 | track.prevframe;
}

uint16_t ANIMST_frameweight(const AnimState* state) { return showntrack(state).weight; }

// Returns the blend track's last frame even after the blend has ended; ANIMST_blendweight is 0
// then.
uint32_t ANIMST_blendvalue(const AnimState* state) {
    return uint32_t{state->blend.frameslot} << 16 | state->blend.frame;
}

uint32_t ANIMST_blendweight(const AnimState* state) {
    BlendDesc desc;
    if (!blenddescriptor(state, &desc)) return 0;
    const uint32_t span = uint32_t{desc.duration} * state->blend.framelength;
    if (!span) return 0;
    const uint32_t elapsed = std::min<uint32_t>(state->blend.phase, span);
    // Falls evenly from sixteen times the descriptor's weight to 0: weight 128 starts at 2048 and
    // is 1024 halfway through the span.
    return desc.weight * (4096 - elapsed * 4096 / span) / 256;
}

// ---- setters for the match ----

void ANIMST_setprimary(AnimState* state, uint32_t key) {
    const uint32_t resolved = ANIMST_resolve(key);
    state->primary.frame = static_cast<uint16_t>(resolved);
    state->primary.frameslot = static_cast<uint16_t>(resolved >> 16);
}

void ANIMST_setpending(AnimState* state, uint32_t key) {
    // Writes the previous frame without touching the use counts; ANIMST_set goes through
    // setprevious and moves them.
    const uint32_t resolved = ANIMST_resolve(key);
    state->primary.prevframe = static_cast<uint16_t>(resolved);
    state->primary.prevslot = static_cast<uint16_t>(resolved >> 16);
}

void ANIMST_set(AnimState* state, uint32_t key) {
    const uint32_t resolved = ANIMST_resolve(key);
    setprevious(state, &state->primary, static_cast<uint16_t>(resolved), static_cast<uint16_t>(resolved >> 16));
}

void ANIMST_setweight(AnimState* state, uint16_t weight) { state->primary.weight = weight; }
uint16_t ANIMST_heading(const AnimState* state) { return state->heading; }
uint16_t ANIMST_getflags(const AnimState* state) { return state->flags; }
void ANIMST_setflags(AnimState* state, uint16_t flags) { state->flags = flags; }
// True when the last frame shown carried out no turn.
bool ANIMST_isidle(const AnimState* state) { return !(state->flags & ANIMSTF_TURNED); }

void ANIMST_settable(ObjRecord* object, uint16_t index) {
    ANIMST_of(object)->table = index;
    highesttable = std::max(highesttable, index);
}

uint16_t ANIMST_highesttable() { return highesttable; }

void ANIMST_setparams(uint32_t n, const AnimParams* record) {
    if (n < 2 && record) params[n] = *record;
}

void ANIMST_scale(ObjRecord* object, int32_t speed) {
    AnimState* state = ANIMST_of(object);
    AnimTrack& track = state->primary;
    uint16_t base;
    uint8_t group;
    if (!scripthead(track.scriptslot, track.script, &base, &group)) return;
    // Speeds outside 0..0x1FFFF would make the frame length negative or wrap it.
    const uint32_t clamped = static_cast<uint32_t>(std::clamp<int32_t>(speed, 0, 0x1FFFF));
    // 0x10000 is normal speed: a base of 16 becomes 8 at 0x18000 and 32 at 0. Starting from the
    // script's own frame length keeps repeated calls from adding up.
    const uint32_t length = std::max<uint32_t>(uint64_t{base} * (0x20000u - clamped) / 0x10000u, 1);
    const uint32_t old = std::max<uint16_t>(track.framelength, 1);
    // Phase and time left are scaled with the frame length, so the track keeps its place: going
    // from 16 to 8, 12 left become 6. The time of an ended track is its end mark and is not
    // scaled.
    track.phase = static_cast<uint16_t>(std::min<uint64_t>(uint64_t{track.phase} * length / old, 0xFFFF));
    if (track.timeleft <= 0x6FFF)
        track.timeleft = static_cast<int16_t>(std::clamp<int64_t>(int64_t{track.timeleft} * length / old, -0x8000, 0x6FFF));
    track.framelength = static_cast<uint16_t>(length);
}

// Stopping a lead-in this way lets the waiting primary start with the next advance.
void ANIMST_stopblend(ObjRecord* object) { endblend(ANIMST_of(object)); }
void ANIMST_setrandomhold(int on) { randomholdon = on; }
