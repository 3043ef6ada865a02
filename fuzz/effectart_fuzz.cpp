// Arbitrary bytes as an on-field effect's picture (the indicator arrows, breath, the footprint, the
// net's weaves): the first byte picks the reading (bit 0: a colour picture, else an alpha picture;
// bit 1: colour pictures converted to 16 bits), the rest is the entry, in a heap block of its exact
// size. A texture is made only when the picture fits; freeing it gives back every palette.
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/vram.h"
#include "scene/effectart.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
const VramDevice device = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 32u << 20, 4096, 8};
    MEM_init(&startup);
    PIX_initpalettes();
    renderkind = RENDERKIND_GLIDE;
    initpixformats(renderkind);
    setvramdevice(RENDERKIND_GLIDE, &device);
    if (!inittextures(0x800000)) __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0];
    const std::vector<uint8_t> entry(data + 1, data + size);
    const uint32_t length = uint32_t(entry.size());
    EffectPicture picture{};
    EffectTexture texture{};
    bool fits, loaded;
    if (mode & 1) {
        fits = EFFECT_checkcolourpicture(entry.data(), length, &picture);
        loaded = EFFECT_loadcolour(entry.data(), length, (mode & 2) != 0, &texture);
    } else {
        fits = EFFECT_checkalphapicture(entry.data(), length, &picture);
        loaded = EFFECT_loadalpha(entry.data(), length, &texture);
    }
    if (loaded && (!fits || !texture.texture || texture.width != picture.width || texture.height != picture.height))
        __builtin_trap();
    if (!fits && (texture.texture || texture.paletteid >= 0)) __builtin_trap();
    EFFECT_free(&texture);
    if (PIX_palettecount() != 0) __builtin_trap();
    return 0;
}
