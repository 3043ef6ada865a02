// The start-up the benchmarks share: the arena with the file, device and archive layers and the
// builder's menu font; the accelerator back end on the headless display; and a back end that only
// counts the triangles it is given, over a texture manager that keeps every page.
#pragma once
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/mathops.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "render/accelbackend.h"
#include "render/framecapture.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/rendermode.h"
#include "render/textslots.h"
#include "render/vram.h"

#include <benchmark/benchmark.h>

#include <cstdint>

inline void BENCH_startarena(uint32_t bytes, uint16_t descriptors) {
    static MemStartup startup{};
    startup = MemStartup{0, bytes, descriptors, 8};
    MEM_init(&startup);
}

// The arena, the file, device and archive layers and text slot 0 in the menu font of "fonts01.dat"
// (beside the program); false, the benchmark skipped, without it.
inline bool BENCH_startfonts(benchmark::State& state, uint32_t arena = 16u << 20, uint16_t descriptors = 4096) {
    BENCH_startarena(arena, descriptors);
    FILE_init(0, 0);
    DEV_init(30, 1, 12, 12);
    ARC_init(32);
    inittext("fonts01.dat", 180);
    if (alloctextslot(0) != 0) {
        state.SkipWithError("no fonts01.dat");
        return false;
    }
    return true;
}

inline void BENCH_stopfonts() {
    killtext();
    ARC_init(0);
    ARC_shutdown();
    DEV_shutdown();
    FILE_shutdown();
    MEM_shutdown();
}

// The accelerator back end at 640 x 480 with its flip; headless draws no pixels. False, the
// benchmark skipped, when there is no display.
inline bool BENCH_startdisplay(benchmark::State& state, bool headless) {
    PIX_initpalettes();
    renderkind = RENDERKIND_GLIDE;
    initpixformats(renderkind);
    GLIDE_load();
    if (!startrender(3) || !setrendermode(640, 480, 16)) {
        state.SkipWithError("no display");
        return false;
    }
    hardwareservices = HardwareServices{};
    hardwareservices.fliprender = fliprender;
    FRAMES_start(headless, "", FrameSelect{});
    return true;
}

inline void BENCH_stopdisplay() {
    stoprender();
    hardwareservices = HardwareServices{};
    PIX_killpalettes();
}

// Triangles the counting back end was given.
inline uint64_t BENCH_triangles = 0;

namespace benchstart {
inline int ok() { return 1; }
inline int okmode(int, int, int) { return 1; }
inline int oksetmode(const RenderMode*) { return 1; }
inline void nostate(uint32_t, uint32_t) {}
inline void noclear(uint32_t, uint32_t) {}
inline void noflip() {}
inline void count(RenderVertex*, uint32_t n) { BENCH_triangles += n; }
inline const RenderOps counting = {ok, ok, ok, ok, okmode, oksetmode, ok, nostate, noclear, noflip, nullptr, count};
inline const VramDevice nodevice = {};
inline const RenderOps* saved = nullptr;
}  // namespace benchstart

// The arena, the texture manager, the random streams and the math back end, and the counting back
// end in place of the accelerator's at 640 x 480 with the queue's clipping off.
inline void BENCH_startcounting(uint32_t arena) {
    BENCH_startarena(arena, 4096);
    PIX_initpalettes();
    initpixformats(RENDERKIND_GLIDE);
    setvramdevice(RENDERKIND_GLIDE, &benchstart::nodevice);
    inittextures(0x400000);
    RAND_init(10);
    initmathops();
    benchstart::saved = renderbackends[3];
    renderbackends[3] = &benchstart::counting;
    startrender(3);
    setrendermode(640, 480, 16);
    setclipflag(QUEUE_CLIP, 0);
    BENCH_triangles = 0;
}

inline void BENCH_stopcounting() {
    stoprender();
    renderbackends[3] = benchstart::saved;
    killtextures();
    setvramdevice(RENDERKIND_GLIDE, nullptr);
    killmathops();
    RAND_shutdown();
    PIX_killpalettes();
    MEM_shutdown();
}
