// Feeds arbitrary bytes as a save image to the checks of a read file, then walks and reads every
// block of what was taken in. Nothing touches the disk.
#include "engine/memory.h"
#include "engine/savestore.h"
#include "saveimage_input.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 256, 8};
    MEM_init(&startup);
    SAVE_init(FUZZSAVE_startup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t length = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);

    // The walk on the raw bytes, whatever their sizes say.
    for (const char* tag : {"VERS", "CTEM", "FREE", "none"}) SAVE_lookup(data, length, tag);

    if (length == 0) return 0;
    const SaveLayout* layout = FUZZSAVE_layout(data[0]);
    uint32_t flags = FUZZSAVE_flags(data[0]);
    int slot = SAVE_format(layout);
    if (slot < 0) return 0;
    if (SAVE_readbuffer(layout, data + 1, length - 1, slot, flags) == 0 || SAVE_image(slot)) {
        std::vector<uint8_t> record;
        for (uint32_t i = 0; i < layout->count; i++) {
            const SaveLayoutRow& row = layout->rows[i];
            record.assign(row.datasize, 0);
            SAVE_readblock(record.data(), slot, row.tag);
            SAVE_findchunk(row.tag, slot);
            SAVE_touchblock(slot, row.tag);
            SAVE_writeblock(record.data(), slot, row.tag);
        }
        SAVE_findchunk("FREE", slot);
        SAVE_readblock(nullptr, slot, "none");
    }
    SAVE_free(slot);
    return 0;
}
