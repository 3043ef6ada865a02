// Reads back the 16-bit PCM WAV files the virtual sound device writes.
#pragma once
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The samples (interleaved), or nothing when the file is not a 44-byte-header PCM WAV whose RIFF and
// data sizes match its length.
inline std::vector<int16_t> readwav(const std::string& path, uint16_t* channels, uint32_t* rate) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 36, "data", 4)) return {};
    auto get32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24; };
    if (get32(4) != bytes.size() - 8 || get32(40) != bytes.size() - 44) return {};
    *channels = static_cast<uint16_t>(bytes[22] | bytes[23] << 8);
    *rate = get32(24);
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
    return samples;
}
