// The sprite library's archive: the first set (the marks on the field: controller and carrier rings,
// the mouse pointer, the ball-landing marks, the target marker, the ball's ground shadow) and the
// second set (a chain-crew member in a striped shirt seen from eight directions, standing and
// walking). Every picture is drawn here, 4 bits a pixel, run-length coded.
#include "archivewriter.h"
#include "mkdata.h"
#include "spritebankwriter.h"

#include "engine/animids.h"
#include "scene/modelentries.h"

#include <cmath>

namespace {

constexpr double PI = 3.14159265358979323846;

struct Canvas {
    int width, height;
    std::vector<uint8_t> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    void set(int x, int y, uint8_t value) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = value;
    }
    uint8_t get(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    void rect(int x0, int y0, int x1, int y1, uint8_t value) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, value);
    }
    MkSpriteFrame frame(int16_t xoffset, int16_t yoffset, uint8_t palette) const {
        MkSpriteFrame f;
        f.xoffset = xoffset;
        f.yoffset = yoffset;
        f.width = uint16_t(width);
        f.height = uint16_t(height);
        f.palette = palette;
        f.pixels = pixels;
        return f;
    }
    MkSpriteFrame centred(uint8_t palette) const { return frame(int16_t(-width / 2), int16_t(-height / 2), palette); }
    MkSpriteFrame standing(uint8_t palette) const { return frame(int16_t(-width / 2), int16_t(-height), palette); }
};

// Palette 0 of the first set.
enum : uint8_t { CLEAR = 0, OUTLINE = 1, DARK = 2, GREY = 3, LIGHT = 4, WHITE = 5, YELLOW = 6, AMBER = 7,
                 ORANGE = 8, RED = 9, DEEPRED = 10, SHADOW = 11, SHADOWSOFT = 12, SKYBLUE = 13 };
const std::array<uint16_t, 16> MARKS = {
    0, MKSPRITE_rgb(16, 16, 16), MKSPRITE_rgb(80, 80, 80), MKSPRITE_rgb(143, 143, 143),
    MKSPRITE_rgb(200, 200, 200), MKSPRITE_rgb(255, 255, 255), MKSPRITE_rgb(255, 230, 40), MKSPRITE_rgb(255, 180, 0),
    MKSPRITE_rgb(255, 120, 0), MKSPRITE_rgb(235, 30, 20), MKSPRITE_rgb(150, 0, 0), MKSPRITE_rgb(24, 28, 20),
    MKSPRITE_rgb(56, 64, 48), MKSPRITE_rgb(120, 200, 255), 0, 0};

// A ring as seen on the ground: an ellipse band between two radii (x radius, y = x radius x flat).
Canvas ring(int width, int height, double band, uint8_t colour, uint8_t edge) {
    Canvas c(width, height);
    const double rx = width / 2.0 - 0.5, ry = height / 2.0 - 0.5;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = (x - rx) / rx, dy = (y - ry) / ry;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r <= 1.0 && r >= 1.0 - band) c.set(x, y, (r > 1.0 - band * 0.25 || r < 1.0 - band * 0.75) ? edge : colour);
        }
    return c;
}

// The pointer arrow lying on the ground, pointing along angle (radians, 0 = right, y flattened).
Canvas arrow(double angle) {
    Canvas c(24, 12);
    const double cx = 11.5, cy = 5.5;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Back into the arrow's own frame: u along it, v across, y stretched back from the ground.
            const double px = x - cx, py = (y - cy) * 2.0;
            const double u = px * std::cos(angle) - py * std::sin(angle);
            const double v = px * std::sin(angle) + py * std::cos(angle);
            const bool head = u >= 2 && u <= 11 && std::fabs(v) <= (11 - u) * 0.9;
            const bool shaft = u >= -10 && u < 2 && std::fabs(v) <= 2.5;
            if (head || shaft) c.set(x, y, (std::fabs(v) > (head ? (11 - u) * 0.9 - 1.2 : 1.5)) ? OUTLINE : SKYBLUE);
        }
    return c;
}

// A soft dark ellipse: solid in the middle, dithered toward the edge.
Canvas ballshadow() {
    Canvas c(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const double dx = (x - 7.5) / 8.0, dy = (y - 3.5) / 4.0;
            const double r = dx * dx + dy * dy;
            if (r < 0.45) c.set(x, y, SHADOW);
            else if (r < 1.0 && (x + y) % 2 == 0) c.set(x, y, SHADOWSOFT);
            else if (r < 0.8) c.set(x, y, SHADOWSOFT);
        }
    return c;
}

// The target marker: a downward chevron, raised by lift pixels.
Canvas target(int lift) {
    Canvas c(16, 20);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x) {
            const int half = 7 - (y * 7) / 9;
            const int d = std::abs(2 * x - 15) / 2;
            if (d <= half) c.set(x, y + 8 - lift, d >= half - 1 || y == 0 ? OUTLINE : YELLOW);
        }
    return c;
}

MkSpriteBank firstset() {
    MkSpriteBank bank;
    bank.palettes.push_back(MARKS);
    bank.sequences.resize(SPRITESEQ_FIRSTSETCOUNT);
    // Pictures that look the same from every side: one step of eight equal frame numbers.
    auto still = [&](const MkSpriteFrame& frame) {
        bank.frames.push_back(frame);
        const auto n = uint16_t(bank.frames.size() - 1);
        bank.directions.push_back({n, n, n, n, n, n, n, n});
        return uint16_t(bank.directions.size() - 1);
    };
    // Two steps shown in turn.
    auto pulse = [&](uint16_t sequence, uint8_t duration, const MkSpriteFrame& a, const MkSpriteFrame& b) {
        const uint16_t first = still(a), second = still(b);
        bank.sequences[sequence] = {duration, 0, {first, second, 0x8100}};
    };
    pulse(SPRITESEQ_RING, 16, ring(28, 12, 0.35, YELLOW, AMBER).centred(0), ring(28, 12, 0.35, WHITE, YELLOW).centred(0));
    pulse(SPRITESEQ_CARRIER, 16, ring(32, 14, 0.3, LIGHT, GREY).centred(0), ring(32, 14, 0.3, WHITE, LIGHT).centred(0));
    // The pointer: one step, a frame for each of the eight directions.
    std::array<uint16_t, 8> pointer{};
    for (int d = 0; d < 8; ++d) {
        bank.frames.push_back(arrow(d * PI / 4).centred(0));
        pointer[size_t(d)] = uint16_t(bank.frames.size() - 1);
    }
    bank.directions.push_back(pointer);
    bank.sequences[SPRITESEQ_POINTER] = {16, 0, {uint16_t(bank.directions.size() - 1), 0xBF00}};
    // Landing marks: a red-orange target ring, smaller as the ball comes down.
    const int widths[4] = {40, 32, 24, 16};
    for (int k = 0; k < 4; ++k) {
        const int w = widths[k], h = w * 3 / 8 + (w * 3 / 8) % 2;
        Canvas a = ring(w, h, 0.4, ORANGE, DEEPRED), b = ring(w, h, 0.4, RED, DEEPRED);
        // A dot in the middle where the ball comes down.
        for (Canvas* c : {&a, &b}) c->rect(w / 2 - 2, h / 2 - 1, w / 2 + 1, h / 2, c == &a ? RED : ORANGE);
        pulse(uint16_t(SPRITESEQ_LANDING + k), uint8_t(12 - 2 * k), a.centred(0), b.centred(0));
    }
    const uint16_t up = still(target(3).standing(0)), down = still(target(0).standing(0));
    bank.sequences[SPRITESEQ_TARGET] = {10, 0, {up, down, 0x8100}};
    const uint16_t shadow = still(ballshadow().centred(0));
    bank.sequences[SPRITESEQ_BALLSHADOW] = {60, 0, {shadow, 0x8100}};
    return bank;
}

// The chain-crew member: palette 0 of the second set.
enum : uint8_t { C_CLEAR = 0, C_OUTLINE = 1, C_WHITE = 2, C_BLACK = 3, C_SKIN = 4, C_SKINSHADE = 5, C_PANTS = 6,
                 C_SHOE = 7, C_CAP = 8, C_HAIR = 9 };
const std::array<uint16_t, 16> CREW = {
    0, MKSPRITE_rgb(10, 10, 10), MKSPRITE_rgb(240, 240, 240), MKSPRITE_rgb(24, 24, 24),
    MKSPRITE_rgb(214, 160, 120), MKSPRITE_rgb(170, 120, 90), MKSPRITE_rgb(40, 40, 48), MKSPRITE_rgb(20, 20, 20),
    MKSPRITE_rgb(250, 250, 250), MKSPRITE_rgb(60, 40, 20), 0, 0, 0, 0, 0, 0};

// view: 0 back, 1 back-right, 2 right side, 3 front-right, 4 front. pose: 0 standing, 1..4 walking.
Canvas crewman(int view, int pose) {
    Canvas c(16, 32);
    const bool side = view == 2, front = view >= 3, back = view <= 1;
    const int cx = 8;
    const int bodyhalf = side ? 3 : (view == 1 || view == 3 ? 4 : 5);
    // Legs: a swing of -2..2 pixels by pose.
    const int swing[5] = {0, 2, 0, -2, 0};
    const int s = swing[pose];
    for (int y = 20; y <= 29; ++y) {
        const int t = y - 20;
        if (side) {
            c.rect(cx - 1 + s * t / 9, y, cx + 1 + s * t / 9, y, C_PANTS);
            c.rect(cx - 1 - s * t / 9, y, cx + 1 - s * t / 9, y, C_PANTS);
        } else {
            const int lift = (pose == 1 || pose == 3) ? 1 : 0;
            c.rect(cx - 3, y, cx - 1, y - (s > 0 ? lift : 0), C_PANTS);
            c.rect(cx + 1, y, cx + 3, y - (s < 0 ? lift : 0), C_PANTS);
        }
    }
    if (side) {
        c.rect(cx - 1 + s, 30, cx + 2 + s, 31, C_SHOE);
        c.rect(cx - 1 - s, 30, cx + 2 - s, 31, C_SHOE);
    } else {
        c.rect(cx - 4, 30, cx - 1, 31, C_SHOE);
        c.rect(cx + 1, 30, cx + 4, 31, C_SHOE);
    }
    // Shirt: vertical black and white stripes two pixels wide.
    for (int y = 9; y <= 20; ++y)
        for (int x = cx - bodyhalf; x < cx + bodyhalf; ++x) c.set(x, y, ((x - (cx - bodyhalf)) / 2) % 2 ? C_BLACK : C_WHITE);
    // Arms swing against the legs.
    if (!side) {
        for (int y = 10; y <= 19; ++y) {
            c.set(cx - bodyhalf - 1, y + (y > 16 ? s / 2 : 0), y > 17 ? C_SKIN : C_WHITE);
            c.set(cx + bodyhalf, y - (y > 16 ? s / 2 : 0), y > 17 ? C_SKIN : C_WHITE);
        }
    } else {
        for (int y = 10; y <= 19; ++y) c.set(cx - s * (y - 10) / 9, y, y > 17 ? C_SKIN : C_BLACK);
    }
    // Head and cap.
    for (int y = 2; y <= 8; ++y)
        for (int x = cx - 3; x <= cx + 2; ++x) {
            const double dx = (x + 0.5 - cx) / 3.0, dy = (y - 5.0) / 3.6;
            if (dx * dx + dy * dy <= 1.0) c.set(x, y, back ? C_HAIR : C_SKIN);
        }
    c.rect(cx - 3, 1, cx + 2, 3, C_CAP);
    if (front) {
        c.rect(cx - 3, 4, cx + 2, 4, C_CAP);   // the peak
        c.set(cx - 2 + (view == 3 ? 1 : 0), 6, C_OUTLINE);
        c.set(cx + 1 + (view == 3 ? 1 : 0), 6, C_OUTLINE);
        c.set(cx + (view == 3 ? 1 : 0), 7, C_SKINSHADE);
    } else if (side) {
        c.rect(cx + 2, 3, cx + 4, 3, C_CAP);
        c.set(cx + 1, 5, C_OUTLINE);
    }
    // A dark outline around everything drawn.
    Canvas out = c;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (c.get(x, y) != C_CLEAR) continue;
            bool near = false;
            for (int d = 0; d < 4 && !near; ++d) {
                const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
                near = nx >= 0 && ny >= 0 && nx < c.width && ny < c.height && c.get(nx, ny) != C_CLEAR &&
                       c.get(nx, ny) != C_OUTLINE;
            }
            if (near) out.set(x, y, C_OUTLINE);
        }
    return out;
}

MkSpriteBank secondset() {
    MkSpriteBank bank;
    bank.palettes.push_back(CREW);
    // Steps 0 (standing) and 1..4 (walking). Directions 0..4 are drawn; 5..7 show 3..1 mirrored.
    for (int pose = 0; pose < 5; ++pose) {
        std::array<uint16_t, 5> views{};
        for (int view = 0; view < 5; ++view) {
            bank.frames.push_back(crewman(view, pose).standing(0));
            views[size_t(view)] = uint16_t(bank.frames.size() - 1);
        }
        bank.directions.push_back({views[0], views[1], views[2], views[3], views[4], uint16_t(views[3] | MKSPRITE_MIRROR),
                                   uint16_t(views[2] | MKSPRITE_MIRROR), uint16_t(views[1] | MKSPRITE_MIRROR)});
    }
    bank.sequences.resize(2);
    bank.sequences[SPRITESEQ_CREWSTAND] = {60, 1, {0, 0x8100}};
    bank.sequences[SPRITESEQ_CREWWALK] = {8, 1, {1, 2, 3, 4, 0x8100}};
    return bank;
}

// ---- The sideline figures ------------------------------------------------------------------------
// Team mates, coaches and staff along the sidelines, in the template palette below whose team
// entries the match replaces with each team's colours; the chain crew and the officials in stripes.
constexpr uint8_t F_CLEAR = 0, F_OUTLINE = 1, F_WHITE = 2, F_BLACK = 3, F_SKIN = 4, F_SKINSHADE = 5, F_PANTS = 6,
                  F_SHOE = 7, F_CAP = 8, F_HAIR = 9, F_JERSEY = 10, F_TRIM = 11, F_HELMET = 12, F_GREY = 13,
                  F_KHAKI = 14, F_POLO = 15;
const std::array<uint16_t, 16> FIGURES = {
    0, MKSPRITE_rgb(10, 10, 10), MKSPRITE_rgb(240, 240, 240), MKSPRITE_rgb(24, 24, 24),
    MKSPRITE_rgb(214, 160, 120), MKSPRITE_rgb(160, 110, 80), MKSPRITE_rgb(230, 230, 225), MKSPRITE_rgb(20, 20, 20),
    MKSPRITE_rgb(40, 60, 140), MKSPRITE_rgb(60, 40, 20), MKSPRITE_rgb(40, 60, 140), MKSPRITE_rgb(240, 240, 240),
    MKSPRITE_rgb(30, 45, 110), MKSPRITE_rgb(120, 120, 126), MKSPRITE_rgb(190, 170, 120), MKSPRITE_rgb(40, 60, 140)};

struct FigureStyle {
    uint8_t shirt;       // F_JERSEY, F_POLO or 0 for stripes
    uint8_t legs;        // F_PANTS, F_KHAKI or F_BLACK
    uint8_t head;        // 0 bare, F_CAP, F_HELMET, or F_GREY for a cap with a headset
    uint8_t arms;        // 0 down, 1 crossed, 2 clapping, 3 a clipboard, 4 a helmet in hand
    bool kneel;
    bool dark;           // a darker skin
    bool numbers;        // a number on the jersey
};

Canvas sidelinefigure(int view, const FigureStyle& st) {
    Canvas c(16, 32);
    const bool side = view == 2, front = view >= 3, back = view <= 1;
    const int cx = 8, bodyhalf = side ? 3 : (view == 1 || view == 3 ? 4 : 5), base = st.kneel ? 6 : 0;
    const uint8_t skin = st.dark ? F_SKINSHADE : F_SKIN;
    // Legs, or a knee on the ground.
    if (st.kneel) {
        c.rect(cx - 3, 26, cx + 3, 29, st.legs);
        c.rect(cx - 4, 30, cx + 4, 31, F_SHOE);
    } else {
        for (int y = 20; y <= 29; ++y) {
            if (side) c.rect(cx - 1, y, cx + 1, y, st.legs);
            else {
                c.rect(cx - 3, y, cx - 1, y, st.legs);
                c.rect(cx + 1, y, cx + 3, y, st.legs);
            }
        }
        c.rect(cx - 4, 30, cx - 1, 31, F_SHOE);
        c.rect(cx + 1, 30, cx + 4, 31, F_SHOE);
    }
    // The shirt: a team jersey with shoulders and trim, a polo, or stripes.
    for (int y = 9 + base; y <= 20 + base / 2; ++y)
        for (int x = cx - bodyhalf; x < cx + bodyhalf; ++x) {
            uint8_t v = st.shirt ? st.shirt : (((x - (cx - bodyhalf)) / 2) % 2 ? F_BLACK : F_WHITE);
            if (st.shirt == F_JERSEY && (y == 14 + base || y == 15 + base) && !side) v = F_TRIM;
            c.set(x, y, v);
        }
    if (st.shirt == F_JERSEY && !side) {
        c.rect(cx - bodyhalf - 1, 9 + base, cx + bodyhalf, 10 + base, F_JERSEY);   // the shoulder pads
        if (st.numbers) {
            c.rect(cx - 2, 11 + base, cx - 2, 13 + base, F_TRIM);
            c.rect(cx, 11 + base, cx + 1, 11 + base, F_TRIM);
            c.rect(cx + 1, 12 + base, cx + 1, 13 + base, F_TRIM);
            c.rect(cx, 13 + base, cx, 13 + base, F_TRIM);
        }
    }
    // Arms.
    const uint8_t sleeve = st.shirt ? st.shirt : F_WHITE;
    if (side) {
        for (int y = 10 + base; y <= 19 + base; ++y) c.set(cx + (st.arms ? 2 : 0), y, y > 17 + base ? skin : sleeve);
    } else if (st.arms == 1) {
        c.rect(cx - bodyhalf, 14 + base, cx + bodyhalf - 1, 15 + base, sleeve);
        c.rect(cx - 2, 15 + base, cx + 1, 15 + base, skin);
    } else if (st.arms == 2) {
        for (int y = 10 + base; y <= 14 + base; ++y) {
            c.set(cx - bodyhalf - 1 + (y - 10 - base) / 2, y, sleeve);
            c.set(cx + bodyhalf - (y - 10 - base) / 2, y, sleeve);
        }
        c.rect(cx - 1, 7 + base, cx, 9 + base, skin);   // the hands together above the chest
    } else {
        for (int y = 10 + base; y <= 19 + base; ++y) {
            c.set(cx - bodyhalf - 1, y, y > 17 + base ? skin : sleeve);
            c.set(cx + bodyhalf, y, y > 17 + base ? skin : sleeve);
        }
        if (st.arms == 3 && front) c.rect(cx + bodyhalf - 2, 14 + base, cx + bodyhalf + 1, 19 + base, F_WHITE);
        if (st.arms == 4) c.rect(cx + bodyhalf - 1, 18 + base, cx + bodyhalf + 2, 21 + base, F_HELMET);
    }
    // Head and headwear.
    for (int y = 2 + base; y <= 8 + base; ++y)
        for (int x = cx - 3; x <= cx + 2; ++x) {
            const double dx = (x + 0.5 - cx) / 3.0, dy = (y - 5.0 - base) / 3.6;
            if (dx * dx + dy * dy <= 1.0) c.set(x, y, back ? F_HAIR : skin);
        }
    if (st.head == F_HELMET) {
        c.rect(cx - 4, 1 + base, cx + 3, 5 + base, F_HELMET);
        c.rect(cx - 4, 6 + base, cx - 4, 8 + base, F_HELMET);
        c.rect(cx + 3, 6 + base, cx + 3, 8 + base, F_HELMET);
        if (front) c.rect(cx - 3, 7 + base, cx + 2, 7 + base, F_GREY);   // the face mask
        if (!side) c.rect(cx - 1, 1 + base, cx, 5 + base, F_TRIM);       // the stripe
    } else if (st.head) {
        c.rect(cx - 3, 1 + base, cx + 2, 3 + base, st.head == F_GREY ? F_CAP : st.head);
        if (front) c.rect(cx - 3, 4 + base, cx + 2, 4 + base, F_CAP);
        if (st.head == F_GREY) {
            c.rect(cx - 4, 3 + base, cx - 4, 6 + base, F_GREY);
            c.rect(cx + 3, 3 + base, cx + 3, 6 + base, F_GREY);
            if (front) c.rect(cx - 3, 7 + base, cx - 2, 7 + base, F_GREY);   // the microphone
        }
    }
    if (front && st.head != F_HELMET) {
        c.set(cx - 2 + (view == 3), 6 + base, F_OUTLINE);
        c.set(cx + 1 + (view == 3), 6 + base, F_OUTLINE);
    }
    Canvas out = c;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            if (c.get(x, y) != F_CLEAR) continue;
            bool near = false;
            for (int d = 0; d < 4 && !near; ++d) {
                const int nx = x + (d == 0) - (d == 1), ny = y + (d == 2) - (d == 3);
                near = nx >= 0 && ny >= 0 && nx < c.width && ny < c.height && c.get(nx, ny) != F_CLEAR &&
                       c.get(nx, ny) != F_OUTLINE;
            }
            if (near) out.set(x, y, F_OUTLINE);
        }
    return out;
}

// One animation step of a figure: five drawn views and three mirrored.
void figurestep(MkSpriteBank& bank, const FigureStyle& style) {
    std::array<uint16_t, 5> views{};
    for (int view = 0; view < 5; ++view) {
        bank.frames.push_back(sidelinefigure(view, style).standing(0));
        views[size_t(view)] = uint16_t(bank.frames.size() - 1);
    }
    bank.directions.push_back({views[0], views[1], views[2], views[3], views[4], uint16_t(views[3] | MKSPRITE_MIRROR),
                               uint16_t(views[2] | MKSPRITE_MIRROR), uint16_t(views[1] | MKSPRITE_MIRROR)});
}

// A sequence of the given steps, each held long (the figures stand about).
MkSpriteSequence holdsteps(uint16_t first, uint16_t count) {
    MkSpriteSequence sequence{120, 0, {}};
    for (uint16_t i = 0; i < count; ++i) sequence.words.push_back(uint16_t(first + i));
    sequence.words.push_back(0x8100);
    return sequence;
}

// Set 141: 768 bench players (ten variants), 769-771 players in caps standing, arms crossed and
// clapping, 772 players with a helmet in hand, 773 the head coach with headset and clipboard, 774
// staff in team polos, 775 the chain crew.
MkSpriteBank sidelineset() {
    MkSpriteBank bank;
    bank.palettes.push_back(FIGURES);
    const FigureStyle bench[10] = {
        {F_JERSEY, F_PANTS, F_HELMET, 0, false, false, true}, {F_JERSEY, F_PANTS, F_HELMET, 0, true, true, true},
        {F_JERSEY, F_PANTS, 0, 1, false, true, true},         {F_JERSEY, F_PANTS, F_HELMET, 2, false, false, true},
        {F_JERSEY, F_PANTS, 0, 4, true, false, true},         {F_JERSEY, F_PANTS, F_HELMET, 1, false, true, true},
        {F_JERSEY, F_PANTS, 0, 0, true, false, true},         {F_JERSEY, F_PANTS, F_HELMET, 4, false, true, true},
        {F_JERSEY, F_PANTS, 0, 2, false, false, true},        {F_JERSEY, F_PANTS, F_HELMET, 0, true, false, true}};
    for (const FigureStyle& style : bench) figurestep(bank, style);
    const FigureStyle others[] = {
        {F_JERSEY, F_PANTS, F_CAP, 0, false, false, true},  {F_JERSEY, F_PANTS, F_CAP, 1, false, true, true},
        {F_JERSEY, F_PANTS, F_CAP, 2, false, false, true},  {F_JERSEY, F_PANTS, 0, 4, false, true, true},
        {F_POLO, F_KHAKI, F_GREY, 3, false, false, false},  {F_POLO, F_KHAKI, F_CAP, 0, false, true, false},
        {0, F_BLACK, F_CAP, 0, false, false, false}};
    for (const FigureStyle& style : others) figurestep(bank, style);
    bank.sequences.push_back(holdsteps(0, 10));
    for (uint16_t i = 0; i < 7; ++i) bank.sequences.push_back(holdsteps(uint16_t(10 + i), 1));
    return bank;
}

// Set 142: 776 and 777, officials in stripes standing and with arms crossed.
MkSpriteBank officialsset() {
    MkSpriteBank bank;
    bank.palettes.push_back(FIGURES);
    figurestep(bank, {0, F_BLACK, F_CAP, 0, false, false, false});
    figurestep(bank, {0, F_BLACK, F_CAP, 1, false, true, false});
    bank.sequences.push_back(holdsteps(0, 1));
    bank.sequences.push_back(holdsteps(1, 1));
    return bank;
}

}  // namespace

void MK_spritelib(const MkContext& context) {
    std::vector<MkEntry> entries(SPRITE_ENTRIES);
    entries[SPRITEBANK_FIRSTSET] = {MKSPRITE_build(firstset()), true};
    entries[SPRITEBANK_SECONDSET] = {MKSPRITE_build(secondset()), true};
    entries[SPRITEBANK_SIDELINE] = {MKSPRITE_build(sidelineset()), true};
    entries[SPRITEBANK_SIDEOFFICIALS] = {MKSPRITE_build(officialsset()), true};
    MK_writefile(context.programdir + SPRITE_ARCHIVE, MKARC_build(entries, SPRITE_ENTRIES));
}
