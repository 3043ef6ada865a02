#include "menuart.h"

#include "lettering.h"
#include "picturewriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

constexpr int W = 640, H = 480, TILEW = 160, TILEH = 240;
constexpr int LEVELS[3] = {6, 7, 6};   // red, green, blue steps of the colour cube

struct Rgb {
    double r, g, b;
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb add(const Rgb& a, const Rgb& b, double k) { return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k}; }

// Steps placed closer together in the dark, where the night scenes spend most of their pixels.
double level(int i, int n) { return 255.0 * std::pow(double(i) / (n - 1), 1.7); }

// The colour cube's table: index 0 the colour key, 1.. the cube.
std::vector<uint16_t> cubetable() {
    std::vector<uint16_t> table(256, 0);
    int n = 1;
    for (int r = 0; r < LEVELS[0]; r++)
        for (int g = 0; g < LEVELS[1]; g++)
            for (int b = 0; b < LEVELS[2]; b++, n++) {
                auto five = [](double v) { return std::clamp(int(std::lround(v)), 0, 255) >> 3; };
                table[size_t(n)] = uint16_t(0x8000 | five(level(r, LEVELS[0])) << 10 | five(level(g, LEVELS[1])) << 5 |
                                            five(level(b, LEVELS[2])));
            }
    return table;
}

// One channel to a cube step with a 4 x 4 ordered dither.
int step(double v, int n, int x, int y) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    v = std::clamp(v, 0.0, 255.0);
    int lo = 0;
    while (lo + 1 < n && level(lo + 1, n) <= v) lo++;
    if (lo + 1 >= n) return n - 1;
    const double a = level(lo, n), b = level(lo + 1, n);
    const double t = (v - a) / (b - a);
    return t > (bayer[y & 3][x & 3] + 0.5) / 16.0 ? lo + 1 : lo;
}

uint8_t index(const Rgb& c, int x, int y) {
    const int r = step(c.r, LEVELS[0], x, y), g = step(c.g, LEVELS[1], x, y), b = step(c.b, LEVELS[2], x, y);
    return uint8_t(1 + (r * LEVELS[1] + g) * LEVELS[2] + b);
}

// A repeatable hash of a point, 0..1.
double noise(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

struct View {
    double horizon;        // y of the field's far edge
    double standtop;       // y where the stands meet the sky
    double vanish;         // x of the vanishing point
    Rgb skytop, skylow, field, stand;
    double towers[4];      // x of the light towers
    int seed;
};

const View VIEWS[MKMENU_SETS] = {
    {300, 120, 320, {4, 6, 22}, {26, 34, 78}, {22, 92, 40}, {40, 40, 52}, {70, 250, 390, 570}, 1},
    {270, 95, 250, {6, 4, 20}, {44, 28, 70}, {26, 86, 36}, {46, 38, 44}, {40, 180, 470, 610}, 2},
    {320, 150, 400, {2, 8, 18}, {18, 44, 70}, {20, 100, 46}, {36, 42, 50}, {110, 230, 420, 540}, 3},
    {285, 110, 330, {8, 6, 16}, {50, 40, 60}, {24, 90, 44}, {44, 40, 48}, {60, 300, 340, 590}, 4},
};

// The scene of one view: sky, light towers with their glow, the bowl of stands with its crowd, the
// field with yard lines in perspective, all lit from the towers.
std::vector<Rgb> paintview(const View& v) {
    std::vector<Rgb> image(size_t(W) * H);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            Rgb c;
            if (y < v.standtop + 12 * std::sin(x / 90.0 + v.seed)) {
                c = mix(v.skytop, v.skylow, y / v.standtop);
                if (noise(x, y, v.seed) > 0.9985) c = {200, 210, 230};  // stars
            } else if (y < v.horizon) {
                // Tiers of stands: darker rows, a lit crowd of small coloured specks.
                const double t = (y - v.standtop) / (v.horizon - v.standtop);
                c = mix(v.stand, {v.stand.r * 1.8, v.stand.g * 1.8, v.stand.b * 1.8}, t);
                const int row = int((y - v.standtop) / (4 + 6 * t));
                if (row % 7 == 6) c = {c.r * 0.45, c.g * 0.45, c.b * 0.5};
                const double n = noise(x / 2, y / 2, v.seed + row);
                if (n > 0.72) {
                    static const Rgb shirts[5] = {{170, 40, 40}, {220, 220, 220}, {40, 70, 170}, {210, 170, 40}, {60, 130, 70}};
                    c = mix(c, shirts[int(n * 1000) % 5], 0.15 + 0.15 * t);
                }
            } else {
                // The field: stripes of mown grass and yard lines converging on the vanishing point.
                const double depth = (y - v.horizon) / (H - v.horizon);
                const double spread = (x - v.vanish) / (0.25 + depth);
                c = mix({v.field.r * 0.5, v.field.g * 0.5, v.field.b * 0.5}, v.field, 0.4 + 0.6 * depth);
                const double stripe = std::fmod(std::fabs(std::log(depth + 0.05) * 6.0), 2.0);
                if (stripe < 1.0) c = {c.r * 1.12, c.g * 1.12, c.b * 1.12};
                if (std::fabs(std::fmod(std::fabs(spread) + 30.0, 120.0) - 60.0) < 1.6 + depth) c = mix(c, {235, 240, 235}, 0.8);
                if (std::fabs(y - v.horizon) < 2) c = {220, 225, 220};
            }
            // The towers' light: a warm glow falling off with distance from each light bank.
            for (double tx : v.towers) {
                const double ty = v.standtop - 50;
                const double d = std::hypot(x - tx, (y - ty) * 1.4);
                c = add(c, {255, 240, 200}, 0.5 * std::exp(-d / 60.0));
                if (y > v.horizon) c = add(c, {90, 100, 80}, 0.25 * std::exp(-std::fabs(x - tx) / 200.0));
            }
            image[size_t(y) * W + size_t(x)] = c;
        }
    // The towers: a pole and a bank of lamps on top.
    for (double tx : v.towers) {
        const int top = int(v.standtop - 62);
        for (int y = std::max(top, 0); y < int(v.horizon) - 20; y++)
            for (int x = int(tx) - 2; x <= int(tx) + 2; x++)
                if (x >= 0 && x < W) image[size_t(y) * W + size_t(x)] = {58, 60, 70};
        for (int y = std::max(top - 14, 0); y < top; y++)
            for (int x = int(tx) - 18; x <= int(tx) + 18; x++)
                if (x >= 0 && x < W)
                    image[size_t(y) * W + size_t(x)] = ((x + y) & 3) ? Rgb{255, 250, 225} : Rgb{120, 120, 110};
    }
    return image;
}

std::vector<uint8_t> record(const std::vector<Rgb>& image, int width, int x0, int y0, int w, int h,
                            const std::vector<bool>* drawn, const std::vector<uint16_t>& table) {
    std::vector<uint8_t> pixels(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const size_t at = size_t(y0 + y) * size_t(width) + size_t(x0 + x);
            if (drawn && !(*drawn)[at]) continue;
            pixels[size_t(y) * size_t(w) + size_t(x)] = index(image[at], x0 + x, y0 + y);
        }
    return MKPIC_record(uint16_t(w), uint16_t(h), 8, pixels, table);
}

// An overlay: a flare (a bright star of light), a crowd flash (camera flashes among the seats) or a
// banner (a cloth with lettering), by its number within the set.
std::vector<uint8_t> overlay(int set, int n, const MkLettering& lettering, const std::vector<uint16_t>& table) {
    const int kind = n % 3;
    const int w = kind == 2 ? 96 : 64, h = kind == 2 ? 28 : 48;
    std::vector<Rgb> image(size_t(w) * size_t(h), Rgb{0, 0, 0});
    std::vector<bool> drawn(image.size(), false);
    if (kind == 0) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const double dx = x - w / 2.0 + 0.5, dy = y - h / 2.0 + 0.5;
                const double d = std::hypot(dx, dy);
                const double ray = std::exp(-std::fabs(dx) * 1.2) + std::exp(-std::fabs(dy) * 1.2);
                const double light = std::exp(-d / 9.0) + 0.6 * ray * std::exp(-d / 26.0);
                if (light < 0.06) continue;
                drawn[size_t(y) * size_t(w) + size_t(x)] = true;
                image[size_t(y) * size_t(w) + size_t(x)] = mix({140, 120, 60}, {255, 255, 240}, light);
            }
    } else if (kind == 1) {
        for (int k = 0; k < 14; k++) {
            const int cx = int(noise(k, set, n) * (w - 8)) + 4, cy = int(noise(set, k, n + 7) * (h - 8)) + 4;
            for (int y = cy - 4; y <= cy + 4; y++)
                for (int x = cx - 4; x <= cx + 4; x++) {
                    const double d = std::hypot(x - cx, y - cy);
                    if (d > 4.2) continue;
                    drawn[size_t(y) * size_t(w) + size_t(x)] = true;
                    image[size_t(y) * size_t(w) + size_t(x)] = mix({255, 255, 255}, {150, 170, 220}, d / 4.2);
                }
        }
    } else {
        static const Rgb cloths[4] = {{170, 30, 36}, {30, 60, 160}, {200, 150, 20}, {30, 120, 60}};
        static const char* words[3] = {"DEFENSE", "GO!", "#1 FANS"};
        const Rgb cloth = cloths[(set + n) % 4];
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                drawn[size_t(y) * size_t(w) + size_t(x)] = true;
                const double fold = 0.85 + 0.15 * std::sin(x / 7.0);
                image[size_t(y) * size_t(w) + size_t(x)] =
                    (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) ? Rgb{235, 235, 235} : Rgb{cloth.r * fold, cloth.g * fold, cloth.b * fold};
            }
        const std::vector<uint8_t> mask = lettering.cover(words[n / 3 % 3], 16, w / 2.0, 20, 1, w, h);
        for (size_t i = 0; i < mask.size(); i++) image[i] = mix(image[i], {255, 255, 255}, mask[i] / 255.0);
    }
    return record(image, w, 0, 0, w, h, &drawn, table);
}

// The ticker's frame: a thin rim around the strip's window (x 203, 437 wide, from y 10), the window
// itself left open.
std::vector<uint8_t> tickerframe(const std::vector<uint16_t>& table) {
    constexpr int w = 445, h = 26;
    std::vector<Rgb> image(size_t(w) * h);
    std::vector<bool> drawn(image.size(), false);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const bool rim = y < 3 || y >= h - 3 || x < 8 || x >= w - 3;
            if (!rim) continue;
            drawn[size_t(y) * w + size_t(x)] = true;
            const bool edge = y == 0 || y == h - 1 || x == 0 || x == w - 1;
            image[size_t(y) * w + size_t(x)] = edge ? Rgb{120, 90, 20} : mix({255, 214, 90}, {190, 140, 30}, y / double(h));
        }
    return record(image, w, 0, 0, w, h, &drawn, table);
}

}  // namespace

std::vector<std::vector<uint8_t>> MKMENU_pictures(const char* font) {
    const std::vector<uint16_t> table = cubetable();
    std::vector<std::vector<uint8_t>> out;
    for (const View& view : VIEWS) {
        const std::vector<Rgb> image = paintview(view);
        for (int tile = 0; tile < 8; tile++)
            out.push_back(record(image, W, (tile % 4) * TILEW, (tile / 4) * TILEH, TILEW, TILEH, nullptr, table));
    }
    const MkLettering lettering(font);
    for (int set = 0; set < MKMENU_SETS; set++)
        for (int n = 0; n < MKMENU_OVERLAYS; n++) out.push_back(overlay(set, n, lettering, table));
    out.push_back(tickerframe(table));
    return out;
}
