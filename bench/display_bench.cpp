// The on-screen display's per-step work: a play result turned into the message box's lines (the
// template filled and wrapped at 180 pixels in the builder's menu font), and the overlay refresh
// of a step in which only the game clock changed.
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/memory.h"
#include "match/state.h"
#include "presentation/display.h"
#include "presentation/results.h"
#include "render/textslots.h"

#include "benchstart.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ResultLines(benchmark::State& state) {
    if (!BENCH_startfonts(state)) return;
    const char* args[6] = {"M.LONGNAMEVAL", "44", "A GAIN OF 23 YARDS", "T.RETURNERSON", "OUT OF BOUNDS", "TOUCHDOWN! "};
    char lines[8][128];
    for (auto _ : state) {
        int32_t count = DISP_formatlines("~FA PUNT OF ~B YARDS BY ~A, RETURNED BY ~D FOR ~C.", args, 6, 180, lines, 8);
        benchmark::DoNotOptimize(count);
    }
    BENCH_stopfonts();
}
BENCHMARK(BM_ResultLines);

void BM_OverlayRefresh(benchmark::State& state) {
    gamestate.gamephase = 2;
    gamestate.down = 2;
    gamestate.playclock = 20;
    DISP_reset(0);
    DISP_refreshoverlay();
    int16_t seconds = 900;
    for (auto _ : state) {
        gamestate.secondsleft = seconds = int16_t(seconds > 0 ? seconds - 1 : 900);
        DISP_refreshoverlay();
        benchmark::DoNotOptimize(DISP_overlayrewrites());
    }
}
BENCHMARK(BM_OverlayRefresh);

}  // namespace
