// Frames of the replays of the first recorded play of a seeded demo, drawn on the accelerator back end
// through the playbacks' own frame loops: the highlight replay with its "REPLAY" logo in the
// bottom-right corner, the field-goal view, and the interactive screen with its help overlay in the
// bottom-left corner. Written beside the build (replayframes/*.png) for a person to look at; the same
// playback draws the same bytes twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framepixels.h"
#include "engine/app.h"
#include "engine/mathops.h"
#include "game/programmain.h"
#include "match/match_fixture.h"
#include "platform/rasterizer.h"
#include "presentation/replay.h"
#include "render/accel_fixture.h"

namespace {

bool turf(Rgb c) { return c.g > c.r + 20 && c.g > c.b + 20; }
bool white(Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }
bool gold(Rgb c) { return c.r > 180 && c.g > 130 && c.b < 110 && c.r > c.b + 90; }
bool red(Rgb c) { return c.r > 150 && c.g < 90 && c.b < 90; }

// The frame loops' flips: the real flip, a virtual 60 Hz frame, and the test's look at the frame.
std::function<void()> onflip;
HardwareServices realservices{};
int hookedflip()
{
    const int result = realservices.fliprender ? realservices.fliprender() : 1;
    PLAT_advanceclock(17);
    if (onflip)
        onflip();
    return result;
}

class ReplayFrames : public MatchWorld {
protected:
    void SetUp() override
    {
        MatchWorld::SetUp();
        fillservices();
        initmathops();
        renderkind = RENDERKIND_GLIDE;
        GLIDE_failload(false);
        ASSERT_EQ(GLIDE_load(), 1);
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        FRAMES_start(true, "", FrameSelect{});
        linkanimations();
    }
    void TearDown() override
    {
        onflip = nullptr;
        AppState = APPSTATE_ACTIVE;
        if (realservices.fliprender)
            hardwareservices = realservices;
        realservices = HardwareServices{};
        endmatch();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        stoprender();
        killmathops();
        MatchWorld::TearDown();
    }

    // The demo up to the end of its first recorded play, the ball dead.
    bool firstrecording()
    {
        resetworld(SEED);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        FRAMES_start(false, "", FrameSelect{});
        if (!rununtil([]() { return currentmode != GAME_start; }, 5))
            return false;
        FRAMES_start(true, "", FrameSelect{});
        bool was = false;
        const bool found = rununtil(
            [&]() {
                const bool now = REPLAY_isavailable() && !(PlayFlags & PLAYFLAG_BALLLIVE);
                const bool ended = now && !was;
                was = now;
                return ended;
            },
            40000);
        FRAMES_start(false, "", FrameSelect{});
        return found;
    }

    // Frame n of a playback, which then ends as when the program closes.
    Frame shoot(int n, const std::function<void()>& playback)
    {
        if (!realservices.fliprender)
            realservices = hardwareservices;
        hardwareservices.fliprender = hookedflip;
        Frame shot;
        int frames = 0;
        onflip = [&]() {
            if (++frames != n)
                return;
            shot.assign(640 * 480, 0);
            EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, shot.data()));
            AppState = APPSTATE_EXITING;
        };
        playback();
        onflip = nullptr;
        AppState = APPSTATE_ACTIVE;
        hardwareservices = realservices;
        return shot;
    }
};

TEST_F(ReplayFrames, TheHighlightWearsItsLogoAndTheScreenItsHelp)
{
    ASSERT_TRUE(firstrecording());
    ASSERT_EQ(screenwidth(), 640);

    const Frame highlight = shoot(4, []() { REPLAY_playhighlight(0, 36, 0); });
    ASSERT_FALSE(highlight.empty()) << "the highlight drew no 4th frame";
    FRAME_save(highlight, "replayframes", "highlight.png");
    // The logo, 128 x 40, a twentieth of the width in from the bottom-right corner: the white
    // wordmark, the red dot and the plate that hides the field.
    const int lx = 640 - 20 - 128, ly = 480 - 20 - 40;
    EXPECT_GT(FRAME_count(highlight, lx, ly, lx + 128, ly + 40, white), 250) << "the wordmark";
    EXPECT_GT(FRAME_count(highlight, lx, ly, lx + 40, ly + 40, red), 20) << "the recording dot";
    EXPECT_LT(FRAME_count(highlight, lx + 4, ly + 4, lx + 124, ly + 36, turf), 100) << "the plate covers the field";
    EXPECT_GT(FRAME_count(highlight, 0, 0, 640, 400, turf), 640 * 400 / 4) << "the field shows above";
    const Frame again = shoot(4, []() { REPLAY_playhighlight(0, 36, 0); });
    EXPECT_TRUE(again == highlight) << "the same highlight drew another frame";

    const Frame fieldgoal = shoot(4, []() { REPLAY_playhighlight(0, 47, 0); });
    ASSERT_FALSE(fieldgoal.empty());
    FRAME_save(fieldgoal, "replayframes", "fieldgoal.png");
    EXPECT_GT(FRAME_count(fieldgoal, 0, 0, 640, 480, turf), 640 * 480 / 5) << "the field-goal view looks at the field";

    const Frame screen = shoot(3, []() { REPLAY_begin(); });
    ASSERT_FALSE(screen.empty());
    FRAME_save(screen, "replayframes", "interactive.png");
    // The help overlay, 236 x 146 in the bottom-left corner: gold keys and white actions on the plate.
    const int hx = 20, hy = 480 - 20 - 146;
    EXPECT_GT(FRAME_count(screen, hx, hy, hx + 236, hy + 146, gold), 300) << "the help's gold lettering";
    EXPECT_GT(FRAME_count(screen, hx, hy, hx + 236, hy + 146, white), 150) << "the help's white lettering";
    EXPECT_LT(FRAME_count(screen, hx + 8, hy + 8, hx + 228, hy + 138, turf), 200) << "the plate covers the field";
}

}  // namespace
