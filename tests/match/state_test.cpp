/*
 * Pins down two things other match code relies on: which bits each play-flag transition mask
 * holds, and that the match's tick count is independent of the engine's frame clock. The clock
 * test runs on virtual time, so its frame counts are exact.
 */
#include "match/state.h"

#include "engine/frameclock.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

// The transition masks against the bit lists of the rules they serve.
TEST(PlayFlags, TransitionMasksHoldExactlyTheirBits) {
    struct Case {
        const char* what;
        uint32_t mask;
        uint32_t bits;
    };
    // The bits are written as numbers, not flag names, so a flag that changes value in the header
    // fails here too.
    const Case cases[] = {
        {"snap clears", PLAYFLAGS_SNAPCLEAR, 0x800 | 0x40000 | 0x80000 | 0x100000 | 0x4000000 | 0x40000000 | 0x80000000},
        {"snap sets", PLAYFLAGS_SNAPSET, 0x4000},
        {"end of play clears", PLAYFLAGS_ENDPLAYCLEAR, 0x1 | 0x20 | 0x800 | 0x1000 | 0x200000},
        {"play called clears", PLAYFLAGS_CALLEDCLEAR,
         0x1 | 0x8 | 0x40 | 0x80 | 0x100 | 0x8000 | 0x20000 | 0x200000 | 0x400000 | 0x800000 | 0x1000000 | 0x2000000 |
             0x8000000},
        {"offence audible clears", PLAYFLAGS_AUDIBLECLEAR, 0x1 | 0x8 | 0x40 | 0x80 | 0x100 | 0x8000 | 0x20000},
        {"play called sets", PLAYFLAGS_CALLEDSET, 0x800},
        {"state reset assigns", PLAYFLAGS_RESET, 0x10000},
    };
    for (const Case& c : cases) EXPECT_EQ(c.mask, c.bits) << c.what;
}

// The match's tick count and the engine's frame clock are separate counters.
TEST(MatchFrameCounter, ClearingItLeavesTheFrameClockRunning) {
    PLAT_usevirtualclock(5000, 1);
    inithardware();
    readframeclock();
    framecounter = 4321;
    // 1000 clock units make 60 frames. Clearing framecounter between the two advances must not
    // restart the clock, so the second read gives 120 and not 60.
    PLAT_advanceclock(1000);
    EXPECT_EQ(readframeclock(), 60u);
    framecounter = 0;
    PLAT_advanceclock(1000);
    EXPECT_EQ(readframeclock(), 120u);
    EXPECT_EQ(clockframes, 120);
    EXPECT_EQ(framecounter, 0u);
    shutdownhardware();
    PLAT_userealclock();
}

}  // namespace
