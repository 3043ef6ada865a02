// Common ground of the roster tests: an arena, the save store, a temporary data folder whose
// "rosters/" holds a copy of the ROSTDATA.DAT the build wrote, and the debug texts collected.
#pragma once
#include "league/playerindex.h"
#include "engine/debug.h"
#include "engine/memory.h"
#include "engine/savestore.h"
#include "league/rosterdb.h"
#include "league/rosterfile.h"
#include "messages.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

inline const std::string ROSTERTEST_BUILTFILE = TOLVAR_BUILD_DIR + "/rosters/ROSTDATA.DAT";

// A 32-bit word of a file image, in the file's (little-endian) order.
inline uint32_t TEST_getword(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
inline void TEST_setword(std::string& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

// Collected debug texts that contain the fragment.
inline size_t TEST_messageswith(const std::string& fragment) {
    std::lock_guard<std::mutex> hold(testmessages::mutex);
    return size_t(std::count_if(testmessages::texts.begin(), testmessages::texts.end(),
                                [&](const std::string& text) { return text.find(fragment) != std::string::npos; }));
}

// What a roster fixture starts. The save store is started when either slot is wanted.
struct RosterTestSetup {
    const char* prefix;     // of the temporary folder's name
    bool settings = false;  // format SAVE_settingsslot
    bool season = false;    // format SAVE_seasonslot
    bool shipped = true;    // put the built ROSTDATA.DAT into "rosters/"; otherwise the test writes its own
    MemStartup arena = {0, 16u << 20, 1024, 8};
};

class RosterTest : public ::testing::Test {
protected:
    explicit RosterTest(const RosterTestSetup& setup) : setup(setup) {}

    void SetUp() override {
        MEM_init(&setup.arena);
        if (setup.settings || setup.season) {
            const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
            SAVE_init(record);
            if (setup.settings) SAVE_settingsslot = SAVE_format(&savelayout_settings);
            if (setup.season) SAVE_seasonslot = SAVE_format(&savelayout_season);
            ASSERT_TRUE(!setup.settings || SAVE_settingsslot >= 0);
            ASSERT_TRUE(!setup.season || SAVE_seasonslot >= 0);
        }
        TEST_collectmessages();
        TEST_clearmessages();
        folder = TEST_maketempdir(setup.prefix);
        if (setup.shipped) {
            shipped = TEST_getfile(std::filesystem::path(ROSTERTEST_BUILTFILE).parent_path(), "ROSTDATA.DAT");
            ASSERT_FALSE(shipped.empty()) << "the build wrote no " << ROSTERTEST_BUILTFILE;
            TEST_putfile(folder, "rosters/ROSTDATA.DAT", shipped);
        }
        ROST_setdatafolder(folder.string().c_str());
        ROST_clearcustom();
        // The league list outlives a closed file: every test starts from the default order.
        for (int slot = 0; slot < LEAGUE_SLOTS; ++slot) TEAM_setleagueteam(slot, uint16_t(slot));
        ROST_setleaguecount(LEAGUE_SLOTS);
    }
    void TearDown() override {
        if (ROST_editing()) endrosteredit(false);
        ROST_close();
        ROST_clearcustom();
        ROST_setdatafolder(nullptr);
        if (setup.settings || setup.season) {
            SAVE_shutdown();
            SAVE_settingsslot = -1;
            SAVE_seasonslot = -1;
        }
        DBG_setsink(nullptr);
        // A test that left a franchise open keeps an index use: its memory goes with the arena.
        PIDX_forget();
        MEM_shutdown();
        std::error_code error;
        if (!folder.empty()) std::filesystem::remove_all(folder, error);
    }

    // A file of the temporary "rosters/"; empty when it is missing.
    std::string file(const std::string& name) { return TEST_getfile(folder / "rosters", name); }

    RosterTestSetup setup;
    std::filesystem::path folder;
    std::string shipped;  // the built ROSTDATA.DAT
};
