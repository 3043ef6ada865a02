// Sprite sequences: banks of short programs of 16-bit words that say which frame an animated object
// shows, for how long, where to jump back and when to stop, and the interpreter that advances them by
// elapsed ticks. A bank is an archive entry ("rpST" sprite banks also hold frame records and pixels);
// it is read in place through base-plus-offset accessors. Relocation checks every offset, count and
// frame range once per load and records it in flag bit 0; a bank that fails is refused.
#pragma once
#include <cstdint>

struct ObjRecord;
struct ObjList;

// Bank header (little-endian, offsets from the bank start).
enum : uint32_t {
    SEQBANK_TAG = 0,
    SEQBANK_FLAGS = 4,        // bit 0: relocated (checked)
    SEQBANK_BUFFERSIZE = 8,   // sprite banks: pixels of the largest unpacked frame
    SEQBANK_SEQUENCES = 12,   // sequence table: count, then {unused, offset} pairs
    SEQBANK_PALETTES = 16,    // sprite banks: count, then 16-entry 5-5-5 palettes
    SEQBANK_DIRECTIONS = 20,  // the second table: eight frame numbers per animation step
    SEQBANK_FRAMES = 24,      // frame table: one unused word, then 16-byte frame records
    SEQBANK_RANGE = 28,       // frame range record: first frame at +4, count at +6
    SEQBANK_PIXELS = 32,      // pixel data
    SEQBANK_HEADERSIZE = 36,
    SEQBANK_FRAMERECORD = 16,
    SEQBANK_PALETTEBYTES = 32,
};
constexpr uint32_t SEQBANK_SPRITETAG = 0x54537072;   // "rpST"

// Frame record fields.
enum : uint32_t {
    SEQFRAME_XOFFSET = 0,
    SEQFRAME_YOFFSET = 2,
    SEQFRAME_UNIT = 4,      // a row is unit x 2 bytes
    SEQFRAME_HEIGHT = 5,
    SEQFRAME_FLAGS = 6,
    SEQFRAME_PALETTE = 7,   // the bank palette its colours come from
    SEQFRAME_PIXELS = 8,    // from the pixel data
};
enum : uint8_t { SEQFRAME_PACKED = 0x1, SEQFRAME_4BIT = 0x40 };

// Sequence words.
enum : uint16_t {
    SEQ_JUMP = 0x8100,
    SEQ_SETFLAG = 0x8200,
    SEQ_MARKER = 0x8400,
    SEQ_ENDALL = 0xBE00,
    SEQ_END = 0xBF00,
    SEQ_DURATION = 0xC000,
};

// Object flag bits the sequences drive.
constexpr uint32_t SEQF_HELD = 0x10000;       // cleared only by 0xBE
constexpr uint32_t SEQF_ANIMATING = 0x20000;  // set by a select, cleared by the end words

// A checked bank in memory: the entry's bytes and what relocation found.
struct SeqBank {
    const uint8_t* data;
    uint32_t size;
    bool sprite;               // tagged "rpST"
    uint32_t sequences;        // offset of the sequence table
    uint32_t sequencecount;
    uint32_t directions;       // offset of the direction table
    uint32_t directionrows;    // whole rows of eight in the bank
    uint32_t frames;           // offset of the first frame record
    uint16_t firstframe, framecount;
    uint32_t pixels;
    uint32_t buffersize;
    uint32_t palettes;         // offset of the first palette
    uint32_t palettecount;
};

// The animation fields at the start of an animated object's type data.
struct AnimFields {
    const SeqBank* bank;
    const uint8_t* sequence;   // null while stopped
    uint16_t position;         // next word
    int16_t timeleft;
    uint16_t duration;
    int16_t elapsed;
    uint16_t id;
    uint16_t step;             // the frame word shown last: the animation step
    uint16_t words;            // words the sequence may read before the bank ends
};

// The entry's bank checked and registered (once per load); null when it fails a check or no record
// is free. size is the entry's size in bytes.
const SeqBank* ANIM_relocate(uint8_t* bank, uint32_t size);
// Entry n of the sprite archive, relocated; null when missing or refused.
const SeqBank* ANIM_loadbank(uint32_t entry);
// Drops every registered bank (the archive holding them is closing).
void ANIM_forgetbanks();

// The sequence of a bank by number (null when missing) and its word bound.
const uint8_t* ANIM_sequence(const SeqBank* bank, uint32_t number, uint16_t* words);
// The frame record of a frame index, null outside the bank's frame range.
const uint8_t* ANIM_framerecord(const SeqBank* bank, uint32_t index);
// The frame number of an animation step and direction (0..7); -1 outside the table.
int32_t ANIM_directionframe(const SeqBank* bank, uint32_t step, uint32_t direction);

// The same operations on a bare set of fields and flags (what the object forms below call).
void ANIM_loadsequencefields(AnimFields* anim, int32_t id);
void ANIM_selectfields(AnimFields* anim, uint32_t* flags, int32_t id);
void ANIM_advancefields(AnimFields* anim, uint32_t* flags, int32_t ticks);

// Switches a sprite (types 6 and 11) to sequence id: 256..511 the first loaded set, 512..767 the
// second, below 256 the current bank. Other objects are left alone (player bodies animate through
// the engine's animation states).
void ANIM_select(ObjRecord* object, int32_t sequence);
void ANIM_loadsequence(ObjRecord* object, int32_t id);
void ANIM_advance(ObjRecord* object, int32_t ticks);
void ANIM_advancepending(ObjRecord* object);
// Advances every sprite of the list by the ticks.
void ANIM_advancelist(ObjList* list, int32_t ticks);
// Ticks of one pass of the sequence, from duration (or the sequence's default when 0).
int32_t ANIM_sequencelength(const uint8_t* sequence, uint16_t words, int32_t duration);
// The animation fields of a sprite object, null for any other object.
AnimFields* ANIM_fields(ObjRecord* object);
