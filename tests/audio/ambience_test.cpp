// The crowd ambience on the builder's record and crowd beds: opening checks, events and their limits,
// the wander, the external weight, fades, skipped layers, and the crowd's surge in a WAV.
#include "audio/ambience.h"

#include "audio/audioengine.h"
#include "audio/banks.h"
#include "audio/output.h"
#include "audio/voices.h"
#include "engine/archive.h"
#include "platform/clock.h"
#include "platform/sounddevice.h"
#include "enginefixture.h"
#include "wavfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes archiveentry(uint32_t i) {
    std::ifstream in(TOLVAR_BUILD_DIR + "/snddata.dat", std::ios::binary);
    const Bytes archive((std::istreambuf_iterator<char>(in)), {});
    if (archive.size() < 204) return {};
    const ArchiveEntry e = ARC_tableentry(archive.data(), i);
    return Bytes(archive.begin() + e.offset, archive.begin() + e.offset + e.size);
}

void put16(Bytes& r, size_t at, int32_t v) {
    r[at] = static_cast<uint8_t>(v);
    r[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& r, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
int32_t curveat(const Bytes& r, int32_t table, int32_t layer, int32_t m) {
    const size_t at = static_cast<size_t>(table + 4 * layer);
    const int32_t offset = static_cast<int32_t>(r[at] | r[at + 1] << 8 | r[at + 2] << 16 | uint32_t(r[at + 3]) << 24);
    return static_cast<int8_t>(r[at + offset + m]);
}

int32_t playingvoices() {
    int32_t n = 0;
    for (int32_t i = 0; i < AUD_engine().config.voicecount; ++i) n += AUD_engine().voices[i].state == 1;
    return n;
}

struct Ambience : StartedEngine {
    Bytes bank = archiveentry(0);
    Bytes record = archiveentry(10);
    int32_t slot = -1;
    void SetUp() override {
        StartedEngine::SetUp();
        ASSERT_GE(record.size(), size_t(AMB_RECORDSIZE)) << "the build writes the ambience record";
        ASSERT_EQ(AUD_loadbank(&slot, bank.data(), static_cast<int32_t>(bank.size())), 8);
    }
    void TearDown() override {
        AMB_close();
        StartedEngine::TearDown();
    }
    int32_t open() { return AMB_open(slot, record.data(), static_cast<int32_t>(record.size())); }
    static void tick(int32_t n = 1) {
        AUD_lock();
        for (int32_t i = 0; i < n; ++i) AUD_voicetick();
        AUD_unlock();
    }
};

TEST_F(Ambience, OpenRefusesShortRecordsAndCurvesOutsideTheEntry) {
    EXPECT_EQ(AMB_open(slot, record.data(), AMB_RECORDSIZE - 1), -1);
    Bytes bad = record;
    put32(bad, AMB_REC_BENDCURVES + 4 * 7, static_cast<int32_t>(bad.size()) - 512 - (AMB_REC_BENDCURVES + 4 * 7) + 1);
    EXPECT_EQ(AMB_open(slot, bad.data(), static_cast<int32_t>(bad.size())), -1);
    put32(bad, AMB_REC_BENDCURVES + 4 * 7, -(AMB_REC_BENDCURVES + 4 * 7) - 1);
    EXPECT_EQ(AMB_open(slot, bad.data(), static_cast<int32_t>(bad.size())), -1);
    EXPECT_EQ(AMB_view().state, AMB_CLOSED);
    EXPECT_EQ(AMB_start(100), -16);
    const Bytes kept = record;
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(record, kept);  // the record is read, never patched
    const AmbView v = AMB_view();
    EXPECT_EQ(v.state, AMB_OPEN);
    EXPECT_EQ(v.we, 20 * 512 / 100);
    EXPECT_EQ(v.wi, 512 - 20 * 512 / 100);
    EXPECT_EQ(AMB_stop(), -16);
    EXPECT_EQ(AMB_event(3), -16);
    // The engine's stop closes the ambience.
    AUD_stop();
    EXPECT_EQ(AMB_view().state, AMB_CLOSED);
    EXPECT_EQ(AMB_event(3), -10);
}

TEST_F(Ambience, StartPlaysTheLayersAtVolumeZeroThenTheCurves) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(AMB_start(100), 0);
    AmbView v = AMB_view();
    EXPECT_EQ(v.state, AMB_PLAYING);
    EXPECT_EQ(v.layercount, 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_GE(v.layers[i], 0) << i;
    for (int32_t i = 5; i < AMB_LAYERS; ++i) EXPECT_EQ(v.layers[i], -1) << i;
    EXPECT_EQ(v.level, 100 << 16);
    EXPECT_EQ(v.phase, 0);  // the start event (0) lifts the crowd
    EXPECT_EQ(v.event, 0);
    tick();
    v = AMB_view();
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(v.lastvolume[i], (std::clamp(curveat(record, AMB_REC_VOLUMECURVES, i, v.combined), 0, 127) * int64_t{100 << 16}) >> 23) << i;
        EXPECT_EQ(v.lastbend[i], curveat(record, AMB_REC_BENDCURVES, i, v.combined)) << i;
        EXPECT_EQ(AUD_engine().voices[v.layers[i] & 63].bendinput, v.lastbend[i]) << i;
    }
}

TEST_F(Ambience, EventsRiseToTheirLimitAndPlayTheirOneShot) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(AMB_start(127), 0);
    EXPECT_EQ(AMB_event(-1), -8);
    EXPECT_EQ(AMB_event(16), -8);
    EXPECT_EQ(AMB_event(4), -8);  // not defined
    // Event 3: rise 511 to the limit 511 with the roar.
    AMB_setwander(2, 200 << 16, 260 << 16, 1000);
    int32_t before = playingvoices();
    ASSERT_EQ(AMB_event(3), 0);
    AmbView v = AMB_view();
    EXPECT_EQ(v.phase, 0);
    EXPECT_EQ(v.target, 511 << 16);
    EXPECT_EQ(v.rate, 24 << 16);
    EXPECT_EQ(playingvoices(), before + 1);
    // It reaches the top, then falls toward a loud-band level at the event's speed.
    int32_t ticks = 0;
    while (AMB_view().phase == 0 && ticks < 100) tick(), ++ticks;
    EXPECT_EQ(ticks, (311 + 23) / 24);
    v = AMB_view();
    EXPECT_EQ(v.intensity, 511 << 16);
    EXPECT_EQ(v.phase, 1);
    EXPECT_GE(v.target, 220 << 16);
    EXPECT_LT(v.target, 320 << 16);
    EXPECT_EQ(v.rate, (v.intensity - v.target) / ((int64_t{700} * 65536 / 33 * 33) >> 16));
    // Event 13 (limit 420) below the intensity: nothing changes but its groan plays.
    before = playingvoices();
    const AmbView held = AMB_view();
    ASSERT_EQ(AMB_event(13), 0);
    v = AMB_view();
    EXPECT_EQ(v.phase, held.phase);
    EXPECT_EQ(v.target, held.target);
    EXPECT_EQ(v.rate, held.rate);
    EXPECT_EQ(v.event, 3);
    EXPECT_EQ(playingvoices(), before + 1);
    // The same event again while its groan sounds: no second groan on top of it.
    before = playingvoices();
    for (int32_t i = 0; i < 5; ++i) ASSERT_EQ(AMB_event(13), 0);
    EXPECT_EQ(playingvoices(), before);
}

// The quiet and loud phases alternate between band targets at rates that reach them in the band's time.
TEST_F(Ambience, WanderBreathesBetweenTheBands) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(AMB_start(127), 0);
    AMB_setwander(3, 200 << 16, 200 << 16, 0);
    tick();
    AmbView v = AMB_view();
    EXPECT_EQ(v.phase, 2);  // reached: now toward a quiet target
    EXPECT_GE(v.target, 110 << 16);
    EXPECT_LT(v.target, 190 << 16);
    const int32_t quiet = v.target;
    int32_t ticks = 0;
    while (AMB_view().phase == 2 && ticks < 2000) tick(), ++ticks;
    EXPECT_GE(ticks, 590);   // 900 ± 300 ticks, less what the rate's rounding gains
    EXPECT_LE(ticks, 1210);
    v = AMB_view();
    EXPECT_EQ(v.phase, 3);
    EXPECT_EQ(v.intensity, quiet);
    EXPECT_GE(v.target, 220 << 16);
    EXPECT_LT(v.target, 320 << 16);
    // Rising to the loud band takes 600 ± 200 ticks.
    ticks = 0;
    while (AMB_view().phase == 3 && ticks < 2000) tick(), ++ticks;
    EXPECT_GE(ticks, 390);
    EXPECT_LE(ticks, 810);
}

// A band time longer than the distance still moves the intensity, one unit a tick.
TEST_F(Ambience, WanderNeverStalls) {
    put32(record, AMB_REC_QUIETTIME, INT32_MAX);
    put32(record, AMB_REC_QUIETTIMESPREAD, 0);
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(AMB_start(127), 0);
    AMB_setwander(3, 400 << 16, 400 << 16, 0);
    tick();
    const AmbView v = AMB_view();
    EXPECT_EQ(v.phase, 2);
    EXPECT_EQ(v.rate, -1);
    tick();
    EXPECT_EQ(AMB_view().intensity, (400 << 16) - 1);
}

TEST_F(Ambience, ExternalWeightDecidesWhatCounts) {
    const struct {
        int32_t percent, we;
    } rows[] = {{100, 512}, {0, 0}, {120, 512}, {-5, 0}};
    for (const auto& row : rows) {
        record[AMB_REC_EXTWEIGHT] = static_cast<uint8_t>(static_cast<int8_t>(row.percent));
        ASSERT_EQ(open(), 0);
        ASSERT_EQ(AMB_start(127), 0);
        EXPECT_EQ(AMB_view().we, row.we) << row.percent;
        AMB_setvalue(300);
        for (int32_t wander : {100, 400}) {
            AMB_setwander(2, wander << 16, (wander << 16) - 1, 0);  // holds still near wander
            tick(80);  // the smoothed value has reached 300
            const AmbView v = AMB_view();
            EXPECT_EQ(v.smoothed, 300);
            EXPECT_EQ(v.combined, row.we ? 300 : (v.intensity >> 16)) << row.percent << " " << wander;
        }
        AMB_setvalue(9999);  // kept to 0..511
        tick(60);
        EXPECT_EQ(AMB_view().smoothed, 511);
        AMB_close();
    }
}

TEST_F(Ambience, SmoothedValueMovesFourATick) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(AMB_start(127), 0);
    AMB_setvalue(10);
    tick();
    EXPECT_EQ(AMB_view().smoothed, 4);
    tick(2);
    EXPECT_EQ(AMB_view().smoothed, 10);
    AMB_setvalue(8);
    tick();
    EXPECT_EQ(AMB_view().smoothed, 8);
}

TEST_F(Ambience, FadeOutAndBackIn) {
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(AMB_start(90), 0);
    ASSERT_EQ(AMB_fadeout(0), 0);  // one tick
    EXPECT_EQ(AMB_view().state, AMB_FADING);
    EXPECT_EQ(AMB_event(3), -16);
    tick();
    AmbView v = AMB_view();
    EXPECT_EQ(v.state, AMB_FADED);
    EXPECT_EQ(v.level, 0);
    for (int32_t h : v.layers) EXPECT_EQ(h, -1);
    EXPECT_EQ(playingvoices(), 0);
    EXPECT_EQ(AMB_event(3), -16);
    AMB_setlevel(20);  // ignored while faded
    EXPECT_EQ(AMB_view().level, 0);
    ASSERT_EQ(AMB_fadein(10), 0);
    v = AMB_view();
    EXPECT_EQ(v.state, AMB_PLAYING);
    EXPECT_EQ(v.layercount, 5);
    tick(10);
    EXPECT_EQ(AMB_view().level, 90 << 16);
    // A fade-out interrupted by another remembers the first one's target.
    ASSERT_EQ(AMB_fadein(50), 0);
    ASSERT_EQ(AMB_fadeout(40), 0);
    tick(5);
    ASSERT_EQ(AMB_fadein(5), 0);
    tick(5);
    EXPECT_EQ(AMB_view().level, 90 << 16);
    // Stop from playing leaves it open; the layers are gone.
    EXPECT_EQ(AMB_stop(), 0);
    EXPECT_EQ(AMB_view().state, AMB_OPEN);
    EXPECT_EQ(playingvoices(), 0);
}

TEST_F(Ambience, NegativeLayerIsSkipped) {
    record[AMB_REC_LAYERS + 1] = 0xFF;
    record[AMB_REC_LAYERS + 4] = 0xFF;
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(AMB_start(127), 0);
    tick(3);
    const AmbView v = AMB_view();
    EXPECT_EQ(v.layercount, 4);
    EXPECT_EQ(v.layers[1], -1);
    EXPECT_EQ(v.lastvolume[1], 255);
    EXPECT_EQ(v.layers[4], -1);
    EXPECT_EQ(playingvoices(), 3);
}

// Record values outside their ranges: rates of 0 or below, a rise below 0, curve values below 0.
TEST_F(Ambience, OutOfRangeRecordValuesAreKeptInRange) {
    const size_t e5 = AMB_REC_EVENTS + 16 * 5;
    put32(record, e5 + AMB_EV_RATE, 0);
    put16(record, e5 + AMB_EV_RISE, -40);
    const size_t e6 = AMB_REC_EVENTS + 16 * 6;
    put32(record, e6 + AMB_EV_RATE, -7);
    put16(record, e6 + AMB_EV_LIMIT, 2000);
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(AMB_start(127), 0);
    AMB_setwander(2, 100 << 16, 200 << 16, 1);
    ASSERT_EQ(AMB_event(5), 0);
    tick();
    EXPECT_EQ(AMB_view().phase, 1);  // a rise below 0 reaches its target at once
    AMB_setwander(2, 100 << 16, 200 << 16, 1);
    ASSERT_EQ(AMB_event(6), 0);
    AmbView v = AMB_view();
    EXPECT_EQ(v.rate, 1);
    EXPECT_EQ(v.target, std::min(511, 100 + 70) << 16);
    // A volume curve of negative values plays at 0.
    Bytes negative = record;
    const size_t at = AMB_REC_VOLUMECURVES;
    const int32_t offset = static_cast<int32_t>(negative[at] | negative[at + 1] << 8 | negative[at + 2] << 16);
    std::fill_n(negative.begin() + static_cast<ptrdiff_t>(at) + offset, 512, 0x90);
    record = negative;
    ASSERT_EQ(open(), 0);
    ASSERT_EQ(AMB_start(127), 0);
    tick();
    EXPECT_EQ(AMB_view().lastvolume[0], 0);
}

// 60 s of the builder's ambience through the driver into a WAV, with a home score (event 3) at 20 s:
// the 4 s after it are at least 6 dB louder than the median of the 10 s before.
TEST(AmbienceWav, HomeScoreSurgesSixDecibels) {
    const Bytes bank = archiveentry(0), record = archiveentry(10);
    ASSERT_FALSE(record.empty());
    const std::string path = (std::filesystem::temp_directory_path() / "tolvar_ambience_test.wav").string();
    std::filesystem::remove(path);
    AUD_enginereset();
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, path.c_str());
    PLAT_vsoundsetup(PlatVirtualSound{});
    PLAT_usedrivenclock(1000);
    PLAT_driveclock();
    std::vector<uint64_t> memory(StartedEngine::HEAPSIZE / 8);
    ASSERT_EQ(AUD_start(memory.data(), StartedEngine::HEAPSIZE), 0);
    Bytes loaded = bank;
    int32_t slot = -1;
    ASSERT_EQ(AUD_loadbank(&slot, loaded.data(), static_cast<int32_t>(loaded.size())), 8);
    ASSERT_EQ(AMB_open(slot, record.data(), static_cast<int32_t>(record.size())), 0);
    ASSERT_EQ(AMB_start(110), 0);
    AMB_setvalue(160);
    for (int32_t pass = 0; pass < 6000; ++pass) {
        if (pass == 2000) {
            ASSERT_EQ(AMB_event(3), 0);
        }
        PLAT_advanceclock(10);
    }
    AUD_stop();
    PLAT_userealclock();
    PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
    AUD_enginereset();
    uint16_t channels = 0;
    uint32_t rate = 0;
    const std::vector<int16_t> wav = readwav(path, &channels, &rate);
    ASSERT_EQ(wav.size(), size_t{2} * 60 * 22050);
    std::vector<double> db;  // RMS of each second, dBFS
    int32_t peak = 0;
    for (size_t s = 0; s < 60; ++s) {
        double sum = 0;
        for (size_t i = s * 44100; i < (s + 1) * 44100; ++i) {
            sum += double(wav[i]) * wav[i];
            peak = std::max(peak, std::abs(int32_t{wav[i]}));
        }
        db.push_back(10 * std::log10(sum / 44100 / (32768.0 * 32768.0) + 1e-12));
    }
    std::vector<double> before(db.begin() + 10, db.begin() + 20);
    std::nth_element(before.begin(), before.begin() + 5, before.end());
    const double median = before[5];
    const double after = *std::max_element(db.begin() + 20, db.begin() + 24);
    EXPECT_GE(after - median, 6.0) << "median before " << median << " dB, loudest after " << after << " dB";
    EXPECT_GT(median, -40.0);  // the quiet crowd is heard
    for (size_t s = 1; s < 60; ++s) EXPECT_GT(db[s], -45.0) << "second " << s;
    EXPECT_LT(peak, 32767);
    if (!HasFailure()) std::filesystem::remove(path);
}

}  // namespace
