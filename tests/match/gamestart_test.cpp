// Starting and ending a match in the process over the data set the build wrote: the computer-versus-
// computer exhibition to its kickoff set-up, resumed games, practice, the quick start, the snapshot
// sets, the match end's next mode and clips, the winner clip rules, and the settings' fatigue switch
// and penalty levels.
#include "match/gamestart.h"
#include "engine/trace.h"
#include "frontend/usersettings.h"
#include "presentation/matchsounds.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <cstdlib>

#include "engine/environment.h"
#include "engine/inputdevices.h"
#include "match/frametimers.h"
#include "match/introdata.h"
#include "match/leaguelink.h"
#include "league/savedgame.h"
#include "match/match_fixture.h"
#include "match/matchsnap.h"
#include "match/nextseries.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/running.h"
#include "match/state.h"
#include "league/depthchart.h"
#include "league/gameteams.h"
#include "league/penalties.h"
#include "match/snapshot.h"
#include "presentation/cameras.h"
#include "league/teamart.h"
#include "render/imageobjects.h"
#include "render/textslots.h"
#include "scene/cointoss.h"

namespace {

using GameStart = MatchWorld;

// Compares the four edges by value, so a copy of the expected box passes as well as the box
// itself.
bool boxis(const FieldBox& box)
{
    const FieldBox* now = PHYS_bounds();
    return now->xmin == box.xmin && now->xmax == box.xmax && now->ymin == box.ymin && now->ymax == box.ymax;
}

// A log entry counts when the file name appears anywhere in it, and one such entry is enough. The
// draw log is thus read as a record of which source files took random numbers.
bool drawnfrom(const std::vector<std::string>& log, const std::string& file)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& entry) { return entry.find(file) != std::string::npos; });
}

// The first pass uses the world as the fixture leaves it, the second ends that match and resets to
// the same seed. Equal draw logs then show that nothing left over from the first match changes the
// second.
TEST_F(GameStart, ExhibitionReachesTheKickoffSetupTheSameWayTwice)
{
    std::vector<std::string> logs[2];
    for (int run = 0; run < 2; run++) {
        if (run == 1) {
            endmatch();
            resetworld(SEED);
        }
        currentmode = GAME_start;
        bool tossed = false;
        bool reached = rununtil(
            [&]() {
                // The toss mode has passed by the time the kickoff is set up, so seeing it once is
                // latched here. Requiring the latch also keeps a kickoff set-up that holds before
                // the toss from ending the run early.
                tossed |= currentmode == cointossframe;
                return tossed && kickoffsetup();
            },
            4000);
        ASSERT_TRUE(reached) << "run " << run;
        EXPECT_TRUE(boxis(PHYS_MATCHBOX)) << "the full intro leaves the match box";
        EXPECT_EQ(gamestate.gamephase, PHASE_PERIOD1);
        EXPECT_EQ(gamestate.down, DOWN_KICKOFF);
        EXPECT_EQ(TEST_countmessages("settextslotflags - BAD SLOT\n"), 0u);
        logs[run] = drawlog();
    }
    // Vector equality checks the number of draws, their order and each entry's text, not just the
    // final state of the stream.
    EXPECT_EQ(logs[0], logs[1]);
    // Weather, placement, the replay style, the shot set, the facings and the coin toss all drew.
    for (const char* file : {"matchweather.cpp", "gamestart.cpp", "intro.cpp", "cointoss.cpp"})
        EXPECT_TRUE(drawnfrom(logs[0], file)) << file;
}

// The team art is made from "igt.dat" as the current picture archive: every one of the eight
// objects shows a picture of the data set, and the archive current before is current again.
TEST_F(GameStart, TeamArtIsMadeFromTheTeamArchive)
{
    const struct {
        int home, away;
    } rows[] = {{13, 3}, {17, 18}, {0, 30}};
    // The service table is global to the process, so the set found here is put back after the last
    // row.
    const TeamArtServices saved = teamartservices;
    teamartservices = TeamArtServices{makepictureobject, getpicturearchive, setpicturearchive};
    for (const auto& row : rows) {
        resetworld(SEED);
        hometeam = row.home;
        awayteam = row.away;
        // The teams must be set up before the start runs, because the start makes their art. The
        // messages are cleared after this call, so the scan for bad pictures covers the start and
        // not the set-up.
        GAME_setupteams(uint16_t(hometeam), uint16_t(awayteam), 1);
        TEST_clearmessages();
        const uint16_t before = getpicturearchive();
        currentmode = GAME_start;
        // One direct call runs the whole start without the main loop, so the checks below see the
        // state before the first frame.
        currentmode();
        EXPECT_EQ(getpicturearchive(), before) << row.home;
        // The team archive has to be closed again as well as no longer current; an archive left
        // open would still be found here.
        EXPECT_EQ(ARC_findopen("igt.dat"), ARC_NONE) << row.home;
        for (int side = 0; side < 2; side++) {
            const TeamRecord* team = TEAM_data(side);
            for (int place = 0; place < TEAMART_COUNT; place++) {
                ImageObj* image = imagedata(TEAM_artobject(team->art[place]));
                ASSERT_NE(image, nullptr) << row.home << " side " << side << " place " << place;
                EXPECT_GT(image->width, 0) << row.home << " side " << side << " place " << place;
            }
            // A picture with a width could still belong to another team. Comparing the source with
            // the id worked out from the side's own team id ties the art to the right team.
            const uint32_t image = imagedata(TEAM_artobject(team->art[TEAMART_IMAGE]))->source;
            EXPECT_EQ(image, uint32_t(TEAM_imageid(team->header.teamid)));
        }
        std::lock_guard<std::mutex> hold(testmessages::mutex);
        for (const std::string& text : testmessages::texts)
            EXPECT_EQ(text.find("BAD PICTURE"), std::string::npos) << row.home << ": " << text;
        endmatch();
    }
    teamartservices = saved;
}

// The counterpart of the repeat test: if the log did not depend on the seed, two runs with one
// seed would match without proving anything.
TEST_F(GameStart, AnotherSeedDrawsAnotherStream)
{
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil(kickoffsetup, 4000));
    std::vector<std::string> first = drawlog();
    endmatch();
    resetworld(SEED + 1);
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil(kickoffsetup, 4000));
    EXPECT_NE(first, drawlog());
}

TEST_F(GameStart, BuiltShotsAndLineupsAreWellFormed)
{
    uint16_t archive = ARC_open("holding.dat", HOLDINGTABLESIZE);
    ASSERT_NE(archive, ARC_NONE);
    // The shots lie one after another from the first shot's entry, sets times shots per set of
    // them, so every shot of every set is checked.
    for (uint32_t entry = HOLDING_SHOTFIRST; entry < HOLDING_SHOTFIRST + HOLDING_SHOTSETS * HOLDING_SHOTSPERSET; entry++) {
        uint32_t size = ARC_entrysize(archive, entry);
        const uint8_t* shot = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
        ASSERT_NE(shot, nullptr) << entry;
        // At least one whole step must be present before the last step is read: the size is
        // unsigned, and subtracting a step from a shorter entry could wrap round to a huge index.
        ASSERT_GE(size, SHOT_HEADERSIZE + SHOT_STEPSIZE) << entry;
        EXPECT_EQ((size - SHOT_HEADERSIZE) % SHOT_STEPSIZE, 0u) << entry;
        // The second byte of a step is its operation, hence the 1 added to the step's offset here
        // and in the loop below.
        EXPECT_EQ(shot[size - SHOT_STEPSIZE + 1], SHOTOP_END) << "the last step ends the shot: " << entry;
        // The strict comparison leaves out the last step. With a header H and three steps of size
        // S the entry is H + 3S long, so the loop visits H and H + S and stops at H + 2S, where
        // the end step sits.
        for (uint32_t at = SHOT_HEADERSIZE; at + SHOT_STEPSIZE < size; at += SHOT_STEPSIZE)
            EXPECT_LT(shot[at + 1], SHOTOP_END) << "only the last step ends it: " << entry;
    }
    for (uint32_t entry : {HOLDING_LINEUPARRIVAL, HOLDING_LINEUPSECOND, HOLDING_LINEUPKICKOFF}) {
        // The exact size is asserted first, because the reads below index two side blocks without
        // a further check.
        ASSERT_EQ(ARC_entrysize(archive, entry), LINEUP_ENTRYSIZE) << entry;
        const uint8_t* data = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
        for (int side = 0; side < 2; side++) {
            for (int slot = 0; slot < LINEUP_PLAYERS; slot++) {
                const uint8_t* at = data + side * LINEUP_BLOCKSIZE + 4 * slot;
                // The spot is stored low byte first: bytes 10 02 00 00 in hex give 0x210. The top
                // byte is made unsigned before its shift, since shifting it as an int could reach
                // the sign bit.
                uint32_t spot = uint32_t(at[0] | at[1] << 8 | at[2] << 16) | uint32_t(at[3]) << 24;
                // The limits are 416 in x and 800 in y, applied to the absolute value so that both
                // sides of the centre are covered.
                EXPECT_LE(std::abs(LINEUP_spotx(spot)), 26 * 16) << entry << " " << side << " " << slot;
                EXPECT_LE(std::abs(LINEUP_spoty(spot)), 50 * 16) << entry << " " << side << " " << slot;
            }
        }
    }
    ARC_close(archive);
}

TEST_F(GameStart, ResumedGameBeginsPlayAfterOneTickWithoutIntro)
{
    // The set-up saved as it stands, then resumed: the match start keeps the restored state.
    struct Keep {
        // Copied when the guard is built and written back by its destructor, so the services
        // return to their old values even when a failed assertion leaves the test early.
        SavedGameServices services = savedgameservices;
        ~Keep() { savedgameservices = services; }
    } keep;
    // The record is filled from the live match before it is built, and the resume then reads it
    // back. The fixture's own set-up therefore serves as the saved game.
    MATCH_fillsavedgame();
    SVGM_build(SVGM_record());
    currentmode = SVGM_resume;
    currentmode();
    // The resuming mark must be used up by the start; if it stayed set, a later start could be
    // taken for a resumed one.
    EXPECT_FALSE(SVGM_isresuming());
    EXPECT_EQ(currentmode, GAME_framecallback);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_NOTBEGUN);
    // Play begins through timer slot 0 and not directly from the start: the not-begun flag is
    // still up here, and the callback waits one tick.
    const FrameTimer& slot = GAME_timerslot(0);
    EXPECT_EQ(slot.callback, GAME_beginplay);
    EXPECT_EQ(slot.ticks, 1);
    bool tossed = false;
    ASSERT_TRUE(rununtil(
        [&]() {
            // The same latch as in the exhibition test, used the other way round: it has to stay
            // false until the kickoff set-up, which must come within a limit of 20 instead of
            // 4000.
            tossed |= currentmode == cointossframe;
            return kickoffsetup();
        },
        20));
    EXPECT_FALSE(tossed);
    std::vector<std::string> log = drawlog();
    EXPECT_FALSE(drawnfrom(log, "intro.cpp"));
    EXPECT_FALSE(drawnfrom(log, "cointoss.cpp"));
}

// Kinds 0 and 1 start on first down, kinds 2 and 3 on a kickoff. Each kind gets a fresh world, so
// no row inherits the down of the one before.
TEST_F(GameStart, PracticeDownFollowsThePracticeKind)
{
    const struct {
        uint8_t kind;
        int16_t down;
    } rows[] = {{0, 1}, {1, 1}, {2, DOWN_KICKOFF}, {3, DOWN_KICKOFF}};
    for (const auto& row : rows) {
        resetworld(SEED);
        // The entry mode and the kind are written after the reset and before the start runs,
        // because the start chooses the down from them.
        EntryModeWord = ENTRYMODE_PRACTICE;
        practicekind = row.kind;
        currentmode = GAME_start;
        currentmode();
        EXPECT_EQ(gamestate.down, row.down) << "kind " << int(row.kind);
        EXPECT_FALSE(drawnfrom(drawlog(), "intro.cpp")) << "kind " << int(row.kind);
        EXPECT_EQ(envconditions.temperature, 78);
        endmatch();
    }
}

TEST_F(GameStart, QuickStartAndOvertimePlayInTheWiderBox)
{
    // The arcade switch selects the quick start, which is finished after a single call and needs a
    // limit of just 10 to reach the kickoff set-up.
    arcademode = 1;
    currentmode = GAME_start;
    currentmode();
    EXPECT_TRUE(boxis(PHYS_WIDEBOX));
    EXPECT_TRUE(drawnfrom(drawlog(), "intro.cpp")) << "the quick start draws possession and direction";
    ASSERT_TRUE(rununtil(kickoffsetup, 10));
    endmatch();

    resetworld(SEED);
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil(kickoffsetup, 4000));
    // The phase is set by hand so that the next-period mode goes straight to overtime without a
    // game being played up to it. The box was the normal one after the full intro, so the wider
    // box must come from this restart.
    gamestate.gamephase = PHASE_OVERTIME;
    currentmode = GAME_nextperiod;
    currentmode();
    EXPECT_TRUE(boxis(PHYS_WIDEBOX));
    EXPECT_EQ(currentmode, GAME_framecallback);
    EXPECT_EQ(restarting, 1);
}

// The stadium's music at the start (540 ticks, or its own sample at a fantasy stadium) and again at
// every restart of the match (half time, overtime).
TEST_F(GameStart, TheStadiumMusicPlaysAtTheStartAndAtEachRestart)
{
    // The process id in the name keeps test processes running side by side from writing to the
    // same trace.
    const std::string path = testing::TempDir() + "gamestart_stadium_" + std::to_string(getpid()) + ".trace";
    ASSERT_TRUE(TRACE_open(path.c_str()));
    MSND_tracesilent(true);
    resetworld(SEED);
    usersettings[121] = 100;  // the sound level
    // The stadium cues traced since the last look (the trace is opened empty again).
    auto stadiumcues = [&]() {
        // The trace is closed before it is read so that buffered lines have reached the file.
        // Reopening it afterwards empties it, which makes each call count the cues since the
        // previous call and not since the start.
        TRACE_close();
        int n = 0;
        std::ifstream in(path);
        // A line adds one when it names the stadium routine and carries either of the two lengths;
        // the comparison's true or false is added as 1 or 0.
        for (std::string line; std::getline(in, line);)
            n += line.find(" cue routine=stadium ") != std::string::npos &&
                 (line.find(" length=540") != std::string::npos || line.find(" length=720") != std::string::npos);
        TRACE_open(path.c_str());
        return n;
    };
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil(kickoffsetup, 4000));
    EXPECT_EQ(stadiumcues(), 1) << "at the start";
    gamestate.gamephase = PHASE_OVERTIME;
    currentmode = GAME_nextperiod;
    currentmode();
    EXPECT_EQ(stadiumcues(), 1) << "at the restart";
    MSND_tracesilent(false);
    TRACE_close();
    std::remove(path.c_str());
    endmatch();
}

TEST_F(GameStart, SnapshotSetsCoverTheMatchState)
{
    currentmode = GAME_start;
    currentmode();
    SnapSet* first = GAME_snapset(0);
    SnapSet* second = GAME_snapset(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The first set's record size must equal the total of the regions registered in its
    // descriptor, while the second has the fixed size of the per-down part of the game state.
    EXPECT_EQ(first->recordsize, SNAP_totalsize(matchsnapdesc[0]));
    EXPECT_EQ(second->recordsize, uint32_t(GAMESTATE_DOWNSIZE));
    EXPECT_LE(matchsnapdesc[0]->count, SNAPDESC_FIRSTCAPACITY);

    // Both sets are enabled before the saves, and a save reports success with 0.
    SNAP_enable(first, 1);
    SNAP_enable(second, 1);
    ASSERT_EQ(SNAP_save(first, SNAP_id("sav1")), 0u);
    ASSERT_EQ(SNAP_save(second, SNAP_id("sav2")), 0u);
    // The expected values are read after the saves and before the changes, so they equal what the
    // snapshots hold.
    uint32_t counter = framecounter, stream = RandStreams[0];
    uint32_t flags = PlayFlags;
    int16_t down = gamestate.down;
    // Each value is moved away from its saved one: the counter by 77, the stream by one draw, the
    // flags by flipping a bit. A restore that did nothing would then fail the comparisons.
    framecounter += 77;
    RAND_next(0, RAND_HERE);
    PlayFlags ^= PLAYFLAG_GAMECLOCK;
    gamestate.down = 3;
    SNAP_restore(second, SNAP_id("sav2"));
    SNAP_restore(first, SNAP_id("sav1"));
    EXPECT_EQ(framecounter, counter);
    EXPECT_EQ(RandStreams[0], stream);
    EXPECT_EQ(PlayFlags, flags);
    EXPECT_EQ(gamestate.down, down);
}

// Order matters because regions are found by position, so a variable added, dropped or moved
// shifts the ones after it. The table has 26 sizes, at indexes 0 to 25.
TEST_F(GameStart, SpineRegistersItsVariablesInOrder)
{
    matchsnapdesc[0] = SNAP_createdesc(SNAPDESC_FIRSTCAPACITY);
    GAME_registersnapshots();
    const uint32_t sizes[] = {2, 4, 2, 4, 4, 2, 2, 2, 2, 2, 2, uint32_t(sizeof(CameraRec)), 8, 2, 2, 2, 4, 4, 4, 1, 4,
                              2, 2, 4, 1, 4};
    // Asserted before the loop, which would otherwise index past the registered regions if there
    // were fewer.
    ASSERT_EQ(matchsnapdesc[0]->count, std::size(sizes));
    for (size_t i = 0; i < std::size(sizes); i++)
        EXPECT_EQ(matchsnapdesc[0]->regions[i].size, sizes[i]) << "region " << i;
    // Many regions share a size, so two of them could swap places without the size check noticing.
    // The addresses at 3, 16 and 25 pin known variables near the start, in the middle and at the
    // very end.
    EXPECT_EQ(matchsnapdesc[0]->regions[3].address, &PlayFlags);
    // The camera region carries its own compare function, so it has to be registered with that
    // function and not just with a size.
    EXPECT_EQ(matchsnapdesc[0]->regions[11].compare, CAM_netcompare);
    EXPECT_EQ(matchsnapdesc[0]->regions[16].address, &framecounter);
    EXPECT_EQ(matchsnapdesc[0]->regions[25].address, &RandStreams[0]);
    // The test made this descriptor itself, so it frees it and clears the pointer, leaving no
    // stale address in the global table.
    MEM_free(0, matchsnapdesc[0]);
    matchsnapdesc[0] = nullptr;
}

TEST_F(GameStart, EndNamesTheNextModeAndRestoresTheDemoSettings)
{
    // A quit leaves no mode: the main loop ends.
    currentmode = GAME_start;
    currentmode();
    EntryModeWord = ENTRYMODE_QUIT;
    // The condition never holds, so the run can end just by running out of modes or reaching its
    // limit of 3. The null mode checked next tells the two apart.
    ASSERT_FALSE(rununtil([]() { return false; }, 3));
    EXPECT_EQ(currentmode, nullptr);
    EXPECT_EQ(GAME_objectlist(), nullptr);

    // A demo game plays 180-second periods and gives the user's settings back.
    resetworld(SEED);
    // A value is chosen before the demo starts so that the check after its end can show the user's
    // own setting coming back.
    usersettings[USET_CAMERA] = 5;
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    currentmode();
    EXPECT_EQ(gamestate.periodlength, 180);
    EXPECT_EQ(gamestate.secondsleft, 180) << "the first period is as short as the others";
    GAME_end();
    // The demo's periods lasted 180 seconds, so reading 300 here shows that the quarter length was
    // put back and not left at the demo's value.
    EXPECT_EQ(USET_word(USET_QUARTERLENGTH), 300);
    EXPECT_EQ(USET_byte(USET_CAMERA), 5);
    EXPECT_EQ(currentmode, runfrontend);
}

TEST_F(GameStart, DemoEndsAtTheFirstScriptedButton)
{
    // The script's time starts when the devices are opened.
    constexpr uint32_t KEY_Q = 16, PRESSAT = 300000;   // well after the start, however slow its loads
    std::filesystem::path script = root / "demo.txt";
    TEST_putfile(root, "demo.txt",
                 "device keyboard \"Keyboard\"\n" + std::to_string(PRESSAT) + " key 0 " + std::to_string(KEY_Q) +
                     " down\n" + std::to_string(PRESSAT + 300) + " key 0 " + std::to_string(KEY_Q) + " up\n");
    // The script has to be named before the controllers are initialised, since that call opens the
    // devices from it.
    launchoptions.input = script.string();
    // The script's clock starts somewhere inside the device set-up. Taking the time before and
    // after that call gives the earliest and latest moments at which the press can fall.
    uint32_t pressat = PLAT_millis() + PRESSAT;
    ASSERT_EQ(initcontrollers(), 1);
    uint32_t pressedby = PLAT_millis() + PRESSAT;
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    currentmode();   // the start's loads take virtual time too
    ASSERT_EQ(currentmode, GAME_framecallback);
    // More than a second must remain before the press. Otherwise the start's loads could have used
    // up the wait, and the check that the demo keeps playing would cover no frames.
    ASSERT_LT(PLAT_millis() + 1000, pressat);
    auto over = []() { return currentmode != GAME_framecallback; };
    // Runs up to two frames short of the earliest press time, or until the mode changes. The mode
    // must still be the match's then, and the change has to follow within the next 10.
    rununtil([&]() { return over() || PLAT_millis() + 2 * FRAMEMS >= pressat; }, 100000);
    EXPECT_FALSE(over()) << "the demo plays until the button";
    ASSERT_TRUE(rununtil(over, 10));
    EXPECT_GE(PLAT_millis(), pressat);
    // The upper bound allows two frames after the latest press time, so a demo that ended much
    // later for some other reason would fail.
    EXPECT_LT(PLAT_millis(), pressedby + 2 * FRAMEMS);
    EXPECT_EQ(currentmode, runfrontend);
    EXPECT_EQ(USET_word(USET_QUARTERLENGTH), 300);
}

// The championship game's week and tournament brackets as the season record holds them.
std::vector<uint8_t> seasonchunk;
// Stands in for the season service: an empty vector gives size 0 and a null pointer, meaning no
// chunk. The pointer stays valid until the vector is next refilled or cleared.
const uint8_t* chunkof(uint32_t* size)
{
    *size = uint32_t(seasonchunk.size());
    return seasonchunk.empty() ? nullptr : seasonchunk.data();
}

// Builds a zeroed chunk of 4096 bytes with the magic low byte first, so 0x5AA5 is stored as A5
// then 5A. The week goes to byte 5 and the game to byte 6.
void setseason(uint16_t magic, uint8_t week, uint8_t game)
{
    seasonchunk.assign(4096, 0);
    seasonchunk[0] = uint8_t(magic);
    seasonchunk[1] = uint8_t(magic >> 8);
    seasonchunk[5] = week;
    seasonchunk[6] = game;
}

TEST_F(GameStart, WinnerClipByGameAndScore)
{
    // The championship clip needs week 20 and a winner who is ahead: 7 to 7 gives none, and
    // neither does week 19. In a tournament the magic decides which game is the final: game 6 for
    // 0x5AA5, game 14 for 0x55AA, while 0xAA55 gives no clip at game 6.
    const struct {
        uint16_t entrymode;
        uint16_t magic;     // 0: no "SEAS" chunk at all
        uint8_t week, game;
        int16_t winnerscore, loserscore;
        int32_t clip;
    } rows[] = {
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 20, 0, 21, 7, CLIP_CHAMPIONSHIP},
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 20, 0, 7, 7, 0},
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 19, 0, 21, 7, 0},
        {ENTRYMODE_TOURNAMENT, 0x5AA5, 0, 6, 10, 3, CLIP_TOURNAMENTFINAL},
        {ENTRYMODE_TOURNAMENT, 0x5AA5, 0, 5, 10, 3, 0},
        {ENTRYMODE_TOURNAMENT, 0x55AA, 0, 14, 10, 3, CLIP_TOURNAMENTFINAL},
        {ENTRYMODE_TOURNAMENT, 0xAA55, 0, 6, 10, 3, 0},
        {ENTRYMODE_TOURNAMENT, 0, 0, 0, 10, 3, 0},
        {ENTRYMODE_EXHIBITION, 0, 0, 0, 10, 3, 0},
    };
    SeasonServices saved = SeasonHooks;
    SeasonHooks.seasonchunk = chunkof;
    for (const auto& row : rows) {
        if (row.magic)
            setseason(row.magic, row.week, row.game);
        else
            seasonchunk.clear();
        EntryModeWord = row.entrymode;
        // The season state is loaded again for each row, after the chunk and entry mode are in
        // place; without this the clip would be judged on the previous row's season.
        SEAS_loadstate();
        TEAM_data(1)->score = row.winnerscore;
        TEAM_data(0)->score = row.loserscore;
        EXPECT_EQ(GAME_winnerclip(1, 0), row.clip) << row.entrymode << " " << row.magic << " " << int(row.game);
    }
    SeasonHooks = saved;
}

TEST_F(GameStart, BothHumanAndSideOneWinsTheChampionshipQueuesItsClip)
{
    SeasonServices saved = SeasonHooks;
    SeasonHooks.seasonchunk = chunkof;
    setseason(SEASMAGIC_SEASON, 20, 0);
    EntryModeWord = ENTRYMODE_SEASON;
    // Controller 0 is given to side 0 and controller 1 to side 1, with the end mark closing the
    // list, so both sides count as human.
    ctrlactive[0] = 0;
    ctrlactive[1] = 1;
    ctrlactive[2] = CTRLLIST_END;
    ctrlside[0] = 0;
    ctrlside[1] = 1;
    EXPECT_EQ(GAME_sidehuman(0), 1);
    EXPECT_EQ(GAME_sidehuman(1), 1);
    currentmode = GAME_start;
    currentmode();
    // The scores are written after the start, so that its set-up cannot replace them, and before
    // the end, which picks the clip from them.
    TEAM_data(1)->score = 24;
    TEAM_data(0)->score = 10;
    GAME_end();
    // With a clip to show, the end goes to the clip mode first and leaves the front end as the
    // mode to follow. The demo's end, which has no clip, names the front end directly.
    EXPECT_EQ(currentmode, clipmode);
    ASSERT_EQ(cliprequest.count, 1);
    EXPECT_EQ(cliprequest.clips[0], CLIP_CHAMPIONSHIP);
    EXPECT_EQ(cliprequest.next, runfrontend);
    ctrlactive[0] = CTRLLIST_END;
    SeasonHooks = saved;
}

TEST_F(GameStart, AllSlotsTakenLeavesNoSlotFlagged)
{
    inittext("fonts01.dat", 180);
    // Takes all slots but the last two. The assertion also confirms that slots are handed out in
    // rising order, which is why the two free ones are known to be the highest.
    for (int i = 0; i < TEXTSLOTS - 2; i++)
        ASSERT_EQ(alloctextslot(0), i);
    GAME_makefontslots();
    // The two free slots take the first two fonts and the ink flag; the other three fonts find none.
    EXPECT_EQ(textslotflags(TEXTSLOTS - 2), uint32_t(FONTF_USED | FONTF_FILLING));
    EXPECT_EQ(textslotflags(TEXTSLOTS - 1), uint32_t(FONTF_USED | FONTF_FILLING));
    // Slot 0 must keep the plain used flag: a font that finds no slot must not pass its failed
    // result on as a slot number and flag somebody else's slot.
    EXPECT_EQ(textslotflags(0), uint32_t(FONTF_USED));
    EXPECT_EQ(TEST_countmessages("settextslotflags - BAD SLOT\n"), 0u);
    killtext();
}

}  // namespace

// The settings' fatigue switch reaches the match: on, the players who play tire (their effort starts
// at each snap and is charged after the whistle) and starters tired out leave at the next line-up;
// off, or in the arcade style, nobody tires.
TEST_F(GameStart, TheSettingsFatigueSwitchTiresPlayersAndRestsTiredStarters)
{
    linkanimations();
    // The program links the depth chart to the match's switch.
    const DepthServices saveddepth = depthservices;
    depthservices.fatiguesetting = PLAYER_fatiguesetting;
    // The three cases are the switch on in the normal style, the switch off, and the switch on in
    // the arcade style, which must override it.
    struct Case {
        uint8_t setting, style;
        bool tires;
    } const cases[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}};
    bool first = true;
    for (const Case& c : cases) {
        if (!first) {
            endmatch();
            resetworld(SEED);
        }
        first = false;
        SCOPED_TRACE(testing::Message() << "fatigue " << int(c.setting) << " style " << int(c.style));
        EntryModeWord = ENTRYMODE_DEMO;
        usersettings[USET_FATIGUE] = c.setting;
        matchstyle = c.style;
        arcademode = c.style;
        // The settings are applied after they are written and before the start, so that the match
        // is set up with this case's values.
        applymatchsettings();
        currentmode = GAME_start;
        // Plays counted by the fatigue charge that follows each whistle.
        int plays = 0;
        bool pending = false;
        auto play = [&](int count) {
            return rununtil(
                [&]() {
                    // Counts a play when the pending mark falls from set to clear. A mark read as
                    // 0, 1, 1, 0 over four looks adds one play, however many frames the charge
                    // stays pending.
                    if (pending && !gamestate.fatiguepending) plays++;
                    pending = gamestate.fatiguepending;
                    // The count is a running total and not a number of further plays, so the later
                    // call asks for one more than the plays already counted.
                    return plays >= count;
                },
                60000);
        };
        ASSERT_TRUE(play(4)) << plays << " plays";
        int most = 0;
        for (int side = 0; side < MATCH_SIDES; side++)
            for (int slot = 0; slot < ROSTER_SLOTS; slot++)
                most = std::max<int>(most, TEAM_data(side)->playerstate[slot][PLAYERSTATE_FATIGUE]);
        EXPECT_EQ(most > 0, c.tires) << "the most tired player's fatigue " << most;
        if (!c.tires)
            continue;
        // Side 0's players of the last play worn out: at the next line-up a rested backup takes each
        // place but a returner's.
        TeamRecord* team = TEAM_data(0);
        std::vector<int> worn;
        for (int place = 0; place < MATCH_SIDEPLAYERS; place++) {
            int slot = team->onfield[place];
            // A place whose entry is not a roster slot has nobody in it and is skipped, which also
            // keeps the index below within the player states.
            if (slot < 0 || slot >= ROSTER_SLOTS) continue;
            team->playerstate[slot][PLAYERSTATE_FATIGUE] = 99;
            worn.push_back(slot);
        }
        // Enough players must have been worn out for the limit below to mean something; with one
        // or two found, two could stay and nothing would have been tested.
        ASSERT_GE(worn.size(), 9u);
        ASSERT_TRUE(play(plays + 1));
        int stayed = 0;
        for (int place = 0; place < MATCH_SIDEPLAYERS; place++)
            stayed += std::count(worn.begin(), worn.end(), int(team->onfield[place])) > 0;
        EXPECT_LE(stayed, 2) << "of " << worn.size() << " worn-out players";
    }
    matchstyle = 0;
    arcademode = 0;
    usersettings[USET_FATIGUE] = 1;
    depthservices = saveddepth;
}

// The settings' penalty levels reach the match's foul checks: with holding's level at 7 and every
// other at 0, the flags thrown are holding; with every level at 0 none is thrown.
TEST_F(GameStart, EachPenaltyLevelOfTheSettingsGivesFoulsOfItsKind)
{
    linkanimations();
    constexpr int HOLDING = 6;
    struct Case {
        int id;   // -1: every level 0
        std::vector<int> called;
    } const cases[] = {{HOLDING, {HOLDING}}, {-1, {}}};
    bool first = true;
    for (const Case& c : cases) {
        if (!first) {
            endmatch();
            resetworld(SEED);
        }
        first = false;
        SCOPED_TRACE(testing::Message() << "penalty " << c.id);
        EntryModeWord = ENTRYMODE_DEMO;
        // For the case with id -1 no index matches, so every level becomes 0. For holding, index 6
        // gets 7 and the others 0.
        for (int id = 0; id < PENALTY_IDS; id++) usersettings[USET_PENALTYLEVELS + id] = id == c.id ? 7 : 0;
        applymatchsettings();
        currentmode = GAME_start;
        std::vector<int> flags;
        bool flagged = false;
        int plays = 0;
        bool pending = false;
        rununtil(
            [&]() {
                // Records the current penalty's id when the flag count goes from none to some.
                // Further frames with the same flag up add nothing until the count has returned to
                // zero.
                if (PEN_flagcount() && !flagged) flags.push_back(PEN_current().id);
                flagged = PEN_flagcount() != 0;
                if (pending && !gamestate.fatiguepending) plays++;
                pending = gamestate.fatiguepending;
                // Stops at two flags or 40 plays, whichever comes first. The run's result is not
                // checked, because the flags collected are judged even if the limit is reached.
                return plays >= 40 || flags.size() >= 2;
            },
            200000);
        // The message after a passing check is not evaluated, so the first flag is read just when
        // the list is known to hold one.
        if (c.called.empty())
            EXPECT_TRUE(flags.empty()) << flags.size() << " flags, the first of id " << flags.front();
        else
            EXPECT_FALSE(flags.empty()) << "no flag in " << plays << " plays";
        for (int id : flags) EXPECT_TRUE(std::count(c.called.begin(), c.called.end(), id)) << "a flag of id " << id;
    }
    // The defaults are applied as well as set, since the match keeps the levels it was last given.
    USET_setdefaults();
    applymatchsettings();
}
