#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>

static std::atomic<bool> virtualclock{false};
static std::atomic<uint32_t> virtualnow{0};
static std::atomic<uint32_t> virtualstep{1};
static std::atomic<PlatClockHook> clockhook{nullptr};

static void clockmoved() {
    if (PlatClockHook hook = clockhook.load(std::memory_order_acquire)) hook();
}

void PLAT_setclockhook(PlatClockHook hook) { clockhook.store(hook, std::memory_order_release); }

uint32_t PLAT_millis() {
    if (virtualclock.load(std::memory_order_acquire)) return virtualnow.load(std::memory_order_acquire);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void PLAT_sleep(uint32_t ms) {
    if (virtualclock.load(std::memory_order_acquire)) {
        uint32_t step = virtualstep.load(std::memory_order_relaxed);
        virtualnow.fetch_add(ms > step ? ms : step, std::memory_order_acq_rel);
        clockmoved();
        std::this_thread::yield();
        return;
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PLAT_usevirtualclock(uint32_t start, uint32_t sleepstep) {
    virtualnow.store(start, std::memory_order_release);
    virtualstep.store(sleepstep, std::memory_order_relaxed);
    virtualclock.store(true, std::memory_order_release);
    clockmoved();
}

void PLAT_advanceclock(uint32_t ms) {
    virtualnow.fetch_add(ms, std::memory_order_acq_rel);
    clockmoved();
}

void PLAT_userealclock() {
    virtualclock.store(false, std::memory_order_release);
    clockmoved();
}

bool PLAT_isvirtualclock() { return virtualclock.load(std::memory_order_acquire); }
