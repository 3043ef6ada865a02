// Writes sound chunk files, the form the engine streams music, commentary and speech in: per part a
// header chunk "SCHl" (a 4- or 8-byte prefix, then a tagged parameter list), a count chunk "SCCl",
// data chunks "SCDl" and an end chunk "SCEl". Data chunks come in revision 0 (channels interleaved;
// the engine de-interleaves them in place) or revision 1 (one offset per channel).
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

enum : int32_t { MKSCH_PCM16 = 0, MKSCH_PCM8 = 1, MKSCH_ADPCM = 2, MKSCH_SPEECH432 = 3, MKSCH_SPEECH160 = 4 };

// Pan angle offsets of a stereo file's channels (1/65536 turn clockwise from the front).
inline constexpr int32_t MKSCH_LEFT = -0x4000, MKSCH_RIGHT = 0x4000;

struct MkStreamHeader {
    int32_t format = MKSCH_PCM16;
    int32_t channels = 1;            // 1..4; speech is mono
    int32_t rate = 22050;
    int32_t revision = 0;            // 0 or 1; the 160 speech format needs 1 (its kind has no code)
    bool longprefix = false;         // the 8-byte prefix
    std::vector<std::pair<int32_t, int32_t>> tags;  // more header tags (10 bend range, 19 send ...)
};

// One encoded block of a speech stream: its bytes and the samples they decode to.
struct MkStreamBlock {
    std::vector<uint8_t> data;
    int32_t samples = 0;
};

// Each function answers the file's bytes, or nothing when the header or the data is out of range.

// A part of PCM or ADPCM sound: each channel's coded data (16-bit little-endian, 8-bit signed, or the
// ADPCM blocks of the whole channel) for count samples a channel, cut into data chunks of up to
// chunksamples samples (ADPCM: rounded up to whole 28-sample blocks; each channel of a chunk starts
// with the decoded history before it).
std::vector<uint8_t> MKSCH_part(const MkStreamHeader& header, const std::vector<std::vector<uint8_t>>& channels,
                                int32_t count, int32_t chunksamples);
// A part of speech: one data chunk per block.
std::vector<uint8_t> MKSCH_speechpart(const MkStreamHeader& header, const std::vector<MkStreamBlock>& blocks);
// The header chunk alone (for tests that join parts by hand).
std::vector<uint8_t> MKSCH_header(const MkStreamHeader& header, int32_t totalsamples);
