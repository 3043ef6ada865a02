// Picture records of the picture archives and the byte-run packing the game's unpacker reads.
#pragma once
#include <cstdint>
#include <vector>

// A picture record: 0 at byte 0 (unless packed), width, height and bits at 4, 6, 8 (u16), the pixels
// from 10 (4-bit pairs with the left pixel in the high nibble), then the colour table (16 or 256
// a1r5g5b5 entries for 4 and 8 bits, none for 16). Byte 0 is 1 so that the record reads as unpacked.
std::vector<uint8_t> MKPIC_record(uint16_t width, uint16_t height, uint16_t bits, const std::vector<uint8_t>& pixels,
                                  const std::vector<uint16_t>& colours);
// The same record packed: 0 at byte 0, then the byte-run stream of the whole record.
std::vector<uint8_t> MKPIC_packrecord(const std::vector<uint8_t>& record);
// The byte-run stream (format byte 0) that the game's unpacklz turns back into data.
std::vector<uint8_t> MKPIC_bytepack(const std::vector<uint8_t>& data);
