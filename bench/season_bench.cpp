// One whole kind-2 season per iteration: every game of the fixed schedule and the play-offs
// simulated, week 0 to the champion, over the builder's roster file and "league.dat" (beside the
// program). Counters: seasons and games per second, and the arena's used bytes after the first and
// after the last season's players were flushed (ten seasons are played: the two must agree).
#include "benchstart.h"

#include "engine/memory.h"
#include "engine/savestore.h"
#include "league/rosterdb.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"

#include <string>

static void BM_WholeSeason(benchmark::State& state)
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
    int64_t games = 0;
    int64_t played = 0;
    uint32_t firstused = 0, lastused = 0;
    for (auto _ : state) {
        SEASDRV_start(2);
        SEASDRV_runto(WEEK_FINAL);
        SEASDRV_week();
        for (const auto& week : SeasonRecord.schedule)
            for (const ScheduleEntry& e : week)
                games += e.team1 != SLOT_NONE && GAME_status(e) == GAME_COUNTED;
        SEAS_flushplayers();
        uint32_t used = MEM_stats().usedbytes;
        if (played++ == 0)
            firstused = used;
        lastused = used;
    }
    state.counters["games"] = benchmark::Counter(double(games), benchmark::Counter::kIsRate);
    state.counters["arenafirst"] = double(firstused);
    state.counters["arenalast"] = double(lastused);
    if (lastused != firstused)
        state.SkipWithError("the arena holds more after the last season than after the first");
    state.counters["seasons"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    ROST_close();
    RAND_shutdown();
    RAND_fixseed(false, 0);
    SAVE_shutdown();
    ARC_shutdown();
    DEV_shutdown();
    FILE_shutdown();
    MEM_shutdown();
}
BENCHMARK(BM_WholeSeason)->Unit(benchmark::kMillisecond)->Iterations(10);
