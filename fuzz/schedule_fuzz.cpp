// The schedule generator on arbitrary leagues: year index, a stream-1 seed, then each slot's
// conference, division and division place. It must end with either a schedule of 16 games and one
// bye a team or the weeks it was given untouched.
#include "engine/memory.h"
#include "engine/random.h"
#include "league/stadiums.h"
#include "modes/schedule.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 4u << 20, 1024, 8};
    MEM_init(&startup);
    RAND_fixseed(true, 3);
    RAND_init(2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 + 3 * SCHD_TEAMS) return 0;
    const int year = data[0];
    RandStreams[1] = uint32_t(data[1] | data[2] << 8 | data[3] << 16 | uint32_t(data[4]) << 24);
    SchdLeague league;
    std::memcpy(league.conference, data + 5, SCHD_TEAMS);
    std::memcpy(league.division, data + 5 + SCHD_TEAMS, SCHD_TEAMS);
    std::memcpy(league.place, data + 5 + 2 * SCHD_TEAMS, SCHD_TEAMS);
    static ScheduleEntry weeks[SCHD_WEEKS][16];
    std::memset(weeks, 0xEE, sizeof weeks);
    const char* why = nullptr;
    if (!SCHD_build(league, year, weeks, &why, nullptr)) {
        if (!why) std::abort();
        for (const auto& week : weeks)
            for (const ScheduleEntry& e : week)
                if (e.team1 != 0xEE || e.status != 0xEE) std::abort();
        return 0;
    }
    int games[SCHD_TEAMS] = {};
    for (const auto& week : weeks) {
        bool seen[SCHD_TEAMS] = {};
        for (const ScheduleEntry& e : week) {
            if (e.team1 == 255) continue;
            if (e.team1 >= SCHD_TEAMS || e.team2 >= SCHD_TEAMS || seen[e.team1] || seen[e.team2]) std::abort();
            seen[e.team1] = seen[e.team2] = true;
            games[e.team1]++;
            games[e.team2]++;
        }
    }
    for (int g : games)
        if (g != 16) std::abort();
    return 0;
}
