// A headless frame of the field's display objects on the accelerator back end: turf and a line as
// strips, a standing figure of eight directions with its ground shadow, a ground sprite, the measuring
// chain between two poles and the wind sock, drawn by updateframe through the match's layers. Key
// pixels are checked and the frame is written as spritescene.png in the build folder.
#include "accel_fixture.h"

#include "engine/environment.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "engine/random.h"
#include "mkdata/spritebankwriter.h"
#include "platform/clock.h"
#include "platform/present.h"
#include "render/framecapture.h"
#include "render/ordertable.h"
#include "render/poly.h"
#include "render/rendermode.h"
#include "render/sceneservices.h"
#include "render/sprite.h"
#include "render/views.h"
#include "render/windsock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr int32_t YARD = 16 << 16;   // a yard in 16.16 field units

// Eight solid frames, one colour per viewing direction; palette entry d + 1 is direction d's colour.
const std::array<uint16_t, 16> DIRECTIONCOLOURS = {
    0, MKSPRITE_rgb(255, 0, 0), MKSPRITE_rgb(0, 0, 255), MKSPRITE_rgb(255, 255, 0), MKSPRITE_rgb(0, 255, 255),
    MKSPRITE_rgb(255, 0, 255), MKSPRITE_rgb(255, 128, 0), MKSPRITE_rgb(128, 0, 255), MKSPRITE_rgb(255, 255, 255),
    MKSPRITE_rgb(40, 40, 40), 0, 0, 0, 0, 0, 0};

std::vector<uint8_t> scenebank() {
    MkSpriteBank bank;
    bank.palettes.push_back(DIRECTIONCOLOURS);
    std::array<uint16_t, 8> row{};
    for (uint16_t d = 0; d < 8; d++) {
        MkSpriteFrame frame;
        frame.width = 16;
        frame.height = 32;
        frame.xoffset = -8;
        frame.yoffset = -32;
        frame.pixels.assign(16 * 32, uint8_t(d + 1));
        bank.frames.push_back(frame);
        row[d] = d;
    }
    bank.directions.push_back(row);
    // Frame 8: a dark disc for the ground sprite.
    MkSpriteFrame disc;
    disc.width = 16;
    disc.height = 16;
    disc.xoffset = disc.yoffset = -8;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) disc.pixels.push_back((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) < 56 ? 9 : 0);
    bank.frames.push_back(disc);
    bank.directions.push_back({8, 8, 8, 8, 8, 8, 8, 8});
    bank.sequences = {{60, 0, {0, 0x8100}}, {60, 0, {1, 0x8100}}};
    return MKSPRITE_build(bank);
}

struct Point2 {
    int x, y;
};
uint32_t red(uint16_t p) { return (p >> 11) * 255 / 31; }
uint32_t green(uint16_t p) { return ((p >> 5) & 63) * 255 / 63; }
uint32_t blue(uint16_t p) { return (p & 31) * 255 / 31; }

class SpriteScene : public AccelTest {
protected:
    ObjList* scene = nullptr;
    ViewRec* view = nullptr;
    std::vector<uint8_t> bankbytes;
    const SeqBank* bank = nullptr;

    void SetUp() override {
        AccelTest::SetUp();
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        static ObjTypeTable types{};
        types.objectpoolsize = 64;
        types.listpoolsize = 8;
        types.rows[0] = ObjTypeRow{8, 4, nullptr, nullptr, nullptr, nullptr};
        types.rows[6] = ObjTypeRow{8, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawspriteobject};
        types.rows[9] = ObjTypeRow{8, POLYSTRIP_DATASIZE, createpolystrip, nullptr, nullptr, drawpolystrip};
        types.rows[10] = ObjTypeRow{1, CHAINLINE_DATASIZE, createchainline, killchainline, nullptr, drawchainline};
        types.rows[11] = ObjTypeRow{8, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawgroundspriteobject};
        types.rows[15] = ObjTypeRow{1, WINDINDICATOR_DATASIZE, createwindobject, killwindobject, nullptr, drawwindobject};
        OBJ_init(&types);
        RAND_init(4);
        initviews();
        setviewcolor(mainview(), 100, 140, 220);
        view = createview(4, 11);
        setviewport(view, 640, 480);
        setlistentry(view->table, 29, 0xE0, 1);
        for (int layer = 28; layer >= 25; layer--) setlistentry(view->table, layer, 0x80, 1);
        setlistentry(view->table, 24, 0x81, 5);
        setlistentry(view->table, 23, 0x89, 4);
        setlistentry(view->table, 22, 0x101, 4);
        setlistentry(view->table, 21, 0x80, 4);
        setlistentry(view->table, 20, 1, 4);
        // The camera stands 6 yards up, 20 yards back, looking along +y and down.
        const int16_t angles[3] = {1424, 0, 0};
        setviewangles(view, angles);
        const int32_t eye[3] = {0, -20 * YARD, 6 * YARD};
        setviewposition(view, eye);
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        envconditions = EnvConditions{};
        envconditions.light = EnvLight{0x8000, 0x10000, 0, 160, {10, 20, 10}};
        envconditions.windspeed = 300;
        envconditions.winddirection = 700;
        bankbytes = scenebank();
        bank = ANIM_relocate(bankbytes.data(), uint32_t(bankbytes.size()));
        ASSERT_NE(bank, nullptr);
        resetsprites();
    }
    void TearDown() override {
        OBJ_freelist(scene);
        killallviews();
        OBJ_shutdown();
        ANIM_forgetbanks();
        RAND_shutdown();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        envconditions = EnvConditions{};
        PLAT_userealclock();
        AccelTest::TearDown();
    }

    ObjRecord* make(int type, const void* argument) {
        ObjRecord* object = OBJ_create(scene, type, argument);
        EXPECT_NE(object, nullptr);
        if (object) OBJ_activate(object);
        return object;
    }
    ObjRecord* strip(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r, uint8_t g, uint8_t b, uint32_t flags) {
        PolyStripArgs a{};
        const int32_t c[4][3] = {{x0, y0, 0}, {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}};
        std::memcpy(a.corners, c, sizeof c);
        a.red = r, a.green = g, a.blue = b;
        a.flags = flags;
        return make(9, &a);
    }
    // Where a field point lands on the screen (pixels), as the view draws it.
    Point2 screenof(int32_t x, int32_t y, int32_t z) {
        buildviewmatrix(view);
        const int32_t p[3] = {int32_t((int64_t(x) * 0x4CCCC) >> 16), int32_t((int64_t(y) * 0x4CCCC) >> 16),
                              int32_t((int64_t(z) * 0x4CCCC) >> 16)};
        ScreenVertex v[1];
        PROJ_points(p, v, 1);
        return {int(v[0].sx >> 16), int(v[0].sy >> 16)};
    }
    static std::vector<uint16_t> front() {
        std::vector<uint16_t> pixels(640 * 480);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
        return pixels;
    }
};

TEST_F(SpriteScene, FigureShadowGroundSpriteStripChainAndWindSock) {
    ObjRecord* turf = strip(-15 * YARD, -17 * YARD, 15 * YARD, 25 * YARD, 40, 130, 40, 0);
    ObjRecord* line = strip(-20 * YARD, -4 * YARD, 20 * YARD, -4 * YARD + YARD / 2, 250, 250, 250, 0);
    (void)turf;
    (void)line;
    // The figure faces a quarter turn from the camera's heading: direction 2 (camera 0, facing 1024).
    SpriteCreateArgs figure{};
    figure.bank = bank;
    figure.facing = 1024;
    figure.pos[0] = -3 * YARD;
    figure.pos[1] = -10 * YARD;
    ObjRecord* man = make(6, &figure);
    man->flags |= SPRITE_OBJSHADOW;
    // The ground sprite: the disc, tinted.
    SpriteCreateArgs disc{};
    disc.bank = bank;
    disc.sequence = 1;
    disc.step = 1;
    disc.pos[0] = 4 * YARD;
    disc.pos[1] = -10 * YARD;
    ObjRecord* ground = make(11, &disc);
    setspritecolor(ground, 255, 255, 255);
    // The chain between two poles 10 yards apart, and the wind sock.
    ObjRecord* pole1 = make(0, nullptr);
    ObjRecord* pole2 = make(0, nullptr);
    pole1->pos[0] = -5 * YARD, pole1->pos[1] = 0;
    pole2->pos[0] = 5 * YARD, pole2->pos[1] = 0;
    ObjRecord* const poles[2] = {pole1, pole2};
    make(10, poles);
    make(15, nullptr);

    for (int frame = 0; frame < 3; frame++) updateframe();
    std::vector<uint16_t> pixels = front();
    std::string path = std::string(TOLVAR_BUILD_DIR) + "/spritescene.png";
    EXPECT_TRUE(PLAT_writeframepng(path.c_str(), pixels.data(), 640, 480)) << path;
    auto at = [&](Point2 p) { return pixels[size_t(std::clamp(p.y, 0, 479)) * 640 + size_t(std::clamp(p.x, 0, 639))]; };

    // The turf, away from everything.
    uint16_t grass = at(screenof(-8 * YARD, 10 * YARD, 0));
    EXPECT_GT(green(grass), red(grass) + 40) << "turf";
    EXPECT_LT(blue(grass), 80u) << "turf";
    // The figure: the middle of its picture shows direction 2's colour (yellow).
    Point2 middle = screenof(-3 * YARD, -10 * YARD, YARD);
    uint16_t body = at(middle);
    EXPECT_GT(red(body), 200u) << "figure at " << middle.x << "," << middle.y;
    EXPECT_GT(green(body), 200u);
    EXPECT_LT(blue(body), 60u);
    // Its shadow lies along the light (+x) on the ground, darker than the turf.
    uint16_t shade = at(screenof(-3 * YARD + YARD, -10 * YARD, 0));
    EXPECT_LT(green(shade), green(grass)) << "shadow";
    // The ground sprite's dark disc.
    uint16_t dark = at(screenof(4 * YARD, -10 * YARD, 0));
    EXPECT_LT(green(dark), 80u) << "ground sprite";
    // The white line.
    uint16_t white = at(screenof(8 * YARD, -4 * YARD + YARD / 4, 0));
    EXPECT_GT(red(white), 200u) << "strip";
    EXPECT_GT(blue(white), 200u);
    // The chain: grey pixels along its line (it wobbles by up to 3 units).
    Point2 a = screenof(-4 * YARD, 0, 0), b = screenof(4 * YARD, 0, 0);
    int greys = 0;
    for (int x = a.x; x <= b.x; x++)
        for (int dy = -3; dy <= 3; dy++) {
            uint16_t p = at({x, a.y + (b.y - a.y) * (x - a.x) / std::max(1, b.x - a.x) + dy});
            greys += red(p) > 90 && red(p) < 180 && std::abs(int(red(p)) - int(green(p))) < 30 && blue(p) > 90;
        }
    EXPECT_GT(greys, (b.x - a.x) / 2) << "chain grey";
    // The wind sock stands at its corner, over the turf: shaded greys in a small box.
    int socks = 0;
    int32_t anchor[2];
    windanchor(anchor);
    int ax = 320 + (anchor[0] >> 16), ay = 240 + (anchor[1] >> 16);
    for (int y = ay - 40; y <= ay + 40; y++)
        for (int x = ax - 40; x <= ax + 40; x++) {
            uint16_t p = at({x, y});
            socks += std::abs(int(red(p)) - int(green(p))) < 10 && std::abs(int(green(p)) - int(blue(p))) < 10 && red(p) >= 70;
        }
    EXPECT_GT(socks, 20) << "wind sock near " << ax << "," << ay;
}

}  // namespace
