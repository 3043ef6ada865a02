// The world the model tests draw in: the data builder's model fixtures in a test archive on a
// temporary data disc (with a "holding.dat" carrying the default sponsor board at entry 115), the
// archive layer over it, the random streams, the float and fixed-point matrix stacks, and an empty
// sponsor folder. Tests call MODELWORLD_start after their arena is up and MODELWORLD_stop before it
// goes.
#pragma once
#include "engine/archive.h"
#include "engine/environment.h"
#include "engine/fixmatrix.h"
#include "engine/launch.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/archive_fixture.h"
#include "render/model.h"
#include "testfiles.h"

#include "mkdata/archivewriter.h"
#include "mkdata/modelwriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// Entries of the test archive.
enum : uint32_t {
    TM_STADIUM = 0,
    TM_SURFACE = 1,
    TM_LAYER = 2,
    TM_GOALPOST = 3,
    TM_BALL = 4,
    TM_SMALL = 5,
    TM_PYLON = 6,
    TM_IMAGE = 7,      // an image entry for patchmodeltexture: three image offsets at bytes 12, 16, 20
    TM_EXTRA = 8,      // free entries the tests fill with variants
    TM_ENTRIES = 24,
};

inline const char* TM_ARCHIVE = "tmodels.dat";

struct ModelWorld {
    std::filesystem::path root;
    LaunchOptions saved;
    uint16_t archive = ARC_NONE;
    std::vector<MkEntry> entries;
};
inline ModelWorld modelworld;

inline std::vector<uint8_t> TM_image() {
    // Three images of 32 x 16 bytes: all 7, all 8, all 9.
    std::vector<uint8_t> bytes(24, 0);
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t offset = uint32_t(bytes.size());
        for (int b = 0; b < 4; ++b) bytes[12 + 4 * i + b] = uint8_t(offset >> (8 * b));
        bytes.insert(bytes.end(), 32 * 16, uint8_t(7 + i));
    }
    return bytes;
}

// The default board of entry 115: the palette offset (from byte 10) at byte 0, the 128 x 80 pixels
// from byte 10, then the 256 16-bit colours (5-5-5).
inline std::vector<uint8_t> TM_defaultboard() {
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette;
    MKMODEL_defaultboard(&pixels, &palette);
    const uint32_t offset = 128 * 80;
    std::vector<uint8_t> bytes(10 + offset + 512, 0);
    for (int b = 0; b < 4; ++b) bytes[size_t(b)] = uint8_t(offset >> (8 * b));
    for (size_t i = 0; i < pixels.size(); ++i) bytes[10 + i] = pixels[i];
    for (size_t i = 0; i < palette.size(); ++i) {
        uint32_t c = palette[i];
        uint32_t r = (c & 0xFF) >> 3, g = ((c >> 8) & 0xFF) >> 3, b = ((c >> 16) & 0xFF) >> 3;
        uint16_t v = uint16_t(r << 10 | g << 5 | b);
        bytes[10 + offset + 2 * i] = uint8_t(v);
        bytes[11 + offset + 2 * i] = uint8_t(v >> 8);
    }
    return bytes;
}

// Writes the archive (with any extra entries) and opens it.
inline void MODELWORLD_writearchive() {
    if (modelworld.archive != ARC_NONE) ARC_close(modelworld.archive);
    TEST_putfile(modelworld.root, std::string("disc/TOLVAR00/teams/") + TM_ARCHIVE, "");
    std::vector<uint8_t> bytes = MKARC_build(modelworld.entries, TM_ENTRIES);
    TEST_putfile(modelworld.root, std::string("disc/TOLVAR00/teams/") + TM_ARCHIVE, std::string(bytes.begin(), bytes.end()));
    modelworld.archive = ARC_open(TM_ARCHIVE, TM_ENTRIES * 12);
    char located[1024] = "";
    ASSERT_NE(modelworld.archive, ARC_NONE) << ARC_locate(TM_ARCHIVE, located, sizeof located) << located << " " << launchoptions.data;
}

inline void MODELWORLD_start() {
    modelworld.root = TEST_maketempdir("tolvar_models");
    modelworld.saved = launchoptions;
    launchoptions.data = (modelworld.root / "disc").string();
    std::filesystem::create_directories(modelworld.root / "sponsors");
    setsponsorfolder((modelworld.root / "sponsors").string());
    ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
    RAND_init(10);
    for (uint32_t s = 0; s < RAND_streamcount(); ++s) RandStreams[s] = 12345 + s;
    initmathops();
    initmathdll();
    resetmatrix2();
    envconditions = EnvConditions{};
    modelworld.entries.assign(TM_ENTRIES, MkEntry{});
    modelworld.entries[TM_STADIUM] = {MKMODEL_build(MKMODEL_stadium()), true};
    modelworld.entries[TM_SURFACE] = {MKMODEL_build(MKMODEL_fieldsurface()), true};
    modelworld.entries[TM_LAYER] = {MKMODEL_build(MKMODEL_fieldlayer()), false};
    modelworld.entries[TM_GOALPOST] = {MKMODEL_build(MKMODEL_goalpost()), true};
    modelworld.entries[TM_BALL] = {MKMODEL_build(MKMODEL_ball()), false};
    modelworld.entries[TM_SMALL] = {MKMODEL_build(MKMODEL_small()), false};
    modelworld.entries[TM_PYLON] = {MKMODEL_build(MKMODEL_pylon()), false};
    modelworld.entries[TM_IMAGE] = {TM_image(), false};
    std::vector<MkEntry> holding(SPONSORENTRY + 2);
    holding[SPONSORENTRY] = {TM_defaultboard(), true};
    std::vector<uint8_t> bytes = MKARC_build(holding, SPONSORENTRY + 2);
    TEST_putfile(modelworld.root, "disc/TOLVAR00/teams/holding.dat", std::string(bytes.begin(), bytes.end()));
    ASSERT_NO_FATAL_FAILURE(MODELWORLD_writearchive());
}

inline void MODELWORLD_stop() {
    TEST_stoparchives();
    killmathops();
    RAND_shutdown();
    setsponsorfolder("");
    launchoptions = modelworld.saved;
    envconditions = EnvConditions{};
    std::error_code error;
    std::filesystem::remove_all(modelworld.root, error);
    modelworld.archive = ARC_NONE;
}

// A model object made through the type routines, outside any list.
struct TestModel {
    ObjRecord object{};
    ModelInstance instance{};
    TestModel() {
        object.data = &instance;
        object.type = MODEL_OBJTYPE;
    }
    bool create(uint32_t entry, uint32_t options = 0, ObjRecord* sharefrom = nullptr) {
        ModelCreateArgs args{options, sharefrom, entry, modelworld.archive};
        createmodelobject(&object, &args);
        return instance.model.base != nullptr;
    }
    void kill() { killmodelobject(&object); }
};
