// The speech decoders: the bit reader, the 432 format's header, pulse codes and frames, its sources,
// and the 160 format's pulses, noise and glides.
#include "audio/speech.h"

#include "audio/audioheap.h"
#include "audio/voicenodes.h"
#include "audiofixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An LSB-first bit writer.
struct Bits {
    Bytes bytes;
    // Total bits written so far, which is also the write position: count % 8 is the next bit's
    // place within the last byte.
    int32_t count = 0;
    // Writes the low n bits of v, lowest first, the order in which AUD_bitsread gathers them
    // again. Returning the writer lets a test chain the fields in stream order.
    Bits& put(uint32_t v, int32_t n) {
        for (int32_t i = 0; i < n; ++i) bit((v >> i) & 1);
        return *this;
    }
    // Bits in the order they are read, e.g. "1100".
    Bits& code(const std::string& s) {
        for (char c : s) bit(c == '1');
        return *this;
    }
    // b must be 0 or 1, since a larger value would spill into bits that later calls fill.
    void bit(uint32_t b) {
        // A zero byte is added only when the last one is full, so back() exists before the first
        // OR and the unused high bits of the final byte stay 0.
        if (count % 8 == 0) bytes.push_back(0);
        bytes.back() |= static_cast<uint8_t>(b << (count % 8));
        ++count;
    }
};

TEST(SpeechBits, ReadsLsbFirstAndZerosPastTheEnd) {
    const Bytes data = {0xB5, 0x0F};
    AudBitReader r;
    AUD_bitsbegin(&r, data.data(), 2);
    // 0xB5 is 10110101, so the lowest three bits 101 give 5 and 10110 stays behind for the next
    // read.
    EXPECT_EQ(AUD_bitsread(&r, 3), 0x5u);
    EXPECT_EQ(AUD_bitsread(&r, 8), 0xF6u);  // 10110 from the first byte, then 111 from the second
    EXPECT_TRUE(AUD_bitsleft(&r));
    EXPECT_EQ(AUD_bitsread(&r, 5), 0x1u);
    EXPECT_FALSE(AUD_bitsleft(&r));
    // The reads took 3 + 8 + 5 = 16 bits, all of the data. Further reads must go on giving zeros,
    // however often they are repeated.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(AUD_bitsread(&r, 8), 0u);
}

TEST(SpeechHeader, ZeroHeaderGivesThreshold32AndGains8x104) {
    const Bytes zeros(4, 0);
    AudSpeechState s;
    AUD_speechheader(zeros.data(), 4, &s);
    EXPECT_EQ(s.threshold, 32);
    // The tolerance grows with the gain, because the powers of 1.04 take the table from 8 up to
    // about 95.
    for (int i = 0; i < 64; ++i) EXPECT_NEAR(s.gains[i], 8.0 * std::pow(1.04, i), 1e-4 * s.gains[i]) << i;
    // t = 5, g = 3, a = 20.
    Bits b;
    // One flag bit and fields of 4, 4 and 6 bits make the 15-bit header. The expected values
    // follow from them: threshold 32 - 5 = 27, first gain 8 × (3 + 1) = 32, ratio 1.04 + 20 ×
    // 0.001 = 1.06.
    b.put(1, 1).put(5, 4).put(3, 4).put(20, 6);
    AUD_speechheader(b.bytes.data(), static_cast<int32_t>(b.bytes.size()), &s);
    EXPECT_EQ(s.threshold, 27);
    EXPECT_FLOAT_EQ(s.gains[0], 32.0f);
    EXPECT_NEAR(s.gains[2], 32.0 * 1.06 * 1.06, 1e-3);
}

TEST(SpeechTable, MirrorsAroundTheMiddle) {
    EXPECT_EQ(AUD_speechtable[0], 0.0f);
    EXPECT_EQ(AUD_speechtable[32], 0.0f);
    // Indices i and 64 - i are a pair of opposite sign, so 0 and 32 are the places where the table
    // holds 0.
    for (int i = 1; i < 32; ++i) EXPECT_EQ(AUD_speechtable[64 - i], -AUD_speechtable[i]) << i;
}

// The literals are split into prefix, unary count or run length, and sign. 11111110 110 1 is an
// escape: 7 plus two ones is 9, and the last 1 makes it positive. 11111111 101000 is a zero run:
// the six bits, lowest first, are 5, and 5 + 7 = 12. The next state is 1 after a magnitude of 2 or
// more and 0 after 0, ±1 or a run.
TEST(SpeechPulses, PrefixCodesOfBothStates) {
    const struct {
        int32_t state;
        const char* bits;
        int32_t value, next, zeros;
    } rows[] = {
        {0, "00", 0, 0, 0},           {0, "10", 1, 0, 0},          {0, "01", -1, 0, 0},
        {0, "1100", -2, 1, 0},        {0, "1101", 2, 1, 0},        {0, "11101", 3, 1, 0},
        {0, "11111100", -6, 1, 0},    {0, "11111101", 6, 1, 0},    {0, "11111110" "110" "1", 9, 1, 0},
        {0, "11111110" "0" "0", -7, 1, 0}, {0, "11111111" "101000", 0, 0, 5 + 7},
        {1, "00", 0, 0, 0},           {1, "010", -1, 0, 0},        {1, "011", 1, 0, 0},
        {1, "100", -2, 1, 0},         {1, "101", 2, 1, 0},         {1, "1101", 3, 1, 0},
        {1, "1111101", 6, 1, 0},      {1, "1111110" "10" "1", 8, 1, 0},
        {1, "1111111" "000000", 0, 0, 7},
    };
    for (const auto& row : rows) {
        Bits b;
        b.code(row.bits).code("10110");  // what follows must stay unread
        AudBitReader r;
        AUD_bitsbegin(&r, b.bytes.data(), static_cast<int32_t>(b.bytes.size()));
        // zeros starts at -1 so that a row expecting 0 also proves that the call writes it when
        // the code is no run.
        int32_t state = row.state, zeros = -1;
        EXPECT_EQ(AUD_speechpulse(&r, &state, &zeros), row.value) << row.bits;
        EXPECT_EQ(state, row.next) << row.bits;
        EXPECT_EQ(zeros, row.zeros) << row.bits;
        // The marker 10110 read lowest bit first is 1 + 4 + 8 = 13. A pulse that took one bit too
        // many or too few would shift it.
        EXPECT_EQ(AUD_bitsread(&r, 5), 0x0Du) << row.bits;
    }
    // An escape over ones to the data's end stops.
    const Bytes ones(64, 0xFF);
    AudBitReader r;
    AUD_bitsbegin(&r, ones.data(), 64);
    int32_t state = 1, zeros = 0;
    EXPECT_EQ(AUD_speechpulse(&r, &state, &zeros), 0);  // 1111111: a zero run
    // After the seven ones of the prefix the next six ones read as 63, the longest run a single
    // code can give: 70 zeros.
    EXPECT_EQ(zeros, 63 + 7);
    state = 0;
    // Overwriting the accumulator puts a chosen code in front of the data still to be read, so the
    // escape is followed by a long row of ones.
    r.acc = 0x7F;  // 1111111 then 0: escape, then the ones
    r.bits = 8;
    const int32_t v = AUD_speechpulse(&r, &state, &zeros);
    // The unary count may add at most 24 to the base of 7. Without such a bound it would run on
    // through hundreds of ones, so the exact value is left open and the range is checked.
    EXPECT_GE(v, 7);
    EXPECT_LE(v, 7 + 24);
}

// A frame's bits: coefficients that pass the excitation through (all 0), then four subframes.
struct Subframe {
    // Raw field values in stream order, 8 + 4 + 6 + 1 + 1 = 20 bits before the pulse codes. As the
    // tests use them, lag 0 reaches 108 samples back, pitch gain 15 means 1.0 and gain 0 picks the
    // first entry of the header's gain table. With z = 1 the samples between the pulses stay zero;
    // with z = 0 they are interpolated and the gain is halved.
    int32_t lag, pitchgain, gain, offset, z;
    std::string pulses;
};
// Taking a reference to an array of four makes the compiler reject a frame with more subframes. r0
// is the index of the first coefficient, so a test can move that one away from zero.
Bits speechframe(const Subframe (&subs)[4], int32_t r0 = 0) {
    Bits b;
    // Twelve coefficient indices come first, four of 6 bits and eight of 5, together 64 bits. The
    // subframes follow without any padding.
    b.put(r0, 6).put(0, 6).put(0, 6).put(0, 6);
    for (int i = 0; i < 8; ++i) b.put(16, 5);
    for (const Subframe& s : subs) b.put(s.lag, 8).put(s.pitchgain, 4).put(s.gain, 6).put(s.offset, 1).put(s.z, 1).code(s.pulses);
    return b;
}

// A subframe is 108 samples with a pulse on every second one, so its codes must fill 54 positions.
// In the run code 000101 reads as 8 + 32 = 40, giving 47 zeros: 1 + 47 + 6 for the first string,
// 47 + 7 for the empty one and 5 + 1 + 1 + 47 for the third. A wrong total would shift all the
// fields after it.
TEST(SpeechFrame, PulsesPitchAndInterpolation) {
    // Subframe 0: +1 at sample 0, then a zero run to the end (47 zeros, 6 more positions of "00").
    const std::string single = "10" "11111111" + std::string("000101") + "000000000000";
    // Subframe 1: nothing new, the pitch predictor repeats subframe 0 at lag 108 with gain 1.
    const std::string none = "11111111" "000101" "00000000000000";
    // Subframe 2: the other grid interpolated around one +2 at sample 10 (offset 0: 5 zeros first).
    const std::string two = "0000000000" "1101" "00" "11111111" "000101";
    // Subframe 3: no pulses.
    const Bits frame = speechframe({{0, 0, 0, 0, 1, single}, {0, 15, 0, 0, 1, none}, {0, 0, 0, 0, 0, two}, {255, 0, 0, 1, 1, none}});
    // The header takes 15 bits: the frame starts at bit 15.
    Bits all;
    // Fifteen zero bits are a valid header and give a first gain of 8, the value the sample checks
    // build on.
    all.put(0, 15);
    // The frame is copied bit by bit because it starts in the middle of a byte, where whole bytes
    // cannot be appended.
    for (int32_t i = 0; i < frame.count; ++i) all.bit((frame.bytes[i / 8] >> (i % 8)) & 1);
    AudSpeechState s;
    AUD_speechheader(all.bytes.data(), static_cast<int32_t>(all.bytes.size()), &s);
    AUD_speechframe(&s);
    EXPECT_EQ(s.left, 432);
    // Pulse +1 times gain 8. With all coefficients at 0 the synthesis filter leaves the excitation
    // unchanged, so the frame shows the pulses themselves.
    EXPECT_FLOAT_EQ(s.frame[0], 8.0f);
    for (int i = 1; i < 108; ++i) ASSERT_EQ(s.frame[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(s.frame[108], 8.0f);  // the pitch predictor's copy
    for (int i = 109; i < 216; ++i) ASSERT_EQ(s.frame[i], 0.0f) << i;
    // Subframe 2: the pulse at 10 (state 0 code 1101: +2) with half gain, its neighbours interpolated.
    const float g = 4.0f;
    // Position 5 on the grid of even samples is sample 10, and 8 × 0.5 × 2 gives 8. The filled-in
    // samples lie at odd distances from it: 1, 3 and 5 are checked here.
    EXPECT_FLOAT_EQ(s.frame[216 + 10], g * 2.0f);
    EXPECT_NEAR(s.frame[216 + 9], g * 2.0f * 0.59738594f, 1e-5);
    EXPECT_NEAR(s.frame[216 + 11], g * 2.0f * 0.59738594f, 1e-5);
    EXPECT_NEAR(s.frame[216 + 13], -g * 2.0f * 0.11459156f, 1e-5);
    EXPECT_NEAR(s.frame[216 + 5], g * 2.0f * 0.01803268f, 1e-5);
    // Sample 12 lies on the pulse grid and has its own pulse of 0, so interpolation must not write
    // to it.
    EXPECT_EQ(s.frame[216 + 12], 0.0f);
    // Subframe 3: pitch gain 0 and no pulses.
    for (int i = 324; i < 432; ++i) ASSERT_EQ(s.frame[i], 0.0f) << i;
}

TEST(SpeechFrame, CoefficientsMoveOverTheFirstFourBlocks) {
    Bits b;
    b.put(0, 15);
    // The run bits 101111 read as 61, and 61 + 7 = 68 is more than the 54 positions of a subframe.
    // The checks below rest on the coefficients, which are read before any pulses.
    const std::string zero = "11111111" "101111" "11111111" "000000";  // 54 zero pulses (capped)
    const Bits f = speechframe({{0, 0, 0, 0, 1, zero}, {0, 0, 0, 0, 1, zero}, {0, 0, 0, 0, 1, zero}, {0, 0, 0, 0, 1, zero}}, 40);
    for (int32_t i = 0; i < f.count; ++i) b.bit((f.bytes[i / 8] >> (i % 8)) & 1);
    AudSpeechState s;
    AUD_speechheader(b.bytes.data(), static_cast<int32_t>(b.bytes.size()), &s);
    AUD_speechframe(&s);
    EXPECT_FLOAT_EQ(s.k[0], AUD_speechtable[40]);
    // From the reset value 0 the coefficient moves by a quarter of the distance at a time, so four
    // steps bring it to the new value. After the frame k holds the target while dk still holds the
    // last step.
    EXPECT_FLOAT_EQ(s.dk[0], AUD_speechtable[40] * 0.25f);
}

// ---- sources ----

struct SpeechSource : ::testing::Test {
    // 64-bit elements give the heap 8-byte alignment. 1 << 15 of them are 262144 bytes, hence the
    // factor 8 in SetUp.
    std::vector<uint64_t> heap = std::vector<uint64_t>(1 << 15);
    AudMixVoice voice{};
    void SetUp() override { AUD_heapinit(heap.data(), static_cast<int32_t>(heap.size() * 8)); }
    // Runs before the members are destroyed, so the nodes are released while the heap memory they
    // live in still exists.
    void TearDown() override { AUD_nodefreeall(&voice); }
};

TEST_F(SpeechSource, MemoryEndsAfterItsCountOrItsData) {
    // A header and two silent frames' worth of bits.
    Bytes data(200, 0);
    // The count of 500 falls within the second 432-sample frame, so the source has to stop in the
    // middle of a decoded frame.
    AudSourceArgs args{AUD_KIND_SPEECH432, AUD_SOURCE_MEMORY, data.data(), 200, 500, 0, 0, {}};
    ASSERT_EQ(AUD_sourceadd(&voice, args), 0);
    std::vector<float> out(256);
    EXPECT_EQ(AUD_nodepull(&voice, 256, nullptr, out.data()), 256);
    EXPECT_EQ(AUD_nodepull(&voice, 256, nullptr, out.data()), 256);  // 244 then zeros
    // -1 means ended. It comes one pull after the last samples, since a pull that still delivers
    // some answers the full length and fills up with zeros.
    EXPECT_EQ(AUD_nodepull(&voice, 256, nullptr, out.data()), -1);
    // A count beyond the data: the source ends with its data.
    AUD_nodefreeall(&voice);
    Bytes shortdata(20, 0xFF);
    args = {AUD_KIND_SPEECH432, AUD_SOURCE_MEMORY, shortdata.data(), 20, 1 << 30, 0, 0, {}};
    ASSERT_EQ(AUD_sourceadd(&voice, args), 0);
    int32_t pulls = 0;
    while (AUD_nodepull(&voice, 256, nullptr, out.data()) > 0 && pulls < 100) ++pulls;
    // The count asks for 1 << 30 samples, yet fewer than 5 pulls, at most 1024 samples, may
    // succeed. The limit of 100 in the loop ends the test even if the source never does.
    EXPECT_LT(pulls, 5);
}

using Blocks = audiofixture::Queue;

TEST_F(SpeechSource, LpcFramesFromAQueue) {
    Blocks q;
    // Unvoiced, then two voiced frames of pitch 100: pulses every 101 samples in the last.
    const uint8_t unvoiced[13] = {0, 0, 128};
    // Bytes 0 and 1 are the pitch in 1/256 steps, low byte first, and byte 2 is the gain: 100 ×
    // 256 / 256 = 100 and 200 / 256, about 0.78. The remaining ten bytes stay 0.
    const uint8_t voiced[13] = {0, 100, 200};
    q.blocks = {Bytes(unvoiced, unvoiced + 13), Bytes(voiced, voiced + 13), Bytes(voiced, voiced + 13), Bytes(5, 0)};
    q.counts = {160, 160, 160, 160};
    AudSourceArgs args{AUD_KIND_SPEECH160, AUD_SOURCE_QUEUE, nullptr, 0, 0, 0, 0, q.ref()};
    ASSERT_EQ(AUD_sourceadd(&voice, args), 0);
    std::vector<float> out(480);
    ASSERT_EQ(AUD_nodepull(&voice, 480, nullptr, out.data()), 480);
    std::vector<int32_t> pulses;
    // The second frame still moves from unvoiced to pitch 100, so the spacing is measured in the
    // third, where both ends of the glide are equal.
    for (int i = 320; i < 480; ++i)
        if (out[i] > 0) pulses.push_back(i);
    ASSERT_GE(pulses.size(), 2u);
    for (size_t i = 1; i < pulses.size(); ++i) EXPECT_EQ(pulses[i] - pulses[i - 1], 101);
    // The short block holds no frame; then the queue is empty.
    EXPECT_EQ(AUD_nodepull(&voice, 100, nullptr, out.data()), 0);
    EXPECT_EQ(q.reported, 480);
}

// ---- the 160 format ----

std::vector<float> lpc(const std::vector<std::array<uint8_t, 13>>& frames, AudLpcState* s) {
    std::vector<float> out;
    for (const auto& f : frames) {
        float buf[160];
        // The state passes from frame to frame, since each one starts from the parameters and
        // filter memory the previous one left. The caller resets it to start a new stream.
        AUD_lpcframe(f.data(), buf, s);
        out.insert(out.end(), buf, buf + 160);
    }
    return out;
}

// Packs pitch and gain as 1/256 steps: pitch 80 becomes 0x5000, stored as 0x00, 0x50. Pitch 0
// marks an unvoiced frame. The gain must stay below 1, because 1.0 gives 256, which wraps to 0 in
// the byte.
std::array<uint8_t, 13> lpcframe(double pitch, double gain) {
    std::array<uint8_t, 13> f{};
    const uint32_t p = static_cast<uint32_t>(pitch * 256);
    f[0] = static_cast<uint8_t>(p);
    f[1] = static_cast<uint8_t>(p >> 8);
    f[2] = static_cast<uint8_t>(gain * 256);
    return f;
}

TEST(SpeechLpc, UnvoicedNoiseStaysWithinTheGain) {
    AudLpcState s;
    AUD_lpcreset(&s);
    // The noise generator is shared and not part of AudLpcState, so it needs its own reset before
    // the output can be repeated.
    AUD_lpcnoisereset();
    const std::vector<float> out = lpc({lpcframe(0, 0.5), lpcframe(0, 0.5)}, &s);
    // About 1832: the gain 0.5 divided by the square root of 80, at 16-bit scale. The noise runs
    // from 0 up to this value and is never negative.
    const float top = 0.5f / std::sqrt(80.0f) * 32767.0f;
    float low = top, high = 0;
    // The first frame glides from the reset state to the new gain, so the bounds are checked from
    // the second on.
    for (int i = 160; i < 320; ++i) {
        EXPECT_GE(out[i], 0.0f);
        EXPECT_LE(out[i], top + 0.01f);
        low = std::min(low, out[i]);
        high = std::max(high, out[i]);
    }
    EXPECT_GT(high - low, top * 0.8f);
    // The generator runs from 1: the first value is bits 16..30 of 1 × 214013 + 2531011.
    AUD_lpcreset(&s);
    AUD_lpcnoisereset();
    const std::vector<float> again = lpc({lpcframe(0, 0.5), lpcframe(0, 0.5)}, &s);
    EXPECT_EQ(again, out);
    EXPECT_NEAR(out[160] / top, ((214013u + 2531011u) >> 16 & 0x7FFF) / 32767.0 * 1.0, 1e-4 * 32767);
}

TEST(SpeechLpc, VoicedFramesGlideThePulseSpacing) {
    AudLpcState s;
    AUD_lpcreset(&s);
    const std::vector<float> out = lpc({lpcframe(80, 0.9), lpcframe(80, 0.9), lpcframe(120, 0.9), lpcframe(120, 0.9)}, &s);
    std::vector<int32_t> pulses;
    for (int i = 160; i < 640; ++i)
        if (out[i] > 0) pulses.push_back(i);
    ASSERT_GE(pulses.size(), 4u);
    std::vector<int32_t> gaps;
    for (size_t i = 1; i < pulses.size(); ++i) gaps.push_back(pulses[i] - pulses[i - 1]);
    // Pulses are pitch + 1 samples apart, so 80 gives 81 and 120 gives 121. The search starts at
    // 160 to leave out the first frame, which still glides from the reset state.
    EXPECT_EQ(gaps.front(), 81);
    EXPECT_EQ(gaps.back(), 121);
    bool between = false;
    for (size_t i = 1; i < gaps.size(); ++i) {
        // The spacing may only grow on the way up. A jump back would mean that the glide restarted
        // or overshot.
        EXPECT_GE(gaps[i], gaps[i - 1]);
        between = between || (gaps[i] > 81 && gaps[i] < 121);
    }
    EXPECT_TRUE(between);  // a spacing on the way from 80 to 120
}

TEST(SpeechLpc, OutputIsClamped) {
    AudLpcState s;
    AUD_lpcreset(&s);
    std::array<uint8_t, 13> loud = lpcframe(40, 0.99);
    loud[3] = static_cast<uint8_t>(-127);  // a sharp resonance
    const std::vector<float> out = lpc({loud, loud, loud}, &s);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 32767.0f);
    // Equality shows that the filter really reached the limit; the bound above would also hold for
    // quiet output. As peak takes absolute values, the negative limit has to be -32767 too.
    EXPECT_EQ(peak, 32767.0f);
}

}  // namespace

// ---- round trips of the builder's test clip ----

namespace {

// A file that cannot be opened gives an empty result, which the size checks of the callers turn
// into a failure.
Bytes readfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

std::vector<float> samplesof(const Bytes& raw) {
    std::vector<float> out(raw.size() / 2);
    // Little-endian pairs: the bytes are joined as an int and the cast to int16_t restores the
    // sign, so FF FF becomes -1. An odd last byte is dropped.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    return out;
}

// The data chunks of a mono sound chunk file as queue blocks: the payload after the sample count (and
// in revision 1 the channel's offset), that count.
Blocks datablocks(const Bytes& file, size_t revision) {
    Blocks q;
    for (size_t at = 0; at + 8 <= file.size();) {
        const uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | uint32_t(file[at + 7]) << 24;
        // The size includes the 8 bytes of id and size. A smaller one would let the loop stand
        // still or step into the header, and one past the file's end would read outside it, so
        // both end the scan.
        if (size < 8 || at + size > file.size()) break;
        if (std::memcmp(file.data() + at, "SCDl", 4) == 0 && size >= 12) {
            const uint8_t* p = file.data() + at + 8;
            q.counts.push_back(static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24));
            // Four bytes of count are skipped, plus four more for the offset in revision 1.
            q.blocks.emplace_back(p + 4 + 4 * revision, file.data() + at + size);
        }
        at += size;
    }
    return q;
}

// Decodes every block of the queue through a source of the kind.
std::vector<float> decodequeue(Blocks& q, int32_t kind) {
    std::vector<uint64_t> heap(1 << 15);
    AUD_heapinit(heap.data(), static_cast<int32_t>(heap.size() * 8));
    AudMixVoice voice{};
    AudSourceArgs args{kind, AUD_SOURCE_QUEUE, nullptr, 0, 0, 0, 0, q.ref()};
    std::vector<float> out;
    // A refused source gives an empty result, which the callers catch by comparing lengths before
    // they index into it.
    if (AUD_sourceadd(&voice, args) < 0) return out;
    // Whole blocks are appended, the zero-filled last one included, so the result is a multiple of
    // 256 samples and may be longer than the clip.
    std::vector<float> block(256);
    while (AUD_nodepull(&voice, 256, nullptr, block.data()) > 0) out.insert(out.end(), block.begin(), block.end());
    AUD_nodefreeall(&voice);
    return out;
}

double rmsdb(const float* x, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(x[i]) * x[i];
    // 0 dB is an RMS of 32768. The added 1e-20 keeps the logarithm finite, so silence reads as
    // -200 dB.
    return 10 * std::log10(sum / n / (32768.0 * 32768.0) + 1e-20);
}

// The log power envelope (dB) of an order-10 LPC fit of n samples, at 64 frequencies.
std::vector<double> envelope(const float* x, size_t n) {
    std::vector<double> w(n);
    // A Hamming window fades the frame's ends, which would otherwise smear the spectrum.
    for (size_t i = 0; i < n; ++i) w[i] = x[i] * (0.54 - 0.46 * std::cos(2 * M_PI * i / (n - 1)));
    double r[11] = {};
    for (int m = 0; m <= 10; ++m)
        for (size_t i = static_cast<size_t>(m); i < n; ++i) r[m] += w[i] * w[i - m];
    // Raising lag 0 by 0.01 % acts like a little white noise and keeps the recursion stable for
    // nearly pure tones.
    r[0] *= 1.0001;
    double a[11] = {1.0}, e = r[0];
    // Levinson-Durbin: each round adds one coefficient and shrinks the error e. For silence e is
    // 0, the loop does not run and the envelope is flat at 0 dB.
    for (int m = 1; m <= 10 && e > 0; ++m) {
        double acc = r[m];
        for (int i = 1; i < m; ++i) acc += a[i] * r[m - i];
        const double k = -acc / e;
        // The update combines a[i] with a[m - i], so it needs the old values on both sides and is
        // built in a copy.
        double next[11];
        std::copy_n(a, 11, next);
        for (int i = 1; i < m; ++i) next[i] = a[i] + k * a[m - i];
        next[m] = k;
        std::copy_n(next, 11, a);
        e *= 1 - k * k;
    }
    std::vector<double> out;
    for (int f = 0; f < 64; ++f) {
        const double wf = M_PI * (f + 0.5) / 64;
        double re = 0, im = 0;
        for (int i = 0; i <= 10; ++i) re += a[i] * std::cos(wf * i), im -= a[i] * std::sin(wf * i);
        // Minus the power of the prediction filter, without the frame's gain: two frames of equal
        // shape but different loudness give the same envelope.
        out.push_back(-10 * std::log10(re * re + im * im));
    }
    return out;
}

}  // namespace

TEST(SpeechClip, Format432KeepsTheWaveform) {
    const std::vector<float> clip = samplesof(readfile(TOLVAR_BUILD_DIR + "/testclips/speech.raw"));
    ASSERT_GT(clip.size(), 22050u) << "the build writes the test clip";
    Blocks q = datablocks(readfile(TOLVAR_BUILD_DIR + "/testclips/speech432.sch"), 0);
    ASSERT_FALSE(q.blocks.empty());
    ASSERT_EQ(q.blocks[0][0], 1);  // the first block carries the header
    const std::vector<float> decoded = decodequeue(q, AUD_KIND_SPEECH432);
    ASSERT_GE(decoded.size(), clip.size());
    double sum = 0;
    int32_t frames = 0;
    for (size_t f = 0; (f + 1) * 432 <= clip.size(); ++f) {
        const float* x = clip.data() + f * 432;
        // Frames below -40 dB, an RMS of about 328, are left out; in near silence the ratio says
        // little about speech.
        if (rmsdb(x, 432) < -40) continue;
        double signal = 0, noise = 0;
        for (size_t i = 0; i < 432; ++i) {
            signal += double(x[i]) * x[i];
            noise += double(x[i] - decoded[f * 432 + i]) * (x[i] - decoded[f * 432 + i]);
        }
        // The floor of 1 on the noise avoids a division by zero when a frame is decoded exactly.
        sum += 10 * std::log10(signal / std::max(noise, 1.0));
        ++frames;
    }
    ASSERT_GT(frames, 50);
    // The mean of the per-frame ratios in dB, so quiet speech counts as much as loud speech.
    const double snr = sum / frames;
    std::printf("432 format: segmental SNR %.2f dB over %d frames, %zu bytes for %.2f s\n", snr, frames,
                readfile(TOLVAR_BUILD_DIR + "/testclips/speech432.sch").size(), clip.size() / 22050.0);
    EXPECT_GE(snr, 5.0);
}

TEST(SpeechClip, Format160KeepsEnergyAndEnvelope) {
    const std::vector<float> clip = samplesof(readfile(TOLVAR_BUILD_DIR + "/testclips/speech8k.raw"));
    ASSERT_GT(clip.size(), 8000u);
    Blocks q = datablocks(readfile(TOLVAR_BUILD_DIR + "/testclips/speech160.sch"), 1);
    AUD_lpcnoisereset();
    const std::vector<float> decoded = decodequeue(q, AUD_KIND_SPEECH160);
    ASSERT_GE(decoded.size(), clip.size());
    // The decoder moves from one frame's parameters to the next over a frame, and the encoder's window
    // reaches 80 samples back: the output follows the input 80 samples later.
    constexpr size_t LAG = 80;
    double energy = 0, lsd = 0;
    int32_t frames = 0;
    // y reads LAG samples further on than x. Since decoded is at least as long as the clip, this
    // bound keeps both inside their arrays.
    for (size_t f = 0; (f + 1) * 160 + LAG <= clip.size(); ++f) {
        const float* x = clip.data() + f * 160;
        const float* y = decoded.data() + f * 160 + LAG;
        if (rmsdb(x, 160) < -40) continue;
        const double d = rmsdb(x, 160) - rmsdb(y, 160);
        energy += d * d;
        const std::vector<double> ex = envelope(x, 160), ey = envelope(y, 160);
        double s = 0;
        for (size_t i = 0; i < ex.size(); ++i) s += (ex[i] - ey[i]) * (ex[i] - ey[i]);
        // The distance of one frame is the RMS difference of the two envelopes over the 64
        // frequencies; level differences are measured apart from it in energy.
        lsd += std::sqrt(s / ex.size());
        ++frames;
    }
    ASSERT_GT(frames, 50);
    energy = std::sqrt(energy / frames);
    lsd /= frames;
    std::printf("160 format: frame energies %.2f dB RMS apart, envelope distance %.2f dB over %d frames\n", energy, lsd, frames);
    EXPECT_LE(energy, 3.0);
    EXPECT_LE(lsd, 4.0);
}
