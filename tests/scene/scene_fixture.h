// The field scene's pieces over a recording render back end: the arena, a running render queue and
// the texture manager on a recording device,
// the math stacks with the camera moved so that the ground lies at depth 1000, the random
// streams with a fixed seed, the match's object table, and archives of the test's own written from
// builder entries onto a data disc in a temporary folder.
#pragma once
#include "render/recordingbackend.h"
#include "render/vram_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

#include "engine/archive_fixture.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/projection.h"
#include "engine/launch.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "match/matchtypes.h"
#include "mkdata/archivewriter.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/views.h"
#include "testfiles.h"

class SceneTest : public RecordingTest {
protected:
    static constexpr int32_t UNIT = 0x10000;
    std::filesystem::path root;
    LaunchOptions savedlaunch;
    ObjList* list = nullptr;
    OrderTable* table = nullptr;
    ViewRec view{};
    ViewRec* savedview = nullptr;

    void SetUp() override {
        RecordingTest::SetUp();
        PIX_initpalettes();
        renderkind = RENDERKIND_GLIDE;
        initpixformats(RENDERKIND_GLIDE);
        devicerecord = DeviceRecord{};
        setvramdevice(RENDERKIND_GLIDE, &recordingdevice);
        ASSERT_EQ(inittextures(0x400000), 1);
        root = TEST_maketempdir("tolvar_scene");
        savedlaunch = launchoptions;
        launchoptions.data = (root / "disc").string();
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        RAND_fixseed(true, 77);
        RAND_init(10);
        initmathops();
        initmathdll();
        list = OBJ_init(matchobjtypes);
        createcommandarena();
        table = createordertable(2048, 32);
        view = ViewRec{};
        view.table = table;
        savedview = currentview;
        currentview = &view;
        MATH_setview(256, 640, 480);
        PROJ_setnear(10, 10.0f);
        // The ground at depth 1000, the field's middle at the screen's centre.
        const int32_t below[3] = {0, 0, 1000 * UNIT};
        translatematrix(below);
    }

    void TearDown() override {
        currentview = savedview;
        killordertable(table);
        freecommandarena();
        OBJ_shutdown();
        killmathops();
        RAND_shutdown();
        RAND_fixseed(false, 0);
        TEST_stoparchives();
        launchoptions = savedlaunch;
        killtextures();
        setvramdevice(RENDERKIND_GLIDE, nullptr);
        PIX_killpalettes();
        std::error_code error;
        std::filesystem::remove_all(root, error);
        RecordingTest::TearDown();
    }

    // An archive of the entries on the test's disc, opened.
    // The archive keeps the name it was opened with, not a copy: a string that outlives it.
    uint16_t writearchive(const char* name, const std::vector<MkEntry>& entries) {
        const std::vector<uint8_t> bytes = MKARC_build(entries, uint32_t(entries.size()));
        TEST_putfile(root, std::string("disc/TOLVAR00/teams/") + name, std::string(bytes.begin(), bytes.end()));
        return ARC_open(name, uint32_t(entries.size() * 12));
    }
};

// Little-endian words of a grid entry.
inline std::vector<uint8_t> words(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> out;
    for (uint32_t v : values) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}
