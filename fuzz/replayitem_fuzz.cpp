// Arbitrary bytes as a saved replay item ("IRSV", zero-filled to its full size): checked, described
// and loaded from the replay slot with no match running. An item the checks accept has a playable
// buffer; descriptions stay terminated inside their buffer whatever the abbreviations hold.
#include "engine/memory.h"
#include "engine/savestore.h"
#include "presentation/replay.h"
#include "presentation/replayfile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const MemStartup startup = {0, 8u << 20, 1024, 8};
    MEM_init(&startup);
    const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
    SAVE_init(record);
    SAVE_replayslot = SAVE_format(&savelayout_replay);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<uint8_t[]> item(new uint8_t[REPLAYITEM_SIZE]());
    std::memcpy(item.get(), data, std::min<size_t>(size, REPLAYITEM_SIZE));
    if (REPLAY_checkitem(item.get(), nullptr) && !replay_valid(item.get() + REPLAYITEM_BUFFER))
        __builtin_trap();
    char line[40];
    std::memset(line, 'Q', sizeof line);
    REPLAY_describeitem(item.get(), 12, 31, line, 32);
    if (std::memchr(line, 0, 32) == nullptr || line[32] != 'Q')
        __builtin_trap();
    if (SAVE_replayslot >= 0 && SAVE_writeblock(item.get(), SAVE_replayslot, "IRSV")) {
        const char* described = nullptr;
        REPLAY_describe(7, 7, &described, 0);
        if (!described || std::strlen(described) > 63)
            __builtin_trap();
        // No match is running: nothing is shown.
        if (REPLAY_loadfile())
            __builtin_trap();
    }
    return 0;
}
