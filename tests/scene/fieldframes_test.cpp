// Frames of the match's field as the build's data draws it on the accelerator back end: an
// exhibition started to its kickoff, the main view placed by hand (the broadcast cameras come with
// the presentation) behind the kicking team and on the sideline, in fair weather by day and in rain
// at night. The frames are written beside the build (fieldframes/*.png) for a person to look at;
// the test checks the yard lines where they must be, the turf between them and the sky above.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/mathops.h"
#include "engine/projection.h"
#include "engine/objects.h"
#include "match/ball.h"
#include "match/match_fixture.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "render/accel_fixture.h"
#include "render/views.h"
#include "scene/fieldscene.h"

namespace {

namespace fs = std::filesystem;
using Frame = std::vector<uint16_t>;
constexpr int32_t YARD = 1 << 20;   // field units

struct Rgb {
    int r, g, b;
};
Rgb rgbof(uint16_t p) { return {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31}; }

class FieldFrames : public MatchWorld {
protected:
    void SetUp() override
    {
        MatchWorld::SetUp();
        initmathops();
        renderkind = RENDERKIND_GLIDE;
        GLIDE_failload(false);
        ASSERT_EQ(GLIDE_load(), 1);
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        FRAMES_start(true, "", FrameSelect{});   // no drawing while the match runs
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

    bool kickoff(uint16_t stadium, uint16_t weather, uint16_t night)
    {
        STAD_id = stadium;
        ENV_weather = weather;
        ENV_night = night;
        currentmode = GAME_start;
        // The scene is loaded with drawing on, as a window or a run writing frames loads it.
        FRAMES_start(false, "", FrameSelect{});
        if (!rununtil([]() { return currentmode != GAME_start; }, 5)) return false;
        FRAMES_start(true, "", FrameSelect{});
        return rununtil(kickoffsetup, 4000);
    }

    // The main view placed at a field position (yards) with its angles; one frame drawn and read.
    Frame look(float x, float y, float z, int16_t pitch, int16_t yaw)
    {
        ViewRec* view = GAME_mainview();
        clearviewcallback(view);
        // The camera mirrors the view when the home side defends the other end; a hand-placed view
        // looks at the field as stored.
        view->flags &= ~VIEW_MIRRORED;
        view->zoom = view->targetzoom = VIEWSCALE_UNIT;
        updateviewzoom(view);
        const int16_t angles[3] = {pitch, 0, yaw};
        setviewangles(view, angles);
        const int32_t position[3] = {int32_t(x * YARD), int32_t(y * YARD), int32_t(z * YARD)};
        setviewposition(view, position);
        FRAMES_start(false, "", FrameSelect{});
        updateframe();
        Frame pixels(640 * 480);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
        FRAMES_start(true, "", FrameSelect{});
        return pixels;
    }
    // Where a field point (yards) lands on the screen of the main view.
    static ScreenVertex project(float x, float y) { return project(x, y, 0); }
    // Where a point of the field (yards, z up) lands on the screen of the main view.
    static ScreenVertex project(float x, float y, float z)
    {
        buildviewmatrix(GAME_mainview());
        const int32_t p[3] = {int32_t(x * 76.8f * 65536), int32_t(y * 76.8f * 65536), int32_t(z * 76.8f * 65536)};
        ScreenVertex s;
        PROJ_points(p, &s, 1);
        return s;
    }
    static Rgb at(const Frame& f, int x, int y) { return rgbof(f[size_t(y) * 640 + size_t(x)]); }
    static void save(const Frame& f, const std::string& file)
    {
        const fs::path folder = fs::path(TOLVAR_BUILD_DIR) / "fieldframes";
        fs::create_directories(folder);
        std::vector<uint8_t> rgb;
        for (uint16_t p : f) {
            Rgb c = rgbof(p);
            rgb.insert(rgb.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
        }
        EXPECT_TRUE(PLAT_writepng((folder / file).string().c_str(), rgb.data(), 640, 480));
    }
    static bool white(Rgb c) { return c.r > 150 && c.g > 150 && c.b > 150; }
    static bool turf(Rgb c) { return c.g > c.r + 20 && c.g > c.b + 20; }
};

TEST_F(FieldFrames, AFootballFieldInAStadiumFromBehindTheOffenceAndTheSideline)
{
    ASSERT_TRUE(kickoff(0, WEATHER_FAIR, 0));
    const Frame behind = look(0, -75, 9, 1180, 0);
    save(behind, "behind.png");
    // Up the screen's middle column from the goal line to the far 45: white yard lines (and the try
    // line) with nothing but turf between them.
    const int goalrow = project(0.5f, -50).sy >> 16;
    ASSERT_GT(goalrow, 200);
    ASSERT_LT(goalrow, 400);
    std::vector<int> runs;
    bool inline_ = false;
    const int farrow = project(0.5f, 45).sy >> 16;
    for (int row = std::min(goalrow + 6, 479); row > farrow; row--) {
        const Rgb c = at(behind, 330, row);
        if (white(c) && !inline_) {
            runs.push_back(row);
        } else if (!white(c)) {
            EXPECT_TRUE(turf(c) || inline_) << "row " << row;
        }
        inline_ = white(c);
    }
    EXPECT_GE(runs.size(), 10u) << "yard lines seen up the field";
    // The sky at the top of the frame, over the stands.
    const Rgb sky = at(behind, 320, 2);
    EXPECT_GT(sky.b, sky.g - 10) << "no sky above the stadium";

    const Frame side = look(-48, 0, 14, 1200, 1024);
    save(side, "sideline.png");
    int turfpixels = 0;
    for (int y = 240; y < 480; y += 8)
        for (int x = 0; x < 640; x += 8) turfpixels += turf(at(side, x, y));
    EXPECT_GT(turfpixels, 600) << "the lower half of the sideline view is turf";
}

TEST_F(FieldFrames, ACameraInTheFrontRowsOfAStandSeesGroundUnderIt)
{
    // Where a sideline shot follows a pass beyond the end line: just behind the end stand's wall, at
    // the height of its front rows, turned along the stand. Below the rows there is ground, not the
    // sky (or black) showing through a stadium with nothing under its stands.
    for (const uint16_t stadium : {uint16_t(0), uint16_t(5)}) {
        SCOPED_TRACE(stadium);
        ASSERT_TRUE(kickoff(stadium, WEATHER_FAIR, 0));
        const Frame frame = look(17, -80.4f, 4, 1084, 3223);
        if (stadium == 0)
            save(frame, "understand.png");
        // What shows through where there is nothing: the sky by day (black at night, in a dome).
        int gap = 0, seen = 0;
        for (int y = 240; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4) {
                const Rgb c = at(frame, x, y);
                gap += c.r + c.g + c.b < 12 || (c.b > c.r + 40 && c.b > c.g + 15);
                seen++;
            }
        EXPECT_LT(gap * 100, seen * 2) << gap << " of " << seen << " pixels see through";
        endmatch();
    }
}

TEST_F(FieldFrames, ADomeIsClosedOverheadByALitRoof)
{
    // A covered stadium has no sky (the clear colour is black): its roof must close the view above
    // the stands wherever the broadcast cameras look, from the sideline and from behind an end
    // zone, up at the roof: no black showing through, and the roof not one flat colour (panels,
    // trusses and lights). The frames are saved as dome-*.png.
    ASSERT_TRUE(kickoff(3, WEATHER_FAIR, 0));
    struct Shot {
        const char* file;
        float x, y, z;
        int16_t pitch, yaw;
    } shots[] = {{"dome-sideline.png", -48, 0, 14, 1200, 1024},
                 {"dome-up.png", -40, 0, 8, 850, 1024},
                 {"dome-behind.png", 0, -75, 9, 1100, 0},
                 {"dome-corner.png", -30, -60, 20, 950, 512}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.file);
        const Frame frame = look(shot.x, shot.y, shot.z, shot.pitch, shot.yaw);
        save(frame, shot.file);
        int black = 0, seen = 0;
        std::vector<int> greys(64, 0);
        // The upper half below the score bug.
        for (int y = 64; y < 240; y += 4)
            for (int x = 0; x < 640; x += 4) {
                const Rgb c = at(frame, x, y);
                black += c.r + c.g + c.b < 24;
                greys[size_t((c.r + c.g + c.b) / 12)]++;
                seen++;
            }
        EXPECT_LT(black * 100, seen) << black << " of " << seen << " pixels above the stands are black";
        int levels = 0;
        for (int n : greys) levels += n * 100 > seen;
        EXPECT_GE(levels, 6) << "the upper half in so few shades is one flat surface";
    }
}

TEST_F(FieldFrames, RainAtNightGivesTheWetFieldAndTheDarkSky)
{
    ASSERT_TRUE(kickoff(5, WEATHER_RAINY, 1));
    const Frame frame = look(0, -75, 9, 1180, 0);
    save(frame, "rainnight.png");
    const Rgb sky = at(frame, 320, 2);
    EXPECT_LT(sky.r + sky.g + sky.b, 120) << "the night sky is dark";
    const ScreenVertex mid = project(0.5f, -12.5f);
    EXPECT_TRUE(turf(at(frame, 330, std::clamp(mid.sy >> 16, 0, 479))));
}

TEST_F(FieldFrames, TheBallIsABrownFootballWithWhiteLaces)
{
    ASSERT_TRUE(kickoff(0, WEATHER_FAIR, 0));
    // The ball shown on the ground ten yards out (the kick itself waits for the kicking side).
    ObjRecord* body = BALL_body();
    ASSERT_NE(body, nullptr);
    body->pos[0] = 0;
    body->pos[1] = -10 * YARD;
    body->pos[2] = 0;
    BALL_setactive(true);
    int32_t ball[3];
    BALL_position(ball);
    const float x = float(ball[0]) / YARD, y = float(ball[1]) / YARD, z = float(ball[2]) / YARD;
    // Side on (its length lies along x), a yard and a half away and a little above.
    const Frame frame = look(x, y - 1.5f, z + 0.4f, 1260, 0);
    save(frame, "ball.png");
    const ScreenVertex centre = project(x, y, z + 0.1f);
    const int cx = centre.sx >> 16, cy = centre.sy >> 16;
    ASSERT_TRUE(cx > 20 && cx < 620 && cy > 20 && cy < 460) << cx << "," << cy;
    // Leather brown around the centre, and the ball a good size at this distance (11 inches long).
    int brown = 0, laces = 0;
    for (int dy = -40; dy <= 40; dy++)
        for (int dx = -60; dx <= 60; dx++) {
            const Rgb c = at(frame, std::clamp(cx + dx, 0, 639), std::clamp(cy + dy, 0, 479));
            brown += c.r > c.g + 20 && c.g > c.b && c.r > 60 && c.r < 200;
            laces += white(c) && dy < 0;
        }
    EXPECT_GT(brown, 400) << "no brown ball";
    EXPECT_GT(laces, 5) << "no white laces on top";
}

}  // namespace
