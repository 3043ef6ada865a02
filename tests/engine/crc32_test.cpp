#include "engine/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The complement of the usual CRC-32 of each text.
TEST(Crc32, ComplementOfTheUsualCrc) {
    struct Row {
        const char* text;
        uint32_t crc;
    };
    const Row rows[] = {
        {"abc", 0xCADBBE3Du},        // usual 0x352441C2
        {"", 0xFFFFFFFFu},           // nothing taken in: the start value
        {"a", 0x174841BCu},          // usual 0xE8B7BE43
        {"123456789", 0x340BC6D9u},  // usual 0xCBF43926
        {"The quick brown fox jumps over the lazy dog", 0xBEB05CC6u},  // usual 0x414FA339
    };
    for (const Row& row : rows)
        EXPECT_EQ(CRC_compute(row.text, static_cast<uint32_t>(std::strlen(row.text))), row.crc) << row.text;
}

TEST(Crc32, EveryByteValueCounts) {
    uint8_t bytes[256];
    for (int i = 0; i < 256; i++) bytes[i] = static_cast<uint8_t>(i);
    uint32_t whole = CRC_compute(bytes, sizeof bytes);
    for (int i = 0; i < 256; i += 51) {
        bytes[i] ^= 0x80;
        EXPECT_NE(CRC_compute(bytes, sizeof bytes), whole) << i;
        bytes[i] ^= 0x80;
    }
    EXPECT_EQ(CRC_compute(bytes, sizeof bytes), whole);
}

}  // namespace
