/*
 * Turns the feature leaf of CPUID into a level and two flags and keeps the result for later
 * readers; the decoding needs only register values, so it also works on made-up ones.
 */
#include "platform/cpu.h"

#include <atomic>
#include <cpuid.h>

static CpuInfo cpuinfo;
static std::atomic<bool> nosse{false};

CpuInfo CPU_decide(uint32_t eax, uint32_t edx) {
    CpuInfo found{1, false, false};
    // EAX 0x633 gives family 6, so level 2, and level 4 once MMX is present.
    uint32_t family = (eax >> 8) & 0xFu;
    if (family > 5) found.level = 2;
    found.mmx = (edx >> 23) & 1u;
    found.sse = (edx >> 25) & 1u;
    if (found.mmx && found.level == 2) found.level = 4;
    return found;
}

int32_t CPU_detect() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // A processor without leaf 1 counts as level 1 without MMX or SSE.
    CpuInfo found = __get_cpuid(1, &eax, &ebx, &ecx, &edx) ? CPU_decide(eax, edx) : CpuInfo{1, false, false};
    if (nosse.load()) found.sse = false;
    cpuinfo = found;
    return found.level;
}

const CpuInfo& CPU_info() { return cpuinfo; }

void CPU_forcenosse(bool on) { nosse.store(on); }
