// The play-calling screen in a seeded demo, drawn on the accelerator back end through the match's
// own frame: the first frame of a screen in its choosing state whose defence shows its play panel.
// Both sides' panels and the scoreboard strip are in, the defence's three play diagrams are drawn
// (dark fields with light symbols), and the picture record of a diagram has the layout the image
// objects read. Written beside the build (pcallframes/choosing.png); the same seed draws the same
// bytes.
#include <gtest/gtest.h>

#include <string>

#include "framepixels.h"
#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "game/programmain.h"
#include "match/match_fixture.h"
#include "presentation/pcalldraw.h"
#include "presentation/playcalling.h"
#include "render/accel_fixture.h"
#include "render/imageobjects.h"

namespace {

class PcallFrames : public MatchWorld {
protected:
    void SetUp() override {
        MatchWorld::SetUp();
        fillservices();
        LeagueHooks.entrymode = []() { return EntryModeWord; };
        initmathops();
        renderkind = RENDERKIND_GLIDE;
        GLIDE_failload(false);
        ASSERT_EQ(GLIDE_load(), 1);
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        FRAMES_start(true, "", FrameSelect{});
        linkanimations();
    }
    void TearDown() override {
        endmatch();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        stoprender();
        killmathops();
        MatchWorld::TearDown();
    }

    // The demo of the seed up to the first choosing step whose defence shows its three diagrams;
    // that step's frame drawn by the match. Empty when none came.
    Frame choosing(uint32_t seed) {
        endmatch();
        resetworld(seed);
        // The game's ten random streams: the screen's browsing and cameras draw the presentation's.
        RAND_shutdown();
        RAND_fixseed(true, seed);
        RAND_init(10);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        FRAMES_start(false, "", FrameSelect{});
        if (!rununtil([]() { return currentmode != GAME_start; }, 5)) return {};
        FRAMES_start(true, "", FrameSelect{});
        auto ready = []() {
            if (currentmode != GAME_framecallback || pcallscreen != 3) return false;
            if (pcallsides[PCALL_DEFENCE].flags & PCF_FORMPHASE) return false;
            for (int i = 0; i < 3; i++)
                if (!PCALLDRAW_diagram(PCALL_DEFENCE, i)) return false;
            return pcallsides[PCALL_DEFENCE].status != PCSTATUS_CALLED;
        };
        if (!rununtil(ready, 60000)) return {};
        FRAMES_start(false, "", FrameSelect{});
        rununtil([]() { return true; }, 1);
        FRAMES_start(true, "", FrameSelect{});
        return FRAME_grab();
    }

    template <class Test>
    static int share(const Frame& f, int x0, int y0, int x1, int y1, Test test) {
        return FRAME_count(f, x0, y0, x1, y1, test) * 100 / ((x1 - x0) * (y1 - y0));
    }
};

TEST_F(PcallFrames, ChoosingScreenShowsBothSidesPanelsAndThreeDiagrams) {
    const Frame first = choosing(SEED);
    ASSERT_FALSE(first.empty()) << "no choosing step with the defence's diagrams";
    FRAME_save(first, "pcallframes", "choosing.png");
    ASSERT_NE(PCALLDRAW_decl(), nullptr) << "the match read the screen's declaration";
    EXPECT_TRUE(PCALLDRAW_panelshown(PCPANEL_DEFPLAY));
    EXPECT_FALSE(PCALLDRAW_panelshown(PCPANEL_DEFFORM));
    EXPECT_TRUE(PCALLDRAW_panelshown(PCPANEL_SCORE));
    for (int i = 1; i <= 3; i++) EXPECT_STRNE(PCALLDRAW_text(PCPANEL_DEFPLAY, i), "") << "play name " << i;
    auto glass = [](Rgb c) { return c.b > c.r && c.b >= c.g && c.r < 90 && c.b < 140; };
    auto dark = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 60; };
    auto symbol = [](Rgb c) { return c.r > 120 || c.g > 120 || c.b > 120; };
    EXPECT_GT(share(first, 60, 68, 580, 84, glass), 60) << "the defence's panel header";
    EXPECT_GT(share(first, 20, 455, 620, 476, glass), 60) << "the scoreboard strip";
    // The offence (a computer) browses its formations: its formation panel is in.
    EXPECT_TRUE(PCALLDRAW_panelshown(PCPANEL_OFFFORM) || PCALLDRAW_panelshown(PCPANEL_OFFREADY));
    EXPECT_GT(share(first, 60, 252, 580, 268, glass), 60) << "the offence's panel";
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const int x0 = 54 + 186 * i, y0 = PCALLDRAW_TOP[PCALL_DEFENCE] + 40;
        EXPECT_GT(share(first, x0, y0, x0 + 160, y0 + 128, dark), 60) << "the diagram's field";
        EXPECT_GT(FRAME_count(first, x0, y0, x0 + 160, y0 + 128, symbol), 100) << "the diagram's symbols";
    }
    const Frame again = choosing(SEED);
    EXPECT_TRUE(again == first) << "the same seed drew another frame";
}

}  // namespace
