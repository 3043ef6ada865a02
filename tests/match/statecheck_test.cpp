#include "match/statecheck.h"

#include "match/state.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The lines written while the fixture's file is the output.
struct Lines {
    std::FILE* file = std::tmpfile();
    Lines() { STATECHECK_setoutput(file); }
    ~Lines() {
        STATECHECK_setoutput(nullptr);
        if (file) std::fclose(file);
    }
    std::vector<std::string> read() {
        std::vector<std::string> out;
        std::rewind(file);
        char line[128];
        while (std::fgets(line, sizeof line, file)) out.emplace_back(line);
        return out;
    }
};

// Each test changes the match's state and frame counter: the fixture puts them back.
class StateCheck : public ::testing::Test {
protected:
    void SetUp() override { STATECHECK_reset(); }
    void TearDown() override {
        gamestate = saved;
        framecounter = savedframe;
    }
    const GameState saved = gamestate;
    const uint32_t savedframe = framecounter;
};

std::string line(int period, uint32_t frame, uint32_t crc) {
    char text[64];
    std::snprintf(text, sizeof text, "STATE %d %u %08x\n", period, frame, crc);
    return text;
}

// Steps print a period's line at the step it ends; the match end prints the match as its last game
// step left it, whatever the closing presentation changed after it.
TEST_F(StateCheck, PeriodEndsAtTheirStepAndTheEndAsTheLastStepLeftIt) {
    Lines lines;
    ASSERT_NE(lines.file, nullptr);
    gamestate.gamephase = PHASE_PERIOD1;
    framecounter = 10;
    STATECHECK_frame();
    gamestate.gamephase = PHASE_PERIOD1 + 1;
    framecounter = 12;
    const uint32_t first = STATECHECK_compute();
    STATECHECK_frame();
    gamestate.gamephase = PHASE_ENDSEQUENCE;
    framecounter = 20;
    const uint32_t last = STATECHECK_compute();
    STATECHECK_frame();
    // The closing presentation: more frames and a moved clock.
    framecounter = 90;
    gamestate.secondsleft = int16_t(gamestate.secondsleft + 7);
    ASSERT_NE(STATECHECK_compute(), last);
    STATECHECK_final();
    EXPECT_EQ(lines.read(), (std::vector<std::string>{line(1, 12, first), line(2, 20, last),
                                                        line(PHASE_ENDSEQUENCE, 20, last)}));
}

// A match that ends without a game step after it was over (no step ran) prints its state as it is.
TEST_F(StateCheck, AnEndWithoutAFinalStepPrintsTheLiveState) {
    Lines lines;
    ASSERT_NE(lines.file, nullptr);
    gamestate.gamephase = PHASE_GAMEOVER;
    framecounter = 33;
    STATECHECK_final();
    EXPECT_EQ(lines.read(), (std::vector<std::string>{line(PHASE_GAMEOVER, 33, STATECHECK_compute())}));
}

// Sudden-death overtime periods follow one another in one phase: each prints its line when the clock
// starts again from the period's length, and a clock that only runs down prints nothing.
TEST_F(StateCheck, EachOvertimePeriodPrintsItsLine) {
    Lines lines;
    ASSERT_NE(lines.file, nullptr);
    gamestate.gamephase = PHASE_OVERTIME;
    std::vector<std::string> want;
    uint32_t frame = 100;
    for (int period = 0; period < 3; period++) {
        for (int16_t seconds : {60, 30, 1, 0}) {
            gamestate.secondsleft = seconds;
            framecounter = frame++;
            STATECHECK_frame();
        }
        gamestate.secondsleft = 60;
        framecounter = frame++;
        if (period < 2) {
            want.push_back(line(PHASE_OVERTIME, framecounter, STATECHECK_compute()));
            STATECHECK_frame();
        }
    }
    EXPECT_EQ(lines.read(), want);
}

}  // namespace
