// The full match frame with the field dressed: the game binary plays the seed-7 demo match twice per
// iteration, once drawing nothing and once drawing every frame up to frame LASTFRAME (goalposts,
// pylons, the sideline figures and props, the line markers and the players over the stadium), and
// the difference of the two wall times over the frames drawn is the time one frame takes. The
// render target for a match-like frame is 4 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int LASTFRAME = 1200;

// The wall time of one demo run in seconds, negative when it did not end normally.
double playdemo(const std::string& extra) {
    const std::string command = std::string(TOLVAR_BUILD_DIR) + "/tolvar --headless --demo --seed 7 --data " +
                                TOLVAR_BUILD_DIR + "/data " + extra + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

void BM_DressedMatchFrame(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tolvar-dressedframe-bench";
    std::filesystem::create_directories(dir);
    const std::string frames = "--frames " + dir.string() + " --frame-select " + std::to_string(LASTFRAME);
    double drawn = 0, plain = 0;
    for (auto _ : state) {
        const double without = playdemo("");
        const double with = playdemo(frames);
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", LASTFRAME);
        if (without < 0 || with < 0 || !std::filesystem::exists(dir / name)) {
            state.SkipWithError("the demo match did not end normally or wrote no frame");
            break;
        }
        plain += without;
        drawn += with;
    }
    std::filesystem::remove_all(dir);
    const double iterations = double(state.iterations());
    if (iterations > 0) {
        state.counters["msperframe"] = (drawn - plain) / iterations / (LASTFRAME + 1) * 1000.0;
        state.counters["matchseconds"] = plain / iterations;
    }
}
BENCHMARK(BM_DressedMatchFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
