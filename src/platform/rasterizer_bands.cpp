// The rasterizer's band threads: a large draw call is drawn by several threads at once, each
// drawing every triangle of the call in order but only the rows of its own blocks (RastBand).
// A pixel is then written by one thread, by the same triangles in the same order as by one thread
// alone, so the bytes do not depend on the thread count. The call returns when every band is done.
#include "platform/rasterizer.h"
#include "platform/rasterizer_state.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include <emmintrin.h>

namespace {

constexpr uint32_t MAXTHREADS = 8;
// A draw call whose triangles' boxes cover fewer pixels is drawn by the calling thread alone:
// waking the others would cost more than they save.
constexpr double PARALLELPIXELS = 12000.0;
// Spins (pause instructions) before a waiting thread sleeps: a frame's draw calls follow each other
// closely, and a sleeping thread takes long to wake.
constexpr int32_t SPINS = 1000;

struct Job {
    const void* const* pointers;
    const uint8_t* base;
    uint64_t stride, count;
    int32_t bands;
};

void drawband(const Job& job, RastBand band) {
    if (job.pointers) {
        for (uint64_t i = 0; i + 3 <= job.count; i += 3) {
            const void* const* p = job.pointers + i;
            if (!p[0] || !p[1] || !p[2]) continue;
            rast_triangle(static_cast<const uint8_t*>(p[0]), static_cast<const uint8_t*>(p[1]),
                          static_cast<const uint8_t*>(p[2]), band);
        }
        return;
    }
    for (uint64_t i = 0; i + 3 <= job.count; i += 3)
        rast_triangle(job.base + i * job.stride, job.base + (i + 1) * job.stride, job.base + (i + 2) * job.stride, band);
}

// Waits until value leaves old: a short spin, then the futex.
template <typename T>
T awaitchange(const std::atomic<T>& value, T old) {
    for (int32_t i = 0; i < SPINS; i++) {
        T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
        _mm_pause();
    }
    for (;;) {
        value.wait(old, std::memory_order_acquire);
        T now = value.load(std::memory_order_acquire);
        if (now != old) return now;
    }
}

class Pool {
public:
    ~Pool() { stopall(); }

    // Draws the job on bands threads (this one included); returns when all are done.
    void run(const Job& job) {
        start(uint32_t(job.bands) - 1);
        current = job;
        // Every worker answers, so none still reads the job when the next one is written.
        pending.store(int32_t(workers.size()), std::memory_order_relaxed);
        generation.fetch_add(1, std::memory_order_release);
        generation.notify_all();
        drawband(current, {0, job.bands});
        for (int32_t left = pending.load(std::memory_order_acquire); left != 0;
             left = pending.load(std::memory_order_acquire))
            awaitchange(pending, left);
    }

    void stopall() {
        if (workers.empty()) return;
        stop.store(true, std::memory_order_release);
        generation.fetch_add(1, std::memory_order_release);
        generation.notify_all();
        for (std::thread& t : workers) t.join();
        workers.clear();
        stop.store(false, std::memory_order_relaxed);
    }

private:
    // At least n workers; the job's band count picks which of them draw.
    void start(uint32_t n) {
        while (workers.size() < n) {
            const int32_t index = int32_t(workers.size()) + 1;
            workers.emplace_back([this, index, seen = generation.load(std::memory_order_acquire)]() mutable {
                for (;;) {
                    seen = awaitchange(generation, seen);
                    if (stop.load(std::memory_order_acquire)) return;
                    if (index < current.bands) drawband(current, {index, current.bands});
                    if (pending.fetch_sub(1, std::memory_order_acq_rel) == 1) pending.notify_one();
                }
            });
        }
    }

    std::vector<std::thread> workers;
    Job current{};
    std::atomic<uint32_t> generation{0};
    std::atomic<int32_t> pending{0};
    std::atomic<bool> stop{false};
};

Pool pool;
uint32_t threadsetting = 0;  // 0: automatic
uint64_t banddraws = 0;

uint32_t threadcount() {
    if (threadsetting != 0) return threadsetting;
    static const uint32_t automatic = std::clamp<uint32_t>(std::thread::hardware_concurrency(), 1, 4);
    return automatic;
}

// The pixels of the screen that the triangles' boxes cover, summed (a measure of the draw's work).
double boxpixels(const Job& job) {
    const uint32_t offset = rast.layout[0].offset;
    const double width = rast.width, height = rast.height;
    double sum = 0.0;
    for (uint64_t i = 0; i + 3 <= job.count && sum < PARALLELPIXELS; i += 3) {
        float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
        bool valid = true;
        for (uint64_t k = 0; k < 3; k++) {
            const uint8_t* vertex = job.pointers ? static_cast<const uint8_t*>(job.pointers[i + k])
                                                 : job.base + (i + k) * job.stride;
            if (!vertex) {
                valid = false;
                break;
            }
            float xy[2];
            std::memcpy(xy, vertex + offset, 8);
            for (int c = 0; c < 2; c++) lo[c] = std::min(lo[c], xy[c]), hi[c] = std::max(hi[c], xy[c]);
        }
        if (!valid) continue;
        // NaN bounds fail both comparisons and count as nothing.
        const double w = std::clamp(double(hi[0]), 0.0, width) - std::clamp(double(lo[0]), 0.0, width);
        const double h = std::clamp(double(hi[1]), 0.0, height) - std::clamp(double(lo[1]), 0.0, height);
        if (w > 0.0 && h > 0.0) sum += w * h;
    }
    return sum;
}

}  // namespace

void RAST_setthreads(uint32_t threads) {
    threadsetting = std::min(threads, MAXTHREADS);
    pool.stopall();  // workers are started again, as many as a draw needs
}

uint32_t RAST_threads() { return threadcount(); }

void rast_drawtriangles(const void* const* pointers, const uint8_t* base, uint64_t stride, uint64_t count) {
    Job job{pointers, base, stride, count, 1};
    const uint32_t threads = threadcount();
    if (threads > 1 && boxpixels(job) >= PARALLELPIXELS) {
        // No more bands than blocks of rows.
        const int32_t blocks = (rast.height + (1 << RAST_BANDSHIFT) - 1) >> RAST_BANDSHIFT;
        job.bands = std::max(1, std::min(int32_t(threads), blocks));
    }
    if (job.bands == 1) {
        drawband(job, {0, 1});
        return;
    }
    banddraws++;
    pool.run(job);
}

void rast_stopbands() { pool.stopall(); }

uint64_t rast_banddraws() { return banddraws; }
