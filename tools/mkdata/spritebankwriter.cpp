/*
 * Serialises a sprite bank into one little-endian byte vector whose sections find each other by
 * byte offset. The builder reserves a zeroed header, appends each section through one growing
 * helper and then patches that section's offset into the header. Frame pixels gather in a separate
 * buffer while their records are filled in, and are copied behind the records afterwards. Frames
 * marked as packed go through the run-length coder, which can also be called on its own.
 */
#include "spritebankwriter.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr uint32_t HEADERSIZE = 36;
constexpr uint32_t TAG = 0x54537072;  // "rpST"

// Low byte first; bits above the sixteenth are dropped. The two bytes must already exist in out.
void put16(std::vector<uint8_t>& out, uint32_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}
void put32(std::vector<uint8_t>& out, uint32_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// Pads to a multiple of four, appends zeroed bytes and returns where they start. Callers keep
// offsets, not pointers, because a later resize may move the storage.
uint32_t grow(std::vector<uint8_t>& out, size_t bytes) {
    while (out.size() % 4) out.push_back(0);
    const auto at = static_cast<uint32_t>(out.size());
    out.resize(out.size() + bytes, 0);
    return at;
}

// Rows of unit x 2 bytes: 4-bit pixels two a byte (the left one high), or one byte a pixel.
std::vector<uint8_t> rows(const MkSpriteFrame& frame) {
    std::vector<uint8_t> bytes;
    if (frame.pixels.size() != size_t(frame.width) * frame.height) throw std::invalid_argument("frame pixel count");
    if (!frame.fourbit) return frame.pixels;
    // A multiple of four fills whole 16-bit units and keeps the pixel count even, so the loop
    // below can read pixels in pairs.
    if (frame.width % 4) throw std::invalid_argument("4-bit frame width");
    for (size_t i = 0; i < frame.pixels.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>((frame.pixels[i] & 15) << 4 | (frame.pixels[i + 1] & 15)));
    return bytes;
}

}  // namespace

// The first code selects the form: 0 to 7 a run of 3 to 10 equal values, 8 to 11 literals, 12 to
// 15 zeros. For example 5,5,5,5 gives codes 1,5, then 12,0, stored as bytes 0x51, 0x0C.
std::vector<uint8_t> MKSPRITE_pack(const std::vector<uint8_t>& nibbles) {
    std::vector<uint8_t> codes;
    auto code = [&](uint32_t c) { codes.push_back(static_cast<uint8_t>(c & 15)); };
    size_t i = 0;
    const size_t n = nibbles.size();
    auto runat = [&](size_t at) {
        size_t r = 1;
        while (at + r < n && nibbles[at + r] == nibbles[at] && r < 10) ++r;
        return r;
    };
    while (i < n) {
        const uint8_t value = nibbles[i] & 15;
        if (value == 0) {
            size_t count = 1;
            while (i + count < n && (nibbles[i + count] & 15) == 0 && count < 63) ++count;
            // The count's upper two bits join the first code and the lower four form the second:
            // 20 zeros give 13,4. The count is at least 1, so a zero run never produces the end
            // pair 12,0.
            code(12 + (count >> 4));
            code(count & 15);
            i += count;
            continue;
        }
        const size_t run = runat(i);
        if (run >= 3) {
            code(run - 3);
            code(value);
            i += run;
            continue;
        }
        // Literals up to the next zero or run of three.
        size_t count = 0;
        while (i + count < n && count < 63 && (nibbles[i + count] & 15) != 0 && runat(i + count) < 3) ++count;
        // At least one literal is present here, since zeros and runs of three were handled above,
        // so the loop always advances.
        code(8 + (count >> 4));
        code(count & 15);
        for (size_t k = 0; k < count; ++k) code(nibbles[i + k]);
        i += count;
    }
    code(12);
    code(0);
    if (codes.size() % 2) code(0);
    std::vector<uint8_t> out;
    for (size_t k = 0; k < codes.size(); k += 2) out.push_back(static_cast<uint8_t>(codes[k] | codes[k + 1] << 4));
    return out;
}

std::vector<uint8_t> MKSPRITE_build(const MkSpriteBank& bank) {
    std::vector<uint8_t> out(HEADERSIZE, 0);
    put32(out, 0, TAG);
    // Sequences.
    const uint32_t table = grow(out, 4 + bank.sequences.size() * 8);
    put32(out, table, static_cast<uint32_t>(bank.sequences.size()));
    put32(out, 12, table);
    for (size_t s = 0; s < bank.sequences.size(); ++s) {
        const MkSpriteSequence& sequence = bank.sequences[s];
        // A missing sequence keeps offset 0 in its table entry, so later sequences keep their
        // numbers.
        if (sequence.words.empty()) continue;
        const uint32_t at = grow(out, 2 + sequence.words.size() * 2);
        out[at] = sequence.duration;
        out[at + 1] = sequence.group;
        for (size_t w = 0; w < sequence.words.size(); ++w) put16(out, static_cast<uint32_t>(at + 2 + w * 2), sequence.words[w]);
        put32(out, static_cast<uint32_t>(table + 4 + s * 8 + 4), at);
    }
    // Palettes.
    const uint32_t palettes = grow(out, 4 + bank.palettes.size() * 32);
    put32(out, palettes, static_cast<uint32_t>(bank.palettes.size()));
    for (size_t p = 0; p < bank.palettes.size(); ++p)
        for (int e = 0; e < 16; ++e) put16(out, static_cast<uint32_t>(palettes + 4 + p * 32 + e * 2), bank.palettes[p][e]);
    put32(out, 16, palettes);
    // Frames: the table word, the records, then the range record.
    const uint32_t frames = grow(out, 4 + bank.frames.size() * 16);
    put32(out, 24, frames);
    const uint32_t range = grow(out, 8);
    put16(out, range + 4, 0);
    put16(out, range + 6, static_cast<uint32_t>(bank.frames.size()));
    put32(out, 28, range);
    // Pixels.
    std::vector<uint8_t> pixels;
    uint32_t largest = 0;
    for (size_t f = 0; f < bank.frames.size(); ++f) {
        const MkSpriteFrame& frame = bank.frames[f];
        const uint32_t record = static_cast<uint32_t>(frames + 4 + f * 16);
        const std::vector<uint8_t> bytes = rows(frame);
        // Row width in 16-bit units: a 24-pixel 4-bit row is 6 units, 12 bytes. It must fit the
        // record's single byte.
        const uint32_t unit = frame.fourbit ? frame.width / 4u : frame.width / 2u;
        if (unit > 255 || frame.height > 255) throw std::invalid_argument("frame too large");
        put16(out, record, static_cast<uint16_t>(frame.xoffset));
        put16(out, record + 2, static_cast<uint16_t>(frame.yoffset));
        out[record + 4] = static_cast<uint8_t>(unit);
        out[record + 5] = static_cast<uint8_t>(frame.height);
        out[record + 6] = static_cast<uint8_t>((frame.packed ? 1 : 0) | (frame.fourbit ? 0x40 : 0));
        out[record + 7] = frame.palette;
        // Relative to the start of the pixel section, whose own offset goes into the header later.
        put32(out, record + 8, static_cast<uint32_t>(pixels.size()));
        // Measures the unpacked size, even for a frame stored packed.
        largest = std::max(largest, static_cast<uint32_t>(bytes.size()));
        if (frame.packed) {
            if (!frame.fourbit) throw std::invalid_argument("only 4-bit frames are packed");
            std::vector<uint8_t> nibbles(frame.pixels.begin(), frame.pixels.end());
            // The whole frame is coded as one stream, so runs may cross row ends.
            const std::vector<uint8_t> packed = MKSPRITE_pack(nibbles);
            pixels.insert(pixels.end(), packed.begin(), packed.end());
        } else {
            pixels.insert(pixels.end(), bytes.begin(), bytes.end());
        }
    }
    put32(out, 8, largest);
    // The pixels, then the direction table last, so its rows end with the bank.
    const uint32_t pixelstart = grow(out, pixels.size());
    std::copy(pixels.begin(), pixels.end(), out.begin() + pixelstart);
    put32(out, 32, pixelstart);
    // No count is stored with these 16-byte rows.
    const uint32_t directions = grow(out, bank.directions.size() * 16);
    for (size_t s = 0; s < bank.directions.size(); ++s)
        for (int d = 0; d < 8; ++d) put16(out, static_cast<uint32_t>(directions + s * 16 + d * 2), bank.directions[s][d]);
    put32(out, 20, directions);
    return out;
}
