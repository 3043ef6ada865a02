// Filling the records of all 1,833 league players for a franchise in its sixth season, with their
// contracts, experience, age and development applied, per iteration, over the builder's roster file
// and "league.dat" (beside the program). Counter: records per second. Target: under 5 ms an
// iteration on one core.
#include "leaguebench.h"

#include "league/playerindex.h"
#include "modes/contracts.h"
#include "modes/franchise.h"
#include "modes/seasondriver.h"

static void BM_FranchiseRecords(benchmark::State& state)
{
    if (!BENCH_startleague(state))
        return;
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
    BENCH_stopleague();
}
BENCHMARK(BM_FranchiseRecords)->Unit(benchmark::kMillisecond);
