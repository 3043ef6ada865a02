#include "game/programmain.h"

#include "engine/app.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "platform/clock.h"
#include "platform/mmtimer.h"
#include "platform/system.h"
#include "render/renderqueue.h"
#include "render/vram.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgramMain, ArenaSizeFollowsPhysicalMemory) {
    struct Row {
        uint64_t physical;
        uint32_t arena;
    };
    const Row rows[] = {
        {25165824, 25165824},       // exactly 24 MB gets the large arena
        {25165823, 9437184},        // a byte less gets 9 MB
        {0, 9437184},
        {64ull << 30, 25165824},
    };
    for (const Row& row : rows) EXPECT_EQ(arenasizefor(row.physical), row.arena) << row.physical;
}

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        launchoptions = LaunchOptions{};
        launchoptions.headless = true;
        APP_setgameroutine(programmain);
    }
    void TearDown() override {
        APP_setgameroutine(nullptr);
        PLAT_settimeravailable(true);
        PLAT_userealclock();
        // A run that ended in a fatal error left the renderer started in its arena: a process would
        // end there; the next test starts the renderer again.
        if (MEM_active()) {
            stoprender();
            killtextures();
            MEM_shutdown();
        }
    }
};

TEST_F(ProgramRun, NoTimerStopsWithItsMessageAfterSixSeconds) {
    PLAT_usevirtualclock(100000, 1);
    PLAT_settimeravailable(false);
    uint32_t before = PLAT_lastmessagebox().count;
    testing::internal::CaptureStderr();
    int rc = APP_main("tolvar --headless");
    std::string printed = testing::internal::GetCapturedStderr();
    uint32_t elapsed = PLAT_millis() - 100000;

    PlatBoxRecord box = PLAT_lastmessagebox();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(box.count, before + 1);
    EXPECT_STREQ(box.caption, "Fatal Error");
    EXPECT_STREQ(box.text, "No timers available: please close some windows and run Tolvar PGX 2000 again.\n");
    EXPECT_GE(elapsed, 6000u);
    EXPECT_EQ(AppState.load(), APPSTATE_EXITING);
}

TEST_F(ProgramRun, HeadlessRunStartsRunsAndShutsDown) {
    // With the front end still a stand-in, the run ends after the first pass of the main loop.
    PLAT_usevirtualclock(0, 1);
    uint32_t before = PLAT_lastmessagebox().count;
    EXPECT_EQ(APP_main("tolvar --headless"), 0);
    EXPECT_EQ(PLAT_lastmessagebox().count, before);
    EXPECT_FALSE(MEM_active());                 // the arena went back to the system
    EXPECT_GE(PLAT_millis(), 3000u);            // the start-up picture stayed three seconds
    EXPECT_EQ(AppState.load(), APPSTATE_ACTIVE);
}

}  // namespace
