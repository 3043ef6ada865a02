// Arbitrary bytes as the skeleton of an animation file and one of its frames (u16 length of the tree
// record, the tree record, then the frame): the file is put together around them and taken into a
// slot, and a figure showing the frame is asked for every joint, plain and with the lockstep rule.
#include "engine/animstate.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/skeleton.h"
#include "scene/playermodels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

static ObjList* list;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 16u << 20, 512, 8};
    MEM_init(&startup);
    static ObjTypeTable types{};
    types.objectpoolsize = 2;
    types.listpoolsize = 2;
    types.rows[7] = {1, PLAYERMODEL_DATASIZE, createmodel, freemodel, nullptr, nullptr};
    list = OBJ_init(&types);
    return 0;
}

static void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
static void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 8192) return 0;
    const uint32_t treelength = std::min<uint32_t>(data[0] | data[1] << 8, uint32_t(size - 2));
    // Header, one pose offset, an empty transition table, one script showing pose 0, the header
    // record (first word, then the tree bytes) and the frame.
    std::vector<uint8_t> file;
    put32(file, 0);
    put16(file, 1);
    put16(file, 0);
    put32(file, 24);   // transitions
    put32(file, 28);   // scripts
    put32(file, 0);    // header record: below
    put32(file, 0);    // pose 0: below
    put32(file, 0);    // no transitions
    put32(file, 1);
    put32(file, 36);
    file.push_back(32);
    file.push_back(0);
    put16(file, 0);
    put16(file, ANIMST_command(ANIMOP_END));
    while (file.size() % 4) file.push_back(0);
    const uint32_t header = uint32_t(file.size());
    put16(file, 7);
    file.insert(file.end(), data + 2, data + 2 + treelength);
    while (file.size() % 4) file.push_back(0);
    const uint32_t pose = uint32_t(file.size());
    file.insert(file.end(), data + 2 + treelength, data + size);
    std::memcpy(file.data() + 16, &header, 4);
    std::memcpy(file.data() + 20, &pose, 4);
    if (!ANIMST_initslots(1, 0, nullptr, nullptr)) return 0;
    const uint16_t lengths[1] = {8};
    ANIMST_settables(1, lengths);
    auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(file.size())));
    std::memcpy(buffer, file.data(), file.size());
    ANIMST_adopt(0, buffer, uint32_t(file.size()));
    ObjRecord* object = OBJ_create(list, 7, nullptr);
    if (object) {
        AnimTrack& track = ANIMST_of(object)->primary;
        track.frameslot = track.prevslot = 0;
        track.frame = track.prevframe = 0;
        for (int32_t joint = -3; joint <= 28; ++joint) {
            int32_t position[3], angles[3];
            findjoint(object, joint, position, angles, true);
            findjoint(object, joint, position, angles, false);
        }
        int32_t root[3];
        getposeroot(object, true, root);
        OBJ_destroy(list, object);
    }
    ANIMST_freeslots();
    return 0;
}
