// An audio engine started on a driven clock with a heap of its own, stopped and reset after the test.
#pragma once
#include "audio/audioengine.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

struct StartedEngine : ::testing::Test {
    static constexpr int32_t HEAPSIZE = 204800;
    std::vector<uint64_t> memory = std::vector<uint64_t>(HEAPSIZE / 8);
    void SetUp() override {
        AUD_enginereset();
        PLAT_usedrivenclock(1000);
        PLAT_driveclock();
        ASSERT_EQ(AUD_start(memory.data(), HEAPSIZE), 0);
    }
    void TearDown() override {
        AUD_stop();
        AUD_enginereset();
        PLAT_userealclock();
    }
};
