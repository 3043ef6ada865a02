#include "render/kernels.h"

#include <cstring>

static float scaleu = 1.0f, scalev = 1.0f;

void setscaletexcoords(float su, float sv) {
    scaleu = su;
    scalev = sv;
}

void scaletexcoords(RenderVertex* vertices, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        RenderVertex& vertex = vertices[i];
        vertex.u = scaleu * (vertex.q * vertex.u);
        vertex.v = scalev * (vertex.q * vertex.v);
    }
}

// Each channel halved at once: the shifted-in bit of the next channel is masked off.
static inline uint32_t half(uint32_t word) { return (word >> 1) & 0x7F7F7F7Fu; }

void halveimage32(const void* source, void* destination, uint32_t width, uint32_t height, uint32_t sourcepitch,
                  uint32_t destinationpitch) {
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t y = 0; y < height / 2; y++, in += 2 * size_t(sourcepitch), out += destinationpitch) {
        const uint8_t* upper = in;
        const uint8_t* lower = in + sourcepitch;
        for (uint32_t x = 0; x < width / 2; x++) {
            uint32_t a, b, c, d;
            std::memcpy(&a, upper + 8 * size_t(x), 4);
            std::memcpy(&c, upper + 8 * size_t(x) + 4, 4);
            std::memcpy(&b, lower + 8 * size_t(x), 4);
            std::memcpy(&d, lower + 8 * size_t(x) + 4, 4);
            // Each half is at most 0x7F per channel, so the final add carries into no other channel.
            uint32_t result = half(half(a) + half(b)) + half(half(c) + half(d));
            std::memcpy(out + 4 * size_t(x), &result, 4);
        }
    }
}
