// The commentary over a started clip sequencer: the builder's commentary tables for the shipped
// league, a commentary archive (the test's own, or the builder's whole one), two game teams with
// eleven on-field players each, the random streams with a fixed seed, and the presentation trace in
// a temporary file, from which a test reads what was said.
#pragma once
#include "audio/audioengine.h"
#include "audio/audiostreams.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/state.h"
#include "mkdata/archivewriter.h"
#include "mkdata/commentarytablewriter.h"
#include "platform/clock.h"
#include "platform/sounddevice.h"
#include "scene/commentary.h"
#include "../engine/archive_fixture.h"
#include "../testfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The builder's content for the shipped league, made once.
inline const MkCommentary& TEST_commentary() {
    // The function-local static is built on the first call and kept until the process ends, so
    // every test in the run shares one build and the returned reference stays valid.
    static const MkCommentary content = MKCOMMENT_build(MKROST_league());
    return content;
}

// A derived test calls the commentary inside traced(), then passes the returned lines to clips()
// or clipsof() to get the numbers spoken. SetUp changes process-wide state (launch data path,
// hooks, clock, teams, random streams), and TearDown has to undo it for the tests that follow.
class CommentaryTest : public ArchiveLayerTest {
protected:
    CommentaryTest() : ArchiveLayerTest(16u << 20) {}
    // Static so that the captureless lambda put into LeagueHooks.entrymode can read it; a test
    // assigns it to change the mode the hook reports.
    static inline uint16_t mode = 0;
    // gamestate.players points into this array, so those pointers must be cleared before the
    // fixture is destroyed.
    PlayerRec recs[2][MATCH_SIDEPLAYERS]{};
    std::filesystem::path archivepath, tracepath;
    std::string name;
    LeagueServices savedhooks{};
    std::string savedlaunch;

    // The archive the sequencer plays from: the builder's whole one, or the test's own with entry 0.
    virtual bool wholearchive() const { return false; }

    void SetUp() override {
        // The data path is switched before the base SetUp and put back after the base TearDown, so
        // both run with the same directory.
        savedlaunch = launchoptions.data;
        launchoptions.data = TOLVAR_BUILD_DIR + "/data";
        ArchiveLayerTest::SetUp();
        AUD_enginereset();
        SND_reset();
        PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
        PLAT_usedrivenclock(1000);
        PLAT_driveclock();
        name = TEST_uniquename("comntary") + ".dat";
        archivepath = std::filesystem::path(getdatapath()) / name;
        if (wholearchive()) {
            // A link avoids copying the whole archive, and removing archivepath in TearDown
            // deletes the link, not the built file.
            std::filesystem::create_symlink(TOLVAR_BUILD_DIR + "/COMNTARY.DAT", archivepath);
        } else {
            std::vector<MkEntry> entries(2);
            entries[0] = {MKCOMMENT_table(TEST_commentary()), false};
            const std::vector<uint8_t> archive = MKARC_build(entries, 7882);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before initmusic is given its name.
            std::ofstream(archivepath, std::ios::binary)
                .write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
        }
        RAND_fixseed(true, 11);
        RAND_init(10);
        // Copied before entrymode is replaced, so that TearDown can restore the earlier hooks.
        savedhooks = LeagueHooks;
        mode = 0;
        LeagueHooks.entrymode = [] { return mode; };
        setteams(3, 7);
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < MATCH_SIDEPLAYERS; ++i) {
                PlayerRec& p = recs[s][i];
                p.side = uint8_t(s);
                p.slot = uint8_t(i);
                p.formationpos = uint8_t(i);
                gamestate.players[s][i] = &p;
                TeamRecord* t = TEAM_data(s);
                t->onfield[i] = int16_t(i);
                PlayerEntry& e = t->players[i];
                std::memset(&e, 0, sizeof e);
                // With eleven a side the numbers don't repeat across teams: side 1, slot 3 is
                // P.PLAYER14. Jerseys do repeat, running from 10 to 20 on both sides.
                std::snprintf(e.name, sizeof e.name, "P.PLAYER%d", s * 11 + i);
                e.jersey = uint8_t(10 + i);
                // Slots 0 to 4 get positions 0 to 4; slots 5 to 10 get 15, 16, 10, 11, 12 and 13.
                e.position = uint8_t(i < 5 ? i : 10 + i % 7);
                // Speech numbers start at 1: side 0 has 1 to 11 and side 1 has 12 to 22.
                PLAYER_setspeech(e, uint16_t(1 + s * 11 + i));
            }
        offenceside = 0;
        defenceside = 1;
        gamestate.down = 1;
        gamestate.gamephase = 1;
        gamestate.secondsleft = 600;
        gamestate.ballcarrier = nullptr;
        ball.spotx = 0;
        ball.spoty = 0;
        gamestate.linetogain = 10 * (1 << 20);
        PlayFlags = 0;
        arcademode = 0;
        tracepath = std::filesystem::temp_directory_path() / (TEST_uniquename("commenttrace") + ".txt");
        SND_init();
        SND_setoutput(0);
        SND_setmode(2);
        // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs,
        // so it must cope with a partly finished setup.
        ASSERT_EQ(SND_start(nullptr, 0), 1);
        // Installed before initmusic and cleared only after killmusic, so the commentary handlers
        // are in place for both.
        musicservices = MusicServices{initcommentary, freecommentary, startcommentdelay, commentdelaystep};
        setclipsettings(1, 127, 60);
        initmusic(name.c_str(), 94584, 0);
        ASSERT_GE(clipqueueview().commentstream, 0);
        ASSERT_TRUE(PHRASE_loadtables(MKCOMMENT_table(TEST_commentary())));
        PHRASE_initvariants();
        frameticks = 4;
    }
    void TearDown() override {
        TRACE_close();
        killmusic();
        musicservices = MusicServices{};
        SND_reset();
        AUD_enginereset();
        PLAT_userealclock();
        for (auto& side : gamestate.players)
            for (auto*& p : side) p = nullptr;
        gamestate.ballcarrier = nullptr;
        LeagueHooks = savedhooks;
        PlayFlags = 0;
        arcademode = 0;
        RAND_shutdown();
        RAND_fixseed(false, 0);
        // The error_code overloads don't throw, and a missing file is no error; the trace file may
        // not exist if the test didn't call traced().
        std::error_code error;
        std::filesystem::remove(archivepath, error);
        std::filesystem::remove(tracepath, error);
        ArchiveLayerTest::TearDown();
        launchoptions.data = savedlaunch;
    }

    static void setteams(int t0, int t1) {
        TEAM_data(0)->header.teamid = uint8_t(t0);
        TEAM_data(1)->header.teamid = uint8_t(t1);
        TEAM_data(0)->score = TEAM_data(1)->score = 0;
    }
    intptr_t player(int side, int slot) { return reinterpret_cast<intptr_t>(&recs[side][slot]); }

    // The trace lines of kind word (" speech " or " music ") that fn writes.
    std::vector<std::string> traced(const std::function<void()>& fn, const char* word = " speech ") {
        // EXPECT, not ASSERT, because a function returning a value can't use ASSERT; fn runs even
        // if the open failed. The trace is closed before it is read back.
        EXPECT_TRUE(TRACE_open(tracepath.string().c_str()));
        fn();
        TRACE_close();
        std::ifstream in(tracepath);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.find(word) != std::string::npos) lines.push_back(line.substr(line.find(word) + 1));
        return lines;
    }
    // The clip numbers of the lines.
    static std::vector<int32_t> clips(const std::vector<std::string>& lines) {
        std::vector<int32_t> out;
        for (const std::string& line : lines) {
            const size_t at = line.find("clips=");
            if (at == std::string::npos) continue;
            // Skips the six characters of "clips=" and splits the rest of the line at commas.
            // std::stoi ignores text after a number but throws if an item doesn't start with one.
            // Order and duplicates are kept.
            std::stringstream list(line.substr(at + 6));
            for (std::string item; std::getline(list, item, ',');)
                if (!item.empty()) out.push_back(std::stoi(item));
        }
        return out;
    }
    // The clip numbers of the lines that contain text.
    static std::vector<int32_t> clipsof(const std::vector<std::string>& lines, const std::string& text) {
        std::vector<std::string> kept;
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) kept.push_back(line);
        return clips(kept);
    }
    // A stream-3 state whose next draw of 0..n-1 is want.
    static uint32_t stateforrange(uint32_t n, uint32_t want) {
        // Tries states from 1 upwards until the draw gives want. The trial draw has already used
        // the stream, so the caller must store the returned value in RandStreams[3] before the
        // draw it wants to steer. want must be below n, or the search has no match to stop at.
        for (uint32_t s = 1;; ++s) {
            RandStreams[3] = s;
            if (RAND_range(3, n, "test") == want) return s;
        }
    }
};
