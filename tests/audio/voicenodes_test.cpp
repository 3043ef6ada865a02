/*
 * Builds a voice out of nodes and checks the samples it delivers. A test adds a source that
 * decodes PCM, ADPCM or speech from memory, from a looped sample or from a queue, and may put a
 * resampler, a low-pass or a time stretch in front of it; pulling from the voice's head then draws
 * samples through the chain. A pull answers the requested length while there is anything to
 * deliver, 0 when a queue is starved and -1 once the source has ended. The inputs are mostly
 * ramps, so an output value tells which input sample it came from. The heap must be set up before
 * a node is added, and the nodes are freed before another source is tried.
 */
#include "audio/voicenodes.h"

#include "audio/audioheap.h"
#include "audio/mixkernels.h"
#include "audiofixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using audiofixture::Bytes;

struct NodeFixture : ::testing::Test {
    // 1 << 17 elements of 8 bytes, 1 MiB, aligned for the heap. The nodes live in it, so TearDown
    // frees them before it is destroyed.
    std::vector<uint64_t> memory = std::vector<uint64_t>(1 << 17);
    std::vector<float> scratch = std::vector<float>(AUD_SCRATCHFLOATS);
    AudMixVoice voice{};

    void SetUp() override {
        AUD_heapinit(memory.data(), static_cast<int32_t>(memory.size() * 8));
        // Selects the vector kernels again for each test, because the ADPCM test switches between
        // both sets.
        AUD_kernelsetup(true);
    }
    void TearDown() override { AUD_nodefreeall(&voice); }

    // data.size() is in bytes while count and the loop points are in samples. loopend is the last
    // sample of the loop, not the one after it.
    void source(int32_t kind, int32_t variant, const Bytes& data, int32_t count, int32_t loopstart = 0,
                int32_t loopend = 0) {
        AudSourceArgs args{kind, variant, data.data(), static_cast<int32_t>(data.size()), count, loopstart, loopend, {}};
        ASSERT_EQ(AUD_sourceadd(&voice, args), 0);
    }
    void queuesource(int32_t kind, audiofixture::Queue& queue) {
        AudSourceArgs args{kind, AUD_SOURCE_QUEUE, nullptr, 0, 0, 0, 0, queue.ref()};
        ASSERT_EQ(AUD_sourceadd(&voice, args), 0);
    }
    // Pulls n samples: the answer and the samples.
    int32_t pull(int32_t n, std::vector<float>& out) {
        // The buffer is filled with a value that no test expects, so a sample the pull failed to
        // write cannot pass for a zero or for one left from an earlier pull.
        out.assign(static_cast<size_t>(n), -12345.0f);
        return AUD_nodepull(&voice, n, scratch.data(), out.data());
    }
};

// Sample i holds i × stepvalue. The largest ramp here, 4000 samples at step 8, ends at 31992 and
// so still fits 16 bits.
Bytes ramp16(int32_t n, int32_t stepvalue = 1) {
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(i * stepvalue);
    return audiofixture::pcm16(s);
}

using VoiceNodes = NodeFixture;

TEST_F(VoiceNodes, PcmFromMemoryEndsWithZeroFilledPull) {
    const Bytes data = ramp16(300);
    source(AUD_KIND_PCM16, AUD_SOURCE_MEMORY, data, 300);
    std::vector<float> out;
    EXPECT_EQ(pull(256, out), 256);
    EXPECT_EQ(out[255], 255.0f);
    EXPECT_EQ(pull(256, out), 256);
    EXPECT_EQ(out[0], 256.0f);
    // The second pull starts at sample 256, so its index 43 is sample 299, the last one.
    EXPECT_EQ(out[43], 299.0f);
    for (int k = 44; k < 256; ++k) ASSERT_EQ(out[k], 0.0f) << k;
    EXPECT_EQ(pull(256, out), -1);
}

TEST_F(VoiceNodes, LoopedPcmAndLoopPointsOutsideTheSample) {
    struct Case {
        int32_t kind, loopstart, loopend;
        bool loops;
    };
    // With 300 samples the last valid loop end is 299, so 0..299 loops while 100..300 does not.
    // The other two have an end before the start and a negative start. Bad points drop the loop
    // but the sample still plays.
    const Case cases[] = {
        {AUD_KIND_PCM16, 100, 199, true},  {AUD_KIND_PCM8, 100, 199, true}, {AUD_KIND_PCM16, 0, 299, true},
        {AUD_KIND_PCM16, 100, 300, false}, {AUD_KIND_PCM16, 150, 149, false}, {AUD_KIND_PCM16, -1, 10, false},
    };
    Bytes bytes8(300);
    // Keeping the bytes below 0x80 leaves the 8-bit samples positive, so the expected value is
    // just the byte × 256.
    for (int i = 0; i < 300; ++i) bytes8[i] = static_cast<uint8_t>(i & 0x7F);
    const Bytes bytes16 = ramp16(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.loopstart << ".." << c.loopend);
        AUD_nodefreeall(&voice);
        const bool wide = c.kind == AUD_KIND_PCM16;
        source(c.kind, AUD_SOURCE_LOOPED, wide ? bytes16 : bytes8, 300, c.loopstart, c.loopend);
        std::vector<float> out;
        std::vector<float> all;
        for (int i = 0; i < 4; ++i) {
            const int32_t got = pull(250, out);
            if (got < 0) break;
            all.insert(all.end(), out.begin(), out.end());
        }
        const auto expected = [&](int32_t i) { return wide ? float(i) : float(i & 0x7F) * 256.0f; };
        if (c.loops) {
            ASSERT_EQ(all.size(), 1000u);
            const int32_t length = c.loopend - c.loopstart + 1;
            for (int32_t k = 0; k < 1000; ++k) {
                // For the loop 100..199, k = 199 is the end itself, k = 200 gives 100 + 0 % 100 =
                // 100 and k = 300 is back at 100 again.
                const int32_t i = k <= c.loopend ? k : c.loopstart + (k - c.loopend - 1) % length;
                ASSERT_EQ(all[k], expected(i)) << k;
            }
        } else {
            // Two pulls of 250 cover the 300 samples and the third answers -1, so 500 values are
            // collected, the last 200 of them zeros.
            ASSERT_EQ(all.size(), 500u);  // played once, then ended
            EXPECT_EQ(all[299], expected(299));
            EXPECT_EQ(all[300], 0.0f);
        }
    }
}

TEST_F(VoiceNodes, EightBitAndUnknownKinds) {
    const Bytes data = {0x40, 0x80, 0xFF, 0x7F};
    for (int32_t kind : {int32_t{AUD_KIND_PCM8}, 3, 200}) {
        AUD_nodefreeall(&voice);
        source(kind, AUD_SOURCE_MEMORY, data, 4);
        std::vector<float> out;
        ASSERT_EQ(pull(4, out), 4);
        // Signed bytes scaled by 256: 0x40 is 64 × 256 = 16384, 0x80 is -128 × 256 and 0xFF is -1
        // × 256. The kinds 3 and 200 must decode in the same way.
        EXPECT_EQ(out, (std::vector<float>{16384.0f, -32768.0f, -256.0f, 32512.0f})) << kind;
    }
    // Kind 7 plays as 16-bit.
    AUD_nodefreeall(&voice);
    source(7, AUD_SOURCE_MEMORY, data, 2);
    std::vector<float> out;
    ASSERT_EQ(pull(2, out), 2);
    // The bytes 40 80 form 0x8040, which is -32704 as a signed 16-bit value; the four bytes are
    // two samples.
    EXPECT_EQ(out[0], float(int16_t(0x8040)));
}

// Speech plays from memory (the 432 format only) and from a queue, never looped; a queue source needs
// the queue's operations.
TEST_F(VoiceNodes, SpeechSourcesByVariant) {
    const Bytes data(100);
    const struct {
        int32_t kind, variant, result;
    } rows[] = {{AUD_KIND_SPEECH432, 0, 0},  {AUD_KIND_SPEECH432, 1, -1}, {AUD_KIND_SPEECH432, 2, -1},
                {AUD_KIND_SPEECH160, 0, -1}, {AUD_KIND_SPEECH160, 1, -1}, {AUD_KIND_SPEECH160, 2, -1}};
    for (const auto& row : rows) {
        // The empty last member is a queue without operations, so a queue source is refused
        // whatever its kind.
        AudSourceArgs args{row.kind, row.variant, data.data(), 100, 50, 0, 0, {}};
        EXPECT_EQ(AUD_sourceadd(&voice, args), row.result) << row.kind << " " << row.variant;
        AUD_nodefreeall(&voice);
    }
}

TEST_F(VoiceNodes, CountBeyondTheDataIsCut) {
    const Bytes data = ramp16(5);
    // Ten bytes hold five samples, so the source must stop there and not read on towards the count
    // of 1000.
    source(AUD_KIND_PCM16, AUD_SOURCE_MEMORY, data, 1000);
    std::vector<float> out;
    EXPECT_EQ(pull(8, out), 8);
    EXPECT_EQ(out[4], 4.0f);
    EXPECT_EQ(out[5], 0.0f);
    EXPECT_EQ(pull(8, out), -1);
}

TEST_F(VoiceNodes, AdpcmBlocks) {
    struct Case {
        uint8_t head, byte1;
        float first, second;
    };
    // The head byte holds the predictor in its high nibble and the shift in its low one; the high
    // nibble of a data byte comes first. 0x12 with 0x70: 7 × 4096 >> 2 = 7168, then the zero
    // nibble leaves 0.9375 × 7168. 0x3D reads its shift 13 as 12, so -8 × 4096 >> 12 is -8; a true
    // shift by 13 would give -4.
    const Case cases[] = {
        {0x12, 0x70, 7168.0f, 0.9375f * 7168.0f},
        {0x00, 0x7F, 28672.0f, -4096.0f},
        {0x2C, 0x10, 1.0f, 1.796875f},
        {0xFF, 0x70, 7.0f, 1.53125f * 7.0f},  // predictor 15 and shift 15 read as 3 and 12
        {0x3D, 0x80, -8.0f, 1.53125f * -8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.head));
        // The plain and the vector kernels must give the same results, so each block is decoded
        // with both.
        for (bool vector : {false, true}) {
            AUD_kernelsetup(vector);
            AUD_nodefreeall(&voice);
            // A block is one head byte and 14 data bytes with two samples each, 28 in all.
            Bytes block(15, 0);
            block[0] = c.head;
            block[1] = c.byte1;
            source(AUD_KIND_ADPCM, AUD_SOURCE_MEMORY, block, 28);
            std::vector<float> out;
            ASSERT_EQ(pull(28, out), 28);
            EXPECT_EQ(out[0], c.first);
            EXPECT_FLOAT_EQ(out[1], c.second);
        }
    }
}

TEST_F(VoiceNodes, AdpcmFromMemoryAndLooped) {
    const Bytes data = audiofixture::adpcm(10, 3);
    source(AUD_KIND_ADPCM, AUD_SOURCE_MEMORY, data, 280);
    std::vector<float> whole;
    ASSERT_EQ(pull(280, whole), 280);
    // The same samples in odd pulls; then the end.
    AUD_nodefreeall(&voice);
    source(AUD_KIND_ADPCM, AUD_SOURCE_MEMORY, data, 270);
    std::vector<float> pieces, out;
    // The pulls end at 1, 28, 58, 158, 258 and 280, on and between the 28-sample block borders.
    // The count of 270 cuts the last block, so the final pull delivers 12 samples and 10 zeros.
    for (int32_t n : {1, 27, 30, 100, 100, 22}) {
        ASSERT_EQ(pull(n, out), n);
        pieces.insert(pieces.end(), out.begin(), out.end());
    }
    for (int32_t k = 0; k < 270; ++k) ASSERT_EQ(pieces[k], whole[k]) << k;
    for (int32_t k = 270; k < 280; ++k) ASSERT_EQ(pieces[k], 0.0f) << k;
    EXPECT_EQ(pull(4, out), -1);

    // Looped 40..150: the history saved at the loop block makes each repeat equal the first pass.
    AUD_nodefreeall(&voice);
    source(AUD_KIND_ADPCM, AUD_SOURCE_LOOPED, data, 280, 40, 150);
    std::vector<float> looped;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(pull(97, out), 97);
        looped.insert(looped.end(), out.begin(), out.end());
    }
    for (int32_t k = 0; k < 485; ++k) {
        // The loop 40..150 is 111 samples long, so k = 151 and k = 262 are both sample 40. That
        // sample lies 12 into the second block, so a repeat decodes from that block's start with
        // the saved history and skips 12.
        const int32_t i = k <= 150 ? k : 40 + (k - 151) % 111;
        ASSERT_EQ(looped[k], whole[i]) << k;
    }
    // A loop end past the data plays unlooped.
    AUD_nodefreeall(&voice);
    source(AUD_KIND_ADPCM, AUD_SOURCE_LOOPED, data, 280, 40, 280);
    ASSERT_EQ(pull(280, out), 280);
    EXPECT_EQ(pull(1, out), -1);
}

TEST_F(VoiceNodes, PcmFromQueue) {
    audiofixture::Queue queue;
    queue.add(ramp16(100), 100);
    queue.add(ramp16(100, 2), 100);
    queue.add(ramp16(10), 400);  // a count beyond the block's bytes is cut
    queuesource(AUD_KIND_PCM16, queue);
    std::vector<float> out;
    EXPECT_EQ(pull(150, out), 150);
    EXPECT_EQ(out[99], 99.0f);
    EXPECT_EQ(out[100], 0.0f);
    // The pull crosses into the second block at index 100; index 149 is its sample 49, at step 2
    // worth 98.
    EXPECT_EQ(out[149], 98.0f);
    // Played samples are reported at the start of the following pull, so the count is one pull
    // behind: 0 here, then 150, then 150 + 60 = 210.
    EXPECT_EQ(queue.reported, 0);
    EXPECT_EQ(pull(100, out), 100);  // 50 + 10 delivered, the rest zero
    EXPECT_EQ(queue.reported, 150);
    EXPECT_EQ(out[59], 9.0f);
    EXPECT_EQ(out[60], 0.0f);
    EXPECT_EQ(pull(100, out), 0);  // starved
    EXPECT_EQ(queue.reported, 210);
    queue.add(ramp16(20), 20);
    // A starved source has not ended: the next block added plays from its first sample.
    EXPECT_EQ(pull(10, out), 10);
    EXPECT_EQ(out[9], 9.0f);
}

TEST_F(VoiceNodes, AdpcmFromQueueStartsEachBlockFromItsHistory) {
    audiofixture::Queue queue;
    // A queue block starts with two 16-bit history values, low byte first: 0x03E8 is 1000 and
    // 0x01F4 is 500. The 15-byte groups follow.
    Bytes block = {0xE8, 0x03, 0xF4, 0x01};  // h1 = 1000, h2 = 500
    Bytes groups(30, 0);
    groups[0] = 0x2C;  // predictor 2, shift 12
    groups[15] = 0x10;
    block.insert(block.end(), groups.begin(), groups.end());
    queue.add(block, 40);
    queue.add(block, 30);
    queuesource(AUD_KIND_ADPCM, queue);
    std::vector<float> out;
    ASSERT_EQ(pull(70, out), 70);
    const float first = 1.796875f * 1000.0f + -0.8125f * 500.0f;
    EXPECT_EQ(out[0], first);
    // The count of 40 stops 12 samples into the second group. The next block must then start from
    // its own history values, not from the last decoded samples, and so give the same first
    // output, 1390.625.
    EXPECT_EQ(out[40], first);
    EXPECT_EQ(out[28], 0.9375f * out[27]);  // the second group, predictor 1, continues the history
    EXPECT_EQ(pull(5, out), 0);
    EXPECT_EQ(queue.reported, 70);
}

TEST_F(VoiceNodes, ResamplerSteps) {
    const Bytes data = ramp16(4000, 8);
    source(AUD_KIND_PCM16, AUD_SOURCE_MEMORY, data, 4000);
    // Steps are 16.16 fixed point, so 0x8000 advances half an input sample per output. Output k
    // lies at input k / 2, worth 8 × k / 2 = 4k.
    ASSERT_EQ(AUD_setstep(&voice, 0x8000), 0);
    ASSERT_NE(voice.resampler, nullptr);
    EXPECT_EQ(voice.head, voice.resampler);
    std::vector<float> out, joined;
    for (int32_t n : {3, 5, 7, 1}) {
        ASSERT_EQ(pull(n, out), n);
        joined.insert(joined.end(), out.begin(), out.end());
    }
    for (int32_t k = 0; k < 16; ++k) ASSERT_EQ(joined[k], float(4 * k)) << k;  // midpoints between inputs
    // Crossing 1.0 starts afresh at the next unread input: the last output (7.5) took inputs 7 and 8.
    AUD_setstep(&voice, 0x20000);
    ASSERT_EQ(pull(4, out), 4);
    // Inputs 9, 11, 13 and 15, each × 8. The next position is then 17, from which the step of 3.0
    // below goes on with 17 and 20.
    EXPECT_EQ(out, (std::vector<float>{72.0f, 88.0f, 104.0f, 120.0f}));
    // 2.0 to 3.0 keeps the position.
    AUD_setstep(&voice, 0x30000);
    ASSERT_EQ(pull(2, out), 2);
    EXPECT_EQ(out, (std::vector<float>{136.0f, 160.0f}));
    // Above 8.0 runs at 8.0.
    AUD_setstep(&voice, 0x123456);
    ASSERT_EQ(pull(3, out), 3);
    // 0x123456 is about 18.2 and is held at 8.0: from position 23 the outputs are inputs 23, 31
    // and 39.
    EXPECT_EQ(out, (std::vector<float>{184.0f, 248.0f, 312.0f}));
    // Exactly 1.0 removes the node; the voice plays its samples directly.
    AUD_setstep(&voice, 0x10000);
    EXPECT_EQ(voice.resampler, nullptr);
    EXPECT_EQ(voice.head, voice.source);
    ASSERT_EQ(pull(2, out), 2);
    // Which input comes next after the removal is left open; the check is that neighbours are one
    // input, 8, apart.
    EXPECT_EQ(out[1] - out[0], 8.0f);
}

TEST_F(VoiceNodes, ResamplerStepZeroCreepsFromTheFirstSample) {
    const Bytes data = ramp16(10, 100);
    source(AUD_KIND_PCM16, AUD_SOURCE_MEMORY, data, 10);
    AUD_setstep(&voice, 0);
    std::vector<float> out;
    ASSERT_EQ(pull(256, out), 256);
    EXPECT_EQ(out[0], 0.0f);
    // A step of 0 is raised to the smallest one, 1/65536. After 255 steps on a ramp of 100 per
    // sample the output is about 0.39.
    EXPECT_NEAR(out[255], 255.0f * 100.0f / 65536.0f, 1e-3);
    AUD_setstep(&voice, -5);  // the same smallest step: the position runs on
    ASSERT_EQ(pull(4, out), 4);
    EXPECT_NEAR(out[0], 256.0f * 100.0f / 65536.0f, 1e-3);
}

TEST_F(VoiceNodes, ResamplerEndsWithItsSource) {
    const Bytes data = ramp16(100);
    source(AUD_KIND_PCM16, AUD_SOURCE_MEMORY, data, 100);
    AUD_setstep(&voice, 0x18000);
    std::vector<float> out;
    int32_t pulls = 0;
    while (pull(16, out) > 0) ASSERT_LT(++pulls, 20);
    // Four pulls of 16 give 64 outputs, a fifth holds the few that remain and the sixth finds the
    // end. The assertion in the loop stops a source that never ends.
    EXPECT_EQ(pulls, 5);  // 100 inputs at 1.5 per output: about 67 outputs
}

TEST_F(VoiceNodes, LowPass) {
    Bytes data = ramp16(8, 0);
    for (int i = 0; i < 8; ++i) {  // a step to 1000
        data[2 * i] = 0xE8;
        data[2 * i + 1] = 0x03;
    }
    source(AUD_KIND_PCM16, AUD_SOURCE_MEMORY, data, 8);
    ASSERT_EQ(AUD_setlowpass(&voice, 0.5f), 0);
    EXPECT_EQ(voice.head, voice.lowpass);
    AUD_setstep(&voice, 0x8000);  // the resampler goes behind the low-pass
    // The low-pass stays at the head whatever the order of the calls, so it filters the resampled
    // signal. Removing the resampler must link it to the source again.
    EXPECT_EQ(voice.head->next, voice.resampler);
    AUD_setstep(&voice, 0x10000);
    std::vector<float> out;
    ASSERT_EQ(pull(3, out), 3);
    // Each output moves half of the way from the previous output to the input, starting from 0:
    // 500, 750, 875.
    EXPECT_EQ(out, (std::vector<float>{500.0f, 750.0f, 875.0f}));
    // A coefficient of 1.0 would pass the input unchanged, so the node is removed, as the
    // resampler is at step 1.0.
    AUD_setlowpass(&voice, 1.0f);
    EXPECT_EQ(voice.lowpass, nullptr);
    EXPECT_EQ(voice.head, voice.source);
}

TEST_F(VoiceNodes, TimeScaleLimits) {
    const Bytes table = audiofixture::stretchtable(16, 1000, Bytes(10, 8));
    ASSERT_EQ(AUD_stretchadd(&voice, table.data(), static_cast<int32_t>(table.size())), 0);
    struct Case {
        int32_t t;
        float ratio;
    };
    // 4096 stands for 1.0, so 6144 is 1.5. 1000 (about 0.24) and -4 are raised to 0.5, and 20000
    // (about 4.9) is lowered to 2.0.
    for (const Case& c : {Case{1000, 0.5f}, Case{20000, 2.0f}, Case{4096, 1.0f}, Case{6144, 1.5f}, Case{-4, 0.5f}}) {
        AUD_settimescale(voice.stretch, c.t);
        EXPECT_EQ(AUD_timescale(voice.stretch), c.ratio) << c.t;
    }
}

// Stretch over a ramp input (sample i = i): with lag bytes of S / 2 each segment skips or repeats
// exactly S samples, so the output follows the ratio segment by segment.
TEST_F(VoiceNodes, TimeStretch) {
    struct Case {
        int32_t timescale;
        int32_t inputper64;  // input samples per 64 output samples
    };
    const int32_t S = 32;
    const Bytes data = ramp16(8000);
    // The table is given S / 2 = 16 and lag bytes of the same value, so a skip or repeat is 32
    // samples and lands on a segment border.
    const Bytes table = audiofixture::stretchtable(S / 2, 4000, Bytes(200, S / 2));
    for (const Case& c : {Case{4096, 64}, Case{8192, 128}, Case{2048, 32}}) {
        SCOPED_TRACE(c.timescale);
        AUD_nodefreeall(&voice);
        source(AUD_KIND_PCM16, AUD_SOURCE_MEMORY, data, 8000);
        ASSERT_EQ(AUD_stretchadd(&voice, table.data(), static_cast<int32_t>(table.size())), 0);
        AUD_settimescale(voice.stretch, c.timescale);
        std::vector<float> out, all;
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(pull(100, out), 100);
            all.insert(all.end(), out.begin(), out.end());
        }
        // Every 64 outputs the position in the input is exact: at 8192, a ratio of 2, output 64 is
        // input 128 and output 128 is input 256. Between these points a segment may be blending,
        // so those values are not checked.
        for (int32_t j = 0; j < 12; ++j) ASSERT_EQ(all[64 * j], float(j * c.inputper64)) << j;
        if (c.timescale == 4096) {
            for (int32_t k = 0; k < 800; ++k) ASSERT_EQ(all[k], float(k));
        }
    }
}

// Stretch data is used only as far as it goes: S = 0, a header cut short, or the lag bytes running
// out all leave plain samples.
TEST_F(VoiceNodes, StretchDataUsedOnlyAsFarAsItGoes) {
    const Bytes data = ramp16(3000);
    struct Case {
        const char* name;
        Bytes table;
        int32_t plainfrom;  // output index from which samples pass through unchanged
        int32_t offset;     // input - output there
    };
    // At ratio 2 a segment turns 64 inputs into 32 outputs. Three lag bytes last for 96 outputs,
    // by which time 96 inputs have been skipped; a table that covers 64 inputs lasts for one
    // segment, hence 32 and 32.
    const Case cases[] = {
        {"S 0", audiofixture::stretchtable(0, 1000, Bytes(10, 8)), 0, 0},
        {"header only", Bytes{0, 16, 0, 0}, 0, 0},
        {"3 lag bytes", audiofixture::stretchtable(16, 1000, Bytes(3, 16)), 96, 96},
        {"covers 64", audiofixture::stretchtable(16, 64, Bytes(100, 16)), 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AUD_nodefreeall(&voice);
        source(AUD_KIND_PCM16, AUD_SOURCE_MEMORY, data, 3000);
        ASSERT_EQ(AUD_stretchadd(&voice, c.table.data(), static_cast<int32_t>(c.table.size())), 0);
        // A ratio of 2 asks for skipping all the way, so any plain stretch in the output comes
        // from the table's limits and not from the ratio.
        AUD_settimescale(voice.stretch, 8192);
        std::vector<float> out;
        ASSERT_EQ(pull(1000, out), 1000);
        for (int32_t k = c.plainfrom; k < 1000; ++k) ASSERT_EQ(out[k], float(k + c.offset)) << k;
    }
}

}  // namespace
