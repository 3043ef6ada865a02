#include "coinart.h"

#include "modelwriter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float YARD = 76.8f;
constexpr float INCH = YARD / 36;
// Drawn large enough to read from the broadcast camera, as the ball is.
constexpr float RADIUS = 9 * INCH, THICKNESS = 1.2f * INCH;
constexpr int SEGMENTS = 24;
constexpr uint32_t FACESIZE = 64;

uint32_t rgb(double r, double g, double b) {
    auto c = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); };
    return c(r) | c(g) << 8 | c(b) << 16;
}

// 256 shades of polished brass, dark to bright.
MkModelPalette brass() {
    MkModelPalette palette{0, std::vector<uint32_t>(256)};
    for (uint32_t i = 0; i < 256; i++) {
        const double t = i / 255.0;
        palette.entries[i] = rgb(70 + 185 * t, 48 + 170 * t, 10 + 110 * t * t);
    }
    return palette;
}

// A face: a raised rim with a ring of dots, and the design given as a height field in 0..1; lit from
// the upper left, so the relief shows as light and shade.
template <class Design>
MkModelTexture face(Design design) {
    MkModelTexture texture{0, FACESIZE, FACESIZE, 8, 1, 0, std::vector<uint8_t>(FACESIZE * FACESIZE)};
    auto height = [&](double x, double y) {
        const double r = std::hypot(x, y);
        if (r > 0.97) return 0.0;
        if (r > 0.86) return 0.8;                                     // the rim
        const double dots = std::fmod(std::atan2(y, x) / (2 * std::numbers::pi) * 40 + 40, 1.0);
        if (r > 0.76 && r < 0.81 && std::fabs(dots - 0.5) < 0.22) return 0.55;   // the ring of dots
        return 0.3 * design(x, y);
    };
    for (uint32_t py = 0; py < FACESIZE; py++)
        for (uint32_t px = 0; px < FACESIZE; px++) {
            const double x = (px + 0.5) / FACESIZE * 2 - 1, y = (py + 0.5) / FACESIZE * 2 - 1;
            const double d = 1.5 / FACESIZE;
            const double slope = (height(x - d, y - d) - height(x + d, y + d)) * 6;
            const double shade = std::clamp(0.62 + slope + 0.15 * height(x, y), 0.0, 1.0);
            texture.pixels[py * FACESIZE + px] = uint8_t(std::lround(shade * 255));
        }
    return texture;
}

// Heads: a head in profile facing left, on its neck.
double heads(double x, double y) {
    const double skull = std::hypot((x + 0.02) / 0.34, (y + 0.12) / 0.38);
    const double nose = std::hypot((x + 0.36) / 0.08, (y + 0.02) / 0.1);
    const double chin = std::hypot((x + 0.18) / 0.16, (y - 0.22) / 0.14);
    const bool neck = x > -0.14 && x < 0.18 && y > 0.1 && y < 0.6;
    const bool hair = skull < 1 && x > -0.05 && y < 0.02;
    if (hair) return 1.0;
    return skull < 1 || nose < 1 || chin < 1 || neck ? 0.75 : 0.0;
}

// Tails: a five-pointed star over two laurel branches.
double tails(double x, double y) {
    const double angle = std::atan2(x, -y), r = std::hypot(x, y + 0.08);
    const double sector = std::fmod(angle + std::numbers::pi * 2, 2 * std::numbers::pi / 5) / (2 * std::numbers::pi / 5);
    const double edge = 0.18 + 0.27 * std::fabs(sector - 0.5) * 2;   // the star's outline by angle
    const double starreach = 0.45 - (edge - 0.18) * 0.9;
    if (r < starreach && y < 0.35) return 1.0;
    for (int side : {-1, 1}) {
        for (int leaf = 0; leaf < 5; leaf++) {
            const double a = 0.6 + leaf * 0.32;
            const double lx = side * std::sin(a) * 0.6, ly = std::cos(a) * -0.6 + 0.12;
            if (std::hypot((x - lx) / 0.09, (y - ly) / 0.05) < 1) return 0.7;
        }
    }
    return 0.0;
}

}  // namespace

MkModel MKCOIN_model() {
    MkModel m;
    m.version = 2;
    m.palettes.push_back(brass());
    m.textures.push_back(face(heads));
    m.textures.push_back(face(tails));
    m.materials.push_back({1, 255, 255, 255, 0, 1.0f});   // heads
    m.materials.push_back({1, 255, 255, 255, 1, 1.0f});   // tails
    m.materials.push_back({0, 176, 140, 60, 0, 1.0f});    // the milled edge
    const float top = THICKNESS / 2, bottom = -THICKNESS / 2;
    const uint32_t upcentre = m.addvertex(0, 0, top), downcentre = m.addvertex(0, 0, bottom);
    uint32_t up[SEGMENTS], down[SEGMENTS];
    float u[SEGMENTS], v[SEGMENTS];
    for (int i = 0; i < SEGMENTS; i++) {
        const float a = 2 * std::numbers::pi_v<float> * float(i) / SEGMENTS;
        const float x = RADIUS * std::cos(a), y = RADIUS * std::sin(a);
        up[i] = m.addvertex(x, y, top);
        down[i] = m.addvertex(x, y, bottom);
        u[i] = 0.5f + 0.5f * std::cos(a);
        v[i] = 0.5f - 0.5f * std::sin(a);
    }
    for (int i = 0; i < SEGMENTS; i++) {
        const int j = (i + 1) % SEGMENTS;
        // Tails seen from above, counter-clockwise; heads seen from below, mirrored so that it reads.
        const float tailsuv[6] = {0.5f, 0.5f, u[i], v[i], u[j], v[j]};
        m.addface(1, upcentre, up[i], up[j], tailsuv);
        const float headsuv[6] = {0.5f, 0.5f, u[j], 1 - v[j], u[i], 1 - v[i]};
        m.addface(0, downcentre, down[j], down[i], headsuv);
        const uint8_t milled[3] = {uint8_t(i % 2 ? 150 : 200), uint8_t(i % 2 ? 118 : 160), uint8_t(i % 2 ? 48 : 70)};
        m.addquad(2, down[i], down[j], up[j], up[i], milled);
    }
    return m;
}

void MKCOIN_model01(std::vector<MkEntry>& entries) {
    if (entries.size() <= MKCOIN_MODELENTRY) entries.resize(MKCOIN_MODELENTRY + 1);
    entries[MKCOIN_MODELENTRY] = MkEntry{MKMODEL_build(MKCOIN_model()), true};
}
