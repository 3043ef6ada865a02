/*
 * Builds stream files in memory, each call returning either a whole file or an empty vector. Both
 * part functions work in file order: the header chunk comes first and settles whether the settings
 * are acceptable, then the count, the data chunks and an empty end chunk. PCM and ADPCM arrive as
 * whole channels and are cut here, while speech arrives already cut into blocks. One function lays
 * out the data for both paths, switching on revision and format. ADPCM also needs a full decode
 * before cutting, because each chunk carries the samples that precede it.
 */
#include "soundchunkwriter.h"

#include "chunkwriter.h"
#include "soundbankwriter.h"

#include "audio/mixkernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first: 22050 is 0x5622 and is written as 22 56 00 00 in hex.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// False when the chunk is too large.
bool chunk(Bytes& file, const char* tag, const Bytes& payload) { return MKCHUNK_append(file, tag, payload); }

// Revision-0 codes: compression 0 (PCM by bits), 7 ADPCM, 9 the 432 speech format. Revision 1 names
// the kind: 8 16-bit, 9 8-bit, 10 ADPCM, 4 and 64 the speech formats.
void headertags(Bytes& out, const MkStreamHeader& h, int32_t total) {
    MKSND_tag(out, 128, h.revision);
    // Only PCM8 is declared as 8 bits; the ADPCM and speech formats give 16.
    MKSND_tag(out, 129, h.format == MKSCH_PCM8 ? 8 : 16);
    MKSND_tag(out, 130, h.channels);
    if (h.revision == 0) {
        // The format value is the index, so this table and the one below depend on the order of
        // the MKSCH_ enum. The fifth entry is not reached, since MKSCH_header refuses that format
        // at revision 0.
        const int32_t codes[5] = {0, 0, 7, 9, 0};
        MKSND_tag(out, 131, codes[h.format]);
    } else {
        const int32_t kinds[5] = {8, 9, 10, 4, 64};
        MKSND_tag(out, 160, kinds[h.format]);
    }
    MKSND_tag(out, 132, h.rate);
    MKSND_tag(out, 133, total);
    if (h.channels == 2) {
        MKSND_tag(out, 156, MKSCH_LEFT);
        MKSND_tag(out, 157, MKSCH_RIGHT);
    }
    // The caller's own tags have to go in before the bare byte 255, which closes the list and has
    // no value.
    for (const auto& [t, v] : h.tags) MKSND_tag(out, t, v);
    out.push_back(255);
}

// The 16-bit value the decoder holds (ADPCM history words).
int16_t word(float v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }

// One channel's bytes for samples [from, from + n) and, for ADPCM, the history before them.
struct ChannelData {
    Bytes bytes;
    // h1 is the sample just before the chunk and h2 the one before that. Both stay 0 at the start
    // of a stream.
    int16_t h1 = 0, h2 = 0;
};

// Splits channel 0's and channel 1's ADPCM block bytes into nibbles in reading order (high nibble
// first) and pairs them: channel 1's high, channel 0's low.
Bytes nibblepairs(const Bytes& c0, const Bytes& c1) {
    // Each input byte position gives two output bytes, so c1 must be at least as long as c0. With
    // 0xAB in c0 and 0xCD in c1 the result is 0xCA, 0xDB.
    Bytes out(c0.size() * 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int shift = (i & 1) ? 0 : 4;
        const uint8_t n0 = (c0[i / 2] >> shift) & 15, n1 = (c1[i / 2] >> shift) & 15;
        out[i] = static_cast<uint8_t>(n1 << 4 | n0);
    }
    return out;
}

Bytes datachunk(const MkStreamHeader& h, const std::vector<ChannelData>& ch, int32_t samples) {
    Bytes out;
    put32(out, static_cast<uint32_t>(samples));
    const bool adpcm = h.format == MKSCH_ADPCM;
    if (h.revision == 1) {
        // One offset per channel from the end of the table; an ADPCM channel starts with its history.
        std::vector<Bytes> parts;
        for (const ChannelData& c : ch) {
            Bytes p;
            if (adpcm) {
                p.push_back(static_cast<uint8_t>(c.h1));
                p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(c.h1) >> 8));
                p.push_back(static_cast<uint8_t>(c.h2));
                p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(c.h2) >> 8));
            }
            p.insert(p.end(), c.bytes.begin(), c.bytes.end());
            parts.push_back(std::move(p));
        }
        // Running sum of the part sizes. Two ADPCM channels of 28 samples take 4 + 15 bytes each,
        // so the offsets are 0 and 19.
        uint32_t at = 0;
        for (const Bytes& p : parts) {
            put32(out, at);
            at += static_cast<uint32_t>(p.size());
        }
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    if (adpcm) {
        // Revision 0 writes two history pairs, 8 bytes, even for mono, whose second pair is zero.
        // The block data therefore starts at the same place for one and two channels.
        for (size_t c = 0; c < 2; ++c) {
            const ChannelData none;
            const ChannelData& d = c < ch.size() ? ch[c] : none;
            for (int16_t v : {d.h1, d.h2}) {
                out.push_back(static_cast<uint8_t>(v));
                out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
            }
        }
        if (ch.size() == 1) {
            out.insert(out.end(), ch[0].bytes.begin(), ch[0].bytes.end());
        } else {
            const Bytes pairs = nibblepairs(ch[0].bytes, ch[1].bytes);
            out.insert(out.end(), pairs.begin(), pairs.end());
        }
        return out;
    }
    // 16-bit and 8-bit samples alternate by channel.
    const size_t width = h.format == MKSCH_PCM16 ? 2 : 1;
    // Speech at revision 0 also comes through here: with one channel and a width of 1 its bytes
    // are copied unchanged.
    for (size_t i = 0; i < ch[0].bytes.size() / width; ++i)
        for (const ChannelData& c : ch) out.insert(out.end(), c.bytes.begin() + static_cast<ptrdiff_t>(i * width),
                                                   c.bytes.begin() + static_cast<ptrdiff_t>((i + 1) * width));
    return out;
}

}  // namespace

std::vector<uint8_t> MKSCH_header(const MkStreamHeader& h, int32_t total) {
    // This check must come before headertags, which uses the format as an index into five-entry
    // tables.
    if (h.channels < 1 || h.channels > 4 || h.format < 0 || h.format > MKSCH_SPEECH160 || (h.revision != 0 && h.revision != 1))
        return {};
    if (h.format == MKSCH_SPEECH160 && h.revision == 0) return {};  // its kind has no compression code
    // Revision 0 packs one nibble per channel into a byte, which leaves room for two channels.
    if (h.format == MKSCH_ADPCM && h.revision == 0 && h.channels > 2) return {};
    Bytes payload = {0, 0, 0, static_cast<uint8_t>(h.longprefix ? 2 : 0)};
    if (h.longprefix) payload.insert(payload.end(), 4, 0);
    headertags(payload, h, total);
    Bytes out;
    if (!chunk(out, "SCHl", payload)) return {};
    return out;
}

std::vector<uint8_t> MKSCH_part(const MkStreamHeader& h, const std::vector<Bytes>& channels, int32_t total,
                                int32_t chunksamples) {
    // A negative format or a bad channel count can pass this line; MKSCH_header then returns
    // nothing and the function stops there.
    if (channels.size() != static_cast<size_t>(h.channels) || h.format > MKSCH_ADPCM || total < 0 || chunksamples < 1) return {};
    const bool adpcm = h.format == MKSCH_ADPCM;
    const size_t width = h.format == MKSCH_PCM16 ? 2 : 1;
    // ADPCM takes 15 bytes per started block of 28 samples: 29 samples need 2 blocks, 30 bytes.
    // Checking the length here keeps the decoder and the cuts below inside the data. Extra bytes
    // are accepted and not written.
    const size_t need = adpcm ? static_cast<size_t>((total + 27) / 28) * 15 : static_cast<size_t>(total) * width;
    for (const Bytes& c : channels)
        if (c.size() < need) return {};
    Bytes file = MKSCH_header(h, total);
    Bytes count;
    put32(count, static_cast<uint32_t>(total));
    if (file.empty() || !chunk(file, "SCCl", count)) return {};
    // Cuts must fall between blocks, as a block cannot be split: 1000 becomes 36 × 28 = 1008.
    if (adpcm) chunksamples = std::max(28, (chunksamples + 27) / 28 * 28);
    // ADPCM: each channel decoded once for the history words at the cuts.
    std::vector<std::vector<float>> decoded(channels.size());
    if (adpcm) {
        AUD_kernelsetup(false);
        for (size_t c = 0; c < channels.size(); ++c) {
            const int32_t blocks = (total + 27) / 28;
            decoded[c].resize(static_cast<size_t>(blocks) * 28);
            // Each ADPCM sample depends on the two before it, so the values at a cut are found by
            // decoding from the start of the channel with zero history.
            AudAdpcmState st{channels[c].data(), decoded[c].data(), blocks, 0.0f, 0.0f};
            AUD_kernels().adpcm(&st);
        }
    }
    // With a total of 0 the loop does not run, and the file holds just the header, count and end
    // chunks.
    for (int32_t from = 0; from < total; from += chunksamples) {
        const int32_t n = std::min(chunksamples, total - from);
        std::vector<ChannelData> ch(channels.size());
        for (size_t c = 0; c < channels.size(); ++c) {
            size_t begin, end;
            if (adpcm) {
                begin = static_cast<size_t>(from / 28 * 15);
                end = begin + static_cast<size_t>((n + 27) / 28 * 15);
                // For a chunk starting at sample 1008 these are decoded samples 1007 and 1006.
                if (from > 0) ch[c].h1 = word(decoded[c][static_cast<size_t>(from - 1)]);
                if (from > 1) ch[c].h2 = word(decoded[c][static_cast<size_t>(from - 2)]);
            } else {
                begin = static_cast<size_t>(from) * width;
                end = begin + static_cast<size_t>(n) * width;
            }
            ch[c].bytes.assign(channels[c].begin() + static_cast<ptrdiff_t>(begin), channels[c].begin() + static_cast<ptrdiff_t>(end));
        }
        if (!chunk(file, "SCDl", datachunk(h, ch, n))) return {};
    }
    if (!chunk(file, "SCEl", {})) return {};
    return file;
}

std::vector<uint8_t> MKSCH_speechpart(const MkStreamHeader& h, const std::vector<MkStreamBlock>& blocks) {
    if (h.channels != 1 || (h.format != MKSCH_SPEECH432 && h.format != MKSCH_SPEECH160)) return {};
    int32_t total = 0;
    // The total has to be summed first, because the header and count chunks come before the data.
    for (const MkStreamBlock& b : blocks) total += b.samples;
    Bytes file = MKSCH_header(h, total);
    Bytes count;
    put32(count, static_cast<uint32_t>(total));
    if (file.empty() || !chunk(file, "SCCl", count)) return {};
    for (const MkStreamBlock& b : blocks) {
        ChannelData c;
        c.bytes = b.data;
        if (!chunk(file, "SCDl", datachunk(h, {c}, b.samples))) return {};
    }
    if (!chunk(file, "SCEl", {})) return {};
    return file;
}
