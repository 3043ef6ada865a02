// A whole headless demo match per iteration: the game binary the build wrote plays a seeded
// computer-against-computer match on its driven clock. Reports the wall time and the ratio of the
// match's own time (its ticks, 60 a second) to it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The tick count the verbose run reports at its end, 0 when the run failed.
unsigned long playmatch(unsigned seed) {
    std::string command = std::string(TOLVAR_BUILD_DIR) + "/tolvar --headless --demo --verbose --seed " +
                          std::to_string(seed) + " --data " + TOLVAR_BUILD_DIR + "/data 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    unsigned long ticks = 0;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) std::sscanf(line, "run: main loop ran %lu ticks", &ticks);
    return pclose(pipe) == 0 ? ticks : 0;
}

void BM_DemoMatch(benchmark::State& state) {
    unsigned seed = 1;
    double matchseconds = 0, wallseconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        unsigned long ticks = playmatch(seed++);
        wallseconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ticks == 0) {
            state.SkipWithError("the demo match did not end normally");
            break;
        }
        matchseconds += double(ticks) / 60.0;
    }
    if (wallseconds > 0) state.counters["realtimeratio"] = matchseconds / wallseconds;
    state.counters["matchminutes"] = benchmark::Counter(matchseconds / 60.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DemoMatch)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
