// Arbitrary bytes as a whole "league.dat": the schedule is read or refused, never read in part;
// a read one names only league slots, each at most once a week, with kick-off slots 0-15.
#include "modes/leaguedata.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000)
        return 0;
    std::unique_ptr<uint8_t[]> file(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(file.get(), data, size);
    FixedSchedule schedule;
    const char* why = nullptr;
    if (!LDAT_parsefile(file.get(), uint32_t(size), schedule, &why)) {
        if (!why)
            __builtin_trap();
        return 0;
    }
    for (const auto& week : schedule.games) {
        bool seen[31] = {};
        for (const FixedGame& game : week) {
            if (game.home == 255 && game.visitors == 255)
                continue;
            if (game.home > 30 || game.visitors > 30 || game.slot > 15 || seen[game.home] || seen[game.visitors])
                __builtin_trap();
            seen[game.home] = seen[game.visitors] = true;
        }
    }
    return 0;
}
