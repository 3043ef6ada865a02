// "mouse1.dat": the four pointer images, 24 x 24 4-bit pictures with colour 0 see-through and the
// hot spot at (6, 6): 0 an arrow, 1 a pointing hand over live items, 2 the arrow with a no-entry mark
// over unavailable items, 3 a closed hand while dragging. Each shape is filled and then ringed with a
// dark outline so that it reads on light and dark screens alike.
#include "archivewriter.h"
#include "mkdata.h"
#include "picturewriter.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int SIZE = 24;
constexpr int HOT = 6;
constexpr uint32_t ENTRIES = 4;

enum : uint8_t { CLEAR = 0, OUTLINE = 1, WHITE = 2, SHADE = 3, RED = 4, REDDARK = 5 };

uint16_t rgb(int r, int g, int b) { return uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }

const std::vector<uint16_t> PALETTE = [] {
    std::vector<uint16_t> colours(16, 0);
    colours[OUTLINE] = rgb(16, 16, 24);
    colours[WHITE] = rgb(250, 250, 250);
    colours[SHADE] = rgb(170, 176, 190);
    colours[RED] = rgb(220, 30, 30);
    colours[REDDARK] = rgb(120, 10, 10);
    return colours;
}();

using Grid = std::array<std::array<uint8_t, SIZE>, SIZE>;

struct Point {
    double x, y;
};

bool inpolygon(const std::vector<Point>& poly, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

void fillpolygon(Grid& g, const std::vector<Point>& poly, uint8_t colour) {
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++)
            if (inpolygon(poly, x + 0.5, y + 0.5)) g[y][x] = colour;
}

void fillrect(Grid& g, int x0, int y0, int x1, int y1, uint8_t colour) {
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (x >= 0 && y >= 0 && x < SIZE && y < SIZE) g[y][x] = colour;
}

// Every see-through pixel beside a drawn one becomes outline.
void outline(Grid& g) {
    Grid out = g;
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            if (g[y][x] != CLEAR) continue;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < SIZE && ny < SIZE && g[ny][nx] != CLEAR && g[ny][nx] != OUTLINE)
                        out[y][x] = OUTLINE;
                }
        }
    g = out;
}

// The arrow's tip is the hot spot.
const std::vector<Point> ARROW = {{HOT, HOT},           {HOT, HOT + 15.5},      {HOT + 4, HOT + 11.5},
                                  {HOT + 6.5, HOT + 16.5}, {HOT + 8.5, HOT + 15.5}, {HOT + 6, HOT + 10.5},
                                  {HOT + 11, HOT + 10.5}};

Grid arrow() {
    Grid g{};
    fillpolygon(g, ARROW, WHITE);
    outline(g);
    return g;
}

// A hand pointing up: the index finger's tip on the hot spot, the fist below it.
Grid hand() {
    Grid g{};
    fillrect(g, HOT - 1, HOT, HOT + 2, HOT + 9, WHITE);  // index finger
    fillrect(g, HOT - 3, HOT + 8, HOT + 12, HOT + 16, WHITE);
    fillrect(g, HOT - 2, HOT + 16, HOT + 11, HOT + 17, WHITE);
    outline(g);
    // The folded fingers' creases.
    for (int x : {HOT + 3, HOT + 6, HOT + 9}) fillrect(g, x, HOT + 9, x + 1, HOT + 12, SHADE);
    return g;
}

Grid noentry() {
    Grid g = arrow();
    const double cx = 17.0, cy = 17.0;
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= 6.5) g[y][x] = d > 5.0 ? REDDARK : d > 3.6 ? RED : WHITE;
        }
    fillrect(g, 13, 16, 21, 18, RED);  // the bar across
    return g;
}

// A closed hand: the fist seen from above, four knuckles along its top.
Grid fist() {
    Grid g{};
    fillrect(g, HOT - 2, HOT + 3, HOT + 13, HOT + 14, WHITE);
    for (int k = 0; k < 4; k++) fillrect(g, HOT - 1 + 3 * k, HOT + 1, HOT + 2 + 3 * k, HOT + 3, WHITE);
    outline(g);
    for (int x : {HOT + 2, HOT + 5, HOT + 8}) fillrect(g, x, HOT + 1, x + 1, HOT + 6, SHADE);
    return g;
}

std::vector<uint8_t> picture(const Grid& g) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x += 2) pixels.push_back(uint8_t(g[y][x] << 4 | g[y][x + 1]));
    return MKPIC_record(SIZE, SIZE, 4, pixels, PALETTE);
}

}  // namespace

void MK_mousepointer(const MkContext& context) {
    std::vector<MkEntry> entries;
    for (const Grid& g : {arrow(), hand(), noentry(), fist()}) entries.push_back({picture(g), true});
    MK_writefile(context.programdir + "mouse1.dat", MKARC_build(entries, ENTRIES));
}
