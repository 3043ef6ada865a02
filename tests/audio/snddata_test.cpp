// The builder's "snddata.dat" as the engine plays it: every effect slot names a sound of its bank,
// the kick, the whistle and the hits sound as they should when mixed, and the same sounds played
// through the output driver reach the virtual device's WAV file and SDL2 output.
#include "audio/audioengine.h"
#include "audio/banks.h"
#include "audio/mixer.h"
#include "audio/output.h"
#include "audio/voices.h"
#include "engine/archive.h"
#include "platform/clock.h"
#include "platform/sounddevice.h"
#include "enginefixture.h"
#include "wavfile.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The effect slots: group of the loaded-bank list and sound number (255 silent).
constexpr uint8_t SLOTGROUP[54] = {2, 2, 2, 2, 2, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 2, 2, 2,
                                   2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 7, 8, 8, 9, 10, 10, 10, 1, 1, 1, 2, 3};
constexpr uint8_t SLOTEFFECT[54] = {7,  7,  9, 9,  6, 6, 0, 0, 0, 0, 12, 13, 17, 10,  12,  9,   11, 8,
                                    15, 0,  1, 2,  3, 4, 0, 1, 3, 4, 2,  10, 11, 255, 255, 255, 6,  7,
                                    3,  67, 9, 16, 71, 1, 0, 0, 1, 0, 0,  1,  2,  0,   1,   2,   0,  0};
// The match's sample banks by group: archive entries.
constexpr uint32_t MATCHBANKS[11] = {9, 0, 6, 2, 3, 4, 5, 11, 12, 13, 14};

struct SoundData : StartedEngine {
    Bytes archive;
    std::vector<Bytes> banks;
    void SetUp() override {
        std::ifstream in(TOLVAR_BUILD_DIR + "/snddata.dat", std::ios::binary);
        ASSERT_TRUE(in) << "the build writes snddata.dat";
        archive.assign(std::istreambuf_iterator<char>(in), {});
        StartedEngine::SetUp();
    }
    Bytes entry(uint32_t i) const {
        const ArchiveEntry e = ARC_tableentry(archive.data(), i);
        return Bytes(archive.begin() + e.offset, archive.begin() + e.offset + e.size);
    }
    int32_t load(uint32_t i) {
        banks.push_back(entry(i));
        int32_t slot = -1;
        const int32_t result = AUD_loadbank(&slot, banks.back().data(), static_cast<int32_t>(banks.back().size()));
        EXPECT_EQ(result, 8) << "entry " << i;
        return slot;
    }
    static int32_t play(int32_t slot, int32_t sound, int32_t note = 60) {
        VoiceParams p;
        AUD_initvoiceparams(&p);
        p.note = static_cast<uint8_t>(note);
        return AUD_playbanksound(slot, sound, &p);
    }
    // n frames of the mixer's stereo output, ticking the voices every 1/100 s.
    static std::vector<int16_t> mix(int32_t n) {
        std::vector<int16_t> out(static_cast<size_t>(2 * n));
        for (int32_t done = 0; done < n;) {
            AUD_voicetick();
            const int32_t m = std::min(n - done, 208);
            int16_t* outputs[1] = {out.data() + 2 * done};
            for (int32_t k = 0; k < m; k += AUD_BLOCKFRAMES) {
                int16_t* o[1] = {outputs[0] + 2 * k};
                AUD_mix(std::min(AUD_BLOCKFRAMES, m - k), o);
            }
            done += m;
        }
        return out;
    }
};

TEST_F(SoundData, ArchiveHoldsSeventeenEntries) {
    ASSERT_GE(archive.size(), 204u);
    EXPECT_EQ(ARC_tableentry(archive.data(), 0).offset, 204u);
    EXPECT_EQ(ARC_tableentry(archive.data(), 1).size, 0u);
    for (uint32_t i : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u}) EXPECT_GT(ARC_tableentry(archive.data(), i).size, 0u) << i;
}

TEST_F(SoundData, EveryEffectSlotNamesASoundOfItsBank) {
    int32_t slots[11];
    for (int32_t g = 0; g < 11; ++g) slots[g] = load(MATCHBANKS[g]);
    for (int32_t s = 0; s < 54; ++s) {
        if (SLOTEFFECT[s] == 255) continue;
        const int32_t handle = play(slots[SLOTGROUP[s]], SLOTEFFECT[s]);
        EXPECT_GE(handle, 0) << "slot " << s << " group " << int(SLOTGROUP[s]) << " effect " << int(SLOTEFFECT[s]);
        AUD_stopall();
    }
    // The front end's banks play too.
    for (uint32_t e : {15u, 16u}) {
        const int32_t slot = load(e);
        for (int32_t n = 0; n < 3; ++n) EXPECT_GE(play(slot, n), 0) << e;
    }
}

struct Measure {
    double rms = 0;
    int32_t peak = 0;
    double crossings = 0;  // zero crossings of the left channel per second
};

Measure measure(const std::vector<int16_t>& frames) {
    Measure m;
    double sum = 0;
    int32_t crossings = 0;
    for (size_t i = 0; i < frames.size(); i += 2) {
        sum += double(frames[i]) * frames[i];
        m.peak = std::max(m.peak, std::abs(int32_t{frames[i]}));
        if (i >= 2 && (frames[i] >= 0) != (frames[i - 2] >= 0)) ++crossings;
    }
    const double n = static_cast<double>(frames.size() / 2);
    m.rms = std::sqrt(sum / n);
    m.crossings = crossings * 22050.0 / n;
    return m;
}

TEST_F(SoundData, KickWhistleAndHitsSoundAsTheyShould) {
    const int32_t match = load(0);
    const int32_t hits = load(2);
    // The kick: a low thump, loud, unclipped.
    ASSERT_GE(play(match, 12), 0);
    const Measure kick = measure(mix(4410));
    EXPECT_GT(kick.rms, 1500);
    EXPECT_LT(kick.peak, 32767);
    EXPECT_LT(kick.crossings, 1000);
    AUD_stopall();
    mix(2205);
    // The short whistle: a trill near 3 kHz (about 6000 zero crossings a second).
    ASSERT_GE(play(match, 13), 0);
    const Measure whistle = measure(mix(4410));
    EXPECT_GT(whistle.rms, 3000);
    EXPECT_LT(whistle.peak, 32767);
    EXPECT_GT(whistle.crossings, 4800);
    EXPECT_LT(whistle.crossings, 7000);
    AUD_stopall();
    mix(2205);
    // Hits by note: each range its own region, pitched from its root key.
    const struct {
        int32_t note, cents;
    } notes[] = {{48, 0}, {65, 0}, {80, 200}, {90, 0}};
    double lastcrossings = 0;
    for (const auto& n : notes) {
        const int32_t h = play(hits, 0, n.note);
        ASSERT_GE(h, 0);
        EXPECT_NEAR(AUD_engine().voices[h & 63].basecents, n.cents, 30) << n.note;  // clacks vary by up to 30 cents
        const Measure hit = measure(mix(2205));
        EXPECT_GT(hit.rms, 500) << n.note;
        EXPECT_LT(hit.peak, 32767) << n.note;
        EXPECT_GT(hit.crossings, lastcrossings) << n.note;  // thud, smack, crack, clack: ever brighter
        lastcrossings = hit.crossings;
        AUD_stopall();
        mix(2205);
    }
}

// Every slot the match's sound cues play is heard: the effect lists (the snap's among them), the
// hit layers at the lowest and highest note of each range, the whistle, the distant shouts, the rain
// loop, the play-calling moves, the cheer, both chants and the touchdown cues.
TEST_F(SoundData, EverySlotTheMatchsCuesPlayIsHeard) {
    struct Case {
        int32_t slot, note;
    };
    const Case cases[] = {{0, 60},  {1, 60},  {4, 60},  {5, 60},  {6, 48},  {6, 59},  {7, 60},  {7, 71},
                          {8, 72},  {8, 83},  {9, 84},  {9, 88},  {11, 60}, {15, 60}, {17, 60}, {21, 60},
                          {22, 60}, {24, 60}, {25, 60}, {26, 60}, {27, 60}, {28, 60}, {29, 60}, {30, 60},
                          {34, 60}, {36, 60}, {37, 60}, {41, 60}, {42, 60}};
    int32_t slots[11];
    for (int32_t g = 0; g < 11; ++g) slots[g] = load(MATCHBANKS[g]);
    // Group 2 is the crowd the match's load chose of entries 6-8: every one of them is heard.
    std::vector<std::pair<Case, uint32_t>> plays;
    for (const Case& c : cases) plays.push_back({c, MATCHBANKS[SLOTGROUP[c.slot]]});
    for (uint32_t crowd : {7u, 8u})
        for (const Case& c : cases)
            if (SLOTGROUP[c.slot] == 2) plays.push_back({c, crowd});
    int32_t crowdslot[9] = {};
    for (uint32_t crowd : {7u, 8u}) crowdslot[crowd] = load(crowd);
    crowdslot[MATCHBANKS[2]] = slots[2];
    for (const auto& [c, entry] : plays) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " note " << c.note << " entry " << entry);
        const int32_t bank = SLOTGROUP[c.slot] == 2 ? crowdslot[entry] : slots[SLOTGROUP[c.slot]];
        ASSERT_NE(SLOTEFFECT[c.slot], 255);
        ASSERT_GE(play(bank, SLOTEFFECT[c.slot], c.note), 0);
        // Two and a half seconds: the crowd's whistles come at scattered times within their sound.
        const Measure m = measure(mix(55125));
        EXPECT_GT(m.rms, 200);
        EXPECT_LT(m.peak, 32767);
        AUD_stopall();
        mix(2205);
    }
}

// The kick, the whistle and the hits at notes 48, 65, 80 and 90, each started between two service
// passes: (bank index in `slots`, sound, note, pass it starts after).
struct Cue {
    int32_t bank, sound, note, pass;
};
constexpr Cue CUES[] = {{0, 12, 60, 5}, {0, 13, 60, 40}, {1, 0, 48, 100}, {1, 0, 65, 130}, {1, 0, 80, 160}, {1, 0, 90, 190}};
constexpr int32_t PASSES = 230;

// Frames the driver has rendered; a cue started between passes begins at this frame.
uint32_t rendered() { return AUD_driverview().written; }

// The voice tick runs at frame 0 and then at every 1/100 s, cut down to a multiple of 16 frames.
int64_t tickframe(int64_t k) { return k == 0 ? 0 : (k * 22050 / 100) & ~int64_t{15}; }

// What the driver on the virtual device wrote to its WAV file is, frame for frame, what the mixer makes
// of the same sounds started at the same frames and ticked on the same 1/100 s boundaries.
TEST_F(SoundData, DriverPlaysKickWhistleAndHitsIntoTheWav) {
    const std::string path = (std::filesystem::temp_directory_path() / "tolvar_snddata_test.wav").string();
    std::filesystem::remove(path);
    AUD_stop();
    AUD_enginereset();
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, path.c_str());
    PLAT_vsoundsetup(PlatVirtualSound{});
    ASSERT_EQ(AUD_start(memory.data(), HEAPSIZE), 0);
    int32_t slots[2] = {load(0), load(2)};
    uint32_t starts[std::size(CUES)] = {};
    int32_t pass = 0;
    for (size_t c = 0; c < std::size(CUES); ++c) {
        for (; pass < CUES[c].pass; ++pass) PLAT_advanceclock(10);
        starts[c] = rendered();
        AUD_lock();
        const int32_t handle = play(slots[CUES[c].bank], CUES[c].sound, CUES[c].note);
        AUD_unlock();
        ASSERT_GE(handle, 0) << c;
    }
    for (; pass < PASSES; ++pass) PLAT_advanceclock(10);
    AUD_stop();
    const uint64_t played = PLAT_vsoundplayed();
    PLAT_soundselect(PLAT_SOUND_VIRTUAL, nullptr);
    uint16_t channels = 0;
    uint32_t rate = 0;
    const std::vector<int16_t> wav = readwav(path, &channels, &rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 22050u);
    ASSERT_EQ(wav.size(), 2 * played);
    EXPECT_EQ(played, uint64_t{PASSES} * 220 + PASSES / 2);

    // The same cues on a fresh engine, mixed directly.
    AUD_enginereset();
    ASSERT_EQ(AUD_start(memory.data(), HEAPSIZE), 0);
    banks.clear();
    slots[0] = load(0);
    slots[1] = load(2);
    std::vector<int16_t> expected(wav.size());
    size_t cue = 0;
    int64_t tick = 0;
    for (int64_t frame = 0; frame < static_cast<int64_t>(played);) {
        while (cue < std::size(CUES) && starts[cue] == frame) {
            ASSERT_GE(play(slots[CUES[cue].bank], CUES[cue].sound, CUES[cue].note), 0);
            ++cue;
        }
        if (tickframe(tick) == frame) {
            AUD_voicetick();
            ++tick;
        }
        int64_t next = std::min<int64_t>(tickframe(tick), static_cast<int64_t>(played));
        if (cue < std::size(CUES)) next = std::min<int64_t>(next, starts[cue]);
        int16_t* outputs[1] = {expected.data() + 2 * frame};
        AUD_mix(static_cast<int32_t>(next - frame), outputs);
        frame = next;
    }

    // The play cursor passed 10 ms of silence before the first pass wrote anything.
    const size_t first = 2 * 220;
    for (size_t i = 0; i < first; ++i) ASSERT_EQ(wav[i], 0) << i;
    for (size_t i = first; i < wav.size(); ++i) ASSERT_EQ(wav[i], expected[i]) << "frame " << i / 2;
    // Every cue is heard, none clips.
    for (size_t c = 0; c < std::size(CUES); ++c) {
        const auto from = wav.begin() + 2 * starts[c];
        const Measure m = measure(std::vector<int16_t>(from, from + 2 * 2205));
        EXPECT_GT(m.rms, 500) << c;
        EXPECT_LT(m.peak, 32767) << c;
    }
    if (!HasFailure()) std::filesystem::remove(path);
}

// SDL2 output (SDL's dummy driver where the machine has no audio device): the driver's service thread
// keeps writing ahead of the callback while the kick and the whistle play.
TEST_F(SoundData, DriverPlaysOnSdl2) {
    AUD_stop();
    AUD_enginereset();
    PLAT_userealclock();
    PLAT_soundselect(PLAT_SOUND_SDL, nullptr);
    if (AUD_dsoundquery(nullptr, nullptr, nullptr) < 0) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        if (AUD_dsoundquery(nullptr, nullptr, nullptr) < 0) {
            PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
            GTEST_SKIP() << "no SDL2 audio output here";
        }
    }
    ASSERT_EQ(AUD_start(memory.data(), HEAPSIZE), 0);
    const int32_t match = load(0);
    AUD_lock();
    EXPECT_GE(play(match, 12), 0);
    EXPECT_GE(play(match, 13), 0);
    AUD_unlock();
    const uint32_t before = rendered();
    PLAT_sleep(300);
    EXPECT_GT(rendered(), before + 2205);  // at least 100 ms of sound written in 300 ms
    EXPECT_GE(AUD_stop(), 0);
    PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
}

}  // namespace
