// Arbitrary "CODE" items of the settings slot through the code sets, the in-force question and the
// unlock notices. Input: the 24-byte item, then the profile's bonus count byte and up to 40 bytes of
// its stored challenge levels. Every notice box is closed with OK as it opens; a code outside 0..81
// never counts as unlocked or in force, and a check shows at most one box per code.
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "engine/savestore.h"
#include "engine/texttables.h"
#include "league/profiles.h"
#include "modes/codenotices.h"
#include "modes/codes.h"
#include "ui/msgbox.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifndef TOLVAR_CODESDISC
#define TOLVAR_CODESDISC "codesdisc"
#endif

namespace {
int user = -1;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const MemStartup startup = {0, 16u << 20, 1024, 8};
    MEM_init(&startup);
    const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
    SAVE_init(record);
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    // The text library's archive, from a disc folder that holds the builder's "textlib.dat".
    launchoptions.data = TOLVAR_CODESDISC;
    FILE_init(0, 0);
    DEV_init(30, 1, 12, 12);
    ARC_init(32);
    TEXT_init();
    PROF_init();
    user = PROF_create();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < CODE_ITEMSIZE || user < 0 || SAVE_settingsslot < 0)
        return 0;
    uint8_t item[CODE_ITEMSIZE];
    std::memcpy(item, data, sizeof item);
    SAVE_writeblock(item, SAVE_settingsslot, "CODE");
    CODE_load();
    if (codesets.unlocked[2] >> (CODE_COUNT - 64) || codesets.active[2] >> (CODE_COUNT - 64))
        __builtin_trap();
    for (int n = -40; n < 140; n++)
        if ((n < 0 || n >= CODE_COUNT) && (CODE_isactive(n) || CODE_isunlocked(n)))
            __builtin_trap();

    UserProfile* profile = PROF_record(user);
    std::memset(profile->bytes + PROFO_BITS3, 0, 40);
    profile->bytes[PROFO_COUNT] = size > CODE_ITEMSIZE ? data[CODE_ITEMSIZE] : 0;
    if (size > CODE_ITEMSIZE + 1) {
        size_t levels = size - CODE_ITEMSIZE - 1;
        std::memcpy(profile->bytes + PROFO_BITS3, data + CODE_ITEMSIZE + 1, levels < 40 ? levels : 40);
    }
    CODE_checkunlocks();
    int boxes = 0;
    while (MSGBOX_isactive()) {
        if (++boxes > CODE_COUNT)
            __builtin_trap();
        MSGBOX_finish(0);
    }
    codesets = CodeSets{};
    return 0;
}
