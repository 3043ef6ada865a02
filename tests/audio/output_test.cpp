// The output driver on the virtual sound device: ring and lead sizes, the refill pass's lead growth,
// lost and stalled buffers, underruns, tick slicing, the device room, four-speaker output, hardware
// samples and voices, capture, and the WAV the device plays compared with the mixer's frames.
#include "audio/output.h"

#include "audio/audioengine.h"
#include "audio/audioheap.h"
#include "audio/mixer.h"
#include "audio/voicenodes.h"
#include "audio/voices.h"
#include "audiofixtures.h"
#include "wavfile.h"
#include "platform/clock.h"
#include "platform/sounddevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t HEAPSIZE = 204800;
constexpr int32_t R = 8816;

struct OutputDriver : ::testing::Test {
    std::vector<uint64_t> memory = std::vector<uint64_t>(HEAPSIZE / 8);
    void SetUp() override {
        AUD_enginereset();
        PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
        PLAT_usedrivenclock(1000);
        PLAT_driveclock();
    }
    void TearDown() override {
        AUD_stop();
        AUD_enginereset();
        PLAT_userealclock();
        PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
    }
    // The device's setup, then the engine started on it (with an optional edit of the configuration).
    void start(const PlatVirtualSound& device, void (*edit)(AudConfig&) = nullptr) {
        PLAT_vsoundsetup(device);
        AudConfig c{};
        ASSERT_EQ(AUD_getconfig(&c), 0);
        if (edit) {
            edit(c);
            AUD_setconfig(&c);
        }
        ASSERT_EQ(AUD_start(memory.data(), HEAPSIZE), 0);
    }
    // One service pass: the driven clock runs it every 10 ms.
    static void pass(int32_t n = 1) {
        for (int32_t i = 0; i < n; ++i) PLAT_advanceclock(10);
    }
};

PlatVirtualSound plaindevice(bool emulated = false) {
    PlatVirtualSound d{};
    d.emulated = emulated;
    return d;
}

PlatVirtualSound hardwaredevice() {
    PlatVirtualSound d{};
    d.hw3dbuffers = 8;
    d.voicemanager = true;
    d.listener = true;
    return d;
}

// Where the virtual device's write cursor stands (in frames, cut to 16) at ms after Play.
int32_t cursorat(int64_t ms) { return static_cast<int32_t>(((ms * 22050 / 1000) + 208) % R) & ~15; }

TEST_F(OutputDriver, RingAndLeadSizesAt22050Stereo) {
    start(plaindevice());
    const AudDriverView v = AUD_driverview();
    EXPECT_EQ(v.ring, 8816);
    EXPECT_EQ(v.ringbytes, 35264);
    EXPECT_EQ(v.lead, 432);
    EXPECT_EQ(v.maxlead, 7040);
    EXPECT_EQ(v.buffers, 1);
    EXPECT_EQ(v.channels, 2);
    EXPECT_EQ(AUD_outputlatency(), 0);  // nothing written yet
    pass();
    // E = write cursor + lead; the play cursor is one period of 208 frames behind the write cursor.
    EXPECT_EQ(AUD_driverview().end, (cursorat(10) + 432) & ~15);
    EXPECT_EQ(AUD_outputlatency(), (AUD_driverview().end - 220) * 1000 / 22050);
}

// The cursor moving by R - 16 frames puts the target 16 frames behind E: the lead grows by 16 until the
// region no longer wraps round the ring. On an emulated device nothing else changes the lead.
TEST_F(OutputDriver, TargetJustBehindTheEndGrowsTheLeadBy16) {
    start(plaindevice(true));
    pass(3);
    const AudDriverView before = AUD_driverview();
    int64_t now = 30;
    int32_t step = 0;
    for (int32_t ms = 380; ms < 420 && !step; ++ms)
        if ((cursorat(now + ms) - before.position + R) % R == R - 16) step = ms;
    ASSERT_NE(step, 0);
    PLAT_advanceclock(static_cast<uint32_t>(step));
    const AudDriverView after = AUD_driverview();
    EXPECT_EQ(after.lead, before.lead + 16);
    EXPECT_EQ(after.end, before.end);  // the region shrank to nothing
    EXPECT_EQ(after.written, before.written);
    EXPECT_EQ(after.passcount, 0);  // emulated: no lead adaptation
}

TEST_F(OutputDriver, LostBufferIsRestoredAndNotWrittenThatPass) {
    start(plaindevice());
    pass(5);
    const uint32_t written = AUD_driverview().written;
    PLAT_vsoundlose();
    pass();  // restored
    EXPECT_EQ(AUD_driverview().written, written);
    pass();  // restarted
    EXPECT_EQ(AUD_driverview().written, written);
    pass();
    EXPECT_GT(AUD_driverview().written, written);
}

TEST_F(OutputDriver, StalledCursorIsRestoredAfter100Passes) {
    start(plaindevice());
    pass(5);
    PLAT_vsoundstall(true);
    const uint32_t written = AUD_driverview().written;
    pass(101);
    EXPECT_EQ(AUD_driverview().stallcount, 101);
    EXPECT_EQ(AUD_driverview().written, written);
    pass();  // restore
    EXPECT_EQ(AUD_driverview().stallcount, 0);
    PLAT_vsoundstall(false);
    pass();  // play again
    EXPECT_EQ(AUD_driverview().written, written);
    pass();
    EXPECT_GT(AUD_driverview().written, written);
}

// A pass late by 100 ms: the device played past the written data, and the lead grows by the deficit.
TEST_F(OutputDriver, UnderrunGrowsTheLeadByTheDeficit) {
    start(plaindevice());
    pass(20);
    const AudDriverView before = AUD_driverview();
    const uint32_t underruns = AUD_underruns();
    PLAT_advanceclock(110);
    const AudDriverView after = AUD_driverview();
    EXPECT_EQ(AUD_underruns(), underruns + 1);
    const int32_t moved = (after.position - before.position + R) % R;
    const int32_t d = static_cast<int32_t>(before.written - (before.played + static_cast<uint32_t>(moved)));
    ASSERT_LT(d, 0);
    EXPECT_EQ(after.lead, std::min((before.lead - d + 15) & ~15, 7040));
    EXPECT_GT(after.lead, before.lead);
    EXPECT_EQ(after.passcount, 0);
    // A far larger deficit stops at Lmax.
    PLAT_advanceclock(380);
    EXPECT_EQ(AUD_driverview().lead, 7040);
}

// A steady surplus leaves the lead alone for 3000 passes, then takes 16 frames at most every 10 passes.
// At 16000 Hz a pass moves the cursor by exactly 160 frames, so after one late pass the slack is steady.
TEST_F(OutputDriver, NoShrinkBefore3000Passes) {
    start(plaindevice(), [](AudConfig& c) { c.outputrate = 16000; });
    pass(10);
    PLAT_advanceclock(60);  // late: the lead grows by the deficit
    const int32_t lead = AUD_driverview().lead;
    ASSERT_EQ(AUD_driverview().passcount, 0);
    for (int32_t guard = 0; AUD_driverview().passcount < 2999 && guard < 3100; ++guard) {
        pass();
        ASSERT_EQ(AUD_driverview().lead, lead);
    }
    ASSERT_EQ(AUD_driverview().passcount, 2999);
    // The check at pass 3000 takes a step only when the lowest slack seen was above 16 frames.
    const bool spare = AUD_driverview().lowestslack > 16;
    pass();
    EXPECT_EQ(AUD_driverview().passcount, 3000);
    EXPECT_EQ(AUD_driverview().lowestslack, 6400);  // reset to R at the check
    const int32_t lead1 = spare ? lead - 16 : lead;
    EXPECT_EQ(AUD_driverview().lead, lead1);
    // From here every pass has the same slack, the late pass's surplus: one step each 10 passes.
    pass(9);
    EXPECT_EQ(AUD_driverview().lead, lead1);
    ASSERT_GT(AUD_driverview().lowestslack, 16);
    pass();
    EXPECT_EQ(AUD_driverview().lead, lead1 - 16);
}

std::vector<int64_t> tickstarts;
void recordtick() {
    tickstarts.push_back(AUD_driverview().tickframes);
    AUD_voicetick();
}

TEST_F(OutputDriver, TickBoundariesOn16FrameMultiples) {
    tickstarts.clear();
    AUD_engine().tickroutine = recordtick;
    start(plaindevice());
    pass(200);
    ASSERT_GT(tickstarts.size(), 150u);
    int64_t total = 0;
    for (size_t k = 0; k < tickstarts.size(); ++k) {
        EXPECT_EQ(tickstarts[k] % 16, 0);
        // Tick k starts where (k × 22050 / 100 - total) cut down to 16 took the total.
        EXPECT_EQ(tickstarts[k], total) << k;
        EXPECT_LE(std::abs(static_cast<double>(tickstarts[k]) - static_cast<double>(k) * 220.5), 16.0);
        total += (static_cast<int64_t>(k + 1) * 22050 / 100 - total) & ~int64_t{15};
    }
    EXPECT_EQ(AUD_engine().tickcounter, tickstarts.size());
}

TEST_F(OutputDriver, DeviceRoomModes) {
    EXPECT_EQ(AUD_roomenvironment(30), 0);
    EXPECT_EQ(AUD_roomenvironment(13), 19);
    const int32_t table[][2] = {{0, 1}, {2, 1}, {3, 11}, {55, 10}, {100, 10}, {120, 10}, {121, 9}, {4, 9}, {76, 25}};
    for (const auto& row : table) EXPECT_EQ(AUD_roomenvironment(row[0]), row[1]) << row[0];

    start(hardwaredevice());
    EXPECT_TRUE(AUD_driverview().effects);
    EXPECT_TRUE(AUD_driverview().voicemanager);
    PLAT_vsoundtakecalls();
    AUD_lock();
    EXPECT_EQ(AUD_setdeviceroom(30, -1, -1), 0);
    EXPECT_EQ(PLAT_vsoundtakecalls(), (std::vector<std::string>{"listener 1 0", "listener 2 1"}));
    // Decay 2^22 is 25 s; damping 2^24 × 5.960465e-8 is 1.0.
    EXPECT_EQ(AUD_setdeviceroom(13, 4194304, 16777216), 0);
    EXPECT_EQ(PLAT_vsoundtakecalls(),
              (std::vector<std::string>{"listener 1 19", "listener 2 1", "listener 3 25", "listener 4 1"}));
    EXPECT_EQ(AUD_setdeviceroom(1, 5, 5), 0);
    EXPECT_EQ(PLAT_vsoundtakecalls(), (std::vector<std::string>{"listener 1 1", "listener 2 0"}));
    AUD_unlock();
    // Stopping gives the voice manager its old value back.
    AUD_stop();
    const std::vector<std::string> calls = PLAT_vsoundtakecalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "voicemanager 0 0"), calls.end());
}

TEST_F(OutputDriver, DeviceRoomWithoutTheListenerPropertySet) {
    start(plaindevice());
    EXPECT_EQ(AUD_setdeviceroom(13, -1, -1), -1);
}

TEST_F(OutputDriver, FourSpeakerOutput) {
    auto fourspeaker = [](AudConfig& c) {
        c.fourspeaker = 1;
        c.outputchannels = 4;
    };
    start(hardwaredevice(), fourspeaker);
    AudDriverView v = AUD_driverview();
    EXPECT_TRUE(v.fourspeaker);
    EXPECT_EQ(v.buffers, 4);
    EXPECT_EQ(v.ringbytes, 2 * R);
    const std::vector<std::string> calls = PLAT_vsoundtakecalls();
    // Speaker 0 of four at 0x1555 (30° on a 1024-step circle): x = sin, z = cos.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "position 2 0.498 0.000 0.867"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "buffer 2 1 0"), calls.end());
    pass(3);
    EXPECT_GT(AUD_driverview().written, 0u);
    AUD_stop();

    // The third speaker's buffer fails: stereo instead.
    PlatVirtualSound failing = hardwaredevice();
    failing.hw3dbuffers = 3;  // the probe and two speakers
    start(failing, fourspeaker);
    v = AUD_driverview();
    EXPECT_FALSE(v.fourspeaker);
    EXPECT_EQ(v.buffers, 1);
    EXPECT_EQ(v.channels, 2);
    EXPECT_EQ(AUD_engine().config.outputchannels, 2);
    EXPECT_EQ(AUD_engine().config.maxchannels, 2);
    pass(3);
    EXPECT_GT(AUD_driverview().written, 0u);
}

TEST_F(OutputDriver, AttenuationAndPositionTables) {
    const int32_t rows[][2] = {{0, -10000}, {1, -4200}, {2, -3700}, {3, -3300}, {4, -3000}, {8, -2353}, {16, -1790},
                               {32, -1202}, {64, -601}, {96, -246},  {120, -50}, {126, -7},  {127, 0}, {200, 0}, {-5, -10000}};
    for (const auto& row : rows) EXPECT_EQ(AUD_attenuation(row[0]), row[1]) << row[0];
    for (int32_t k = 1; k < 128; ++k) {
        EXPECT_GT(AUD_attenuation(k), AUD_attenuation(k - 1)) << k;
        if (k >= 16) {
            EXPECT_NEAR(AUD_attenuation(k), 2000.0 * std::log10(k / 127.0), 20.0) << k;
        }
    }
    struct Case {
        int32_t angle, elevation;
        float x, y, z;
    };
    const Case cases[] = {{0, 0, 0, 0, 1}, {0x4000, 0, 1, 0, 0}, {0x8000, 0, 0, 0, -1}, {0xC000, 0, -1, 0, 0},
                          {0, 0x4000, 0, 1, 0}, {0x2000, 0, 0.7071f, 0, 0.7071f}};
    for (const Case& c : cases) {
        float x, y, z;
        AUD_position3d(c.angle, c.elevation, &x, &y, &z);
        EXPECT_NEAR(x, c.x, 1e-4) << c.angle;
        EXPECT_NEAR(y, c.y, 1e-4) << c.angle;
        EXPECT_NEAR(z, c.z, 1e-4) << c.angle;
    }
}

TEST_F(OutputDriver, HardwareSampleVoiceIsFreedByThePollWhenItStops) {
    start(hardwaredevice());
    ASSERT_EQ(AUD_engine().config.hardwarevoices, 1);
    const audiofixture::Bytes data = audiofixture::sine16(2205, 50.0, 8000.0);  // 100 ms
    AUD_lock();
    const int32_t entry = AUD_hwloadsample(AUD_KIND_PCM16, 22050, 2205, -1, -1, data.data());
    ASSERT_EQ(entry, 1);
    PLAT_vsoundtakecalls();
    AUD_engine().voices[3].state = 1;
    ASSERT_EQ(AUD_hwvoicestart(entry, 3, 0, 22050, 127, 0, 0x4000, 0), 0);
    const std::vector<std::string> calls = PLAT_vsoundtakecalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "position 3 1.000 0.000 0.000"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "volume 3 0"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "play 3"), calls.end());
    // A second voice on the same sample gets a duplicate of its buffer.
    AUD_engine().voices[4].state = 1;
    ASSERT_EQ(AUD_hwvoicestart(entry, 4, 0, 11025, 64, 0, 0, 0), 0);
    EXPECT_EQ(PLAT_vsoundtakecalls().front(), "duplicate 4 of 3");
    AUD_unlock();
    pass(4);
    EXPECT_TRUE(AUD_hwvoiceactive(3));
    pass(8);  // 120 ms: voice 3's sample ended; voice 4 plays at half speed
    EXPECT_FALSE(AUD_hwvoiceactive(3));
    EXPECT_EQ(AUD_engine().voices[3].state, 0);
    EXPECT_TRUE(AUD_hwvoiceactive(4));
    pass(12);
    EXPECT_FALSE(AUD_hwvoiceactive(4));
    EXPECT_EQ(AUD_engine().voices[4].state, 0);
    const std::vector<std::string> later = PLAT_vsoundtakecalls();
    EXPECT_NE(std::find(later.begin(), later.end(), "release 4"), later.end());  // the duplicate
    AUD_lock();
    AUD_hwfreesample(entry);
    EXPECT_EQ(PLAT_vsoundtakecalls(), (std::vector<std::string>{"release 3"}));
    AUD_unlock();
}

TEST_F(OutputDriver, HardwareSamplesNeedFreeBuffersAndLoadOnlyTheLoop) {
    PlatVirtualSound device = hardwaredevice();
    device.hw3dbuffers = 4;  // the probe takes one
    start(device);
    const audiofixture::Bytes data = audiofixture::sine16(1000, 50.0, 8000.0);
    AUD_lock();
    PLAT_vsoundtakecalls();
    EXPECT_EQ(AUD_hwloadsample(AUD_KIND_PCM16, 22050, 1000, 100, 299, data.data()), 1);
    EXPECT_EQ(PLAT_vsoundtakecalls(), (std::vector<std::string>{"create 3 22050 Hz 200 frames"}));
    // Two free buffers left: not more than 2, refused.
    EXPECT_EQ(AUD_hwloadsample(AUD_KIND_PCM16, 22050, 1000, -1, -1, data.data()), 0);
    EXPECT_EQ(AUD_hwloadsample(99, 22050, 1000, -1, -1, data.data()), 0);
    // A looped voice keeps playing.
    ASSERT_EQ(AUD_hwvoicestart(1, 0, 1, 22050, 100, 64, 0, 0), 0);
    AUD_unlock();
    pass(30);
    EXPECT_TRUE(AUD_hwvoiceactive(0));
    AUD_lock();
    AUD_hwvoicestop(0);
    EXPECT_FALSE(AUD_hwvoiceactive(0));
    AUD_unlock();
}

TEST_F(OutputDriver, NoHardwareVoicesOnAPlainDevice) {
    start(plaindevice());
    const audiofixture::Bytes data = audiofixture::sine16(100, 50.0, 8000.0);
    AUD_lock();
    EXPECT_EQ(AUD_hwloadsample(AUD_KIND_PCM16, 22050, 100, -1, -1, data.data()), 0);
    EXPECT_EQ(AUD_hwvoicestart(1, 0, 0, 22050, 127, 0, 0, 0), -1);
    AUD_unlock();
}

TEST_F(OutputDriver, Capture) {
    start(plaindevice());
    EXPECT_EQ(AUD_capturestart(0, 16, 11025), -1);
    ASSERT_EQ(AUD_capturestart(441, 8, 11025), 0);
    EXPECT_EQ(AUD_capturestart(441, 8, 11025), -18);
    uint8_t block[441];
    EXPECT_EQ(AUD_captureread(block), -1);  // nothing yet
    PLAT_advanceclock(50);  // 551 frames: one block
    ASSERT_EQ(AUD_captureread(block), 0);
    for (int32_t i = 0; i < 441; ++i) ASSERT_EQ(block[i], static_cast<uint8_t>(i));
    EXPECT_EQ(AUD_captureread(block), -1);
    PLAT_advanceclock(40);  // frames 441..991: the second block
    ASSERT_EQ(AUD_captureread(block), 0);
    EXPECT_EQ(block[0], static_cast<uint8_t>(441));
    AUD_capturestop();
    EXPECT_EQ(AUD_captureread(block), -1);
}

TEST_F(OutputDriver, DeviceQueryCodes) {
    for (int32_t code : {-18, -10, -1, -5}) {
        PlatVirtualSound d{};
        d.openresult = code;
        PLAT_vsoundsetup(d);
        EXPECT_EQ(AUD_dsoundquery(nullptr, nullptr, nullptr), code == -5 ? -1 : code) << code;
    }
    PLAT_vsoundsetup(hardwaredevice());
    int32_t hw = 0, effects = 0, manager = 0;
    EXPECT_EQ(AUD_dsoundquery(&hw, &effects, &manager), 0);
    EXPECT_EQ(hw, 8);
    EXPECT_EQ(effects, 1);
    EXPECT_EQ(manager, 1);
    AudConfig c{};
    ASSERT_EQ(AUD_getconfig(&c), 0);
    EXPECT_EQ(c.maxchannels, 4);
    EXPECT_EQ(c.hardwarevoices, 1);
    EXPECT_EQ(c.useeffects, 1);
    // No device at all.
    PLAT_soundselect(PLAT_SOUND_NONE, nullptr);
    EXPECT_EQ(AUD_dsoundquery(nullptr, nullptr, nullptr), -10);
}

AudMixStart sinevoice(const audiofixture::Bytes& data) {
    AudMixStart s{};
    s.source = {AUD_KIND_PCM16, 0, data.data(), static_cast<int32_t>(data.size()), static_cast<int32_t>(data.size() / 2), 0, 0, {}};
    s.origin = 1;
    s.volume = 1.0f;
    s.gains[0] = 0.8f;
    s.gains[1] = 0.3f;
    return s;
}

// What the device played is what the mixer made, after the frames the play cursor passed before the
// first write; two opens append to the one file.
TEST_F(OutputDriver, WavHoldsTheMixedFrames) {
    const std::string path = (std::filesystem::temp_directory_path() / "tolvar_output_test.wav").string();
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, path.c_str());
    const audiofixture::Bytes data = audiofixture::sine16(22050, 63.0, 12000.0);
    start(plaindevice());
    AUD_lock();
    ASSERT_EQ(AUD_mixvoicestart(0, sinevoice(data)), 0);
    AUD_unlock();
    pass(50);
    AUD_stop();
    const uint64_t played = PLAT_vsoundplayed();
    EXPECT_EQ(played, 50u * 10 * 22050 / 1000);

    // The same voice mixed directly.
    std::vector<uint64_t> heap(HEAPSIZE / 8);
    AUD_heapinit(heap.data(), HEAPSIZE);
    ASSERT_EQ(AUD_mixsetup(22050, 24, 2, 1, nullptr), 0);
    AUD_buildpantable();
    ASSERT_EQ(AUD_mixvoicestart(0, sinevoice(data)), 0);
    std::vector<int16_t> expected(2 * played);
    int16_t* outputs[1] = {expected.data()};
    AUD_mix(static_cast<int32_t>(played), outputs);
    AUD_mixfree();

    uint16_t channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> wav = readwav(path, &channels, &rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 22050u);
    ASSERT_EQ(wav.size(), 2 * played);
    const size_t before = 2 * 220;  // the first pass came 10 ms after Play
    for (size_t i = 0; i < before; ++i) ASSERT_EQ(wav[i], 0) << i;
    for (size_t i = before; i < wav.size(); ++i) ASSERT_EQ(wav[i], expected[i]) << i;
    bool loud = false;
    for (int16_t s : wav) loud = loud || std::abs(s) > 5000;
    EXPECT_TRUE(loud);

    // A second run joins the file.
    ASSERT_EQ(AUD_start(memory.data(), HEAPSIZE), 0);
    pass(10);
    AUD_stop();
    std::vector<int16_t> joined = readwav(path, &channels, &rate);
    EXPECT_EQ(joined.size(), wav.size() + 2 * PLAT_vsoundplayed());
    EXPECT_GT(joined.size(), wav.size());
    PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
    if (!HasFailure()) std::filesystem::remove(path);
}

// The service thread on the real clock against hardware-voice and latency calls from this thread.
TEST(OutputDriverThreads, ServiceThreadWithHardwareVoices) {
    AUD_enginereset();
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
    PLAT_vsoundsetup(hardwaredevice());
    std::vector<uint64_t> memory(HEAPSIZE / 8);
    ASSERT_EQ(AUD_start(memory.data(), HEAPSIZE), 0);
    const audiofixture::Bytes data = audiofixture::sine16(441, 50.0, 8000.0);
    AUD_lock();
    const int32_t entry = AUD_hwloadsample(AUD_KIND_PCM16, 22050, 441, -1, -1, data.data());
    AUD_unlock();
    ASSERT_EQ(entry, 1);
    const uint32_t until = PLAT_millis() + 300;
    for (int32_t round = 0; !PLAT_timereached(PLAT_millis(), until); ++round) {
        AUD_lock();
        const int32_t voice = round % 8;
        AUD_engine().voices[voice].state = 1;
        if (!AUD_hwvoiceactive(voice)) AUD_hwvoicestart(entry, voice, 0, 22050 + round % 100, round % 128, 0, round * 256, 0);
        AUD_hwsetvolume(voice, (round * 7) % 128);
        AUD_unlock();
        EXPECT_GE(AUD_outputlatency(), 0);
        PLAT_sleep(1);
    }
    EXPECT_GT(AUD_driverview().written, 0u);
    EXPECT_GE(AUD_stop(), 0);
    AUD_enginereset();
    PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
}

}  // namespace
