#include "effectartwriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "picturewriter.h"

namespace {

constexpr uint32_t ARROWENTRY = 6, BREATHENTRY = 585;
constexpr uint32_t WEAVEENTRY = 99, FOOTPRINTENTRY = 102;
constexpr int ARROWCELL = 32;

uint16_t rgb555(int r, int g, int b, bool opaque = true) {
    return uint16_t((opaque ? 0x8000 : 0) | (std::clamp(r, 0, 255) >> 3) << 10 | (std::clamp(g, 0, 255) >> 3) << 5 |
                    (std::clamp(b, 0, 255) >> 3));
}

// A small hash for the grain of clouds and weaves.
double noise(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// An alpha picture of b bits: the values packed from the high bits, each row on a byte.
std::vector<uint8_t> alphapicture(int width, int height, int bits, const std::vector<int>& values) {
    const int pitch = (width * bits + 7) / 8;
    std::vector<uint8_t> pixels(size_t(pitch) * size_t(height), 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const int v = std::clamp(values[size_t(y * width + x)], 0, (1 << bits) - 1);
            const int bit = x * bits;
            pixels[size_t(y * pitch + bit / 8)] |= uint8_t(v << (8 - bits - bit % 8));
        }
    return MKPIC_record(uint16_t(width), uint16_t(height), uint16_t(bits), pixels, {});
}

// An arrow pointing up in its own cell: a head and a shaft; true inside.
bool arrowinside(double x, double y) {
    if (y >= -13.0 && y <= -1.0) {
        const double half = (y + 13.0) * 11.0 / 12.0;
        return std::abs(x) <= half;
    }
    return y > -1.0 && y <= 12.0 && std::abs(x) <= 4.5;
}

}  // namespace

std::vector<uint8_t> MKEFFECT_arrows() {
    // Five arrows in cells of 32 x 32: up, up-right, right, down-right, down (the sixth cell empty).
    const int width = 2 * ARROWCELL, height = 3 * ARROWCELL;
    std::vector<uint8_t> pixels(size_t(width * height), 0);
    const int cells[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}};
    for (int c = 0; c < 5; c++) {
        const double angle = c * std::numbers::pi / 4.0, ca = std::cos(angle), sa = std::sin(angle);
        for (int py = 0; py < ARROWCELL; py++)
            for (int px = 0; px < ARROWCELL; px++) {
                // The pixel's centre turned back into the upright arrow's frame.
                auto local = [&](double dx, double dy) {
                    const double x = px + 0.5 - ARROWCELL / 2.0 + dx, y = py + 0.5 - ARROWCELL / 2.0 + dy;
                    return arrowinside(x * ca + y * sa, -x * sa + y * ca);
                };
                uint8_t value = 0;
                if (local(0, 0)) {
                    // Bright, a little lighter towards the tip.
                    const double x = px + 0.5 - ARROWCELL / 2.0, y = py + 0.5 - ARROWCELL / 2.0;
                    const double along = -(-x * sa + y * ca);
                    value = uint8_t(std::clamp(8 + int((along + 13.0) / 26.0 * 7.0), 8, 15));
                } else {
                    for (int k = 0; k < 8 && !value; k++) {
                        const double a = k * std::numbers::pi / 4.0;
                        if (local(1.6 * std::cos(a), 1.6 * std::sin(a))) value = 1;
                    }
                }
                pixels[size_t((cells[c][1] * ARROWCELL + py) * width + cells[c][0] * ARROWCELL + px)] = value;
            }
    }
    std::vector<uint16_t> colours(256, 0);
    colours[1] = rgb555(24, 24, 32);
    for (int i = 8; i < 16; i++) colours[size_t(i)] = rgb555(200 + (i - 8) * 7, 200 + (i - 8) * 7, 200 + (i - 8) * 7);
    return MKPIC_record(uint16_t(width), uint16_t(height), 8, pixels, colours);
}

std::vector<uint8_t> MKEFFECT_breath() {
    // 32 cells of 16 x 16 (8 across, 4 down): a soft cloud that swells and thins as the cells go on.
    const int width = 128, height = 64;
    std::vector<int> values(size_t(width * height), 0);
    for (int cell = 0; cell < 32; cell++) {
        const double t = cell / 31.0;
        const double radius = 3.0 + 4.5 * t, peak = 1.0 - 0.6 * t;
        const int ox = (cell % 8) * 16, oy = (cell / 8) * 16;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                const double dx = x + 0.5 - 8.0, dy = y + 0.5 - 8.0;
                const double d = std::sqrt(dx * dx + dy * dy) / radius;
                double a = peak * std::exp(-2.2 * d * d);
                a *= 0.75 + 0.5 * noise(x / 3, y / 3, cell);
                values[size_t((oy + y) * width + ox + x)] = int(std::lround(std::clamp(a, 0.0, 1.0) * 15.0));
            }
    }
    return alphapicture(width, height, 4, values);
}

std::vector<uint8_t> MKEFFECT_footprint() {
    // A cleated shoe print in the triangle the mark is drawn on: the heel near the wide top edge, the
    // sole towards the point; the studs press deeper.
    const int size = 32;
    std::vector<int> values(size_t(size * size), 0);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const double px = x + 0.5, py = y + 0.5;
            const double heel = std::pow((px - 16.0) / 5.0, 2) + std::pow((py - 9.0) / 4.5, 2);
            const double sole = std::pow((px - 16.0) / 5.5, 2) + std::pow((py - 19.5) / 6.5, 2);
            double a = 0.0;
            if (heel <= 1.0 || sole <= 1.0) a = 0.55;
            const double studs[6][2] = {{13.5, 8.0}, {18.5, 8.0}, {13.0, 17.0}, {19.0, 17.0}, {14.0, 23.0}, {18.0, 23.0}};
            for (const auto& s : studs)
                if (std::pow(px - s[0], 2) + std::pow(py - s[1], 2) <= 2.3) a = 1.0;
            values[size_t(y * size + x)] = int(std::lround(a * 15.0));
        }
    return alphapicture(size, size, 4, values);
}

std::vector<uint8_t> MKEFFECT_weave(int distance) {
    // 64 x 64 of the net seen near (a fine knotted mesh), farther (coarser, thinner), far (a haze).
    const int size = 64;
    std::vector<uint8_t> pixels(size_t(size * size), 0);
    std::vector<uint16_t> colours(256, 0);
    for (int i = 1; i < 256; i++) colours[size_t(i)] = rgb555(150 + i * 105 / 255, 150 + i * 105 / 255, 150 + i * 105 / 255);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            int value = 0;
            if (distance == 0) {
                const int mx = x % 8, my = y % 8;
                if (mx == 0 || my == 0) value = 200 + int(noise(x, y, 1) * 40.0);
                if (mx <= 1 && my <= 1) value = 255;   // the knots
            } else if (distance == 1) {
                if (x % 8 == 0 || y % 8 == 0) value = 170 + int(noise(x, y, 2) * 40.0);
            } else {
                value = noise(x, y, 3) < 0.55 ? 120 + int(noise(x, y, 4) * 60.0) : 0;
            }
            pixels[size_t(y * size + x)] = uint8_t(value);
        }
    return MKPIC_record(uint16_t(size), uint16_t(size), 8, pixels, colours);
}

void MKEFFECT_model01(std::vector<MkEntry>& entries) {
    if (entries.size() <= BREATHENTRY) entries.resize(BREATHENTRY + 1);
    entries[ARROWENTRY] = {MKEFFECT_arrows(), true};
    entries[BREATHENTRY] = {MKEFFECT_breath(), true};
}

void MKEFFECT_holding(std::vector<MkEntry>& entries) {
    if (entries.size() <= FOOTPRINTENTRY) entries.resize(FOOTPRINTENTRY + 1);
    for (int i = 0; i < 3; i++) entries[WEAVEENTRY + uint32_t(i)] = {MKEFFECT_weave(i), true};
    entries[FOOTPRINTENTRY] = {MKEFFECT_footprint(), true};
}
