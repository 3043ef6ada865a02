/*
 * Draws small team pictures in code and puts them into archive entry lists. The two public
 * functions each read the league roster, take a colour per team from TEAM_colour and hand it to a
 * drawing function, which fills a 256-colour palette and a one-byte-per-pixel buffer and returns
 * the packed record from MKPIC_record. Palette slots 16 to 31 hold a dark-to-full ramp of the team
 * colour, low slots hold fixed colours, and slot 0 is the background. Both functions grow the list
 * only when it is too short and overwrite the entries they own, leaving the rest alone.
 */
#include "teamlogos.h"

#include "picturewriter.h"
#include "rosterwriter.h"

#include "league/gameteams.h"
#include "league/teamart.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Shared by the shield and the helmet; the pennant has its own size. The text row and the helmet's
// centre and radius are plain numbers, so a change here means adjusting those too.
constexpr int W = 64, H = 64, SCALE = 3;

// A 5 x 7 capital letter and digit font, one row a byte (bit 4 the left column).
const uint8_t* glyph(char c) {
    // In 'A' the first row is 14, binary 01110, which lights the three middle columns.
    static const uint8_t letters[26][7] = {
        {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14}, {30, 17, 17, 17, 17, 17, 30},
        {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16}, {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17},
        {14, 4, 4, 4, 4, 4, 14},      {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
        {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14}, {30, 17, 17, 30, 16, 16, 16},
        {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17}, {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},
        {17, 17, 17, 17, 17, 17, 14}, {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
        {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},
    };
    static const uint8_t blank[7] = {};
    // Anything but a capital letter, digits and lower case included, gets the blank glyph: it
    // takes up its width but draws nothing.
    return c >= 'A' && c <= 'Z' ? letters[c - 'A'] : blank;
}

// Drops the low three bits of each channel after clamping, so 245 becomes 30, and packs red
// highest. Bit 15 is set on every colour made here, while untouched palette slots stay 0.
uint16_t rgb15(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 255) >> 3; };
    return uint16_t(0x8000 | c(r) << 10 | c(g) << 5 | c(b));
}

// A shield in the team's colour with a white rim and its abbreviation; colour 0 is transparent.
std::vector<uint8_t> logo(uint32_t colour, const std::string& letters) {
    const int r = int(colour >> 16 & 255), g = int(colour >> 8 & 255), b = int(colour & 255);
    std::vector<uint16_t> colours(256, 0);
    for (int i = 0; i < 16; i++) {
        double t = 0.55 + 0.45 * i / 15.0;
        colours[size_t(16 + i)] = rgb15(int(r * t), int(g * t), int(b * t));
    }
    colours[1] = rgb15(245, 245, 245);
    colours[2] = rgb15(20, 20, 28);
    // A weighted brightness with a maximum of 2550. Above 1500 the letters turn dark so that they
    // stand out; 0x505A70 gives 240 + 540 + 112 = 892 and would get white ones.
    const bool light = r * 3 + g * 6 + b > 1500;
    std::vector<uint8_t> pixels(size_t(W * H), 0);
    // Tests a point against the shield shrunk by inset pixels. With inset 0 the half width is 30
    // down to y = 38.4, then falls evenly to 0 at y = 62.
    auto inside = [](double x, double y, double inset) {
        // Straight sides down to two thirds, then a point.
        double cx = W / 2.0, half = W / 2.0 - 2 - inset;
        if (y < 2 + inset || y > H - 2 - inset) return false;
        double limit = y < H * 0.6 ? half : half * (H - 2 - inset - y) / (H * 0.4 - 2);
        return std::fabs(x - cx) <= limit;
    };
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            double px = x + 0.5, py = y + 0.5;
            if (!inside(px, py, 0)) continue;
            uint8_t c = 1;
            // What passes the outer test but fails this one keeps colour 1 and forms the rim. The
            // ramp step is highest at the top centre and falls by up to 8 towards the bottom and
            // about 3 towards the sides.
            if (inside(px, py, 3)) c = uint8_t(16 + std::clamp(int(15 - py * 8 / H - std::fabs(px - W / 2.0) * 6 / W), 0, 15));
            pixels[size_t(y * W + x)] = c;
        }
    // Three letters are the most that fit: they take 3 * 18 - 3 = 51 pixels and start at x = 6. A
    // fourth would make 69, wider than the picture, and the writes below have no bounds check. An
    // empty string draws nothing.
    const int count = int(std::min<size_t>(letters.size(), 3));
    const int textw = count * 6 * SCALE - SCALE;
    const int x0 = (W - textw) / 2, y0 = 20;
    for (int k = 0; k < count; k++) {
        const uint8_t* rows = glyph(letters[size_t(k)]);
        for (int row = 0; row < 7; row++)
            for (int column = 0; column < 5; column++)
                if (rows[row] & (16 >> column))
                    for (int dy = 0; dy < SCALE; dy++)
                        for (int dx = 0; dx < SCALE; dx++)
                            pixels[size_t((y0 + row * SCALE + dy) * W + x0 + (k * 6 + column) * SCALE + dx)] = light ? 2 : 1;
    }
    return MKPIC_record(W, H, 8, pixels, colours);
}

// A pennant in the team's colour with its abbreviation: the team picture.
std::vector<uint8_t> pennant(uint32_t colour, const std::string& letters) {
    constexpr int PW = 96, PH = 48;
    const int r = int(colour >> 16 & 255), g = int(colour >> 8 & 255), b = int(colour & 255);
    std::vector<uint16_t> colours(256, 0);
    for (int i = 0; i < 16; i++) {
        double t = 0.6 + 0.4 * i / 15.0;
        colours[size_t(16 + i)] = rgb15(int(r * t), int(g * t), int(b * t));
    }
    colours[1] = rgb15(245, 245, 245);
    colours[2] = rgb15(20, 20, 28);
    colours[3] = rgb15(150, 120, 80);
    const bool light = r * 3 + g * 6 + b > 1500;
    std::vector<uint8_t> pixels(size_t(PW * PH), 0);
    // A pole at the left, the flag narrowing to a point at the right.
    for (int y = 0; y < PH; y++)
        for (int x = 0; x < PW; x++) {
            uint8_t c = 0;
            if (x < 4) c = 3;
            else {
                // The half height shrinks from 22 at the pole towards 0 at the right edge; at x =
                // 50 it is 11. Where it drops to about 2 the rim test takes in the whole height,
                // so the tip is solid white.
                const double half = (PH / 2.0 - 2) * (1.0 - double(x - 4) / (PW - 4));
                const double d = std::fabs(y + 0.5 - PH / 2.0);
                if (d <= half) c = d >= half - 2 ? 1 : uint8_t(16 + std::clamp(15 - (x - 4) * 10 / PW - int(d) / 4, 0, 15));
            }
            pixels[size_t(y * PW + x)] = c;
        }
    const int count = int(std::min<size_t>(letters.size(), 3));
    constexpr int scale = 2;
    for (int k = 0; k < count; k++) {
        const uint8_t* rows = glyph(letters[size_t(k)]);
        // The text covers rows 17 to 30 and, with three letters, columns 10 to 43, where the flag
        // is still tall enough to hold it inside the rim.
        for (int row = 0; row < 7; row++)
            for (int column = 0; column < 5; column++)
                if (rows[row] & (16 >> column))
                    for (int dy = 0; dy < scale; dy++)
                        for (int dx = 0; dx < scale; dx++)
                            pixels[size_t((PH / 2 - 7 + row * scale + dy) * PW + 10 + (k * 6 + column) * scale + dx)] = light ? 2 : 1;
    }
    return MKPIC_record(PW, PH, 8, pixels, colours);
}

// A helmet seen from the side in the team's colour, with a white stripe and a grey face mask: the
// team image.
std::vector<uint8_t> helmet(uint32_t colour) {
    const int r = int(colour >> 16 & 255), g = int(colour >> 8 & 255), b = int(colour & 255);
    std::vector<uint16_t> colours(256, 0);
    for (int i = 0; i < 16; i++) {
        double t = 0.45 + 0.55 * i / 15.0;
        colours[size_t(16 + i)] = rgb15(int(r * t), int(g * t), int(b * t));
    }
    colours[1] = rgb15(245, 245, 245);
    colours[2] = rgb15(150, 150, 160);
    colours[3] = rgb15(20, 20, 28);
    std::vector<uint8_t> pixels(size_t(W * H), 0);
    const double cx = 30, cy = 34, radius = 26;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const double px = x + 0.5, py = y + 0.5, dx = px - cx, dy = py - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            uint8_t c = 0;
            // The shell: a disc cut off below its centre line at the back and with an ear hole.
            if (d <= radius && !(py > cy + 14 && px < cx - 6)) {
                // Light falls from the upper left. With the 8 added below, the clamp holds the
                // full colour until dx + dy passes about 29, so only the lower right darkens.
                const double lit = 15 - (dx + dy + radius) * 15 / (4 * radius);
                c = uint8_t(16 + std::clamp(int(lit + 8), 0, 15));
                // The order matters from here on: outline, stripe, ear hole and then mask each
                // paint over what came before. The stripe's own distance test keeps it off the
                // outline.
                if (d > radius - 1.5) c = 3;
                if (std::fabs(dy + dx * 0.15 + radius * 0.55) < 2.5 && d < radius - 1.5) c = 1;
                const double ex = px - (cx - 4), ey = py - (cy + 4);
                if (ex * ex + ey * ey < 12) c = 3;
            }
            // The face mask: two bars ahead of the shell and a post joining them.
            const bool bar = (std::fabs(py - (cy + 6)) < 1.6 || std::fabs(py - (cy + 14)) < 1.6) && px > cx + 12 && px < cx + 31;
            const bool post = std::fabs(px - (cx + 30)) < 1.6 && py > cy + 4 && py < cy + 16;
            if (bar || post) c = 2;
            pixels[size_t(y * W + x)] = c;
        }
    return MKPIC_record(W, H, 8, pixels, colours);
}

}  // namespace

void MKLOGO_addteampictures(std::vector<MkEntry>& entries) {
    const MkRoster league = MKROST_league();
    // Looks teams up by their position in the roster, not by teamid; positions past its end are
    // lettered "TV". The length is bounded because a name may fill its array with no terminator.
    auto shortname = [&](size_t id) {
        if (id >= league.teams.size()) return std::string("TV");
        const auto& header = league.teams[id].header;
        return std::string(header.shortname, strnlen(header.shortname, sizeof header.shortname));
    };
    // The pictures are written by index as well, so their range must also end within this size.
    const size_t last = TEAM_IMAGEMATCH + TEAM_IMAGES;
    if (entries.size() < last) entries.resize(last);
    for (int u = 0; u < TEAM_ARTTEAMS; u++)
        entries[TEAM_PICTUREFIRST + size_t(u)] = {pennant(TEAM_colour(uint16_t(u)) & 0xFFFFFF, shortname(size_t(u))), true};
    // Each image shows the colour of the first team that uses it.
    for (int index = 0; index < TEAM_IMAGES; index++) {
        // The search stops at the last team, so an image index that no team uses takes that team's
        // colour.
        int team = 0;
        while (team < TEAM_ARTTEAMS - 1 && TEAM_imageindex(team) != index) team++;
        entries[size_t(TEAM_IMAGEMATCH + index)] = {helmet(TEAM_colour(uint16_t(team)) & 0xFFFFFF), true};
    }
}

void MKLOGO_addlogos(std::vector<MkEntry>& entries) {
    const MkRoster league = MKROST_league();
    for (const TeamEntry& team : league.teams) {
        const uint16_t id = team.header.teamid;
        // The league's teams own entries 1-31; the rest share the classic entries 32-48, which
        // carry a neutral shield.
        if (id >= LEAGUE_SLOTS) continue;
        const std::string letters(team.header.shortname, strnlen(team.header.shortname, sizeof team.header.shortname));
        // Team id n goes to entry n + 1, which needs n + 2 entries; id 0 lands in entry 1 and
        // entry 0 is not touched.
        if (entries.size() <= size_t(id) + 1) entries.resize(size_t(id) + 2);
        entries[size_t(id) + 1] = {logo(TEAM_colour(id), letters), true};
    }
    if (entries.size() < 49) entries.resize(49);
    // Runs after the teams' loop, so the neutral shield wins in this range. The empty string
    // leaves it without letters.
    for (size_t entry = 32; entry <= 48; entry++) entries[entry] = {logo(0x505A70, ""), true};
}
