// The pictures of the small on-field effects (the indicator arrows, breath, footprints, the net's
// weave) as textures. Every picture is {-, -, width 16-bit, height 16-bit, bits per pixel 16-bit,
// pixels from byte 10}. Sizes come from the entry and are checked against it before anything is read:
// a bad picture gives no texture, and the effect then draws nothing.
#pragma once
#include <cstdint>

struct TexRect;

constexpr uint32_t EFFECTPIC_PIXELS = 10;

// A checked picture: its size, bits per pixel, pixels and (colour pictures of 8 bits) the 256 16-bit
// colours that follow the pixels.
struct EffectPicture {
    uint32_t width, height, bits;
    const uint8_t* pixels;
    const uint8_t* colours;
};

struct EffectTexture {
    TexRect* texture;      // null: none
    int32_t paletteid;     // the texture's palette, -1 none
    uint16_t width, height;
    uint16_t pagex, pagey;
};

// Alpha pictures: b = the low 5 bits of the bits word, 1..8; rows of width x b bits, each starting
// on a byte, the leftmost pixel in the high bits. False for anything else or for pixels past the end.
bool EFFECT_checkalphapicture(const uint8_t* data, uint32_t size, EffectPicture* out);
// Colour pictures: 8 bits followed by 256 colours (a1r5g5b5), or 16 bits (a1r5g5b5).
bool EFFECT_checkcolourpicture(const uint8_t* data, uint32_t size, EffectPicture* out);
// Palette entry i of a b-bit alpha picture: white with alpha (255 >> b) | i << (8 - b).
uint32_t EFFECT_alphaentry(uint32_t i, uint32_t b);

// An alpha picture as a palettised texture of 2^b white entries.
bool EFFECT_loadalpha(const uint8_t* data, uint32_t size, EffectTexture* out);
// A colour picture as a texture: 8-bit pictures palettised (or, with to16, converted to 16 bits
// through their colours), 16-bit ones as they are.
bool EFFECT_loadcolour(const uint8_t* data, uint32_t size, bool to16, EffectTexture* out);
// The same from an archive entry (released after the upload).
bool EFFECT_loadalphaentry(uint16_t archive, uint32_t entry, EffectTexture* out);
bool EFFECT_loadcolourentry(uint16_t archive, uint32_t entry, bool to16, EffectTexture* out);
void EFFECT_free(EffectTexture* texture);
