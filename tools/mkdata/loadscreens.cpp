// "loaddata.dat": the loading screens. Three match-day pictures (a floodlit stadium at dusk, a ball on
// the tee before a packed stand, a helmet with the game's title), the progress bar, the intro picture
// with 32 frames of a pulsing "PRESS ANY BUTTON" strip, and the online-lobby picture. Each picture is
// painted at 640 x 480 and stored as eight 160 x 240 tiles of 16-bit 565 pixels; the lettering is
// DejaVu Sans Bold through FreeType, so the whole archive goes through the content cache.
// "ctpix.dat": the coin toss's panel, option buttons, result coins for open, dome and bad-weather
// light, two sets of eight wind arrows and the calm picture.
// "stpix.dat": the match's status pictures, one entry holding a picture archive of 40 small lamps in
// the broadcast look (navy plate, gold rim), the lamp's colour stepping through the set.
#include "mkdata.h"

#include "archivewriter.h"
#include "contentcache.h"
#include "lettering.h"
#include "picturewriter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr const char* FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr uint32_t ENTRIES = 162;
constexpr uint32_t VERSION = 1;
constexpr uint32_t CTPIXVERSION = 2;
constexpr uint32_t STPIXVERSION = 1;
constexpr int STPIX_PICTURES = 40;
constexpr int TILEW = 160, TILEH = 240;
constexpr int BARW = 240, STRIPW = 232, STRIPH = 24;

struct Rgb {
    double r, g, b;
};

struct Image {
    int width, height;
    std::vector<Rgb> pixels;
    Image(int w, int h, Rgb fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    Rgb& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Rgb lerp(const Rgb& a, const Rgb& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double hashnoise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

void glow(Image& image, double cx, double cy, double radius, const Rgb& colour, double strength) {
    const int reach = int(radius * 3);
    for (int y = std::max(0, int(cy) - reach); y < std::min(image.height, int(cy) + reach); y++)
        for (int x = std::max(0, int(cx) - reach); x < std::min(image.width, int(cx) + reach); x++) {
            const double d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (radius * radius);
            const double a = strength * std::exp(-d2);
            Rgb& p = image.at(x, y);
            p = {p.r + colour.r * a, p.g + colour.g * a, p.b + colour.b * a};
        }
}

void ellipse(Image& image, double cx, double cy, double rx, double ry, const Rgb& colour, double shade) {
    for (int y = std::max(0, int(cy - ry) - 1); y < std::min(image.height, int(cy + ry) + 2); y++)
        for (int x = std::max(0, int(cx - rx) - 1); x < std::min(image.width, int(cx + rx) + 2); x++) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            const double d = dx * dx + dy * dy;
            if (d > 1) continue;
            // Lit from the top left.
            const double light = 1 - shade * std::clamp(0.5 + 0.5 * (dx + dy) * 0.7, 0.0, 1.0);
            const double edge = std::clamp((1 - d) * std::min(rx, ry) / 1.5, 0.0, 1.0);
            image.at(x, y) = lerp(image.at(x, y), {colour.r * light, colour.g * light, colour.b * light}, edge);
        }
}

void rect(Image& image, int x0, int y0, int x1, int y1, const Rgb& colour, double alpha) {
    for (int y = std::max(0, y0); y < std::min(image.height, y1); y++)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); x++) image.at(x, y) = lerp(image.at(x, y), colour, alpha);
}

// Lettering: the text centred on cx with its baseline at baseline, blended in colour with a dark
// outline of radius pixels.
struct Letters {
    MkLettering lettering{FONT};

    std::vector<uint8_t> mask(const Image& image, const char* text, int pixels, double cx, int baseline, int extra) const {
        return lettering.cover(text, pixels, cx, baseline, extra, image.width, image.height);
    }

    void draw(Image& image, const char* text, int pixels, double cx, int baseline, int extra, const Rgb& top,
              const Rgb& bottom, int outline) const {
        const std::vector<uint8_t> m = mask(image, text, pixels, cx, baseline, extra);
        if (outline > 0) {
            for (int y = 0; y < image.height; y++)
                for (int x = 0; x < image.width; x++) {
                    uint8_t best = 0;
                    for (int dy = -outline; dy <= outline && best < 255; dy++)
                        for (int dx = -outline; dx <= outline; dx++) {
                            const int sx = x + dx, sy = y + dy;
                            if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
                            best = std::max(best, m[size_t(sy) * size_t(image.width) + size_t(sx)]);
                        }
                    if (best) image.at(x, y) = lerp(image.at(x, y), {0.02, 0.02, 0.05}, best / 255.0 * 0.85);
                }
        }
        for (int y = 0; y < image.height; y++) {
            const double t = double(y - (baseline - pixels)) / pixels;
            const Rgb colour = lerp(top, bottom, t);
            for (int x = 0; x < image.width; x++) {
                const uint8_t a = m[size_t(y) * size_t(image.width) + size_t(x)];
                if (a) image.at(x, y) = lerp(image.at(x, y), colour, a / 255.0);
            }
        }
    }
};

const Rgb GOLD_TOP{1.0, 0.93, 0.62}, GOLD_BOTTOM{0.86, 0.55, 0.12};

// Sky from the top colour to the horizon colour down to row horizon.
void sky(Image& image, int horizon, const Rgb& top, const Rgb& low) {
    for (int y = 0; y < horizon; y++)
        for (int x = 0; x < image.width; x++) image.at(x, y) = lerp(top, low, double(y) / horizon);
}

// A packed stand: rows of spectators as coloured specks between rows y0 and y1.
void stand(Image& image, int y0, int y1, double light, uint32_t seed) {
    const Rgb shirts[] = {{0.75, 0.12, 0.12}, {0.1, 0.2, 0.6}, {0.85, 0.85, 0.8}, {0.9, 0.7, 0.1}, {0.2, 0.2, 0.22}};
    for (int y = y0; y < y1; y++) {
        const int row = (y - y0) / 6;
        const bool step = (y - y0) % 6 == 5;
        for (int x = 0; x < image.width; x++) {
            if (step) {
                image.at(x, y) = {0.12 * light, 0.12 * light, 0.14 * light};
                continue;
            }
            const uint32_t seat = uint32_t(x / 4);
            const double n = hashnoise(seat, uint32_t(row), seed);
            const Rgb& shirt = shirts[int(n * 5) % 5];
            const bool head = (y - y0) % 6 < 2 && x % 4 != 3;
            const Rgb face{0.8, 0.6, 0.45};
            const Rgb c = head ? face : shirt;
            const double shade = light * (0.55 + 0.45 * hashnoise(uint32_t(x), uint32_t(y), seed + 1));
            image.at(x, y) = {c.r * shade, c.g * shade, c.b * shade};
        }
    }
}

// Turf from row y0 down, striped by mowing, with yard lines running to a vanishing point.
void field(Image& image, int y0, double light) {
    const double vx = image.width / 2.0;
    for (int y = y0; y < image.height; y++) {
        const double depth = double(y - y0 + 8) / (image.height - y0 + 8);
        for (int x = 0; x < image.width; x++) {
            const double wx = (x - vx) / depth;
            const bool stripe = int(std::floor(wx / 120.0)) % 2 == 0;
            Rgb c = stripe ? Rgb{0.16, 0.48, 0.16} : Rgb{0.13, 0.41, 0.13};
            const double line = std::fmod(std::fabs(wx) + 1000.0, 120.0);
            if (line < 3.0 / depth * depth + 2.0) c = lerp(c, {0.95, 0.95, 0.92}, 0.85);
            const double n = 0.9 + 0.1 * hashnoise(uint32_t(x), uint32_t(y), 7);
            image.at(x, y) = {c.r * light * n, c.g * light * n, c.b * light * n};
        }
    }
}

// A light tower: a mast and a bank of lamps with their glow.
void tower(Image& image, int x, int top, int foot) {
    rect(image, x - 2, top, x + 2, foot, {0.18, 0.18, 0.2}, 1);
    rect(image, x - 26, top - 14, x + 26, top, {0.25, 0.25, 0.28}, 1);
    for (int i = 0; i < 5; i++)
        for (int j = 0; j < 2; j++) {
            const double lx = x - 20 + i * 10, ly = top - 10 + j * 6;
            rect(image, int(lx) - 3, int(ly) - 2, int(lx) + 3, int(ly) + 2, {1, 1, 0.92}, 1);
        }
    glow(image, x, top - 7, 40, {1.0, 0.95, 0.8}, 0.55);
}

Image stadium() {
    Image image(640, 480, {0, 0, 0});
    sky(image, 200, {0.08, 0.09, 0.28}, {0.95, 0.5, 0.22});
    stand(image, 170, 300, 0.75, 11);
    field(image, 300, 1.0);
    tower(image, 70, 60, 200);
    tower(image, 570, 60, 200);
    Letters().draw(image, "MATCH DAY", 56, 320, 130, 3, GOLD_TOP, GOLD_BOTTOM, 3);
    return image;
}

Image balltee() {
    Image image(640, 480, {0, 0, 0});
    stand(image, 0, 280, 0.9, 23);
    field(image, 280, 1.05);
    // The tee and the ball standing on it.
    for (int y = 0; y < 30; y++) rect(image, 320 - 18 + y / 3, 392 - 30 + y, 320 + 18 - y / 3, 392 - 29 + y, {0.95, 0.45, 0.08}, 1);
    ellipse(image, 320, 300, 46, 72, {0.55, 0.27, 0.12}, 0.55);
    for (int i = 0; i < 6; i++) rect(image, 312, 262 + i * 10, 328, 264 + i * 10, {0.96, 0.95, 0.9}, 1);
    rect(image, 318, 252, 322, 324, {0.96, 0.95, 0.9}, 1);
    Letters().draw(image, "KICKOFF", 56, 320, 460, 3, GOLD_TOP, GOLD_BOTTOM, 3);
    return image;
}

// The helmet and the title; the intro picture uses it with a lower title and room for the strip.
Image helmet(const char* subtitle, int titlebaseline) {
    Image image(640, 480, {0, 0, 0});
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const double d = std::hypot(x - 320.0, y - 200.0) / 420.0;
            image.at(x, y) = lerp({0.12, 0.16, 0.38}, {0.01, 0.01, 0.05}, d);
        }
    ellipse(image, 320, 180, 120, 108, {0.72, 0.08, 0.1}, 0.6);
    // The stripe over the crown, the ear hole and the face mask.
    rect(image, 312, 72, 328, 288, {0.95, 0.95, 0.95}, 0.9);
    ellipse(image, 360, 200, 18, 16, {0.1, 0.1, 0.12}, 0.2);
    for (int i = 0; i < 3; i++) rect(image, 200, 210 + i * 22, 300, 216 + i * 22, {0.85, 0.85, 0.88}, 1);
    rect(image, 200, 206, 208, 270, {0.85, 0.85, 0.88}, 1);
    glow(image, 270, 120, 30, {1, 1, 1}, 0.35);
    Letters letters;
    letters.draw(image, "TOLVAR", 84, 320, titlebaseline, 6, GOLD_TOP, GOLD_BOTTOM, 4);
    if (subtitle[0]) letters.draw(image, subtitle, 24, 320, titlebaseline + 36, 8, {0.9, 0.92, 1}, {0.7, 0.75, 0.9}, 2);
    return image;
}

Image lobby() {
    Image image = stadium();
    rect(image, 0, 300, 640, 480, {0.02, 0.03, 0.08}, 0.65);
    Letters().draw(image, "ONLINE MATCH", 40, 320, 290, 3, {0.9, 0.95, 1}, {0.5, 0.7, 1}, 2);
    return image;
}

Image bar() {
    Image image(BARW, STRIPH, {0, 0, 0});
    for (int y = 0; y < STRIPH; y++) {
        const double t = double(y) / (STRIPH - 1);
        const Rgb c = lerp({1.0, 0.95, 0.6}, {0.75, 0.42, 0.06}, t);
        const double rim = (y < 2 || y >= STRIPH - 2) ? 0.55 : 1.0;
        for (int x = 0; x < BARW; x++) {
            const double tick = x % 12 == 11 ? 0.8 : 1.0;
            image.at(x, y) = {c.r * rim * tick, c.g * rim * tick, c.b * rim * tick};
        }
    }
    return image;
}

Image strip(int frame) {
    Image image(STRIPW, STRIPH, {0.02, 0.02, 0.06});
    const double pulse = 0.5 + 0.5 * std::cos(frame * 2 * M_PI / 32);
    const Rgb top = lerp({0.45, 0.4, 0.25}, {1.0, 0.97, 0.8}, pulse), bottom = lerp({0.35, 0.25, 0.1}, GOLD_BOTTOM, pulse);
    Letters().draw(image, "PRESS ANY BUTTON", 16, STRIPW / 2.0, 18, 2, top, bottom, 0);
    return image;
}

uint16_t to565(const Rgb& c) {
    auto channel = [](double v, int levels) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * levels)); };
    return uint16_t(channel(c.r, 31) << 11 | channel(c.g, 63) << 5 | channel(c.b, 31));
}

std::vector<uint8_t> record(Image& image, int x0, int y0, int width, int height) {
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(width) * size_t(height) * 2);
    for (int y = y0; y < y0 + height; y++)
        for (int x = x0; x < x0 + width; x++) {
            const uint16_t p = to565(image.at(x, y));
            pixels.push_back(uint8_t(p));
            pixels.push_back(uint8_t(p >> 8));
        }
    return MKPIC_record(uint16_t(width), uint16_t(height), 16, pixels, {});
}

void tiles(std::vector<MkEntry>& entries, uint32_t first, Image image) {
    for (int i = 0; i < 8; i++)
        entries[first + uint32_t(i)] = MkEntry{record(image, (i % 4) * TILEW, (i / 4) * TILEH, TILEW, TILEH), true};
}

std::vector<uint8_t> build(void*) {
    std::vector<MkEntry> entries(ENTRIES, MkEntry{{}, false});
    tiles(entries, 0, stadium());
    tiles(entries, 8, balltee());
    tiles(entries, 16, helmet("PRO FOOTBALL", 350));
    Image b = bar();
    entries[59] = MkEntry{record(b, 0, 0, BARW, STRIPH), true};
    tiles(entries, 62, helmet("PRO FOOTBALL", 360));
    for (int f = 0; f < 32; f++) {
        Image s = strip(f);
        entries[70 + uint32_t(f)] = MkEntry{record(s, 0, 0, STRIPW, STRIPH), true};
    }
    tiles(entries, 142, lobby());
    return MKARC_build(entries, ENTRIES);
}

// ---- the coin toss's pictures ----

constexpr uint32_t CTPIX_ENTRIES = 1704 / 12;

void border(Image& image, const Rgb& colour, int width) {
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            if (x < width || y < width || x >= image.width - width || y >= image.height - width) image.at(x, y) = colour;
}

Image panel() {
    Image image(400, 160, {0, 0, 0});
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) image.at(x, y) = lerp({0.08, 0.12, 0.32}, {0.02, 0.03, 0.1}, double(y) / image.height);
    border(image, GOLD_BOTTOM, 3);
    return image;
}

Image option(bool lit) {
    Image image(120, 32, {0, 0, 0});
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            image.at(x, y) = lit ? lerp(GOLD_TOP, GOLD_BOTTOM, double(y) / image.height)
                                 : lerp({0.25, 0.28, 0.4}, {0.12, 0.14, 0.24}, double(y) / image.height);
    border(image, lit ? Rgb{1, 1, 1} : Rgb{0.5, 0.55, 0.7}, 2);
    return image;
}

// A coin face, heads or tails by its letter, lit for the stadium's light.
// Their backgrounds are left clear; the game draws them at a percentage of their size (400 for the
// coin, 100 to 300 for the wind by its strength).
constexpr Rgb CLEAR{0.05, 0.07, 0.15};
Image coinface(int result, int light) {
    const double bright[3] = {1.0, 0.85, 0.7};
    Image image(32, 32, CLEAR);
    const Rgb metal{0.85 * bright[light], 0.7 * bright[light], 0.35 * bright[light]};
    ellipse(image, 16, 16, 14.5, 14.5, metal, 0.45);
    ellipse(image, 16, 16, 12, 12, {metal.r * 0.9, metal.g * 0.9, metal.b * 0.9}, 0.3);
    Letters().draw(image, result == 0 ? "H" : "T", 16, 16, 22, 0, {1, 0.95, 0.7}, {0.6, 0.45, 0.15}, 1);
    return image;
}

// A wind arrow pointing along the eighth (0 up the field, counting clockwise).
Image arrow(int eighth, bool strong) {
    Image image(32, 32, CLEAR);
    const double angle = eighth * M_PI / 4;
    const double dx = std::sin(angle), dy = -std::cos(angle);
    const Rgb colour = strong ? Rgb{0.95, 0.35, 0.2} : Rgb{0.5, 0.8, 1.0};
    const double half = strong ? 2.0 : 1.3;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const double px = x + 0.5 - 16, py = y + 0.5 - 16;
            const double along = px * dx + py * dy, across = std::fabs(px * -dy + py * dx);
            const bool shaft = along > -11 && along < 4 && across < half;
            const bool head = along >= 4 && along < 13 && across < (13 - along) * 0.8;
            if (shaft || head) image.at(x, y) = colour;
        }
    return image;
}

Image calm() {
    Image image(64, 64, CLEAR);
    Letters().draw(image, "CALM", 16, 32, 38, 1, {0.9, 0.95, 1}, {0.6, 0.7, 0.9}, 0);
    return image;
}

// A picture record as the image objects read it: 16-bit a1r5g5b5, the top bit set where the picture
// is opaque; pixels of the clear colour stay transparent.
std::vector<uint8_t> whole(Image image, bool clearbackground = false) {
    auto channel = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 31)); };
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(image.width) * size_t(image.height) * 2);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            const Rgb& c = image.at(x, y);
            const bool clear = clearbackground && c.r == CLEAR.r && c.g == CLEAR.g && c.b == CLEAR.b;
            const uint16_t p = clear ? 0 : uint16_t(0x8000 | channel(c.r) << 10 | channel(c.g) << 5 | channel(c.b));
            pixels.push_back(uint8_t(p));
            pixels.push_back(uint8_t(p >> 8));
        }
    return MKPIC_record(uint16_t(image.width), uint16_t(image.height), 16, pixels, {});
}

std::vector<uint8_t> buildctpix(void*) {
    std::vector<MkEntry> entries(26, MkEntry{{}, false});
    entries[0] = MkEntry{whole(panel()), true};
    entries[1] = MkEntry{whole(option(false)), true};
    entries[2] = MkEntry{whole(option(true)), true};
    for (int light = 0; light < 3; light++)
        for (int result = 0; result < 2; result++) entries[size_t(3 + 2 * light + result)] = MkEntry{whole(coinface(result, light), true), true};
    for (int eighth = 0; eighth < 8; eighth++) {
        entries[size_t(9 + eighth)] = MkEntry{whole(arrow(eighth, true), true), true};
        entries[size_t(17 + eighth)] = MkEntry{whole(arrow(eighth, false), true), true};
    }
    entries[25] = MkEntry{whole(calm(), true), true};
    return MKARC_build(entries, CTPIX_ENTRIES);
}

// ---- the status pictures ----

Image statuslamp(int n) {
    Image image(24, 24, {0, 0, 0});
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) image.at(x, y) = lerp({0.08, 0.12, 0.32}, {0.02, 0.03, 0.1}, double(y) / image.height);
    border(image, GOLD_BOTTOM, 2);
    // Five hues (green, amber, red, blue, white) in eight brightness steps.
    const Rgb hues[5] = {{0.2, 0.9, 0.3}, {1.0, 0.72, 0.15}, {0.95, 0.2, 0.15}, {0.3, 0.55, 1.0}, {0.92, 0.92, 0.92}};
    const Rgb& hue = hues[n % 5];
    const double level = 0.45 + 0.55 * double(n / 5) / 7.0;
    ellipse(image, 12, 12, 7, 7, {hue.r * level, hue.g * level, hue.b * level}, 0.4);
    return image;
}

std::vector<uint8_t> buildstpix(void*) {
    std::vector<MkEntry> pictures;
    for (int n = 0; n < STPIX_PICTURES; n++) pictures.push_back(MkEntry{whole(statuslamp(n)), false});
    return MKARC_build({MkEntry{MKARC_buildnested(pictures), false}}, 1);
}

}  // namespace

void MK_loadscreens(const MkContext& context) {
    MkHash key;
    MKCACHE_begin(key, "loadscreens", VERSION);
    MKCACHE_addtext(key, FONT);
    MK_writefile(context.programdir + "loaddata.dat", MKCACHE_make(MKCACHE_key(key), build, nullptr));
    MkHash pixkey;
    MKCACHE_begin(pixkey, "ctpix", CTPIXVERSION);
    MKCACHE_addtext(pixkey, FONT);
    MK_writefile(context.programdir + "ctpix.dat", MKCACHE_make(MKCACHE_key(pixkey), buildctpix, nullptr));
    MkHash stkey;
    MKCACHE_begin(stkey, "stpix", STPIXVERSION);
    MK_writefile(context.programdir + "stpix.dat", MKCACHE_make(MKCACHE_key(stkey), buildstpix, nullptr));
}
