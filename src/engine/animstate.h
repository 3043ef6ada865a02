// Animation states: every player figure (object type 7) carries an AnimState at the start of its type
// data. A state plays scripts of 16-bit words (pose numbers and commands) out of animation files held
// in a table of AnimSlots, each slot holding one entry of the animation archive ("sprites.dat"). It
// advances by elapsed time, weighs the previous pose against the current one, moves the body along
// with the animation (root motion), turns its heading, raises object flag bits for the match, and can
// run a second track (the blend track) beside or instead of the primary one. Events choose the next
// script: the candidates that the loaded files offer for an event are handed to the caller's handler
// routine, which picks one.
//
// Files are never patched: every offset inside a file is checked against the entry's size when the
// slot becomes ready and read through base-plus-offset accessors afterwards. A state refers to its
// script by (slot, offset), so the state holds no pointers. Game thread only; background loads
// complete on the file workers, which only bump a slot's load-done word.
#pragma once
#include "engine/objects.h"

#include <cstdint>

// ---- script words ----

// A word below 0x8000 is a pose number; with bit 15 set it is a command: opcode in bits 8-13,
// operand in bits 0-7.
enum : uint8_t {
    ANIMOP_LOOP = 1,          // back to the first word
    ANIMOP_FLAG = 2,          // sets object flag bit 18 + operand (bits 0-3)
    ANIMOP_ROOTMOTION = 3,    // x = operand; the next word holds z (low byte) and y (high byte)
    ANIMOP_CUE = 6,           // queues the operand as a cue byte
    ANIMOP_RANDOMHOLD = 8,    // adds a random hold of 0..operand-1 ticks
    ANIMOP_COUNTLOOP = 9,     // record in bits 4-7, count in bits 0-3
    ANIMOP_LOOPSTART = 10,    // record in the operand
    ANIMOP_DOWN = 12,         // sets object flag bit 28
    ANIMOP_FLAG11 = 13,       // operand 1 sets object flag bit 29, other values clear it
    ANIMOP_TURN = 57,         // turn rate = operand x 16
    ANIMOP_STOPTURN = 58,
    ANIMOP_SCALEDMOTION = 59, // root motion uses the parameter scale
    ANIMOP_WAIT = 60,         // one frame length without effect
    ANIMOP_HOLD = 61,         // the next frame lasts one more frame length; the hold multiplier doubles
    ANIMOP_UNLOCK = 62,       // clears the action lock (object flag bit 16)
    ANIMOP_END = 63,          // holds the last pose
};
constexpr uint16_t ANIMST_command(uint8_t opcode, uint8_t operand = 0) {
    return static_cast<uint16_t>(0x8000u | uint32_t(opcode & 0x3F) << 8 | operand);
}

constexpr uint16_t ANIMST_NOFRAME = 0x7FFF;
constexpr uint16_t ANIMST_NOSLOT = 0xFFFF;
constexpr int16_t ANIMST_ENDED = 0x7000;      // time left of a track that has ended
constexpr uint16_t ANIMST_FULLWEIGHT = 4096;
constexpr uint32_t ANIMST_MAXCANDIDATES = 50;
constexpr uint32_t ANIMST_MAXCUES = 8;
// Commands that take no time, run one after another in one advance, before the track gives up on a
// script that shows no frame (a loop without a frame word, say) and ends it.
constexpr uint32_t ANIMST_MAXCOMMANDS = 256;
// Scale of the model scale word and the parameter records: 256 = 1.0.
constexpr uint32_t ANIMST_SCALEONE = 256;

// State flags.
enum : uint16_t {
    ANIMSTF_SCALEDMOTION = 1,   // root motion uses the parameter scale
    ANIMSTF_TURNPENDING = 2,
    ANIMSTF_TURNED = 4,         // the heading advanced at the last frame
    ANIMSTF_ROOTMOTION = 8,     // root motion in progress
};

// Blend kinds of a blend descriptor.
enum : uint8_t {
    ANIMBLEND_NONE = 0,
    ANIMBLEND_CROSSFADE = 1,    // the old animation keeps playing on the blend track and fades out
    ANIMBLEND_LEADIN = 2,       // the blend script plays first; the primary waits until it ends
    ANIMBLEND_OVERLAY = 3,      // the blend script plays beside the primary
};

// Slot states.
enum : uint8_t { ANIMSLOT_FREE = 0, ANIMSLOT_LOADING = 1, ANIMSLOT_LOADED = 2, ANIMSLOT_READY = 3 };

// One track: the primary one or the blend track.
struct AnimTrack {
    uint16_t framelength;   // sixteenths of a tick per frame
    uint16_t phase;         // primary: time since the script started or looped; blend: time elapsed
    int16_t timeleft;       // in the current frame; above 0x6FFF the track has ended
    uint16_t position;      // index of the next script word
    uint16_t scriptslot;    // the slot whose file holds the script; ANIMST_NOSLOT = none
    uint16_t holdextra;     // hold commands waiting for the next frame
    uint32_t script;        // offset of the script in that file; 0 = none
    uint16_t frame;         // current pose, ANIMST_NOFRAME = none yet
    uint16_t frameslot;
    uint16_t prevframe;
    uint16_t prevslot;
    uint16_t weight;        // 0..4096, share of the current pose against the previous one
    uint16_t hold;          // frame lengths over which the weight rises: 1 from a new script on, doubled
                            // by each hold command (at most 0x8000)
};

struct AnimLoop {
    uint16_t ret;           // return position
    uint16_t marker;        // position of the counted-loop command that armed the count
    uint16_t count;
};

struct AnimState {
    AnimTrack primary;
    uint16_t event;         // the event whose transition chose the current script
    uint16_t switchword;    // cleared on every script switch
    AnimTrack blend;
    uint16_t blendslot;     // the file that holds the blend descriptor
    uint16_t unused;
    uint32_t blenddesc;     // offset of the blend descriptor; 0 = no blend runs
    AnimLoop loops[2];
    uint16_t heading;       // 12-bit
    uint16_t turnrate;
    uint16_t table;         // event-table index
    uint16_t flags;         // ANIMSTF_*
    int16_t applied[3];     // root motion applied so far (x, y, z)
    int16_t target[3];      // root motion target, in units of 4096 position units
};
// The player model's data continues after the state; its model scale word (ANIMST_SCALEONE = 1.0)
// sits at this offset of the type data.
constexpr uint32_t PLAYERMODEL_SCALEOFFSET = sizeof(AnimState);
static_assert(sizeof(AnimState) % 4 == 0 && sizeof(AnimState) + 4 <= 443, "the state and scale fit the model data");

// ---- slots and the event machinery ----

struct AnimSlot {
    int32_t lastuse;        // frame counter of the last lookup that found it
    uint32_t size;          // capacity of a fixed slot's buffer
    uint8_t* data;          // the loaded file
    uint32_t length;        // bytes of the file (the archive entry's size)
    uint16_t id;            // archive entry, 0xFFFF = free
    uint16_t kind;          // bit set of a fixed slot
    uint8_t ownbuffer;      // 1 for a fixed slot (its buffer stays when it is emptied)
    uint8_t usecount;       // frame references of the states' tracks into the slot
    uint8_t state;          // ANIMSLOT_*
    uint32_t loaddone;      // bumped by the file layer when a background load completes
};

struct AnimFixedSlot {
    uint32_t size;
    uint16_t kind;
};

struct AnimCandidate {
    uint16_t script;
    uint8_t slot;
    uint8_t unused;
    uint32_t value;         // the handler's business
};

struct AnimCandidates {
    uint32_t count;
    AnimCandidate items[ANIMST_MAXCANDIDATES];
};

// A handler chooses among the candidates of an event: the index of the chosen one, or -1.
using AnimHandler = int32_t (*)(const AnimCandidates* candidates, void* argument);
// Per event-table index: the routines by event (null = no choice).
struct AnimHandlerTable {
    uint32_t count;
    const AnimHandler* routines;
};

struct AnimParams {
    uint32_t a;
    uint32_t b;
    uint16_t scale;         // replaces the model scale for scaled root motion
};

// A script inside a slot's file; offset 0 = none.
struct AnimScript {
    uint16_t slot;
    uint32_t offset;
};

// Turns a local offset (whole units x 4096) into a world position through the model: scaled by the
// model scale, rotated by the state's heading, moved by the object's position.
using AnimAttachFn = void (*)(ObjRecord* model, int32_t offset[3]);

// ---- the animation file reader (bytes in, checks and views out) ----

// Whether the bytes are a well-formed animation file: every offset, list and script inside size.
bool ANIMFILE_check(const uint8_t* data, uint32_t size);
uint16_t ANIMFILE_posecount(const uint8_t* data, uint32_t size);
uint16_t ANIMFILE_eventtable(const uint8_t* data, uint32_t size);
uint32_t ANIMFILE_scriptcount(const uint8_t* data, uint32_t size);
// Offset of script n, 0 when there is none.
uint32_t ANIMFILE_script(const uint8_t* data, uint32_t size, uint32_t n);
uint32_t ANIMFILE_transitioncount(const uint8_t* data, uint32_t size);
// The event of transition entry i, 0xFFFF when there is none.
uint16_t ANIMFILE_transitionevent(const uint8_t* data, uint32_t size, uint32_t i);

// ---- setting up ----

// Opens the archive and sets up the slots. 1, or 0 when the archive can't be opened.
int ANIMST_open(uint32_t poolslots, uint32_t fixedslots, const AnimFixedSlot* fixed, const char* archive,
                uint32_t directorysize, const AnimHandlerTable* handlers);
// The slots alone (no archive): false when the counts don't fit (at most 254 slots).
bool ANIMST_initslots(uint32_t poolslots, uint32_t fixedslots, const AnimFixedSlot* fixed,
                      const AnimHandlerTable* handlers);
void ANIMST_freeslots();
void ANIMST_freedata();
uint16_t ANIMST_archive();
// The event-table caches: count tables of lengths[i] events each. The handler tables given to
// ANIMST_open hold one record per event table.
void ANIMST_settables(uint32_t count, const uint16_t* lengths);
// Where root motion turns local offsets into world positions (the player model's routine).
void ANIMST_setattach(AnimAttachFn attach);

// ---- slots ----

uint32_t ANIMST_loadfixed(uint16_t id);
uint32_t ANIMST_loadslot(uint16_t id);
// A file made by the caller taken into a free pool slot (the buffer becomes the slot's and is freed
// with it; it must come from MEM_alloc). The slot, or the slot count when none is free or the file
// is malformed (then the buffer is freed).
uint32_t ANIMST_adopt(uint16_t id, uint8_t* buffer, uint32_t size);
uint32_t ANIMST_findslot(uint16_t id, uint16_t kind);
void ANIMST_loadinto(uint32_t slot, uint16_t id);
// Loads id into fixed slot `slot` now (waiting for the file), keeping the slot's last use and
// reference count; false when the id lies outside the archive's directory or the load failed.
bool ANIMST_swapslot(uint32_t slot, uint16_t id);
void ANIMST_unload(uint16_t id);
bool ANIMST_relocate(uint32_t slot);
void ANIMST_relocateall();
uint32_t ANIMST_resolve(uint32_t key);
bool ANIMST_haskey(uint16_t id);
int ANIMST_loading();
// id in the high 16 bits, kind in the low 16 bits; all ones for a slot outside the table.
uint32_t ANIMST_slotinfo(uint32_t slot);
uint8_t ANIMST_slotuse(uint32_t slot);
void ANIMST_setslotuse(uint32_t slot, uint8_t count);
uint32_t ANIMST_fixedslots();
uint32_t ANIMST_slotcount();
uint8_t ANIMST_slotstate(uint32_t slot);

AnimScript ANIMST_script(uint32_t slot, uint32_t n);
// The pose data of a key's pose, null when the key names none.
const uint8_t* ANIMST_entry(uint32_t key);
uint16_t ANIMST_header(const AnimState* state);
// A pose's bytes and how many of them the file holds from the pose's start (the caller checks its
// frame fits); null for a key that names no pose.
const uint8_t* ANIMST_pose(uint32_t key, uint32_t* size);
// The header record of the file a key's slot holds, with the bytes the file has from its start; null
// when the slot holds no ready file.
const uint8_t* ANIMST_headerrecord(uint32_t key, uint32_t* size);
uint32_t ANIMST_scriptlength(AnimScript script);

// ---- states ----

void ANIMST_reset(ObjRecord* object);
int ANIMST_step(ObjRecord* object, uint16_t event, void* argument);
uint32_t ANIMST_transitions(uint16_t table, uint16_t event, AnimCandidates* out, uint32_t maximum);
int ANIMST_apply(ObjRecord* object, uint32_t slot, uint16_t event, uint32_t script);
uint32_t ANIMST_advanceall(ObjList* list, uint32_t ticks);
bool ANIMST_advance(ObjRecord* object, uint32_t time);

uint32_t ANIMST_frame(const AnimState* state);
uint32_t ANIMST_blendframe(const AnimState* state);
uint16_t ANIMST_frameweight(const AnimState* state);
uint32_t ANIMST_blendvalue(const AnimState* state);
uint32_t ANIMST_blendweight(const AnimState* state);

void ANIMST_setprimary(AnimState* state, uint32_t key);
void ANIMST_setpending(AnimState* state, uint32_t key);
void ANIMST_set(AnimState* state, uint32_t key);
void ANIMST_setweight(AnimState* state, uint16_t weight);
uint16_t ANIMST_heading(const AnimState* state);
uint16_t ANIMST_getflags(const AnimState* state);
void ANIMST_setflags(AnimState* state, uint16_t flags);
bool ANIMST_isidle(const AnimState* state);
// The state's event-table index; the highest index ever set (cleared by ANIMST_initslots) follows.
void ANIMST_settable(ObjRecord* object, uint16_t index);
uint16_t ANIMST_highesttable();
void ANIMST_setparams(uint32_t n, const AnimParams* record);
void ANIMST_scale(ObjRecord* object, int32_t speed);
void ANIMST_stopblend(ObjRecord* object);
void ANIMST_setrandomhold(int on);

// The state at the start of an object's type data.
inline AnimState* ANIMST_of(ObjRecord* object) { return static_cast<AnimState*>(object->data); }
