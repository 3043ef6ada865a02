// Writes chunk files: a sequence of chunks, each an 8-byte header (four-character tag, then the
// chunk's size including the header; little-endian) followed by its data.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MkChunk {
    std::string tag;  // exactly four characters
    std::vector<uint8_t> data;
};

constexpr uint32_t MKCHUNK_MAXSIZE = 0xFFFFFF;  // largest chunk, header included

// Appends one chunk; false (and nothing appended) when the tag is not four characters or the chunk
// would exceed MKCHUNK_MAXSIZE.
bool MKCHUNK_append(std::vector<uint8_t>& file, const std::string& tag, const std::vector<uint8_t>& data);
// The chunks one after the other; empty when any of them can't be written.
std::vector<uint8_t> MKCHUNK_build(const std::vector<MkChunk>& chunks);
