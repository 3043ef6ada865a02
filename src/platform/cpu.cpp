#include "platform/cpu.h"

#include <atomic>
#include <cpuid.h>

static CpuInfo cpuinfo;
static std::atomic<bool> nosse{false};

int32_t CPU_detect() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    CpuInfo found{1, false, false};
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        unsigned family = (eax >> 8) & 0xFu;
        found.mmx = (edx >> 23) & 1u;
        found.sse = (edx >> 25) & 1u;
        if (family > 5) found.level = found.mmx ? 4 : 2;
    }
    if (nosse.load()) found.sse = false;
    cpuinfo = found;
    return found.level;
}

const CpuInfo& CPU_info() { return cpuinfo; }

void CPU_forcenosse(bool on) { nosse.store(on); }
