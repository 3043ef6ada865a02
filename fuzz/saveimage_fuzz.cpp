// Feeds arbitrary bytes as a save image to the checks of a read file, then walks and reads every
// block of what was taken in. Nothing touches the disk.
#include "engine/memory.h"
#include "engine/savestore.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

// A tiny layout lets short inputs reach every check and walk; the standard layouts need inputs of
// their whole image size (run with -max_len above 22187 to reach the settings layout).
static const SaveLayoutRow tinyrows[] = {{"VERS", 6}, {"CODE", 24}, {"ONE_", 1}};
static const SaveLayout tinylayout = {0, std::size(tinyrows), nullptr, nullptr, tinyrows};
static const SaveLayout* const layouts[] = {&tinylayout, &savelayout_customteam, &savelayout_settings};
static const uint32_t readflags[] = {0, SAVEREAD_ANYSIGNATURE, SAVEREAD_STORESUM | SAVEREAD_ANYSIGNATURE,
                                     SAVEREAD_NOCHECKS, SAVEREAD_FREEONERROR};

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 256, 8};
    MEM_init(&startup);
    const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
    SAVE_init(record);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint32_t length = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);

    // The walk on the raw bytes, whatever their sizes say.
    for (const char* tag : {"VERS", "CTEM", "FREE", "none"}) SAVE_lookup(data, length, tag);

    // The first byte picks the layout and the check flags; the rest is the image.
    if (length == 0) return 0;
    const SaveLayout* layout = layouts[data[0] % std::size(layouts)];
    uint32_t flags = readflags[(data[0] / std::size(layouts)) % std::size(readflags)];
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
