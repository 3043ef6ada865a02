/*
 * Serialises a sound bank into one byte image: a header with a table of definition offsets, then
 * each definition's tagged regions with their tables, then the sample data. Positions not yet
 * known when a tag is written get four zero bytes, which are filled in once the target has been
 * placed. Header fields and definition offsets are little-endian, while tag payloads are
 * big-endian.
 */
#include "soundbankwriter.h"

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Overwrites four bytes that must already exist, in the same high-byte-first order as the payloads
// of MKSND_tag.
void putbe(Bytes& b, size_t at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (24 - 8 * i));
}

void tag(Bytes& b, int32_t t, int32_t v) { MKSND_tag(b, t, v); }

// A tag with a 4-byte payload fixed up later; returns the payload's place.
size_t tag4(Bytes& b, int32_t t) {
    b.push_back(static_cast<uint8_t>(t));
    // The length is fixed at 4 whatever the final value, so filling it in later shifts no bytes.
    b.push_back(4);
    const size_t at = b.size();
    b.insert(b.end(), 4, 0);
    return at;
}

struct Fixup {
    size_t at;      // payload position in the bank
    size_t target;  // absolute target in the bank (for samples: index of the sample)
    bool sample;
};

}  // namespace

void MKSND_tag(std::vector<uint8_t>& out, int32_t t, int32_t v) {
    // Finds the fewest bytes that hold v as a signed number: 127 takes one, 128 takes two (0,
    // 128), since a lone 128 would read as negative. Stopping at 4 also keeps the shift below 32
    // bits.
    int32_t n = 1;
    while (n < 4 && (v < -(1 << (8 * n - 1)) || v >= (1 << (8 * n - 1)))) ++n;
    out.push_back(static_cast<uint8_t>(t));
    out.push_back(static_cast<uint8_t>(n));
    for (int32_t i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

int32_t MKSND_channelbytes(int32_t format, int32_t count) {
    // Formats other than PCM pack 28 samples into 15 bytes and round up to whole blocks: 28
    // samples give 15 bytes, 29 give 30.
    return format == MKSND_PCM16 ? 2 * count : format == MKSND_PCM8 ? count : (count + 27) / 28 * 15;
}

std::vector<uint8_t> MKSND_build(const MkSoundBank& bank) {
    const size_t count = bank.definitions.size();
    Bytes out(20 + 4 * count, 0);
    std::memcpy(out.data(), "TVSB", 4);
    out[4] = 4;
    out[6] = static_cast<uint8_t>(count);
    out[7] = static_cast<uint8_t>(count >> 8);
    std::vector<Fixup> fixups;
    for (size_t d = 0; d < count; ++d) {
        const MkSoundDefinition& def = bank.definitions[d];
        // An empty definition keeps its zero offset, so later sound numbers don't move.
        if (def.regions.empty()) continue;
        while (out.size() % 4) out.push_back(252);
        // The offset counts from its own slot: with two definitions the first starts at byte 28
        // and slot 20 holds 8.
        put32(out, 20 + 4 * d, static_cast<uint32_t>(out.size() - (20 + 4 * d)));
        out.insert(out.end(), {0, 0, 0, 0});
        struct Table {
            size_t at;
            const Bytes* bytes;
            Bytes owned;
        };
        std::vector<Table> tables;
        for (size_t r = 0; r < def.regions.size(); ++r) {
            const MkSoundRegion& region = def.regions[r];
            // A region whose sample index is out of range, negative included, throws here.
            const MkSoundSample& sample = bank.samples.at(static_cast<size_t>(region.sample));
            for (const auto& [t, v] : region.params) tag(out, t, v);
            tag(out, 11, sample.channels);
            if (!region.envelope.empty()) {
                tag(out, 9, static_cast<int32_t>(region.envelope.size()));
                Bytes points;
                for (const auto& [ticks, level] : region.envelope)
                    for (int32_t v : {ticks, level})
                        for (int i = 0; i < 4; ++i) points.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
                // The envelope bytes are built locally, so the table owns them; the other tables
                // point into the bank.
                tables.push_back({tag4(out, 25), nullptr, std::move(points)});
            }
            if (!region.volumecurve.empty()) tables.push_back({tag4(out, 18), &region.volumecurve, {}});
            if (!region.bendcurve.empty()) tables.push_back({tag4(out, 23), &region.bendcurve, {}});
            if (!region.tremolo.empty()) {
                tag(out, 30, static_cast<int32_t>(region.tremolo.size()));
                tables.push_back({tag4(out, 29), &region.tremolo, {}});
            }
            if (!region.vibrato.empty()) {
                tag(out, 33, static_cast<int32_t>(region.vibrato.size()));
                tables.push_back({tag4(out, 32), &region.vibrato, {}});
            }
            out.push_back(253);
            tag(out, 128, 0);
            tag(out, 129, sample.format == MKSND_PCM8 ? 8 : 16);
            tag(out, 130, sample.channels);
            tag(out, 131, sample.format == MKSND_ADPCM ? 7 : sample.format == MKSND_SPEECH432 ? 9 : 0);
            tag(out, 132, sample.rate);
            tag(out, 133, sample.count);
            // A loopend of 0 or less means no loop, and both loop tags are left out.
            if (sample.loopend > 0) {
                tag(out, 134, sample.loopstart);
                tag(out, 135, sample.loopend);
            }
            if (sample.hwrequest) {
                tag(out, 146, sample.hwrequest);
                tag4(out, 147);
            }
            fixups.push_back({tag4(out, 136), static_cast<size_t>(region.sample), true});
            if (r + 1 < def.regions.size() || !def.trailing) out.push_back(254);
        }
        out.push_back(255);
        for (Table& t : tables) {
            const Bytes& bytes = t.bytes ? *t.bytes : t.owned;
            while (out.size() % 4) out.push_back(0);
            // Relative to the payload itself: a payload at 50 with its table at 72 stores 22.
            putbe(out, t.at, static_cast<int32_t>(out.size() - t.at));
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }
    // Samples are stored once each, however many regions share them, and their places are known
    // only after all definitions are written.
    std::vector<size_t> starts;
    for (const MkSoundSample& s : bank.samples) {
        while (out.size() % 4) out.push_back(0);
        starts.push_back(out.size());
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    // Unlike the table offsets, these count from the start of the bank.
    for (const Fixup& f : fixups) putbe(out, f.at, static_cast<int32_t>(starts.at(f.target)));
    put32(out, 8, static_cast<uint32_t>(out.size()));
    return out;
}
