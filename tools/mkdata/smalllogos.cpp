// "tmsmlogo.dat": a small logo per team id (224 entries) for the front end's team-logo drag list: the
// team's shield of "igt.dat" in miniature, a shield in the team's colour with a white rim and a
// stripe; ids that name no league team carry a neutral shield.
#include "archivewriter.h"
#include "mkdata.h"
#include "picturewriter.h"
#include "rosterwriter.h"

#include "league/gameteams.h"
#include "ui/draghelpers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int SIZE = DRAGLIST_LOGOSIZE;

uint16_t rgb15(int r, int g, int b) {
    auto c = [](int v) { return std::clamp(v, 0, 255) >> 3; };
    return uint16_t(0x8000 | c(r) << 10 | c(g) << 5 | c(b));
}

// Colour 0 transparent, 1 the rim, 2 the stripe, 16-31 the body shaded from the top left.
std::vector<uint8_t> smalllogo(uint32_t colour, int stripe) {
    const int r = int(colour >> 16 & 255), g = int(colour >> 8 & 255), b = int(colour & 255);
    std::vector<uint16_t> colours(256, 0);
    for (int i = 0; i < 16; i++) {
        const double t = 0.5 + 0.5 * i / 15.0;
        colours[size_t(16 + i)] = rgb15(int(r * t), int(g * t), int(b * t));
    }
    colours[1] = rgb15(245, 245, 245);
    colours[2] = rgb15(255 - r / 2, 255 - g / 2, 255 - b / 2);
    std::vector<uint8_t> pixels(size_t(SIZE * SIZE), 0);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            // The shield: straight sides down to two thirds, then closing to a point.
            const double px = x + 0.5, py = y + 0.5, centre = SIZE / 2.0;
            const double half = py < SIZE * 2 / 3.0 ? centre - 2 : (centre - 2) * (SIZE - 1 - py) / (SIZE / 3.0 - 1);
            const double d = std::fabs(px - centre);
            if (py < 2 || d > half) continue;
            uint8_t c = uint8_t(16 + std::clamp(15 - int((px + py) * 15 / (2 * SIZE)), 0, 15));
            if (d > half - 2 || py < 4) c = 1;
            else if (std::abs(int(px - py) + stripe) < 3) c = 2;
            pixels[size_t(y * SIZE + x)] = c;
        }
    return MKPIC_record(SIZE, SIZE, 8, pixels, colours);
}

}  // namespace

void MK_smalllogos(const MkContext& context) {
    std::vector<MkEntry> entries(DRAGLIST_LOGOENTRIES);
    const std::vector<uint8_t> neutral = smalllogo(0x505A70, 0);
    for (auto& entry : entries) entry = {neutral, true};
    const MkRoster league = MKROST_league();
    for (const TeamEntry& team : league.teams) {
        const uint16_t id = team.header.teamid;
        if (id >= DRAGLIST_LOGOENTRIES) continue;
        entries[id] = {smalllogo(TEAM_colour(id) & 0xFFFFFF, int(id % 5) * 4 - 8), true};
    }
    MK_writefile(context.programdir + "tmsmlogo.dat", MKARC_build(entries, DRAGLIST_LOGOENTRIES));
}
