// Writes packed data archives in the game's format: a table of 12-byte entries (offset, size,
// packed size; little-endian) followed by the entries' data, packed where packing helps.
#pragma once
#include <cstdint>
#include <vector>

struct MkEntry {
    std::vector<uint8_t> data;
    bool pack;  // try to pack; stored as is when packing does not make it smaller
};

// An archive file. tableentries is the entry count the game's callers pass (table size / 12);
// entries beyond the given ones are written empty (offset of the end, size 0). Entries start on
// 4-byte boundaries; a packed entry's packed size is its packed byte count, a stored one's 0.
std::vector<uint8_t> MKARC_build(const std::vector<MkEntry>& entries, uint32_t tableentries);
// An archive stored as an entry of another: offsets count from the entry's start and the table is
// followed directly by the data (the game reads its size from the first offset). The game hands
// out these entries in place, so they are always stored (the pack flag is not used).
std::vector<uint8_t> MKARC_buildnested(const std::vector<MkEntry>& entries);
// Packs bytes into the stream the game's unpackbits reads, header included: tokens never cross a
// 4096-byte block, every block ends in bits the reader skips, and the stream ends at least 8 bits
// after the start of its last token.
std::vector<uint8_t> MKARC_pack(const std::vector<uint8_t>& data);
