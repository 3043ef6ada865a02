// The player figures on screen: both teams lined up at a scrimmage down and at a kickoff, with the
// officials, drawn by the accelerator back end from the builder's meshes, uniform art and poses, and
// seen from a view placed by hand behind the offence. The frames are written beside the build
// (playerscene/*.png) for a person to look at; the test checks that the figures cover the turf and
// that both teams' jersey colours appear.
#include "../render/accel_fixture.h"

#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive_fixture.h"
#include "engine/devices.h"
#include "engine/environment.h"
#include "engine/launch.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/usersettings.h"
#include "league/customteams.h"
#include "league/putplayer.h"
#include "mkdata/archivewriter.h"
#include "platform/clock.h"
#include "platform/pngwrite.h"
#include "render/background.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/views.h"
#include "render/vram.h"
#include "scene/playermodels.h"
#include "scene/teamtextures.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Frame = std::vector<uint16_t>;
constexpr int32_t YARD = 0x100000;
constexpr uint16_t HOME = 2, AWAY = 6;   // maroon at home, white with purple numbers away
constexpr uint8_t TURF[3] = {46, 112, 52};

struct Rgb {
    int r, g, b;
};
Rgb rgbof(uint16_t p) { return {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31}; }

class PlayerScene : public AccelTest {
protected:
    void SetUp() override {
        AccelTest::SetUp();
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        initmathops();
        RAND_fixseed(true, 57);
        RAND_init(4);
        // The build's archives linked on a disc of this test's own: tests run side by side, and a
        // copy written over in the shared program folder would change under another's open archive.
        root = TEST_maketempdir("playerscene");
        savedlaunch = launchoptions;
        launchoptions.data = (root / "disc").string();
        const fs::path teams = root / "disc" / "TOLVAR00" / "teams";
        fs::create_directories(teams);
        for (const char* name : {"model01.dat", "igt.dat", "sprites.dat"})
            fs::create_symlink(fs::path(TOLVAR_BUILD_DIR) / name, teams / name);
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        models = ARC_open("model01.dat", 8016);
        ASSERT_NE(models, ARC_NONE);
        static ObjTypeTable types{};
        types.objectpoolsize = 64;
        types.listpoolsize = 4;
        types.rows[7] = {40, PLAYERMODEL_DATASIZE, createmodel, freemodel, nullptr, modeldrawhook};
        OBJ_init(&types);
        // The animation files of the players and the officials.
        ASSERT_TRUE(ANIMST_initslots(4, 0, nullptr, nullptr));
        const uint16_t lengths[2] = {63, 14};
        ANIMST_settables(2, lengths);
        sprites = ARC_open("sprites.dat", ANIM_DIRECTORYSIZE);
        ASSERT_NE(sprites, ARC_NONE);
        playerslot = adopt(ANIMFILE_PLAYERMOVES);
        officialslot = adopt(ANIMFILE_OFFICIALS);
        const uint16_t ids[4] = {HOME, AWAY, 200, 200}, uniforms[4] = {0, 1, 0, 1};
        initteamtextures(models, 5, ids, uniforms);
        ASSERT_TRUE(teamtexturesready());
        ASSERT_NE(teammesh(0, 1, 5), nullptr);
        initviews();
        view = createview(4, 11);
        setviewport(view, 640, 480);
        setviewcolor(mainview(), TURF[0], TURF[1], TURF[2]);
        setviewcolor(view, TURF[0], TURF[1], TURF[2]);
        setlistentry(view->table, 29, 0x60, 1);
        for (int layer = 28; layer >= 24; layer--) setlistentry(view->table, layer, 0x0, 1);
        setlistentry(view->table, 23, 0x9, 4);
        setlistentry(view->table, 22, 0x101, 4);
        setlistentry(view->table, 20, 0x9, 4);
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        view->basefocal = 420;
        view->zoom = view->targetzoom = 4096;
        envconditions = EnvConditions{};
        setbgflag(1);
        savedshadows = usersettings[128];
        usersettings[128] = 0;
    }
    void TearDown() override {
        usersettings[128] = savedshadows;
        OBJ_freelist(scene);
        freeteamtextures();
        killallviews();
        ANIMST_freeslots();
        OBJ_shutdown();
        ARC_close(models);
        ARC_close(sprites);
        TEST_stoparchives();
        launchoptions = savedlaunch;
        std::error_code error;
        fs::remove_all(root, error);
        RAND_shutdown();
        RAND_fixseed(false, 0);
        killmathops();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        PLAT_userealclock();
        AccelTest::TearDown();
    }

    uint32_t adopt(uint32_t entry) {
        const uint32_t size = ARC_entrysize(sprites, entry);
        const void* data = ARC_getentry(sprites, entry);
        EXPECT_NE(data, nullptr);
        auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, size));
        std::memcpy(buffer, data, size);
        ARC_releaseentry(sprites, entry);
        return ANIMST_adopt(uint16_t(entry), buffer, size);
    }

    // A figure at (x, y) yards facing the heading, dressed and posed by an action of its file.
    ObjRecord* figure(int side, double x, double y, uint16_t heading, uint8_t jersey, uint8_t position, uint16_t action,
                      const char* name, uint32_t time = 400) {
        ObjRecord* body = OBJ_create(scene, 7, nullptr);
        EXPECT_NE(body, nullptr);
        body->pos[0] = int32_t(x * YARD);
        body->pos[1] = int32_t(y * YARD);
        body->flags = 1;
        ModelDescription dress{};
        dress.name = name;
        dress.jersey = jersey;
        dress.side = uint8_t(side);
        dress.position = position;
        dress.appearance = uint8_t(jersey * 7 + side);
        dress.height = uint8_t(position >= 5 && position <= 12 ? 77 : 73);
        dress.weight = uint8_t(position >= 5 && position <= 12 ? 70 : 50);
        setmodeluniform(body, dress);
        const uint16_t table = side >= 2 ? ANIMTABLE_OFFICIAL : ANIMTABLE_PLAYER;
        AnimCandidates candidates{};
        if (ANIMST_transitions(table, action, &candidates, ANIMST_MAXCANDIDATES) > 0) {
            EXPECT_EQ(ANIMST_apply(body, candidates.items[0].slot, action, candidates.items[0].script), 1);
            ANIMST_advance(body, time);
        }
        ANIMST_of(body)->heading = heading;
        return body;
    }

    // The view from behind the offence (which faces +y): yards back and up, pitched down.
    void placecamera(double back, double up, int16_t pitch) {
        view->worldpos[0] = 0;
        view->worldpos[1] = int16_t(-back * 76.8);
        view->worldpos[2] = int16_t(up * 76.8);
        view->angles[0] = pitch;
        view->angles[1] = view->angles[2] = 0;
    }

    Frame draw() {
        updateframe();
        Frame pixels(640 * 480);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
        return pixels;
    }
    static void save(const Frame& f, const std::string& file) {
        const fs::path folder = fs::path(TOLVAR_BUILD_DIR) / "playerscene";
        fs::create_directories(folder);
        std::vector<uint8_t> rgb;
        for (uint16_t p : f) {
            Rgb c = rgbof(p);
            rgb.insert(rgb.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)});
        }
        EXPECT_TRUE(PLAT_writepng((folder / file).string().c_str(), rgb.data(), 640, 480));
    }
    // The jersey body's colour of a team's uniform as the figures show it (palette entry of shading
    // level 6, brightened by 1.25).
    static Rgb jerseycolour(uint16_t team, uint32_t uniform) {
        const uint32_t a = uint32_t(getuniformslotkind(team));
        const uint16_t igt = ARC_open("igt.dat", 76368);
        const auto* palette = static_cast<const uint8_t*>(ARC_getentry(igt, IGTART_PALETTE1 + 2 * a + uniform));
        const uint32_t i = PAL_JERSEY + 2 * 6;
        const uint16_t c = uint16_t(palette[2 * i] | palette[2 * i + 1] << 8);
        ARC_releaseentry(igt, IGTART_PALETTE1 + 2 * a + uniform);
        ARC_close(igt);
        auto channel = [](uint32_t v) { return std::min(255, int(std::lround(v * 255 / 31 * 1.25))); };
        return {channel((c >> 10) & 31), channel((c >> 5) & 31), channel(c & 31)};
    }
    static int near(const Frame& f, const Rgb& colour, int tolerance) {
        int n = 0;
        for (uint16_t p : f) {
            const Rgb c = rgbof(p);
            n += std::abs(c.r - colour.r) + std::abs(c.g - colour.g) + std::abs(c.b - colour.b) < tolerance;
        }
        return n;
    }
    static int changed(const Frame& f) {
        int n = 0;
        const Rgb turf = rgbof(f[0]);
        for (uint16_t p : f) {
            const Rgb c = rgbof(p);
            n += std::abs(c.r - turf.r) + std::abs(c.g - turf.g) + std::abs(c.b - turf.b) > 30;
        }
        return n;
    }
    void checkteams(const Frame& f, int least) {
        EXPECT_GT(changed(f), least) << "figures over the turf";
        const Rgb home = jerseycolour(HOME, 0), away = jerseycolour(AWAY, 1);
        EXPECT_GT(std::abs(home.r - away.r) + std::abs(home.g - away.g) + std::abs(home.b - away.b), 150) << "two distinct uniforms";
        EXPECT_GT(near(f, home, 60), 150) << "the home jerseys";
        EXPECT_GT(near(f, away, 60), 150) << "the away jerseys";
    }

    fs::path root;
    LaunchOptions savedlaunch;
    uint16_t models = ARC_NONE, sprites = ARC_NONE;
    uint32_t playerslot = 0, officialslot = 0;
    ViewRec* view = nullptr;
    ObjList* scene = nullptr;
    uint8_t savedshadows = 0;
};

TEST_F(PlayerScene, AScrimmageDownWithTheOfficials) {
    // Offence (home) facing +y from behind the line at y 0; defence (away) facing it.
    const char* line[5] = {"KOWALSKI", "BRANDT", "OKAFOR", "MILLS", "HAYES"};
    for (int i = 0; i < 5; ++i) figure(0, -5.0 + 2.5 * i, -0.8, 0, uint8_t(72 + i), 8, ACT_STANCE3, line[i]);
    figure(0, 7.6, -0.9, 0, 88, 13, ACT_STANCE3, "DUNN");
    figure(0, 0.0, -2.2, 0, 7, 1, ACT_UNDERCENTRE, "REYES");
    figure(0, 0.0, -7.0, 0, 23, 3, ACT_READY, "FOSTER");
    figure(0, -16.0, -1.0, 0, 11, 17, ACT_READY, "PRICE");
    figure(0, 15.0, -1.0, 0, 84, 17, ACT_READY, "WADE");
    figure(0, 11.0, -1.4, 0, 0, 17, ACT_READY, "LEE");
    for (int i = 0; i < 4; ++i) figure(1, -4.5 + 3.0 * i, 1.0, 2048, uint8_t(90 + i), 6, ACT_STANCE3, "LINE");
    for (int i = 0; i < 3; ++i) figure(1, -5.0 + 5.0 * i, 5.0, 2048, uint8_t(50 + i), 14, ACT_READY, "BACKER");
    figure(1, -16.0, 6.0, 2048, 21, 20, ACT_READY, "CORNER");
    figure(1, 15.0, 6.0, 2048, 24, 20, ACT_READY, "CORNER");
    figure(1, -6.0, 13.0, 2048, 31, 21, ACT_STAND, "SAFETY");
    figure(1, 6.0, 14.0, 2048, 43, 21, ACT_STAND, "SAFETY");
    figure(2, 4.0, -11.0, 3900, 12, 0, REFACT_STAND, nullptr);
    figure(3, -2.0, 8.5, 2048, 51, 0, REFACT_STAND, nullptr);
    placecamera(12.0, 4.0, 1100);
    const Frame f = draw();
    save(f, "scrimmage.png");
    checkteams(f, 12000);
    // Every figure in view was drawn at a level of detail; none culled for nearness.
    int drawn = 0;
    for (ObjRecord* o = scene->first; o; o = o->next) drawn += !ismodelculled(o);
    EXPECT_GE(drawn, 18);
    // Close behind the running back: his number and name across the back.
    view->worldpos[1] = int16_t(-10.2 * 76.8);
    view->worldpos[2] = int16_t(1.9 * 76.8);
    view->angles[0] = 1060;
    const Frame close = draw();
    save(close, "closeup.png");
    EXPECT_GT(near(close, jerseycolour(HOME, 0), 60), 3000) << "the back's jersey fills the view";
}

TEST_F(PlayerScene, AFigureWhoseBoxOverflowsTheScreenIsDrawn) {
    // A camera zoomed in on a back from eight yards: every corner of the box round him lies past
    // the screen's edges, on opposite sides; he fills the view.
    figure(0, 0.0, 0.0, 0, 23, 3, ACT_STAND, "FOSTER");
    placecamera(8.0, 1.1, 1024);
    view->zoom = view->targetzoom = 4096 / 8;
    updateviewzoom(view);
    const Frame f = draw();
    save(f, "zoomedin.png");
    EXPECT_FALSE(ismodelculled(scene->first));
    EXPECT_GT(near(f, jerseycolour(HOME, 0), 60), 12000) << "his jersey fills the view";
}

TEST_F(PlayerScene, BothTeamsLinedUpAtTheKickoff) {
    // The kicking team (home) on its 35, spread across the field; the receivers from the 45 back.
    for (int i = 0; i < 10; ++i) figure(0, -22.5 + 5.0 * i, -1.0, 0, uint8_t(20 + 3 * i), 14, ACT_KICKOFFREADY, "COVER");
    figure(0, 0.0, -6.0, 0, 3, 24, ACT_STAND, "KICKER");
    const double front[5] = {-16, -8, 0, 8, 16};
    for (int i = 0; i < 5; ++i) figure(1, front[i], 11.0, 2048, uint8_t(40 + i), 14, ACT_READY, "FRONT");
    for (int i = 0; i < 4; ++i) figure(1, -12.0 + 8.0 * i, 22.0, 2048, uint8_t(60 + i), 20, ACT_READY, "WEDGE");
    figure(1, -5.0, 40.0, 2048, 22, 20, ACT_STAND, "RETURN");
    figure(1, 5.0, 40.0, 2048, 26, 20, ACT_STAND, "RETURN");
    figure(2, -26.0, 4.0, 1024, 12, 0, REFACT_STAND, nullptr);
    figure(3, 26.0, 12.0, 3072, 51, 0, REFACT_STAND, nullptr);
    placecamera(14.0, 5.0, 1110);
    const Frame f = draw();
    save(f, "kickoff.png");
    checkteams(f, 6000);
}

// Where a figure's shadow falls: drawn once without and once with shadows, the pixels that only the
// second frame darkens are the shadow. Its nearest pixel touches the soles (the lowest rows of the
// figure), and it stretches from them along the light as seen from a camera behind the figure
// (field +x to the right of the screen, +y up the screen); with no slope it lies round the feet.
TEST_F(PlayerScene, ShadowsLieUnderTheFeetAlongTheLight) {
    struct Case {
        int32_t light;        // 12-bit light direction on the field
        uint32_t slope;       // 16.16 shadow length per unit of height
        uint16_t heading;     // the figure's facing
        double dx, dy;        // expected screen direction from the feet (0, 0: round them)
        bool touches;         // the part at the soles is in sight (not behind the legs)
    };
    const Case cases[] = {
        {0, 0x8000, 0, 1, 0, true},
        {0, 0x8000, 1400, 1, 0, true},
        {2048, 0x8000, 3000, -1, 0, true},
        {3072, 0x8000, 2048, 0, 1, true},
        {3277, 0x8000, 700, 0.31, 0.95, true},
        {1024, 0x20000, 0, 0, -1, false},
        {1024, 0, 700, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "light " << c.light << " slope " << c.slope << " heading " << c.heading);
        OBJ_freelist(scene);
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        figure(0, 0.0, 0.0, c.heading, 27, 14, ACT_STAND, "SHADE");
        ENV_setambient(16, 16, 16);
        ENV_setlightlevel(128);
        ENV_setlightangle(c.light);
        ENV_setlightscale(c.slope);
        placecamera(5.0, 5.0, 1420);
        usersettings[128] = 0;
        const Frame plain = draw();
        usersettings[128] = 1;
        const Frame shaded = draw();
        save(shaded, "shadow-" + std::to_string(c.light) + "-" + std::to_string(c.heading) + ".png");
        const Rgb turf = rgbof(plain[0]);
        auto isturf = [&](uint16_t p) {
            const Rgb q = rgbof(p);
            return std::abs(q.r - turf.r) + std::abs(q.g - turf.g) + std::abs(q.b - turf.b) <= 30;
        };
        // The soles: the figure's lowest row and the mean x of its pixels in the lowest 4 rows.
        int bottom = -1;
        for (int i = 0; i < 640 * 480; ++i)
            if (!isturf(plain[i])) bottom = std::max(bottom, i / 640);
        ASSERT_GT(bottom, 0) << "the figure is drawn";
        double feetx = 0;
        int feet = 0;
        for (int y = bottom - 3; y <= bottom; ++y)
            for (int x = 0; x < 640; ++x)
                if (!isturf(plain[y * 640 + x])) {
                    feetx += x;
                    ++feet;
                }
        feetx /= feet;
        double sx = 0, sy = 0, nearest = 1e9;
        int shadow = 0;
        for (int i = 0; i < 640 * 480; ++i) {
            if (!isturf(plain[i]) || shaded[i] == plain[i]) continue;
            const Rgb q = rgbof(shaded[i]);
            if (q.g >= turf.g) continue;
            const int x = i % 640, y = i / 640;
            sx += x;
            sy += y;
            ++shadow;
            nearest = std::min(nearest, std::hypot(x - feetx, y - bottom));
        }
        ASSERT_GT(shadow, 40) << "a shadow on the turf";
        sx /= shadow;
        sy /= shadow;
        if (c.touches) {
            EXPECT_LE(nearest, 5.0) << "the shadow touches the soles";
        }
        const double vx = sx - feetx, vy = sy - bottom, length = std::hypot(vx, vy);
        if (c.dx == 0 && c.dy == 0) {
            EXPECT_LE(length, 8.0) << "a footprint round the feet";
        } else {
            EXPECT_GT(length, 8.0) << "the shadow stretches away from the feet";
            EXPECT_GT((vx * c.dx + vy * c.dy) / (length * std::hypot(c.dx, c.dy)), 0.8) << "along the light";
        }
    }
}

// The pixels of a texture as its page keeps them (8-bit pages).
std::vector<uint8_t> texels(const TexRect* texture) {
    std::vector<uint8_t> out;
    const TexPage* page = texture ? texturepage(texture->page) : nullptr;
    if (!page || page->format.bits != 8) return out;
    for (uint32_t y = 0; y < texture->height; ++y)
        for (uint32_t x = 0; x < texture->width; ++x) out.push_back(page->memory[(texture->y + y) * page->width + texture->x + x]);
    return out;
}
// The texels of a texture made the reference way from an image entry of igt.dat, under a palette
// row (-1: the image's own palette).
std::vector<uint8_t> reference(uint32_t entry, int32_t row) {
    const uint16_t handle = ARC_open("igt.dat", 76368);
    const uint32_t size = ARC_entrysize(handle, entry);
    const auto* image = static_cast<const uint8_t*>(ARC_getentry(handle, entry));
    TexRect* texture = image ? maketeamtexture(image, size, row) : nullptr;
    std::vector<uint8_t> out = texels(texture);
    if (texture) freetexture(texture);
    ARC_releaseentry(handle, entry);
    ARC_close(handle);
    EXPECT_FALSE(out.empty());
    return out;
}
uint32_t paletteentry(const TexRect* texture, uint32_t index) {
    const PaletteDesc* palette = texture ? PIX_getpalette(texture->paletteid) : nullptr;
    return palette && index < palette->count ? static_cast<const uint32_t*>(palette->entries)[index] & 0xFFFFFF : 0xDEAD;
}

// Custom teams: one with its own helmet and its own colours, one that stored no colours yet (its base
// team's palettes and helmet art). The own helmet is the shared page in the team's composite
// palette; the regular one the base team's helmet with its own palette.
TEST_F(PlayerScene, CustomTeamsWearTheirColoursAndTheirHelmets) {
    const RosterTables savedroster = RosterState;
    RosterState.teamcount = 223;
    alloccustomteams(2);
    CustomTeam* plain = newcustomteamslot();
    CustomTeam* own = newcustomteamslot();
    ASSERT_TRUE(plain && own);
    numbercustomteams();
    const uint16_t ownid = own->header.teamid, plainid = plain->header.teamid;
    ASSERT_TRUE(iscustomteam(ownid) && iscustomteam(plainid));
    own->uniformteam = HOME;
    own->options = 0x10;
    for (int i = 0; i < 256; ++i) {   // blue, green, red, 255: every colour pure blue
        own->uniform[0][4 * i] = 255;
        own->uniform[0][4 * i + 3] = 255;
    }
    plain->uniformteam = AWAY;
    plain->options = CUSTOMOPT_DEFAULT;   // no colours stored: its uniform blocks are all zero
    const uint16_t ids[4] = {ownid, plainid, 200, 200}, uniforms[4] = {0, 1, 0, 1};
    initteamtextures(models, 5, ids, uniforms);

    const TexRect* ownhelmet = getteamtexture(0, 0, 0);
    const TexRect* ownsocks = getteamtexture(0, 4, 0);   // made with the home composite
    ASSERT_TRUE(ownhelmet && ownsocks);
    EXPECT_EQ(ownhelmet->paletteid, ownsocks->paletteid) << "the shared page takes the team's composite palette";
    EXPECT_EQ(texels(ownhelmet), reference(IGTART_SHAREDPAGE, 7));
    EXPECT_EQ(paletteentry(ownsocks, PAL_JERSEY + 12), 0x0000FFu) << "the uniform block's colours";

    const TexRect* plainhelmet = getteamtexture(1, 0, 0);
    const TexRect* plainsocks = getteamtexture(1, 4, 0);
    ASSERT_TRUE(plainhelmet && plainsocks);
    EXPECT_NE(plainhelmet->paletteid, plainsocks->paletteid) << "the base team's helmet keeps its own palette";
    EXPECT_EQ(texels(plainhelmet), reference(IGTART_IMAGE0 + uint32_t(getuniformslotkind(AWAY)), -1));
    const Rgb away = jerseycolour(AWAY, 1);
    const uint32_t jersey = paletteentry(plainsocks, PAL_JERSEY + 12);
    EXPECT_LE(std::abs(int(jersey >> 16) - away.r) + std::abs(int(jersey >> 8 & 0xFF) - away.g) + std::abs(int(jersey & 0xFF) - away.b), 12)
        << "no colours stored: the base team's palette, not the empty block";

    // A team side rebuilt alone follows a change of the flag.
    own->options = 0;
    setteamtextures(0, ownid, 0);
    ASSERT_NE(getteamtexture(0, 0, 0), nullptr);
    EXPECT_NE(getteamtexture(0, 0, 0)->paletteid, getteamtexture(0, 4, 0)->paletteid);
    EXPECT_EQ(texels(getteamtexture(0, 0, 0)), reference(IGTART_IMAGE0 + uint32_t(getuniformslotkind(HOME)), -1));
    freeteamtextures();
    freecustomteamarray();
    RosterState = savedroster;
}

// The officials' images 1 and 3 go on pages rounded up to powers of two, every other texture on a
// page of its exact size: seen with images of a size that is no power of two.
TEST_F(PlayerScene, TexturePagesByMemoryClass) {
    const fs::path teams = root / "disc" / "TOLVAR00" / "teams";
    fs::create_symlink(fs::path(TOLVAR_BUILD_DIR) / "model01.dat", teams / "modelcopy.dat");
    const uint16_t copy = ARC_open("modelcopy.dat", 8016);
    ASSERT_NE(copy, ARC_NONE);
    std::vector<MkEntry> entries;
    for (uint32_t e = 0; e < ARC_entrycount(copy); ++e) {
        const uint32_t size = ARC_entrysize(copy, e);
        const auto* data = static_cast<const uint8_t*>(size ? ARC_getentry(copy, e) : nullptr);
        entries.push_back(MkEntry{data ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>{}, false});
        if (data) ARC_releaseentry(copy, e);
    }
    ARC_close(copy);
    std::vector<uint8_t> odd = {(48 * 40) & 0xFF, (48 * 40) >> 8, 0, 0, 48, 0, 40, 0, 0, 0};
    odd.resize(IMAGE_HEADER + 48 * 40, PAL_JERSEY + 8);
    for (uint32_t i = 1; i <= 4; ++i) entries[MODELART_OFFICIALIMAGES + i].data = odd;
    freeteamtextures();
    ARC_close(models);
    fs::remove(teams / "model01.dat");
    const std::vector<uint8_t> bytes = MKARC_build(entries, uint32_t(entries.size()));
    TEST_putfile(root, "disc/TOLVAR00/teams/model01.dat", std::string(bytes.begin(), bytes.end()));
    models = ARC_open("model01.dat", 8016);
    ASSERT_NE(models, ARC_NONE);
    const uint16_t ids[4] = {HOME, AWAY, 200, 200}, uniforms[4] = {0, 1, 0, 1};
    initteamtextures(models, 5, ids, uniforms);
    struct Case {
        int32_t side, image;
        uint32_t width, height;
    };
    const Case cases[] = {{2, 1, 64, 64}, {2, 3, 64, 64}, {3, 1, 64, 64}, {3, 3, 64, 64}, {2, 2, 48, 40}, {2, 4, 48, 40}, {3, 4, 48, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " image " << c.image);
        const TexRect* texture = teamslottexture(c.side, c.image, 0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width, 48);
        uint32_t w = 0, h = 0;
        ASSERT_EQ(texturepagesize(texture->page, &w, &h), 1);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

// The pose cache: a pose seen for the first time is skinned straight to the screen (the model-space
// skin stays invalid); while it holds it is skinned once in model space and afterwards only
// projected; shadows always want the model-space skin. Every path draws the same figure.
TEST_F(PlayerScene, AHeldPoseIsSkinnedOnceAndProjectedAfterwards) {
    placecamera(6.0, 2.5, 1100);
    envconditions.temperature = 70;   // a mild day: no breath puffs changing between the frames
    struct Case {
        uint8_t shadows;
        uint32_t flags[3];   // cache flags after each of three draws of one pose
    };
    const Case cases[] = {{0, {2, 3, 3}}, {1, {3, 3, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shadows " << int(c.shadows));
        OBJ_freelist(scene);
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        ObjRecord* body = figure(0, 0.0, 0.0, 300, 34, 14, ACT_READY, "CACHE");
        usersettings[128] = c.shadows;
        Frame frames[3];
        for (int i = 0; i < 3; ++i) {
            frames[i] = draw();
            EXPECT_EQ(modelview(body).cacheflags, c.flags[i]) << "draw " << i;
        }
        int differing = 0, figure = 0;
        for (size_t i = 0; i < frames[0].size(); ++i) {
            differing += frames[0][i] != frames[1][i];
            figure += frames[0][i] != frames[0][0];
        }
        EXPECT_GT(figure, 2000);
        EXPECT_LE(differing, figure / 100) << "straight to the screen or through model space, the same figure";
        EXPECT_EQ(frames[1], frames[2]);
        // A new pose skins anew.
        ANIMST_advance(body, 200);
        draw();
        EXPECT_EQ(modelview(body).cacheflags, c.flags[0]);
    }
}

TEST_F(PlayerScene, ALookCopiedFromAnotherBuildIsSkinnedOfItsOwnMesh) {
    // A held pose keeps its skin; a build copied from another figure changes the mesh at the same
    // level, and the figure drawn then is the other build's, as a figure dressed so from the start.
    placecamera(6.0, 2.5, 1100);
    envconditions.temperature = 70;
    for (uint8_t shadows : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "shadows " << int(shadows));
        usersettings[128] = shadows;
        OBJ_freelist(scene);
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        ObjRecord* body = figure(0, 0.0, 0.0, 300, 34, 14, ACT_READY, "CACHE");   // a medium build
        ObjRecord* large = figure(0, 0.0, 0.0, 300, 34, 8, ACT_READY, "CACHE");   // a lineman
        large->flags = 0;                                                          // not drawn itself
        draw();
        draw();
        ASSERT_EQ(modelview(body).cacheflags & 1u, 1u);
        ASSERT_NE(modelview(body).build, modelview(large).build);
        copymodellook(body, large);
        const Frame copied = draw();
        // The same figure dressed as the lineman from the start (its second draw, through model space).
        OBJ_freelist(scene);
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        figure(0, 0.0, 0.0, 300, 34, 8, ACT_READY, "CACHE");
        draw();
        const Frame fresh = draw();
        int figure = 0;
        for (uint16_t p : fresh) figure += p != fresh[0];
        EXPECT_GT(figure, 2000);
        EXPECT_TRUE(copied == fresh);
    }
}

}  // namespace
