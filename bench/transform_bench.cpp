// Transforming 100000 (x, y, z) points by one 4x4 matrix through the portable routines and through
// the SSE kernels of the math operations table, with an affine matrix (the portable routine skips the
// division) and with a projective one (every point divided by w; the SSE kernels always divide, by a
// refined reciprocal estimate). Compare the times for the kernels' speed-up.
#include "engine/mathops.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr uint32_t POINTS = 100000;

struct Data {
    std::vector<float> in, out;
    float matrix[16];
    float affine[16];
};

Data& data() {
    static Data d = [] {
        Data made;
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
        made.in.resize(3 * POINTS);
        made.out.resize(3 * POINTS);
        for (float& f : made.in) f = any(rng);
        for (float& f : made.matrix) f = any(rng) / 1000.0f;
        made.matrix[15] = 4.0f;   // keeps w away from 0
        std::copy(made.matrix, made.matrix + 16, made.affine);
        made.affine[12] = made.affine[13] = made.affine[14] = 0.0f;
        made.affine[15] = 1.0f;
        return made;
    }();
    return d;
}

void transform(benchmark::State& state, const MathOps* ops, bool projective) {
    if (!ops->available()) {
        state.SkipWithError("table not available on this processor");
        return;
    }
    Data& d = data();
    ops->loadmatrix(projective ? d.matrix : d.affine);
    for (auto _ : state) {
        ops->transform12(d.in.data(), d.out.data(), POINTS);
        benchmark::DoNotOptimize(d.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * POINTS);
}

void BM_TransformPortable(benchmark::State& state) { transform(state, MATH_portableops(), false); }
void BM_TransformSSE(benchmark::State& state) { transform(state, MATH_kernelops(), false); }
void BM_TransformProjectivePortable(benchmark::State& state) { transform(state, MATH_portableops(), true); }
void BM_TransformProjectiveSSE(benchmark::State& state) { transform(state, MATH_kernelops(), true); }

}  // namespace

BENCHMARK(BM_TransformPortable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformSSE)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformProjectivePortable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TransformProjectiveSSE)->Unit(benchmark::kMicrosecond);
