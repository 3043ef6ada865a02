// Processor detection through the CPUID instruction.
#pragma once
#include <cstdint>

struct CpuInfo {
    int32_t level;   // 1; 2 when the family is above 5; 4 when it is also MMX-capable
    bool mmx;        // feature bit 23 of leaf 1 (EDX)
    bool sse;        // feature bit 25 of leaf 1 (EDX)
};

// What a processor whose CPUID leaf 1 returned these EAX and EDX values is.
CpuInfo CPU_decide(uint32_t eax, uint32_t edx);
// Runs CPUID, stores the level and the MMX and SSE flags, and returns the level.
int32_t CPU_detect();
// What the last CPU_detect found (all zero before the first call).
const CpuInfo& CPU_info();
// Tests: make CPU_detect report a processor without SSE (on), or the real one again (off).
void CPU_forcenosse(bool on);
