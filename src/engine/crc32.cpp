/*
 * Computes CRC-32 a byte at a time; the 256-entry table is built at compile time, so one lookup
 * replaces eight shift-and-xor steps.
 */
#include "engine/crc32.h"

#include <array>

static constexpr uint32_t CRCPOLY = 0xEDB88320u;

static constexpr std::array<uint32_t, 256> makecrctable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; bit++) value = (value & 1) ? (value >> 1) ^ CRCPOLY : value >> 1;
        table[i] = value;
    }
    return table;
}

static constexpr std::array<uint32_t, 256> crctable = makecrctable();
// Stops the build if a change to the polynomial or the bit order alters the table.
static_assert(crctable[1] == 0x77073096u && crctable[255] == 0x2D02EF8Du);

uint32_t CRC_compute(const void* data, uint32_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; i++) crc = crctable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
