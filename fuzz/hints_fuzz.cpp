// Arbitrary "hintlib.dat" entries through the hint tables: both entries loaded for each side, then
// every hint of both sets requested until its sequence is used up, for each controller's button
// names, with and without simple mode and receiver icons. Input: byte 0 the controller kind (low 2
// bits) and the two switches (bits 2 and 3), bytes 1-2 the defence entry's size, then the defence
// entry and the offence entry; each is copied into a block of its exact size.
#include "engine/memory.h"
#include "engine/texttables.h"
#include "frontend/usersettings.h"
#include "match/state.h"
#include "presentation/hints.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

uint8_t kindbyte;
uint8_t controlstate() { return (kindbyte & 4) ? 1 : 0; }
const char* const* names()
{
    static const char* list[10];
    static const uint8_t types[4][2] = {{4, 0}, {0, 0}, {0, 1}, {0, 2}};
    const uint8_t* t = types[kindbyte & 3];
    for (int i = 0; i < 10; i++)
        list[i] = HINT_buttonname(t[0], t[1], i);
    return list;
}
uint32_t closenow() { return HINT_BUTTONCLOSE; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const MemStartup startup = {0, 8u << 20, 256, 8};
    MEM_init(&startup);
    TEXT_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 0x40000)
        return 0;
    kindbyte = data[0];
    size_t first = size_t(data[1]) | size_t(data[2]) << 8;
    size_t rest = size - 3;
    if (first > rest)
        first = rest;
    std::unique_ptr<uint8_t[]> defence(new uint8_t[first ? first : 1]);
    std::unique_ptr<uint8_t[]> offence(new uint8_t[rest - first ? rest - first : 1]);
    if (first)
        std::memcpy(defence.get(), data + 3, first);
    if (rest - first)
        std::memcpy(offence.get(), data + 3 + first, rest - first);

    hintservices = HintServices{closenow, nullptr, controlstate, names, nullptr};
    usersettings[USET_TUTORIAL] = 1;
    gamestate.receivericonstate = (kindbyte & 8) ? 1 : 0;
    HINT_usetables(defence.get(), uint32_t(first), offence.get(), uint32_t(rest - first));
    HINT_load();
    for (uint32_t side : {0x4u, 0x2u}) {
        PlayFlags = side;
        HINT_loadtext(side == 0x2 ? 1 : 0);
        for (int32_t n = 0; n < HINT_COUNT; n++)
            // A sequence is at most the table's length; a bound keeps a bad table from running long.
            for (int i = 0; i < 64; i++) {
                HINT_block(0);
                HINT_request(n);
                if (HINT_requested() == HINT_NONE)
                    break;
                if (HINT_next()) {
                    for (int16_t line = 0; line < HINT_linecount(); line++)
                        if (!HINT_line(line) || std::strlen(HINT_line(line)) > 127)
                            __builtin_trap();
                    if (HINT_linecount() > HINT_MAXLINES)
                        __builtin_trap();
                }
                HINT_close();
            }
    }
    HINT_free();
    HINT_usetables(nullptr, 0, nullptr, 0);
    PlayFlags = 0;
    return 0;
}
