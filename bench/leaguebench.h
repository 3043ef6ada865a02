// The start-up the league benchmarks share: the arena, the file, device and archive layers, the
// settings and season save slots, and the builder's roster file (beside the program) open with the 31
// league teams in their slots and the random streams seeded.
#pragma once
#include "benchstart.h"

#include "engine/savestore.h"
#include "league/rosterdb.h"

#include <string>

// False, the benchmark skipped, without the roster file.
inline bool BENCH_startleague(benchmark::State& state) {
    BENCH_startarena(32u << 20, 4096);
    FILE_init(0, 0);
    DEV_init(30, 1, 12, 12);
    ARC_init(32);
    const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
    SAVE_init(record);
    SAVE_settingsslot = SAVE_format(&savelayout_settings);
    SAVE_seasonslot = SAVE_format(&savelayout_season);
    std::string folder = TOLVAR_BUILD_DIR;
    ROST_setdatafolder(folder.c_str());
    for (int slot = 0; slot < LEAGUE_SLOTS; slot++)
        TEAM_setleagueteam(slot, uint16_t(slot));
    ROST_setleaguecount(LEAGUE_SLOTS);
    RAND_fixseed(true, 7);
    RAND_init(2);
    if (!ROST_open("ROSTDATA.DAT")) {
        state.SkipWithError("no roster file");
        return false;
    }
    return true;
}

inline void BENCH_stopleague() {
    ROST_close();
    RAND_shutdown();
    RAND_fixseed(false, 0);
    SAVE_shutdown();
    ARC_shutdown();
    DEV_shutdown();
    FILE_shutdown();
    MEM_shutdown();
}
