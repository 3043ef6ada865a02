/*
 * Lays out picture records and packs them. MKPIC_record writes the plain form, and
 * MKPIC_packrecord puts two zero bytes before the MKPIC_bytepack stream of such a record. In the
 * stream 0x80 | n starts n literal bytes, a byte from 4 to 127 is a match length followed by a
 * 16-bit distance, and 0 ends it. Eight bytes of 0x41 become 00 81 41 07 01 00 00.
 */
#include "picturewriter.h"

#include <algorithm>
#include <cstddef>

// Low byte first; bits above the sixteenth are dropped.
static void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

std::vector<uint8_t> MKPIC_record(uint16_t width, uint16_t height, uint16_t bits, const std::vector<uint8_t>& pixels,
                                  const std::vector<uint16_t>& colours) {
    std::vector<uint8_t> out;
    put16(out, 1);
    put16(out, 0);
    put16(out, width);
    put16(out, height);
    put16(out, bits);
    // Copied as given, so the caller must supply exactly the bytes that width, height and bits
    // call for.
    out.insert(out.end(), pixels.begin(), pixels.end());
    for (uint16_t colour : colours) put16(out, colour);
    return out;
}

std::vector<uint8_t> MKPIC_packrecord(const std::vector<uint8_t>& record) {
    std::vector<uint8_t> out{0, 0};
    std::vector<uint8_t> stream = MKPIC_bytepack(record);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Greedy: at each position the longest earlier match (hash chains over three bytes, within 65535
// bytes back) of at least four bytes, else a literal.
std::vector<uint8_t> MKPIC_bytepack(const std::vector<uint8_t>& data) {
    constexpr size_t WINDOW = 65535, MAXMATCH = 127, MAXLITERAL = 127, MINMATCH = 4, CHAIN = 64;
    std::vector<uint8_t> out{0};
    std::vector<int64_t> head(1 << 16, -1), previous(data.size(), -1);
    auto hash = [&](size_t at) { return ((data[at] << 8) ^ (data[at + 1] << 4) ^ data[at + 2]) & 0xFFFF; };
    std::vector<uint8_t> literals;
    auto flush = [&]() {
        for (size_t start = 0; start < literals.size(); start += MAXLITERAL) {
            size_t n = std::min(MAXLITERAL, literals.size() - start);
            out.push_back(uint8_t(0x80 | n));
            out.insert(out.end(), literals.begin() + long(start), literals.begin() + long(start + n));
        }
        literals.clear();
    };
    auto insert = [&](size_t at) {
        // The hash reads three bytes, so the last two positions are never entered.
        if (at + 2 >= data.size()) return;
        uint32_t h = hash(at);
        previous[at] = head[h];
        head[h] = int64_t(at);
    };
    size_t at = 0;
    while (at < data.size()) {
        size_t best = 0, distance = 0;
        if (at + 2 < data.size()) {
            int64_t candidate = head[hash(at)];
            for (size_t steps = 0; candidate >= 0 && steps < CHAIN; steps++, candidate = previous[size_t(candidate)]) {
                size_t from = size_t(candidate);
                // Chains run from newest to oldest, so every later candidate would be farther away
                // still.
                if (at - from > WINDOW) break;
                size_t length = 0;
                // The match may run past `at` into its own output, which is how a run of one byte
                // packs at distance 1.
                while (length < MAXMATCH && at + length < data.size() && data[from + length] == data[at + length])
                    length++;
                // Only a longer match replaces the best, so the nearest wins a tie.
                if (length > best) best = length, distance = at - from;
            }
        }
        if (best >= MINMATCH) {
            flush();
            out.push_back(uint8_t(best));
            put16(out, uint32_t(distance));
            // Positions inside the match are entered too, so later data can match from the middle
            // of it.
            for (size_t i = 0; i < best; i++) insert(at + i);
            at += best;
        } else {
            literals.push_back(data[at]);
            insert(at);
            at++;
        }
    }
    flush();
    out.push_back(0);
    return out;
}
