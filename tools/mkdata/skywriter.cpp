/*
 * Computes the cloudy sky and the animation sheets for rain splashes and snowflakes, and wraps
 * pixels in the image format they are stored in. The generators write palette indices and a
 * palette of 256 RGB triples, which MKSKY_image8 turns into a header, the pixels and 16-bit
 * colours. Clouds come from hashed lattice noise, the two sheets from plain geometry. Nothing is
 * kept between calls, so equal arguments give equal pictures.
 */
#include "skywriter.h"

#include <algorithm>
#include <cmath>

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first; bits above the sixteenth are dropped.
void put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Ten bytes: four zeros, width, height, bits per pixel and a zero. Pixel data must follow
// directly.
Bytes head(uint16_t width, uint16_t height, uint8_t bits) {
    Bytes out(4, 0);
    put16(out, width);
    put16(out, height);
    out.push_back(bits);
    out.push_back(0);
    return out;
}

// Unsigned arithmetic wraps by definition, so the result is the same on every platform. The last
// shift folds high bits into the low 16 that noise() uses.
uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Value noise on a lattice of period cells across size pixels, wrapping, smoothly interpolated: 0..1.
double noise(double x, double y, uint32_t period, uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    // The coordinates must not be negative, as converting a negative double to unsigned is
    // undefined, and period must not be 0.
    const uint32_t x0 = uint32_t(fx) % period, y0 = uint32_t(fy) % period;
    // The last cell blends back into the first: with period 4, x = 3.5 lies between columns 3 and
    // 0, so opposite edges of the picture meet without a seam.
    const uint32_t x1 = (x0 + 1) % period, y1 = (y0 + 1) % period;
    // Its slope is 0 at both ends, which keeps the cell borders from showing as creases.
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    auto value = [&](uint32_t a, uint32_t b) { return (hash(a, b, seed) & 0xFFFF) / 65535.0; };
    const double top = value(x0, y0) + (value(x1, y0) - value(x0, y0)) * tx;
    const double bottom = value(x0, y1) + (value(x1, y1) - value(x0, y1)) * tx;
    return top + (bottom - top) * ty;
}

// Clamping comes first because converting an out-of-range double to uint8_t is undefined.
// Fractions are cut off.
void colour(Bytes& palette, uint32_t i, double r, double g, double b) {
    palette[3 * i] = uint8_t(std::clamp(r, 0.0, 255.0));
    palette[3 * i + 1] = uint8_t(std::clamp(g, 0.0, 255.0));
    palette[3 * i + 2] = uint8_t(std::clamp(b, 0.0, 255.0));
}

}  // namespace

// The palette must hold 768 bytes. Pixels are copied as they are, so the caller must supply width
// * height of them.
Bytes MKSKY_image8(uint16_t width, uint16_t height, const Bytes& pixels, const Bytes& palette) {
    Bytes out = head(width, height, 8);
    out.insert(out.end(), pixels.begin(), pixels.end());
    for (uint32_t i = 0; i < 256; i++) {
        // Keeps the top five bits of each channel, red highest: 255, 0, 255 becomes 0x7C1F.
        const uint32_t r = palette[3 * i] >> 3, g = palette[3 * i + 1] >> 3, b = palette[3 * i + 2] >> 3;
        put16(out, r << 10 | g << 5 | b);
    }
    return out;
}

Bytes MKSKY_image16(uint16_t width, uint16_t height, const std::vector<uint16_t>& pixels) {
    Bytes out = head(width, height, 16);
    for (uint16_t p : pixels) put16(out, p);
    return out;
}

Bytes MKSKY_sky(uint16_t width, uint16_t height, uint32_t seed, uint8_t cover) {
    Bytes pixels(size_t(width) * height);
    // Four octaves, each twice as fine; the coarsest has 4 cells across the picture.
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            double sum = 0, weight = 0, amplitude = 1;
            for (uint32_t octave = 0, period = 4; octave < 4; octave++, period *= 2, amplitude *= 0.5) {
                // Adding the octave to the seed gives each layer its own lattice values.
                sum += amplitude * noise(double(x) * period / width, double(y) * period / height, period, seed + octave);
                weight += amplitude;
            }
            // The weights add up to 1.875; dividing by them brings the sum back to 0..1. The pixel
            // is a cloud density, not a colour, so cover affects the palette alone.
            pixels[size_t(y) * width + x] = uint8_t(std::clamp(sum / weight * 255.0, 0.0, 255.0));
        }
    }
    // Below the threshold clear blue (lighter towards the clouds), above it clouds from bright white to
    // grey where they are thickest.
    Bytes palette(768);
    // Cover 0 leaves just index 255 as cloud, cover 255 makes every index cloud.
    const double threshold = 255.0 - cover;
    for (uint32_t i = 0; i < 256; i++) {
        if (i < threshold) {
            const double t = i / std::max(threshold, 1.0);
            colour(palette, i, 60 + 60 * t, 110 + 60 * t, 200 + 30 * t);
        } else {
            // With cover 0 the span is 0, and the lower bound of 1 prevents a division by zero.
            const double t = (i - threshold) / std::max(255.0 - threshold, 1.0);
            const double fade = std::min(t * 3, 1.0);  // soft cloud edges
            const double grey = 250 - 70 * t;
            // Starts from 120, 170, 230, the colour the clear sky ends on, so there is no step at
            // the threshold. The cloud colour takes over fully a third of the way up.
            colour(palette, i, 120 + (grey - 120) * fade, 170 + (grey - 170) * fade, 230 + (grey + 5 - 230) * fade);
        }
    }
    return MKSKY_image8(width, height, pixels, palette);
}

Bytes MKSKY_rainsheet() {
    constexpr int W = 64, H = 32;
    Bytes pixels(W * H, 0);  // 0: the key
    Bytes palette(768, 0);
    colour(palette, 0, 255, 0, 255);  // never shown
    for (uint32_t i = 1; i < 16; i++) colour(palette, i, 150 + 7 * i, 160 + 6 * i, 175 + 5 * i);
    for (int frame = 0; frame < 8; frame++) {
        // Eight frames in four columns and two rows: frame 5 starts at (16, 16).
        const int ox = (frame & 3) * 16, oy = (frame >> 2) * 16;
        // A sheet of water widening on the ground with a bright rim, and droplets thrown out.
        const double radius = 5.0 + frame * 0.4;
        const double lift = 2.0 + frame * 0.8;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                const double dx = x - 7.5, dy = y - 7.5;
                const double d = std::sqrt(dx * dx + dy * dy);
                uint8_t index = 0;
                // The rim is tested first as it overlaps the inside. It dims from 15 in frame 0 to
                // 1 in frame 7, never reaching the key index 0.
                if (std::fabs(d - radius) < 0.9) index = uint8_t(std::max(1, 15 - frame * 2));
                else if (d < radius) index = uint8_t(std::max(2, 11 - frame));  // the sheet of water inside
                for (int drop = 0; drop < 6; drop++) {
                    // Six droplets about 60 degrees apart, turning a little each frame.
                    const double a = drop * 1.047 + frame * 0.3;
                    const double px = 7.5 + std::cos(a) * (radius + lift * 0.5), py = 7.5 + std::sin(a) * (radius + lift * 0.5);
                    // Droplets overwrite the sheet and are gone in the last two frames. By frame 5
                    // they are 10 pixels from the centre; those outside the cell are cut off, not
                    // drawn into the next one.
                    if (std::fabs(x - px) < 0.7 && std::fabs(y - py) < 0.7 && frame < 6) index = 15;
                }
                pixels[size_t(oy + y) * W + size_t(ox + x)] = index;
            }
        }
    }
    return MKSKY_image8(W, H, pixels, palette);
}

Bytes MKSKY_snowsheet() {
    constexpr int W = 64, H = 32;
    Bytes pixels(W * H, 0);
    Bytes palette(768, 0);
    colour(palette, 0, 255, 0, 255);
    for (uint32_t i = 1; i < 16; i++) colour(palette, i, 180 + 5 * i, 185 + 4 * i, 200 + 3 * i);
    for (int flake = 0; flake < 8; flake++) {
        const int ox = (flake & 3) * 16, oy = (flake >> 2) * 16;
        // Flake 0, the largest and roundest, is also the settling snow of a landed flake.
        const double size = 7.5 - (flake % 4) * 1.1;
        // Sizes repeat after four flakes, so the turn is what tells flakes 1 and 5 apart.
        const double turn = flake * 0.37;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                const double dx = x - 7.5, dy = y - 7.5;
                const double d = std::sqrt(dx * dx + dy * dy);
                const double a = std::atan2(dy, dx) + turn;
                // Six arms with a soft core.
                const double arm = std::fabs(std::sin(3 * a)) * d;
                uint8_t index = 0;
                if (d < size * (flake == 0 ? 0.9 : 0.55)) index = 15;
                else if (d < size && arm < 0.8) index = uint8_t(15 - d);
                pixels[size_t(oy + y) * W + size_t(ox + x)] = index;
            }
        }
    }
    return MKSKY_image8(W, H, pixels, palette);
}
