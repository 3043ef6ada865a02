#include "platform/crash.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Faults at one place; the compiler cannot drop the store.
volatile uintptr_t invalidaddress = 16;
void faultonce() { *reinterpret_cast<volatile int*>(invalidaddress) = 1; }

// A filter that never ends the process: it only reports every call.
int countingfilter(uint32_t code, uint64_t) {
    static int calls = 0;
    char line[64];
    int n = std::snprintf(line, sizeof line, "call %d code %08X\n", ++calls, code);
    ssize_t written = write(2, line, static_cast<size_t>(n));
    (void)written;
    return PLAT_CRASH_CONTINUESEARCH;
}

class CrashDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST(Crash, InstallAndRemoveNest) {
    EXPECT_EQ(PLAT_crashdepth(), 0);
    std::thread([] {
        EXPECT_TRUE(PLAT_crashinstall());
        EXPECT_TRUE(PLAT_crashinstall());
        EXPECT_EQ(PLAT_crashdepth(), 2);
        PLAT_crashremove();
        EXPECT_EQ(PLAT_crashdepth(), 1);
        PLAT_crashremove();
        PLAT_crashremove();  // one too many is harmless
        EXPECT_EQ(PLAT_crashdepth(), 0);
    }).join();
    EXPECT_EQ(PLAT_crashdepth(), 0);  // per thread
}

// A fault that repeats for ever ends the process even when no filter ends it, and every installed
// level sees each fault once: two levels, 16 faults, 32 calls.
TEST_F(CrashDeathTest, RepeatedFaultEndsTheProcessWithoutAFilterDecision) {
    EXPECT_EXIT(
        {
            PLAT_setcrashfilter(countingfilter);
            std::thread([] {
                PLAT_crashinstall();
                PLAT_crashinstall();
                faultonce();
            }).join();
            std::_Exit(0);
        },
        testing::ExitedWithCode(255), "call 32 code C0000005\n$");
}

// A fault on a thread without a handler goes to whoever handled the signal before: normally the
// process dies of the signal (a sanitizer build reports it and exits instead).
TEST_F(CrashDeathTest, ThreadWithoutHandlerDiesOfTheSignal) {
    EXPECT_EXIT(
        {
            PLAT_setcrashfilter(countingfilter);
            std::thread([] {
                PLAT_crashinstall();
                PLAT_crashremove();
            }).join();
            std::thread([] { faultonce(); }).join();
            std::_Exit(0);
        },
        [](int status) {
            return testing::KilledBySignal(SIGSEGV)(status) ||
                   (!testing::ExitedWithCode(0)(status) && !testing::ExitedWithCode(255)(status));
        },
        "");
}

}  // namespace
