/*
 * Writes one stamped text line per event to a single shared file; the lock keeps opening, closing
 * and writing apart, while the clocks are read and the details formatted before it is taken.
 */
#include "engine/trace.h"

#include "platform/sounddevice.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

TraceClock traceclock = {nullptr, nullptr};

static std::FILE* tracefile;
static std::mutex tracelock;

bool TRACE_open(const char* path) {
    // Must come before the guard below, since TRACE_close locks the same non-recursive mutex.
    TRACE_close();
    std::lock_guard guard(tracelock);
    tracefile = path && *path ? std::fopen(path, "w") : nullptr;
    // Whole lines reach the file as they are added, so a watcher can follow a running game.
    if (tracefile) std::setvbuf(tracefile, nullptr, _IOLBF, 0);
    return tracefile != nullptr;
}

void TRACE_close() {
    std::lock_guard guard(tracelock);
    if (tracefile) std::fclose(tracefile);
    tracefile = nullptr;
}

bool TRACE_active() { return tracefile != nullptr; }

void TRACE_add(const char* kind, const char* format, ...) {
    if (!tracefile) return;
    // Longer details are cut to 511 characters plus the terminator.
    char details[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(details, sizeof details, format, args);
    va_end(args);
    const uint32_t tick = traceclock.tick ? traceclock.tick() : 0;
    const uint32_t frame = traceclock.frame ? traceclock.frame() : 0;
    const int64_t wav = PLAT_wavframes();
    std::lock_guard guard(tracelock);
    // Another thread may have closed the trace between the first test and taking the lock.
    if (!tracefile) return;
    if (wav >= 0)
        std::fprintf(tracefile, "tick=%u frame=%u wav=%lld %s %s\n", tick, frame, static_cast<long long>(wav), kind, details);
    else
        std::fprintf(tracefile, "tick=%u frame=%u %s %s\n", tick, frame, kind, details);
}
