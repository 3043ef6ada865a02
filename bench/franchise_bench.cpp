// Filling the records of all 1,833 league players for a franchise in its sixth season, with their
// contracts, experience, age and development applied, per iteration, over the builder's roster file
// and "league.dat" (beside the program). Counter: records per second. Target: under 5 ms an
// iteration on one core.
#include "benchstart.h"

#include "engine/savestore.h"
#include "league/playerindex.h"
#include "league/rosterdb.h"
#include "modes/contracts.h"
#include "modes/franchise.h"
#include "modes/seasondriver.h"

#include <string>

static void BM_FranchiseRecords(benchmark::State& state)
{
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
        return;
    }
    FRANDRV_start(nullptr, 0);
    FRAN_setseason(5);
    if (!ROST_isopen())
        ROST_open("ROSTDATA.DAT");
    PIDX_open();
    int64_t records = 0;
    uint32_t checksum = 0;
    for (auto _ : state) {
        for (uint16_t id = 0; id < LEAGUE_PLAYERS; id++) {
            PlayerEntry player = *ROST_player(id);
            FRAN_completerecord(id, player);
            checksum += player.ratings[RATING_AWARENESS];
        }
        records += LEAGUE_PLAYERS;
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["records"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    PIDX_close();
    FRANDRV_stop();
    ROST_close();
    RAND_shutdown();
    RAND_fixseed(false, 0);
    SAVE_shutdown();
    ARC_shutdown();
    DEV_shutdown();
    FILE_shutdown();
    MEM_shutdown();
}
BENCHMARK(BM_FranchiseRecords)->Unit(benchmark::kMillisecond);
