// How pixconvert_fuzz reads its input, shared with the seed-corpus tool. All numbers little-endian:
//   source format, destination format: bits u8, flags u8, key u32, range first u16, range count u16,
//     red, green, blue, alpha masks u32, palette u8 (0 the input's palette, 1 none, n: id n - 2);
//   palette: red, green, blue, alpha masks u32, count u16, bits per entry u8, then its entries
//     ((bits + 7) / 8 bytes each, as many as the input holds);
//   source width, height, pitch u16; destination width, height, pitch u16;
//   a format name: length u8 and its characters;
//   the rest: the source pixels (height cut to the rows the input holds).
#pragma once
#include "render/palettes.h"
#include "render/pixformat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

enum : uint8_t { FUZZPIX_OWNPALETTE = 0, FUZZPIX_NOPALETTE = 1 };

struct FuzzPixReader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    uint32_t number(int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; i++, at++)
            if (at < size) value |= uint32_t(data[at]) << (8 * i);
        return value;
    }
    const uint8_t* take(size_t* bytes) {
        const size_t left = at < size ? size - at : 0;
        if (*bytes > left) *bytes = left;
        const uint8_t* start = data + (at < size ? at : size);
        at += *bytes;
        return start;
    }
};

// The format and its palette selector.
inline PixFormat FUZZPIX_readformat(FuzzPixReader& in, uint8_t* palette) {
    PixFormat format{};
    format.bits = in.number(1);
    format.flags = in.number(1);
    format.colourkey = in.number(4);
    format.rangefirst = in.number(2);
    format.rangecount = in.number(2);
    format.redmask = in.number(4);
    format.greenmask = in.number(4);
    format.bluemask = in.number(4);
    format.alphamask = in.number(4);
    *palette = uint8_t(in.number(1));
    format.paletteid = -1;
    return format;
}

// Writers for seeds.
inline void FUZZPIX_put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out.push_back(uint8_t(value >> (8 * i)));
}

inline void FUZZPIX_putformat(std::vector<uint8_t>& out, const PixFormat& format, uint8_t palette) {
    FUZZPIX_put(out, format.bits, 1);
    FUZZPIX_put(out, format.flags, 1);
    FUZZPIX_put(out, format.colourkey, 4);
    FUZZPIX_put(out, format.rangefirst, 2);
    FUZZPIX_put(out, format.rangecount, 2);
    for (uint32_t mask : {format.redmask, format.greenmask, format.bluemask, format.alphamask}) FUZZPIX_put(out, mask, 4);
    FUZZPIX_put(out, palette, 1);
}

struct FuzzPixImageSize {
    uint16_t width, height, pitch;
};

inline std::vector<uint8_t> FUZZPIX_input(const PixFormat& source, uint8_t sourcepalette, const PixFormat& destination,
                                          uint8_t destinationpalette, const PaletteDesc& palette,
                                          FuzzPixImageSize sourcesize, FuzzPixImageSize destinationsize,
                                          const std::string& name, const uint8_t* pixels, size_t pixelbytes) {
    std::vector<uint8_t> out;
    FUZZPIX_putformat(out, source, sourcepalette);
    FUZZPIX_putformat(out, destination, destinationpalette);
    for (uint32_t mask : {palette.redmask, palette.greenmask, palette.bluemask, palette.alphamask})
        FUZZPIX_put(out, mask, 4);
    FUZZPIX_put(out, palette.count, 2);
    FUZZPIX_put(out, palette.bits, 1);
    const size_t entrybytes = size_t(palette.count) * ((palette.bits + 7) / 8);
    const uint8_t* entries = static_cast<const uint8_t*>(palette.entries);
    out.insert(out.end(), entries, entries + entrybytes);
    for (FuzzPixImageSize size : {sourcesize, destinationsize}) {
        FUZZPIX_put(out, size.width, 2);
        FUZZPIX_put(out, size.height, 2);
        FUZZPIX_put(out, size.pitch, 2);
    }
    FUZZPIX_put(out, uint32_t(name.size()), 1);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), pixels, pixels + pixelbytes);
    return out;
}
