// Colour tools on float colours: brightness, a hue/lightness/saturation model, tinting a set of
// colours, and transfers between float colours and palette entries.
#pragma once
#include <cstdint>

enum : uint32_t { COLOUR_RGB = 0, COLOUR_HSL = 1 };

struct FloatColour {
    uint32_t mode;  // COLOUR_RGB or COLOUR_HSL
    float c[3];     // RGB: red, green, blue in 0..1; HSL: hue in degrees (0 up to 360), lightness, saturation
};

// 0.30 red + 0.59 green + 0.11 blue (an HSL colour is measured as RGB).
float PIX_brightness(const FloatColour* colour);
// In place; pure blue has hue 0, green 120, red 240.
void PIX_tohsl(FloatColour* colour);
void PIX_torgb(FloatColour* colour);
// The colour whose brightness is nearest the middle of the set's range; 0 for an empty set.
uint32_t PIX_midcolour(const FloatColour* colours, uint32_t n);
// The middle colour becomes the target, every other keeps its brightness ratio to it in the target's colour.
void PIX_tintcolours(const FloatColour* target, FloatColour* colours, uint32_t n);
// Palette entries first .. first + n - 1 (cut to the palette) to and from colours; put keeps each
// entry's alpha and marks the palette's pages.
void PIX_putpalettecolours(int32_t id, uint32_t first, uint32_t n, const FloatColour* colours);
void PIX_getpalettecolours(int32_t id, uint32_t first, uint32_t n, FloatColour* colours);
void PIX_bytestocolours(const uint32_t* entries, FloatColour* colours, uint32_t n);
// Alpha 255.
void PIX_colourstobytes(const FloatColour* colours, uint32_t* entries, uint32_t n);
