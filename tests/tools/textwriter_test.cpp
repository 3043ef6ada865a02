/*
 * Reads back the bytes of text tables written plain, compressed with a dictionary, or assembled
 * from given codes. A table has a 14-byte header, the string offsets, the dictionary's prefixes,
 * its last bytes, and then the string data. Byte 0 of the header gives the order of its words,
 * byte 1 the code width (0 for plain), the word at 6 the size of the offsets in bytes and the word
 * at 10 the number of entries. The helpers find their way by these fields, so they need a table
 * that is not empty; an empty result is how the writer refuses its input.
 */
#include "mkdata/textwriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t word(const std::vector<uint8_t>& t, size_t at) {
    if (t[0] == 1) return uint32_t(t[at]) << 24 | uint32_t(t[at + 1]) << 16 | uint32_t(t[at + 2]) << 8 | t[at + 3];
    return uint32_t(t[at + 3]) << 24 | uint32_t(t[at + 2]) << 16 | uint32_t(t[at + 1]) << 8 | t[at];
}
// Offsets and prefixes are little-endian even in a table whose header words are big-endian.
uint16_t le16(const std::vector<uint8_t>& t, size_t at) { return uint16_t(t[at] | t[at + 1] << 8); }

// Where the string data starts, from the header.
size_t stringstart(const std::vector<uint8_t>& t) { return 14 + word(t, 6) + (t[1] ? 3 * word(t, 10) : 0); }

TEST(TextWriter, PlainLayout) {
    struct Row {
        bool bigendian;
        std::vector<std::string> strings;
        // An empty string takes no bytes and shares its offset with what follows: "", "ABCD", ""
        // start at 0, 0 and 4.
        std::vector<uint16_t> offsets;
        // The data is filled with zeros to a multiple of 4: the 11 bytes of RETRYCANCEL get one,
        // ABCD none.
        std::string data;  // with padding
    } rows[] = {
        {false, {"RETRY", "CANCEL"}, {0, 5}, std::string("RETRYCANCEL") + '\0'},
        {true, {"RETRY", "CANCEL"}, {0, 5}, std::string("RETRYCANCEL") + '\0'},
        {false, {"", "ABCD", ""}, {0, 0, 4}, "ABCD"},
        {false, {}, {}, ""},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> t = MKTEXT_plain(row.strings, row.bigendian);
        ASSERT_GE(t.size(), 14u);
        EXPECT_EQ(t[0], row.bigendian ? 1 : 0);
        EXPECT_EQ(t[1], 0);
        EXPECT_EQ(word(t, 6), 2 * row.strings.size());
        EXPECT_EQ(word(t, 10), 0u);
        for (size_t i = 0; i < row.offsets.size(); i++) EXPECT_EQ(le16(t, 14 + 2 * i), row.offsets[i]);
        EXPECT_EQ(std::string(t.begin() + long(stringstart(t)), t.end()), row.data);
    }
}

TEST(TextWriter, AssembledCodesArePackedMostSignificantFirst) {
    // Codes 257, 65, 256 in 9 bits: 100000001 001000001 100000000 -> 80 90 60 00 (27 bits + padding).
    const MkTextDictionary dictionary = {{65}, {66}};
    for (bool bigendian : {false, true}) {
        // Code 256 ends each string, and 257 is the first dictionary entry, here 65 followed by
        // 66.
        std::vector<uint8_t> t = MKTEXT_assemble({{257, 65, 256}, {256}}, dictionary, 9, bigendian);
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t[1], 9);
        EXPECT_EQ(word(t, 10), 1u);
        EXPECT_EQ(le16(t, 14), 0);
        EXPECT_EQ(le16(t, 16), 4);             // the first string's bytes
        EXPECT_EQ(le16(t, 18), 65);            // prefix of entry 0
        EXPECT_EQ(t[20], 66);                  // its last byte
        std::vector<uint8_t> data(t.begin() + long(stringstart(t)), t.end());
        // Each string starts on a new byte: the second's 9 bits give 80 00, and zeros fill the
        // data up to 8 bytes. The packed codes are the same for both byte orders.
        EXPECT_EQ(data, (std::vector<uint8_t>{0x80, 0x90, 0x60, 0x00, 0x80, 0x00, 0x00, 0x00}));
    }
    EXPECT_TRUE(MKTEXT_assemble({{1}}, {}, 0, false).empty());
    EXPECT_TRUE(MKTEXT_assemble({{1}}, {}, 17, false).empty());
    // One prefix but no last byte: the two lists must match in length.
    EXPECT_TRUE(MKTEXT_assemble({{1}}, {{65}, {}}, 9, false).empty());
}

TEST(TextWriter, CompressedDictionaryIsSoundAndSmall) {
    std::vector<std::string> strings;
    for (int i = 0; i < 200; i++) strings.push_back("THE QUARTERBACK THROWS TO THE RECEIVER ON PLAY " + std::to_string(i));
    for (bool bigendian : {false, true}) {
        std::vector<uint8_t> t = MKTEXT_compressed(strings, bigendian);
        std::vector<uint8_t> plain = MKTEXT_plain(strings, bigendian);
        ASSERT_FALSE(t.empty());
        EXPECT_LT(t.size() * 2, plain.size()) << "repetitive text compresses well";
        uint32_t n = word(t, 10);
        ASSERT_GT(n, 0u);
        // Each entry extends an earlier code; the width is the narrowest that holds code 256 + n.
        for (uint32_t j = 0; j < n; j++) {
            uint16_t prefix = le16(t, 14 + word(t, 6) + 2 * j);
            // Code 256 is no text, and an entry that named itself or a later one might never
            // finish expanding.
            EXPECT_TRUE(prefix < 256 || (prefix > 256 && prefix < 257 + j)) << j;
        }
        // With 255 entries the highest code is 511 and 9 bits do; one more makes it 512 and takes
        // 10.
        EXPECT_LT(256u + n, 1u << t[1]);
        EXPECT_GE(256u + n, 1u << (t[1] - 1));
        EXPECT_EQ((t.size() - stringstart(t)) % 4, 0u);
        EXPECT_EQ(t, MKTEXT_compressed(strings, bigendian)) << "deterministic";
    }
    // Without repeats the dictionary is small and the codes take 9 bits.
    std::vector<uint8_t> t = MKTEXT_compressed({"AB"}, false);
    EXPECT_EQ(t[1], 9);
    EXPECT_EQ(word(t, 10), 1u);
}

TEST(TextWriter, RefusesWhatTheDecoderCannotHold) {
    struct Row {
        const char* name;
        std::vector<std::string> strings;
        bool plainok;
        // The last row is where the two differ: its 80th string would start at 79 x 830 = 65570,
        // above 65535, while the compressed strings are far shorter.
        bool compressedok;
    } rows[] = {
        {"899 bytes", {std::string(899, 'A')}, true, true},
        {"900 bytes", {std::string(900, 'A')}, false, false},
        {"zero byte", {std::string("A\0B", 3)}, false, false},
        {"string starts beyond 16 bits", std::vector<std::string>(80, std::string(830, 'x')), false, true},
    };
    // Bytes 1..255 walked in steps: every pair of neighbours in it differs by the step.
    auto walk = [](int step) {
        std::string s;
        // The steps used share no factor with 255, so a walk meets each value from 1 to 255 once
        // and holds no zero byte.
        for (int k = 0, x = 0; k < 255; k++, x = (x + step) % 255) s += static_cast<char>(1 + x);
        return s;
    };
    // A full dictionary of pairs with other steps, then 510 bytes whose pairs it lacks: 511 codes.
    std::vector<std::string> full;
    for (int step : {4, 7, 8, 11, 13, 14, 16, 19, 22, 23, 26, 28, 29, 31, 32, 37, 38}) full.push_back(walk(step));
    // Steps 1 and 2 are not in the list above, and the join from 255 back to 1 is again a step of
    // 1, so none of these pairs occurs in the other strings.
    std::string noisy = walk(1) + walk(2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(!MKTEXT_plain(row.strings, false).empty(), row.plainok);
        EXPECT_EQ(!MKTEXT_compressed(row.strings, false).empty(), row.compressedok);
    }
        EXPECT_FALSE(MKTEXT_compressed({noisy}, false).empty()) << "its own pairs make the dictionary";
    EXPECT_FALSE(MKTEXT_compressed(full, false).empty());
    full.push_back(noisy);
    // Plain still takes the set: 510 bytes are below the limit of 900 and the offsets stay small,
    // so the refusal below comes from the codes.
    EXPECT_FALSE(MKTEXT_plain(full, false).empty());
    EXPECT_TRUE(MKTEXT_compressed(full, false).empty());
}

}  // namespace
