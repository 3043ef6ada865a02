// One whole franchise off-season per iteration, every team computer-run, over the builder's roster
// file: the season's end, then phases 8 to 19 as the hub and phase screens drive them (re-signing,
// trades, free agency one day at a time until its window closes, the draft's 124 picks and their
// signing) and the new season with its generated schedule.
// Target: under 1 s an iteration on one core. A second benchmark runs a whole franchise year: the
// season played week by week to its final, then the same off-season; target under 1.5 s.
#include "leaguebench.h"

#include "modes/franchise.h"
#include "modes/franchisephases.h"
#include "modes/modes.h"
#include "modes/news.h"
#include "modes/seasondriver.h"
#include "modes/seasonrec.h"
#include "modes/seasonweek.h"

static void BM_Offseason(benchmark::State& state)
{
    if (!BENCH_startleague(state))
        return;
    int64_t phases = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FRANDRV_start(nullptr, 0);
        FRANDRV_beginseason();
        NEWS_create(320);
        state.ResumeTiming();
        FRAN_endseason();
        while (FRAN_phase() >= FRANPHASE_PROGRESSION && FRAN_phase() < FRANPHASE_DEPTHCHART) {
            FRANDRV_phasework();
            FRAN_advancephase();
            phases++;
        }
        FRAN_newseason();
        state.PauseTiming();
        NEWS_free();
        FRANDRV_stop();
        state.ResumeTiming();
    }
    state.counters["phases"] = benchmark::Counter(double(phases), benchmark::Counter::kIsRate);
    BENCH_stopleague();
}
BENCHMARK(BM_Offseason)->Unit(benchmark::kMillisecond);

static void BM_FranchiseYear(benchmark::State& state)
{
    if (!BENCH_startleague(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        FRANDRV_start(nullptr, 0);
        state.ResumeTiming();
        FRANDRV_beginseason();
        NEWS_create(320);
        SEASDRV_runto(WEEK_FINAL);
        SEASDRV_week();
        FRAN_endseason();
        while (FRAN_phase() >= FRANPHASE_PROGRESSION && FRAN_phase() < FRANPHASE_DEPTHCHART) {
            FRANDRV_phasework();
            FRAN_advancephase();
        }
        FRAN_newseason();
        state.PauseTiming();
        NEWS_free();
        FRANDRV_stop();
        SEAS_flushplayers();
        state.ResumeTiming();
    }
    BENCH_stopleague();
}
BENCHMARK(BM_FranchiseYear)->Unit(benchmark::kMillisecond);
