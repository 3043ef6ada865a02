// Writes text tables in the game's format (see src/engine/texttables.h): plain, or compressed with a
// static dictionary of prefix codes, with the header words in either byte order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MkTextDictionary {
    std::vector<uint16_t> prefixes;  // entry j stands for code 257 + j
    std::vector<uint8_t> lastbytes;
};

// The strings as plain bytes. Empty when a string holds a zero byte or is longer than the decoder's
// 899 bytes, or when a string starts beyond 16-bit offsets.
std::vector<uint8_t> MKTEXT_plain(const std::vector<std::string>& strings, bool bigendian);
// The strings compressed with a dictionary built from them (LZW-style: each entry extends an
// earlier code by one byte), codes as narrow as the dictionary allows (at least 9 bits). Empty
// under the plain limits, or when a string needs more than 450 codes.
std::vector<uint8_t> MKTEXT_compressed(const std::vector<std::string>& strings, bool bigendian);
// A compressed table of the given code sequences (written as given: include the end code 256),
// dictionary and code width. Empty when a string starts beyond 16-bit offsets or width is not 1..16.
std::vector<uint8_t> MKTEXT_assemble(const std::vector<std::vector<uint16_t>>& strings,
                                     const MkTextDictionary& dictionary, uint8_t width, bool bigendian);
