// The rasterizer's band threads: a large draw call is drawn by several threads at once, each
// drawing every triangle of the call in order but only the rows of the bands it takes (RastBand).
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

// A parallel draw is cut into SLICES interleaved bands whatever the thread count. The calling
// thread and the workers take slices from one counter until none is left, so a worker that the
// system runs late costs nothing: the caller draws the slices it has not taken.
constexpr int32_t SLICES = 8;

class Pool {
public:
    ~Pool() { stopall(); }

    // Draws the job's slices on this thread and up to workers others; returns when all are done.
    void run(const Job& job, uint32_t workercount) {
        start(workercount);
        current = job;
        done.store(0, std::memory_order_relaxed);
        // The job's number in the high half, the next slice in the low half.
        const uint64_t number = (ticket.load(std::memory_order_relaxed) >> 32) + 1;
        ticket.store(number << 32, std::memory_order_release);
        generation.fetch_add(1, std::memory_order_release);
        generation.notify_all();
        drawslices(number);
        for (int32_t finished = done.load(std::memory_order_acquire); finished != SLICES;
             finished = done.load(std::memory_order_acquire))
            awaitchange(done, finished);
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
    // Takes and draws slices of job number while there are some. A slice taken keeps the job (and
    // current) alive until it is counted done.
    void drawslices(uint64_t number) {
        uint64_t seen = ticket.load(std::memory_order_acquire);
        for (;;) {
            if ((seen >> 32) != number || int32_t(seen & 0xFFFFFFFF) >= SLICES) return;
            if (!ticket.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            drawband(current, {int32_t(seen & 0xFFFFFFFF), SLICES});
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == SLICES) done.notify_one();
            seen = ticket.load(std::memory_order_acquire);
        }
    }

    void start(uint32_t n) {
        while (workers.size() < n) {
            workers.emplace_back([this, seen = generation.load(std::memory_order_acquire)]() mutable {
                for (;;) {
                    seen = awaitchange(generation, seen);
                    if (stop.load(std::memory_order_acquire)) return;
                    drawslices(ticket.load(std::memory_order_acquire) >> 32);
                }
            });
        }
    }

    std::vector<std::thread> workers;
    Job current{};
    std::atomic<uint64_t> ticket{0};
    std::atomic<uint32_t> generation{0};
    std::atomic<int32_t> done{0};
    std::atomic<bool> stop{false};
};

Pool pool;
// One thread unless a caller asks for more: on a machine whose cores are busy with other work the
// band threads are run late and the draw waits for them (measured slower there).
uint32_t threadsetting = 1;
uint64_t banddraws = 0;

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
    threadsetting = std::clamp(threads, 1u, MAXTHREADS);
    pool.stopall();  // workers are started again, as many as a draw needs
}

uint32_t RAST_threads() { return threadsetting; }

void rast_drawtriangles(const void* const* pointers, const uint8_t* base, uint64_t stride, uint64_t count) {
    const Job job{pointers, base, stride, count};
    const uint32_t threads = threadsetting;
    if (threads == 1 || boxpixels(job) < PARALLELPIXELS) {
        drawband(job, {0, 1});
        return;
    }
    banddraws++;
    pool.run(job, threads - 1);
}

void rast_stopbands() { pool.stopall(); }

uint64_t rast_banddraws() { return banddraws; }
