// The movie player on the virtual clock with movies written by the builder's encoder: pacing, drops,
// the break, the display queue, the clock's drift correction and files that must be refused.
#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/files.h"
#include "engine/memory.h"
#include "engine/pixwin.h"
#include "engine/streams.h"
#include "messages.h"
#include "mkdata/chunkwriter.h"
#include "mkdata/videoencoder.h"
#include "pixel_fixture.h"
#include "platform/clock.h"
#include "render/movie.h"
#include "render/videodecode.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both sides are multiples of 16, because the player refuses other sizes: 40 fails in the refusal
// test below, being 2 * 16 + 8.
constexpr int32_t W = 32, H = 32;
// Milliseconds in 16.16 fixed point, for 15 frames a second. Adding 7, half the divisor rounded
// down, rounds to the nearest unit: 65536007 / 15 = 4369067, and 4369067 / 65536 is 66.67.
constexpr uint32_t DURATION = (1000u * 65536u + 7) / 15;  // 66.67 ms

// Frame i of a test movie: a flat colour that changes with i.
std::vector<uint8_t> colourframe(int i) {
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    for (size_t p = 0; p < rgb.size(); p += 3) {
        // The casts wrap modulo 256 in longer movies: red is 20 + 23 * 11 = 273 at frame 11 and
        // becomes 17, green is -4 at frame 12 and becomes 252. Neighbouring frames still differ.
        rgb[p] = uint8_t(20 + 23 * i), rgb[p + 1] = uint8_t(200 - 17 * i), rgb[p + 2] = uint8_t(90 + 5 * i);
    }
    return rgb;
}

// Frames of the encoder's pattern (key, predicted, predicted, disposable, ...); a sound chunk before
// every frame when sound is set.
std::vector<MkChunk> moviechunks(int frames, bool sound) {
    // One encoder serves the whole movie, since predicted frames build on the frames before them;
    // a fresh encoder for each frame would lose that.
    MkVideoEncoder encoder;
    EXPECT_TRUE(MKVID_start(encoder, W, H, DURATION));
    std::vector<MkChunk> chunks;
    for (int i = 0; i < frames; i++) {
        // The 64 sound bytes are just the frame number repeated, enough for tests that count the
        // chunks and never listen to them.
        if (sound) chunks.push_back(MkChunk{"SCDl", std::vector<uint8_t>(64, uint8_t(i))});
        chunks.push_back(MKVID_encode(encoder, colourframe(i).data()));
    }
    return chunks;
}

int countkind(const std::vector<MkChunk>& chunks, const char* tag) {
    int n = 0;
    for (const MkChunk& c : chunks) n += c.tag == tag;
    return n;
}

// Gives each test a temporary folder, a restarted file system, a virtual clock and empty hardware
// services, then puts the global state back. Tests write a movie with write(), run it with play()
// and read the outcome from movieview().
class MoviePlayer : public PixelTest {
protected:
    fs::path folder;
    PointerServices savedpointer{};
    HardwareServices savedhardware{};
    // Static so that the lambda installed as the button reader can see it without a capture; tests
    // set it before playing to simulate held buttons.
    static uint32_t padword;

    void SetUp() override {
        PixelTest::SetUp();
        folder = TEST_maketempdir("tolvar_movie_");
        FILE_shutdown();
        ASSERT_EQ(FILE_init(0, 0), 1);
        PLAT_usevirtualclock(100000, 1);
        AppState.store(APPSTATE_ACTIVE);
        // Both service tables must be saved before they are replaced below, or TearDown would put
        // the test's own tables back.
        savedpointer = pointerservices;
        savedhardware = hardwareservices;
        hardwareservices = HardwareServices{};  // no display: frames are converted, not drawn
        padword = 0;
        pointerservices = PointerServices{};
        pointerservices.buttons = [] { return padword; };
        initrow();
        TEST_collectmessages();
        TEST_clearmessages();
    }
    void TearDown() override {
        DBG_setsink(nullptr);
        freerowtable();
        pointerservices = savedpointer;
        hardwareservices = savedhardware;
        PLAT_userealclock();
        FILE_shutdown();
        // The overload taking an error code does not throw for file system errors, so a file that
        // cannot be deleted does not disturb the rest of the teardown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        PixelTest::TearDown();
    }
    std::string write(const std::string& name, const std::vector<MkChunk>& chunks) {
        std::vector<uint8_t> bytes = MKCHUNK_build(chunks);
        std::string path = (folder / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned. Opening truncates, so a name can be
        // reused, as the refusal test does with bad.wve.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // Plays with the drop flag; the virtual ms it took.
    uint32_t play(const std::string& path, int32_t drop = 0) {
        uint32_t start = PLAT_millis();
        showvkd(path.c_str(), &drop, 3, 0);
        // Unsigned subtraction gives the right span even if the millisecond counter wraps during
        // the movie.
        return PLAT_millis() - start;
    }
};
uint32_t MoviePlayer::padword;

TEST_F(MoviePlayer, OneKeyFrameShowsForItsDuration) {
    const std::string path = std::string(TOLVAR_BUILD_DIR) + "/testclips/onekey.wve";
    uint32_t took = play(path);
    MovieView v = movieview();
    EXPECT_EQ(v.width, 320);
    EXPECT_EQ(v.height, 240);
    EXPECT_EQ(v.decoded[0], 1);
    EXPECT_EQ(v.shown, 1);
    EXPECT_EQ(v.lastshown, 0);
    // A single frame starting at 0 ends at 66.67 ms, which is cut to whole milliseconds. The
    // bounds on the time taken leave 4 ms for work around the wait.
    EXPECT_EQ(v.endtime, 66u);
    EXPECT_GE(took, 66u);
    EXPECT_LE(took, 70u);
    EXPECT_EQ(v.buffers, 0);  // closed again
}

TEST_F(MoviePlayer, SilentMovieShowsEveryFrameAndReleasesItsSound) {
    const std::vector<MkChunk> chunks = moviechunks(10, true);
    uint32_t took = play(write("sound.wve", chunks));
    MovieView v = movieview();
    EXPECT_FALSE(v.audiosync);
    // No audio engine is started here, so the player has to give back all ten sound chunks, one
    // for each frame, instead of playing them.
    EXPECT_EQ(v.soundreleased, 10);
    EXPECT_EQ(v.shown + v.skipped, 10);
    EXPECT_EQ(v.skipped, 0);  // the virtual clock waits for every frame
    EXPECT_EQ(v.lastshown, 9);
    EXPECT_EQ(v.decoded[0] + v.decoded[1] + v.decoded[2], 10);
    // The fraction must add up across frames: 10 * 66.67 is 666, while ten durations cut to 66
    // each would end at 660.
    EXPECT_EQ(v.endtime, 666u);
    EXPECT_GE(took, 666u);
}

TEST_F(MoviePlayer, DropFlagDropsEveryDisposableFrame) {
    const std::vector<MkChunk> chunks = moviechunks(12, false);
    const int disposable = countkind(chunks, "VKDe");
    ASSERT_EQ(disposable, 3);
    const std::string path = write("drop.wve", chunks);
    struct Case {
        int32_t flag;
        int decoded, dropped;
    };
    // The flag is set in the first run and clear in the second, so the second also shows that the
    // counters start afresh with each movie: dropped goes from 3 back to 0.
    const Case cases[] = {{1, 0, disposable}, {0, disposable, 0}};
    for (const Case& c : cases) {
        play(path, c.flag);
        MovieView v = movieview();
        EXPECT_EQ(v.decoded[2], c.decoded) << "flag " << c.flag;
        EXPECT_EQ(v.dropped, c.dropped) << "flag " << c.flag;
        // Key and predicted frames are decoded whatever the flag says, because later frames depend
        // on them; only disposable ones can be left out.
        EXPECT_EQ(v.decoded[0], countkind(chunks, "VKDk"));
        EXPECT_EQ(v.decoded[1], countkind(chunks, "VKDm"));
        EXPECT_EQ(v.lastshown, 11);
    }
}

TEST_F(MoviePlayer, ButtonsBreakOnlyABreakableMovie) {
    const std::string path = write("break.wve", moviechunks(20, false));
    struct Case {
        uint32_t pad;
        bool breakable, broken;
    };
    // A break needs two bits together: 0x50000 is bits 16 and 18, 0xA0000 is bits 17 and 19. Bit
    // 16 or bit 19 alone does nothing, and neither does a full pair when the movie is not
    // breakable.
    const Case cases[] = {{0x50000, true, true},   {0xA0000, true, true},  {0x10000, true, false},
                          {0x80000, true, false},  {0x50000, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        padword = c.pad;
        ASSERT_EQ(playmovie(path.c_str(), c.breakable), 1);
        MovieView v = movieview();
        EXPECT_EQ(v.broken, c.broken) << std::hex << c.pad << " breakable " << c.breakable;
        // The buttons are held from the start, so a broken movie must stop before its 20 frames
        // are used up; otherwise it has to reach frame 19.
        if (c.broken) EXPECT_LT(v.shown + v.skipped, 20);
        else EXPECT_EQ(v.lastshown, 19);
    }
    padword = 0;
    EXPECT_EQ(playmovie((folder / "missing.wve").string().c_str(), true), 0);
}

TEST_F(MoviePlayer, ThreeDueFramesShowOnlyTheThird) {
    ASSERT_EQ(initrender(0, 0, W, H, 6, 0, 0), 1);
    const uint32_t words[4] = {0x10101010, 0x30305060, 0x60602030, 0x7F7F4040};
    // Each 32-bit word holds two pixels, so a buffer is W / 2 * H = 512 words. A different word in
    // each buffer lets the window's contents tell which one was shown.
    for (int b = 0; b < 4; b++) std::fill_n(moviebuffer(b), size_t(W / 2) * H, words[b]);
    // The arguments are the due time and the buffer number. The times are queued out of order on
    // purpose, so the queue has to go by time and not by arrival.
    queuemovieframe(20, 2);
    queuemovieframe(0, 0);
    queuemovieframe(500, 3);
    queuemovieframe(10, 1);
    // 0u - 5u is 4294967291, so a plain unsigned comparison would call every frame due. The test
    // holds only if the time difference is taken as signed.
    EXPECT_FALSE(showmovieframe(0u - 5u));  // nothing due yet (wrapped time before 0)
    // Buffers 0 to 3 are waiting in the queue, which leaves 4 as the first free one of the six.
    EXPECT_EQ(freemoviebuffer(), 4);
    const MovieView before = movieview();
    // At 25 the frames for 0, 10 and 20 are all due. Only the latest, in buffer 2, is shown; the
    // other two count as skipped and the one for 500 stays queued.
    ASSERT_TRUE(showmovieframe(25));
    MovieView v = movieview();
    EXPECT_EQ(v.shown - before.shown, 1);
    EXPECT_EQ(v.skipped - before.skipped, 2);
    EXPECT_EQ(v.queued, 1);
    // The window holds the third frame's pixels; its buffer and the skipped ones are free again.
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(&v.window->record) + sizeof(WindowFormat);
    uint32_t pair;
    std::memcpy(&pair, pixels, 4);
    EXPECT_EQ(pair, videopixelpair(words[2], 16));
    EXPECT_EQ(freemoviebuffer(), 0);
    // A frame is due at exactly its own time, not a millisecond earlier.
    EXPECT_FALSE(showmovieframe(499));
    EXPECT_TRUE(showmovieframe(500));
    closerender();
}

TEST_F(MoviePlayer, ClockCorrectsDriftPastTheLimit) {
    struct Case {
        uint32_t elapsed;
        int32_t played;    // audio position then (negative: none known)
        uint32_t reading;  // the clock returned
        int32_t drift;     // kept afterwards
    };
    // drift = played - elapsed on the first reading; past 264 either way the base moves back by
    // drift / 8 (truncated) and the drift starts again from 0.
    const Case cases[] = {{100, 364, 100, 264}, {100, 365, 133, 0}, {400, 236, 400, -164}, {400, 135, 367, 0},
                          {100, -1, 100, 0}};
    for (const Case& c : cases) {
        startmovieclock();
        const uint32_t base = PLAT_millis();
        EXPECT_EQ(movieclockat(base + c.elapsed, c.played), c.reading) << c.played;
        EXPECT_EQ(movieview().drift, c.drift) << c.played;
    }
    // Drift builds over readings: d = d - d/8 + (played - elapsed), only on a newer audio position.
    struct Step {
        uint32_t elapsed;
        int32_t played;
        uint32_t reading;
        int32_t drift;
    };
    // Traced: 150; then 150 - 18 + 100 = 232; the repeated position 300 changes nothing; 232 - 29
    // + 40 = 243; 243 - 30 + 52 = 265, which passes the limit, so the clock reads 433 and the
    // drift returns to 0.
    const Step steps[] = {{100, 250, 100, 150}, {200, 300, 200, 232}, {200, 300, 200, 232},
                          {300, 340, 300, 243}, {400, 452, 400 + 265 / 8, 0}};
    startmovieclock();
    const uint32_t base = PLAT_millis();
    for (const Step& s : steps) {
        EXPECT_EQ(movieclockat(base + s.elapsed, s.played), s.reading) << s.elapsed;
        EXPECT_EQ(movieview().drift, s.drift) << s.elapsed;
    }
}

TEST_F(MoviePlayer, RefusesBadFilesWithoutPlaying) {
    // Overwrites the header fields of every chunk in a valid movie: duration at byte 4, width at 8
    // and height at 10, low byte first. The picture data stays that of a 32x32 movie. A chunk
    // needs at least 12 bytes.
    auto withsize = [](int32_t width, int32_t height, uint32_t duration) {
        std::vector<MkChunk> chunks = moviechunks(3, false);
        for (MkChunk& c : chunks) {
            std::memcpy(&c.data[4], &duration, 4);
            c.data[8] = uint8_t(width), c.data[9] = uint8_t(width >> 8);
            c.data[10] = uint8_t(height), c.data[11] = uint8_t(height >> 8);
        }
        return chunks;
    };
    struct Case {
        const char* name;
        std::vector<MkChunk> chunks;
        const char* message;
    };
    const Case cases[] = {
        {"zero width", withsize(0, 32, DURATION), "showvkd - frame size 0x32 refused\n"},
        {"not sixteens", withsize(40, 32, DURATION), "showvkd - frame size 40x32 refused\n"},
        {"too large", withsize(2048, 32, DURATION), "showvkd - frame size 2048x32 refused\n"},
        {"no video", {MkChunk{"SCHl", std::vector<uint8_t>(16)}, MkChunk{"ABCD", std::vector<uint8_t>(8)}},
         "showvkd - no VKD chunks found\n"},
        {"empty", {}, "showvkd - no VKD chunks found\n"},
    };
    for (const Case& c : cases) {
        // Clearing before each case makes the count of exactly one message belong to that file
        // alone.
        TEST_clearmessages();
        play(write("bad.wve", c.chunks));
        EXPECT_EQ(TEST_countmessages(c.message), 1u) << c.name;
        EXPECT_EQ(movieview().shown, 0) << c.name;
    }
    // A zero duration counts as 1 ms a frame, so the movie still ends.
    TEST_clearmessages();
    uint32_t took = play(write("zero.wve", withsize(W, H, 0)));
    // Three frames of 1 ms each end at 3.
    EXPECT_EQ(movieview().endtime, 3u);
    EXPECT_EQ(movieview().lastshown, 2);
    EXPECT_LT(took, 20u);
}

TEST_F(MoviePlayer, AtMostSixteenBuffers) {
    // Asking for 20 buffers still succeeds: the count is cut to the maximum and a message reports
    // it, so closerender() is needed as usual.
    EXPECT_EQ(initrender(0, 0, W, H, 20, 0, 0), 1);
    EXPECT_EQ(TEST_countmessages("initrender - too many frame buffers specified\n"), 1u);
    EXPECT_EQ(movieview().buffers, MOVIE_MAXBUFFERS);
    closerender();
}

TEST_F(MoviePlayer, InactiveApplicationPlaysNothing) {
    const std::string path = write("inactive.wve", moviechunks(3, false));
    // The state is a global the player reads, so it is set only after the movie is written and put
    // back at the end.
    AppState.store(APPSTATE_INACTIVE);
    play(path);
    EXPECT_EQ(movieview().shown, 0);
    EXPECT_EQ(movieview().decoded[0], 0);
    AppState.store(APPSTATE_ACTIVE);
}

}  // namespace

namespace {

// A small arena: the stream block or the frame buffers cannot be had, and nothing plays.
TEST(MovieMemory, NoRoomPlaysNothing) {
    const std::string path = std::string(TOLVAR_BUILD_DIR) + "/testclips/onekey.wve";
    struct Case {
        const char* name;
        uint32_t arena;
    };
    // 1 MB stream block; six 320x240 frame buffers take 900 KB more.
    const Case cases[] = {{"no stream block", 768u << 10}, {"no frame buffers", 1536u << 10}};
    const HardwareServices saved = hardwareservices;
    hardwareservices = HardwareServices{};
    for (const Case& c : cases) {
        const MemStartup startup = {0, c.arena, 4096, 8};
        // Memory comes up before the file system and goes down after it, in every round, so each
        // case starts with an arena of its own size.
        MEM_init(&startup);
        FILE_shutdown();
        ASSERT_EQ(FILE_init(0, 0), 1);
        PLAT_usevirtualclock(100000, 1);
        AppState.store(APPSTATE_ACTIVE);
        int32_t drop = 0;
        showvkd(path.c_str(), &drop, 3, 0);
        const MovieView v = movieview();
        EXPECT_EQ(v.shown, 0) << c.name;
        EXPECT_EQ(v.decoded[0], 0) << c.name;
        // Zero buffers shows that a failed start leaves no frame buffers behind.
        EXPECT_EQ(v.buffers, 0) << c.name;
        PLAT_userealclock();
        FILE_shutdown();
        MEM_shutdown();
    }
    hardwareservices = saved;
}

}  // namespace
