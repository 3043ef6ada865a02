/*
 * Serialises tagged chunks into one byte buffer; MKCHUNK_build feeds them through MKCHUNK_append
 * in order.
 */
#include "chunkwriter.h"

static void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool MKCHUNK_append(std::vector<uint8_t>& file, const std::string& tag, const std::vector<uint8_t>& data) {
    // Checked before the first insert, so a refusal leaves file untouched; data may hold at most
    // 0xFFFFFF - 8 = 0xFFFFF7 bytes.
    if (tag.size() != 4 || data.size() > MKCHUNK_MAXSIZE - 8) return false;
    file.insert(file.end(), tag.begin(), tag.end());
    put32(file, static_cast<uint32_t>(data.size() + 8));
    file.insert(file.end(), data.begin(), data.end());
    return true;
}

std::vector<uint8_t> MKCHUNK_build(const std::vector<MkChunk>& chunks) {
    std::vector<uint8_t> file;
    for (const MkChunk& chunk : chunks)
        if (!MKCHUNK_append(file, chunk.tag, chunk.data)) return {};
    return file;
}
