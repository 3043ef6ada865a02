// Image objects drawn on the accelerator back end in a 640x480 2D view, with the archive layer
// reading a disc folder that holds the builder's fonts and pictures and the test's own archives.
#pragma once
#include "accel_fixture.h"
#include "engine/archive_fixture.h"
#include "messages.h"
#include "testfiles.h"

#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/objects.h"
#include "mkdata/archivewriter.h"
#include "platform/clock.h"
#include "render/framecapture.h"
#include "render/imageobjects.h"
#include "render/ordertable.h"
#include "render/rendermode.h"
#include "render/textslots.h"
#include "render/views.h"

#include <filesystem>
#include <string>
#include <vector>

// Brings up the accelerator renderer, the object system and a view around a temporary disc folder,
// so that a test can place image objects in one scene and read the finished frame back. A test
// creates objects with make, draws a frame, copies the pixels with front and checks them through
// at and near. The comparison rests on the conversion here, which drops the top bit and doubles
// the five-bit green into six bits: 0x7FFF becomes 0xFFDF. SetUp changes process-wide state such
// as the launch options, hardware services and clock, and TearDown restores or clears it.
constexpr uint16_t rgb565of1555(uint16_t c) {
    uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
    return uint16_t(r << 11 | (g << 1) << 5 | b);
}

class ImageFrame : public AccelTest {
protected:
    ObjList* scene = nullptr;
    ViewRec* view = nullptr;
    std::filesystem::path root;
    LaunchOptions savedlaunch;

    void SetUp() override {
        AccelTest::SetUp();
        root = TEST_maketempdir("images");
        // Taken before the data path is pointed at the temporary folder, so TearDown can put the
        // whole structure back.
        savedlaunch = launchoptions;
        launchoptions.data = (root / "disc").string();
        std::filesystem::create_directories(teams());
        // Links, not copies: removing the folder in TearDown deletes the links and leaves the
        // builder's files in place.
        for (const char* name : {"fonts01.dat", "pix01.dat"})
            std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / name, teams() / name);
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        PLAT_usevirtualclock(100000, 1);
        FRAMES_start(false, "", FrameSelect{});
        hardwareservices = HardwareServices{.startrender = startrender,
                                            .setrendermode = setrendermode,
                                            .checkrendermode = checkrendermode,
                                            .stoprender = stoprender,
                                            .fliprender = fliprender,
                                            .settextscale = settextscale};
        inithardware();
        ASSERT_TRUE(RAST_isopen());
        // Static storage outlives SetUp and is initialised once per process, so a row set through
        // addtypes stays for later tests unless it is written again.
        static ObjTypeTable types{};
        types.objectpoolsize = 200;
        types.listpoolsize = 8;
        types.rows[OBJTYPE_IMAGE] =
            ObjTypeRow{200, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, drawimageobject};
        // Called after the image row is set and before OBJ_init receives the table, so an override
        // can add rows or replace that one.
        addtypes(types);
        OBJ_init(&types);
        initviews();
        setviewcolor(mainview(), 0, 0, 0);
        view = createview(4, 5);
        setviewport(view, 640, 480);
        setlistentry(view->table, 29, LAYER_CLEARCOLOUR | LAYER_ALWAYS, 4);  // each frame from black
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        TEST_collectmessages();
        TEST_clearmessages();
    }
    // Undoes SetUp roughly backwards: the scene and views go before the object system, the
    // archives stop before their folder is deleted, and the base class comes last.
    void TearDown() override {
        DBG_setsink(nullptr);
        killtext();
        closepicturearchive();
        OBJ_freelist(scene);
        killallviews();
        OBJ_shutdown();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        PLAT_userealclock();
        TEST_stoparchives();
        launchoptions = savedlaunch;
        // With an error code passed in, a failed removal does not throw out of the teardown.
        std::error_code error;
        std::filesystem::remove_all(root, error);
        AccelTest::TearDown();
    }

    // Rows a derived fixture adds to the object types.
    virtual void addtypes(ObjTypeTable&) {}

    std::filesystem::path teams() const { return root / "disc" / "TOLVAR00" / "teams"; }
    // An archive of the test's own in the disc folder.
    void putarchive(const std::string& name, const std::vector<MkEntry>& entries, uint32_t count) {
        std::vector<uint8_t> bytes = MKARC_build(entries, count);
        TEST_putfile(teams().parent_path().parent_path(), "TOLVAR00/teams/" + name, std::string(bytes.begin(), bytes.end()));
    }

    ObjRecord* make(const ImageDecl& decl) {
        ObjRecord* object = OBJ_create(scene, OBJTYPE_IMAGE, &decl);
        EXPECT_NE(object, nullptr);
        showobject(object);
        return object;
    }

    // Draw with updateframe first, since this copies whatever the front buffer holds. The pitch is
    // in bytes: 640 pixels of 2.
    static std::vector<uint16_t> front() {
        std::vector<uint16_t> pixels(640 * 480);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 640 * 2, pixels.data()));
        return pixels;
    }
    // Coordinates are not range-checked: x must be 0 to 639 and y 0 to 479.
    static uint16_t at(const std::vector<uint16_t>& frame, int x, int y) { return frame[size_t(y) * 640 + size_t(x)]; }
    // The display's 5-6-5 pixel of an a1r5g5b5 colour, within the rounding of the 8-bit path between.
    static bool near(uint16_t pixel, uint16_t colour) {
        uint16_t want = rgb565of1555(colour);
        // Channels are compared one by one, because a difference of the packed words would let one
        // channel's error spill into the next. Green may be off by 2, as its steps are half the
        // size of those of red and blue.
        auto d = [&](int shift, int mask) { return std::abs(int((pixel >> shift) & mask) - int((want >> shift) & mask)); };
        return d(11, 31) <= 1 && d(5, 63) <= 2 && d(0, 31) <= 1;
    }
};
