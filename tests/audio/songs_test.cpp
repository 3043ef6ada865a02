// The song player over the builder's "songs.dat" banks: prefixes, shared note slots, loops, tempo,
// channel words, the pan tables, and a whole composition rendered through the virtual device.
#include "audio/audioengine.h"
#include "audio/banks.h"
#include "audio/songs.h"
#include "audio/voices.h"
#include "platform/clock.h"
#include "platform/sounddevice.h"
#include "wavfile.h"
#include "../testfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An entry of the builder's "songs.dat" (stored entries: offset and size from the 12-byte table).
Bytes songsentry(uint32_t n) {
    // Returns empty bytes when the file is missing, its table is too short for row n, or the entry
    // runs past the end. Callers check for that before using the data.
    std::ifstream in(TOLVAR_BUILD_DIR + "/songs.dat", std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), {});
    auto le = [&file](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
    };
    if (file.size() < 12 * (n + 1)) return {};
    const uint32_t offset = le(12 * n), size = le(12 * n + 4);
    // Widened to 64 bits so that a large offset plus size cannot wrap around and pass the check.
    if (offset + uint64_t(size) > file.size()) return {};
    return Bytes(file.begin() + offset, file.begin() + offset + size);
}

// Runs the engine on the virtual device with a driven clock, both banks loaded and no song
// registered. Song handles carry their slot in the low five bits, hence the `& 31` before each
// view.
struct SongPlayer : ::testing::Test {
    // Held as 64-bit words so the engine's 204800 bytes are aligned to 8.
    std::vector<uint64_t> heap = std::vector<uint64_t>(204800 / 8);
    Bytes instruments = songsentry(0), percussion = songsentry(1);
    int32_t bank = -1, drums = -1;
    std::vector<Bytes> songs;  // registered data stays alive here

    // Also called a second time by the test that needs a WAV file. The ASSERTs leave only this
    // function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void start(const char* wav) {
        AUD_enginereset();
        PLAT_soundselect(PLAT_SOUND_VIRTUAL, wav);
        PLAT_usedrivenclock(1000);
        PLAT_driveclock();
        AudConfig c{};
        ASSERT_EQ(AUD_getconfig(&c), 0);
        c.voicecount = 48;
        ASSERT_EQ(AUD_setconfig(&c), 0);
        ASSERT_EQ(AUD_start(heap.data(), int32_t(heap.size() * 8)), 0);
        // Has to follow AUD_start: on an engine that is not started it returns AUD_ERR_NOTSTARTED.
        ASSERT_EQ(AUD_songinit(), 0);
        ASSERT_FALSE(instruments.empty()) << "the build writes songs.dat";
        ASSERT_EQ(AUD_loadbank(&bank, instruments.data(), int32_t(instruments.size())), 8);
        ASSERT_EQ(AUD_loadbank(&drums, percussion.data(), int32_t(percussion.size())), 8);
    }
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(nullptr)); }
    void TearDown() override {
        AUD_songquit();
        AUD_stop();
        AUD_enginereset();
        PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
        PLAT_userealclock();
    }
    // Registers the stored copy, not the argument, which dies on return. When `songs` grows, its
    // elements are moved and their buffers stay put, so pointers given for earlier songs remain
    // valid.
    int32_t add(Bytes data) {
        songs.push_back(std::move(data));
        return AUD_registersong(bank, drums, songs.back().data(), int32_t(songs.back().size()));
    }
    // Steps the voices directly under the engine lock, without advancing the clock, so tests can
    // count exact ticks.
    static void ticks(int32_t n) {
        AUD_lock();
        for (int32_t i = 0; i < n; ++i) AUD_voicetick();
        AUD_unlock();
    }
};

// A wait of 0, then FF 2F, MIDI's end of track, here without the length byte.
constexpr uint8_t END[] = {0, 0xFF, 0x2F};

Bytes withend(Bytes events) {
    events.insert(events.end(), std::begin(END), std::end(END));
    return events;
}

TEST_F(SongPlayer, PrefixesAreSkipped) {
    struct Case {
        const char* name;
        Bytes data;
        uint32_t start;
    } cases[] = {
        {"MD and six bytes", withend({'M', 'D', 1, 2, 3, 4, 5, 6, 3, 0xC0, 5}), 8},
        {"MIDx", withend({'M', 'I', 'D', 'x', 3, 0xC0, 5}), 4},
        {"none", withend({3, 0xC0, 5}), 0},
    };
    // The leading 3 does not delay the program change: one tick is enough for program 5 to show in
    // the top seven bits of the channel word.
    for (const Case& c : cases) {
        const int32_t handle = AUD_playsong(add(c.data), -1, -1, -1);
        ASSERT_GE(handle, 0) << c.name;
        const int32_t slot = handle & 31;
        EXPECT_EQ(AUD_songview(slot).position, c.start) << c.name;
        EXPECT_EQ(AUD_songview(slot).channels[0], SONG_CHANNELSTART) << c.name;
        ticks(1);  // the program change at the start
        EXPECT_EQ(AUD_songview(slot).channels[0] >> 25, 5u) << c.name;
        EXPECT_EQ(AUD_stopsong(handle), 0);
        EXPECT_EQ(AUD_stopsong(handle), AUD_ERR_GENERAL) << "a stopped song";
    }
    // Registrations are multiples of 256, so 100 cannot be one; 8192 is 32 * 256, well formed but
    // not registered here.
    EXPECT_EQ(AUD_stopsong(16), AUD_ERR_BADHANDLE);
    EXPECT_EQ(AUD_playsong(100, -1, -1, -1), AUD_ERR_BADHANDLE);
    EXPECT_EQ(AUD_playsong(8192, -1, -1, -1), AUD_ERR_BADHANDLE) << "not registered";
}

TEST_F(SongPlayer, RegistrationsAreNumberedAndLimited) {
    const Bytes data = withend({});
    for (int32_t i = 1; i <= SONG_REGISTRATIONS; ++i) EXPECT_EQ(add(data), i * 256);
    EXPECT_EQ(add(data), AUD_ERR_FULL);
}

TEST_F(SongPlayer, A25thNoteIsDroppedAndTheSongGoesOn) {
    Bytes events = {0, 0xC0, 0};
    // Keys 40 to 64, all with wait 0, so the 25 note-ons fall in the same tick.
    for (uint8_t k = 0; k < 25; ++k) events.insert(events.end(), {0, 0x90, uint8_t(40 + k), 100});
    // Program 3, volume 90 and a pitch bend with upper byte 100 on channel 1. The byte before a
    // status is the wait that follows its event: after one tick the bend is already in the word
    // and its 50 is still to run.
    events.insert(events.end(), {0, 0xC1, 3, 0, 0xB1, 7, 90, 50, 0xE1, 0, 100});
    const int32_t handle = AUD_playsong(add(withend(events)), -1, -1, -1);
    ASSERT_GE(handle, 0);
    ticks(1);
    const SongView v = AUD_songview(handle & 31);
    EXPECT_EQ(v.sounding, SONG_NOTES);
    // The events after the dropped note still act on channel 1's word.
    EXPECT_EQ(v.channels[1] >> 25, 3u);
    // Channel word: volume in bits 11 to 17, the bend's upper byte in bits 18 to 24, the program
    // from bit 25.
    EXPECT_EQ((v.channels[1] >> 11) & 0x7F, 90u);
    EXPECT_EQ((v.channels[1] >> 18) & 0x7F, 100u);
    EXPECT_EQ(v.wait, 50);
    // The song waits at its end while notes sound, and stops once they are stopped.
    EXPECT_EQ(AUD_stopsong(handle), 0);
    EXPECT_EQ(AUD_songview(handle & 31).sounding, 0);
}

// Ticks from the start until the song stops by itself.
int32_t ticksuntilstopped(int32_t handle) {
    // State 3 is a playing song. The limit turns a song that never ends into -1, a failed
    // comparison instead of a hung test.
    for (int32_t t = 1; t < 100000; ++t) {
        SongPlayer::ticks(1);
        if (AUD_songview(handle & 31).state != 3) return t;
    }
    return -1;
}

TEST_F(SongPlayer, LoopEndRepeatsTheLoopItsValueMoreTimes) {
    // A body of 10 ticks between loop start and loop end.
    struct Case {
        int32_t value;
        int32_t plays;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {127, 127}};
    // Controller 20 opens the loop and controller 30 closes it with the repeat count. Value 2
    // gives 3 plays and 31 ticks; 127 is the exception, with 127 plays and not 128, so 1271 ticks.
    for (const Case& c : cases) {
        const Bytes data = withend({0, 0xB0, 20, 0, 10, 0xC0, 1, 0, 0xB0, 30, uint8_t(c.value)});
        const int32_t handle = AUD_playsong(add(data), -1, -1, -1);
        ASSERT_GE(handle, 0);
        // 10 ticks for each play of the body, one more for the end.
        EXPECT_EQ(ticksuntilstopped(handle), 10 * c.plays + 1) << "loop value " << c.value;
    }
}

TEST_F(SongPlayer, TempoScalesTheEventSteps) {
    Bytes events;
    // One step per event, 200 in all, so even the fastest case does not reach the end in 40 ticks.
    // The mask keeps the program a valid data byte below 0x80.
    for (int32_t i = 0; i < 200; ++i) events.insert(events.end(), {1, 0xC0, uint8_t(i & 0x7F)});
    const int32_t id = add(withend(events));
    struct Case {
        int16_t temposcale;
        uint16_t tempo;
        uint32_t steps;  // after 40 ticks
    } cases[] = {{4096, 100, 40}, {2048, 50, 20}, {8192, 200, 79}};
    // A scale of 4096 is normal speed: tempo is 100 * scale / 4096, so 2048 gives 50 and half the
    // steps. At double tempo the count is 79, one short of 80.
    for (const Case& c : cases) {
        VoiceParams p;
        AUD_initvoiceparams(&p);
        p.temposcale = c.temposcale;
        const int32_t handle = AUD_startsong(id, &p);
        ASSERT_GE(handle, 0);
        ticks(40);
        const SongView v = AUD_songview(handle & 31);
        EXPECT_EQ(v.tempo, c.tempo);
        EXPECT_EQ(v.eventtime, c.steps) << "tempo " << c.tempo;
        AUD_stopsong(handle);
    }
}

TEST_F(SongPlayer, ZeroWaitLoopsCannotHangATick) {
    // A loop of zero waits repeated "for ever" (value 127) ends each tick after a bounded run.
    const Bytes data = withend({0, 0xB0, 20, 0, 0, 0xC0, 1, 0, 0xB0, 30, 127});
    const int32_t handle = AUD_playsong(add(data), -1, -1, -1);
    ticks(3);
    EXPECT_EQ(AUD_songview(handle & 31).state, 2) << "126 repeats run out within the bounded ticks";
    // Truncated data: the end of the bytes is an end of track.
    const Bytes cut = {0, 0x90, 60};
    // The note-on for key 60 lacks its velocity byte.
    const int32_t truncated = AUD_playsong(add(cut), -1, -1, -1);
    ticks(2);
    EXPECT_EQ(AUD_songview(truncated & 31).state, 2);
}

TEST(SongPan, TablesHitTheirGivenRows) {
    struct Case {
        int32_t value;
        uint16_t angle;
    } angles[] = {{64, 0}, {65, 408}, {96, 11723}, {127, 16383}, {0, 49152}};
    for (const Case& c : angles) EXPECT_EQ(AUD_panangle(c.value), c.angle) << c.value;
    // Each half is checked by itself because the angle wraps at the centre: values below 64 climb
    // from 49152 towards 65536, and 64 starts again at 0.
    for (int32_t v = 1; v < 64; ++v) EXPECT_GT(AUD_panangle(v), AUD_panangle(v - 1)) << v;
    for (int32_t v = 65; v < 128; ++v) EXPECT_GT(AUD_panangle(v), AUD_panangle(v - 1)) << v;
    struct Pan {
        uint16_t angle;
        uint8_t pan;
    } pans[] = {{0, 64}, {64 << 8, 127}, {128 << 8, 63}, {192 << 8, 0}, {16383, 127}};
    // Angles in front and behind fold onto one left-right scale: 0 gives 64 and the opposite 32768
    // gives 63, while 16383 and 16384 both give 127.
    for (const Pan& p : pans) EXPECT_EQ(AUD_anglepan(p.angle), p.pan) << p.angle;
}

// A plain TEST, since the fixture's SetUp would already have started the engine.
TEST(SongPlayerEngine, InitNeedsAStartedEngine) {
    AUD_enginereset();
    EXPECT_EQ(AUD_songinit(), AUD_ERR_NOTSTARTED);
}

TEST_F(SongPlayer, TheFightSongRendersThroughTheVirtualDevice) {
    // SetUp started the engine without a WAV file, so it is shut down and started again with a
    // path. The fixture's own TearDown still runs after the test.
    TearDown();
    const std::string wav = (std::filesystem::temp_directory_path() / (TEST_uniquename("song") + ".wav")).string();
    ASSERT_NO_FATAL_FAILURE(start(wav.c_str()));
    const Bytes fight = songsentry(2);
    ASSERT_GT(fight.size(), 100u);
    const int32_t handle = AUD_playsong(add(fight), -1, 100, -1);
    ASSERT_GE(handle, 0);
    // Advances the clock instead of calling ticks(), so that the output driver runs and writes the
    // WAV.
    for (int32_t i = 0; i < 300; ++i) PLAT_advanceclock(10);  // 3 seconds
    EXPECT_EQ(AUD_songview(handle & 31).state, 3);
    EXPECT_GT(AUD_songview(handle & 31).sounding, 0);
    AUD_songquit();
    AUD_stop();
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
    uint16_t channels = 0;
    uint32_t rate = 0;
    const std::vector<int16_t> frames = readwav(wav, &channels, &rate);
    std::filesystem::remove(wav);
    // Counts single samples, two per frame: more than one second of stereo at 22050 Hz. It also
    // keeps the division below from meeting an empty file.
    ASSERT_GT(frames.size(), 22050u * 2);
    double sum = 0;
    int32_t peak = 0;
    for (int16_t s : frames) {
        sum += double(s) * s;
        // Widened before abs, so a sample of -32768 counts as 32768 and fails the clipping check
        // like 32767 does.
        peak = std::max(peak, std::abs(int32_t(s)));
    }
    const double rms = std::sqrt(sum / double(frames.size()));
    EXPECT_GT(rms, 300.0) << "the band is heard";
    EXPECT_LT(peak, 32767) << "and does not clip";
}

}  // namespace
