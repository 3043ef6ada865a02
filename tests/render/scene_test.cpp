// The headless test scene: the match's 3D view over the data builder's stadium, field surface, a
// goalpost and the ball, drawn as model objects through the accelerator back end and the software
// rasterizer. The frame is written as a PNG file (TOLVAR_BUILD_DIR "/testoutput/scene-models.png")
// and key pixels are checked; no test hashes a whole frame (SSE reciprocals differ between
// processors). SceneTest is the fixture later scene pieces (sprites, sky, weather) extend: they add
// their objects to `scene` before calling drawscene().
#include "accel_fixture.h"
#include "model_fixture.h"

#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/objects.h"
#include "match/matchtypes.h"
#include "platform/clock.h"
#include "platform/present.h"
#include "render/framecapture.h"
#include "render/modeldraw.h"
#include "render/ordertable.h"
#include "render/rendermode.h"
#include "render/views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

constexpr float YARDWORLD = 76.8f;   // world units per yard
constexpr int32_t YARDFIELD = 16 << 16;   // 16.16 field units per yard

struct Rgb {
    int r, g, b;
};
Rgb rgbof(uint16_t p) { return {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31}; }
int brightness(Rgb c) { return c.r + c.g + c.b; }

// The largest 1/z of every vertex the rasterizer was handed while it is installed.
float maxq;
GlideEntries realentries;
void watchdraws() {
    realentries = *GLIDE_entries();
    GLIDE_entries()->drawarraycontiguous = [](uint32_t mode, uint32_t count, const void* vertices, uint32_t stride) {
        const uint8_t* v = static_cast<const uint8_t*>(vertices);
        for (uint32_t i = 0; i < count; ++i) {
            float q;
            std::memcpy(&q, v + size_t(i) * stride + 8, 4);
            maxq = std::max(maxq, q);
        }
        realentries.drawarraycontiguous(mode, count, vertices, stride);
    };
}

class SceneTest : public AccelTest {
protected:
    ObjList* scene = nullptr;
    ViewRec* view = nullptr;

    void SetUp() override {
        AccelTest::SetUp();
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        watchdraws();
        ASSERT_NO_FATAL_FAILURE(MODELWORLD_start());
        setsponsorfolder(TOLVAR_BUILD_DIR + "/sponsors/stadium");   // the builder's boards
        OBJ_init(matchobjtypes);
        initviews();
        view = createview(4, 11);
        ASSERT_NE(view, nullptr);
        setviewport(view, 640, 480);
        setviewcolor(mainview(), 110, 150, 210);   // the clear colour: a sky behind the stands
        setlistentry(view->table, 29, LAYER_ALWAYS | LAYER_CLEARCOLOUR | LAYER_CLEARDEPTH | LAYER_DEPTHWRITE, 1);
        // The field surface first, writing no depth, so the shadows drawn far behind it show on it;
        // the stadium, then the goalpost and the ball, with depth.
        setlistentry(view->table, 24, 0, 1);
        setlistentry(view->table, 23, LAYER_DEPTHWRITE, 5);
        setlistentry(view->table, 22, LAYER_DEPTHWRITE, 5);
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        activateview(view);
        // The field set-up's light: shadows half along x, at half strength, black.
        envconditions.light.lightword = 0x8000;
        envconditions.light.lightcos = 0xB505;
        envconditions.light.lightsin = 0xB505;
        envconditions.light.lightlevel = 128;
        maxq = 0;
    }
    void TearDown() override {
        setfieldobjects(nullptr);
        OBJ_freelist(scene);
        killallviews();
        OBJ_shutdown();
        MODELWORLD_stop();
        *GLIDE_entries() = realentries;
        shutdownhardware();
        hardwareservices = HardwareServices{};
        PLAT_userealclock();
        AccelTest::TearDown();
    }

    // A model object at a position in 16.16 field units (x along the field, z up).
    ObjRecord* place(uint32_t entry, uint32_t options, int32_t x, int32_t y, int32_t z = 0) {
        ModelCreateArgs args{options, nullptr, entry, modelworld.archive};
        ObjRecord* object = OBJ_create(scene, OBJTYPE_MODEL, &args);
        EXPECT_NE(object, nullptr);
        if (!object) return nullptr;
        object->pos[0] = x;
        object->pos[1] = y;
        object->pos[2] = z;
        setmodelflags(object);
        OBJ_activate(object);
        return object;
    }

    // The camera: position in world units, pitch (4096ths, below the horizon) and heading.
    void camera(int16_t x, int16_t y, int16_t z, int16_t pitch, int16_t heading = 0) {
        view->worldpos[0] = x;
        view->worldpos[1] = y;
        view->worldpos[2] = z;
        const int16_t angles[3] = {int16_t(1024 + pitch), 0, heading};
        setviewangles(view, angles);
    }

    ObjRecord *stadium = nullptr, *surface = nullptr, *goalpost = nullptr, *other = nullptr, *ball = nullptr;
    void buildscene();

    // Screen position of a world point through the view's camera.
    std::pair<int, int> project(float x, float y, float z) {
        initmathdll();
        buildviewmatrix(view);
        matrixtofloat();
        float m[12];
        getmatrix(m);
        float out[3];
        for (int i = 0; i < 3; ++i) out[i] = x * m[i] + y * m[3 + i] + z * m[6 + i] + m[9 + i];
        float d = view->focal;
        return {int(std::lround(320 + d * out[0] / out[2])), int(std::lround(240 + d * out[1] / out[2]))};
    }

    std::vector<uint16_t> drawscene(const char* name) {
        updateframe();
        std::vector<uint16_t> pixels(640 * 480);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
        std::filesystem::path folder = std::filesystem::path(TOLVAR_BUILD_DIR) / "testoutput";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(PLAT_writeframepng((folder / name).string().c_str(), pixels.data(), 640, 480));
        return pixels;
    }
    // The eye-space point of a world point through the view's camera.
    static Rgb at(const std::vector<uint16_t>& frame, int x, int y) {
        EXPECT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << x << "," << y;
        return rgbof(frame[size_t(std::clamp(y, 0, 479)) * 640 + size_t(std::clamp(x, 0, 639))]);
    }
};

// The builder's stadium with face lighting of its untextured faces, the field surface, both goalposts
// (the second sharing the first's model) and a ball high enough to cast a separate shadow.
void SceneTest::buildscene() {
    stadium = place(TM_STADIUM, MODEL_LIGHTUNTEXTURED | MODEL_LIGHTONCE, 0, 0);
    surface = place(TM_SURFACE, MODEL_SECONDSTAGE, 0, 0);
    setmodellayer(surface, 24);
    goalpost = place(TM_GOALPOST, MODEL_LIGHTUNTEXTURED | MODEL_LIGHTONCE | MODEL_SHADOW, 60 * YARDFIELD, 0);
    setmodellayer(goalpost, 22);
    ModelCreateArgs share{0, goalpost, 0, 0};
    other = OBJ_create(scene, OBJTYPE_MODEL, &share);
    ASSERT_NE(other, nullptr);
    other->pos[0] = -60 * YARDFIELD;
    const int16_t turned[3] = {0, 0, 2048};
    setmodelrotation(other, turned);
    setmodelflags(other);
    OBJ_activate(other);
    ball = place(TM_BALL, MODEL_LIGHTUNTEXTURED | MODEL_LIGHTALWAYS | MODEL_SHADOW, -44 * YARDFIELD, -13 * YARDFIELD,
                 YARDFIELD);
    setmodellayer(ball, 22);
    const int32_t big[3] = {12 << 16, 12 << 16, 12 << 16};
    setmodelscale(ball, big);   // a giant ball, so its shadow covers many pixels
    ASSERT_TRUE(stadium && surface && goalpost && ball);
    FieldObjects field{stadium, surface, nullptr, nullptr};
    setfieldobjects(&field);
}

TEST_F(SceneTest, StadiumFieldGoalpostAndBallAreLitAndShadowed) {
    ASSERT_NO_FATAL_FAILURE(buildscene());
    // From above the sideline at the 25-yard line, 9 yards up, looking at the end zone and the stands.
    camera(int16_t(-35 * YARDWORLD), int16_t(-22 * YARDWORLD), int16_t(9 * YARDWORLD), 250, -400);
    std::vector<uint16_t> frame = drawscene("scene-models.png");

    // Nothing nearer than the near plane reached the rasterizer (decals: 1/z x 1.1).
    EXPECT_GT(maxq, 0.0f);
    EXPECT_LE(maxq, 0.1f * 1.1f + 1e-6f);
    // Turf at mid-field: green over red and blue.
    auto [tx, ty] = project(-41 * YARDWORLD, -4 * YARDWORLD, 0);
    Rgb turf = at(frame, tx, ty);
    EXPECT_GT(turf.g, turf.r + 40) << tx << "," << ty;
    EXPECT_GT(turf.g, turf.b + 40);
    // The ball's shadow (along the light from under the ball) is darker than the turf beside it.
    const float bx = -44 * YARDWORLD, by = -13 * YARDWORLD;
    auto [sx, sy] = project(bx + 0.70711f * 0.5f * (YARDWORLD + 12 * 3.35f * YARDWORLD / 36),
                            by + 0.70711f * 0.5f * (YARDWORLD + 12 * 3.35f * YARDWORLD / 36), 0);
    auto [gx, gy] = project(bx - 6 * YARDWORLD, by, 0);
    Rgb shadow = at(frame, sx, sy), beside = at(frame, gx, gy);
    EXPECT_LT(brightness(shadow) * 10, brightness(beside) * 7) << sx << "," << sy << " vs " << gx << "," << gy;
    // The goalpost's upright is yellow.
    auto [ux, uy] = project(-60 * YARDWORLD - 6 * YARDWORLD / 3, 9.25f * YARDWORLD / 3, 20 * YARDWORLD / 3);
    Rgb upright = at(frame, ux, uy);
    EXPECT_GT(upright.r, 150) << ux << "," << uy;
    EXPECT_GT(upright.g, 120);
    EXPECT_LT(upright.b, 90);
}

// Close to the near stands: a gangway's parapet faces the field (face light 204) and its top faces
// up (255), so the same concrete is darker by 204/255 on the front; and a pylon right beside the
// camera straddles the near plane and is clipped there.
TEST_F(SceneTest, StandFacesAreLitByTheirNormalsAndTheNearPlaneClips) {
    ASSERT_NO_FATAL_FAILURE(buildscene());
    ObjRecord* pylon = place(TM_PYLON, 0, -int32_t(1.2 * YARDFIELD), -int32_t(14.2 * YARDFIELD), 0);
    ASSERT_NE(pylon, nullptr);
    setmodellayer(pylon, 22);
    const int32_t tall[3] = {3 << 16, 3 << 16, 120 << 16};
    setmodelscale(pylon, tall);
    camera(0, int16_t(-14 * YARDWORLD), int16_t(16 * YARDWORLD), 250, 2048);
    std::vector<uint16_t> frame = drawscene("scene-models-near.png");

    EXPECT_LE(maxq, 0.1f * 1.1f + 1e-6f);
    const ModelInstance* pm = static_cast<const ModelInstance*>(pylon->data);
    float nearest = 1e9f, farthest = -1e9f;
    for (uint32_t i = 0; i < pm->eye.count; ++i) {
        nearest = std::min(nearest, pm->eye.data[3 * i + 2]);
        farthest = std::max(farthest, pm->eye.data[3 * i + 2]);
    }
    EXPECT_LT(nearest, MODEL_NEAR);
    EXPECT_GT(farthest, MODEL_NEAR);

    // The first gangway of the near stands, 6.3 yards up: the stands are scaled out from the centre
    // from the wall's ring (30.65 yards out at mid-field, its straight part ending 54 yards along),
    // the parapet 8 yards out and 0.8 deep.
    const float wall = 30.65f * YARDWORLD, ringend = std::hypot(54 * YARDWORLD, wall), base = 6.3f * YARDWORLD;
    auto out = [&](float d) { return wall * (ringend + d * YARDWORLD) / ringend; };
    auto [fx, fy] = project(0, -out(8), base + 0.2f * YARDWORLD);
    auto [px, py] = project(0, -out(8.4f), base + 0.4f * YARDWORLD);
    Rgb front = at(frame, fx, fy), top = at(frame, px, py);

    EXPECT_NEAR(front.r, 180 * 204 / 255, 8) << fx << "," << fy;
    EXPECT_NEAR(top.r, 180, 8) << px << "," << py;
    EXPECT_NEAR(double(front.g) / top.g, 204.0 / 255.0, 0.05);
}

}  // namespace
