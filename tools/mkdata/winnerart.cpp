#include "winnerart.h"

#include "picturewriter.h"
#include "screenkit.h"

#include "presentation/winner.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr MkRgb ink{8, 12, 24}, panel2{34, 44, 76}, gold{236, 186, 48};
constexpr int TEXTWHITE = 0, TEXTGOLD = 1;
constexpr uint8_t BOLD = 0, SMALL = 1, BIGGEST = 3;
constexpr uint8_t PLACE_LOGO = 223;

MkRect rect(int l, int t, int r, int b) { return MkRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }

void put(std::vector<MkImage>& images, uint16_t id, const MkDrawList& list) {
    size_t index = id / 4;
    if (images.size() <= index) images.resize(index + 1, MkImage{MkDrawList{}.bytes(), {}});
    images[index] = MkImage{list.bytes(), {}};
}

// A dark translucent plate with a gold rule on top and below.
void plate(MkDrawList& l, int x0, int y0, int x1, int y1) {
    const MkRgb c[4] = {panel2, panel2, ink, ink};
    const uint8_t alpha[4] = {230, 230, 240, 240};
    l.quadboxa(c, alpha, rect(x0, y0, x1, y1));
    l.box(&gold, rect(x0, y0, x1, y0 + 3));
    l.box(nullptr, rect(x0, y1 - 3, x1, y1));
}

// The two marker parts of a picture: its left and right edge (children without an image).
void markers(MkDrawList& l, uint8_t first, int width, int y) {
    l.statelist(first, 0, int16_t(y), {0xFFFF});
    l.statelist(uint8_t(first + 1), int16_t(width), int16_t(y), {0xFFFF});
}

// A title: the word in large gold lettering on a plate.
MkDrawList title(const char* word) {
    MkDrawList l;
    plate(l, 0, WINNER_TITLETOP, WINNER_TITLEWIDTH, WINNER_TITLETOP + 64);
    l.text(word, WINNER_TITLEWIDTH / 2, int16_t(WINNER_TITLETOP + 48), MKALIGN_CENTRE, BIGGEST, TEXTGOLD);
    markers(l, WINNER_MARKERFIRST, WINNER_TITLEWIDTH, WINNER_TITLETOP);
    return l;
}

// A team's card: team-colour bars (children 101 and 102) above and below, the logo, own texts 1 and
// 2 the team's two names and 3 its score (or the milestone team's name alone).
MkDrawList teamcard(uint8_t markerfirst, uint8_t logoplace, bool score) {
    MkDrawList l;
    const int top = WINNER_CARDTOP, bottom = WINNER_CARDTOP + WINNER_CARDHEIGHT, w = WINNER_CARDWIDTH;
    plate(l, 0, top, w, bottom);
    l.subimage(KIT_TEAMSTRIPE, 101, 0, int16_t(top + 4));
    l.subimage(KIT_TEAMSTRIPE, 102, 0, int16_t(bottom - 7));
    l.picture(logoplace, int16_t(w / 2 - 40), int16_t(top + 16), -1, 80, 80);
    l.owntext(0, int16_t(w / 2), int16_t(top + 122), MKALIGN_CENTRE, BOLD, TEXTWHITE);
    l.owntext(1, int16_t(w / 2), int16_t(top + 142), MKALIGN_CENTRE, SMALL, TEXTWHITE);
    if (score) l.owntext(2, int16_t(w / 2), int16_t(top + 178), MKALIGN_CENTRE, BIGGEST, TEXTGOLD);
    markers(l, markerfirst, w, top);
    return l;
}

// The milestone value's card: a label and the value (own text 1) in large gold figures.
MkDrawList valuecard() {
    MkDrawList l;
    const int top = WINNER_CARDTOP, bottom = WINNER_CARDTOP + WINNER_CARDHEIGHT, w = WINNER_CARDWIDTH;
    plate(l, 0, top, w, bottom);
    l.text("MILESTONE VALUE", int16_t(w / 2), int16_t(top + 50), MKALIGN_CENTRE, BOLD, TEXTWHITE);
    l.box(&gold, rect(40, top + 64, w - 40, top + 66));
    l.owntext(0, int16_t(w / 2), int16_t(top + 120), MKALIGN_CENTRE, BIGGEST, TEXTGOLD);
    l.text("PASSED THIS GAME", int16_t(w / 2), int16_t(top + 160), MKALIGN_CENTRE, SMALL, TEXTWHITE);
    markers(l, WINNER_MARKERFIRST + 2, w, top);
    return l;
}

}  // namespace

void MKWIN_images(std::vector<MkImage>& images) {
    put(images, WINNERPIC_CHAMPIONSTITLE, title("CHAMPIONS"));
    put(images, WINNERPIC_FIRSTTEAM, teamcard(WINNER_MARKERFIRST + 2, PLACE_LOGO, true));
    put(images, WINNERPIC_SECONDTEAM, teamcard(WINNER_MARKERFIRST + 4, PLACE_LOGO, true));
    put(images, WINNERPIC_MILESTONETITLE, title("MILESTONE"));
    put(images, WINNERPIC_VALUE, valuecard());
    put(images, WINNERPIC_MILESTONETEAM, teamcard(WINNER_MARKERFIRST + 4, PLACE_LOGO, false));
}

// A 640 x 480 backdrop cut into tiles: rays of light from a point above the centre over a deep
// gradient (navy for the champions, green for the milestone), with a scatter of gold confetti.
std::vector<uint8_t> MKWIN_tile(bool champions, int i) {
    constexpr int W = WINNER_TILEWIDTH, H = WINNER_TILEHEIGHT;
    // 8 bits: 0..191 the body's shades (brightness by ray and distance), 192..255 the confetti golds.
    std::vector<uint16_t> colours(256);
    auto five = [](double v) { return std::clamp(int(std::lround(v)), 0, 255) >> 3; };
    const double base[3] = {champions ? 10.0 : 8.0, champions ? 18.0 : 40.0, champions ? 60.0 : 20.0};
    const double lit[3] = {champions ? 70.0 : 60.0, champions ? 110.0 : 150.0, champions ? 210.0 : 80.0};
    for (int k = 0; k < 192; k++) {
        double t = k / 191.0;
        colours[size_t(k)] = uint16_t(0x8000 | five(base[0] + (lit[0] - base[0]) * t) << 10 |
                                      five(base[1] + (lit[1] - base[1]) * t) << 5 | five(base[2] + (lit[2] - base[2]) * t));
    }
    for (int k = 192; k < 256; k++) {
        double t = (k - 192) / 63.0;
        colours[size_t(k)] = uint16_t(0x8000 | five(200 + 50 * t) << 10 | five(150 + 70 * t) << 5 | five(30 + 60 * t));
    }
    const int ox = (i % 4) * W, oy = (i / 4 % 2) * H;
    std::vector<uint8_t> pixels(size_t(W * H));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const double gx = ox + x - 320.0, gy = oy + y + 80.0;
            const double angle = std::atan2(gx, gy), distance = std::sqrt(gx * gx + gy * gy);
            const double ray = 0.5 + 0.5 * std::cos(angle * 18.0);
            double t = std::clamp(0.15 + 0.55 * ray * std::max(0.0, 1.0 - distance / 700.0) + 0.3 * (1.0 - (oy + y) / 480.0), 0.0, 1.0);
            uint8_t c = uint8_t(std::lround(t * 191));
            // Confetti: small diamonds on a hashed grid.
            const int cx = (ox + x) / 24, cy = (oy + y) / 24;
            const uint32_t h = uint32_t(cx * 73856093) ^ uint32_t(cy * 19349663) ^ (champions ? 0x5bd1e995u : 0x27d4eb2du);
            if ((h % 7) == 0) {
                const int px = int(h >> 8) % 16 + 4, py = int(h >> 16) % 16 + 4;
                const int dx = std::abs((ox + x) % 24 - px), dy = std::abs((oy + y) % 24 - py);
                if (dx + dy <= 2) c = uint8_t(192 + (h >> 24) % 64);
            }
            pixels[size_t(y * W + x)] = c;
        }
    return MKPIC_record(uint16_t(W), uint16_t(H), 8, pixels, colours);
}

std::vector<std::string> MKWIN_captions() {
    // Eleven openings and nine closings make the 99 captions.
    static const char* const openings[11] = {
        "A DAY THIS FRANCHISE WILL NOT FORGET",  "THE HARD WORK OF A WHOLE SEASON PAYS OFF",
        "THE FANS HAVE WAITED A LONG TIME",      "ONE MORE MARK IN THE RECORD BOOK",
        "THE COACHING STAFF CAN SMILE TONIGHT",  "THE LOCKER ROOM WILL BE LOUD TONIGHT",
        "EVERY SNAP COUNTED TODAY",              "THE TRAINING CAMP SWEAT WAS WORTH IT",
        "THE STADIUM LIGHTS SHINE A LITTLE BRIGHTER", "THE TEAM BUS RIDE HOME WILL BE SHORT",
        "THE GROUNDS CREW SALUTES THE SQUAD",
    };
    static const char* const closings[9] = {
        "HISTORY IS MADE", "A NEW STANDARD IS SET", "THE MILESTONE IS REACHED", "NOBODY CAN TAKE THIS AWAY",
        "THE CITY CELEBRATES", "ON TO THE NEXT GOAL", "WHAT A RIDE IT HAS BEEN", "THE BANNER GOES UP",
        "REMEMBER THIS ONE",
    };
    std::vector<std::string> out;
    for (const char* opening : openings)
        for (const char* closing : closings) out.push_back(std::string(opening) + "|" + closing);
    return out;
}
