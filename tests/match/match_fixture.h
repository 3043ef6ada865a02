// A whole match in the process: the arena, the archives of the data set the build wrote (on a data
// disc of the test's own), the league's roster file, the random streams with a fixed seed, the
// tasks, the settings' defaults and the virtual clock. Tests set up the kind of match, put GAME_start
// into currentmode and run main-loop passes.
#pragma once
#include "scene/playermodels.h"
#include "engine/animstate.h"
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/archive_fixture.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/rosterdb.h"
#include "league/stadiums.h"
#include "match/ball.h"
#include "match/gameloop.h"
#include "match/gamestart.h"
#include "match/intro.h"
#include "match/matchinput.h"
#include "match/state.h"
#include "messages.h"
#include "platform/clock.h"
#include "render/framecapture.h"
#include "render/palettes.h"
#include "scene/loadingscreen.h"
#include "testfiles.h"

class MatchWorld : public ::testing::Test {
protected:
    static constexpr uint32_t FRAMEMS = 17;

    void SetUp() override
    {
        static const MemStartup startup = {0, 24u << 20, 8192, 8};
        MEM_init(&startup);
        // The scene registers palettes in the arena just made.
        PIX_initpalettes();
        root = TEST_maketempdir("match");
        savedlaunch = launchoptions;
        launchoptions.data = (root / "disc").string();
        for (const char* name : {"holding.dat", "model01.dat", "playbook.dat", "igt.dat", "fonts01.dat", "pix01.dat", "portrait.dat", "spritelib.dat", "loaddata.dat", "ctpix.dat", "stpix.dat", "mouse1.dat", "league.dat"}) {
            std::filesystem::path target = root / "disc" / "TOLVAR00" / "teams";
            std::filesystem::create_directories(target);
            std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / name, target / name);
        }
        std::filesystem::create_directories(root / "rosters");
        std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / "rosters" / "ROSTDATA.DAT",
                                        root / "rosters" / "ROSTDATA.DAT");
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        PLAT_usevirtualclock(100000, 1);
        TASK_init(16);
        ROST_setdatafolder(root.string().c_str());
        for (int slot = 0; slot < LEAGUE_SLOTS; ++slot)
            TEAM_setleagueteam(slot, uint16_t(slot));
        ROST_setleaguecount(LEAGUE_SLOTS);
        savedleague = LeagueHooks;
        LeagueHooks.entrymode = []() { return EntryModeWord; };
        LeagueHooks.playflags = []() { return PlayFlags; };
        TEST_collectmessages();
        TEST_clearmessages();
        // As a headless run writing no frames: the match reads nothing that drawing makes, and
        // drawing every pass of whole matches would take minutes.
        FRAMES_start(true, "", FrameSelect{});
        // Root motion through the figures' own transform, as the game installs it at start-up.
        ANIMST_setattach(attachtomodel);
        resetworld(SEED);
    }

    void TearDown() override
    {
        endmatch();
        ANIMST_setattach(nullptr);
        LeagueHooks = savedleague;
        DBG_setsink(nullptr);
        ROST_close();
        ROST_setdatafolder(nullptr);
        INPUT_shutdown();
        controllercount = 0;
        setcontrollermask(0);
        TASK_shutdown();
        RAND_shutdown();
        RAND_fixseed(false, 0);
        TEST_stoparchives();
        PLAT_userealclock();
        launchoptions = savedlaunch;
        FRAMES_start(false, "", FrameSelect{});
        currentmode = nullptr;
        MEM_shutdown();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }

    // A fresh match set-up: an exhibition of teams 13 and 3 in stadium 0, fair weather, no human
    // controller, the random streams from the seed.
    void resetworld(uint32_t seed)
    {
        RAND_shutdown();
        RAND_fixseed(true, seed);
        RAND_init(10);  // as the program: the animation choice ties on stream 8
        std::memset(static_cast<void*>(&gamestate), 0, sizeof gamestate);
        PlayFlags = 0;
        arcademode = 0;
        restarting = 0;
        stopintro = 0;
        // The intro picture belongs to the first loading screen of a program run; a test's matches
        // all show a picture set, whichever test runs first.
        loadingscreen.intro = 0;
        pauseowner = PAUSE_NONE;
        practicekind = 0;
        practicesubmode = 0;
        ctrlactive[0] = CTRLLIST_END;
        EntryModeWord = ENTRYMODE_EXHIBITION;
        hometeam = 13;
        awayteam = 3;
        STAD_id = 0;
        ENV_weather = WEATHER_FAIR;
        ENV_night = 0;
        ENV_winddirection = 0;
        ENV_windspeed = 0;
        loadusersettings();
        GAME_setupteams(uint16_t(hometeam), uint16_t(awayteam), 1);
        clockframes = 0;
        frameclock(1);   // the frame counter runs from 0 now, whatever an earlier test left
    }

    // Main-loop passes (input step, mode, tasks) of FRAMEMS each until done() holds; false when the
    // passes ran out or the mode became none first.
    bool rununtil(const std::function<bool()>& done, int passes)
    {
        for (int i = 0; i < passes && currentmode; i++) {
            PLAT_advanceclock(FRAMEMS);
            updatecontrollers();
            currentmode();
            TASK_run();
            if (done())
                return true;
        }
        return false;
    }

    // Ends a match that still runs (its objects, archives and lists go back).
    void endmatch()
    {
        if (GAME_objectlist())
            GAME_end();
    }

    // Stream 0's draw log since the streams started: state and source location of each draw.
    static std::vector<std::string> drawlog()
    {
        std::vector<std::string> log;
        uint32_t count = RAND_drawcount();
        for (uint32_t i = 0; i < count && i < RAND_LOGSIZE; i++) {
            const SyncLogEntry& entry = RAND_logentry(i);
            log.push_back(std::to_string(entry.state) + " " + (entry.where ? entry.where : ""));
        }
        return log;
    }

    // Puts the player and official animations on the test's disc: with them plays run to their end
    // by themselves. Call it before the match starts.
    void linkanimations()
    {
        std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / "sprites.dat",
                                        root / "disc" / "TOLVAR00" / "teams" / "sprites.dat");
    }

    static bool kickoffsetup()
    {
        return currentmode == GAME_framecallback && !(PlayFlags & PLAYFLAG_NOTBEGUN);
    }

    static constexpr uint32_t SEED = 20240611;
    std::filesystem::path root;
    LaunchOptions savedlaunch;
    LeagueServices savedleague;
};
