// "portrait.dat": a head-and-shoulders portrait for every portrait id the roster uses (0-899), drawn
// here from shapes: skin tone, hair, jaw, eyes and brows vary with the id; collars are neutral since
// one id may serve players of several teams. 96 x 128 pixels, 8 bits with a 256-entry table, within
// the display's 28,672-byte portrait buffer. Entries past the used ids are empty.
#include "archivewriter.h"
#include "mkdata.h"
#include "picturewriter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t PORTRAITENTRIES = 2424;
constexpr uint32_t PORTRAITIDS = 900;
constexpr int W = 96, H = 128;

uint32_t mix(uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

uint16_t rgb15(double r, double g, double b) {
    auto c = [](double v) { return std::clamp(int(std::lround(v)), 0, 255) >> 3; };
    return uint16_t(0x8000 | c(r) << 10 | c(g) << 5 | c(b));
}

struct Tone {
    double r, g, b;
};

// Colour ramps of 32 shades each: 0 background, 1 skin, 2 hair, 3 collar, 4 eyes and mouth.
enum Ramp { BACK = 0, SKIN = 1, HAIR = 2, COLLAR = 3, FEATURE = 4 };
uint8_t shade(Ramp ramp, double light) { return uint8_t(ramp * 32 + std::clamp(int(light * 31.0 + 0.5), 0, 31)); }

std::vector<uint8_t> portrait(uint32_t id) {
    const uint32_t h = mix(id * 2654435761u + 12345u);
    static const Tone skins[8] = {{241, 204, 176}, {226, 182, 148}, {198, 150, 112}, {170, 120, 84},
                                  {141, 94, 62},   {112, 72, 46},   {86, 56, 38},    {214, 168, 124}};
    static const Tone hairs[6] = {{24, 20, 18}, {70, 46, 28}, {120, 82, 44}, {190, 150, 90}, {40, 36, 34}, {140, 60, 30}};
    static const Tone backs[4] = {{70, 86, 120}, {90, 96, 108}, {60, 76, 96}, {96, 104, 124}};
    const Tone skin = skins[h % 8];
    const Tone hair = hairs[(h >> 3) % 6];
    const Tone back = backs[(h >> 6) % 4];
    const int hairstyle = int((h >> 8) % 4);      // 0 short, 1 close crop, 2 bald, 3 full
    const double jaw = 0.82 + 0.14 * ((h >> 10) % 8) / 7.0;
    const double eyegap = 12.0 + (h >> 13) % 4;
    const double eyey = 56.0 + (h >> 15) % 4;
    const bool beard = (h >> 17) % 5 == 0;
    const double headw = 25.0 + (h >> 19) % 4;

    std::vector<uint16_t> colours(256, 0);
    for (int i = 0; i < 32; i++) {
        double t = 0.35 + 0.65 * i / 31.0;
        colours[size_t(BACK * 32 + i)] = rgb15(back.r * t, back.g * t, back.b * t);
        colours[size_t(SKIN * 32 + i)] = rgb15(skin.r * t, skin.g * t, skin.b * t);
        colours[size_t(HAIR * 32 + i)] = rgb15(hair.r * t, hair.g * t, hair.b * t);
        colours[size_t(COLLAR * 32 + i)] = rgb15(60 + 150 * t, 62 + 150 * t, 70 + 150 * t);
        colours[size_t(FEATURE * 32 + i)] = rgb15(255 * t * t, 250 * t * t, 245 * t * t);
    }
    std::vector<uint8_t> pixels(size_t(W * H));
    const double cx = W / 2.0, cy = 58.0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const double px = x + 0.5, py = y + 0.5;
            // Background: a soft vertical gradient with a light from the upper left.
            uint8_t c = shade(BACK, 0.9 - 0.5 * py / H + 0.1 * (1.0 - px / W));
            // Shoulders and a neutral collar.
            double sx = (px - cx) / 46.0, sy = (py - 132.0) / 34.0;
            if (sx * sx + sy * sy <= 1.0) c = shade(COLLAR, 0.45 + 0.3 * (1.0 - std::fabs(sx)));
            // Neck.
            if (std::fabs(px - cx) < headw * 0.55 && py > 80 && py < 104) c = shade(SKIN, 0.62 - 0.15 * std::fabs(px - cx) / headw);
            // Collar's V.
            if (py > 98 && py < 112 && std::fabs(px - cx) < (112 - py) * 0.9 && std::fabs(px - cx) > (112 - py) * 0.5)
                c = shade(COLLAR, 0.95);
            // Head: an egg shape, narrower at the jaw.
            double hy = (py - cy) / 32.0;
            double width = headw * (hy > 0 ? 1.0 - (1.0 - jaw) * hy * hy * 1.6 : 1.0);
            double hx = (px - cx) / std::max(1.0, width);
            bool head = hx * hx + hy * hy <= 1.0;
            if (head) c = shade(SKIN, 0.85 - 0.35 * hx * hx - 0.15 * std::max(0.0, hy) + 0.1 * (hx < 0 ? 1.0 : 0.0));
            // Ears.
            double ex = std::fabs(px - cx) - headw, ey = (py - (eyey + 4)) / 7.0;
            if (ex > -2 && ex < 4 && ey * ey + (ex - 1) * (ex - 1) / 9.0 <= 1.0) c = shade(SKIN, 0.6);
            // Hair.
            if (hairstyle != 2) {
                double top = hairstyle == 1 ? 36.0 : hairstyle == 3 ? 44.0 : 40.0;
                if (head && py < top + 4.0 * hx * hx) c = shade(HAIR, 0.55 + 0.3 * (1.0 - py / top));
                if (hairstyle == 3 && !head && py < 70 && std::fabs(px - cx) < headw + 3 && py > 22)
                    c = shade(HAIR, 0.5);
            }
            if (beard && head && py > 74) c = shade(HAIR, 0.4 + 0.2 * (1.0 - std::fabs(hx)));
            // Eyes, brows, nose and mouth.
            for (int side = -1; side <= 1; side += 2) {
                double ox = px - (cx + side * eyegap), oy = py - eyey;
                if (ox * ox / 16.0 + oy * oy / 4.0 <= 1.0) c = shade(FEATURE, 0.95);
                if (ox * ox + oy * oy <= 2.6) c = shade(FEATURE, 0.1);
                if (std::fabs(ox) < 5 && py > eyey - 7 && py < eyey - 4.5) c = shade(HAIR, 0.35);
            }
            if (std::fabs(px - cx) < 2.5 && py > eyey + 4 && py < eyey + 15) c = shade(SKIN, 0.55);
            if (std::fabs(px - cx) < 8 && std::fabs(py - (eyey + 22)) < 1.5) c = shade(FEATURE, 0.2 + 0.1 * beard);
            pixels[size_t(y * W + x)] = c;
        }
    return MKPIC_record(W, H, 8, pixels, colours);
}

}  // namespace

void MK_portraits(const MkContext& context) {
    std::vector<MkEntry> entries(PORTRAITIDS);
    for (uint32_t id = 0; id < PORTRAITIDS; id++) entries[id] = {portrait(id), true};
    MK_writefile(context.programdir + "portrait.dat", MKARC_build(entries, PORTRAITENTRIES));
}
