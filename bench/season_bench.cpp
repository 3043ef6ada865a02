// One whole kind-2 season per iteration: every game of the fixed schedule and the play-offs
// simulated, week 0 to the champion, over the builder's roster file and "league.dat" (beside the
// program). Counters: seasons and games per second, and the arena's used bytes after the first and
// after the last season's players were flushed (ten seasons are played: the two must agree).
#include "leaguebench.h"

#include "engine/memory.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"

static void BM_WholeSeason(benchmark::State& state)
{
    if (!BENCH_startleague(state))
        return;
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
    BENCH_stopleague();
}
BENCHMARK(BM_WholeSeason)->Unit(benchmark::kMillisecond)->Iterations(10);
