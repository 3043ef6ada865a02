// The loading screen around a whole match start over the builder's data: the first screen of a
// session is the intro, and a button that ends it fades the picture into the match; with no button
// the wait runs out into the demo and no fade starts.
#include "scene/loadingscreen.h"
#include "match/match_fixture.h"

#include "render/frametransitions.h"

#include <gtest/gtest.h>

namespace {

class LoadingMatch : public MatchWorld {
protected:
    void SetUp() override {
        MatchWorld::SetUp();
        savedpointer = pointerservices;
    }
    void TearDown() override {
        endtransition();
        pointerservices = savedpointer;
        loadingscreen.intro = 0;
        demorequest = 0;
        MatchWorld::TearDown();
    }
    PointerServices savedpointer{};
};

TEST_F(LoadingMatch, IntroEndedByAButtonFadesIntoTheMatch) {
    const struct {
        uint32_t (*mouse)();
        bool fade;
        uint8_t demo, introafter;
    } rows[] = {
        {[]() -> uint32_t { return 0x50000; }, true, 0, 0},   // the left button held and pressed
        {[]() -> uint32_t { return 0; }, false, 1, 1},         // 3601 steps without a button
    };
    int run = 0;
    for (const auto& row : rows) {
        if (run++) {
            endmatch();
            resetworld(SEED);
        }
        loadingscreen.intro = 1;
        demorequest = 0;
        pointerservices.buttons = row.mouse;
        currentmode = GAME_start;
        ASSERT_TRUE(rununtil([]() { return currentmode != GAME_start; }, 5)) << run;
        EXPECT_EQ(transitionrunning(), row.fade) << run;
        if (row.fade) {
            const TransitionState* state = transitionstate();
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(state->kind, TRANS_FADE);
        }
        EXPECT_EQ(demorequest, row.demo) << run;
        EXPECT_EQ(loadingscreen.intro, row.introafter) << run;
        endtransition();
    }
}

}  // namespace
