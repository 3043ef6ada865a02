// Arbitrary bytes as a background image: byte 0 bit 0 the colour key, bits 1-3 the texture flags,
// the rest the image (width, height, bits per pixel, pixels, an 8-bit image's palette). A texture is
// made only when the image fits its bytes, which lie in a heap block of their exact size.
#include "render/background.h"
#include "texturefuzz.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_starttextures(32u << 20, 4096, 0x800000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const std::vector<uint8_t> image(data + 1, data + size);
    const uint32_t flags = (data[0] >> 1) & 7;
    TexRect* texture = makebgtexture(image.data(), uint32_t(image.size()), flags, data[0] & 1);
    if (texture) {
        if (texture->width == 0 || texture->height == 0) __builtin_trap();
        freetexture(texture);
    }
    if (PIX_palettecount() != 0) __builtin_trap();  // every registration released
    return 0;
}
