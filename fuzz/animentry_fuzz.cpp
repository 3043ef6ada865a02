// Arbitrary bytes as an animation file: the reader's check, and for a file it accepts every script
// played through every event with the blends it names, so that each offset and word read is tried.
#include "engine/animstate.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Takes the first candidate, or -1 when there is none, so the choice depends on the file alone.
static int32_t pickfirst(const AnimCandidates* candidates, void*) { return candidates->count ? 0 : -1; }
static AnimHandler routines[64];
static const AnimHandlerTable handlers[1] = {{64, routines}};
static ObjList* list;

// Runs once before the inputs. The heap and the object list made here serve all of them, while the
// slots are set up and freed for each input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 256, 8};
    MEM_init(&startup);
    RAND_fixseed(true, 5);
    RAND_init(2);
    static ObjTypeTable types{};
    types.objectpoolsize = 2;
    types.listpoolsize = 2;
    // The type has no create routine, so the target writes the scale into each object's data
    // itself.
    types.rows[7] = {1, 443, nullptr, nullptr, nullptr, nullptr};
    list = OBJ_init(&types);
    for (AnimHandler& routine : routines) routine = pickfirst;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    if (!ANIMST_initslots(1, 0, nullptr, handlers)) return 0;
    const uint16_t lengths[1] = {64};
    ANIMST_settables(1, lengths);
    // The block has the input's exact length, with 1 byte for an empty input.
    auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, length ? length : 1));
    if (length) std::memcpy(buffer, data, length);
    const bool valid = ANIMFILE_check(buffer, length);
    const uint32_t slot = ANIMST_adopt(0, buffer, length);
    // Adopting the file must give slot 0 exactly when the check accepts it; a disagreement either
    // way stops the run.
    if ((slot == 0) != valid) __builtin_trap();
    if (valid) {
        ObjRecord* object = OBJ_create(list, 7, nullptr);
        const uint32_t one = ANIMST_SCALEONE;
        std::memcpy(static_cast<uint8_t*>(object->data) + PLAYERMODEL_SCALEOFFSET, &one, 4);
        const uint32_t scripts = ANIMFILE_scriptcount(buffer, length);
        // At most 16 scripts are played, which bounds the time a file naming very many can take.
        for (uint32_t n = 0; n < scripts && n < 16; ++n) {
            ANIMST_reset(object);
            ANIMST_apply(object, 0, 0, n);
            // Each event is followed by six advances of 64, 384 in all, and then by a new scale,
            // from 0 for event 0 up to 0x1C000 for event 7.
            for (uint16_t event = 0; event < 8; ++event) {
                ANIMST_step(object, event, nullptr);
                for (int tick = 0; tick < 6; ++tick) ANIMST_advance(object, 64);
                ANIMST_scale(object, static_cast<int32_t>(event) * 0x4000);
            }
            ANIMST_scriptlength(ANIMST_script(0, n));
            // A missing entry is accepted only when the low 16 bits of the frame lie outside the
            // poses. With 5 poses, frame 4 without an entry traps and frame 5 does not.
            if (ANIMST_entry(ANIMST_frame(ANIMST_of(object))) == nullptr &&
                (ANIMST_frame(ANIMST_of(object)) & 0xFFFF) < ANIMFILE_posecount(buffer, length))
                __builtin_trap();
            ANIMST_header(ANIMST_of(object));
            ANIMST_blendweight(ANIMST_of(object));
        }
        OBJ_destroy(list, object);
    }
    ANIMST_freeslots();
    return 0;
}
