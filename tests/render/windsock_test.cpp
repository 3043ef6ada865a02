// The wind indicator: the drawing order by the wind's sector, the droop and ripple by strength, and
// the rings it is built of.
#include "render/windsock.h"

#include "engine/environment.h"
#include "engine/fixmatrix.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "recordingbackend.h"
#include "render/sceneservices.h"
#include "render/views.h"

#include <gtest/gtest.h>

namespace {

TEST(WindFrames, SectorsStrengthAndDroop) {
    const struct {
        int32_t direction, strength, heading;
        bool linesfirst;
        int32_t start, tilt, amplitude;
    } rows[] = {
        {0, 0, 0, false, 4, 500, 0},          // toward the camera heading: the sock before the pole
        {2048, 0, 0, true, 2, 500, 0},        // sector 4: the pole first
        {1100, 300, 0, true, 6, 275, 9},      // sector 2
        {3500, 665, 0, false, 4, 0, 20},      // level at 665
        {100, 900, 4000, false, 4, -176, 28}, // beyond it the sock lifts; the heading turns the angle
    };
    for (const auto& r : rows) {
        WindFrame f = windframe(r.direction, r.strength, r.heading);
        EXPECT_EQ(f.linesfirst, r.linesfirst) << r.direction;
        EXPECT_EQ(f.startpoint, r.start) << r.direction;
        EXPECT_EQ(f.tilt, r.tilt) << r.strength;
        EXPECT_EQ(f.amplitude, r.amplitude) << r.strength;
    }
    // With no wind the sock hangs by 500 x 14 / 16.
    EXPECT_EQ(windframe(0, 0, 0).tilt * -14 / 16, -437);
}

class WindSock : public RecordingTest {
protected:
    ObjList* list = nullptr;
    ObjRecord* sock = nullptr;
    void SetUp() override {
        RecordingTest::SetUp();
        static ObjTypeTable types{};
        types.objectpoolsize = 4;
        types.listpoolsize = 2;
        types.rows[15] = ObjTypeRow{1, WINDINDICATOR_DATASIZE, createwindobject, killwindobject, nullptr, drawwindobject};
        list = OBJ_init(&types);
        MATH_setview(256, 640, 480);
        PROJ_setnear(1, 1.0f);
        envconditions = EnvConditions{};
    }
    void TearDown() override {
        OBJ_shutdown();
        envconditions = EnvConditions{};
        RecordingTest::TearDown();
    }
    // One frame of the sock: the colour of the first vertex drawn.
    uint32_t firstcolour() {
        recording::log = {};
        initmathdll();
        drawwindcallback(sock);
        flushbuffers();
        std::vector<RenderVertex> v = recording::vertices();
        return v.empty() ? 0xDEADBEEF : v[0].colour;
    }
};

TEST_F(WindSock, AFrameDrawsTheShadedSockTheMouthLinesAndThePole) {
    sock = OBJ_create(list, 15, nullptr);
    ASSERT_NE(sock, nullptr);
    for (uint16_t direction : {0, 2048}) {
        envconditions.winddirection = direction;
        envconditions.windspeed = 300;
        firstcolour();
        bool black = false, pole = false;
        int shades = 0;
        for (const RenderVertex& v : recording::vertices()) {
            black |= v.colour == 0xFF000000u;
            pole |= v.colour == 0xFF707070u;
            for (uint32_t grey : {80u, 176u, 208u, 224u}) shades += v.colour == (0xFF000000u | grey * 0x010101u);
        }
        EXPECT_TRUE(black) << direction;
        EXPECT_TRUE(pole) << direction;
        // Eight sections of eight panels, two triangles each.
        EXPECT_GT(shades, 8 * 8 * 2) << direction;
    }
}

TEST_F(WindSock, AStillSockHangsAndDoesNotRipple) {
    envconditions.windspeed = 0;
    sock = OBJ_create(list, 15, nullptr);
    const WindRing* rings = windrings();
    ASSERT_NE(rings, nullptr);
    // Built still: points 2..7 of a ring have a quarter of their y.
    EXPECT_NEAR(rings[0].points[4][1], -0x180000 / 4, 32) << "point 4 lies at a quarter of -radius";
    EXPECT_NEAR(rings[0].points[0][1], 0x180000, 32) << "point 0 keeps its y";
    EXPECT_EQ(rings[3].height, uint16_t((8 + 48) << 16));
    firstcolour();
    ScreenVertex before[WIND_RINGS];
    for (int k = 0; k < WIND_RINGS; k++) before[k] = rings[k].projected[0];
    for (int frame = 0; frame < 5; frame++) firstcolour();
    for (int k = 0; k < WIND_RINGS; k++) {
        EXPECT_EQ(rings[k].projected[0].sx, before[k].sx) << k;
        EXPECT_EQ(rings[k].projected[0].sy, before[k].sy) << k;
    }
    // In a wind the rings move from frame to frame.
    envconditions.windspeed = 400;
    firstcolour();
    int32_t y = rings[5].projected[0].sy;
    firstcolour();
    EXPECT_NE(rings[5].projected[0].sy, y);
}

}  // namespace
