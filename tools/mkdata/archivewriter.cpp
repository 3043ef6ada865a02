#include "archivewriter.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

namespace {

// The game reads a packed entry in blocks of this many bytes and starts a fresh bit reader on
// each; within a block it starts a token only while 8 or more bits are left.
constexpr uint64_t BLOCKBITS = 4096 * 8;
constexpr uint32_t WINDOW = 65536;
constexpr uint32_t MINMATCH = 3;
constexpr uint32_t MAXMATCH = 255;  // longer length codes wrap around in the decoder's 8 bits
constexpr uint32_t MAXRUN = 127;
constexpr uint32_t HASHBITS = 16;
constexpr int CHAINLIMIT = 96;
constexpr uint8_t HEADER = 0x01;  // one header byte (a first byte of 3 would announce five)

class BitStream {
public:
    std::vector<uint8_t> bytes;
    uint64_t pos = 0;  // bits written

    void put(uint32_t value, uint32_t count) {
        for (uint32_t i = count; i-- > 0;) {
            if (pos % 8 == 0) bytes.push_back(0);
            if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(0x80u >> (pos % 8));
            ++pos;
        }
    }
    uint64_t blockleft() const { return BLOCKBITS - pos % BLOCKBITS; }
    // Fills the rest of the block: a literal run of no bytes (8 bits) wherever the reader would
    // still start a token, then zero bits it never looks at.
    void padblock() {
        uint64_t left = blockleft();
        if (left == BLOCKBITS) return;
        for (; left >= 8; left -= 8) put(0x80, 8);
        put(0, static_cast<uint32_t>(left));
    }
    // Places the next token of count bits wholly inside a block, where the reader will start it.
    void reserve(uint32_t count) {
        uint64_t left = blockleft();
        if (left < 8 || count > left) padblock();
    }
};

// Bits of the distance code at output position p: b and, for the truncated code, u.
struct DistanceCode {
    uint32_t b;
    bool plain;
    uint32_t u;
};

DistanceCode distancecode(uint32_t p) {
    uint32_t w = std::min(p, WINDOW);
    uint32_t b = 1 + std::min(p >= 1 ? static_cast<uint32_t>(std::bit_width(p)) - 1 : 0u, 15u);
    if ((uint64_t{1} << b) == w) return {b, true, 0};
    return {b, false, static_cast<uint32_t>((uint64_t{1} << b) - w - 1)};
}

uint32_t maxdistance(uint32_t p) { return p < WINDOW ? p : WINDOW - 1; }

uint32_t lengthbits(uint32_t length) {
    if (length == MINMATCH) return 1;
    uint32_t k = static_cast<uint32_t>(std::bit_width(length - 2)) - 1;
    return (k == 7 ? 8 : k + 1) + k;
}

uint32_t distancebits(uint32_t distance, uint32_t p) {
    DistanceCode code = distancecode(p);
    if (code.plain) return code.b;
    return distance < code.u ? code.b - 1 : code.b;
}

void putlength(BitStream& out, uint32_t length) {
    if (length == MINMATCH) {
        out.put(1, 1);
        return;
    }
    uint32_t k = static_cast<uint32_t>(std::bit_width(length - 2)) - 1;
    out.put(1, k + 1);  // k zeros, then the 1 that ends them
    out.put(length - 2 - (1u << k), k);
}

void putdistance(BitStream& out, uint32_t distance, uint32_t p) {
    DistanceCode code = distancecode(p);
    if (code.plain) {
        out.put(distance, code.b);
    } else if (distance < code.u) {
        out.put(distance, code.b - 1);
    } else {
        out.put((distance + code.u) >> 1, code.b - 1);
        out.put((distance + code.u) & 1, 1);
    }
}

// Literal runs; laststart is left at the start of the last one.
void putliterals(BitStream& out, const uint8_t* data, uint32_t count, uint64_t* laststart) {
    while (count > 0) {
        uint64_t left = out.blockleft();
        if (left < 16) {  // not even one byte fits: the next block
            out.padblock();
            continue;
        }
        uint32_t run = static_cast<uint32_t>(std::min<uint64_t>({count, MAXRUN, (left - 8) / 8}));
        *laststart = out.pos;
        out.put(1, 1);
        out.put(run, 7);
        for (uint32_t i = 0; i < run; ++i) out.put(data[i], 8);
        data += run;
        count -= run;
    }
}

uint32_t hash3(const uint8_t* p, uint32_t bits) {
    uint32_t v = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    return (v * 2654435761u) >> (32 - bits);
}

struct Matcher {
    const std::vector<uint8_t>& data;
    uint32_t bits;  // hash width: a small input needs no full-size table
    std::vector<int32_t> head;
    std::vector<int32_t> prev;
    uint32_t inserted = 0;

    explicit Matcher(const std::vector<uint8_t>& bytes)
        : data(bytes),
          bits(std::clamp<uint32_t>(static_cast<uint32_t>(std::bit_width(bytes.size())), 8, HASHBITS)),
          head(size_t{1} << bits, -1),
          prev(bytes.size(), -1) {}

    void insertupto(uint32_t p) {
        for (; inserted < p && inserted + MINMATCH <= data.size(); ++inserted) {
            uint32_t h = hash3(&data[inserted], bits);
            prev[inserted] = head[h];
            head[h] = static_cast<int32_t>(inserted);
        }
        inserted = std::max(inserted, p);
    }

    // The longest match at p (preferring the nearer of equals): its length, 0 when under 3.
    uint32_t find(uint32_t p, uint32_t* distance) {
        insertupto(p);
        uint32_t n = static_cast<uint32_t>(data.size());
        if (p + MINMATCH > n) return 0;
        uint32_t limit = std::min(MAXMATCH, n - p);
        uint32_t best = 0;
        uint32_t farthest = maxdistance(p);
        int chain = CHAINLIMIT;
        for (int32_t c = head[hash3(&data[p], bits)]; c >= 0 && chain-- > 0; c = prev[static_cast<uint32_t>(c)]) {
            uint32_t d = p - static_cast<uint32_t>(c);
            if (d > farthest) break;
            const uint8_t* a = &data[static_cast<uint32_t>(c)];
            const uint8_t* b = &data[p];
            if (a[best] != b[best]) continue;
            uint32_t len = 0;
            while (len < limit && a[len] == b[len]) ++len;
            if (len > best) {
                best = len;
                *distance = d;
                if (len == limit) break;
            }
        }
        return best >= MINMATCH ? best : 0;
    }
};

}  // namespace

std::vector<uint8_t> MKARC_pack(const std::vector<uint8_t>& data) {
    BitStream out;
    out.put(HEADER, 8);
    uint32_t n = static_cast<uint32_t>(data.size());
    Matcher matcher(data);
    uint64_t laststart = out.pos;  // where the last token starts
    uint32_t literalstart = 0;
    uint32_t p = 0;
    auto flushliterals = [&](uint32_t upto) {
        if (upto > literalstart) putliterals(out, &data[literalstart], upto - literalstart, &laststart);
        literalstart = upto;
    };
    while (p < n) {
        uint32_t distance = 0;
        uint32_t length = matcher.find(p, &distance);
        if (length) {
            // Lazy step: a longer match one byte on is worth a literal.
            uint32_t nextdistance = 0;
            uint32_t next = p + 1 < n ? matcher.find(p + 1, &nextdistance) : 0;
            if (next > length + 1) {
                ++p;
                continue;
            }
            if (length == MINMATCH && distancebits(distance, p) + 2 >= 24) length = 0;  // literals are cheaper
        }
        if (!length) {
            ++p;
            continue;
        }
        flushliterals(p);
        out.reserve(1 + lengthbits(length) + distancebits(distance, p));
        laststart = out.pos;
        out.put(0, 1);
        putlength(out, length);
        putdistance(out, distance, p);
        p += length;
        literalstart = p;
    }
    flushliterals(n);
    // The reader starts the last token only with 8 bits of the stream left from its start.
    if (out.pos < laststart + 8) out.put(0, static_cast<uint32_t>(laststart + 8 - out.pos));
    return std::move(out.bytes);
}

namespace {

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void align4(std::vector<uint8_t>& out) {
    while (out.size() % 4) out.push_back(0);
}

[[noreturn]] void fail(const char* message) {
    std::fprintf(stderr, "archive writer: %s\n", message);
    std::abort();
}

}  // namespace

std::vector<uint8_t> MKARC_build(const std::vector<MkEntry>& entries, uint32_t tableentries) {
    if (entries.size() > tableentries) fail("more entries than the table holds");
    std::vector<uint8_t> out(size_t{tableentries} * 12, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const MkEntry& entry = entries[i];
        align4(out);
        uint32_t offset = static_cast<uint32_t>(out.size());
        uint32_t packedsize = 0;
        if (entry.pack && !entry.data.empty()) {
            std::vector<uint8_t> packed = MKARC_pack(entry.data);
            if (packed.size() < entry.data.size()) {
                packedsize = static_cast<uint32_t>(packed.size());
                out.insert(out.end(), packed.begin(), packed.end());
            }
        }
        if (!packedsize) out.insert(out.end(), entry.data.begin(), entry.data.end());
        if (out.size() > 0x7FFFFFFFu) fail("archive larger than 2 GiB");
        put32(out, i * 12, offset);
        put32(out, i * 12 + 4, static_cast<uint32_t>(entry.data.size()));
        put32(out, i * 12 + 8, packedsize);
    }
    for (size_t i = entries.size(); i < tableentries; ++i) put32(out, i * 12, static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> MKARC_buildnested(const std::vector<MkEntry>& entries) {
    std::vector<uint8_t> out(entries.size() * 12, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        align4(out);
        put32(out, i * 12, static_cast<uint32_t>(out.size()));
        put32(out, i * 12 + 4, static_cast<uint32_t>(entries[i].data.size()));
        out.insert(out.end(), entries[i].data.begin(), entries[i].data.end());
    }
    return out;
}
