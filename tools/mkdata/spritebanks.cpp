// The sprite library's archive: the first set (the marks on the field: controller and carrier rings,
// the mouse pointer, the ball-landing marks, the target marker, the ball's ground shadow) and the
// second set (a chain-crew member in a striped shirt seen from eight directions, standing and
// walking), 4 bits a pixel, run-length coded; and the sideline figures (sets 141 and 142), rendered
// from the player model. Every picture is made here.
#include "archivewriter.h"
#include "figurewriter.h"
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
// Team mates, coaches and staff along the sidelines: the player model rendered in standing, arms-
// crossed, clapping and kneeling poses from five views (three more mirrored), 8 bits a pixel in the
// team palette's layout. The set's first sixteen palettes hold that 256-entry palette for art index
// 0; the game builds each team's from its own colours, so one set of pictures serves every team.
// The chain crew and the officials in stripes are rendered alike and reduced to a 16-colour palette.

// One animation step of a figure: five rendered views and three mirrored.
void figurestep(MkSpriteBank& bank, const MkFigureLook& look, MkPoseKind pose, uint32_t step, uint32_t steps,
                const std::vector<uint16_t>* crewcolours = nullptr, uint8_t crewpalette = 0) {
    std::array<uint16_t, 5> views{};
    for (int view = 0; view < 5; ++view) {
        const MkFigurePicture pic = MKFIG_render(look, pose, step, steps, view);
        MkSpriteFrame f;
        f.width = uint16_t(pic.width);
        f.height = uint16_t(pic.height);
        f.xoffset = int16_t(-pic.width / 2);
        f.yoffset = int16_t(-pic.height);
        f.pixels = pic.pixels;
        if (crewcolours) {
            // The nearest of the 16 colours for each used index.
            const std::vector<uint16_t>& from = *crewcolours;
            std::array<int, 256> nearest{};
            for (int i = 1; i < 256; ++i) {
                const uint16_t c = from[size_t(i)];
                const int r = c >> 10 & 31, g = c >> 5 & 31, b = c & 31;
                int best = 1, bestd = 1 << 30;
                for (int k = 1; k < 16; ++k) {
                    const uint16_t e = bank.palettes[crewpalette][size_t(k)];   // red low
                    const int dr = (e & 31) - r, dg = (e >> 5 & 31) - g, db = (e >> 10 & 31) - b;
                    const int dd = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                    if (dd < bestd) bestd = dd, best = k;
                }
                nearest[size_t(i)] = best;
            }
            for (uint8_t& v : f.pixels) v = v ? uint8_t(nearest[v]) : 0;
            f.palette = crewpalette;
        } else {
            f.fourbit = false;
            f.packed = false;
        }
        bank.frames.push_back(f);
        views[size_t(view)] = uint16_t(bank.frames.size() - 1);
    }
    bank.directions.push_back({views[0], views[1], views[2], views[3], views[4], uint16_t(views[3] | MKSPRITE_MIRROR),
                               uint16_t(views[2] | MKSPRITE_MIRROR), uint16_t(views[1] | MKSPRITE_MIRROR)});
}

// A sequence of the given steps, each held for duration ticks.
MkSpriteSequence holdsteps(uint16_t first, uint16_t count, uint8_t duration = 120) {
    MkSpriteSequence sequence{duration, 0, {}};
    for (uint16_t i = 0; i < count; ++i) sequence.words.push_back(uint16_t(first + i));
    sequence.words.push_back(0x8100);
    return sequence;
}

// The 256-entry figure palette as sixteen bank palettes (red in the low bits).
void figurepalettes(MkSpriteBank& bank, const std::vector<uint16_t>& pal) {
    for (size_t p = 0; p < 16; ++p) {
        std::array<uint16_t, 16> entries{};
        for (size_t e = 0; e < 16; ++e) {
            const uint16_t c = pal[16 * p + e];
            entries[e] = uint16_t((c >> 10 & 31) | (c & 0x3E0) | (c & 31) << 10);
        }
        bank.palettes.push_back(entries);
    }
}

// The chain crew's and officials' 16 colours: black, greys and white for the stripes and knickers,
// three skin shades, the board's brown and the pole's orange.
const std::array<uint16_t, 16> CREWCOLOURS = {
    0, MKSPRITE_rgb(12, 12, 12), MKSPRITE_rgb(40, 40, 40), MKSPRITE_rgb(80, 80, 84), MKSPRITE_rgb(130, 130, 134),
    MKSPRITE_rgb(180, 180, 184), MKSPRITE_rgb(220, 220, 220), MKSPRITE_rgb(250, 250, 250), MKSPRITE_rgb(120, 84, 60),
    MKSPRITE_rgb(170, 124, 92), MKSPRITE_rgb(214, 164, 126), MKSPRITE_rgb(240, 196, 160), MKSPRITE_rgb(100, 70, 40),
    MKSPRITE_rgb(150, 104, 58), MKSPRITE_rgb(60, 46, 34), MKSPRITE_rgb(200, 200, 150)};

// Set 141: 768 bench players (ten variants), 769-771 players in caps standing, arms crossed and
// clapping, 772 players with a helmet in hand, 773 the head coach with headset and clipboard, 774
// staff in team shirts and khaki trousers, 775 the chain crew.
MkSpriteBank sidelineset() {
    MkSpriteBank bank;
    figurepalettes(bank, MKFIG_palette(0, false));
    struct Bench {
        MkFigureLook look;
        MkPoseKind pose;
    };
    auto player = [](int build, bool helmet, bool dark) {
        MkFigureLook l;
        l.build = build;
        l.helmet = helmet;
        l.darkskin = dark;
        return l;
    };
    const Bench bench[10] = {
        {player(1, true, false), POSE_STAND},   {player(2, true, true), POSE_KNEEL},
        {player(1, false, true), POSE_ARMSCROSSED}, {player(0, true, false), POSE_CLAP},
        {player(2, false, false), POSE_KNEEL},  {player(1, true, true), POSE_ARMSCROSSED},
        {player(0, false, false), POSE_STAND},  {player(2, true, true), POSE_STAND},
        {player(1, false, false), POSE_CLAP},   {player(0, true, false), POSE_KNEEL}};
    for (const Bench& b : bench) figurestep(bank, b.look, b.pose, 1, 2);
    MkFigureLook capped = player(1, false, false);
    capped.cap = true;
    MkFigureLook capdark = capped;
    capdark.darkskin = true;
    capdark.build = 2;
    figurestep(bank, capped, POSE_STAND, 0, 1);          // 10: 769
    figurestep(bank, capdark, POSE_ARMSCROSSED, 0, 1);   // 11: 770
    figurestep(bank, capped, POSE_CLAP, 0, 2);           // 12, 13: 771, hands apart and together
    figurestep(bank, capped, POSE_CLAP, 1, 2);
    MkFigureLook inhand = player(1, false, true);
    inhand.helmetinhand = true;
    figurestep(bank, inhand, POSE_STAND, 0, 1);          // 14: 772
    MkFigureLook coach = player(2, false, false);
    coach.cap = coach.headset = coach.clipboard = coach.khaki = true;
    figurestep(bank, coach, POSE_STAND, 0, 1);           // 15: 773
    MkFigureLook staff = player(0, false, true);
    staff.cap = staff.khaki = true;
    figurestep(bank, staff, POSE_ARMSCROSSED, 0, 1);     // 16: 774
    bank.palettes.push_back(CREWCOLOURS);
    const std::vector<uint16_t> officials = MKFIG_palette(0, true);
    MkFigureLook crew;
    crew.official = true;
    crew.pole = true;
    figurestep(bank, crew, POSE_STAND, 0, 1, &officials, 16);   // 17: 775
    bank.sequences.push_back(holdsteps(0, 10));
    bank.sequences.push_back(holdsteps(10, 1));
    bank.sequences.push_back(holdsteps(11, 1));
    bank.sequences.push_back(holdsteps(12, 2, 10));
    for (uint16_t i = 14; i < 18; ++i) bank.sequences.push_back(holdsteps(i, 1));
    return bank;
}

// Set 142: 776 and 777, officials in stripes standing and with arms crossed.
MkSpriteBank officialsset() {
    MkSpriteBank bank;
    bank.palettes.push_back(CREWCOLOURS);
    const std::vector<uint16_t> officials = MKFIG_palette(0, true);
    MkFigureLook look;
    look.official = true;
    figurestep(bank, look, POSE_STAND, 0, 1, &officials, 0);
    figurestep(bank, look, POSE_ARMSCROSSED, 0, 1, &officials, 0);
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
