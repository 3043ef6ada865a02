/*
 * Measures, converts and tints float colours that carry their own mode, and moves them to and from
 * 32-bit palette entries. Brightness, tinting and packing accept either mode because asrgb first
 * makes an RGB copy. The two converters work in place without looking at the mode, so each must be
 * given a colour of the other model. Palette access goes through paletterange, which cuts the
 * range; writing then marks the palette, reading does not.
 */
#include "render/colours.h"

#include "render/palettes.h"
#include "render/vram.h"

#include <algorithm>
#include <cmath>

static FloatColour asrgb(const FloatColour* colour) {
    FloatColour rgb = *colour;
    if (rgb.mode == COLOUR_HSL) PIX_torgb(&rgb);
    return rgb;
}

float PIX_brightness(const FloatColour* colour) {
    const FloatColour rgb = asrgb(colour);
    return 0.30f * rgb.c[0] + 0.59f * rgb.c[1] + 0.11f * rgb.c[2];
}

// The smallest channel picks the sector, and the hue is the share one of the other two has in what
// both hold above it. Orange (1, 0.5, 0) has blue smallest: (1 + 1 / 1.5) x 120 gives hue 200,
// with lightness 0.5 and saturation 1. A grey has divisor 0 and takes hue 0.
void PIX_tohsl(FloatColour* colour) {
    const float red = colour->c[0], green = colour->c[1], blue = colour->c[2];
    const float mn = std::min(red, std::min(green, blue)), mx = std::max(red, std::max(green, blue));
    float hue, divisor;
    if (mn == red) {
        divisor = blue + green - 2 * mn;
        hue = divisor != 0 ? (green - mn) / divisor * 120 : 0;
    } else if (mn == blue) {
        divisor = green + red - 2 * mn;
        hue = divisor != 0 ? (1 + (red - mn) / divisor) * 120 : 0;
    } else {
        divisor = blue + red - 2 * mn;
        hue = divisor != 0 ? (2 + (blue - mn) / divisor) * 120 : 0;
    }
    if (hue >= 360) hue -= 360;
    const float lightness = (mx + mn) / 2;
    float saturation;
    // A grey has no saturation (the lighter-half formula would divide 0 by 0 for white).
    if (mx <= 0 || mx == mn) saturation = 0;
    else if (lightness > 0.5f) saturation = (mx - mn) / (2 - mx - mn);
    else saturation = (mx - mn) / (mx + mn);
    *colour = FloatColour{COLOUR_HSL, {hue, lightness, saturation}};
}

void PIX_torgb(FloatColour* colour) {
    const float hue = colour->c[0], l = colour->c[1], s = colour->c[2];
    // m2 is the largest channel and m1 the smallest: the saturation formulas of PIX_tohsl solved
    // backwards.
    const float m2 = l > 0.5f ? l + s - l * s : l + l * s;
    const float m1 = 2 * l - m2;
    const float d = m2 - m1;
    // In each sector one channel is m1, one rises and one falls.
    auto rising = [&](float t) { return t >= 0.5f ? m1 + d : m1 + d * t / (1 - t); };
    // Both split at t = 0.5, so neither divides by zero at its end. Hue 200 gives t = 0.667 in the
    // middle sector: red stays full and green falls to 0.333 / 0.667 = 0.5 of the span.
    auto falling = [&](float t) { return t >= 0.5f ? m1 + d * (1 - t) / t : m1 + d; };
    float red, green, blue;
    if (hue < 120) {
        const float t = hue / 120;
        red = m1, green = rising(t), blue = falling(t);
    } else if (hue < 240) {
        const float t = (hue - 120) / 120;
        blue = m1, red = rising(t), green = falling(t);
    } else {
        const float t = (hue - 240) / 120;
        green = m1, red = falling(t), blue = rising(t);
    }
    *colour = FloatColour{COLOUR_RGB, {red, green, blue}};
}

uint32_t PIX_midcolour(const FloatColour* colours, uint32_t n) {
    if (n == 0) return 0;
    float largest = 0, smallest = 1;
    for (uint32_t i = 0; i < n; i++) {
        const float b = PIX_brightness(&colours[i]);
        largest = std::max(largest, b);
        smallest = std::min(smallest, b);
    }
    const float middle = (largest + smallest) / 2;
    // The brightest colour lies at most half its own brightness from the middle, so some entry
    // passes unless all are black, when index 0 stays. The strict test keeps the first of equals.
    float bound = largest * largest;
    uint32_t best = 0;
    for (uint32_t i = 0; i < n; i++) {
        const float off = PIX_brightness(&colours[i]) - middle;
        if (off * off < bound) {
            bound = off * off;
            best = i;
        }
    }
    return best;
}

void PIX_tintcolours(const FloatColour* target, FloatColour* colours, uint32_t n) {
    if (n == 0) return;
    const uint32_t middle = PIX_midcolour(colours, n);
    const float base = PIX_brightness(&colours[middle]);
    const FloatColour tint = asrgb(target);
    for (uint32_t i = 0; i < n; i++) {
        if (i == middle) continue;
        const bool hsl = colours[i].mode == COLOUR_HSL;
        // With base 0.5 a colour of brightness 0.25 gets half the tint: (0.8, 0.4, 0.2) becomes
        // (0.4, 0.2, 0.1). A black base gives ratio 0 instead of a division by zero.
        const float ratio = base > 0 ? PIX_brightness(&colours[i]) / base : 0;
        FloatColour result{COLOUR_RGB, {}};
        for (int k = 0; k < 3; k++) result.c[k] = std::clamp(tint.c[k] * ratio, 0.0f, 1.0f);
        if (hsl) PIX_tohsl(&result);
        colours[i] = result;
    }
    colours[middle] = tint;
}

void PIX_bytestocolours(const uint32_t* entries, FloatColour* colours, uint32_t n) {
    for (uint32_t i = 0; i < n; i++)
        colours[i] = FloatColour{COLOUR_RGB,
                                 {float(entries[i] >> 16 & 0xFF) / 255, float(entries[i] >> 8 & 0xFF) / 255,
                                  float(entries[i] & 0xFF) / 255}};
}

// Red, green and blue of a colour as round(channel x 255), clamped to a byte.
static uint32_t rgbbytes(const FloatColour* colour) {
    const FloatColour rgb = asrgb(colour);
    uint32_t bytes = 0;
    for (int k = 0; k < 3; k++) {
        // Clamped before the shift so that no channel spills into its neighbour; 0.5 becomes 127.5
        // and rounds up to 128.
        const float value = std::clamp(rgb.c[k] * 255.0f, 0.0f, 255.0f);
        bytes |= uint32_t(std::lround(value)) << (16 - 8 * k);
    }
    return bytes;
}

void PIX_colourstobytes(const FloatColour* colours, uint32_t* entries, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) entries[i] = 0xFF000000u | rgbbytes(&colours[i]);
}

// The entries of a registered palette, with first and n cut to it; null when nothing is left.
static uint32_t* paletterange(int32_t id, uint32_t first, uint32_t* n) {
    const PaletteDesc* palette = PIX_getpalette(id);
    // Testing first here keeps the subtraction below from wrapping. With 256 entries, first 250
    // and n 10 leave 6.
    if (!palette || first >= palette->count) return nullptr;
    if (*n > palette->count - first) *n = palette->count - first;
    return static_cast<uint32_t*>(palette->entries) + first;
}

void PIX_putpalettecolours(int32_t id, uint32_t first, uint32_t n, const FloatColour* colours) {
    uint32_t* entries = paletterange(id, first, &n);
    if (!entries) return;
    for (uint32_t i = 0; i < n; i++) entries[i] = (entries[i] & 0xFF000000u) | rgbbytes(&colours[i]);
    markpalettekey(id);
}

void PIX_getpalettecolours(int32_t id, uint32_t first, uint32_t n, FloatColour* colours) {
    // Colours past the cut are left as the caller had them.
    if (const uint32_t* entries = paletterange(id, first, &n)) PIX_bytestocolours(entries, colours, n);
}
