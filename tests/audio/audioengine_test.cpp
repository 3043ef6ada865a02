/*
 * Checks the audio engine from its first configuration to shutdown: defaults and clamping, start
 * and stop codes, hook tables, the random sequence, the lock and the service pass. The engine's
 * state is shared and reached through AUD_engine(), so the fixture resets it before and after a
 * test, and tests that need a fresh state midway reset it again. Driver settings have to be in
 * place before AUD_start, which works in the caller's memory until AUD_stop. The service pass is
 * tested twice, once by advancing a clock by hand and once on its own thread.
 */
#include "audio/audioengine.h"

#include "audio/output.h"
#include "audio/audioheap.h"
#include "audio/mixer.h"
#include "audio/voices.h"
#include "audiofixtures.h"
#include "platform/clock.h"
#include "platform/sounddevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int32_t HEAPSIZE = 204800;

// The virtual sound device answers opens with this code.
void failopen(int32_t code) {
    PlatVirtualSound setup{};
    setup.openresult = code;
    PLAT_vsoundsetup(setup);
}

struct EngineFixture : ::testing::Test {
    // 64-bit words keep the heap's start aligned to 8 bytes.
    std::vector<uint64_t> memory = std::vector<uint64_t>(HEAPSIZE / 8);
    void* heap() { return memory.data(); }
    void SetUp() override { AUD_enginereset(); }
    void TearDown() override {
        // The engine works inside memory, so it stops here, before the vector is destroyed. After
        // a test that has stopped it already, this gives -10, which is ignored.
        AUD_stop();
        AUD_enginereset();
    }
};

using AudioEngine = EngineFixture;

TEST_F(AudioEngine, FirstConfigurationHoldsTheDefaults) {
    AudConfig c{};
    EXPECT_EQ(AUD_getconfig(&c), 0);
    EXPECT_EQ(c.minrate, 11025);
    EXPECT_EQ(c.maxrate, 44100);
    EXPECT_EQ(c.minchannels, 1);
    EXPECT_EQ(c.maxchannels, 2);
    EXPECT_EQ(c.maxvoices, 64);
    EXPECT_EQ(c.hw3dbuffers, 0);
    EXPECT_EQ(c.bankslots, 16);
    EXPECT_EQ(c.outputrate, 22050);
    EXPECT_EQ(c.serviceperiod, 10);
    EXPECT_EQ(c.outputchannels, 2);
    EXPECT_EQ(c.voicecount, 24);
    EXPECT_EQ(c.allowvector, 1);
    EXPECT_EQ(c.hardwarevoices, 0);
    EXPECT_EQ(c.fourspeaker, 0);
    EXPECT_EQ(c.speakerangles[2][0], 0x4000);
    EXPECT_EQ(c.speakerangles[2][1], 0xC000);
    EXPECT_EQ(c.speakerangles[3][2], 0xD555);
    EXPECT_EQ(c.speakerpositions[3][3], 0xEAAA);
    EXPECT_EQ(c.streamgate, nullptr);
    // The device is asked once only.
    failopen(-18);
    EXPECT_EQ(AUD_getconfig(&c), 0);
    EXPECT_EQ(c.outputrate, 22050);
}

TEST_F(AudioEngine, SetConfigClamps) {
    // The edit is applied to a complete default configuration. The lambdas capture nothing, which
    // lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*edit)(AudConfig&);
        void (*check)(const AudConfig&);
    };
    const Case cases[] = {
        {"3 channels without four-speaker", [](AudConfig& c) { c.outputchannels = 3; },
         [](const AudConfig& c) { EXPECT_EQ(c.outputchannels, 2); }},
        {"0 channels", [](AudConfig& c) { c.outputchannels = 0; }, [](const AudConfig& c) { EXPECT_EQ(c.outputchannels, 1); }},
        {"48000 Hz", [](AudConfig& c) { c.outputrate = 48000; }, [](const AudConfig& c) { EXPECT_EQ(c.outputrate, 44100); }},
        {"8000 Hz", [](AudConfig& c) { c.outputrate = 8000; }, [](const AudConfig& c) { EXPECT_EQ(c.outputrate, 11025); }},
        {"period 0", [](AudConfig& c) { c.serviceperiod = 0; }, [](const AudConfig& c) { EXPECT_EQ(c.serviceperiod, 1); }},
        {"period 250", [](AudConfig& c) { c.serviceperiod = 250; }, [](const AudConfig& c) { EXPECT_EQ(c.serviceperiod, 200); }},
        {"100 voices", [](AudConfig& c) { c.voicecount = 100; }, [](const AudConfig& c) { EXPECT_EQ(c.voicecount, 64); }},
        {"hardware voices without 3D buffers", [](AudConfig& c) { c.hardwarevoices = 1; },
         [](const AudConfig& c) { EXPECT_EQ(c.hardwarevoices, 0); }},
        {"effects without support", [](AudConfig& c) { c.useeffects = 1; }, [](const AudConfig& c) { EXPECT_EQ(c.useeffects, 0); }},
        {"four speakers with 4 buffers", [](AudConfig& c) { c.fourspeaker = 1, c.hw3dbuffers = 4, c.outputchannels = 4; },
         [](const AudConfig& c) {
             EXPECT_EQ(c.fourspeaker, 0);
             EXPECT_EQ(c.outputchannels, 2);  // the maximum stays 2 (not part of the driver block)
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Back to the defaults, so that one case's values do not reach the next.
        AUD_enginereset();
        AudConfig c{};
        AUD_getconfig(&c);
        test.edit(c);
        // A value out of range is no error: the call returns 0, and the correction shows only when
        // the configuration is read back.
        EXPECT_EQ(AUD_setconfig(&c), 0);
        AudConfig out{};
        AUD_getconfig(&out);
        test.check(out);
    }
}

TEST_F(AudioEngine, StartStopAndRunningConfiguration) {
    EXPECT_EQ(AUD_stop(), -10);
    ASSERT_EQ(AUD_start(heap(), HEAPSIZE), 0);
    EXPECT_EQ(AUD_engine().mastervolume, 127);
    // Starting a running engine gives 0 and is not counted: the single AUD_stop below ends it, and
    // the one after that gets -10.
    EXPECT_EQ(AUD_start(heap(), HEAPSIZE), 0);
    EXPECT_EQ(AUD_getcaps(), 0x3E0C);
    // A running engine keeps its driver settings; the gate and the reserved word change.
    AudConfig c{};
    AUD_getconfig(&c);
    c.outputrate = 11025;
    c.reservedword = 77;
    AUD_setconfig(&c);
    AUD_getconfig(&c);
    EXPECT_EQ(c.outputrate, 22050);
    EXPECT_EQ(c.reservedword, 77u);
    EXPECT_EQ(AUD_engine().streampan[1][0], 0xC000);
    EXPECT_EQ(AUD_engine().streampan[1][1], 0x4000);
    EXPECT_EQ(AUD_engine().streampan[3][3], 0x6000);
    EXPECT_GE(AUD_stop(), 0);
    EXPECT_EQ(AUD_stop(), -10);
    EXPECT_EQ(AUD_start(heap(), HEAPSIZE), 0);  // may start again
}

TEST_F(AudioEngine, StartFlags) {
    struct Case {
        int32_t flags;
        uint8_t channels;
        uint16_t rate;
    };
    // -1 keeps the default two channels and 22050 Hz. In these rows 4 goes with one channel and 8
    // with two, and 0x200 with neither gets one. The higher bits pick the rate, such as 0x2000 for
    // 44100.
    for (const Case& c : {Case{-1, 2, 22050}, Case{4 | 0x2000, 1, 44100}, Case{8 | 0x1000 | 0x800, 2, 32000},
                          Case{4 | 0x400, 1, 16000}, Case{0x200, 1, 11025}}) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(AUD_startflags(c.flags), 0);
        AudConfig config{};
        AUD_getconfig(&config);
        EXPECT_EQ(config.outputchannels, c.channels);
        EXPECT_EQ(config.outputrate, c.rate);
        EXPECT_NE(config.streamgate, nullptr);
        // The next row needs a stopped engine, since a running one keeps its driver settings.
        EXPECT_GE(AUD_stop(), 0);
    }
}

TEST_F(AudioEngine, StopReportsHighWaterPercent) {
    ASSERT_EQ(AUD_start(heap(), HEAPSIZE), 0);
    // Holding the lock keeps the service pass out between measuring the free space and filling it.
    AUD_lock();
    // Peak at exactly half the heap: a block that leaves half of it free behind it.
    auto* probe = static_cast<uint8_t*>(AUD_alloc(8));
    // The probe's distance from the first data address, 24 bytes into the heap, is the space
    // already taken.
    const int32_t start = static_cast<int32_t>(probe - (static_cast<uint8_t*>(heap()) + 24));
    AUD_free(probe);
    // Taking this block also costs 8 bytes of table, hence the - 8. The limit less the block's end
    // is then HEAPSIZE / 2, or 102400 of 204800 bytes, and AUD_stop reports 50 although the block
    // is free again by then.
    void* half = AUD_alloc(AUD_heap()->datalimit - 8 - start - HEAPSIZE / 2);
    ASSERT_NE(half, nullptr);
    AUD_free(half);
    AUD_unlock();
    EXPECT_EQ(AUD_stop(), 50);
}

TEST_F(AudioEngine, FailedDeviceQueryNeverStarts) {
    failopen(-18);
    EXPECT_EQ(AUD_start(heap(), HEAPSIZE), -18);
    // The configuration stays empty apart from the bank slots; starting on it is refused.
    AudConfig c{};
    EXPECT_EQ(AUD_getconfig(&c), 0);
    EXPECT_EQ(c.voicecount, 0);
    EXPECT_EQ(c.outputrate, 0);
    EXPECT_EQ(c.bankslots, 16);
    // The failed query is not repeated: this start gets -10 for the empty configuration, not the
    // device's -18.
    EXPECT_EQ(AUD_start(heap(), HEAPSIZE), -10);
    EXPECT_EQ(AUD_stop(), -10);
}

TEST_F(AudioEngine, FailedDriverStartLeavesTheEngineStopped) {
    // The query answers, then the device fails at the start.
    AudConfig c{};
    // Stores the device's answer while it still succeeds. Without this call the start below would
    // fail in the query, and the last start would be refused.
    EXPECT_EQ(AUD_getconfig(&c), 0);
    failopen(-1);
    EXPECT_EQ(AUD_start(heap(), HEAPSIZE), -1);
    EXPECT_EQ(AUD_engine().started, 0);
    EXPECT_EQ(AUD_stop(), -10);
    failopen(0);
    EXPECT_EQ(AUD_start(heap(), HEAPSIZE), 0);
}

void hook1() {}
void hook2() {}

TEST_F(AudioEngine, HookTablesHoldSix) {
    // Even places get hook2 and odd ones hook1, so the table reads 2 1 2 1 2 1. Equal entries are
    // accepted.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(AUD_addtickhook(i % 2 ? hook1 : hook2), 0);
    EXPECT_EQ(AUD_addtickhook(hook1), -13);
    EXPECT_EQ(AUD_engine().tickhookcount, 6);
    EXPECT_EQ(AUD_removetickhook(hook1), 0);  // the first one equal to it, the gap closed
    // With place 1 removed the table reads 2 2 1 2 1 and its last place is null, which leaves room
    // for one more.
    EXPECT_EQ(AUD_engine().tickhooks[0], hook2);
    EXPECT_EQ(AUD_engine().tickhooks[1], hook2);
    EXPECT_EQ(AUD_engine().tickhooks[4], hook1);
    EXPECT_EQ(AUD_engine().tickhooks[5], nullptr);
    EXPECT_EQ(AUD_addtickhook(hook1), 0);
    // Pass hooks have their own table: the tick table is full again, yet six more fit.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(AUD_addpasshook(hook1), 0);
    EXPECT_EQ(AUD_addpasshook(hook2), -13);
    EXPECT_EQ(AUD_engine().passhooks[5], hook1);
    EXPECT_EQ(AUD_removepasshook(hook2), -8);
}

TEST_F(AudioEngine, RandomGenerator) {
    EXPECT_EQ(AUD_random(), 0x559A51EDu);
    AUD_enginereset();
    // The reset before each draw makes both calls work from the same first number, so equal
    // results show that 100000 is cut to 65536.
    const int32_t wide = AUD_randrange(100000);
    AUD_enginereset();
    EXPECT_EQ(AUD_randrange(65536), wide);
    // 0x51ED, the low half of the first number, less 0x4000 is 4589; times 65536 and shifted right
    // by 14 that is 18356. The subtraction centres the result, so a range n gives -n to n - 1.
    EXPECT_EQ(wide, (0x51ED - 0x4000) * 65536 >> 14);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(AUD_randrange(0), 0);
        EXPECT_EQ(AUD_randrange(-5), 0);
        const int32_t v = AUD_randrange(100);
        EXPECT_GE(v, -100);
        EXPECT_LT(v, 100);
    }
}

TEST_F(AudioEngine, LockIsReentrant) {
    AUD_lock();
    AUD_lock();
    EXPECT_EQ(AUD_engine().lockdepth, 2);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        AUD_lock();
        taken = true;
        AUD_unlock();
    });
    // The depth falls from 2 to 1, so the other thread must go on waiting.
    AUD_unlock();
    EXPECT_FALSE(taken.load());
    AUD_unlock();
    // Joining before the last unlock would leave both threads waiting for each other.
    other.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(AUD_engine().lockdepth, 0);
}

// Atomic because the hook can run on the service thread while a test reads the count. A hook takes
// no argument, so the counter has to be global.
std::atomic<int> ticks;
void counttick() { ++ticks; }

std::vector<int32_t> shutdowns;

TEST_F(AudioEngine, StopRunsTheShutdownHooksAndFreesItsRecords) {
    shutdowns.clear();
    AudEngine& engine = AUD_engine();
    // Each hook records its own number, so the vector shows the order as well as the calls. They
    // are set before the start, which must leave them in place.
    engine.stopambience = [] { shutdowns.push_back(1); };
    engine.closestreams = [] { shutdowns.push_back(2); };
    engine.stopsongs = [] { shutdowns.push_back(3); };
    engine.unloadbanks = [](int32_t slot) {
        shutdowns.push_back(slot * 4);
        return 0;
    };
    ASSERT_EQ(AUD_start(heap(), HEAPSIZE), 0);
    EXPECT_NE(engine.voices, nullptr);
    EXPECT_NE(engine.bankslots, nullptr);
    EXPECT_EQ(AUD_enablestreams(), 0);
    ASSERT_NE(engine.config.streamgate, nullptr);
    EXPECT_EQ(engine.config.streamgate(), 0);  // the default gate lets every pass proceed
    EXPECT_GE(AUD_stop(), 0);
    // -4 is slot -1 times 4: the banks go in a single call with slot -1, after the songs have
    // stopped.
    EXPECT_EQ(shutdowns, (std::vector<int32_t>{1, 2, 3, -4}));
    EXPECT_EQ(engine.voices, nullptr);
    EXPECT_EQ(AUD_heap()->blockcount, 0);  // everything the engine took is back
}

// On a driven clock the service pass is a clock routine: each advance of the service period runs
// one pass, which renders what the driver's lead asks for in 1/100 s ticks.
TEST_F(AudioEngine, ServicePassOnADrivenClock) {
    PLAT_usedrivenclock(1000);
    PLAT_driveclock();
    ticks = 0;
    AUD_addtickhook(counttick);
    ASSERT_EQ(AUD_start(heap(), HEAPSIZE), 0);
    EXPECT_EQ(ticks.load(), 0);
    for (int i = 0; i < 100; ++i) PLAT_advanceclock(10);
    // A tick starts at frame 0, then every 220.5 frames cut to 16: count the starts below the frames
    // written (one second of cursor movement plus the lead).
    const AudDriverView view = AUD_driverview();
    EXPECT_GT(view.written, 22050u);
    EXPECT_LT(view.written, 22050u + 208 + static_cast<uint32_t>(view.lead) + 16);
    uint32_t expected = 0;
    // The first step is 220 cut to 208, the next 441 - 208 = 233 cut to 224, then 661 - 432 = 229
    // cut to 224, so ticks start at 0, 208, 432 and 656. Measuring each step from the last start
    // to the exact position keeps the cuts from adding up.
    for (int64_t start = 0; start < view.written; ++expected) start += ((expected + 1) * 22050 / 100 - start) & ~15;
    EXPECT_EQ(AUD_drivertickcount(), expected);
    EXPECT_EQ(ticks.load(), static_cast<int>(expected));
    EXPECT_EQ(AUD_engine().tickcounter, expected);
    AUD_service();  // tests may also run the pass directly: the cursor has not moved, nothing to write
    EXPECT_EQ(AUD_engine().tickcounter, expected);
    EXPECT_GE(AUD_stop(), 0);
    // After the stop, a moving clock must not run the pass any more.
    PLAT_advanceclock(100);
    EXPECT_EQ(ticks.load(), static_cast<int>(expected));
    PLAT_userealclock();
}

// The service pass on its own thread against engine work under the lock on this one.
TEST(AudioEngineThreads, ServiceThreadAndLock) {
    AUD_enginereset();
    std::vector<uint64_t> memory(HEAPSIZE / 8);
    ticks = 0;
    AUD_addtickhook(counttick);
    ASSERT_EQ(AUD_start(memory.data(), HEAPSIZE), 0);
    const audiofixture::Bytes data = audiofixture::sine16(4000, 50.0, 8000.0);
    int32_t rounds = 0;
    // The 20 ticks prove that the service thread ran, and the 200 rounds that this thread did
    // enough work beside it.
    while (ticks.load() < 20 || rounds < 200) {
        AUD_lock();
        AudMixStart start{};
        start.source = {AUD_KIND_PCM16, 0, data.data(), static_cast<int32_t>(data.size()), 2000, 0, 0, {}};
        start.origin = 1;
        start.volume = 1.0f;
        start.gains[0] = start.gains[1] = 0.5f;
        const int32_t voice = rounds % 24;
        AUD_mixvoicestart(voice, start);
        AUD_setstep(AUD_mixvoice(voice), 0x8000 + rounds * 100);
        // Stops the voice started twelve rounds earlier: round 15 starts voice 15 and stops voice
        // 3.
        if (rounds % 3 == 0) AUD_mixstop((voice + 12) % 24);
        AUD_unlock();
        // The hook leaves and returns outside the locked block above, so the table changes while
        // the service thread runs.
        if (rounds % 10 == 0) {
            AUD_removetickhook(counttick);
            AUD_addtickhook(counttick);
        }
        ++rounds;
        std::this_thread::yield();
        // Ends the loop if the ticks never come.
        ASSERT_LT(rounds, 5000000);
    }
    // The engine uses memory and the voices play from data, both locals, so it must stop before
    // they go.
    EXPECT_GE(AUD_stop(), 0);
    AUD_enginereset();
}

}  // namespace
