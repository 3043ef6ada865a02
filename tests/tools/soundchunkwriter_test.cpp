// The sound chunk writer: the chunk sequence of a part, header tags, revision-0 interleaving of 16-bit,
// 8-bit and ADPCM data (with each chunk's history words), revision-1 offsets, and refused input.
#include "mkdata/soundchunkwriter.h"

#include "audio/mixkernels.h"
#include "audio/taglist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One chunk without its 8-byte head of tag and size.
struct Chunk {
    std::string tag;
    Bytes payload;
};

// Splits a part by walking from head to head. The size is little-endian and counts the head
// itself, so 8 means an empty payload. A size below 8 or past the end fails the test and ends the
// walk; a size of 0 would otherwise repeat the same chunk for ever.
std::vector<Chunk> chunks(const Bytes& file) {
    std::vector<Chunk> out;
    for (size_t at = 0; at + 8 <= file.size();) {
        const uint32_t size = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | uint32_t(file[at + 7]) << 24;
        EXPECT_GE(size, 8u);
        EXPECT_LE(at + size, file.size());
        if (size < 8 || at + size > file.size()) break;
        out.push_back({std::string(reinterpret_cast<const char*>(file.data() + at), 4), Bytes(file.begin() + at + 8, file.begin() + at + size)});
        at += size;
    }
    return out;
}

// Collects the tags of a header payload, which must have at least 4 bytes. Bit 2 of byte 3 marks
// the long prefix, after which the tags start at 8 instead of 4. A tag that occurs twice keeps its
// last value.
std::map<int32_t, int32_t> headertags(const Bytes& payload) {
    std::map<int32_t, int32_t> tags;
    size_t pos = (payload[3] & 2) ? 8 : 4;
    AudTag t;
    while (AUD_tagnext(payload.data(), payload.size(), &pos, &t) == 1) tags[t.tag] = t.value;
    return tags;
}

// Little-endian, without a bounds check. The top byte is cast first because as a promoted int a
// value from 0x80 up would be shifted into the sign bit.
uint32_t u32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

// Little-endian 16-bit samples in steps of 3, so that a swapped sample or channel shows:
// ramp16(10, 100) runs from 100 to 127.
Bytes ramp16(int32_t n, int32_t from) {
    Bytes out;
    for (int32_t i = 0; i < n; ++i) {
        const int16_t v = static_cast<int16_t>(from + 3 * i);
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    }
    return out;
}

TEST(SoundChunkWriter, StereoPcmRevision0) {
    MkStreamHeader h;
    h.channels = 2;
    h.rate = 32000;
    h.tags = {{10, 2}};
    const Bytes left = ramp16(10, 100), right = ramp16(10, -500);
    const std::vector<Chunk> c = chunks(MKSCH_part(h, {left, right}, 10, 4));
    // Ten samples at 4 a chunk need three data chunks, between the header and count chunks and the
    // end chunk.
    ASSERT_EQ(c.size(), 6u);
    const char* tags[] = {"SCHl", "SCCl", "SCDl", "SCDl", "SCDl", "SCEl"};
    for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i].tag, tags[i]);
    std::map<int32_t, int32_t> t = headertags(c[0].payload);
    EXPECT_EQ(t[128], 0);
    EXPECT_EQ(t[129], 16);
    EXPECT_EQ(t[130], 2);
    EXPECT_EQ(t[131], 0);
    EXPECT_EQ(t[132], 32000);
    EXPECT_EQ(t[133], 10);
    EXPECT_EQ(t[156], MKSCH_LEFT);
    EXPECT_EQ(t[157], MKSCH_RIGHT);
    // The caller's own tag stands beside those the writer makes.
    EXPECT_EQ(t[10], 2);
    EXPECT_EQ(u32(c[1].payload, 0), 10u);
    // Chunks of 4, 4 and 2 samples, channels alternating sample by sample.
    EXPECT_EQ(u32(c[2].payload, 0), 4u);
    EXPECT_EQ(u32(c[4].payload, 0), 2u);
    // The sample count, then 4 samples of 2 channels at 2 bytes each.
    ASSERT_EQ(c[3].payload.size(), 4u + 4 * 4);
    // The second data chunk starts at sample 4, byte 8 of each channel: left 112, right -488, then
    // left 115.
    EXPECT_EQ(std::memcmp(c[3].payload.data() + 4, left.data() + 8, 2), 0);
    EXPECT_EQ(std::memcmp(c[3].payload.data() + 6, right.data() + 8, 2), 0);
    EXPECT_EQ(std::memcmp(c[3].payload.data() + 8, left.data() + 10, 2), 0);
}

TEST(SoundChunkWriter, Revision1OffsetsAndTheLongPrefix) {
    MkStreamHeader h;
    h.format = MKSCH_PCM8;
    h.channels = 3;
    h.revision = 1;
    h.longprefix = true;
    const Bytes a = {1, 2, 3}, b = {4, 5, 6}, c3 = {7, 8, 9};
    const std::vector<Chunk> c = chunks(MKSCH_part(h, {a, b, c3}, 3, 100));
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].payload[3] & 2, 2);
    std::map<int32_t, int32_t> t = headertags(c[0].payload);
    EXPECT_EQ(t[128], 1);
    EXPECT_EQ(t[129], 8);
    EXPECT_EQ(t[160], 9);
    // Asked with count, since operator[] would insert the missing tag as 0.
    EXPECT_EQ(t.count(131), 0u);
    const Bytes& d = c[2].payload;
    for (uint32_t ch = 0; ch < 3; ++ch) {
        // Offsets count from the end of the offset table, which is 4 bytes of sample count and 3
        // offsets of 4 bytes, so 16. Each channel's bytes lie together there, starting with 1, 4
        // and 7.
        const size_t at = 16 + u32(d, 4 + 4 * ch);
        ASSERT_LE(at + 3, d.size());
        EXPECT_EQ(d[at], 1 + 3 * ch);
    }
}

// ADPCM, revision 0: 8 history bytes (channel 0's two words, channel 1's), then one byte per pair of
// nibbles; the history of a later chunk is the decoded samples before it.
TEST(SoundChunkWriter, AdpcmHistoryAndNibblePairs) {
    // Two blocks a channel, each of a header byte and 14 bytes of two nibbles: 15 bytes for 28
    // samples, so 30 bytes for 56. The limit of 28 samples then puts one block of each channel in
    // a data chunk.
    Bytes c0(30), c1(30);
    for (size_t i = 0; i < 30; ++i) {
        c0[i] = static_cast<uint8_t>(i % 15 == 0 ? 0x16 : 0x3E);
        c1[i] = static_cast<uint8_t>(i % 15 == 0 ? 0x26 : 0xC5);
    }
    MkStreamHeader h;
    h.format = MKSCH_ADPCM;
    h.channels = 2;
    const std::vector<Chunk> c = chunks(MKSCH_part(h, {c0, c1}, 56, 28));
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(headertags(c[0].payload)[131], 7);
    const Bytes& first = c[2].payload;
    ASSERT_EQ(first.size(), 4u + 8 + 30);
    // Nothing comes before the first chunk, so its history is zero.
    for (size_t i = 4; i < 12; ++i) EXPECT_EQ(first[i], 0) << i;
    EXPECT_EQ(first[12], 0x21);  // the header bytes' high nibbles: channel 1's 2, channel 0's 1
    EXPECT_EQ(first[13], 0x66);
    // From 0x3E and 0xC5: the high nibbles C and 3, then the low nibbles 5 and E, with channel 1
    // in the upper half.
    EXPECT_EQ(first[14], 0xC3);
    EXPECT_EQ(first[15], 0x5E);
    // The second chunk's history: the decoded last two samples of the first block.
    AUD_kernelsetup(false);
    float decoded[28];
    AudAdpcmState st{c0.data(), decoded, 1, 0.0f, 0.0f};
    AUD_kernels().adpcm(&st);
    const Bytes& second = c[3].payload;
    // The sample must lie inside the 16-bit range, so that clamping plays no part in the
    // comparison, and must not be zero, or an unfilled history would pass as well.
    ASSERT_LT(std::fabs(decoded[27]), 32767.0f);
    EXPECT_NE(std::lround(decoded[27]), 0);
    // The newest sample comes first: sample 27, then sample 26.
    EXPECT_EQ(static_cast<int16_t>(second[4] | second[5] << 8), std::lround(decoded[27]));
    EXPECT_EQ(static_cast<int16_t>(second[6] | second[7] << 8), std::lround(decoded[26]));
}

TEST(SoundChunkWriter, RefusesWhatItCannotWrite) {
    MkStreamHeader h;
    h.channels = 5;
    // Each channel has the 8 bytes that 4 samples need, so the count of five channels is what is
    // refused.
    EXPECT_TRUE(MKSCH_part(h, {Bytes(8), Bytes(8), Bytes(8), Bytes(8), Bytes(8)}, 4, 4).empty());
    h.channels = 1;
    EXPECT_TRUE(MKSCH_part(h, {Bytes(7)}, 4, 4).empty());  // data shorter than the count
    h.format = MKSCH_SPEECH160;
    EXPECT_TRUE(MKSCH_speechpart(h, {{Bytes(13), 160}}).empty());  // revision 0 has no code for it
    h.revision = 1;
    const std::vector<Chunk> c = chunks(MKSCH_speechpart(h, {{Bytes(13, 7), 160}, {Bytes(13, 9), 160}}));
    // Each speech piece gets a data chunk of its own, and tag 133 adds up their samples: 2 x 160 =
    // 320.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(headertags(c[0].payload)[160], 64);
    EXPECT_EQ(headertags(c[0].payload)[133], 320);
}

}  // namespace
