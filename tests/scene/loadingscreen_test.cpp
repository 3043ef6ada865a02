// The loading screen: its clock and redraw timing, the intro animation, the status lines, the picture
// entries it accepts, and whole start/stop runs over the builder's "loaddata.dat" on a virtual clock.
#include "scene/loadingscreen.h"
#include "scene_fixture.h"

#include "engine/controllers.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "net/session.h"
#include "platform/clock.h"
#include "engine/frameclock.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/vram.h"
#include "ui/pointer.h"
#include "mkdata/picturewriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

void resetscreen(LoadingScreen& s, uint8_t state) {
    s.state.store(state);
    s.accumulator = int8_t(211 - 256);
    s.ticks.store(0);
    s.remainder = 0;
    s.lasttick = 0;
    s.progress.store(0);
    s.lastprogress = 0;
    s.frame = 0;
    s.step = 1;
    s.delay = 2;
}

// The 16-ms steps (counted from the start) at which the screen asked for a redraw.
std::vector<int> redrawsteps(LoadingScreen& s, int steps) {
    std::vector<int> at;
    for (int i = 1; i <= steps; i++) {
        loadingclock(s, uint32_t(i) * 16);
        if (loadingstep(s)) at.push_back(i);
    }
    return at;
}

TEST(LoadingClock, StepsAndRemainderCarry) {
    // elapsed times in ms, one reading after another, and the steps counted after each.
    const struct {
        std::vector<uint32_t> elapsed;
        int16_t ticks;
        uint8_t remainder;
    } rows[] = {
        {{16}, 1, 0},
        {{15}, 0, 15},
        {{10, 10}, 1, 0},           // the remainder reaching 16 counts one step and starts again at 0
        {{40}, 2, 8},
        {{8, 8}, 1, 0},
        {{1000}, 62, 8},
        {{33, 33, 33}, 6, 3},       // 2 + 1 each time, remainders 1, 2, 3
    };
    for (const auto& row : rows) {
        LoadingScreen s;
        resetscreen(s, LOADSTATE_PICTURE);
        uint32_t now = 0;
        for (uint32_t e : row.elapsed) loadingclock(s, now += e);
        EXPECT_EQ(s.ticks.load(), row.ticks) << row.elapsed.size() << " readings, last " << row.elapsed.back();
        EXPECT_EQ(s.remainder, row.remainder) << row.elapsed.size() << " readings, last " << row.elapsed.back();
    }
}

TEST(LoadingStep, NormalPictureRedrawsAfterAboutOneAndAHalfSecondsThenEveryThreeQuarters) {
    LoadingScreen s;
    resetscreen(s, LOADSTATE_PICTURE);
    const std::vector<int> at = redrawsteps(s, 300);
    // 211 is -45: the first redraw once the accumulator passes 45 (91 steps, 1456 ms), then every
    // 46 steps (736 ms).
    ASSERT_GE(at.size(), 4u);
    EXPECT_EQ(at[0], 91);
    EXPECT_EQ(at[1] - at[0], 46);
    EXPECT_EQ(at[2] - at[1], 46);
    EXPECT_EQ(at[0] * 16, 1456);
}

TEST(LoadingStep, ProgressRedrawsAtOnceAndTheTimerTogglesTheState) {
    LoadingScreen s;
    resetscreen(s, LOADSTATE_PICTURE);
    EXPECT_FALSE(loadingstep(s));
    s.progress.store(10);
    EXPECT_TRUE(loadingstep(s));
    EXPECT_FALSE(loadingstep(s)) << "the same progress is drawn once";
    EXPECT_EQ(s.state.load(), LOADSTATE_PICTURE);
    redrawsteps(s, 91);
    EXPECT_EQ(s.state.load(), LOADSTATE_PICTURE2);
}

TEST(LoadingStep, IntroAnimationRunsToFrameTwentyThenBouncesUpToThirtyOne) {
    LoadingScreen s;
    resetscreen(s, LOADSTATE_INTRO);
    // While loading the frame moves on with each change of progress only.
    EXPECT_FALSE(loadingstep(s));
    s.progress.store(10);
    EXPECT_TRUE(loadingstep(s));
    EXPECT_EQ(s.frame, 1);
    EXPECT_FALSE(loadingstep(s));
    // After loading, a frame every two steps up to 20, then between 20 and 31.
    s.state.store(LOADSTATE_INTRODONE);
    s.accumulator = 0;
    std::vector<int> frames;
    for (int i = 1; i <= 200; i++) {
        loadingclock(s, uint32_t(i) * 16);
        if (loadingstep(s)) frames.push_back(s.frame);
    }
    ASSERT_GE(frames.size(), 60u);
    EXPECT_EQ(frames[0], 2);
    EXPECT_EQ(s.state.load(), LOADSTATE_INTROLOOP);
    int low = 255, high = 0;
    for (size_t i = 30; i < frames.size(); i++) low = std::min(low, frames[i]), high = std::max(high, frames[i]);
    EXPECT_EQ(low, 20);
    EXPECT_EQ(high, 31);
    for (size_t i = 1; i < frames.size(); i++) EXPECT_EQ(std::abs(frames[i] - frames[i - 1]), 1) << i;
}

TEST(LoadingStatus, LinesByStateTag) {
    const struct {
        uint32_t tag;
        const char* line;
    } rows[] = {
        {NETSTATE_PLAY, "ONLINE."},
        {NETSTATE_OFFLINE, "OFFLINE."},
        {NETSTATE_HOST, "HOSTING..."},
        {NETSTATE_JOIN, "JOINING..."},
        {NETSTATE_AUTH, "AUTHENTICATING..."},
        {0x7465726D, "TERMINATED..."},
        {0x6661696C, "FAILED TO CONNECT..."},
        {0x71717171, "OFFLINE."},
        {0, "OFFLINE."},
    };
    for (const auto& row : rows) EXPECT_STREQ(loadingstatusline(row.tag), row.line) << std::hex << row.tag;
}

class LoadingScreenRun : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        for (const char* name : {"loaddata.dat", "fonts01.dat"}) {
            const std::filesystem::path target = root / "disc" / "TOLVAR00" / "teams";
            std::filesystem::create_directories(target);
            std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / name, target / name);
        }
        PLAT_usevirtualclock(50000, 1);
        savedpointer = pointerservices;
        savedhardware = hardwareservices;
        hardwareservices.fliprender = fliprender;
        LOADING_setthreaddrawing(0);
        demorequest = 0;
        loadingscreen.intro = 1;
        presses = -1;
        pointerservices.buttons = []() -> uint32_t {
            if (presses < 0) return 0;
            return presses-- == 0 ? 0x50000u : 0u;
        };
    }
    void TearDown() override {
        pointerservices = savedpointer;
        hardwareservices = savedhardware;
        LOADING_setthreaddrawing(-1);
        LOADING_setlobbygame(-1);
        LOADING_setstatetag(nullptr);
        PLAT_userealclock();
        demorequest = 0;
        // The screen's end restarts the pointer in this test's arena: give its records back with it.
        MOUSE_shutdown();
        SceneTest::TearDown();
    }
    PointerServices savedpointer{};
    HardwareServices savedhardware{};
    static inline std::atomic<int> presses{-1};

    static size_t quads() {
        size_t count = 0;
        for (const std::string& event : recording::log.events) count += event.rfind("draw", 0) == 0;
        return count;
    }
};

TEST_F(LoadingScreenRun, FirstScreenIsTheIntroWhichTimesOutIntoTheDemo) {
    const uint32_t draws = RAND_drawcount();
    const uint32_t start = PLAT_millis();
    startloadingscreen();
    EXPECT_EQ(RAND_drawcount(), draws) << "the intro draws nothing";
    EXPECT_EQ(loadingscreen.state.load(), LOADSTATE_INTRO);
    EXPECT_GT(quads(), 0u) << "the intro picture was drawn";
    stoploadingscreen();
    EXPECT_EQ(PLAT_elapsed(PLAT_millis(), start), 3601u * 16u) << "3601 steps of 16 ms";
    EXPECT_EQ(demorequest, 1);
    EXPECT_EQ(loadingscreen.intro, 1) << "the intro stays for the next screen";
    EXPECT_EQ(loadingscreen.thread, nullptr);
    EXPECT_EQ(loadingscreen.bar, nullptr);
    for (TexRect* frame : loadingscreen.frames) EXPECT_EQ(frame, nullptr);
}

TEST_F(LoadingScreenRun, AMouseButtonEndsTheIntro) {
    const uint32_t start = PLAT_millis();
    startloadingscreen();
    presses = 40;
    stoploadingscreen();
    EXPECT_EQ(PLAT_elapsed(PLAT_millis(), start), 40u * 16u);
    EXPECT_EQ(demorequest, 0);
    EXPECT_EQ(loadingscreen.intro, 0) << "the intro is over";
}

TEST_F(LoadingScreenRun, LaterScreensDrawAPictureSetOnTheMatchStream) {
    loadingscreen.intro = 0;
    for (int run = 0; run < 3; run++) {
        const uint32_t draws = RAND_drawcount();
        startloadingscreen();
        ASSERT_EQ(RAND_drawcount(), draws + 1);
        const SyncLogEntry& entry = RAND_logentry(draws);
        ASSERT_NE(entry.where, nullptr);
        EXPECT_NE(std::string(entry.where).find("loadingscreen.cpp"), std::string::npos);
        EXPECT_EQ(loadingscreen.state.load() & ~1u, LOADSTATE_PICTURE);
        for (int i = 0; i < 3; i++) loadingnetsync();
        EXPECT_EQ(loadingscreen.progress.load(), 30);
        const size_t before = recording::log.events.size();
        stoploadingscreen();
        EXPECT_EQ(loadingscreen.progress.load(), 100);
        // The full bar, once more, from the game thread.
        bool drew = false;
        for (size_t i = before; i < recording::log.events.size(); i++) drew |= recording::log.events[i].rfind("draw", 0) == 0;
        EXPECT_TRUE(drew) << run;
    }
}

TEST_F(LoadingScreenRun, APausedThreadKeepsItsClock) {
    loadingscreen.intro = 0;
    startloadingscreen();
    EXPECT_EQ(pauseloadingthread(0), 1);
    // The thread stops at the top of its loop once its pass ends; a pass under way when the clock
    // moves (a loaded machine may hold it there a while) still counts the move, so the clock is
    // moved again until a whole move goes uncounted.
    bool held = false;
    for (int attempt = 0; attempt < 5 && !held; attempt++) {
        const int16_t before = loadingscreen.ticks.load();
        PLAT_advanceclock(1600);
        PLAT_realsleep(20);
        held = loadingscreen.ticks.load() == before;
    }
    EXPECT_TRUE(held) << "the paused thread counts the clock";
    const int16_t ticks = loadingscreen.ticks.load();
    EXPECT_EQ(pauseloadingthread(1), 1);
    for (int i = 0; i < 200 && loadingscreen.ticks.load() == ticks; i++) PLAT_realsleep(5);
    EXPECT_GE(loadingscreen.ticks.load(), ticks + 100);
    stoploadingscreen();
    EXPECT_EQ(pauseloadingthread(1), 0) << "no thread";
}

// The thread draws the bar while the game thread makes and frees textures, both under the render
// core's lock (run under ThreadSanitizer too).
TEST_F(LoadingScreenRun, ThreadDrawsTheBarWhileTheGameThreadMakesTextures) {
    loadingscreen.intro = 0;
    LOADING_setthreaddrawing(1);
    startloadingscreen();
    const std::vector<uint16_t> pixels(64 * 64, 0x7E0);
    for (int step = 0; step < 9; step++) {
        loadingnetsync();
        for (int i = 0; i < 20; i++) {
            TexRect* texture = createtexture(64, 64, 0, &pixformat565);
            ASSERT_NE(texture, nullptr);
            uploadtexture(texture, pixels.data(), 128, &pixformat565);
            freetexture(texture);
        }
        PLAT_realsleep(2);
    }
    stoploadingscreen();
    size_t flips = 0;
    for (const std::string& event : recording::log.events) flips += event == "flip";
    // Three frames of the picture, the full bar, and at least one bar from the thread.
    EXPECT_GT(flips, 4u);
}

// An online-lobby game: seven lettered status lines; each new session state takes the next line down
// from y 315 (an unknown one the "OFFLINE." line), every line so far drawn each frame; the lines go
// at the stop, and no full bar is drawn then.
TEST_F(LoadingScreenRun, LobbyStatusLinesGoDownTheScreen) {
    static std::atomic<uint32_t> tag{NETSTATE_HOST};
    tag = NETSTATE_HOST;
    LOADING_setlobbygame(1);
    LOADING_setstatetag([]() -> uint32_t { return tag.load(); });
    loadingscreen.intro = 0;
    initloadingitems();
    for (TexRect* line : loadingscreen.statuslines) EXPECT_NE(line, nullptr);
    const int lineheight = loadingscreen.lineheight;
    ASSERT_GT(lineheight, 10);
    LOADING_setthreaddrawing(1);
    startloadingscreen();
    ASSERT_EQ(loadingscreen.shownlines.load(), 1) << "the picture shows the first state";
    EXPECT_EQ(loadingscreen.shown[0], loadingstatusindex(NETSTATE_HOST));
    const struct {
        uint32_t tag;
        const char* line;
    } steps[] = {{NETSTATE_JOIN, "JOINING..."}, {NETSTATE_AUTH, "AUTHENTICATING..."}, {0x71717171, "OFFLINE."}, {NETSTATE_PLAY, "ONLINE."}};
    uint8_t shown = 1;
    for (const auto& step : steps) {
        tag = step.tag;
        loadingnetsync();   // the progress moves: the thread draws the bar and the status
        for (int i = 0; i < 1000 && loadingscreen.shownlines.load() == shown; i++) PLAT_realsleep(2);
        ASSERT_EQ(loadingscreen.shownlines.load(), ++shown) << step.line;
        EXPECT_STREQ(loadingstatusline(step.tag), step.line);
        EXPECT_EQ(loadingscreen.shown[shown - 1], loadingstatusindex(step.tag)) << step.line;
        EXPECT_EQ(loadingscreen.liney, 315 + (shown - 1) * lineheight) << step.line;
    }
    // The thread counts a line before it draws it: the frame that showed the last line ends (the
    // thread draws under the render lock) before the stop's draws are counted.
    { const RenderLockHold hold; }
    const size_t before = recording::log.events.size();
    stoploadingscreen();
    size_t draws = 0;
    for (size_t i = before; i < recording::log.events.size(); i++) draws += recording::log.events[i].rfind("draw", 0) == 0;
    EXPECT_EQ(draws, 0u) << "a lobby game's bar is not drawn full at the stop";
    for (TexRect* line : loadingscreen.statuslines) EXPECT_EQ(line, nullptr);
}

// Entries the screen must refuse: short, empty, of another depth or too small for their pixels.
TEST_F(LoadingScreenRun, PictureEntriesAreCheckedAgainstTheirSize) {
    auto image = [](uint16_t width, uint16_t height, uint16_t bits, size_t pixelbytes) {
        std::vector<uint8_t> entry(10 + pixelbytes, 0x55);
        entry[0] = 1;
        entry[4] = uint8_t(width), entry[5] = uint8_t(width >> 8);
        entry[6] = uint8_t(height), entry[7] = uint8_t(height >> 8);
        entry[8] = uint8_t(bits), entry[9] = uint8_t(bits >> 8);
        return entry;
    };
    const struct {
        std::vector<uint8_t> entry;
        bool accepted;
        const char* what;
    } rows[] = {
        {image(16, 8, 16, 16 * 8 * 2), true, "16-bit"},
        {image(16, 8, 8, 16 * 8 + 512), true, "8-bit with its colours"},
        {image(16, 8, 8, 16 * 8), false, "8-bit without its colours"},
        {image(16, 8, 16, 16 * 8 * 2 - 1), false, "one byte short"},
        {image(16, 8, 4, 64), false, "4-bit"},
        {image(16, 8, 24, 16 * 8 * 3), false, "24-bit"},
        {image(16, 8, 0x110, 16 * 8 * 2), false, "depth with a high byte"},
        {image(0, 8, 16, 0), false, "no width"},
        {image(16, 0, 16, 0), false, "no height"},
        {image(0xFFFF, 0xFFFF, 16, 64), false, "huge"},
        {std::vector<uint8_t>(9, 0), false, "shorter than its header"},
    };
    for (const auto& row : rows) {
        TexRect* texture = loadingtexture(row.entry.data(), uint32_t(row.entry.size()));
        EXPECT_EQ(texture != nullptr, row.accepted) << row.what;
        if (texture) freetexture(texture);
    }
    EXPECT_EQ(loadingtexture(nullptr, 100), nullptr);
}

// The builder's archive: every picture the screen uses is there with the sizes it draws.
TEST_F(LoadingScreenRun, BuiltArchiveHoldsEveryPicture) {
    const uint16_t archive = ARC_open(LOADDATA_ARCHIVE, LOADDATA_TABLESIZE);
    ASSERT_NE(archive, ARC_NONE);
    auto check = [&](uint32_t entry, int width, int height) {
        const auto* data = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
        ASSERT_NE(data, nullptr) << entry;
        EXPECT_EQ(data[4] | data[5] << 8, width) << entry;
        EXPECT_EQ(data[6] | data[7] << 8, height) << entry;
        TexRect* texture = loadingtexture(data, ARC_entrysize(archive, entry));
        EXPECT_NE(texture, nullptr) << entry;
        if (texture) freetexture(texture);
        ARC_releaseentry(archive, entry);
    };
    for (uint32_t first : {0u, 8u, 16u, 62u, 142u})
        for (uint32_t i = 0; i < 8; i++) check(first + i, LOADING_TILEWIDTH, LOADING_TILEHEIGHT);
    check(LOADDATA_BAR, 240, 24);
    for (uint32_t i = 0; i < 32; i++) check(LOADDATA_INTROFRAMES + i, LOADING_STRIPWIDTH, LOADING_STRIPHEIGHT);
    ARC_close(archive);
}

}  // namespace
