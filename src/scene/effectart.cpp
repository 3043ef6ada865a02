/*
 * Turns the raw bytes of a picture into a texture, with a palette where its pixels stay indexed. A
 * check first proves that the header, pixels and colours fit the given size and fills an
 * EffectPicture that points into those bytes; the loader then registers any palette, creates the
 * texture and uploads to it. The archive variants run the same loaders between getting and
 * releasing an entry. The loaders empty the output without freeing what it held, so a caller that
 * reuses one must pass it to EFFECT_free first.
 */
#include "scene/effectart.h"

#include <cstring>
#include <vector>

#include "engine/archive.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/vram.h"

namespace {

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool header(const uint8_t* data, uint32_t size, uint32_t* width, uint32_t* height, uint32_t* bits) {
    if (!data || size < EFFECTPIC_PIXELS) return false;
    // Read as signed, so a stored side of 0x8000 or more comes out negative and is refused along
    // with zero.
    const int16_t w = int16_t(word(data + 4)), h = int16_t(word(data + 6));
    if (w <= 0 || h <= 0 || w > int16_t(MAXPAGESIDE) || h > int16_t(MAXPAGESIDE)) return false;
    *width = uint32_t(w);
    *height = uint32_t(h);
    *bits = word(data + 8);
    return true;
}

void clear(EffectTexture* out) { *out = EffectTexture{nullptr, -1, 0, 0, 0, 0}; }

// Common end of the loaders. Without a texture it releases the palette already registered in out,
// so a failed load leaves neither behind; otherwise it copies the page position that texture
// coordinates must be offset by.
bool finish(EffectTexture* out, TexRect* texture, uint32_t width, uint32_t height) {
    if (!texture) {
        EFFECT_free(out);
        return false;
    }
    out->texture = texture;
    out->width = uint16_t(width);
    out->height = uint16_t(height);
    out->pagex = texture->x;
    out->pagey = texture->y;
    return true;
}

}  // namespace

bool EFFECT_checkalphapicture(const uint8_t* data, uint32_t size, EffectPicture* out) {
    uint32_t width = 0, height = 0, bits = 0;
    if (!header(data, size, &width, &height, &bits)) return false;
    bits &= 31;
    if (bits < 1 || bits > 8) return false;
    // Each row is rounded up to whole bytes before multiplying: 5 pixels of 3 bits are 15 bits, so
    // 2 bytes a row. The 64-bit product can't wrap and slip under the size.
    const uint64_t pixels = (uint64_t(width) * bits + 7) / 8 * height;
    if (EFFECTPIC_PIXELS + pixels > size) return false;
    *out = EffectPicture{width, height, bits, data + EFFECTPIC_PIXELS, nullptr};
    return true;
}

bool EFFECT_checkcolourpicture(const uint8_t* data, uint32_t size, EffectPicture* out) {
    uint32_t width = 0, height = 0, bits = 0;
    if (!header(data, size, &width, &height, &bits)) return false;
    if (bits != 8 && bits != 16) return false;
    const uint64_t pixels = uint64_t(width) * height * (bits / 8);
    // A 4 by 4 picture of 8 bits needs 10 + 16 + 512 = 538 bytes. With all 256 colours present, no
    // pixel value can index past them.
    const uint64_t colours = bits == 8 ? 512 : 0;
    if (EFFECTPIC_PIXELS + pixels + colours > size) return false;
    *out = EffectPicture{width, height, bits, data + EFFECTPIC_PIXELS,
                         bits == 8 ? data + EFFECTPIC_PIXELS + pixels : nullptr};
    return true;
}

uint32_t EFFECT_alphaentry(uint32_t i, uint32_t b) {
    // The low bits are filled with ones so the top index reaches 255 at every depth: for b = 4, i
    // = 0 gives 15 and i = 15 gives 255. Only b = 8 gives index 0 an alpha of 0.
    const uint32_t alpha = ((255u >> b) | i << (8 - b)) & 0xFF;
    return alpha << 24 | 0xFFFFFF;
}

bool EFFECT_loadalpha(const uint8_t* data, uint32_t size, EffectTexture* out) {
    clear(out);
    EffectPicture picture{};
    if (!EFFECT_checkalphapicture(data, size, &picture)) return false;
    // The pixels are unpacked to one index a byte, so any depth of 1 to 8 bits uploads the same way.
    const uint32_t b = picture.bits, count = 1u << b;
    std::vector<uint32_t> entries(count);
    for (uint32_t i = 0; i < count; i++) entries[i] = EFFECT_alphaentry(i, b);
    const PaletteDesc desc{0xFF0000, 0xFF00, 0xFF, 0xFF000000u, count, 32, entries.data()};
    out->paletteid = PIX_registerpalette(&desc);
    if (out->paletteid < 0) return false;
    const uint32_t pitch = (picture.width * b + 7) / 8;
    std::vector<uint8_t> indices(size_t(picture.width) * picture.height);
    for (uint32_t y = 0; y < picture.height; y++)
        for (uint32_t x = 0; x < picture.width; x++) {
            const uint32_t bit = x * b;
            // A pixel may straddle two bytes, so both are joined before shifting. With b = 3 and x
            // = 2, bit is 6 and the shift 16 - 3 - 6 = 7, which keeps the last two bits of the
            // first byte and the first of the second. At the row's last byte a zero stands in, as
            // the next byte is not part of this row.
            const uint32_t pair = uint32_t(picture.pixels[y * pitch + bit / 8]) << 8 |
                                  (bit / 8 + 1 < pitch ? picture.pixels[y * pitch + bit / 8 + 1] : 0);
            indices[size_t(y) * picture.width + x] = uint8_t((pair >> (16 - b - bit % 8)) & (count - 1));
        }
    PixFormat format = pixformat8;
    format.flags = PIXF_INDEXED | PIXF_PASSINDEX;
    format.paletteid = out->paletteid;
    TexRect* texture = createtexture(picture.width, picture.height, 0, &format);
    if (texture) uploadtexture(texture, indices.data(), picture.width, &format);
    return finish(out, texture, picture.width, picture.height);
}

bool EFFECT_loadcolour(const uint8_t* data, uint32_t size, bool to16, EffectTexture* out) {
    clear(out);
    EffectPicture picture{};
    if (!EFFECT_checkcolourpicture(data, size, &picture)) return false;
    if (picture.bits == 16) {
        TexRect* texture = createtexture(picture.width, picture.height, 0, &pixformat1555);
        if (texture) uploadtexture(texture, picture.pixels, picture.width * 2, &pixformat1555);
        return finish(out, texture, picture.width, picture.height);
    }
    if (to16) {
        std::vector<uint16_t> pixels(size_t(picture.width) * picture.height);
        // Each index is looked up here, so this path registers no palette and paletteid stays -1.
        for (size_t i = 0; i < pixels.size(); i++) pixels[i] = word(picture.colours + 2 * picture.pixels[i]);
        TexRect* texture = createtexture(picture.width, picture.height, 0, &pixformat1555);
        if (texture) uploadtexture(texture, pixels.data(), picture.width * 2, &pixformat1555);
        return finish(out, texture, picture.width, picture.height);
    }
    const PaletteDesc desc{0x7C00, 0x03E0, 0x001F, 0x8000, 256, 16, const_cast<uint8_t*>(picture.colours)};
    out->paletteid = PIX_registerpalette(&desc);
    if (out->paletteid < 0) return false;
    PixFormat format = pixformat8;
    format.flags = PIXF_INDEXED;
    format.paletteid = out->paletteid;
    TexRect* texture = createtexture(picture.width, picture.height, 0, &format);
    if (texture) uploadtexture(texture, picture.pixels, picture.width, &format);
    return finish(out, texture, picture.width, picture.height);
}

bool EFFECT_loadalphaentry(uint16_t archive, uint32_t entry, EffectTexture* out) {
    clear(out);
    const auto* data = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
    if (!data) return false;
    const bool ok = EFFECT_loadalpha(data, ARC_entrysize(archive, entry), out);
    // The entry is released whether or not the load worked; out keeps no pointer into it.
    ARC_releaseentry(archive, entry);
    return ok;
}

bool EFFECT_loadcolourentry(uint16_t archive, uint32_t entry, bool to16, EffectTexture* out) {
    clear(out);
    const auto* data = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
    if (!data) return false;
    const bool ok = EFFECT_loadcolour(data, ARC_entrysize(archive, entry), to16, out);
    ARC_releaseentry(archive, entry);
    return ok;
}

void EFFECT_free(EffectTexture* texture) {
    if (!texture) return;
    if (texture->texture) freetexture(texture->texture);
    if (texture->paletteid >= 0) PIX_releasepalette(texture->paletteid);
    clear(texture);
}
