// What the match's sound costs: whole headless demo matches with --nosound and with sound to the
// virtual device's null sink (no WAV file), the same seeds. Reports the CPU seconds the game process
// used per match (user and system, from the children's resource usage), so the difference is the
// sound's share whatever else the machine runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

namespace {

double childcpu() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Plays one match; false when it did not end normally.
bool playmatch(unsigned seed, bool sound) {
    const std::string command = std::string(TOLVAR_BUILD_DIR) + "/tolvar --headless --demo --seed " + std::to_string(seed) +
                                (sound ? "" : " --nosound") + " --data " + TOLVAR_BUILD_DIR + "/data >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

void demomatch(benchmark::State& state, bool sound) {
    unsigned seed = 1;
    double cpu = 0;
    int64_t matches = 0;
    for (auto _ : state) {
        const double before = childcpu();
        if (!playmatch(seed++, sound)) {
            state.SkipWithError("the demo match did not end normally");
            break;
        }
        cpu += childcpu() - before;
        ++matches;
    }
    if (matches) state.counters["cpuseconds"] = cpu / double(matches);
}

void BM_DemoMatchNoSound(benchmark::State& state) { demomatch(state, false); }
void BM_DemoMatchSound(benchmark::State& state) { demomatch(state, true); }
BENCHMARK(BM_DemoMatchNoSound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DemoMatchSound)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
