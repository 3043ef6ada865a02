// What drawing costs in a real match: the game binary plays the seed-7 demo match headless, once
// drawing nothing and once drawing every frame, each run its own child process. The drawing cost of
// one frame is the difference of the two runs' processor times (user + system, all threads: the
// drawing happens on the game thread, so it is time on one core) over the frames drawn; the wall
// times give the same figure on an idle machine. The drawn run's peak resident memory is reported.
//
// Argument 0 draws the whole match and writes no picture (the selected frame lies past its end);
// its frame count is the verbose run's ticks over two, the display showing a frame every two ticks
// (the few frames of the start-up sequence are not counted). Argument N draws frames 0..N only, then
// plays on without drawing; as a frame must be selected to draw up to it, frame N is written, and the
// baseline is then a run that draws and writes frame 0 alone, so the picture's cost cancels out and
// the cost is that of frames 1..N.
//
// For steadier figures on a shared machine pin it: taskset -c 3 build/bench/tolvar_bench
// --benchmark_filter=BM_DrawnMatch/1800 (the children inherit the pinning).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Past the end of any match: a selection of it draws the whole match and writes nothing.
constexpr const char* PASTTHEEND = "4000000000";

struct Run {
    bool ok = false;
    double cpu = 0;        // user + system seconds
    double wall = 0;       // seconds
    long peakkb = 0;       // ru_maxrss
    unsigned long ticks = 0;
};

// One demo run with the extra arguments; its standard output goes to a pipe and is read for the tick count.
Run playdemo(const std::vector<std::string>& extra) {
    std::vector<std::string> words = {std::string(TOLVAR_BUILD_DIR) + "/tolvar", "--headless", "--demo", "--verbose",
                                      "--seed", "7", "--data", std::string(TOLVAR_BUILD_DIR) + "/data"};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    Run run;
    int channel[2];
    if (pipe(channel) != 0) return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return run;
    }
    if (child == 0) {
        // The verbose lines come on standard output, with the box score; standard error is not wanted.
        dup2(channel[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        close(channel[0]);
        close(channel[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(channel[1]);
    if (FILE* lines = fdopen(channel[0], "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, lines)) std::sscanf(line, "run: main loop ran %lu ticks", &run.ticks);
        std::fclose(lines);
    } else {
        close(channel[0]);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakkb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.ticks > 0;
    return run;
}

void BM_DrawnMatch(benchmark::State& state) {
    const long lastframe = long(state.range(0));
    const bool whole = lastframe == 0;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tolvar-drawnmatch-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<std::string> drawn = {"--frames", dir.string(), "--frame-select",
                                            whole ? PASTTHEEND : std::to_string(lastframe)};
    const std::vector<std::string> firstonly = {"--frames", dir.string(), "--frame-select", "0"};

    double plaincpu = 0, plainwall = 0, basecpu = 0, basewall = 0, drawncpu = 0, drawnwall = 0, frames = 0;
    long peakkb = 0;
    for (auto _ : state) {
        const Run plain = playdemo({});
        const Run base = whole ? plain : playdemo(firstonly);
        const Run run = playdemo(drawn);
        if (!plain.ok || !base.ok || !run.ok) {
            state.SkipWithError("the demo match did not end normally");
            break;
        }
        if (plain.ticks != run.ticks) {
            state.SkipWithError("drawing changed the length of the match");
            break;
        }
        plaincpu += plain.cpu;
        plainwall += plain.wall;
        basecpu += base.cpu;
        basewall += base.wall;
        drawncpu += run.cpu;
        drawnwall += run.wall;
        frames += whole ? double(run.ticks / 2) : double(lastframe);
        peakkb = std::max(peakkb, run.peakkb);
    }
    std::filesystem::remove_all(dir);
    const double iterations = double(state.iterations());
    if (iterations > 0 && frames > 0) {
        state.counters["msperframe"] = (drawncpu - basecpu) / frames * 1000.0;
        state.counters["wallmsperframe"] = (drawnwall - basewall) / frames * 1000.0;
        state.counters["framesdrawn"] = frames / iterations;
        state.counters["peakMB"] = double(peakkb) / 1024.0;
        state.counters["plaincpuseconds"] = plaincpu / iterations;
        state.counters["plainwallseconds"] = plainwall / iterations;
    }
}
// A bounded part (30 s of the match's display) for a quick check, and the whole match.
BENCHMARK(BM_DrawnMatch)->Arg(1800)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(BM_DrawnMatch)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
