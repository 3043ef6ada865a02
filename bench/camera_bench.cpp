// One frame of the main camera (the view callback over two ticks: the mode's step and two integrations)
// for the follow camera with a moving target, the telecast styles, and an isolated orbit shot's
// integration. Compare the per-frame cost with the frame budget of a 60-tick second.
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "presentation/cameras.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int32_t YARD = 1 << 20;

void runframes(benchmark::State& state, int16_t mode, int16_t param, int16_t choice, uint16_t extraflags) {
    ObjRecord target{};
    CameraRec camera{};
    CAM_gamereset();
    CAM_alloc(&camera);
    CAM_settarget(&camera, &target);
    camera.choice = choice;
    frameticks = 2;
    CAM_setmode(&camera, 0, mode, param);
    camera.flags |= extraflags;
    camera.misc0 = 5 * YARD;
    int32_t t = 0;
    for (auto _ : state) {
        // The target runs a slow zig-zag up the field.
        t = (t + 1) & 4095;
        target.pos[0] = ((t & 255) - 128) * (YARD / 16);
        target.pos[1] = (t - 2048) * (YARD / 32);
        CAM_viewcallback(nullptr, &camera);
        benchmark::DoNotOptimize(camera.viewpos);
    }
    CAM_free(&camera);
    frameticks = 0;
}

void BM_FollowCamera(benchmark::State& state) { runframes(state, 0, 0, 0, 0); }
void BM_SidelineCamera(benchmark::State& state) { runframes(state, 2, 3072, 2, 0); }
void BM_TelecastStyles(benchmark::State& state) { runframes(state, 8, 3072, 7, 0); }
void BM_OrbitIntegration(benchmark::State& state) { runframes(state, 11, 0, 12, CAMF_ORBIT); }

BENCHMARK(BM_FollowCamera);
BENCHMARK(BM_SidelineCamera);
BENCHMARK(BM_TelecastStyles);
BENCHMARK(BM_OrbitIntegration);

}  // namespace
