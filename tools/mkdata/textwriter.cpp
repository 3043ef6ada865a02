/*
 * Turns lists of strings into the bytes of a text table, either plain or as LZW-style codes. The
 * three public functions all end in table(), which lays out a 14-byte header, the string offsets,
 * the dictionary if there is one, and the string data. MKTEXT_compressed builds one dictionary
 * over all the strings, then encodes each string against the finished dictionary and passes the
 * codes to MKTEXT_assemble for packing. Failure is reported as an empty vector, so a caller has to
 * test for that.
 */
#include "textwriter.h"

#include <bit>
#include <map>
#include <utility>

namespace {

constexpr size_t MAXLENGTH = 899;   // decoded bytes the game's decoder holds
constexpr size_t MAXCODES = 450;    // codes of one string the decoder reads
// Codes 0 to 255 are literal bytes and 256 ends a string, so entries start at 257; 3839 of them
// put the last code at 257 + 3838 = 4095.
constexpr uint32_t MAXDICTIONARY = 4096 - 257;  // keeps codes within 12 bits

void put32(std::vector<uint8_t>& out, uint32_t value, bool bigendian) {
    for (int i = 0; i < 4; i++) {
        int shift = bigendian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Offsets and prefixes go through here and stay little-endian even when the header words are
// big-endian.
void put16le(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Header, offset table, dictionary and the string data padded to a multiple of 4. Empty when a
// string starts beyond 16-bit offsets.
std::vector<uint8_t> table(const std::vector<std::vector<uint8_t>>& strings, const MkTextDictionary* dictionary,
                           uint8_t width, bool bigendian) {
    std::vector<uint8_t> out;
    uint32_t n = dictionary ? static_cast<uint32_t>(dictionary->prefixes.size()) : 0;
    out.push_back(bigendian ? 1 : 0);
    out.push_back(width);
    put32(out, 0, bigendian);
    put32(out, static_cast<uint32_t>(2 * strings.size()), bigendian);
    put32(out, n, bigendian);
    size_t offset = 0;
    for (const auto& string : strings) {
        // Offsets count from the start of the string data, and only a start is tested: the last
        // string may run past 65535.
        if (offset > 0xFFFF) return {};
        put16le(out, static_cast<uint32_t>(offset));
        offset += string.size();
    }
    if (dictionary) {
        for (uint16_t prefix : dictionary->prefixes) put16le(out, prefix);
        out.insert(out.end(), dictionary->lastbytes.begin(), dictionary->lastbytes.end());
    }
    for (const auto& string : strings) out.insert(out.end(), string.begin(), string.end());
    // At this point offset is the total of the string bytes, so the padding depends on the data's
    // length and not on the whole table's.
    while (offset % 4 != 0) {
        out.push_back(0);
        offset++;
    }
    return out;
}

// Packs codes highest bit first, filling the last byte with zero bits. At width 9 the codes 65 and
// 256 become 20 C0 00 in hex. At most 7 bits wait between codes, so even a 16-bit code fits the
// accumulator.
std::vector<uint8_t> packcodes(const std::vector<uint16_t>& codes, uint8_t width) {
    std::vector<uint8_t> bytes;
    uint32_t accumulator = 0;
    int bits = 0;
    for (uint16_t code : codes) {
        accumulator = accumulator << width | (code & ((1u << width) - 1));
        bits += width;
        while (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<uint8_t>(accumulator >> bits));
        }
        accumulator &= (1u << bits) - 1;
    }
    if (bits > 0) bytes.push_back(static_cast<uint8_t>(accumulator << (8 - bits)));
    return bytes;
}

bool plainlimits(const std::vector<std::string>& strings) {
    for (const auto& string : strings)
        if (string.size() > MAXLENGTH || string.find('\0') != std::string::npos) return false;
    return true;
}

}  // namespace

std::vector<uint8_t> MKTEXT_plain(const std::vector<std::string>& strings, bool bigendian) {
    if (!plainlimits(strings)) return {};
    std::vector<std::vector<uint8_t>> data;
    for (const auto& string : strings) data.emplace_back(string.begin(), string.end());
    return table(data, nullptr, 0, bigendian);
}

std::vector<uint8_t> MKTEXT_assemble(const std::vector<std::vector<uint16_t>>& strings,
                                     const MkTextDictionary& dictionary, uint8_t width, bool bigendian) {
    if (width < 1 || width > 16 || dictionary.prefixes.size() != dictionary.lastbytes.size()) return {};
    std::vector<std::vector<uint8_t>> data;
    for (const auto& codes : strings) data.push_back(packcodes(codes, width));
    return table(data, &dictionary, width, bigendian);
}

std::vector<uint8_t> MKTEXT_compressed(const std::vector<std::string>& strings, bool bigendian) {
    if (!plainlimits(strings)) return {};

    // Dictionary: LZW over the strings in order, each new entry the longest known code plus the
    // byte after it, until the dictionary is full. Entries only ever extend earlier codes.
    MkTextDictionary dictionary;
    std::map<std::pair<uint16_t, uint8_t>, uint16_t> children;
    for (const auto& string : strings) {
        if (string.empty()) continue;
        // The cast keeps bytes above 127 from turning into negative values and so into wrong
        // codes.
        uint16_t code = static_cast<uint8_t>(string[0]);
        for (size_t i = 1; i < string.size(); i++) {
            auto byte = static_cast<uint8_t>(string[i]);
            auto found = children.find({code, byte});
            if (found != children.end()) {
                code = found->second;
                continue;
            }
            // For "AAAA" this adds 257 = "AA", then 258 = "AAA"; the second loop then encodes the
            // string as 258, 65, 256. Once the dictionary is full, matching goes on but nothing is
            // added.
            if (dictionary.prefixes.size() < MAXDICTIONARY) {
                children[{code, byte}] = static_cast<uint16_t>(257 + dictionary.prefixes.size());
                dictionary.prefixes.push_back(code);
                dictionary.lastbytes.push_back(byte);
            }
            code = byte;
        }
    }

    // Codes: greedy longest match against the finished dictionary (every prefix of an entry is a
    // code too), then the end code.
    std::vector<std::vector<uint16_t>> codes;
    for (const auto& string : strings) {
        std::vector<uint16_t> sequence;
        size_t i = 0;
        while (i < string.size()) {
            uint16_t code = static_cast<uint8_t>(string[i++]);
            while (i < string.size()) {
                auto found = children.find({code, static_cast<uint8_t>(string[i])});
                if (found == children.end()) break;
                code = found->second;
                i++;
            }
            sequence.push_back(code);
        }
        sequence.push_back(256);
        // The count includes the end code, which leaves 449 codes for text.
        if (sequence.size() > MAXCODES) return {};
        codes.push_back(std::move(sequence));
    }
    // The highest possible code is 256 plus the entry count: 255 entries still fit 9 bits (511),
    // while 256 entries need 10.
    auto width = static_cast<uint8_t>(std::bit_width(256u + dictionary.prefixes.size()));
    return MKTEXT_assemble(codes, dictionary, width, bigendian);
}
