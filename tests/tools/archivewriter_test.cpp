#include "mkdata/archivewriter.h"

#include "engine/archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t le32(const Bytes& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

// Inputs of the kinds the game's archives hold, all from fixed seeds.
enum class Kind { Random, Text, Runs, Mixed, Sparse };

Bytes makeinput(Kind kind, size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(size);
    static const char* const words[] = {"quarterback ", "punt ", "field goal ", "Harbor City ", "Marsh Owls ",
                                        "touchdown ",   "3rd and 7 ", "\n",       "safety ",      "blitz "};
    size_t i = 0;
    switch (kind) {
    case Kind::Random:
        for (uint8_t& byte : out) byte = static_cast<uint8_t>(random());
        break;
    case Kind::Text:
        while (i < size) {
            for (const char* c = words[random() % 10]; *c && i < size; ++c) out[i++] = static_cast<uint8_t>(*c);
        }
        break;
    case Kind::Runs:
        while (i < size) {
            uint8_t value = static_cast<uint8_t>(random() % 4);
            for (size_t n = 1 + random() % 3000; n-- > 0 && i < size;) out[i++] = value;
        }
        break;
    case Kind::Mixed:  // 16-bit pixels: flat areas, gradients and noise
        while (i + 1 < size) {
            uint32_t mode = random() % 3;
            uint16_t pixel = static_cast<uint16_t>(random());
            for (size_t n = 1 + random() % 400; n-- > 0 && i + 1 < size; i += 2) {
                if (mode == 1) ++pixel;
                if (mode == 2) pixel = static_cast<uint16_t>(random());
                out[i] = static_cast<uint8_t>(pixel);
                out[i + 1] = static_cast<uint8_t>(pixel >> 8);
            }
        }
        break;
    case Kind::Sparse:  // far repeats: distances up to and beyond the window
        for (uint8_t& byte : out) byte = static_cast<uint8_t>(random() % 7 == 0 ? random() : 0);
        for (size_t at = 70000; at + 300 < size; at += 70001)
            std::memcpy(&out[at], &out[at - 65535], 300);
        break;
    }
    return out;
}

// What the game does with a packed entry: blocks of 4096 bytes, a fresh reader on each.
bool unpacks(const Bytes& packed, const Bytes& original) {
    Bytes out(original.size() + 16, 0xEE);
    if (!ARC_unpackmemory(out.data(), static_cast<uint32_t>(original.size()), packed.data(),
                          static_cast<uint32_t>(packed.size())))
        return false;
    for (size_t i = original.size(); i < out.size(); ++i)
        if (out[i] != 0xEE) return false;  // nothing past the end
    out.resize(original.size());
    return out == original;
}

}  // namespace

TEST(ArchivePacker, RoundTripsThroughTheDecoderForManyInputs) {
    const Kind kinds[] = {Kind::Random, Kind::Text, Kind::Runs, Kind::Mixed, Kind::Sparse};
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 300; ++size) sizes.push_back(size);
    for (size_t size = 301; size < 20000; size = size * 5 / 4 + 7) sizes.push_back(size);
    for (size_t size : {4095u, 4096u, 4097u, 8191u, 8192u, 65535u, 65536u, 65537u, 100000u}) sizes.push_back(size);
    uint32_t seed = 1;
    for (Kind kind : kinds) {
        for (size_t size : sizes) {
            Bytes input = makeinput(kind, size, seed++);
            Bytes packed = MKARC_pack(input);
            ASSERT_TRUE(unpacks(packed, input)) << "kind " << int(kind) << " size " << size;
        }
    }
}

TEST(ArchivePacker, EveryShortStringOfTwoLettersRoundTrips) {
    // Short inputs end in short matches at every bit position: the reader starts the last token
    // only with 8 bits of the stream left.
    for (uint32_t length = 1; length <= 13; ++length) {
        for (uint32_t pattern = 0; pattern < (1u << length); ++pattern) {
            Bytes input(length);
            for (uint32_t i = 0; i < length; ++i) input[i] = (pattern >> i) & 1 ? 'b' : 'a';
            ASSERT_TRUE(unpacks(MKARC_pack(input), input)) << std::string(input.begin(), input.end());
        }
    }
}

TEST(ArchivePacker, PackedSizesNearABlockBoundaryRoundTrip) {
    // Mostly incompressible data of growing size: the packed sizes walk across the 4096-byte
    // boundaries, so the last token lands in every position near a block's end.
    int near = 0;
    for (size_t size = 3900; size < 13000; size += 3) {
        Bytes input = makeinput(Kind::Mixed, size, static_cast<uint32_t>(size));
        for (size_t i = 0; i < size; i += 50) input[i] = static_cast<uint8_t>(i * 7);
        Bytes packed = MKARC_pack(input);
        size_t intoblock = packed.size() % 4096;
        if (intoblock < 8 || intoblock > 4088) ++near;
        ASSERT_TRUE(unpacks(packed, input)) << "size " << size << " packed " << packed.size();
    }
    EXPECT_GT(near, 5);
}

TEST(ArchivePacker, TokensNeverCrossABlockAndTheBlockEndIsSkipped) {
    // Reading the stream as one block, or in blocks of another size, gives other bytes: the
    // packer relies on (and so exercises) the 4096-byte blocks of the reader.
    Bytes input = makeinput(Kind::Mixed, 40000, 99);
    Bytes packed = MKARC_pack(input);
    ASSERT_GT(packed.size(), 3 * 4096u);
    ASSERT_TRUE(unpacks(packed, input));
    Bytes out(input.size());
    int64_t whole = unpackbits(out.data(), packed.data(), 0, ARC_WINDOW, static_cast<uint32_t>(packed.size() * 8),
                               static_cast<uint32_t>(out.size()));
    EXPECT_FALSE(whole == int64_t(input.size()) && out == input);
}

TEST(ArchivePacker, CompressesWhatRepeats) {
    struct Row {
        Kind kind;
        double atmost;  // packed / original
    };
    const Row rows[] = {{Kind::Text, 0.35}, {Kind::Runs, 0.02}, {Kind::Mixed, 0.9}};
    for (const Row& row : rows) {
        Bytes input = makeinput(row.kind, 50000, 5);
        Bytes packed = MKARC_pack(input);
        EXPECT_LT(double(packed.size()) / input.size(), row.atmost) << int(row.kind);
    }
    // 2000 equal bytes: one literal and eight 255-byte matches of distance 1.
    EXPECT_LE(MKARC_pack(Bytes(2000, 'x')).size(), 32u);
}

TEST(ArchiveBuilder, TableOffsetsSizesAndPackedSizes) {
    Bytes text = makeinput(Kind::Text, 5000, 3);
    Bytes noise = makeinput(Kind::Random, 777, 4);
    std::vector<MkEntry> entries = {
        {text, true},    // packs
        {noise, true},   // does not pack: stored
        {text, false},   // stored on request
        {{}, true},      // empty
        {{1, 2, 3}, true},
    };
    Bytes archive = MKARC_build(entries, 8);
    uint32_t end = 0;
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        uint32_t offset = le32(archive, i * 12), size = le32(archive, i * 12 + 4),
                 packedsize = le32(archive, i * 12 + 8);
        if (i >= entries.size()) {  // beyond the given entries: empty, at the end
            EXPECT_EQ(offset, archive.size());
            EXPECT_EQ(size, 0u);
            EXPECT_EQ(packedsize, 0u);
            continue;
        }
        EXPECT_EQ(offset % 4, 0u);
        EXPECT_GE(offset, end);
        EXPECT_EQ(size, entries[i].data.size());
        Bytes stored(archive.begin() + offset, archive.begin() + offset + (packedsize ? packedsize : size));
        if (i == 0) {
            ASSERT_GT(packedsize, 0u);
            EXPECT_LT(packedsize, size);
            EXPECT_EQ(stored, MKARC_pack(text));
            EXPECT_TRUE(unpacks(stored, text));
        } else {
            EXPECT_EQ(packedsize, 0u);
            EXPECT_EQ(stored, entries[i].data);
        }
        end = offset + static_cast<uint32_t>(stored.size());
    }
    EXPECT_EQ(archive.size(), end);
}

TEST(ArchiveBuilder, NestedArchiveTableIsFollowedByItsData) {
    std::vector<MkEntry> entries = {{{9, 8, 7, 6, 5}, true}, {{}, false}, {Bytes(40, 1), true}};
    Bytes nested = MKARC_buildnested(entries);
    EXPECT_EQ(le32(nested, 0), 36u);  // the table's size, as the game takes it
    for (size_t i = 0; i < entries.size(); ++i) {
        uint32_t offset = le32(nested, i * 12), size = le32(nested, i * 12 + 4);
        EXPECT_EQ(le32(nested, i * 12 + 8), 0u);  // handed out in place: never packed
        EXPECT_EQ(Bytes(nested.begin() + offset, nested.begin() + offset + size), entries[i].data);
    }
}
