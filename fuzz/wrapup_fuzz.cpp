// Arbitrary bytes as an animation file in a slot of the match's animation set: the wrap-up move
// table is built from whatever transitions of the tackle event it offers, and each move is measured
// on the scratch model, so that every script, slot and value byte the table reads is tried.
#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "match/wrapup.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

static int32_t pickfirst(const AnimCandidates* candidates, void*) { return candidates->count ? 0 : -1; }
static AnimHandler routines[ANIM_PLAYEREVENTS];
static const AnimHandlerTable handlers[1] = {{ANIM_PLAYEREVENTS, routines}};

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 256, 8};
    MEM_init(&startup);
    RAND_fixseed(true, 5);
    RAND_init(2);
    static ObjTypeTable types{};
    types.objectpoolsize = 2;
    types.listpoolsize = 2;
    types.rows[7] = {1, 443, nullptr, nullptr, nullptr, nullptr};
    OBJ_init(&types);
    for (AnimHandler& routine : routines) routine = pickfirst;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    const uint32_t length = static_cast<uint32_t>(size);
    if (!ANIMST_initslots(1, 0, nullptr, handlers)) return 0;
    const uint16_t lengths[1] = {ANIM_PLAYEREVENTS};
    ANIMST_settables(1, lengths);
    auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, length ? length : 1));
    if (length) std::memcpy(buffer, data, length);
    if (ANIMST_adopt(ANIMFILE_WRAPUP, buffer, length) == 0) {
        WRAP_init();
        WRAP_loadtable();
        if (wrapstate.count > WRAP_MAXMOVES) __builtin_trap();
        for (int i = 0; i < wrapstate.count; ++i) {
            const WrapMove& move = wrapstate.moves[i];
            if (move.slot != 0 || move.distancetolerance != move.distance / 2) __builtin_trap();
            WRAP_fits(move.angle1, move.angle2, move.distance, &move);
        }
        WRAP_free();
    }
    ANIMST_freeslots();
    return 0;
}
