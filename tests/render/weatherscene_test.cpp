// The headless test scene's weather on the accelerator back end: a stadium (turf with yard lines, the
// stands) seen from the broadcast camera under the builder's cloud sky, once in rain and once in snow,
// with splashes on the turf and a dust puff of a particle set. The background objects come from an
// archive of the builder's images through their type routines; the frames are drawn by updateframe
// and written as PNG files beside the build (weatherscene/*.png), and key pixels are checked.
#include "accel_fixture.h"

#include "engine/archive_fixture.h"
#include "engine/devices.h"
#include "engine/environment.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "engine/random.h"
#include "platform/clock.h"
#include "platform/pngwrite.h"
#include "render/background.h"
#include "render/framecapture.h"
#include "render/ordertable.h"
#include "render/particles.h"
#include "render/renderqueue.h"
#include "render/rendermode.h"
#include "render/views.h"
#include "testfiles.h"

#include "mkdata/archivewriter.h"
#include "mkdata/skywriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using Frame = std::vector<uint16_t>;
constexpr int32_t UNIT = 0x10000;

struct Rgb {
    int r, g, b;  // 0..255 from the 5-6-5 pixel
};
constexpr uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }
Rgb rgbof(uint16_t p) { return {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31}; }

// ---- the scene's own display objects ----

ParticleSet* puff;
float pufftime;

// A world quad (16.16 corners) drawn at once, one colour.
void worldquad(const int32_t corners[12], uint32_t colour) {
    ScreenVertex s[4];
    PROJ_points(corners, s, 4);
    for (const ScreenVertex& v : s)
        if (v.depth <= UNIT) return;
    setrenderstate(RS_TEXTURE, 0xFFFFFFFFu);
    setrenderstate(RS_COLOUROP, 0);
    begindraw(PRIM_QUAD);
    for (int i = 0; i < 4; i++) {
        const float q = 65536.0f / float(s[i].depth);
        vertexptr[i] = RenderVertex{s[i].sx / 65536.0f, s[i].sy / 65536.0f, q, colour, 0, 0, q};
    }
    commitdraw();
}

void groundrect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
    const int32_t c[12] = {x0 * UNIT, y1 * UNIT, 0, x1 * UNIT, y1 * UNIT, 0, x1 * UNIT, y0 * UNIT, 0, x0 * UNIT, y0 * UNIT, 0};
    worldquad(c, colour);
}

void wall(int32_t x0, int32_t x1, int32_t y, int32_t z0, int32_t z1, uint32_t colour) {
    const int32_t c[12] = {x0 * UNIT, y * UNIT, z1 * UNIT, x1 * UNIT, y * UNIT, z1 * UNIT,
                           x1 * UNIT, y * UNIT, z0 * UNIT, x0 * UNIT, y * UNIT, z0 * UNIT};
    worldquad(c, colour);
}

// The turf with mowing stripes and yard lines every 384 units (5 yards), on a grey apron.
void drawturf(ObjRecord*) {
    groundrect(-12000, -2600, 12000, 7000, 0xFF6A6E68u);
    for (int32_t y = -2304, k = 0; y < 7000; y += 384, k++) groundrect(-4300, y, 4300, y + 384, k & 1 ? 0xFF2E8A34u : 0xFF28792Eu);
    for (int32_t y = -2304; y < 7000; y += 384) groundrect(-4100, y - 4, 4100, y + 4, 0xFFF0F0F0u);
}

// The stands beyond the far sideline: a concrete wall and the crowd in rows.
void drawstands(ObjRecord*) {
    wall(-9000, 9000, 7000, 0, 260, 0xFF5A5A60u);
    for (int row = 0; row < 6; row++)
        wall(-9000, 9000, 7000 + 300 * row, 260 + 190 * row, 450 + 190 * row, row & 1 ? 0xFF6E3A3Au : 0xFF50466Eu);
}

// The puff through the camera the view's matrix holds, as a figure draws its dust.
void drawpuff(ObjRecord*) {
    pushmatrix();
    matrixtofloat();
    float camera[12];
    getmatrix(camera);
    popmatrix();
    pushmatrixf(PARTICLE_STACK, camera);
    updateparticles(puff, pufftime);
    popmatrixf(PARTICLE_STACK);
}

int32_t drawpiece(ObjRecord* object, void* context) {
    auto* table = static_cast<OrderTable*>(context);
    switch (object->value) {
    case 0: adddraw(table, drawturf, object, 25); break;
    case 1: adddraw(table, drawstands, object, 24); break;
    case 2: adddraw(table, drawpuff, object, 22); break;
    default: break;
    }
    return 0;
}

class WeatherScene : public AccelTest {
protected:
    void SetUp() override {
        AccelTest::SetUp();
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        initmathops();
        RAND_fixseed(true, 50);
        RAND_init(3);
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        // The builder's images: an overcast sky, the rain splash sheet, the snow flakes.
        name = TEST_uniquename("weather") + ".dat";
        path = fs::path(getdatapath()) / name;
        const std::vector<uint8_t> archive =
            MKARC_build({{MKSKY_sky(128, 128, 7, 185), true}, {MKSKY_rainsheet(), true}, {MKSKY_snowsheet(), true}}, 3);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
        handle = ARC_open(name.c_str(), 36);
        ASSERT_NE(handle, ARC_NONE);

        static ObjTypeTable types{};
        types.objectpoolsize = 32;
        types.listpoolsize = 8;
        types.rows[0] = ObjTypeRow{16, 4, nullptr, nullptr, nullptr, drawpiece};
        types.rows[OBJTYPE_BACKGROUND] = {4, sizeof(BgInstance), createbgobject, killbgobject, nullptr, drawbgobject};
        OBJ_init(&types);
        initviews();
        view = createview(4, 11);
        setviewport(view, 640, 480);
        setviewcolor(mainview(), 168, 184, 208);  // haze at the horizon, where the sky fades out
        setviewcolor(view, 168, 184, 208);
        setlistentry(view->table, 29, 0x60, 1);
        for (int layer = 28; layer >= 25; layer--) setlistentry(view->table, layer, 0x0, 1);
        setlistentry(view->table, 24, 0x1, 5);
        setlistentry(view->table, 23, 0x9, 4);
        setlistentry(view->table, 22, 0x101, 4);
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        // The broadcast camera: 600 units up, 3000 behind the middle of the turf, looking a little down.
        view->angles[0] = 980;
        view->worldpos[1] = -3000;
        view->worldpos[2] = 600;
        view->basefocal = 400;  // the projection takes the view's focal length when its matrix is built
        view->zoom = view->targetzoom = 4096;
        for (int32_t piece = 0; piece < 3; piece++) {
            ObjRecord* o = OBJ_create(scene, 0, nullptr);
            o->value = piece;
        }
        envconditions = EnvConditions{};
        envconditions.windspeed = 0;  // still air: the sky stands, so frames compare pixel by pixel
        makepuff();
        setbgflag(1);
    }
    void TearDown() override {
        freeparticles(puff);
        puff = nullptr;
        OBJ_freelist(scene);
        killallviews();
        OBJ_shutdown();
        ARC_close(handle);
        std::error_code error;
        fs::remove(path, error);
        TEST_stoparchives();
        RAND_shutdown();
        RAND_fixseed(false, 0);
        killmathops();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        envconditions = EnvConditions{};
        PLAT_userealclock();
        AccelTest::TearDown();
    }

    // Sixteen grains thrown up and out from a spot on the turf 1800 units in front of the camera.
    void makepuff() {
        puff = createparticles(16, std::bit_cast<uint32_t>(1.0f), 0);
        ASSERT_NE(puff, nullptr);
        for (int i = 0; i < 16; i++) {
            const float a = float(i) * 0.3927f;
            const float v[3] = {12.0f * std::cos(a), 6.0f * std::sin(a), 14.0f + float(i % 4)};
            std::memcpy(puff->velocity.data + 3 * i, v, sizeof v);
        }
        puff->position[1] = -1200.0f;
        pufftime = 0.25f;
    }
    ObjRecord* weather(uint8_t kind, uint8_t entry) {
        BgCreateArgs args{handle, entry, kind, 0};
        ObjRecord* o = OBJ_create(scene, OBJTYPE_BACKGROUND, &args);
        EXPECT_NE(static_cast<BgInstance*>(o->data)->texture, nullptr);
        return o;
    }
    Frame draw() {
        updateframe();
        Frame pixels(640 * 480);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
        return pixels;
    }
    static uint16_t at(const Frame& f, int x, int y) { return f[size_t(y) * 640 + size_t(x)]; }
    static void save(const Frame& f, const std::string& file) {
        const fs::path folder = fs::path(TOLVAR_BUILD_DIR) / "weatherscene";
        fs::create_directories(folder);
        std::vector<uint8_t> rgb;
        for (uint16_t p : f) {
            Rgb c = rgbof(p);
            rgb.insert(rgb.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
        }
        EXPECT_TRUE(PLAT_writepng((folder / file).string().c_str(), rgb.data(), 640, 480));
    }
    // Where a world point (whole units) lands on the screen with the view's camera.
    ScreenVertex project(int32_t x, int32_t y, int32_t z) {
        buildviewmatrix(view);
        const int32_t p[3] = {x * UNIT, y * UNIT, z * UNIT};
        ScreenVertex s;
        PROJ_points(p, &s, 1);
        return s;
    }
    // The screen row of the stands' top edge straight ahead.
    int standstop() { return int(project(0, 7000 + 300 * 5, 450 + 190 * 5).sy >> 16); }

    // The common checks of a weather frame against the same frame without weather.
    void checkweather(const Frame& clear, const Frame& wet, uint8_t kind) {
        const int top = standstop();
        ASSERT_GT(top, 60);
        // The sky: texels of the builder's sky above the stands, not the haze behind the dome.
        const Rgb sky = rgbof(at(clear, 320, 20));
        const Rgb haze = rgbof(rgb565(168, 184, 208));
        EXPECT_TRUE(sky.r != haze.r || sky.g != haze.g || sky.b != haze.b);
        EXPECT_GE(sky.b, sky.r);
        EXPECT_GT(sky.b, 150);
        int skyvariety = 0;
        for (int x = 0; x < 640; x += 8) skyvariety += at(clear, x, 20) != at(clear, 320, 20);
        EXPECT_GT(skyvariety, 10) << "clouds vary across the sky";

        // Streaks or flakes: pixels of the sky above the stands that differ from the clear frame.
        int changed = 0;
        for (int y = 0; y < top - 2; y++)
            for (int x = 0; x < 640; x++) changed += at(clear, x, y) != at(wet, x, y);
        EXPECT_GT(changed, kind == WEATHER_RAIN ? 300 : 150) << "precipitation over the sky";

        // Splashes: the drops landed on the turf in front of the camera, drawn where it was plain.
        int shown = 0;
        for (const auto& [x, y] : landings) {
            const ScreenVertex a = project(x, y, 0), b = project(x + 12, y + 12, 0);
            const int x0 = (a.sx >> 16) - 1, x1 = (b.sx >> 16) + 1, y0 = (b.sy >> 16) - 1, y1 = (a.sy >> 16) + 1;
            ASSERT_TRUE(x0 >= 0 && y0 > top && x1 < 640 && y1 < 480);
            bool lighter = false;
            for (int sy = y0; sy <= y1; sy++)
                for (int sx = x0; sx <= x1; sx++) {
                    const Rgb before = rgbof(at(clear, sx, sy)), after = rgbof(at(wet, sx, sy));
                    lighter = lighter || after.r + after.g + after.b > before.r + before.g + before.b + 20;
                }
            shown += lighter;
        }
        EXPECT_EQ(shown, int(landings.size())) << "splashes seen";

        // The puff: blue-tinted triangles over the turf.
        const ScreenVertex centre = project(0, -1200, 8);
        int blued = 0;
        for (int dy = -20; dy <= 20; dy++)
            for (int dx = -25; dx <= 25; dx++) {
                const int x = (centre.sx >> 16) + dx, y = (centre.sy >> 16) + dy;
                const Rgb a = rgbof(at(clearpuffless, x, y)), b = rgbof(at(clear, x, y));
                blued += b.b > a.b + 8 && b.g <= a.g;
            }
        EXPECT_GT(blued, 10) << "the puff's pixels";
    }

    std::string name;
    fs::path path;
    uint16_t handle = ARC_NONE;
    ViewRec* view = nullptr;
    ObjList* scene = nullptr;
    Frame clearpuffless;
    std::vector<std::pair<int32_t, int32_t>> landings;

    // Twelve drops of the kind that land this frame on the turf in front of the camera, away from the
    // puff and near enough that a splash's 12-unit square covers whole pixels, then the frame with
    // their first splash.
    Frame landandsplash(uint8_t kind) {
        landings.clear();
        WeatherParticle* p = weatherparticles();
        for (int i = 0; i < 12; i++) {
            const int32_t x = -420 + (i % 4) * 260, y = -1780 + (i / 4) * 80;  // short of the yard line
            landings.emplace_back(x, y);
            p[i] = WeatherParticle{x * UNIT, y * UNIT, 8, 0, kind};
        }
        return draw();
    }
};

TEST_F(WeatherScene, RainFallsAndSplashesUnderTheSky) {
    envconditions.precipitation = 235;
    envconditions.temperature = 58;
    weather(BG_SKY, 0);
    ObjRecord* rain = weather(BG_RAIN, 1);
    seedprecipitation();
    pufftime = -1.0f;  // before the puff's start: nothing
    setbgflag(0);
    clearpuffless = draw();
    pufftime = 0.25f;
    const Frame clear = draw();
    setbgflag(1);
    for (int f = 0; f < 12; f++) draw();
    const Frame wet = landandsplash(WEATHER_RAIN);
    save(clear, "clear.png");
    save(wet, "rain.png");
    checkweather(clear, wet, WEATHER_RAIN);
    (void)rain;
}

TEST_F(WeatherScene, SnowDriftsDownAndSettlesUnderTheSky) {
    envconditions.precipitation = 240;
    envconditions.temperature = 20;
    weather(BG_SKY, 0);
    weather(BG_SNOW, 2);
    seedprecipitation();
    pufftime = -1.0f;
    setbgflag(0);
    clearpuffless = draw();
    pufftime = 0.25f;
    const Frame clear = draw();
    setbgflag(1);
    for (int f = 0; f < 12; f++) draw();
    const Frame wet = landandsplash(WEATHER_SNOW);
    save(wet, "snow.png");
    checkweather(clear, wet, WEATHER_SNOW);
}

}  // namespace
