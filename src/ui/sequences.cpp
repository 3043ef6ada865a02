/*
 * Checks sprite and sequence banks held in memory, keeps a table of the accepted ones, and plays
 * the animation sequences inside them. ANIM_relocate validates a bank once and records its
 * offsets, so the lookup functions afterwards test little more than the index they are given.
 * Playback state lives in AnimFields: selecting an id picks a bank and a sequence, and each
 * advance spends ticks while it interprets the sequence's 16-bit words. Frame words set the step,
 * and control words jump, set object flags, change the duration or stop. The functions taking an
 * ObjRecord wrap the ones taking bare fields, and go through ANIM_fields to pass over objects of
 * other types.
 */
#include "ui/sequences.h"

#include "engine/archive.h"
#include "engine/objects.h"
#include "render/sceneservices.h"

#include <array>
#include <cstring>

namespace {

constexpr int SPRITETYPE_STANDING = 6;
constexpr int SPRITETYPE_GROUND = 11;
constexpr uint32_t MAXBANKS = 32;
// An id holds a sequence number in its low 8 bits, so the range 0 to 767 covers three groups of
// 256.
constexpr int32_t MAXID = 767;

// Callers receive pointers into this fixed array, so an entry must keep its place while its bank
// is in use.
std::array<SeqBank, MAXBANKS> banks;
uint32_t bankcount;

uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Built byte by byte, so the data may have any alignment. The top byte is widened to unsigned
// first, because shifting it as an int could reach the sign bit.
uint32_t read32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

// Whether [offset, offset + length) lies in the bank.
bool inside(uint32_t size, uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; }

// The checks of a bank; false refuses it.
bool checkbank(const uint8_t* data, uint32_t size, SeqBank& bank) {
    // The header must fit before any of the offsets stored in it can be read.
    if (!inside(size, 0, SEQBANK_HEADERSIZE)) return false;
    bank = SeqBank{};
    bank.data = data;
    bank.size = size;
    bank.sprite = read32(data + SEQBANK_TAG) == SEQBANK_SPRITETAG;
    bank.sequences = read32(data + SEQBANK_SEQUENCES);
    if (!inside(size, bank.sequences, 4)) return false;
    bank.sequencecount = read32(data + bank.sequences);
    // The product is taken in 64 bits: a count of 0x20000000 times 8 would wrap to 0 in 32 bits
    // and pass.
    if (!inside(size, uint64_t(bank.sequences) + 4, uint64_t(bank.sequencecount) * 8)) return false;
    for (uint32_t i = 0; i < bank.sequencecount; i++) {
        // Entries are 8 bytes after a 4-byte count, with the offset in the second half; entry 2
        // has its offset at byte 4 + 16 + 4 = 24 of the table.
        uint32_t offset = read32(data + bank.sequences + 4 + i * 8 + 4);
        // 0 marks a missing sequence; any other needs its two header bytes.
        if (offset != 0 && !inside(size, offset, 2)) return false;
    }
    uint32_t second = read32(data + SEQBANK_DIRECTIONS);
    if (!inside(size, second, 0)) return false;
    bank.directions = second;
    // No row count is stored, so everything up to the bank's end counts as rows of eight 16-bit
    // entries; 40 remaining bytes give 2 rows. It is a limit for safe reading, not the length of
    // the real table.
    bank.directionrows = (size - second) / 16;
    uint32_t frametable = read32(data + SEQBANK_FRAMES);
    uint32_t range = read32(data + SEQBANK_RANGE);
    if (!inside(size, range, 8)) return false;
    bank.firstframe = read16(data + range + 4);
    bank.framecount = read16(data + range + 6);
    if (!bank.sprite) {
        // Other banks: a counted table of offsets from the range record, each inside the bank.
        if (!inside(size, frametable, 4)) return false;
        uint32_t count = read32(data + frametable);
        if (!inside(size, uint64_t(frametable) + 4, uint64_t(count) * 4)) return false;
        for (uint32_t i = 0; i < count; i++)
            if (!inside(size, uint64_t(range) + read32(data + frametable + 4 + i * 4), 0)) return false;
        // With no frames counted, the bank still serves sequences and directions, while
        // ANIM_framerecord refuses it.
        bank.framecount = 0;
        return true;
    }
    bank.frames = frametable + 4;
    // Frame numbers are not relative to firstframe, so the table must reach from record 0 up to
    // the last frame: first 10 and count 5 need room for 15 records.
    uint64_t last = uint64_t(bank.firstframe) + bank.framecount;
    if (!inside(size, bank.frames, last * SEQBANK_FRAMERECORD)) return false;
    bank.pixels = read32(data + SEQBANK_PIXELS);
    if (!inside(size, bank.pixels, 0)) return false;
    bank.buffersize = read32(data + SEQBANK_BUFFERSIZE);
    uint32_t palettes = read32(data + SEQBANK_PALETTES);
    if (palettes != 0) {
        if (!inside(size, palettes, 4)) return false;
        bank.palettecount = read32(data + palettes);
        if (!inside(size, uint64_t(palettes) + 4, uint64_t(bank.palettecount) * SEQBANK_PALETTEBYTES)) return false;
        bank.palettes = palettes + 4;
    }
    for (uint32_t f = bank.firstframe; f < last; f++) {
        const uint8_t* record = data + bank.frames + f * SEQBANK_FRAMERECORD;
        uint32_t pixels = read32(record + SEQFRAME_PIXELS);
        // The frame's offset is relative to the pixel block. The subtraction cannot wrap, since
        // bank.pixels was found to be within the size above.
        if (!inside(size - bank.pixels, pixels, 0)) return false;
        // Unpacked frames are read whole; packed ones are bounded by the bank's end as they unpack.
        uint64_t bytes = uint64_t(record[SEQFRAME_UNIT]) * 2 * record[SEQFRAME_HEIGHT];
        if (!(record[SEQFRAME_FLAGS] & SEQFRAME_PACKED) && !inside(size, uint64_t(bank.pixels) + pixels, bytes))
            return false;
    }
    return true;
}

// Words from 0x4000 to 0xBFFF are control words told apart by their high byte; ANIM_advancefields
// treats an unknown one as SEQ_END.
bool isdefined(uint16_t word) {
    if (word < 0x4000 || word >= 0xC000) return true;
    switch (word & 0xFF00) {
    case SEQ_JUMP:
    case SEQ_SETFLAG:
    case SEQ_MARKER:
    case SEQ_ENDALL:
    case SEQ_END:
        return true;
    default:
        return false;
    }
}

// The step, id and bank are kept, so the last step reached remains set. Clearing the sequence is
// what turns later advances into no-ops until another one is selected.
void stop(AnimFields* anim, uint32_t* flags, bool all) {
    anim->timeleft = 1;
    anim->sequence = nullptr;
    anim->elapsed = 0;
    *flags &= ~SEQF_ANIMATING;
    if (all) *flags &= ~SEQF_HELD;
}

}  // namespace

// Returns the existing record when the same address and size come again, otherwise checks and
// registers the bank. The record keeps the data pointer without copying, so the memory must
// outlive it; ANIM_forgetbanks has to run before that memory is reused, or a new bank at the same
// address and size would match the old record. Null means no data, a full table or a failed check.
const SeqBank* ANIM_relocate(uint8_t* data, uint32_t size) {
    if (!data) return nullptr;
    for (uint32_t i = 0; i < bankcount; i++)
        if (banks[i].data == data && banks[i].size == size) return &banks[i];
    // A bank not registered is checked whatever its flag says: nothing is written into it but the
    // flag, so a stale flag must not skip the checks.
    SeqBank bank;
    if (bankcount >= MAXBANKS || !checkbank(data, size, bank)) return nullptr;
    data[SEQBANK_FLAGS] |= 1;
    banks[bankcount] = bank;
    return &banks[bankcount++];
}

const SeqBank* ANIM_loadbank(uint32_t entry) {
    if (!sceneservices.spritearchive || *sceneservices.spritearchive == ARC_NONE) return nullptr;
    uint16_t archive = *sceneservices.spritearchive;
    auto* data = static_cast<uint8_t*>(ARC_getentry(archive, entry));
    return data ? ANIM_relocate(data, ARC_entrysize(archive, entry)) : nullptr;
}

// Pointers handed out earlier still refer to these entries, which are now empty and will be
// refilled by the next banks registered.
void ANIM_forgetbanks() {
    banks = {};
    bankcount = 0;
}

const uint8_t* ANIM_sequence(const SeqBank* bank, uint32_t number, uint16_t* words) {
    if (!bank || number >= bank->sequencecount) return nullptr;
    uint32_t offset = read32(bank->data + bank->sequences + 4 + number * 8 + 4);
    if (offset == 0) return nullptr;
    // Counts the words up to the bank's end, not the sequence's own end, which only its control
    // words mark. A sequence at offset 80 in a bank of 100 bytes gets (100 - 80 - 2) / 2 = 9
    // words.
    uint32_t count = (bank->size - offset - 2) / 2;
    if (words) *words = uint16_t(count > 0xFFFF ? 0xFFFF : count);
    return bank->data + offset;
}

const uint8_t* ANIM_framerecord(const SeqBank* bank, uint32_t index) {
    if (!bank || !bank->sprite || index < bank->firstframe || index >= uint32_t(bank->firstframe) + bank->framecount)
        return nullptr;
    return bank->data + bank->frames + index * SEQBANK_FRAMERECORD;
}

int32_t ANIM_directionframe(const SeqBank* bank, uint32_t step, uint32_t direction) {
    if (!bank || step >= bank->directionrows || direction > 7) return -1;
    return read16(bank->data + bank->directions + (step * 8 + direction) * 2);
}

// Adds up the frame durations until the first control word other than a flag or duration word, so
// a looping sequence yields the length of one pass. With a starting duration of 4, two frames, a
// duration word of 6 and one more frame give 4 + 4 + 6 = 14. A duration of 0 means the sequence's
// own first byte.
int32_t ANIM_sequencelength(const uint8_t* sequence, uint16_t words, int32_t duration) {
    if (!sequence) return 0;
    if (duration == 0) duration = sequence[0];
    int32_t length = 0;
    for (uint32_t i = 0; i < words; i++) {
        uint16_t word = read16(sequence + 2 + i * 2);
        if (word < 0x4000)
            length += duration;
        else if (word >= SEQ_DURATION)
            duration = word & 0x3FFF;
        else if ((word & 0xFF00) != SEQ_SETFLAG)
            break;
    }
    return length;
}

void ANIM_loadsequencefields(AnimFields* anim, int32_t id) {
    // Ids below 256 name no bank: they select a sequence from the bank already loaded.
    if (!anim || id < 0 || id > MAXID || id < 256) return;
    const SeqBank* bank = sceneservices.getanimset ? sceneservices.getanimset(id) : nullptr;
    if (bank == anim->bank) return;
    anim->bank = bank;
    anim->position = 0;
    anim->timeleft = 0;
    // The old pointer leads into the previous bank, so it is dropped; ANIM_selectfields then
    // starts the new sequence from its beginning.
    anim->sequence = nullptr;
}

void ANIM_selectfields(AnimFields* anim, uint32_t* flags, int32_t id) {
    if (!anim) return;
    if (id < 0 || id > MAXID) return;
    ANIM_loadsequencefields(anim, id);
    uint16_t words = 0;
    const uint8_t* next = ANIM_sequence(anim->bank, uint32_t(id) & 255, &words);
    // Sequences sharing a nonzero second byte keep their relative progress when switched. With a
    // zero byte, even selecting the running sequence again restarts it.
    if (anim->sequence && next && next[1] != 0 && next[1] == anim->sequence[1]) {
        if (next == anim->sequence) return;
        // Both lengths are needed before the fields are overwritten. At 10 ticks into a pass of
        // 20, switching to a pass of 30 gives 10 * 30 / 20 = 15.
        int32_t oldlength = ANIM_sequencelength(anim->sequence, anim->words, anim->duration);
        int32_t newlength = ANIM_sequencelength(next, words, 0);
        int32_t elapsed = oldlength > 0 ? int32_t(int64_t(anim->elapsed) * newlength / oldlength) : 0;
        anim->sequence = next;
        anim->words = words;
        anim->duration = next[0];
        anim->id = uint16_t(id);
        anim->position = 1;
        anim->timeleft = 0;
        anim->elapsed = int16_t(elapsed);
        if (elapsed != 0) {
            // The advance adds its ticks to elapsed again, so leaving the value here would count
            // them twice.
            anim->elapsed = 0;
            ANIM_advancefields(anim, flags, elapsed);
        }
        return;
    }
    anim->sequence = next;
    anim->words = words;
    if (next) {
        anim->duration = next[0];
        anim->position = 0;
        anim->timeleft = 0;
        anim->elapsed = 0;
        anim->id = uint16_t(id);
    }
    *flags |= SEQF_ANIMATING;
}

// Spends the ticks, then reads words until some time is left again. With timeleft 2, duration 4
// and 10 ticks, timeleft drops to -8 and three frame words raise it to -4, 0 and 4; the step is
// the third word. Skipped frames still have the control words between them carried out.
void ANIM_advancefields(AnimFields* anim, uint32_t* flags, int32_t ticks) {
    if (!anim || !anim->sequence) return;
    anim->timeleft = int16_t(anim->timeleft - ticks);
    anim->elapsed = int16_t(anim->elapsed + ticks);
    // A loop that shows no frame of some duration would never end: after more words than the
    // sequence holds without time passing, it stops.
    uint32_t idle = 0;
    while (anim->timeleft < 1) {
        if (anim->position >= anim->words || idle++ > anim->words) {
            stop(anim, flags, false);
            return;
        }
        uint16_t word = read16(anim->sequence + 2 + anim->position * 2);
        if (!isdefined(word)) word = SEQ_END;
        if (word < 0x4000) {
            anim->step = word;
            anim->position++;
            anim->timeleft = int16_t(anim->timeleft + anim->duration);
            if (anim->duration != 0) idle = 0;
            continue;
        }
        if (word >= SEQ_DURATION) {
            anim->duration = word & 0x3FFF;
            anim->position++;
            continue;
        }
        switch (word & 0xFF00) {
        case SEQ_JUMP:
            // The target is a word index from 0 to 255; one beyond the sequence's words is caught
            // by the test at the top of the loop. Elapsed restarts so that it measures the current
            // pass, as the scaling in ANIM_selectfields expects.
            anim->position = word & 0xFF;
            anim->elapsed = 0;
            break;
        case SEQ_SETFLAG:
            *flags |= OBJF_ANIMFLAG(word & 3);
            anim->position++;
            break;
        case SEQ_MARKER:
            anim->position++;
            break;
        case SEQ_ENDALL:
            stop(anim, flags, true);
            return;
        default:
            stop(anim, flags, false);
            return;
        }
    }
}

// The data pointer is read as AnimFields for these two object types alone; the null returned for
// others makes the wrappers below do nothing.
AnimFields* ANIM_fields(ObjRecord* object) {
    if (!object || !object->data || (object->type != SPRITETYPE_STANDING && object->type != SPRITETYPE_GROUND))
        return nullptr;
    return static_cast<AnimFields*>(object->data);
}

void ANIM_select(ObjRecord* object, int32_t sequence) {
    if (AnimFields* anim = ANIM_fields(object)) ANIM_selectfields(anim, &object->flags, sequence);
}

void ANIM_loadsequence(ObjRecord* object, int32_t id) { ANIM_loadsequencefields(ANIM_fields(object), id); }

void ANIM_advance(ObjRecord* object, int32_t ticks) {
    if (AnimFields* anim = ANIM_fields(object)) ANIM_advancefields(anim, &object->flags, ticks);
}

void ANIM_advancepending(ObjRecord* object) {
    AnimFields* anim = ANIM_fields(object);
    if (!anim) return;
    int32_t elapsed = anim->elapsed;
    // Cleared first because the advance adds the same ticks back.
    anim->elapsed = 0;
    ANIM_advancefields(anim, &object->flags, elapsed);
}

void ANIM_advancelist(ObjList* list, int32_t ticks) {
    if (!list) return;
    for (ObjRecord* object = list->first; object;) {
        ObjRecord* next = object->next;
        ANIM_advance(object, ticks);
        object = next;
    }
}
