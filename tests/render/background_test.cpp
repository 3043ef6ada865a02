// The background object: the weather switch, spawning and splashing of rain and snow, the square the
// particles live in, the rain share, the sky grid and its cells, and background images made into
// textures. The camera looks up from 1000 units below the ground, so the ground lies at depth 1000.
#include "recordingbackend.h"
#include "vram_fixture.h"

#include "engine/environment.h"
#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "render/background.h"
#include "render/views.h"
#include "render/vram.h"

#include "mkdata/skywriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// One world unit in 16.16 fixed point, the scale of the particle coordinates.
constexpr int32_t UNIT = 0x10000;

// A slot is free when z is 0. A landed drop keeps a small nonzero z while it splashes, so it still
// counts as live here.
int32_t liveparticles(uint8_t kind) {
    int32_t n = 0;
    for (int i = 0; i < WEATHER_PARTICLES; i++)
        n += weatherparticles()[i].z != 0 && weatherparticles()[i].kind == kind;
    return n;
}

class Background : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        initmathops();
        // The seed is fixed before the generator starts, so the spawn counts that the tests bound
        // come out the same on each run.
        RAND_fixseed(true, 21);
        RAND_init(3);
        types = ObjTypeTable{};
        types.objectpoolsize = 8;
        types.listpoolsize = 2;
        types.rows[OBJTYPE_BACKGROUND] = {4, sizeof(BgInstance), createbgobject, killbgobject, nullptr, drawbgobject};
        list = OBJ_init(&types);
        createcommandarena();
        table = createordertable(64, 32);
        view = ViewRec{};
        view.table = table;
        // The current view is a global pointer. The old one is kept because this view dies with
        // the fixture, and the pointer must not outlive it.
        savedview = currentview;
        currentview = &view;
        MATH_setview(256, 640, 480);
        initmathdll();
        const int32_t below[3] = {0, 0, 1000 * UNIT};
        translatematrix(below);
        envconditions = EnvConditions{};
        // At 60 degrees the rain share is full, so tests that don't change the temperature get
        // rain and no snow.
        envconditions.temperature = 60;
        frameticks = 2;
        // The particles belong to no object: rain and snow objects share one array that outlasts a
        // test, so leftovers would upset the next test's counts.
        std::memset(weatherparticles(), 0, WEATHER_PARTICLES * sizeof(WeatherParticle));
        setbgflag(1);
    }
    void TearDown() override {
        for (ObjRecord* o : objects) {
            static_cast<BgInstance*>(o->data)->texture = nullptr;  // the tests' rectangles are no textures
            // Objects go first, while the list, table and command arena they may refer to still
            // exist; those are torn down afterwards.
            OBJ_destroy(list, o);
        }
        currentview = savedview;
        killordertable(table);
        freecommandarena();
        OBJ_shutdown();
        RAND_shutdown();
        RAND_fixseed(false, 0);
        killmathops();
        RecordingTest::TearDown();
    }
    // A background object of the kind without an image; the texture a rectangle of a page.
    ObjRecord* make(uint8_t kind) {
        ObjRecord* o = OBJ_create(list, OBJTYPE_BACKGROUND, nullptr);
        auto* instance = static_cast<BgInstance*>(o->data);
        instance->kind = kind;
        instance->texture = &sheet;
        // The grid is reached through skygrid() and not through the object, so it is built here
        // once for the sky tests to read.
        if (kind == BG_SKY) buildskygrid();
        objects.push_back(o);
        return o;
    }
    // Runs the object's draw and its queued layer routines, as the ordering table does.
    void frame(ObjRecord* o) {
        // Last frame's entries are dropped first, or their callbacks would run again. The new
        // entries stay in place after running, so queued() can count them once frame() returns.
        // Buckets are not emptied here; tests that read them or run for long do that themselves.
        emptylayers(table);
        resetdrawpool();
        drawbgobject(o, table);
        for (uint32_t layer = 0; layer < table->layercount; layer++)
            for (DrawEntry* e = table->layers[layer].first; e; e = e->next) e->callback(e->object);
    }
    uint32_t queued(uint32_t layer) {
        uint32_t n = 0;
        for (DrawEntry* e = table->layers[layer].first; e; e = e->next) n++;
        return n;
    }

    ObjTypeTable types{};
    ObjList* list = nullptr;
    std::vector<ObjRecord*> objects;
    OrderTable* table = nullptr;
    ViewRec view{};
    ViewRec* savedview = nullptr;
    // The splash test relies on the corner 16, 32 and on page handle 7, and the sky scroll test on
    // the width of 64.
    TexRect sheet{16, 32, 64, 32, -1, 7};
};

TEST_F(Background, TheWeatherSwitchDecidesWhetherRainAndSnowDrawAndMove) {
    envconditions.precipitation = 255;
    seedprecipitation();
    ObjRecord* rain = make(BG_RAIN);
    ObjRecord* snow = make(BG_SNOW);
    // A copy of the whole array, so that movement, a spawn or a changed timer in any slot shows up
    // in the comparison.
    std::vector<WeatherParticle> before(weatherparticles(), weatherparticles() + WEATHER_PARTICLES);
    setbgflag(0);
    for (ObjRecord* o : {rain, snow}) {
        frame(o);
        EXPECT_EQ(queued(BG_WEATHERLAYER), 0u);
    }
    EXPECT_EQ(std::memcmp(before.data(), weatherparticles(), before.size() * sizeof(WeatherParticle)), 0);
    setbgflag(1);
    frame(rain);
    EXPECT_EQ(queued(BG_WEATHERLAYER), 1u);
    EXPECT_NE(std::memcmp(before.data(), weatherparticles(), before.size() * sizeof(WeatherParticle)), 0);
    ObjRecord* sky = make(BG_SKY);
    frame(sky);
    EXPECT_EQ(queued(BG_SKYLAYER), 1u);
    // The frame for the sky emptied the layers, so the entry queued by the rain is gone and the
    // sky must not have added one.
    EXPECT_EQ(queued(BG_WEATHERLAYER), 0u);
}

TEST_F(Background, AtPrecipitation128NothingSpawnsAndTheDropsFallAndSplashOut) {
    envconditions.precipitation = 200;
    seedprecipitation();
    const int32_t seeded = liveparticles(WEATHER_RAIN);
    // 72/128 of 8000 makes 4500 attempts; the lower bound leaves room for attempts that add no
    // live drop.
    EXPECT_GT(seeded, 3000);  // (200 - 128) / 128 x 8000 attempts, all rain at 60 degrees
    EXPECT_EQ(liveparticles(WEATHER_SNOW), 0);
    ObjRecord* rain = make(BG_RAIN);
    // Only the part above 128 counts towards spawning, so at exactly 128 the number of live drops
    // can fall but not rise.
    envconditions.precipitation = 128;
    int32_t last = seeded;
    // Eighty frames of two ticks give 160 ticks. At 36 units a tick that is 5760 units of fall,
    // and about 15 of the frames may go on the splash.
    for (int f = 0; f < 80; f++) {
        frame(rain);
        const int32_t now = liveparticles(WEATHER_RAIN);
        ASSERT_LE(now, last) << f;
        last = now;
    }
    EXPECT_EQ(last, 0);
}

TEST_F(Background, SpawningFollowsPrecipitationAndTheRainShare) {
    struct Case {
        int8_t temperature;
        int32_t rainmin, rainmax, snowmin, snowmax;
    } cases[] = {
        // 127/128 x 80 = 79 rain attempts a frame of one tick; snow: 127/128 x 11.1 = 11.
        {60, 70, 79, 0, 0},
        {20, 0, 0, 9, 11},
        {32, 30, 39, 3, 5},
    };
    frameticks = 1;
    ObjRecord* rain = make(BG_RAIN);
    ObjRecord* snow = make(BG_SNOW);
    envconditions.precipitation = 255;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.temperature));
        // Cleared for each case, so the counts hold what a single frame of each object spawned.
        std::memset(weatherparticles(), 0, WEATHER_PARTICLES * sizeof(WeatherParticle));
        envconditions.temperature = c.temperature;
        frame(rain);
        frame(snow);
        EXPECT_GE(liveparticles(WEATHER_RAIN), c.rainmin);
        EXPECT_LE(liveparticles(WEATHER_RAIN), c.rainmax);
        EXPECT_GE(liveparticles(WEATHER_SNOW), c.snowmin);
        EXPECT_LE(liveparticles(WEATHER_SNOW), c.snowmax);
        for (int i = 0; i < WEATHER_PARTICLES; i++) {
            const WeatherParticle& p = weatherparticles()[i];
            if (!p.z) continue;
            ASSERT_LT(p.timer, 8u);
            // The camera point is at zero here, so the square runs from -4000 up to but not
            // including 4000.
            ASSERT_GE(p.x, -4000 * UNIT);
            ASSERT_LT(p.x, 4000 * UNIT);
        }
    }
}

TEST_F(Background, RainShareRampsFrom27To37Degrees) {
    const struct {
        int32_t t, share;
    } cases[] = {{-10, 0}, {27, 0}, {28, UNIT / 10}, {32, UNIT / 2}, {36, UNIT * 9 / 10}, {37, UNIT}, {90, UNIT}};
    // The comparison is exact, so the order of the integer arithmetic matters: at 36 degrees 9 x
    // 65536 / 10 is 58982, while dividing first would give 9 x 6553 = 58977.
    for (auto c : cases) EXPECT_EQ(rainshare(c.t), c.share) << c.t;
}

TEST_F(Background, ParticlesLeavingTheSquareReenterOnTheOtherSide) {
    envconditions.windspeed = 320;  // drift >> 5 moves rain 10 units a tick east
    envconditions.winddirection = 0;
    // The camera position is in whole units, unlike the particles, which are scaled by UNIT.
    view.worldpos[0] = 100;  // the camera point: the square is 100 +- 4000
    frameticks = 1;
    ObjRecord* rain = make(BG_RAIN);
    WeatherParticle* p = weatherparticles();
    p[0] = {4095 * UNIT, 0, 3000 * UNIT, 0, WEATHER_RAIN};  // 5 units inside the east edge
    p[1] = {-3895 * UNIT, 50 * UNIT, 3000 * UNIT, 0, WEATHER_RAIN};
    frame(rain);
    // The drop reaches 4105, past the edge at 4100, and comes back 8000 lower at -3895. The second
    // drop starts at that very place and moves to -3885 without wrapping.
    EXPECT_NEAR(double(p[0].x) / UNIT, 4095 + 10 - 8000, 0.01);
    EXPECT_NEAR(double(p[1].x) / UNIT, -3885, 0.01);
    EXPECT_EQ(p[0].z, 3000 * UNIT - 36 * UNIT);
    // Directions run 4096 to the circle, so 2048 is a half turn. The drop goes from -3895 to
    // -3905, below the edge at -3900, and wraps up to 4095.
    envconditions.winddirection = 2048;  // west: back across the edge
    frame(rain);
    EXPECT_NEAR(double(p[0].x) / UNIT, 4095, 0.01);
}

TEST_F(Background, LandedDropsSplashInSevenFramesAsBucketCommands) {
    frameticks = 2;
    for (uint8_t kind : {WEATHER_RAIN, WEATHER_SNOW}) {
        SCOPED_TRACE(int(kind));
        ObjRecord* o = make(kind == WEATHER_RAIN ? BG_RAIN : BG_SNOW);
        WeatherParticle* p = weatherparticles();
        p[0] = {0, 0, 9 * UNIT, 5, kind};  // lands within this frame's fall
        frame(o);
        // On landing, z stops being a height and becomes the splash state. 8 marks the start, the
        // next frame shows picture 1, and the timer restarts so that the first picture gets its
        // full time.
        EXPECT_EQ(p[0].z, 8);
        EXPECT_EQ(p[0].timer, 0u);
        std::vector<int32_t> frames;
        // A splash needs 14 frames with a picture and one that frees the slot; the limit of 20
        // ends the loop even if the slot is never freed.
        for (int f = 0; f < 20 && p[0].z; f++) {
            // Emptied before the frame, so that the command found in the bucket is this frame's
            // and not an older one.
            emptybuckets(table);
            frame(o);
            if (!p[0].z) break;
            frames.push_back(p[0].z);
            // The splash's command: ground square at depth 1000 in bucket 1000 x 65536 >> 20.
            const DrawCmd* c = table->buckets[1000 * UNIT >> 20];
            ASSERT_EQ(c->type, 20);
            const uint32_t flags = c->flags;  // a packed, misaligned field
            EXPECT_EQ(flags, 0x1002u);
            // The fields follow the header directly and may be misaligned, so they are copied out
            // byte by byte instead of being read through typed pointers.
            const uint8_t* at = reinterpret_cast<const uint8_t*>(c) + sizeof(DrawCmd);
            uint16_t handle, u, v;
            std::memcpy(&handle, at, 2);
            std::memcpy(&u, at + 2 + 8, 2);
            std::memcpy(&v, at + 2 + 10, 2);
            EXPECT_EQ(handle, 7);
            uint8_t colour[4];
            std::memcpy(colour, at + 2 + 64, 4);
            if (kind == WEATHER_SNOW) {
                EXPECT_EQ(u, 16);
                EXPECT_EQ(v, 32);
                // Snow keeps one picture and fades instead: alpha runs from 220 at state 1 down to
                // 124 at state 7.
                EXPECT_EQ(colour[3], 236 - 16 * p[0].z);
            } else {
                // Rain pictures are 16 pixels square, four to a row. State 6 has index 5, which is
                // column 1 of row 1, so u is 32 and v is 48.
                EXPECT_EQ(u, 16 + ((p[0].z - 1) & 3) * 16);
                EXPECT_EQ(v, 32 + ((p[0].z - 1) >> 2) * 16);
                EXPECT_EQ(colour[0], 200);
                EXPECT_EQ(colour[3], 225);
            }
        }
        // Every 4 ticks (two frames of 2) the next picture; after the seventh the drop is free.
        EXPECT_EQ(frames, (std::vector<int32_t>{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}));
        EXPECT_EQ(p[0].z, 0);
    }
}

TEST_F(Background, OnlyStreamTwoIsDrawn) {
    envconditions.precipitation = 240;
    // Halfway up the rain ramp both kinds spawn, so the random draws of rain and of snow are both
    // put to the test.
    envconditions.temperature = 32;
    envconditions.windspeed = 200;
    const uint32_t draws = RAND_drawcount();
    const uint32_t stream0 = RandStreams[0], stream2 = RandStreams[2];
    seedprecipitation();
    ObjRecord* rain = make(BG_RAIN);
    ObjRecord* snow = make(BG_SNOW);
    for (int f = 0; f < 600; f++) {
        frame(rain);
        frame(snow);
        // Buckets point into the command arena, so they are emptied before it is reset. Without
        // this clearing, 600 frames of splashes would pile up.
        emptybuckets(table);
        resetcommandarena();
        flushbuffers();
        recording::log = {};
    }
    EXPECT_EQ(RAND_drawcount(), draws);
    EXPECT_EQ(RandStreams[0], stream0);
    // Shows that random numbers were drawn at all; otherwise the two checks above would hold
    // trivially.
    EXPECT_NE(RandStreams[2], stream2);
}

TEST_F(Background, SkyGridHeightsAlphasAndDrift) {
    // Set before make(), because the drift is checked below without a frame having been drawn.
    envconditions.winddirection = 1024;
    ObjRecord* sky = make(BG_SKY);
    (void)sky;
    const SkyGrid* grid = skygrid();
    ASSERT_NE(grid, nullptr);
    // Height and alpha depend on the distance to the nearest edge of the 11 x 11 points: the rim
    // is lowest and fully transparent, the next ring is halfway, and everything further in is at
    // full height and opaque. Point 9, 4 is one step from the last row and so belongs to the
    // middle ring.
    const struct {
        int r, c;
        float z;
        uint32_t alpha;
    } cases[] = {{0, 0, 2457.59375f, 0}, {0, 5, 2457.59375f, 0}, {10, 3, 2457.59375f, 0}, {1, 1, 3686.390625f, 128},
                 {9, 4, 3686.390625f, 128}, {5, 9, 3686.390625f, 128}, {2, 2, 4915.1875f, 255}, {5, 5, 4915.1875f, 255}};
    for (auto c : cases) {
        const SkyPoint& p = grid->points[11 * c.r + c.c];
        EXPECT_EQ(p.x, float(-18000 + 3600 * c.c));
        EXPECT_EQ(p.y, float(22000 - 4400 * c.r));
        EXPECT_EQ(p.z, c.z);
        EXPECT_EQ(p.alpha, c.alpha);
    }
    EXPECT_EQ(grid->rates[0], 0.0002f);
    // 1024 is a quarter turn. The first component follows the cosine and the second the sine.
    EXPECT_EQ(bgdrift()[0], FIX_cos(1024));
    EXPECT_EQ(bgdrift()[1], FIX_sin(1024));
}

TEST_F(Background, SkyCellsWithACornerAtDepthTenAreSkippedWhole) {
    ObjRecord* sky = make(BG_SKY);
    struct Case {
        float lift;           // the rim points' depth: their height less this
        uint32_t triangles;   // two per cell drawn
    } cases[] = {{2457.59375f - 10.0f, 2 * 64}, {2457.59375f - 10.5f, 2 * 100}};
    for (const Case& c : cases) {
        // Starts the matrix afresh, so that this case's translation replaces the earlier one
        // instead of adding to it.
        initmathdll();
        const int32_t down[3] = {0, 0, -int32_t(c.lift * UNIT)};
        translatematrix(down);
        recording::log = {};
        drawsky(sky);
        // Batches reach the log on a flush, so counting before it could miss triangles that are
        // still buffered.
        flushbuffers();
        uint32_t triangles = 0;
        for (const auto& b : recording::log.batches) triangles += uint32_t(b.vertices.size() / 3);
        EXPECT_EQ(triangles, c.triangles) << c.lift;
    }
    // The cells show the whole texture from the scrolled corner, with the points' alphas.
    const std::vector<RenderVertex> v = recording::vertices();
    ASSERT_FALSE(v.empty());
    EXPECT_EQ(recording::log.batches[0].states[RS_TEXTURE], 7u);
    EXPECT_EQ(recording::log.batches[0].states[RS_ADDRESSU], 1u);
    EXPECT_EQ(recording::log.batches[0].states[RS_FILTER], 1u);
    std::set<uint32_t> alphas;
    for (const RenderVertex& each : v) alphas.insert(each.colour >> 24);
    EXPECT_EQ(alphas, (std::set<uint32_t>{0, 128, 255}));
    for (const RenderVertex& each : v) ASSERT_EQ(each.colour & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Background, TheSkyScrollsWithTheWindAndWrapsOnce) {
    envconditions.winddirection = 0;
    envconditions.windspeed = 1000;
    ObjRecord* sky = make(BG_SKY);
    frameticks = 2;
    drawbgobject(sky, table);  // the drift of this frame's wind
    drawsky(sky);
    const float step = float(bgdrift()[0]) / 65536.0f * 0.0002f * 2;
    EXPECT_FLOAT_EQ(skygrid()->u, -step);
    EXPECT_FLOAT_EQ(skygrid()->v, 0.0f);
    // At about 0.4 a frame, a thousand frames scroll some 400 texels, so the offset has to wrap
    // several times at the width of 64.
    for (int i = 0; i < 1000; i++) drawsky(sky);
    EXPECT_GT(skygrid()->u, -64.0f);  // kept inside (-width, width)
    EXPECT_LT(skygrid()->u, 64.0f);
}

// ---- images ----

class BackgroundImage : public VramTest {};

// Feeds images and cut or altered copies to makebgtexture(), which must return null when the
// header, pixels or palette run past the given size or the depth is not supported.
TEST_F(BackgroundImage, ImagesBecomeTexturesOnlyWhenTheyFitTheirBytes) {
    const std::vector<uint8_t> sky = MKSKY_sky(64, 32, 3, 120);
    const std::vector<uint8_t> rain = MKSKY_rainsheet();
    const std::vector<uint8_t> deep = MKSKY_image16(8, 4, std::vector<uint16_t>(32, 0x801F));
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        uint32_t size;  // 0: the whole image
        bool made;
        uint32_t width, height;
    } cases[] = {
        {"sky", sky, 0, true, 64, 32},
        {"rain sheet", rain, 0, true, 64, 32},
        {"16-bit", deep, 0, true, 8, 4},
        {"palette missing", sky, uint32_t(10 + 64 * 32), false, 0, 0},
        {"palette cut short", sky, uint32_t(sky.size() - 1), false, 0, 0},
        {"16-bit pixels cut short", deep, uint32_t(deep.size() - 1), false, 0, 0},
        {"header only", sky, 9, false, 0, 0},
        {"height past the bytes", [] {
             std::vector<uint8_t> image = MKSKY_rainsheet();
             // Only the header changes here: it claims more rows than the unchanged byte count can
             // hold.
             image[6] = 0xFF;
             return image;
         }(), 0, false, 0, 0},
        {"12 bits", [] {
             std::vector<uint8_t> image = MKSKY_rainsheet();
             image[8] = 12;
             return image;
         }(), 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t size = c.size ? c.size : uint32_t(c.image.size());
        TexRect* texture = makebgtexture(c.image.data(), size, 0, true);
        EXPECT_EQ(texture != nullptr, c.made);
        if (!texture) continue;
        EXPECT_EQ(texture->width, c.width);
        EXPECT_EQ(texture->height, c.height);
        freetexture(texture);
    }
    // Past the page's aspect limit an own-page texture grows to 128 x 16; the image fills its top.
    const std::vector<uint8_t> wide = MKSKY_sky(128, 2, 1, 100);
    TexRect* texture = makebgtexture(wide.data(), uint32_t(wide.size()), 3, false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 128);
    // 128 x 2 is a ratio of 64 to 1; growing the height to 16 brings it down to 8 to 1.
    EXPECT_EQ(texture->height, 16);
    freetexture(texture);
    // Covers the rejected images too: a palette registered before a failure has to be released on
    // that path as well.
    EXPECT_EQ(PIX_palettecount(), 0u);  // every registration released
}

}  // namespace
