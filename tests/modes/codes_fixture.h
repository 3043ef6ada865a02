// The codes' and challenges' world: an arena, the save store with the settings slot, the profile
// table, game teams in match statistics, and the archive layer over a disc that holds the builder's
// "holding.dat" and "textlib.dat".
#pragma once
#include "builddir.h"
#include "engine/archive_fixture.h"
#include "testfiles.h"

#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/savestore.h"
#include "engine/texttables.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/profiles.h"
#include "league/savefiles.h"
#include "league/seasonstats.h"
#include "match/matchinput.h"
#include "modes/challengeeval.h"
#include "modes/challenges.h"
#include "modes/codes.h"
#include "ui/msgbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

// Does nothing when called. The tests need just its address, as a value of currentmode that
// differs from runfrontend and so stands for a place outside the menus.
inline void matchmode() {}

// The layers under test keep their state in globals, so SetUp gives each test empty code sets, no
// tracked user and cleared hooks, and TearDown puts back the launch options and mode it found.
// Shutdown runs roughly against the order of start, with memory after the layers started on top of
// it.
class CodesWorld : public ::testing::Test {
protected:
    // Holds both the save directory and the fake disc, so removing this one tree at the end clears
    // everything the test wrote.
    std::filesystem::path root;
    LaunchOptions savedlaunch;
    ModeFunction savedmode = nullptr;

    void SetUp() override
    {
        static const MemStartup startup = {0, 24u << 20, 1024, 8};
        MEM_init(&startup);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        SAVE_settingsslot = SAVE_format(&savelayout_settings);
        ASSERT_GE(SAVE_settingsslot, 0);
        root = TEST_maketempdir("tolvar-codes-");
        SAVEDIR_setpath((root.string() + "/").c_str());
        savedlaunch = launchoptions;
        launchoptions.data = (root / "disc").string();
        const std::filesystem::path teams = root / "disc" / "TOLVAR00" / "teams";
        std::filesystem::create_directories(teams);
        // The built files are linked, not copied; remove_all later deletes the links and leaves
        // their targets alone.
        for (const char* name : {"holding.dat", "textlib.dat"})
            std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / name, teams / name);
        // A failed ASSERT inside a helper returns from that helper alone, so the wrapper is needed
        // to stop SetUp here as well.
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        ASSERT_EQ(TEXT_init(), 1);
        profileservices = ProfileServices{};
        PROF_init();
        codesets = CodeSets{};
        CHAL_setallowed(0);
        CHAL_end();
        savedmode = currentmode;
        currentmode = matchmode;
        EntryModeWord = ENTRYMODE_EXHIBITION;
        usersettings[USET_SKILL] = 1;
        std::memset(ctrlside, 0, sizeof ctrlside);
        ChallengeHooks = ChallengeServices{};
        STAT_attachseason(STATMODE_MATCH);
    }
    void TearDown() override
    {
        while (MSGBOX_isactive()) MSGBOX_finish(-1);
        CHAL_end();
        CHAL_setallowed(0);
        CHAL_closetext();
        codesets = CodeSets{};
        currentmode = savedmode;
        EntryModeWord = 0;
        usersettings[USET_SKILL] = 1;
        ChallengeHooks = ChallengeServices{};
        STAT_detachseason();
        PROF_shutdown();
        TEXT_shutdown();
        TEST_stoparchives();
        SAVE_settingsslot = -1;
        SAVE_shutdown();
        MEM_shutdown();
        SAVEDIR_setpath(nullptr);
        launchoptions = savedlaunch;
        std::filesystem::remove_all(root);
    }
    // A profile assigned to controller slot `controller`; its index.
    int profile(int controller)
    {
        // ASSERT_GE cannot be used in a function that returns a value, so a failed create is
        // recorded but does not stop the test.
        int i = PROF_create();
        EXPECT_GE(i, 0);
        PROF_assign(controller, i);
        return i;
    }
    // Tracking one user on controller slot `controller` (his side `side`) in the current entry mode.
    bool track(int controller, int side = 0)
    {
        // The side is set before tracking begins. CHAL_begin takes a list closed by CHAL_LISTEND,
        // so track(0) passes slot 0 and then the end mark.
        ctrlside[controller] = uint8_t(side);
        CHAL_setallowed(1);
        const uint8_t users[2] = {uint8_t(controller), CHAL_LISTEND};
        bool on = CHAL_begin(users);
        CHAL_resetflags();
        return on;
    }
    // The stored "CODE" item.
    void storeditem(uint8_t* item) { ASSERT_TRUE(SAVE_readblock(item, SAVE_settingsslot, "CODE")); }
};

// Reads the low byte first whatever the host's byte order. Each byte is widened before its shift,
// since a top byte of 128 or more would not fit a signed int after a shift by 24.
inline uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
