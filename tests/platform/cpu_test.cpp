#include "platform/cpu.h"

#include <gtest/gtest.h>

namespace {

TEST(CpuDecide, LevelAndFeaturesFromLeafOne) {
    constexpr uint32_t MMX = 1u << 23, SSE = 1u << 25;
    struct Case {
        uint32_t eax, edx;
        int32_t level;
        bool mmx, sse;
    } cases[] = {
        {0x0633, MMX | SSE, 4, true, true},   // family 6 with MMX and SSE
        {0x0543, MMX, 1, true, false},        // family 5 with MMX stays level 1
        {0x0633, 0, 2, false, false},         // family 6 without MMX
        {0x0633, SSE, 2, false, true},
        {0x0F00, MMX, 4, true, false},        // family 15
        {0x0480, MMX | SSE, 1, true, true},   // family 4
        {0xF0FFF5FF, ~(MMX | SSE), 1, false, false},  // only bits 8..11 count as the family
    };
    for (const Case& test : cases) {
        const CpuInfo info = CPU_decide(test.eax, test.edx);
        EXPECT_EQ(info.level, test.level) << std::hex << test.eax << " " << test.edx;
        EXPECT_EQ(info.mmx, test.mmx);
        EXPECT_EQ(info.sse, test.sse);
    }
}

}  // namespace
