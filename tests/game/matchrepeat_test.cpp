// A match is a function of its seed and set-up: the same seeded demo match played twice in one
// process, or after another match, prints the same box score and draws the same stream-0 numbers as
// it does in a fresh process.
#include "engine/app.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "game/programmain.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct Played {
    std::string printed;   // the scores, period ends and box score
    uint32_t draws;        // stream-0 draws
    uint64_t log;          // hash of the last draws' numbers, states and places
};

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

class MatchRepeat : public ::testing::Test {
protected:
    void SetUp() override { APP_setgameroutine(programmain); }
    void TearDown() override {
        APP_setgameroutine(nullptr);
        PLAT_userealclock();
        launchoptions = LaunchOptions{};
        if (MEM_active()) MEM_shutdown();
    }
    static std::string data() { return TOLVAR_BUILD_DIR + "/data"; }
    static Played play(uint32_t seed) {
        // The real clock, as the game binary runs: a seeded headless match does not depend on it.
        PLAT_userealclock();
        launchoptions = LaunchOptions{};
        launchoptions.headless = true;
        launchoptions.demo = true;
        launchoptions.seeded = true;
        launchoptions.seed = seed;
        launchoptions.data = data();
        std::string line = TOLVAR_BUILD_DIR + "/tolvar --headless --demo --seed " + std::to_string(seed) + " --data " + data();
        testing::internal::CaptureStdout();
        int rc = APP_main(line.c_str());
        Played p;
        p.printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 0);
        p.draws = RAND_drawcount();
        uint64_t h = 0xCBF29CE484222325ull;
        uint32_t first = p.draws > RAND_LOGSIZE ? p.draws - RAND_LOGSIZE : 0;
        for (uint32_t i = first; i < p.draws; i++) {
            const SyncLogEntry& e = RAND_logentry(i);
            h = mix(mix(h, e.counter), e.state);
            for (const char* c = e.where; c && *c; c++) h = mix(h, uint8_t(*c));
        }
        p.log = h;
        return p;
    }
    // The same match played by the game binary in a process of its own; empty without the binary.
    static std::string fresh(uint32_t seed) {
        std::string binary = TOLVAR_BUILD_DIR + "/tolvar";
        if (!std::filesystem::exists(binary)) return "";
        std::string command =
            binary + " --headless --demo --seed " + std::to_string(seed) + " --data " + data() + " 2>/dev/null";
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
        }
        return out;
    }
};

TEST_F(MatchRepeat, ASeedPlaysTheSameMatchWhateverCameBeforeIt) {
    const Played first = play(3);
    ASSERT_NE(first.printed.find("FINAL "), std::string::npos) << first.printed;
    const Played again = play(3);
    EXPECT_EQ(again.printed, first.printed);
    EXPECT_EQ(again.draws, first.draws);
    EXPECT_EQ(again.log, first.log);

    const Played other = play(11);
    ASSERT_NE(other.printed.find("FINAL "), std::string::npos);
    EXPECT_NE(other.printed, first.printed);
    const Played after = play(3);
    EXPECT_EQ(after.printed, first.printed);
    EXPECT_EQ(after.draws, first.draws);
    EXPECT_EQ(after.log, first.log);

    // What a process of its own prints for the match that came second here.
    std::string own = fresh(11);
    if (!own.empty()) {
        EXPECT_EQ(own, other.printed);
    }
    own = fresh(3);
    if (!own.empty()) {
        EXPECT_EQ(own, first.printed);
    }
}

}  // namespace
