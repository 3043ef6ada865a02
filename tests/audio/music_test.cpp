// The clip sequencer on a started sound interface: a small commentary archive of its own, the
// builder's "music.dat" and menu tracks, frames driven by hand on the driven clock.
#include "audio/audioengine.h"
#include "audio/audiostreams.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "platform/clock.h"
#include "platform/sounddevice.h"
#include "mkdata/archivewriter.h"
#include "mkdata/soundchunkwriter.h"
#include "../engine/archive_fixture.h"
#include "../testfiles.h"
#include "wavfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

int32_t delaysarmed, inits, steps;

// A mono 16-bit chunk file of a sine, ms long.
Bytes clip(int32_t ms) {
    const int32_t n = 22050 * ms / 1000;
    Bytes pcm;
    for (int32_t i = 0; i < n; ++i) {
        const auto v = int16_t(std::lround(8000 * std::sin(i * 0.05)));
        pcm.push_back(uint8_t(v));
        pcm.push_back(uint8_t(uint16_t(v) >> 8));
    }
    MkStreamHeader h;
    return MKSCH_part(h, {pcm}, n, 2205);
}

TEST(ClipVolumes, TablesScaleBySpeechOrEffects) {
    setclipsettings(1, 100, 50);
    struct Case {
        int32_t entry, comment, music, bankclass;
    } cases[] = {
        {0, 50, 46, 0},       {28, 49, 31, 0},     {39, 49, 31, 0},   {23, 50, 31, 0},   {24, 50, 127, 0},
        {27, 50, 127, 0},     {51, 50, 31, 0},     {52, 50, 62, 0},   {428, 50, 62, 0},  {429, 99, 62, 1},
        {6234, 99, 50, 1},    {6235, 42, 50, 0},   {7016, 42, 50, 0}, {7017, 99, 50, 1}, {7881, 99, 50, 1},
        {-1, 50, 50, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getcommentvolume(c.entry), c.comment) << c.entry;
        EXPECT_EQ(getclipvolume(c.entry), c.music) << c.entry;
        EXPECT_EQ(clipbankclass(c.entry), c.bankclass) << c.entry;
    }
    struct Scale {
        int32_t a, b, r;
    } scales[] = {{127, 127, 126}, {128, 127, 0}, {64, 64, 32}, {-128, -128, 127}, {0, 127, 0}, {80, 60, 37}};
    for (const Scale& s : scales) EXPECT_EQ(MSND_scale(s.a, s.b), s.r) << s.a << " x " << s.b;
    setclipsettings(1, 127, 60);
}

class ClipSequencer : public ArchiveLayerTest {
protected:
    ClipSequencer() : ArchiveLayerTest(16u << 20) {}
    void SetUp() override {
        launchoptions.data = TOLVAR_BUILD_DIR + "/data";
        ArchiveLayerTest::SetUp();
        AUD_enginereset();
        SND_reset();
        PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
        PLAT_usedrivenclock(1000);
        PLAT_driveclock();
        std::vector<MkEntry> entries(6301);
        for (int32_t e : {5, 6, 7, 8}) entries[size_t(e)] = {clip(200), false};
        entries[430] = {clip(200), false};
        entries[6300] = {clip(200), false};
        name = TEST_uniquename("comment") + ".dat";
        path = fs::path(getdatapath()) / name;
        const Bytes archive = MKARC_build(entries, 7882);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
        SND_init();
        SND_setoutput(0);
        SND_setmode(2);
        ASSERT_EQ(SND_start(nullptr, 0), 1);
        delaysarmed = inits = steps = 0;
        musicservices = MusicServices{[] { ++inits; }, nullptr, [] { ++delaysarmed; }, [] { ++steps; }};
        setclipsettings(1, 127, 60);
        initmusic(name.c_str(), 94584, 0);
        ASSERT_GE(clipqueueview().commentstream, 0);
        ASSERT_GE(clipqueueview().musicstream, 0);
        // Past the start's fade: the idle music is stopped on the second frame.
        frame(4);
        frame(4);
        delaysarmed = 0;
    }
    void TearDown() override {
        killmusic();
        musicservices = MusicServices{};
        SND_reset();
        AUD_enginereset();
        PLAT_userealclock();
        launchoptions.data.clear();
        std::error_code error;
        fs::remove(path, error);
        ArchiveLayerTest::TearDown();
    }
    // The time a frame takes, with the stream service the system timer runs in the game.
    static void advance(int32_t ms) {
        for (; ms > 0; ms -= 10) {
            AUD_streamservice();
            PLAT_advanceclock(uint32_t(std::min(ms, 10)));
        }
    }
    // One frame of T ticks: the sequencer's service, then the frame's time.
    static void frame(int32_t ticks) {
        frameticks = ticks;
        streamframe();
        advance(ticks * 50 / 3);
    }
    // Frames of T ticks until the commentary goes idle (or the limit).
    static int32_t untilspeechends(int32_t ticks, int32_t limit) {
        for (int32_t n = 1; n <= limit; ++n) {
            frame(ticks);
            if (clipqueueview().commentstate == 0) return n;
        }
        return -1;
    }
    static void compose(std::initializer_list<int32_t> entries, int32_t delay) {
        clearmusicqueue();
        for (int32_t e : entries) pushmusictrack(e);
        endmusicqueue(delay);
    }
    std::string name;
    fs::path path;
};

TEST_F(ClipSequencer, StartedWithItsTwoStreamsAndTheOpeningDelayArmedOnTheSecondFrame) {
    EXPECT_EQ(inits, 1);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(clipqueueview().musicstate, 0);
    EXPECT_EQ(clipqueueview().fade, -1);
    // A second start frame by frame: the first frame arms the fade, the second stops the idle music.
    killmusic();
    delaysarmed = 0;
    initmusic(name.c_str(), 94584, 0);
    EXPECT_EQ(clipqueueview().fade, 0);
    frame(4);
    EXPECT_EQ(delaysarmed, 0);
    frame(4);
    EXPECT_EQ(delaysarmed, 1);
    // An idle stop still arms it.
    stopmusic();
    EXPECT_EQ(delaysarmed, 2);
}

TEST_F(ClipSequencer, ComposedListsKeepTheirEndMarker) {
    clearmusicqueue();
    for (int32_t e = 0; e < 12; ++e) pushmusictrack(100 + e);
    EXPECT_EQ(clipqueueview().listcount, 9) << "entries beyond the ninth are dropped";
    endmusicqueue(3);
    const ClipQueue& q = clipqueueview();
    EXPECT_EQ(q.list[9], -1);
    EXPECT_EQ(q.list[0], -1) << "the list is reset once queued";
    ASSERT_EQ(q.pendingcount, 1);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(q.pending[0].words[i], 100 + i);
    EXPECT_EQ(q.pending[0].words[9], -1);
    EXPECT_EQ(q.pending[0].words[10], 3);
    // Three pending: a fourth is dropped and the list still reset.
    compose({5}, 50);
    compose({6}, 50);
    compose({7}, 50);
    EXPECT_EQ(q.pendingcount, 3);
    EXPECT_EQ(q.list[0], -1);
    EXPECT_EQ(q.pending[2].words[0], 6);
    EXPECT_FALSE(musiccuesidle());
    flushmusiccues();
    EXPECT_TRUE(musiccuesidle());
}

TEST_F(ClipSequencer, PendingDelaysCountDownOnIdleFramesOnly) {
    struct Case {
        int32_t delay;
        int32_t frame;  // the frame (of 5 ticks) on which the head plays
    } cases[] = {{15, 4}, {1, 2}, {0, 1}, {-3, 1}};
    for (const Case& c : cases) {
        compose({5, 6}, c.delay);
        int32_t played = -1;
        for (int32_t n = 1; n <= 6 && played < 0; ++n) {
            frame(5);
            if (clipqueueview().commentstate == 2) played = n;
        }
        EXPECT_EQ(played, c.frame) << "delay " << c.delay;
        EXPECT_EQ(clipqueueview().sequence[0], 5);
        EXPECT_EQ(clipqueueview().pendingcount, 0);
        EXPECT_GT(untilspeechends(5, 200), 0);
    }
    // While a sequence plays, the head's delay waits.
    compose({7}, 0);
    frame(5);
    ASSERT_EQ(clipqueueview().commentstate, 2);
    compose({8}, 10);
    frame(5);
    frame(5);
    EXPECT_EQ(clipqueueview().pending[0].words[10], 10);
    EXPECT_TRUE(SND_speechplaying());
}

TEST_F(ClipSequencer, ASequencePlaysEachEntryThenTheFollowUp) {
    const int32_t list[] = {5, 1, 6, -1};  // entry 1 is empty and skipped
    playcliplist(list);
    const ClipQueue& q = clipqueueview();
    ASSERT_EQ(q.commentstate, 2);
    EXPECT_EQ(q.sequencebytes, 2 * int32_t((clip(200).size() + 3) & ~size_t(3)));
    EXPECT_EQ(q.commentarchive, ARC_NONE) << "closed while it plays";
    setmusicrequest(7);
    EXPECT_EQ(q.followup, 0) << "refused while a sequence plays";
    playcliplist(list);  // refused: one plays
    // Both clips play (200 ms each, about 12 frames of 4 ticks), then the follow-up set before.
    int32_t sawsecond = 0;
    for (int32_t n = 0; n < 60 && q.commentstate == 2; ++n) {
        frame(4);
        sawsecond |= q.sequenceindex == 2;
    }
    EXPECT_TRUE(sawsecond);
    EXPECT_EQ(q.commentstate, 0);
    EXPECT_NE(q.commentarchive, ARC_NONE) << "reopened";
    setmusicrequest(8);
    playcommentclip(7);
    EXPECT_EQ(q.sequence[0], 7);
    // When 7 ends the follow-up plays at once, in the same frame.
    for (int32_t n = 0; n < 60 && q.sequence[0] == 7; ++n) {
        frame(4);
        EXPECT_EQ(q.commentstate, 2);
    }
    EXPECT_EQ(q.sequence[0], 8);
    EXPECT_EQ(q.followup, 0);
    EXPECT_GT(untilspeechends(4, 60), 0);
    // All empty: nothing plays. stopallmusic ends a sequence.
    stopallmusic();
    EXPECT_EQ(q.commentstate, 0);
    const int32_t empty[] = {1, 2, -1};
    playcliplist(empty);
    EXPECT_EQ(q.commentstate, 0);
}

TEST_F(ClipSequencer, TheCommentarySwitchRefusesPlayByPlayOnly) {
    setclipsettings(0, 127, 60);
    playcommentclip(5);
    EXPECT_EQ(clipqueueview().commentstate, 0);
    compose({5}, 0);
    EXPECT_EQ(clipqueueview().pendingcount, 0);
    const int32_t playbyplay[] = {430, 5, -1};
    playcliplist(playbyplay);
    EXPECT_EQ(clipqueueview().commentstate, 0);
    for (int32_t first : {5, 6300}) {
        const int32_t list[] = {first, -1};
        playcliplist(list);
        EXPECT_EQ(clipqueueview().commentstate, 2) << first;
        stopallmusic();
    }
}

TEST_F(ClipSequencer, AFadeFrom100At4TicksAFrameTakes7Frames) {
    setclipsettings(1, 127, 107);
    playmusiccue(0, 1);
    ASSERT_EQ(clipqueueview().musicstate, 1);
    ASSERT_EQ(clipqueueview().musiclevel, 100);
    setmusicparam(-2);
    int32_t frames = 0;
    while (clipqueueview().musicstate != 0 && frames < 20) {
        frame(4);
        ++frames;
    }
    EXPECT_EQ(frames, 7);
    EXPECT_EQ(clipqueueview().musiclevel, 0);
    EXPECT_EQ(clipqueueview().fade, -1);
    EXPECT_EQ(delaysarmed, 1);
    // A long frame's drop does not wrap back to a loud level.
    playmusiccue(0, 1);
    setmusicparam(-2);
    frame(40);
    EXPECT_EQ(clipqueueview().musicstate, 0);
    // A countdown first: 8 ticks, then the fade.
    playmusiccue(0, 1);
    setmusicparam(8);
    frame(4);
    EXPECT_EQ(clipqueueview().fade, 4);
    frame(4);
    EXPECT_EQ(clipqueueview().fade, -2);
    EXPECT_EQ(clipqueueview().musiclevel, 100);
    frame(4);
    EXPECT_EQ(clipqueueview().musiclevel, 84);
}

TEST_F(ClipSequencer, ALoopingCueIsQueuedAgainOncePerPart) {
    playmusiccue(24, 1);
    ASSERT_EQ(clipqueueview().musicstate, 1);
    int32_t requeues = 0, last = clipqueueview().musicrequest;
    playmusiccue(25, 0);  // refused while a cue plays
    // About 25 s at 4 ticks a frame; the cue is a few seconds long.
    for (int32_t n = 0; n < 375; ++n) {
        int32_t words[4] = {};
        AUD_streamstatus(clipqueueview().musicrequest, words);
        const int32_t before = words[2];
        frame(4);
        if (clipqueueview().musicrequest != last) {
            ++requeues;
            EXPECT_LT(before, 300) << "queued again only near the part's end";
            last = clipqueueview().musicrequest;
        }
    }
    EXPECT_GE(requeues, 2);
    EXPECT_EQ(clipqueueview().musicstate, 1);
    stopmusic();
    EXPECT_EQ(clipqueueview().musicstate, 0);
    EXPECT_NE(clipqueueview().musicarchive, ARC_NONE);
}

TEST_F(ClipSequencer, SampleCuesAndSequencesPlayToTheirEnds) {
    struct Case {
        const char* name;
        int32_t state;
        void (*play)();
    } cases[] = {
        {"sample cue", 2, [] { playmusicsample(15, 0); }},
        {"streamed cue", 1, [] { playmusiccue(26, 0); }},
        {"random stadium cue", 1, [] { playmusiccue(5, 0); }},
        {"sequence", 3, [] {
             clearmusicqueue();
             pushmusictrack(25);
             pushmusictrack(300);  // empty: left out
             pushmusictrack(26);
             musicqueuestop();
             musicnext();
         }},
    };
    for (const Case& c : cases) {
        delaysarmed = 0;
        c.play();
        ASSERT_EQ(clipqueueview().musicstate, c.state) << c.name;
        int32_t frames = 0;
        bool secondpart = false;
        while (clipqueueview().musicstate != 0 && frames < 1500) {
            frame(4);
            ++frames;
            secondpart |= clipqueueview().sequencenext == 2;
        }
        EXPECT_EQ(clipqueueview().musicstate, 0) << c.name;
        EXPECT_GT(frames, 20) << c.name << " ended at once";
        EXPECT_EQ(delaysarmed, 1) << c.name;
        if (c.state == 3) {
            EXPECT_TRUE(secondpart);
        }
    }
}

TEST_F(ClipSequencer, EveryCueTheMatchsSoundsPlayIsInTheMusicFile) {
    // Streamed: the stadium's random cues 1-12, the touchdown dance's 24 and the home teams' own.
    std::vector<int32_t> streamed = {24, 33, 38, 48, 49, 50};
    for (int32_t cue = 1; cue <= 12; ++cue) streamed.push_back(cue);
    for (int32_t cue : streamed) {
        playmusiccue(cue, 0);
        EXPECT_EQ(clipqueueview().musicstate, 1) << "cue " << cue;
        stopmusic();
        frame(4);
        EXPECT_EQ(clipqueueview().musicstate, 0) << "cue " << cue;
    }
    // Samples: the fantasy stadiums' own cues (stadiums 41-51 less 28).
    for (int32_t cue = 13; cue <= 23; ++cue) {
        playmusicsample(cue, 0);
        EXPECT_EQ(clipqueueview().musicstate, 2) << "sample " << cue;
        stopmusic();
        frame(4);
        EXPECT_EQ(clipqueueview().musicstate, 0) << "sample " << cue;
    }
}

TEST_F(ClipSequencer, MenuTracksPlayAndLoopThroughTheMusicFile) {
    for (const char* track : {"MENU1.ASF", "MENU2.ASF", "MENU3.ASF", "MENU4.ASF", "MENU5.ASF"}) {
        const int32_t stream = playmusicfile(track);
        ASSERT_GE(stream, 0) << track;
        for (int32_t n = 0; n < 50; ++n) {
            loopmusicfile();
            advance(20);
        }
        EXPECT_GE(AUD_streamview(stream).voicestarts, 1) << track;
        AUD_streamclose(stream);
        clearmusicfile();
    }
    EXPECT_EQ(playmusicfile("MENU9.ASF"), 0);
    // A whole track and a little more: the file is queued again when it ends.
    const int32_t stream = playmusicfile("MENU1.ASF");
    ASSERT_GE(stream, 0);
    const int32_t first = SND_view().musicrequest;
    int32_t played = 0;
    for (; played < 3700 && SND_view().musicrequest == first; ++played) {
        loopmusicfile();
        advance(20);
    }
    EXPECT_NE(SND_view().musicrequest, first);
    EXPECT_GT(played * 20, 60000) << "queued again only at the track's end";
}

// Output type 2 stands for stereo as well as four speakers: on a device that cannot place four
// speakers the mix has two channels, and the music must come from both of them as it does with
// type 0, not be matrixed onto the rear pair (which a two-channel mix folds onto one side).
TEST_F(ClipSequencer, MusicReachesBothSpeakersOfATwoChannelMix) {
    for (int32_t type : {0, 2}) {
        SCOPED_TRACE("output type " + std::to_string(type));
        killmusic();
        SND_stop();
        const std::string wav = (fs::temp_directory_path() / (TEST_uniquename("music") + ".wav")).string();
        PLAT_soundselect(PLAT_SOUND_VIRTUAL, wav.c_str());
        SND_setoutput(type);
        ASSERT_EQ(SND_start(nullptr, 0), 1);
        AudConfig config{};
        ASSERT_GE(AUD_getconfig(&config), 0);
        ASSERT_EQ(config.outputchannels, 2);
        initmusic(name.c_str(), 94584, 0);
        frame(4);
        frame(4);
        playmusiccue(26, 0);
        ASSERT_EQ(clipqueueview().musicstate, 1);
        for (int32_t n = 0; n < 60; ++n) frame(4);
        killmusic();
        SND_stop();
        PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
        uint16_t channels = 0;
        uint32_t rate = 0;
        const std::vector<int16_t> samples = readwav(wav, &channels, &rate);
        fs::remove(wav);
        ASSERT_EQ(channels, 2);
        ASSERT_GT(samples.size(), size_t(rate));
        double energy[2] = {};
        for (size_t k = 0; k < samples.size(); ++k) energy[k % 2] += double(samples[k]) * samples[k];
        EXPECT_GT(energy[0], 0.0);
        EXPECT_GT(energy[1], 0.0);
        EXPECT_GT(energy[0], energy[1] / 4) << "the left speaker plays the music";
        EXPECT_GT(energy[1], energy[0] / 4) << "the right speaker plays the music";
    }
    SND_setoutput(0);
    ASSERT_EQ(SND_start(nullptr, 0), 1);
    initmusic(name.c_str(), 94584, 0);
}

}  // namespace
