// The on-field effects on screen, drawn by the accelerator back end with the builder's art and seen
// from views placed by hand: breath over figures in the cold, footprints in the snow, labels over
// receivers, the net up behind the goal line and an indicator arrow for a player off the screen. The
// frames are written beside the build (effectframes/*.png) for a person to look at; each test checks
// that its effect changed the picture.
#include "../render/accel_fixture.h"

#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive_fixture.h"
#include "engine/devices.h"
#include "engine/environment.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/putplayer.h"
#include "league/stadiums.h"
#include "platform/pngwrite.h"
#include "render/imageobjects.h"
#include "render/ordertable.h"
#include "render/textslots.h"
#include "render/views.h"
#include "scene/breath.h"
#include "scene/fieldgoalnet.h"
#include "scene/groundmarks.h"
#include "scene/indicator.h"
#include "scene/labels.h"
#include "scene/playermodels.h"
#include "scene/teamtextures.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Frame = std::vector<uint16_t>;
// Builds a small scene with real archives, places a camera by hand and compares the 16-bit 640 by
// 480 frames read back from the renderer. A test usually draws the scene bare, adds its effect,
// draws again and counts the pixels that changed; the arrow's test looks at one strip of the
// screen instead. SetUp has to bring up random numbers, archives, object types, animations, team
// textures and views before a figure can be made, and TearDown takes them down again. The tests
// share one view and one object list.
constexpr int32_t YARD = 0x100000;

class EffectFrames : public AccelTest {
protected:
    void SetUp() override {
        AccelTest::SetUp();
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        initmathops();
        // The seed is fixed before the generator starts, so effects that draw random numbers come
        // out alike in each run.
        RAND_fixseed(true, 59);
        RAND_init(4);
        root = TEST_maketempdir("effectframes");
        savedlaunch = launchoptions;
        // Points the game's data folder at a temporary tree, where links stand in for copies of
        // the built archives. TearDown puts the saved options back and deletes the tree.
        launchoptions.data = (root / "disc").string();
        const fs::path teams = root / "disc" / "TOLVAR00" / "teams";
        fs::create_directories(teams);
        for (const char* name : {"model01.dat", "igt.dat", "sprites.dat", "holding.dat", "fonts01.dat"})
            fs::create_symlink(fs::path(TOLVAR_BUILD_DIR) / name, teams / name);
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        models = ARC_open("model01.dat", 8016);
        holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
        ASSERT_NE(models, ARC_NONE);
        ASSERT_NE(holding, ARC_NONE);
        // Static because OBJ_init is handed its address, and a local table would be gone once
        // SetUp returns.
        static ObjTypeTable types{};
        types.objectpoolsize = 96;
        types.listpoolsize = 4;
        types.rows[OBJTYPE_IMAGE] = {16, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, drawimageobject};
        types.rows[OBJTYPE_FIELDINDICATOR] = {4, sizeof(FieldIndicator), indicatorcreate, nullptr, nullptr, indicatordraw};
        types.rows[OBJTYPE_FLOATLABEL] = {8, sizeof(FloatLabel), labelcreate, labeldestroy, nullptr, labeldraw};
        types.rows[7] = {40, PLAYERMODEL_DATASIZE, createmodel, freemodel, nullptr, modeldrawhook};
        types.rows[OBJTYPE_MARKER] = {4, 2, nullptr, OBJ_markerdestroy, nullptr, OBJ_markerdraw};
        types.rows[OBJTYPE_FGNET] = {1, 52, fgnetcreate, fgnetdestroy, nullptr, fgnetdraw};
        types.rows[OBJTYPE_GROUNDMARKS] = {1, 8, groundmarkcreate, groundmarkdestroy, nullptr, groundmarkdraw};
        OBJ_init(&types);
        ASSERT_TRUE(ANIMST_initslots(4, 0, nullptr, nullptr));
        const uint16_t lengths[2] = {63, 14};
        ANIMST_settables(2, lengths);
        sprites = ARC_open("sprites.dat", ANIM_DIRECTORYSIZE);
        ASSERT_NE(sprites, ARC_NONE);
        // The player moves have to be in place before figure looks for a standing animation.
        adopt(ANIMFILE_PLAYERMOVES);
        const uint16_t ids[4] = {2, 6, 200, 200}, uniforms[4] = {0, 1, 0, 1};
        initteamtextures(models, 5, ids, uniforms);
        ASSERT_TRUE(teamtexturesready());
        initviews();
        view = createview(4, 11);
        setviewport(view, 640, 480);
        setviewcolor(mainview(), 46, 112, 52);
        setviewcolor(view, 46, 112, 52);
        setlistentry(view->table, 29, 0x60, 1);
        for (int layer = 28; layer >= 21; layer--) setlistentry(view->table, layer, 0x0, 1);
        setlistentry(view->table, 20, 0x9, 4);
        setlistentry(view->table, 19, 0x9, 4);
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        view->basefocal = 420;
        view->zoom = view->targetzoom = 4096;
        // Starts warm, so that breath appears only in the test that lowers the temperature.
        envconditions = EnvConditions{};
        envconditions.temperature = 60;
    }
    void TearDown() override {
        removefgnet();
        FGNET_setlist(nullptr);
        FGNET_setarchive(ARC_NONE);
        // The scene's objects go while textures, animation slots and the object system are still
        // up, since their destroy functions may need them.
        OBJ_freelist(scene);
        freeteamtextures();
        freeindicator();
        killallviews();
        ANIMST_freeslots();
        OBJ_shutdown();
        // Only the label test opens text, so it is shut down only when that test has set the flag.
        if (textopen) killtext();
        ARC_close(models);
        ARC_close(holding);
        ARC_close(sprites);
        TEST_stoparchives();
        launchoptions = savedlaunch;
        // With an error code, remove_all reports a failed delete there and does not throw out of
        // the teardown.
        std::error_code error;
        fs::remove_all(root, error);
        RAND_shutdown();
        RAND_fixseed(false, 0);
        killmathops();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        AccelTest::TearDown();
    }

    void adopt(uint32_t entry) {
        const uint32_t size = ARC_entrysize(sprites, entry);
        const void* data = ARC_getentry(sprites, entry);
        ASSERT_NE(data, nullptr);
        // The entry is copied because the archive's own data is released below. The copy is handed
        // to ANIMST_adopt and not freed here.
        auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, size));
        std::memcpy(buffer, data, size);
        ARC_releaseentry(sprites, entry);
        ANIMST_adopt(uint16_t(entry), buffer, size);
    }

    // Places a player at x and y in yards and stands him in the first standing animation offered.
    // If there is none, he keeps the state he was created in and gets just his heading.
    ObjRecord* figure(int side, double x, double y, uint16_t heading, uint8_t jersey) {
        ObjRecord* body = OBJ_create(scene, 7, nullptr);
        EXPECT_NE(body, nullptr);
        body->pos[0] = int32_t(x * YARD);
        body->pos[1] = int32_t(y * YARD);
        body->flags = 1;
        ModelDescription dress{};
        dress.name = "RECEIVER";
        dress.jersey = jersey;
        dress.side = uint8_t(side);
        dress.position = 17;
        // Varies the look by jersey and side, wrapping at 256: jersey 80 on side 0 gives 560,
        // which is stored as 48.
        dress.appearance = uint8_t(jersey * 7 + side);
        dress.height = 74;
        dress.weight = 50;
        setmodeluniform(body, dress);
        AnimCandidates candidates{};
        if (ANIMST_transitions(ANIMTABLE_PLAYER, ACT_STAND, &candidates, ANIMST_MAXCANDIDATES) > 0) {
            ANIMST_apply(body, candidates.items[0].slot, ACT_STAND, candidates.items[0].script);
            ANIMST_advance(body, 400);
        }
        // Set last, so that neither starting nor advancing the animation can overwrite it.
        ANIMST_of(body)->heading = heading;
        return body;
    }

    // The view counts 76.8 units to a yard, the same 16 * 4.8 as the footprints, and drops the
    // fraction: -6 yards is -460.8 and is stored as -460.
    void placecamera(double x, double y, double up, int16_t pitch, int16_t turn = 0) {
        view->worldpos[0] = int16_t(x * 76.8);
        view->worldpos[1] = int16_t(y * 76.8);
        view->worldpos[2] = int16_t(up * 76.8);
        view->angles[0] = pitch;
        view->angles[1] = turn;
        view->angles[2] = 0;
    }

    Frame draw() {
        updateframe();
        Frame pixels(640 * 480);
        // Reads the front buffer, the one updateframe has just shown; a row is 640 * 2 bytes
        // because a pixel takes two.
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
        return pixels;
    }
    static void save(const Frame& f, const std::string& file) {
        const fs::path folder = fs::path(TOLVAR_BUILD_DIR) / "effectframes";
        fs::create_directories(folder);
        std::vector<uint8_t> rgb;
        // Spreads the 5, 6 and 5 bits of red, green and blue over 0 to 255: 0xFFE0 holds 31, 63
        // and 0 and becomes 255, 255, 0.
        for (uint16_t p : f) rgb.insert(rgb.end(), {uint8_t((p >> 11) * 255 / 31), uint8_t(((p >> 5) & 63) * 255 / 63), uint8_t((p & 31) * 255 / 31)});
        EXPECT_TRUE(PLAT_writepng((folder / file).string().c_str(), rgb.data(), 640, 480));
    }
    static int differing(const Frame& a, const Frame& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
        return n;
    }

    fs::path root;
    LaunchOptions savedlaunch;
    uint16_t models = ARC_NONE, sprites = ARC_NONE, holding = ARC_NONE;
    bool textopen = false;
    ViewRec* view = nullptr;
    ObjList* scene = nullptr;
};

TEST_F(EffectFrames, BreathInTheCold) {
    for (int i = 0; i < 4; i++) figure(i & 1, -3.0 + 2.0 * i, 4.0 + (i & 1), uint16_t((i & 1) ? 2048 : 0), uint8_t(80 + i));
    placecamera(-6.0, -2.0, 2.2, 1060, 300);
    const Frame warm = draw();
    envconditions.temperature = 5;
    envconditions.winddirection = 1024;
    envconditions.windspeed = 40;
    Frame cold;
    // Breath builds up over time, so twelve frames are drawn and the last is kept.
    for (int frame = 0; frame < 12; frame++) cold = draw();
    save(cold, "breath.png");
    EXPECT_GT(BREATH_puffcount(), 0);
    EXPECT_GT(differing(warm, cold), 200) << "breath over the figures";
}

TEST_F(EffectFrames, FootprintsInTheSnow) {
    const uint16_t saved = ENV_weather;
    ENV_weather = WEATHER_SNOWY;
    const GroundMarkArgs args{holding, uint8_t(GROUNDMARK_ENTRY)};
    ASSERT_NE(OBJ_create(scene, OBJTYPE_GROUNDMARKS, &args), nullptr);
    setgroundmarks(1);
    // The ground turns light before the bare frame is taken, so the change of colour does not
    // count as a difference.
    setviewcolor(mainview(), 225, 228, 235);
    setviewcolor(view, 225, 228, 235);
    placecamera(0.0, -8.0, 5.0, 1100);
    const Frame bare = draw();
    // Two runners' tracks: strides of a yard, left and right feet apart, turned as they run.
    for (int runner = 0; runner < 2; runner++)
        for (int step = 0; step < 30; step++) {
            // Thirty steps of 0.9 yards take each runner from y = -2 to about 24, drifting
            // sideways so the two tracks are not parallel.
            const double t = step * 0.9, x = runner ? -4.0 + t * 0.35 : 5.0 - t * 0.2, y = -2.0 + t;
            const double side = (step & 1) ? 0.25 : -0.25;
            const int32_t facing = runner ? 4000 : 100;
            addgroundmark(float((x + side) * 16 * 4.8), float(y * 16 * 4.8), facing);
        }
    const Frame tracks = draw();
    save(tracks, "footprints.png");
    ENV_weather = saved;
    EXPECT_GT(differing(bare, tracks), 500) << "prints in the snow";
}

TEST_F(EffectFrames, LabelsOverTheReceivers) {
    inittext("fonts01.dat", 204);
    textopen = true;
    const int32_t small = alloctextslot(LABEL_SMALLFONT), large = alloctextslot(LABEL_LARGEFONT);
    ASSERT_GE(small, 0);
    ASSERT_GE(large, 0);
    initlabelpalette(textslot(small), textslot(large), large);
    placecamera(0.0, -10.0, 4.0, 1090);
    ObjRecord* receivers[3];
    for (int i = 0; i < 3; i++) receivers[i] = figure(0, -8.0 + 8.0 * i, 2.0 + i, 0, uint8_t(10 + i));
    // The receivers are already in this frame, so what differs later comes from the labels and not
    // from the players.
    const Frame plain = draw();
    setlabelglyphs(3);
    // The sheet's edge values dark, its ink yellow.
    const uint16_t yellow[16] = {0, 0x8421, 0x8842, 0x8C63, 0x9084, 0x94A5, 0x98C6, 0xFE00,
                                 0xFF00, 0xFF40, 0xFF80, 0xFFC0, 0xFFE0, 0xFFE0, 0xFFE0, 0xFFEF};
    for (int i = 0; i < 3; i++) {
        ObjRecord* label = OBJ_create(scene, OBJTYPE_FLOATLABEL, nullptr);
        ASSERT_NE(label, nullptr);
        setlabelpalette(label, yellow);
        const char text[2] = {LABEL_glyphletter(i), 0};
        setlabeltext(label, text, LABELF_IMAGE | LABELF_RAISED);
        attachlabel(label, receivers[i]);
    }
    // A second label on the middle receiver, who already has a letter, so a glyph image and plain
    // text are both drawn.
    ObjRecord* name = OBJ_create(scene, OBJTYPE_FLOATLABEL, nullptr);
    setlabeltext(name, "Halvorsen", 0);
    attachlabel(name, receivers[1]);
    const Frame labelled = draw();
    save(labelled, "labels.png");
    // Lets go of the text slots before TearDown shuts the text down.
    initlabelpalette(nullptr, nullptr, -1);
    EXPECT_GT(differing(plain, labelled), 150) << "letters and a name over the receivers";
}

TEST_F(EffectFrames, TheNetUpBehindThePosts) {
    // The net is made from this archive and in this list, so both are set before createfgnet.
    FGNET_setarchive(holding);
    FGNET_setlist(scene);
    EntryModeWord = 0;
    placecamera(0.0, 30.0, 2.0, 1000);
    const Frame empty = draw();
    createfgnet();
    ASSERT_TRUE(isfgnetup());
    const Frame up = draw();
    save(up, "net.png");
    EXPECT_GT(differing(empty, up), 3000) << "the net fills part of the view";
}

TEST_F(EffectFrames, AnArrowForAPlayerOffTheScreen) {
    initindicator(models, 6);
    placecamera(0.0, -10.0, 4.0, 1090);
    ObjRecord* seen = figure(0, 0.0, 2.0, 0, 7);
    ObjRecord* away = figure(1, 60.0, 8.0, 2048, 21);   // far to the right
    ObjRecord* arrow = OBJ_create(scene, OBJTYPE_FIELDINDICATOR, nullptr);
    ASSERT_NE(arrow, nullptr);
    setindicatorimage(arrow, away);
    setindicatorlink(arrow, away);
    setindicatorsize(arrow, INDICATOR_BOXWIDTH, INDICATOR_BOXHEIGHT);
    setindicatorcolour(arrow, 255, 220, 40);
    // This first frame is thrown away; the picture and the arrow's position are judged after the
    // second.
    draw();
    const Frame f = draw();
    save(f, "indicator.png");
    const auto* record = static_cast<const FieldIndicator*>(arrow->data);
    EXPECT_GT(record->lastx, 540) << "at the right edge";
    int edge = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 560; x < 640; x++) edge += f[size_t(y * 640 + x)] != f[0];
    EXPECT_GT(edge, 100) << "the arrow at the edge";
    // The seen player gets none: an indicator linked to him draws nothing.
    setindicatorlink(arrow, seen);
    setindicatorimage(arrow, seen);
    draw();
    const Frame without = draw();
    edge = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 560; x < 640; x++) edge += without[size_t(y * 640 + x)] != without[0];
    // Zero can be asked for because the linked player stands in the middle of the view, so
    // anything drawn in the strip would be an arrow.
    EXPECT_EQ(edge, 0);
}

}  // namespace
