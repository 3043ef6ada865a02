// One generated schedule per iteration, the year index running over 1..29, on the built league's
// alignment (places in slot order). Counters: the mean and the worst time of one schedule.
// Measured (RelWithDebInfo, pinned with taskset to one core of the shared machine, 290 schedules):
// mean 3.6 ms, worst 17 ms; the target is under 0.1 s on average.
#include "benchstart.h"

#include "engine/random.h"
#include "league/gameteams.h"
#include "league/stadiums.h"
#include "modes/schedule.h"

#include <algorithm>
#include <chrono>

static void BM_GenerateSchedule(benchmark::State& state)
{
    BENCH_startarena(1u << 20, 64);
    RAND_fixseed(true, 7);
    RAND_init(2);
    SchdLeague league{};
    int next[6] = {};
    for (int t = 0; t < SCHD_TEAMS; t++) {
        league.conference[t] = LEAGUE_slotconference(t);
        league.division[t] = LEAGUE_slotdivision(t);
        league.place[t] = uint8_t(++next[league.conference[t] * 3 + league.division[t]]);
    }
    static ScheduleEntry weeks[SCHD_WEEKS][16];
    int year = 0;
    double worst = 0, total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!SCHD_build(league, year % SCHD_MAXYEAR + 1, weeks, nullptr, nullptr)) {
            state.SkipWithError("no schedule");
            break;
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, seconds);
        total += seconds;
        year++;
    }
    state.counters["meanms"] = year ? total * 1000 / year : 0;
    state.counters["worstms"] = worst * 1000;
    RAND_shutdown();
}
BENCHMARK(BM_GenerateSchedule)->Unit(benchmark::kMillisecond)->Iterations(290);
