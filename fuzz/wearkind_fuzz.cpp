// Arbitrary bytes as a turf-wear kind's image entry (width, height and bits per pixel in its header,
// the pixels, the palette at the next even offset), in a heap block of its exact size. A texture is
// made only when the image fits; releasing the kind gives back every palette it registered.
#include "scene/turfwear.h"
#include "texturefuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_starttextures(32u << 20, 4096, 0x800000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::vector<uint8_t> image(data, data + size);
    WearKind kind{WEAR_FIRSTENTRY, 0, 0, 0, 0, nullptr, -1};
    uint32_t width = 0, height = 0, bits = 0, palette = 0;
    const bool fits = WEAR_checkimage(image.data(), uint32_t(image.size()), &width, &height, &bits, &palette);
    const bool loaded = WEAR_loadkindimage(&kind, image.data(), uint32_t(image.size()));
    if (loaded && (!fits || !kind.texture || kind.width != width || kind.height != height)) __builtin_trap();
    if (!fits && (kind.texture || kind.paletteid >= 0)) __builtin_trap();
    WEAR_releasekind(&kind);
    if (PIX_palettecount() != 0) __builtin_trap();
    return 0;
}
