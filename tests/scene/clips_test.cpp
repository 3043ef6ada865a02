// Video clips: the clip table's shape, the two places a clip is looked for, and playclip's slots,
// played by the movie player on the virtual clock from a data disc of the test's own.
#include "scene/clips.h"

#include "engine/app.h"
#include "engine/archive_fixture.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/pixwin.h"
#include "render/pixel_fixture.h"
#include "platform/clock.h"
#include "render/movie.h"
#include "render/views.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Slots 0, 3 and 7 hold an empty string, not a null pointer, and carry flags 3 where a named clip
// has 2. Adding or emptying a slot means changing the list of indices here too.
TEST(ClipTable, EmptySlotsAndMovieNames) {
    for (int i = 0; i < CLIP_COUNT; i++) {
        const ClipEntry& clip = ClipTable[i];
        ASSERT_NE(clip.name, nullptr) << i;
        const bool empty = i == 0 || i == 3 || i == 7;
        EXPECT_EQ(clip.flags, empty ? 3u : 2u) << i;
        EXPECT_EQ(clip.name[0] == '\0', empty) << i;
        if (empty) continue;
        const std::string name = clip.name;
        EXPECT_EQ(name.substr(name.size() - 4), ".wve") << i;
        if (i >= 8) {
            EXPECT_LE(name.size(), 12u) << "milestone clip " << i;
        }
        // Comparing only with earlier slots covers each pair once. An empty earlier slot passes,
        // since the name checked here is not empty.
        for (int j = 0; j < i; j++) EXPECT_STRNE(ClipTable[j].name, clip.name) << i << " and " << j;
    }
    EXPECT_STREQ(ClipTable[4].name, "intro.wve") << "the title sequence";
}

TEST(ClipPaths, ProgramFolderThenDiscOfAnyLength) {
    EXPECT_EQ(clipprogrampath("logo.wve"), ".\\cinema\\logo.wve");
    // The root is 602 characters long, so a path built in a short fixed buffer would come out cut
    // and fail the comparison.
    const std::string root = "/" + std::string(600, 'd') + "/";
    EXPECT_EQ(clipdiscpath(root.c_str(), "ms-a-01.wve"), root + "tolvar00\\cinema\\ms-a-01.wve");
    // A null root adds nothing in front, which leaves a relative path.
    EXPECT_EQ(clipdiscpath(nullptr, "x.wve"), "tolvar00\\cinema\\x.wve");
}

class ClipPlayer : public PixelTest {
protected:
    fs::path root;
    LaunchOptions savedlaunch;
    HardwareServices savedhardware{};

    void SetUp() override {
        PixelTest::SetUp();
        root = TEST_maketempdir("tolvar_clips_");
        savedlaunch = launchoptions;
        launchoptions.data = (root / "disc").string();
        // The folder is made in capitals while clipdiscpath spells it tolvar00, so finding a clip
        // here relies on an open that ignores case.
        fs::create_directories(root / "disc" / "TOLVAR00" / "cinema");
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        PLAT_usevirtualclock(100000, 1);
        AppState.store(APPSTATE_ACTIVE);
        // The services are global: they are kept for TearDown and emptied, so nothing an earlier
        // test installed takes part in playback.
        savedhardware = hardwareservices;
        hardwareservices = HardwareServices{};
        initrow();
    }
    void TearDown() override {
        freerowtable();
        hardwareservices = savedhardware;
        PLAT_userealclock();
        TEST_stoparchives();
        launchoptions = savedlaunch;
        // With an error code remove_all does not throw, so a failed clean-up still reaches the
        // base TearDown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
        PixelTest::TearDown();
    }
    // The builder's one-frame movie as a clip on the disc.
    void putclip(int clip) {
        fs::copy_file(fs::path(TOLVAR_BUILD_DIR) / "testclips" / "onekey.wve",
                      root / "disc" / "TOLVAR00" / "cinema" / ClipTable[clip].name, fs::copy_options::overwrite_existing);
    }
    // Frames shown by a call of playclip (each clip here is one frame).
    static int shown(int a, int b, int c, int d) {
        // Only the difference counts, so flips from set-up or earlier rows don't matter, and
        // unsigned subtraction stays right if the counter wraps.
        const uint32_t before = flipcount();
        playclip(a, b, c, d);
        return int(flipcount() - before);
    }
};

TEST_F(ClipPlayer, ClipOnTheDiscPlaysAndAMissingOneLetsTheNextPlay) {
    putclip(2);
    EXPECT_EQ(openclip(2), 1);
    EXPECT_EQ(movieview().shown, 1);
    EXPECT_EQ(openclip(5), 0) << "in neither place";
    EXPECT_EQ(openclip(0), 0) << "an empty slot";
    EXPECT_EQ(openclip(-1), 0);
    EXPECT_EQ(openclip(CLIP_COUNT), 0);
}

// A first clip that is in the table but has no file, such as 5, doesn't end the call: {5, 2, -1,
// 4} plays 2 and 4. A first index outside the table ends it, even with playable clips behind it. A
// later bad index costs only its own slot, and a clip may play twice, as in {2, 99, -40, 2}.
TEST_F(ClipPlayer, SlotsOfACall) {
    putclip(2);
    putclip(4);
    const struct {
        int clips[4];
        int played;
        const char* what;
    } rows[] = {
        {{2, -1, -1, -1}, 1, "one clip"},
        {{2, 4, -1, -1}, 2, "the start-up pair"},
        {{5, 2, -1, 4}, 2, "a missing first clip, a skipped slot"},
        {{2, 99, -40, 2}, 2, "slots outside the table are skipped"},
        {{-1, 2, 4, 2}, 0, "no valid first clip: nothing"},
        {{CLIP_COUNT, 2, -1, -1}, 0, "first clip past the table: nothing"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(shown(row.clips[0], row.clips[1], row.clips[2], row.clips[3]), row.played) << row.what;
}

TEST_F(ClipPlayer, StartUpClipsTakeOnlyVirtualTime) {
    putclip(2);
    putclip(4);
    const uint32_t start = PLAT_millis();
    playclip(2, 4, -1, -1);
    // Two one-frame movies of 66 ms each on the virtual clock.
    EXPECT_GE(PLAT_millis() - start, 132u);
    // The lower bound proves both frames were held for their time (2 x 66 = 132); this one leaves
    // room for overhead but not for a long wait between clips.
    EXPECT_LT(PLAT_millis() - start, 1000u);
}

}  // namespace
