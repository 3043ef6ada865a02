// Arbitrary "SITU" items (the 27-byte situation record and a spare byte) through the save file's
// situation hook, which stores the record and sets the match up from it. A refused record leaves
// the default: whatever is stored afterwards passes the checks, and an item that passes them is
// stored as it is.
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/memory.h"
#include "engine/archive.h"
#include "frontend/frontend.h"
#include "league/savefiles.h"
#include "modes/situation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const MemStartup startup = {0, 4u << 20, 256, 8};
    MEM_init(&startup);
    FILE_init(0, 0);
    DEV_init(30, 1, 12, 12);
    ARC_init(8);
    SITU_connect();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < SITUATION_RECORDSIZE || size > SITUATION_ITEMSIZE)
        return 0;
    uint8_t item[SITUATION_ITEMSIZE] = {};
    std::memcpy(item, data, size);
    setupquarterlength = 300;
    SITU_setdefault();
    SaveFileHooks.situationsetup(item);
    const SituationRec& stored = SITU_get();
    if (!SITU_validate(stored, 0, nullptr))
        __builtin_trap();
    SituationRec given;
    std::memcpy(&given, item, sizeof given);
    if (SITU_validate(given, 0, nullptr) && std::memcmp(&given, &stored, sizeof given) != 0)
        __builtin_trap();
    if (EntryModeWord != ENTRYMODE_SITUATION || setupquarterlength != stored.periodlength)
        __builtin_trap();
    uint8_t back[SITUATION_ITEMSIZE];
    SaveFileHooks.situationget(back);
    if (std::memcmp(back, &stored, SITUATION_RECORDSIZE) != 0 || back[SITUATION_RECORDSIZE] != 0)
        __builtin_trap();
    return 0;
}
