#include "platform/mmtimer.h"

#include <atomic>

static std::atomic<bool> timeravailable{true};

bool PLAT_timeravailable() { return timeravailable.load(std::memory_order_acquire); }
void PLAT_settimeravailable(bool available) { timeravailable.store(available, std::memory_order_release); }
