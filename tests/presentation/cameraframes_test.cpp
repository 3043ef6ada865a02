// The first pre-snap frame of a scrimmage down in a seeded demo with the services the game's start-up
// fills, drawn on the accelerator back end through the match's own frame: once with the follow camera (choice 0, applied as the camera menu
// applies it whenever the demo puts its own choice back) and once with the demo's telecast. Written
// beside the build (cameraframes/*.png) for a person to look at; two runs of the same seed give the
// same bytes, and the frame shows the ball, the turf and the figures where the camera means them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "camerasight.h"
#include "engine/mathops.h"
#include "game/programmain.h"
#include "engine/objects.h"
#include "match/match_fixture.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "presentation/cameras.h"
#include "render/accel_fixture.h"

namespace {

namespace fs = std::filesystem;
using Frame = std::vector<uint16_t>;

struct Rgb {
    int r, g, b;
};
Rgb rgbof(uint16_t p) { return {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31}; }
bool turf(Rgb c) { return c.g > c.r + 20 && c.g > c.b + 20; }
bool line(Rgb c) { return c.r > 150 && c.g > 150 && c.b > 150; }

struct Shot {
    Frame pixels;
    int32_t ballx = -1, bally = -1;   // the ball's place on the screen
    bool found = false;
};

class CameraFrames : public MatchWorld {
protected:
    void SetUp() override
    {
        MatchWorld::SetUp();
        // The services the game's start-up fills (the team art, the depth chart's field positions,
        // the match's links for the league); the display's own below.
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
    void TearDown() override
    {
        endmatch();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        stoprender();
        killmathops();
        MatchWorld::TearDown();
    }

    // The demo of the seed up to the first frame of a scrimmage down whose offence stands set, that
    // frame drawn by the match; choice -1 keeps the demo's telecast.
    Shot presnap(uint32_t seed, int16_t choice)
    {
        endmatch();
        resetworld(seed);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        Shot shot;
        // The scene is loaded with drawing on, as a window or a run writing frames loads it.
        FRAMES_start(false, "", FrameSelect{});
        if (!rununtil([]() { return currentmode != GAME_start; }, 5))
            return shot;
        FRAMES_start(true, "", FrameSelect{});
        bool kicked = false;
        auto ready = [&]() {
            if (currentmode != GAME_framecallback)
                return false;
            if (choice >= 0 && maincamera.choice != choice && maincamera.mode != CAMMODE_FLYOVER)
                CAM_setmodeforphase(&maincamera, choice);
            if (gamestate.down == DOWN_KICKOFF)
                kicked = true;
            return kicked && gamestate.down >= 1 && gamestate.down <= 4 && (PlayFlags & PLAYFLAG_PRESNAP) &&
                   !(PlayFlags & PLAYFLAG_BALLLIVE) && sidestate[offenceside] == SIDESTATE_SET &&
                   ball.state == BALL_ATSPOT && setat == -1 && !ISOCAM_record();
        };
        if (!rununtil(ready, 60000))
            return shot;
        // The next pass of the match draws its frame.
        FRAMES_start(false, "", FrameSelect{});
        rununtil([]() { return true; }, 1);
        FRAMES_start(true, "", FrameSelect{});
        shot.pixels.assign(640 * 480, 0);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, shot.pixels.data()));
        shot.found = CAMTEST_onscreen(GAME_mainview(), BALL_body()->pos, &shot.ballx, &shot.bally);
        return shot;
    }

    static void save(const Frame& f, const std::string& file)
    {
        const fs::path folder = fs::path(TOLVAR_BUILD_DIR) / "cameraframes";
        fs::create_directories(folder);
        std::vector<uint8_t> rgb;
        for (uint16_t p : f) {
            Rgb c = rgbof(p);
            rgb.insert(rgb.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
        }
        EXPECT_TRUE(PLAT_writepng((folder / file).string().c_str(), rgb.data(), 640, 480));
    }

    // The share of turf among the pixels of a region, in percent.
    static int turfshare(const Frame& f, int x0, int y0, int x1, int y1)
    {
        int all = 0, green = 0;
        for (int y = y0; y < y1; y += 4)
            for (int x = x0; x < x1; x += 4) {
                all++;
                green += turf(rgbof(f[size_t(y) * 640 + size_t(x)]));
            }
        return all ? green * 100 / all : 0;
    }
    // Pixels in a box round the ball that are neither turf nor a white line: the figures.
    static int figurepixels(const Shot& s)
    {
        int count = 0;
        for (int y = std::max(0, s.bally - 90); y < std::min(480, s.bally + 60); y++)
            for (int x = std::max(0, s.ballx - 120); x < std::min(640, s.ballx + 120); x++) {
                const Rgb c = rgbof(s.pixels[size_t(y) * 640 + size_t(x)]);
                count += !turf(c) && !line(c);
            }
        return count;
    }
};

TEST_F(CameraFrames, TheFirstPreSnapFrameFromBehindTheBallAndFromTheTelecast)
{
    struct Row {
        const char* name;
        int16_t choice;
        int ballxmin, ballxmax;   // where the ball must be across the screen
        int lowerturf;            // least turf share of the lower half, percent
    } rows[] = {
        {"follow", 0, 213, 427, 60},
        {"telecast", -1, 0, 640, 30},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Shot first = presnap(SEED, r.choice);
        ASSERT_FALSE(first.pixels.empty()) << "no pre-snap frame";
        save(first.pixels, std::string(r.name) + ".png");
        ASSERT_TRUE(first.found) << "the ball is behind the camera";
        EXPECT_GE(first.ballx, r.ballxmin);
        EXPECT_LT(first.ballx, r.ballxmax);
        EXPECT_GE(first.bally, 0);
        EXPECT_LT(first.bally, 480);
        EXPECT_GE(turfshare(first.pixels, 0, 240, 640, 480), r.lowerturf) << "turf in the lower half";
        EXPECT_GT(figurepixels(first), 1500) << "figures around the ball";
        const Shot again = presnap(SEED, r.choice);
        EXPECT_TRUE(again.pixels == first.pixels) << "the same seed drew another frame";
    }
}

}  // namespace
