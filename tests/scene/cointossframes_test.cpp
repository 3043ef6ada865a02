// The coin toss on screen, drawn by the accelerator back end with the builder's art: an exhibition
// run to its toss, its frames drawn as a window would show them. The frames are written beside the
// build (cointossframes/*.png) for a person to look at; the test checks the panel's lettering (gold
// team name, white prompt), the lit middle button with dark lettering and the coin drawn in the air.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framepixels.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "match/match_fixture.h"
#include "match/player.h"
#include "platform/rasterizer.h"
#include "render/accel_fixture.h"
#include "render/imageobjects.h"
#include "render/views.h"
#include "scene/cointoss.h"

namespace {

class CoinTossFrames : public MatchWorld {
protected:
    void SetUp() override {
        MatchWorld::SetUp();
        initmathops();
        renderkind = RENDERKIND_GLIDE;
        GLIDE_failload(false);
        ASSERT_EQ(GLIDE_load(), 1);
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
    }
    void TearDown() override {
        endmatch();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        stoprender();
        killmathops();
        MatchWorld::TearDown();
    }
    static bool white(Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }
    static bool gold(Rgb c) { return c.r > 200 && c.g > 150 && c.b < 120; }
    static bool dark(Rgb c) { return c.r < 60 && c.g < 60 && c.b < 60; }
};

TEST_F(CoinTossFrames, PanelLetteringAndTheCoinInTheAir) {
    currentmode = GAME_start;
    // Loaded and run with drawing on, as a window or a run writing frames does.
    FRAMES_start(false, "", FrameSelect{});
    ASSERT_TRUE(rununtil([]() { return currentmode == cointossframe && cointossstate == 3; }, 6000));
    ASSERT_TRUE(rununtil([]() { return true; }, 1));
    const Frame call = FRAME_grab();
    FRAME_save(call, "cointossframes", "call.png");
    // The team's name in gold on the first line, "CAPTAIN CALL IT" in white below, the lit middle
    // button ("HEADS") with dark lettering on gold.
    const int top = COIN_TEXTY, step = COIN_LINESTEP;
    EXPECT_GT(FRAME_count(call, COIN_PANELX, top, COIN_PANELX + COIN_PANELWIDTH, top + step, gold), 40);
    EXPECT_GT(FRAME_count(call, COIN_PANELX, top + step, COIN_PANELX + COIN_PANELWIDTH, top + 2 * step, white), 60);
    const int bx = COIN_OPTIONX + COIN_OPTIONSTEP;
    EXPECT_GT(FRAME_count(call, bx, COIN_OPTIONY, bx + COIN_OPTIONWIDTH, COIN_OPTIONY + COIN_OPTIONHEIGHT, gold), 400);
    EXPECT_GT(FRAME_count(call, bx + 8, COIN_OPTIONY + 6, bx + COIN_OPTIONWIDTH - 8, COIN_OPTIONY + COIN_OPTIONHEIGHT - 6, dark), 20);
    // The coin in the air: the frame differs from the same view with the coin hidden.
    ASSERT_TRUE(rununtil([]() { return cointoss && cointossstate == 5 && cointoss->coin && cointoss->coin->pos[2] > 2 * YARD; }, 2000));
    const Frame flight = FRAME_grab();
    FRAME_save(flight, "cointossframes", "coin.png");
    ObjRecord* coin = cointoss->coin;
    coin->flags &= ~OBJF_ACTIVE;
    updateframe();
    const Frame without = FRAME_grab();
    coin->flags |= OBJF_ACTIVE;
    int changed = 0;
    for (size_t i = 0; i < flight.size(); i++) changed += flight[i] != without[i];
    EXPECT_GT(changed, 20) << "the coin is drawn";
    // The winner's choice: four options, the middle one lit.
    ASSERT_TRUE(rununtil([]() { return cointoss && cointossstate == 7; }, 2000));
    ASSERT_TRUE(rununtil([]() { return true; }, 1));
    const Frame choose = FRAME_grab();
    FRAME_save(choose, "cointossframes", "choose.png");
    EXPECT_GT(FRAME_count(choose, COIN_PANELX, top + step, COIN_PANELX + COIN_PANELWIDTH, top + 2 * step, white), 40);
    FRAMES_start(true, "", FrameSelect{});
}

}  // namespace
