/*
 * Checks the software mixer by playing voices of known samples into plain memory and comparing the
 * output with worked-out values. The fixture gives the mixer a heap, starts voices from sample
 * buffers it keeps, and pulls interleaved stereo blocks through AUD_mix. Engine state is global,
 * so a test must reset it and set up the heap, mixer and pan table in that order before starting
 * voices. Later tests cover ramps, saturation, end reports and reverb, and the last one mixes the
 * same voices with plain and SSE kernels and expects equal bytes.
 */
#include "audio/mixer.h"

#include "audio/audioengine.h"
#include "audio/audioheap.h"
#include "audio/mixkernels.h"
#include "audio/reverb.h"
#include "audiofixtures.h"
#include "platform/cpu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using audiofixture::Bytes;

struct MixerFixture : ::testing::Test {
    std::vector<uint64_t> memory = std::vector<uint64_t>(1 << 18);
    // Voices are started with raw pointers into these buffers, so the buffers are kept here for as
    // long as the mixer may read them.
    std::vector<Bytes> data;
    std::vector<int32_t> ended;
    // The end callback is a lambda without captures, since it has to be a plain function; it finds
    // the running fixture through this pointer.
    static MixerFixture* current;

    void SetUp() override {
        current = this;
        AUD_enginereset();
        AudConfig config{};
        AUD_getconfig(&config);  // the stereo speaker angles for the pan table
        AUD_heapinit(memory.data(), static_cast<int32_t>(memory.size() * 8));
        // Eight voices, numbered 0 to 7, and one stereo output, which is why mix() passes an array
        // of one pointer.
        ASSERT_EQ(AUD_mixsetup(22050, 8, 2, 1, [](int32_t v) { current->ended.push_back(v); }), 0);
        AUD_buildpantable();
    }
    // Runs after tests with no reverb as well, so AUD_reverbfree has to accept having nothing to
    // free.
    void TearDown() override {
        AUD_reverbfree();
        AUD_mixfree();
        AUD_enginereset();
    }

    // A 16-bit voice of n samples of the same value.
    void constant(int32_t voice, int16_t value, int32_t n, float g0, float g1, float volume = 1.0f) {
        data.push_back(audiofixture::pcm16(std::vector<int16_t>(static_cast<size_t>(n), value)));
        start(voice, AUD_KIND_PCM16, data.back(), n, g0, g1, volume);
    }
    void start(int32_t voice, int32_t kind, const Bytes& bytes, int32_t count, float g0, float g1, float volume = 1.0f) {
        AudMixStart s{};
        s.source = {kind, 0, bytes.data(), static_cast<int32_t>(bytes.size()), count, 0, 0, {}};
        s.origin = 1;
        s.volume = volume;
        s.gains[0] = g0;
        s.gains[1] = g1;
        // A failed ASSERT returns from this helper only; the calling test carries on with the
        // voice not started.
        ASSERT_EQ(AUD_mixvoicestart(voice, s), 0);
    }
    // n interleaved stereo frames: [2k] channel 1 (left), [2k + 1] channel 0.
    std::vector<int16_t> mix(int32_t n) {
        std::vector<int16_t> out(2 * static_cast<size_t>(n));
        int16_t* outputs[1] = {out.data()};
        AUD_mix(n, outputs);
        return out;
    }
};
MixerFixture* MixerFixture::current;

using Mixer = MixerFixture;

TEST(MixerConversion, SaturatesAndRoundsHalfToEven) {
    struct Case {
        float in;
        int16_t out;
    };
    // Ties go to the even neighbour: 1.5 and 2.5 both give 2. 32767.6 would round to 32768, so it
    // has to clamp. Very large values and infinities clamp by sign, and NaN gives 0.
    const Case cases[] = {
        {40000.0f, 32767}, {-40000.0f, -32768}, {1.5f, 2}, {2.5f, 2}, {-1.5f, -2}, {-2.5f, -2}, {0.49f, 0},
        {32767.0f, 32767}, {32767.4f, 32767}, {32767.6f, 32767}, {-32768.0f, -32768}, {-32768.6f, -32768},
        {-1.0f, -1}, {1000.0f, 1000}, {4194304.0f, 32767}, {-4194304.0f, -32768}, {1e30f, 32767}, {-1e30f, -32768},
        {std::numeric_limits<float>::infinity(), 32767}, {-std::numeric_limits<float>::infinity(), -32768},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {8388608.0f, 32767}, {12582912.0f, 32767},
    };
    AUD_kernelsetup(false);
    for (const Case& c : cases) {
        // Preset to a value no case expects, so a conversion that writes nothing fails.
        int16_t out = 1234;
        AUD_kernels().convert(1, &c.in, &out);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

TEST(MixerPan, StereoTable) {
    AUD_enginereset();
    AudConfig config{};
    AUD_getconfig(&config);
    AUD_buildpantable();
    struct Case {
        uint16_t angle;
        uint8_t g0, g1;
    };
    // f(x) = 2x - x·x/127: centre f(63) on both; 0x4000 the right speaker (channel 0), 0xC000 the left.
    for (const Case& c : {Case{0, 95, 95}, Case{0xC000, 0, 127}, Case{0x4000, 127, 0}, Case{0x8000, 95, 95},
                          Case{0x2000, 119, 55}, Case{0x00FF, 95, 95}, Case{0xFF00, 94, 96}}) {
        // Filled with 9 so that the zero expected in gains[2] proves that AUD_pangains clears a
        // channel the stereo layout does not use.
        uint8_t gains[4] = {9, 9, 9, 9};
        AUD_pangains(c.angle, gains);
        EXPECT_EQ(gains[0], c.g0) << c.angle;
        EXPECT_EQ(gains[1], c.g1) << c.angle;
        EXPECT_EQ(gains[2], 0);
    }
    AUD_enginereset();
}

// A new voice starts at gain 0 and climbs to its target over 32 frames. The first frame already
// has one step: 748.03 / 32 is about 23.4, so 23. After that it holds 1000 · 95/127, which rounds
// to 748.
TEST_F(Mixer, CentredConstantRampsThenSettles) {
    const float g = 95.0f / 127.0f;
    constant(0, 1000, 2000, g, g);
    const std::vector<int16_t> out = mix(300);
    for (int32_t k = 0; k < 32; ++k) {
        float gain = 0.0f;
        // Adds the step repeatedly instead of multiplying, because the float rounding of a running
        // sum can differ from that of a product and the comparison is exact.
        for (int32_t i = 0; i <= k; ++i) gain += g / 32.0f;
        const int16_t expected = AUD_tosample(gain * 1000.0f);
        ASSERT_EQ(out[2 * k], expected) << k;
        ASSERT_EQ(out[2 * k + 1], expected) << k;
        // Checks against the closed formula too, so that a mistake in the running sum above cannot
        // hide.
        ASSERT_NEAR(out[2 * k], g * 1000.0f * float(k + 1) / 32.0f, 1.0f);
    }
    for (int32_t k = 32; k < 300; ++k) {
        ASSERT_EQ(out[2 * k], 748) << k;
        ASSERT_EQ(out[2 * k + 1], 748) << k;
    }
}

TEST_F(Mixer, OutputTable) {
    struct Case {
        const char* name;
        void (*setup)(MixerFixture&);
        int16_t left, right;  // settled output at frame 100: channel 1, channel 0
    };
    // Half volume gives 1001 · 0.5 = 500.5, which rounds to the even 500. At volume 0.004 a sample
    // of 30000 would still come out as 120, so the expected 0 shows a cut-off and not rounding.
    const Case cases[] = {
        {"full left", [](MixerFixture& f) {
             uint8_t g[4];
             AUD_pangains(0xC000, g);
             f.constant(0, 1000, 400, g[0] / 127.0f, g[1] / 127.0f);
         }, 1000, 0},
        {"full right", [](MixerFixture& f) { f.constant(0, 1000, 400, 1.0f, 0.0f); }, 0, 1000},
        {"two full-scale voices saturate", [](MixerFixture& f) {
             f.constant(0, 32767, 400, 1.0f, 1.0f);
             f.constant(1, 32767, 400, 1.0f, 1.0f);
         }, 32767, 32767},
        {"two negative full-scale voices", [](MixerFixture& f) {
             f.constant(0, -32768, 400, 1.0f, 1.0f);
             f.constant(3, -32768, 400, 1.0f, 1.0f);
         }, -32768, -32768},
        {"one full-scale voice passes untouched", [](MixerFixture& f) { f.constant(0, 31999, 400, 1.0f, 1.0f); },
         31999, 31999},
        {"8-bit 0x40", [](MixerFixture& f) {
             // 8-bit samples are signed and scaled by 256: 0x40 is 64, and 64 · 256 = 16384.
             f.data.push_back(Bytes(400, 0x40));
             f.start(0, AUD_KIND_PCM8, f.data.back(), 400, 1.0f, 1.0f);
         }, 16384, 16384},
        {"volume below 0.005 is silence", [](MixerFixture& f) { f.constant(0, 30000, 400, 1.0f, 1.0f, 0.004f); }, 0, 0},
        {"half volume", [](MixerFixture& f) { f.constant(0, 1001, 400, 1.0f, 1.0f, 0.5f); }, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh mixer, or the voices of the case before would still sound. The
        // first pass tears down what the test framework set up.
        TearDown();
        SetUp();
        c.setup(*this);
        const std::vector<int16_t> out = mix(200);
        EXPECT_EQ(out[200], c.left);
        EXPECT_EQ(out[201], c.right);
        // Starts past the 32-frame ramp, so the level has to be constant from here on.
        for (int32_t k = 40; k < 200; ++k) {
            ASSERT_EQ(out[2 * k], c.left) << k;
            ASSERT_EQ(out[2 * k + 1], c.right) << k;
        }
    }
}

// A sum past full scale saturates in the frames and channels where it is too loud, and nowhere
// else: the other channel keeps its level and the frames after the loud voice ends are untouched.
TEST_F(Mixer, LoudSumsSaturateOnlyWhereTheyOverflow) {
    // Channel 0 sums to 20000 + 25000 = 45000 and clamps; channel 1 sums to 10000 + 12500 = 22500
    // and fits. Voice 1 runs out at frame 2000, while voice 0 outlasts the whole mix.
    constant(0, 20000, 30000, 1.0f, 0.5f);
    constant(1, 25000, 2000, 1.0f, 0.5f);
    const std::vector<int16_t> out = mix(4000);
    for (int32_t k = 100; k < 2000; ++k) {
        ASSERT_EQ(out[2 * k + 1], 32767) << k;
        ASSERT_EQ(out[2 * k], 22500) << k << ": the left sum fits and is not turned down";
    }
    for (int32_t k = 2000; k < 4000; ++k) {
        ASSERT_EQ(out[2 * k + 1], 20000) << k;
        ASSERT_EQ(out[2 * k], 10000) << k;
    }
}

TEST_F(Mixer, StepHalfInterpolatesMidpoints) {
    std::vector<int16_t> samples(200);
    for (int i = 0; i < 200; ++i) samples[i] = static_cast<int16_t>(i * 100);
    data.push_back(audiofixture::pcm16(samples));
    start(0, AUD_KIND_PCM16, data.back(), 200, 1.0f, 1.0f);
    // 0x8000 is half a sample per frame. Frame k reads position k/2 of a ramp that rises by 100
    // per sample, so it gives 50k; odd frames fall between two samples.
    AUD_setstep(AUD_mixvoice(0), 0x8000);
    const std::vector<int16_t> out = mix(100);
    for (int32_t k = 32; k < 100; ++k) ASSERT_EQ(out[2 * k + 1], k * 50) << k;
}

TEST_F(Mixer, ShortBlockRampsOverItsLength) {
    constant(0, 1000, 400, 1.0f, 1.0f);
    // The block is shorter than 32 frames, so the ramp is squeezed into its 10 frames: steps of
    // 100, from 100 in frame 0 to 1000 in frame 9.
    std::vector<int16_t> out = mix(10);
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(out[19], 1000);  // the gain reached its target in frame 9
    // A later change ramps over 32 frames of the next block.
    const float gains[4] = {0.5f, 0.5f, 0, 0};
    AUD_mixsettarget(0, 1.0f, gains);
    out = mix(64);
    // One step of 0.5/32 down from gain 1 is 0.984375, so the first frame gives 984.
    EXPECT_EQ(out[1], AUD_tosample((1.0f + (0.5f - 1.0f) / 32.0f) * 1000.0f));
    EXPECT_EQ(out[2 * 31 + 1], 500);
    EXPECT_EQ(out[2 * 63 + 1], 500);
}

TEST_F(Mixer, EndedVoiceIsReportedOnce) {
    constant(2, 1000, 300, 1.0f, 1.0f);
    mix(256);
    EXPECT_TRUE(ended.empty());
    // 300 samples less the 256 already played leave 44, so frame 43 is the last one heard and
    // frame 44 is silent.
    const std::vector<int16_t> out = mix(256);
    EXPECT_EQ(out[2 * 43 + 1], 1000);
    EXPECT_EQ(out[2 * 44 + 1], 0);
    // The report is looked for only after this further block, so the test does not fix which of
    // the two blocks brings it.
    mix(256);
    EXPECT_EQ(ended, std::vector<int32_t>{2});
    EXPECT_FALSE(AUD_mixvoice(2)->active);
    EXPECT_EQ(AUD_mixvoice(2)->head, nullptr);
    mix(256);
    EXPECT_EQ(ended.size(), 1u);
    // A stopped voice ramps out and is not reported.
    constant(3, 1000, 3000, 1.0f, 1.0f);
    mix(64);
    AUD_mixstop(3);
    // The first fading frame is one step down, 1000 · 31/32 or about 969, and by frame 32 the
    // voice is silent.
    const std::vector<int16_t> fade = mix(64);
    EXPECT_LT(fade[1], 1000);
    EXPECT_GT(fade[1], 900);
    EXPECT_EQ(fade[2 * 32 + 1], 0);
    EXPECT_EQ(ended.size(), 1u);
    // A kind with no source for the variant (160-format speech plays only from a queue) cannot start.
    AudMixStart s{};
    // Points at real sample bytes, so the refusal cannot come from missing data.
    s.source = {AUD_KIND_SPEECH160, 0, data[0].data(), 100, 50, 0, 0, {}};
    s.origin = 1;
    EXPECT_EQ(AUD_mixvoicestart(4, s), -1);
    EXPECT_FALSE(AUD_mixvoice(4)->active);
    // Voice 8 is one past the last, and is refused with a different code from the unsupported kind
    // above.
    EXPECT_EQ(AUD_mixvoicestart(8, s), -8);
}

TEST_F(Mixer, ReverbLinesAndIdle) {
    ASSERT_EQ(AUD_reverbsetup(22050, nullptr), 0);
    ASSERT_EQ(AUD_reverblines(), 4);
    EXPECT_EQ(AUD_reverblinelength(0), 2207);
    EXPECT_EQ(AUD_reverblinelength(1), 1543);
    EXPECT_EQ(AUD_reverblinelength(2), 1087);
    EXPECT_EQ(AUD_reverblinelength(3), 751);
    // The idle count rests at 2000 while there is nothing to reverberate. A block with a send puts
    // it at 1, and each silent block adds one until it stops at 2000 again.
    EXPECT_EQ(AUD_reverbidle(), 2000);
    // One block with a send, then silence: the reverb runs in that block and 1998 more.
    constant(0, 10000, 256, 0.0f, 0.0f);
    AUD_mixsetsend(0, 127);
    std::vector<int16_t> out = mix(256);
    EXPECT_EQ(AUD_reverbidle(), 1);
    bool heard = false;
    for (int16_t s : out) heard = heard || s != 0;
    EXPECT_TRUE(heard);  // the voice itself is at gain 0: this is the reverb
    // Blocks 2 to 1999 are 1998 silent blocks, which take the count from 1 to 1999.
    for (int32_t block = 2; block <= 1999; ++block) mix(256);
    EXPECT_EQ(AUD_reverbidle(), 1999);
    mix(256);
    EXPECT_EQ(AUD_reverbidle(), 2000);
    out = mix(256);
    for (int16_t s : out) ASSERT_EQ(s, 0);
    EXPECT_EQ(AUD_reverbidle(), 2000);
}

TEST_F(Mixer, ReverbDescriptionsAreKeptInBounds) {
    // Line counts 3, 3, 3 in a description that holds 4 records; delays of 0 and -5 ms count as 1 ms.
    const uint8_t description[24] = {0x46, 0x58, 0, 0, 3, 3, 3, 100, 0, 0, 64, 10, 0xFF, 0xFB, 64, 10,
                                     0, 10, 64, 10, 0, 20, 64, 10};
    // Nine lines are asked for, but 24 bytes less the 8-byte head hold four 4-byte records, so
    // four lines result. The delay is the first two bytes of a record, high byte first: 0xFF, 0xFB
    // is -5.
    ASSERT_EQ(AUD_reverbsetup(22050, description), 0);
    ASSERT_EQ(AUD_reverblines(), 4);
    EXPECT_EQ(AUD_reverblinelength(0), 23);  // 22 → the next prime
    EXPECT_EQ(AUD_reverblinelength(1), 23);
    EXPECT_EQ(AUD_reverblinelength(2), 223);  // 220 → 223
    EXPECT_EQ(AUD_reverblinelength(3), 443);  // 441 → 443
    // A line too long for the heap fails the set-up and leaves no reverb.
    const uint8_t huge[24] = {0x46, 0x58, 0, 0, 1, 0, 0, 250, 0x7F, 0xFF, 64, 0};
    // 0x7FFF is 32767 ms, about 1.4 million samples at 44100 Hz, against a heap of 2 MiB. The
    // failure also drops the reverb set up above.
    EXPECT_EQ(AUD_reverbsetup(44100, huge), -1);
    EXPECT_EQ(AUD_reverblines(), 0);
}

// Lines in stage 1 only: every output channel takes stage 1's buffer.
TEST_F(Mixer, ReverbWithOneSideStage) {
    // The single line has a delay of 1 ms, about 22 frames, so its sound returns well inside the
    // one block mixed below.
    const uint8_t description[24] = {0x46, 0x58, 0, 0, 0, 1, 0, 250, 0, 1, 64, 0};
    ASSERT_EQ(AUD_reverbsetup(22050, description), 0);
    constant(0, 10000, 2000, 0.0f, 0.0f);
    AUD_mixsetsend(0, 127);
    const std::vector<int16_t> out = mix(256);
    bool heard = false;
    for (int32_t k = 0; k < 256; ++k) {
        ASSERT_EQ(out[2 * k], out[2 * k + 1]) << k;
        heard = heard || out[2 * k] != 0;
    }
    EXPECT_TRUE(heard);
}

// Renders three seconds of 32 voices and reports through vector whether vector kernels were in
// use. The heap memory is local, so the mixer has to be freed before returning.
std::vector<int16_t> mixvoiceset(bool nosse, bool* vector) {
    std::vector<uint64_t> memory(1 << 18);
    AUD_heapinit(memory.data(), static_cast<int32_t>(memory.size() * 8));
    // Has to come before AUD_mixsetup, as the kernel choice is read back straight after it.
    CPU_forcenosse(nosse);
    EXPECT_EQ(AUD_mixsetup(22050, 32, 2, 1, nullptr), 0);
    *vector = AUD_kernelsvector();
    AUD_buildpantable();
    const audiofixture::VoiceSet set = audiofixture::startvoices(22050);
    std::vector<int16_t> out(2 * 22050 * 3);
    for (int32_t second = 0; second < 3; ++second) {
        for (int32_t v = 0; v < 32; v += 7) {  // some changes on the way
            const float gains[4] = {0.2f * float(second), 0.7f, 0, 0};
            AUD_mixsettarget(v, 0.9f, gains);
            // The step grows each second but stays below 0x10000: the largest is 0xF000 + 2800.
            AUD_setstep(AUD_mixvoice(v), 0x9000 + 0x3000 * second + v * 100);
        }
        int16_t* first[1] = {out.data() + 2 * 22050 * second};
        // Splits each second unevenly, 22050 + 0, 22043 + 7 and 22036 + 14 frames, so odd lengths
        // and an empty mix are covered too.
        AUD_mix(22050 - 7 * second, first);
        int16_t* rest[1] = {first[0] + 2 * (22050 - 7 * second)};
        AUD_mix(7 * second, rest);
    }
    AUD_reverbfree();
    AUD_mixfree();
    CPU_forcenosse(false);
    return out;
}

TEST(MixerKernels, PlainAndSseGiveTheSameBytes) {
    AUD_enginereset();
    AudConfig config{};
    AUD_getconfig(&config);
    // Both flags start opposite to the expected result, so a flag that is never written fails the
    // test.
    bool plainvector = true, ssevector = false;
    const std::vector<int16_t> plain = mixvoiceset(true, &plainvector);
    const std::vector<int16_t> sse = mixvoiceset(false, &ssevector);
    EXPECT_FALSE(plainvector);
    CPU_detect();
    if (!CPU_info().sse) GTEST_SKIP() << "no SSE on this processor";
    EXPECT_TRUE(ssevector);
    // 64 bits are needed: 132300 samples near full scale add up to more than 32 bits hold. The
    // mean also makes sure that two silent outputs cannot pass as equal.
    int64_t energy = 0;
    for (int16_t s : plain) energy += std::abs(s);
    EXPECT_GT(energy / int64_t(plain.size()), 500);  // the fixture is loud enough to matter
    ASSERT_EQ(plain.size(), sse.size());
    EXPECT_EQ(std::memcmp(plain.data(), sse.data(), plain.size() * 2), 0);
    AUD_enginereset();
}

}  // namespace
