// The loading screen on screen, drawn by the accelerator back end with the builder's pictures: a
// match-day picture with the full bar at the stop, and the online-lobby picture with its status lines
// one under another. The frames are written beside the build (loadingframes/*.png) for a person to
// look at; the test checks the bar's place and the lettering of every status line.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "framepixels.h"
#include "engine/mathops.h"
#include "match/match_fixture.h"
#include "net/session.h"
#include "platform/rasterizer.h"
#include "render/accel_fixture.h"
#include "scene/loadingscreen.h"

namespace {

std::atomic<uint32_t> statetag{NETSTATE_HOST};

class LoadingFrames : public MatchWorld {
protected:
    void SetUp() override {
        MatchWorld::SetUp();
        initmathops();
        renderkind = RENDERKIND_GLIDE;
        GLIDE_failload(false);
        ASSERT_EQ(GLIDE_load(), 1);
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        // The match's start makes the text system and the views the screen draws through.
        currentmode = GAME_start;
        FRAMES_start(false, "", FrameSelect{});
        ASSERT_TRUE(rununtil([]() { return currentmode != GAME_start; }, 50));
    }
    void TearDown() override {
        LOADING_setthreaddrawing(-1);
        LOADING_setlobbygame(-1);
        LOADING_setstatetag(nullptr);
        FRAMES_start(true, "", FrameSelect{});
        endmatch();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        stoprender();
        killmathops();
        MatchWorld::TearDown();
    }
    static bool bright(Rgb c) { return c.r + c.g + c.b > 450; }
};

TEST_F(LoadingFrames, PictureWithTheFullBar) {
    LOADING_setthreaddrawing(0);
    startloadingscreen();
    stoploadingscreen();
    const Frame frame = FRAME_grab();
    FRAME_save(frame, "loadingframes", "picture.png");
    // The bar's strip differs from the picture just above it, across the whole bar's width.
    int barpixels = 0, distinct = 0;
    for (int x = LOADING_BARX; x < LOADING_BARX + 240; x++) {
        const uint16_t bar = frame[size_t(LOADING_BARY + 12) * 640 + size_t(x)];
        barpixels += bar != 0;
        distinct += bar != frame[size_t(LOADING_BARY - 30) * 640 + size_t(x)];
    }
    EXPECT_GT(barpixels, 230);
    EXPECT_GT(distinct, 200);
    // The picture fills the screen: no black tile.
    for (int tile = 0; tile < 8; tile++) {
        const int x0 = (tile % 4) * 160, y0 = (tile / 4) * 240;
        EXPECT_GT(FRAME_count(frame, x0, y0, x0 + 160, y0 + 200, [](Rgb c) { return c.r + c.g + c.b > 30; }), 8000) << tile;
    }
}

// An online-lobby game: each new session state adds its line under the last, all of them lettered.
TEST_F(LoadingFrames, LobbyStatusLines) {
    statetag = NETSTATE_HOST;
    LOADING_setlobbygame(1);
    LOADING_setstatetag([]() -> uint32_t { return statetag.load(); });
    initloadingitems();
    const int lineheight = loadingscreen.lineheight;
    ASSERT_GT(lineheight, 10);
    LOADING_setthreaddrawing(1);
    startloadingscreen();
    const uint32_t tags[] = {NETSTATE_JOIN, NETSTATE_AUTH, NETSTATE_PLAY};
    uint8_t shown = 1;
    for (uint32_t tag : tags) {
        statetag = tag;
        loadingnetsync();
        for (int i = 0; i < 1000 && loadingscreen.shownlines.load() == shown; i++) PLAT_realsleep(2);
        ASSERT_EQ(loadingscreen.shownlines.load(), ++shown);
    }
    // The thread draws every line each frame and then flips: wait for the last line in front.
    const int lasty = LOADING_STATUSY + (shown - 1) * lineheight;
    Frame frame;
    for (int i = 0; i < 500; i++) {
        frame = FRAME_grab();
        if (FRAME_count(frame, LOADING_STATUSX, lasty, LOADING_STATUSX + 256, lasty + lineheight, bright) > 30) break;
        PLAT_realsleep(2);
    }
    FRAME_save(frame, "loadingframes", "lobby.png");
    for (int line = 0; line < shown; line++) {
        const int y = LOADING_STATUSY + line * lineheight;
        EXPECT_GT(FRAME_count(frame, LOADING_STATUSX, y, LOADING_STATUSX + 256, y + lineheight, bright), 30) << line;
    }
    // Nothing under the last line.
    const int below = lasty + lineheight;
    EXPECT_LT(FRAME_count(frame, LOADING_STATUSX, below, LOADING_STATUSX + 256, below + lineheight, bright),
              FRAME_count(frame, LOADING_STATUSX, lasty, LOADING_STATUSX + 256, lasty + lineheight, bright));
    stoploadingscreen();
}

}  // namespace
