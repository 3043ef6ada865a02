// Arbitrary bytes as a whole "league.dat": the schedule is read or refused, never read in part;
// a read one names only league slots, each at most once a week, with kick-off slots 0-15. The
// prospect entries are read or refused the same way; read ones build every class's records (seed
// words from the input's last bytes) with names of at most 12 characters and known positions.
#include "modes/draft.h"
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
    static ProspectData prospects;
    const char* why = nullptr;
    if (LDAT_parseprospectsfile(file.get(), uint32_t(size), prospects, &why)) {
        uint32_t seed = size >= 4 ? uint32_t(data[size - 1]) << 24 | data[size - 2] << 16 | data[size - 3] << 8 | data[size - 4] : 0;
        for (int s = 1; s <= 29; s++)
            for (int g = 0; g < 200; g += 13) {
                PlayerEntry p;
                DRAFT_buildprospect(prospects, seed * uint32_t(s) ^ uint32_t(s) << 23, DRAFT_prospectid(s, g), p, 5);
                if (std::memchr(p.name, 0, sizeof p.name) == nullptr || PLAYER_poscode(p) >= 23 || p.jersey < 1 ||
                    p.jersey > 99)
                    __builtin_trap();
            }
    } else if (!why) {
        __builtin_trap();
    }
    FixedSchedule schedule;
    why = nullptr;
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
