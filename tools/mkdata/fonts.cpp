// The screen fonts ("fonts01.dat") and the start-up picture ("pix01.dat" entries 262-269), both
// lettered with the DejaVu typefaces through FreeType; pix01.dat also holds the FLIC animations.
// Rasterised glyphs and the picture go through the content cache.
#include "archivewriter.h"
#include "contentcache.h"
#include "flicwriter.h"
#include "fontwriter.h"
#include "menuart.h"
#include "mkdata.h"
#include "picturewriter.h"
#include "render/pix01anims.h"
#include "scenery.h"
#include "displayart.h"
#include "presentation/display.h"
#include "presentation/replay.h"
#include "presentation/winner.h"
#include "winnerart.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

// File names are appended directly, so the path must keep its closing slash.
static const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/";

// "pix01.dat": the picture archive of the front end and the start-up picture, with the table size
// the game opens it with (6408 bytes, 534 entries).
static constexpr uint32_t PIX01ENTRIES = 6408 / 12;
// The grass grain of the field texture object.
static constexpr uint32_t PIX01_GRASSGRAIN = 303;
static constexpr uint32_t STARTPICTURE = 262;
// Four tiles across and two down cover the title exactly, which is why generatestartpicture cuts
// eight.
static constexpr int TITLEW = 640, TITLEH = 480, TILEW = 160, TILEH = 240;

// Reads the whole file into memory, because both FreeType and the cache keys work on its bytes.
static std::vector<uint8_t> readfontfile(const std::string& name) {
    std::ifstream in(DEJAVU + name, std::ios::binary);
    if (!in)
        MK_fail("cannot read " + DEJAVU + name + ": the DejaVu fonts (Debian package fonts-dejavu-core) are needed");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Starts FreeType at the first call and returns the same library afterwards. It is not shut down
// here, so faces can be opened and closed in any order.
static FT_Library library() {
    static FT_Library lib = nullptr;
    if (!lib && FT_Init_FreeType(&lib)) MK_fail("FreeType does not start");
    return lib;
}

// A Face may be moved, because a moved vector keeps its buffer, but a copy would leave the
// FreeType handle pointing at the original's bytes. There is no destructor: whoever opens one
// calls FT_Done_Face while bytes still exists.
struct Face {
    std::vector<uint8_t> bytes;  // FreeType reads the memory for the face's life
    FT_Face face = nullptr;
};

static Face openface(const std::string& name) {
    Face f;
    f.bytes = readfontfile(name);
    if (FT_New_Memory_Face(library(), f.bytes.data(), FT_Long(f.bytes.size()), 0, &f.face))
        MK_fail("FreeType cannot open " + name);
    return f;
}

// One rendered glyph: coverage 0..255, its place against the pen and the baseline, and its advance.
struct Raster {
    // left is the distance from the pen to the first column, and top is the height of the first
    // row above the baseline, counted upwards. A glyph without ink, such as the space, has no rows
    // but still has an advance.
    int width = 0, rows = 0, left = 0, top = 0, advance = 0;
    std::vector<uint8_t> coverage;
};

// Both faces must have their pixel size set beforehand. The bitmap is copied out because the
// face's glyph slot is overwritten by the next load. If loading fails, the result is an empty
// Raster with an advance of 0.
static Raster rasterise(FT_Face face, FT_Face fallback, uint32_t code) {
    // FreeType returns index 0 for a character the face lacks. This is how the arrows still get
    // drawn when the style's own face has none.
    FT_Face use = FT_Get_Char_Index(face, code) ? face : fallback;
    Raster r;
    if (FT_Load_Char(use, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) return r;
    const FT_GlyphSlot slot = use->glyph;
    r.width = int(slot->bitmap.width);
    r.rows = int(slot->bitmap.rows);
    r.left = slot->bitmap_left;
    r.top = slot->bitmap_top;
    // FreeType gives the advance in 64ths of a pixel, and adding 32 rounds to the nearest: 608, or
    // 9.5 pixels, becomes 10.
    r.advance = int((slot->advance.x + 32) >> 6);
    r.coverage.resize(size_t(r.width) * size_t(r.rows));
    // Rows are addressed through pitch because FreeType may pad them beyond the visible width,
    // while coverage is packed tightly.
    for (int y = 0; y < r.rows; y++)
        for (int x = 0; x < r.width; x++)
            r.coverage[size_t(y * r.width + x)] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return r;
}

// Codes 32..127; 123..126 are arrows (up, left, down, right) and 127 a bullet.
static uint32_t glyphcode(int index) {
    static const uint32_t special[5] = {0x2191, 0x2190, 0x2193, 0x2192, 0x2022};
    // index runs from 0 to 95. Index 1 is code 33, the exclamation mark, and index 91 is code 123,
    // which selects the first special glyph, the up arrow.
    int code = 32 + index;
    return code >= 123 ? special[code - 123] : uint32_t(code);
}

// The colour rows: white, gold, grey, black, red, green, blue, orange, yellow, cyan, light blue,
// dark grey, magenta, light green, brown, pale gold.
static const uint8_t ROWCOLOURS[16][3] = {
    {255, 255, 255}, {255, 204, 48}, {150, 150, 150}, {16, 16, 16},   {232, 40, 40},   {56, 200, 72},
    {64, 112, 255},  {255, 140, 32}, {255, 240, 64},  {64, 224, 232}, {150, 200, 255}, {88, 88, 88},
    {232, 72, 200},  {160, 240, 120}, {150, 96, 48},  {240, 224, 170},
};

// Builds 16 rows of 16 colours, so a glyph pixel value of 0 to 15 plus 16 times the row number
// finds its colour. makefont produces these values, and both must keep the same split between
// transparent, outline and ink.
static std::array<uint16_t, 256> fontcolours() {
    std::array<uint16_t, 256> table{};
    for (int row = 0; row < 16; row++) {
        const uint8_t* c = ROWCOLOURS[row];
        // Black text wears a light edge so it stays crisp on light panels.
        const bool dark = c[0] + c[1] + c[2] < 100;
        // The share climbs from 0.06 at entry 2 to 0.54 at entry 6 for the outline, and from 0.55
        // at entry 7 to 1 at entry 15 for the ink.
        for (int i = 0; i < 16; i++) {
            double share;                               // of the row's colour
            if (i < 2) share = 0;                       // transparent
            else if (i < 7) share = 0.06 + 0.12 * (i - 2);  // outline shades 2..6
            else share = 0.55 + 0.45 * (i - 7) / 8.0;  // ink 7..15
            int rgb[3];
            for (int k = 0; k < 3; k++) {
                double edge = dark ? 200.0 : 0.0;
                // On most rows this scales the row's colour towards black. In the black row the
                // outline instead starts near 200 and darkens, from 189 at entry 2 to 101 at entry
                // 6, while its ink stays at a flat 16.
                double v = i < 7 ? edge + (c[k] - edge) * share : dark ? c[k] : c[k] * share;
                rgb[k] = std::clamp(int(std::lround(v)), 0, 255);
            }
            table[size_t(row * 16 + i)] = i < 2 ? 0 : MKFONT_colour(rgb[0], rgb[1], rgb[2]);
        }
    }
    return table;
}

struct FontStyle {
    const char* file;
    int height;         // wanted glyph height
    bool proportional;
};

// Ink from coverage: 7..15; the pixels around the ink (and faint coverage) a dark edge 2..6.
static constexpr int INKCOVERAGE = 80;

// Works in three steps: it searches for a pixel size, derives the cell and the glyph widths from
// the rasters of that size, then turns coverage into the pixel values that fontcolours expects.
static std::vector<uint8_t> makefont(const FontStyle& style) {
    Face main = openface(style.file);
    Face fallback = openface("DejaVuSans-Bold.ttf");
    // The pixel size whose glyphs (with their one-pixel edge) fill the wanted height.
    std::array<Raster, 96> glyphs;
    int maxtop = 0, minbottom = 0;
    // Starts at about 60 percent of the wanted height, 9 for a height of 16, and grows by one
    // pixel until the glyphs fill it. The result may be slightly taller than asked for. The bound
    // of 200 ends the search if the height is never reached.
    for (int px = std::max(4, style.height * 6 / 10);; px++) {
        FT_Set_Pixel_Sizes(main.face, 0, FT_UInt(px));
        FT_Set_Pixel_Sizes(fallback.face, 0, FT_UInt(px));
        // Both start at the baseline again for each size. The distance between them is the span
        // from the highest ink to the lowest, across all glyphs and not just one.
        maxtop = 0, minbottom = 0;
        for (int i = 1; i < 96; i++) {
            glyphs[size_t(i)] = rasterise(main.face, fallback.face, glyphcode(i));
            const Raster& g = glyphs[size_t(i)];
            if (g.rows == 0) continue;
            maxtop = std::max(maxtop, g.top);
            minbottom = std::min(minbottom, g.top - g.rows);
        }
        // The space adds nothing to the height, but its advance is needed for its width below.
        glyphs[0] = rasterise(main.face, fallback.face, ' ');
        if (maxtop - minbottom + 2 >= style.height || px > 200) break;
    }
    MkFont font{};
    // The two extra rows leave room for the outline above the tallest glyph and below the deepest
    // one.
    font.height = int16_t(maxtop - minbottom + 2);
    font.proportional = style.proportional ? 1 : 0;
    std::array<int, 96> xoff{};
    int cell = 2;
    for (int i = 0; i < 96; i++) {
        const Raster& g = glyphs[size_t(i)];
        // Column 0 is kept free for the outline. A glyph that reaches left of the pen is moved
        // right to start at column 0, since a cell cannot hold negative positions.
        xoff[size_t(i)] = std::max(0, g.left + 1);
        // The width must hold both the advance and the ink with its right-hand outline. With left
        // 1, a bitmap 8 wide and an advance of 9, the offset is 2 and the width is max(10, 2 + 8 +
        // 1) = 11.
        int width = std::max(g.advance + 1, g.rows ? xoff[size_t(i)] + g.width + 1 : 0);
        font.widths[size_t(i)] = int16_t(width);
        cell = std::max(cell, width);
    }
    // Digits (indices 16..25) share one width, so columns of figures line up.
    int16_t digit = *std::max_element(font.widths.begin() + 16, font.widths.begin() + 26);
    // The widest digit sets the width, so no figure is cut.
    std::fill(font.widths.begin() + 16, font.widths.begin() + 26, digit);
    // Rounds the cell width up to an even number, so 13 becomes 14.
    font.cellwidth = int16_t((cell + 1) & ~1);
    const int cw = font.cellwidth, h = font.height;
    // Cells lie one after another, each cellwidth times height bytes. The space has none: glyph i
    // goes to cell i - 1, so MKFONT_PERROW must be at least 95.
    font.glyphs.assign(size_t(MKFONT_PERROW) * size_t(h) * size_t(cw), 0);
    for (int i = 1; i < 96; i++) {
        const Raster& g = glyphs[size_t(i)];
        std::vector<int> cover(size_t(cw * h), 0);
        for (int y = 0; y < g.rows; y++)
            for (int x = 0; x < g.width; x++) {
                // All glyphs share one baseline. The tallest starts in row 1 and the deepest ends
                // in row height - 2, which keeps the outline inside the cell.
                int cx = xoff[size_t(i)] + x, cy = maxtop + 1 - g.top + y;
                if (cx >= 0 && cx < cw && cy >= 0 && cy < h) cover[size_t(cy * cw + cx)] = g.coverage[size_t(y * g.width + x)];
            }
        uint8_t* out = font.glyphs.data() + size_t(i - 1) * size_t(h) * size_t(cw);
        // Positions outside the cell count as empty, so the neighbour search below needs no bounds
        // checks of its own.
        auto ink = [&](int x, int y) { return x >= 0 && x < cw && y >= 0 && y < h && cover[size_t(y * cw + x)] >= INKCOVERAGE; };
        for (int y = 0; y < h; y++)
            for (int x = 0; x < cw; x++) {
                int c = cover[size_t(y * cw + x)];
                uint8_t value = 0;
                if (c >= INKCOVERAGE) {
                    // Maps coverage 80 to 7 and 255 to 15. A coverage of 167 gives 7 + 87 * 8 /
                    // 175 = 10.
                    value = uint8_t(7 + (c - INKCOVERAGE) * 8 / (255 - INKCOVERAGE));
                } else {
                    bool edge = false;
                    // One of the eight neighbours with ink is enough to make this pixel part of
                    // the outline, so the outline is one pixel wide, diagonals included.
                    for (int dy = -1; dy <= 1 && !edge; dy++)
                        for (int dx = -1; dx <= 1 && !edge; dx++) edge = ink(x + dx, y + dy);
                    // Bare outline with no coverage of its own gets 2, and coverage just below the
                    // ink limit, 79, gets 5. Pixels with neither stay 0, which is transparent.
                    if (edge || c > 0) value = uint8_t(2 + c * 4 / INKCOVERAGE);
                }
                out[y * cw + x] = value;
            }
    }
    font.colours = fontcolours();
    // The faces are closed before main and fallback go out of scope, because FreeType still refers
    // to their bytes until then.
    FT_Done_Face(main.face);
    FT_Done_Face(fallback.face);
    return MKFONT_entry(font);
}

// Adapts makefont to the callback that MKCACHE_make takes. context must point to a FontStyle.
static std::vector<uint8_t> generatefont(void* context) { return makefont(*static_cast<const FontStyle*>(context)); }

// The seventeen fonts: menu text, small text, titles and figures for 640- and 800-wide displays, the
// same three scaled for 1024, 1280 and 1600 pixels, large match numerals and banner captions.
static std::vector<FontStyle> fontstyles() {
    // The order here is the order of the archive entries, so inserting a style renumbers all that
    // follow it.
    std::vector<FontStyle> styles = {
        {"DejaVuSans-Bold.ttf", 16, true},
        {"DejaVuSans.ttf", 13, true},
        {"DejaVuSans-Bold.ttf", 24, true},
        {"DejaVuSansMono-Bold.ttf", 16, false},
    };
    // Heights are cut to whole pixels: at 1.6 the heights 16, 13 and 24 become 25, 20 and 38. Only
    // the first three styles are scaled, and these nine entries bring the list to thirteen.
    for (double scale : {1.6, 2.0, 2.5})
        for (int i = 0; i < 3; i++) styles.push_back({styles[size_t(i)].file, int(styles[size_t(i)].height * scale), true});
    styles.push_back({"DejaVuSans-Bold.ttf", 32, true});
    styles.push_back({"DejaVuSerif-Bold.ttf", 20, true});
    // The floating labels' sheets: tiny capitals over the receivers, names over the players.
    styles.push_back({"DejaVuSans-Bold.ttf", 8, true});
    styles.push_back({"DejaVuSans-Bold.ttf", 14, true});
    return styles;
}

// The key takes in what decides the raster: both font files, the height, the spacing flag and the
// FreeType version. A change to makefont or fontcolours does not alter it by itself, so such a
// change also needs a different name or number in MKCACHE_begin.
static std::vector<uint8_t> cachedfont(const FontStyle& style) {
    MkHash key;
    MKCACHE_begin(key, "fontraster", 1);
    std::vector<uint8_t> file = readfontfile(style.file);
    MKCACHE_add(key, file.data(), file.size());
    std::vector<uint8_t> fallback = readfontfile("DejaVuSans-Bold.ttf");
    MKCACHE_add(key, fallback.data(), fallback.size());
    MKCACHE_addnumber(key, style.height);
    MKCACHE_addnumber(key, style.proportional);
    MKCACHE_addnumber(key, FREETYPE_MAJOR * 10000 + FREETYPE_MINOR * 100 + FREETYPE_PATCH);
    // The const_cast only satisfies the callback's parameter type; generatefont reads the style as
    // const again.
    return MKCACHE_make(MKCACHE_key(key), generatefont, const_cast<FontStyle*>(&style));
}

// ---- The start-up picture -------------------------------------------------------------------

struct Rgb {
    double r, g, b;
};

// Returns a value from 0 to 1 that depends on nothing but the position and the seed, so the
// picture comes out the same on every run. The seeds 1, 2 and 3 keep stars, crowd and crowd colour
// apart.
static double hashnoise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

// Moves a colour towards another by the given share. Callers rely on the clamp: replaylogo passes
// values well above 1 inside its dot.
static void blend(Rgb& at, const Rgb& colour, double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    at.r += (colour.r - at.r) * alpha;
    at.g += (colour.g - at.g) * alpha;
    at.b += (colour.b - at.b) * alpha;
}

// The title's coverage over the picture, centred at (cx, baseline).
static std::vector<uint8_t> titlecoverage(const char* text, int pixels, int cx, int baseline) {
    Face face = openface("DejaVuSans-Bold.ttf");
    FT_Set_Pixel_Sizes(face.face, 0, FT_UInt(pixels));
    std::vector<Raster> glyphs;
    int width = 0;
    // The glyphs are rasterised first and placed afterwards, because centring needs the total of
    // the advances.
    for (const char* c = text; *c; c++) {
        glyphs.push_back(rasterise(face.face, face.face, uint8_t(*c)));
        width += glyphs.back().advance;
    }
    std::vector<uint8_t> cover(size_t(TITLEW * TITLEH), 0);
    int pen = cx - width / 2;
    for (const Raster& g : glyphs) {
        for (int y = 0; y < g.rows; y++)
            for (int x = 0; x < g.width; x++) {
                int px = pen + g.left + x, py = baseline - g.top + y;
                if (px < 0 || px >= TITLEW || py < 0 || py >= TITLEH) continue;
                uint8_t& c = cover[size_t(py * TITLEW + px)];
                // Where neighbouring glyph boxes overlap, the stronger coverage stays, so an empty
                // corner cannot erase ink already placed.
                c = std::max(c, g.coverage[size_t(y * g.width + x)]);
            }
        pen += g.advance;
    }
    FT_Done_Face(face.face);
    return cover;
}

// The 640 x 480 title in 8-bit channels: a night stadium under floodlights, a ball on the turf and
// the game's name above.
static std::vector<Rgb> paintstartpicture() {
    // Paints from back to front: sky and turf, stands, floodlights, ball and then the name. Later
    // parts overwrite or blend over earlier ones, so the order matters.
    std::vector<Rgb> image(size_t(TITLEW * TITLEH));
    const int horizon = 292;
    for (int y = 0; y < TITLEH; y++)
        for (int x = 0; x < TITLEW; x++) {
            Rgb& p = image[size_t(y * TITLEW + x)];
            if (y < horizon) {
                double t = double(y) / horizon;
                p = {6 + 20 * t, 10 + 30 * t, 34 + 50 * t};
                // About one pixel in 700 becomes a star.
                if (hashnoise(uint32_t(x), uint32_t(y), 1) > 0.9985 && y < 200) p = {220, 220, 240};
            } else {
                // Turf in perspective: mown stripes and yard lines running to a point above the stands.
                double depth = double(y - horizon + 12) / (TITLEH - horizon);
                // Dividing by depth makes lines of equal u converge at the centre. The 12 in depth
                // keeps it above zero at the horizon, where it is 12 / 188, or about 0.06.
                double u = (x - 320.0) / depth;
                // floor keeps the stripes regular across the middle. Plain truncation would send u
                // = -50 and u = 50 both to stripe 0 and double its width.
                bool stripe = int(std::floor(u / 90.0)) % 2 == 0;
                double light = 0.55 + 0.45 * depth;
                p = stripe ? Rgb{34 * light, 120 * light, 44 * light} : Rgb{28 * light, 100 * light, 36 * light};
                // Lines repeat every 180 units, on every second stripe border, and mirror about
                // the centre because of fabs.
                double line = std::fmod(std::fabs(u), 180.0);
                if (line < 3.0 / depth + 1.5 || 180 - line < 1.0) blend(p, {235, 240, 235}, 0.85);
            }
        }
    // The stands: a dark bowl with a crowd of faint dots and a lit rim.
    for (int x = 0; x < TITLEW; x++) {
        double dx = (x - 320.0) / 320.0;
        // The upper edge curves from row 196 in the middle to row 222 at the left border.
        int top = int(196 + 26 * dx * dx);
        for (int y = top; y < horizon; y++) {
            Rgb& p = image[size_t(y * TITLEW + x)];
            p = {18, 20, 32};
            double n = hashnoise(uint32_t(x), uint32_t(y), 2);
            // One pixel in five belongs to the crowd. n is above 0.8 here, so it only varies green
            // and blue a little, while a separate noise value varies red widely.
            if (n > 0.8) p = {60 + 120 * hashnoise(uint32_t(x), uint32_t(y), 3), 50 + 80 * n, 70 + 60 * n};
            if (y - top < 2) p = {150, 150, 170};
        }
    }
    // Floodlight towers with their glow.
    for (int tower : {70, 200, 440, 570}) {
        // The two inner towers stand 20 rows lower than the outer ones.
        int top = 96 + (tower == 200 || tower == 440 ? 20 : 0);
        for (int y = top + 14; y < 230; y++)
            for (int x = tower - 1; x <= tower + 1; x++) image[size_t(y * TITLEW + x)] = {40, 42, 54};
        for (int y = 0; y < horizon; y++)
            for (int x = std::max(0, tower - 120); x < std::min(TITLEW, tower + 120); x++) {
                double d = std::hypot(x - tower, (y - top) * 1.3);
                // The glow fades from 0.55 at the lamps to about 0.02 at 120 columns away, so
                // cutting the loop off there leaves no visible edge. It comes after the mast and
                // before this tower's lamps, which therefore keep their full colour.
                blend(image[size_t(y * TITLEW + x)], {255, 250, 220}, 0.55 * std::exp(-d / 38.0));
            }
        for (int y = top; y < top + 14; y++)
            for (int x = tower - 18; x <= tower + 18; x++) {
                // Lamps are 4 by 5 pixels, separated by gaps of 2, in two rows.
                bool lamp = (x - tower + 18) % 6 < 4 && (y - top) % 7 < 5;
                image[size_t(y * TITLEW + x)] = lamp ? Rgb{255, 255, 236} : Rgb{70, 70, 80};
            }
    }
    // The ball, turned a little, lit from above, with its seam and laces.
    const double bx = 320, by = 372, rx = 92, ry = 52, turn = -0.28;
    // The rectangle has to contain the shadow as well as the ball: the shadow reaches about 107
    // columns and 62 rows from the centre.
    for (int y = int(by - 80); y < int(by + 80); y++)
        for (int x = int(bx - 110); x < int(bx + 110); x++) {
            double dx = x - bx, dy = y - by;
            // Turns the pixel into the ball's own axes and divides by its half lengths, so r is
            // below 1 exactly inside the outline and the markings can be given as fractions of the
            // ball.
            double u = (dx * std::cos(turn) + dy * std::sin(turn)) / rx;
            double v = (-dx * std::sin(turn) + dy * std::cos(turn)) / ry;
            double r = u * u + v * v;
            Rgb& p = image[size_t(y * TITLEW + x)];
            // Its shadow on the turf first.
            double sx = (x - bx - 10) / (rx * 1.05), sy = (y - by - 48) / 14.0;
            if (sx * sx + sy * sy < 1 && r >= 1) blend(p, {0, 0, 0}, 0.45);
            // The shadow was blended only where r is at least 1, so the ball itself is never
            // darkened by it.
            if (r >= 1) continue;
            // Brightness falls towards the outline and towards positive v, the lower side. At the
            // centre it is 0.45 + 0.55 * 0.75, or about 0.86.
            double shade = 0.45 + 0.55 * std::sqrt(std::max(0.0, 1 - r)) * (0.75 - 0.35 * v);
            p = {150 * shade, 72 * shade, 34 * shade};
            if (std::fabs(u) > 0.62 && std::fabs(u) < 0.70) p = {230, 226, 214};
            if (std::fabs(v + 0.05) < 0.05 && std::fabs(u) < 0.42) p = {240, 238, 230};
            if (std::fabs(u) < 0.42 && std::fabs(std::fmod(u + 1.0, 0.12) - 0.06) < 0.018 && std::fabs(v + 0.05) < 0.2)
                p = {240, 238, 230};
            if (r > 0.93) blend(p, {30, 14, 6}, 0.8);
        }
    // The name: gold with a dark edge and a drop shadow.
    const char* title = "TOLVAR PGX 2000";
    std::vector<uint8_t> cover = titlecoverage(title, 58, 320, 124);
    // Reads outside the picture give 0, which the shifted shadow and the edge search need at the
    // borders.
    auto coverat = [&](int x, int y) { return x < 0 || y < 0 || x >= TITLEW || y >= TITLEH ? 0 : cover[size_t(y * TITLEW + x)]; };
    for (int y = 40; y < 160; y++)
        for (int x = 0; x < TITLEW; x++) {
            Rgb& p = image[size_t(y * TITLEW + x)];
            blend(p, {0, 0, 0}, 0.7 * coverat(x - 5, y - 5) / 255.0);
            int edge = 0;
            // Takes the strongest coverage within a disc of radius just over 3, which thickens the
            // letters into their dark edge. An offset of (3, 1) is inside, (3, 2) is not.
            for (int dy = -3; dy <= 3; dy++)
                for (int dx = -3; dx <= 3; dx++)
                    if (dx * dx + dy * dy <= 10) edge = std::max(edge, coverat(x + dx, y + dy));
            blend(p, {40, 18, 4}, edge / 255.0);
            // Runs from 0 at row 76 to 1 at row 132, so the gold deepens from pale yellow to
            // orange down the letters.
            double t = (y - 76) / 56.0;
            Rgb gold{255, 236 - 80 * t, 120 - 100 * t};
            blend(p, gold, coverat(x, y) / 255.0);
        }
    return image;
}

// A tile's 8-bit pixels and its 256-entry a1r5g5b5 table: at most 255 colours chosen by median cut
// over the tile's 15-bit colours; index 0 is the colour key and never used.
static void quantise(const std::vector<uint16_t>& pixels, std::vector<uint8_t>& indices, std::vector<uint16_t>& table) {
    // The ordered map visits colours in the same order every time, which keeps the palette
    // reproducible.
    std::map<uint16_t, uint32_t> histogram;
    for (uint16_t c : pixels) histogram[c]++;
    struct Box {
        std::vector<std::pair<uint16_t, uint32_t>> colours;
    };
    // k selects red, green or blue as 0, 1 or 2, each from 0 to 31.
    auto channel = [](uint16_t c, int k) { return (c >> (10 - 5 * k)) & 31; };
    std::vector<Box> boxes(1);
    for (const auto& entry : histogram) boxes[0].colours.push_back(entry);
    while (boxes.size() < 255) {
        int best = -1, bestaxis = 0;
        long bestscore = 0;
        for (size_t b = 0; b < boxes.size(); b++) {
            if (boxes[b].colours.size() < 2) continue;
            for (int k = 0; k < 3; k++) {
                int lo = 31, hi = 0;
                uint64_t count = 0;
                for (const auto& [c, n] : boxes[b].colours) lo = std::min(lo, channel(c, k)), hi = std::max(hi, channel(c, k)), count += n;
                // Favours boxes that are both wide in a channel and well populated. The square
                // root keeps large flat areas from taking all the splits: a range of 10 over 99
                // pixels scores 10 * 10 = 100.
                long score = long(hi - lo) * long(std::sqrt(double(count)) + 1);
                if (score > bestscore) bestscore = score, best = int(b), bestaxis = k;
            }
        }
        // No box has two different colours left, so each colour already has its own entry.
        if (best < 0) break;
        auto& colours = boxes[size_t(best)].colours;
        // Ties on the channel are settled by the whole colour, which makes the order complete and
        // independent of how std::sort treats equals.
        std::sort(colours.begin(), colours.end(), [&](const auto& a, const auto& b) {
            return channel(a.first, bestaxis) != channel(b.first, bestaxis) ? channel(a.first, bestaxis) < channel(b.first, bestaxis)
                                                                           : a.first < b.first;
        });
        uint64_t total = 0, half = 0;
        for (const auto& entry : colours) total += entry.second;
        // Finds the point where half the pixels, not half the colours, are on the lower side. With
        // counts 5, 1, 1 the split is after the first. It stays between 1 and size - 1, so neither
        // half is empty.
        size_t split = 1;
        for (size_t i = 0; i + 1 < colours.size(); i++) {
            half += colours[i].second;
            split = i + 1;
            if (half * 2 >= total) break;
        }
        // The upper half is copied out before the resize drops it. push_back must stay last,
        // because it can move the boxes and leave the reference colours dangling.
        Box upper{std::vector<std::pair<uint16_t, uint32_t>>(colours.begin() + long(split), colours.end())};
        colours.resize(split);
        boxes.push_back(std::move(upper));
    }
    table.assign(256, 0);
    std::vector<std::array<int, 3>> palette;
    for (size_t b = 0; b < boxes.size(); b++) {
        double sum[3] = {}, count = 0;
        for (const auto& [c, n] : boxes[b].colours)
            for (int k = 0; k < 3; k++) sum[k] += channel(c, k) * double(n);
        for (const auto& entry : boxes[b].colours) count += entry.second;
        std::array<int, 3> mean{};
        // The mean is weighted by pixel count. The lower bound of 1 avoids a division by zero when
        // there are no pixels and the single box is empty.
        for (int k = 0; k < 3; k++) mean[size_t(k)] = int(std::lround(sum[k] / std::max(1.0, count)));
        palette.push_back(mean);
        // Entries start at 1, leaving 0 for the colour key. The bit 0x8000 makes the colour opaque
        // in this format.
        table[b + 1] = uint16_t(0x8000 | mean[0] << 10 | mean[1] << 5 | mean[2]);
    }
    std::map<uint16_t, uint8_t> nearest;
    // Each distinct colour is matched once against all entries instead of keeping its own box,
    // since the mean of another box can be nearer. Pixels then need only a lookup.
    for (const auto& entry : histogram) {
        int best = 0, bestdistance = 1 << 30;
        for (size_t i = 0; i < palette.size(); i++) {
            int d = 0;
            for (int k = 0; k < 3; k++) {
                int e = channel(entry.first, k) - palette[i][size_t(k)];
                d += e * e;
            }
            if (d < bestdistance) bestdistance = d, best = int(i);
        }
        nearest[entry.first] = uint8_t(best + 1);
    }
    indices.resize(pixels.size());
    for (size_t i = 0; i < pixels.size(); i++) indices[i] = nearest[pixels[i]];
}

// The eight 160 x 240 tiles, left to right in two rows, each a stored picture record.
static std::vector<uint8_t> generatestartpicture(void*) {
    std::vector<Rgb> image = paintstartpicture();
    std::vector<uint8_t> out;
    for (int tile = 0; tile < 8; tile++) {
        // Tile 5, for example, starts at column 160 and row 240.
        int ox = (tile % 4) * TILEW, oy = (tile / 4) * TILEH;
        std::vector<uint16_t> colours;
        for (int y = 0; y < TILEH; y++)
            for (int x = 0; x < TILEW; x++) {
                const Rgb& p = image[size_t((oy + y) * TITLEW + ox + x)];
                // Painted channels can run past 255, so they are clamped before being cut to five
                // bits.
                auto five = [](double v) { return std::clamp(int(std::lround(v)), 0, 255) >> 3; };
                colours.push_back(uint16_t(five(p.r) << 10 | five(p.g) << 5 | five(p.b)));
            }
        std::vector<uint8_t> indices;
        std::vector<uint16_t> table;
        // Every tile gets a palette of its own, so 255 colours serve 160 by 240 pixels rather than
        // the whole title.
        quantise(colours, indices, table);
        std::vector<uint8_t> record = MKPIC_record(TILEW, TILEH, 8, indices, table);
        // No lengths are stored between the records. MK_fonts divides the total by eight, which
        // works only while all tiles have records of the same size.
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

// ---- The replay logo and the interactive replay's help overlay ----------------------------------

// A picture being painted: colours and whether each pixel is drawn (the rest is the colour key).
struct Painting {
    int width, height;
    std::vector<Rgb> colours;
    std::vector<bool> drawn;
    Painting(int w, int h) : width(w), height(h), colours(size_t(w * h), Rgb{0, 0, 0}), drawn(size_t(w * h), false) {}
    // Does no bounds check; callers keep x and y inside the painting.
    Rgb& at(int x, int y) { return colours[size_t(y * width + x)]; }
};

// One line of text painted in a colour, its left end at x (centred on x when centred is set).
static void painttext(Painting& p, FT_Face face, const char* text, int x, int baseline, const Rgb& colour, bool centred) {
    std::vector<Raster> glyphs;
    int width = 0;
    for (const char* c = text; *c; c++) {
        glyphs.push_back(rasterise(face, face, uint8_t(*c)));
        width += glyphs.back().advance;
    }
    int pen = centred ? x - width / 2 : x;
    for (const Raster& g : glyphs) {
        for (int y = 0; y < g.rows; y++)
            for (int gx = 0; gx < g.width; gx++) {
                int px = pen + g.left + gx, py = baseline - g.top + y;
                // Text lands only on pixels already drawn, so the plate has to be painted first
                // and letters cannot spill past its rounded corners.
                if (px < 0 || px >= p.width || py < 0 || py >= p.height || !p.drawn[size_t(py * p.width + px)]) continue;
                blend(p.at(px, py), colour, g.coverage[size_t(y * g.width + gx)] / 255.0);
            }
        pen += g.advance;
    }
}

// A plate with rounded corners: a vertical gradient between two colours and a rim of a third.
static void paintplate(Painting& p, double radius, const Rgb& top, const Rgb& bottom, const Rgb& rim) {
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            // Finds the nearest point of the plate shrunk by radius on all sides. Along straight
            // edges the distance stays below radius, and only corners exceed it. radius must not
            // be more than half the width or height, or the clamp limits would cross.
            double cx = std::clamp(x + 0.5, radius, p.width - radius), cy = std::clamp(y + 0.5, radius, p.height - radius);
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d > radius) continue;
            p.drawn[size_t(y * p.width + x)] = true;
            double t = double(y) / std::max(1, p.height - 1);
            Rgb c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
            bool edge = x < 2 || y < 2 || x >= p.width - 2 || y >= p.height - 2 || d > radius - 2.0;
            p.at(x, y) = edge ? rim : c;
        }
}

// The painting as an 8-bit picture record; undrawn pixels take the colour key.
static std::vector<uint8_t> paintingrecord(const Painting& p) {
    auto five = [](double v) { return std::clamp(int(std::lround(v)), 0, 255) >> 3; };
    // Only drawn pixels go to quantise, so the unused black background does not take up a palette
    // entry.
    std::vector<uint16_t> drawn;
    for (size_t i = 0; i < p.colours.size(); i++)
        if (p.drawn[i]) drawn.push_back(uint16_t(five(p.colours[i].r) << 10 | five(p.colours[i].g) << 5 | five(p.colours[i].b)));
    std::vector<uint8_t> indices;
    std::vector<uint16_t> table;
    quantise(drawn, indices, table);
    std::vector<uint8_t> pixels(p.colours.size(), 0);
    // n advances only on drawn pixels, in the same order in which they were collected, so each
    // index returns to its own place.
    for (size_t i = 0, n = 0; i < p.colours.size(); i++)
        if (p.drawn[i]) pixels[i] = indices[n++];
    return MKPIC_record(uint16_t(p.width), uint16_t(p.height), 8, pixels, table);
}

static const Rgb PLATETOP{34, 44, 86}, PLATEBOTTOM{10, 14, 34}, RIM{236, 186, 48}, WORDMARK{255, 255, 255},
                 RECORDRED{226, 34, 30}, HELPGOLD{255, 204, 48}, HELPTEXT{236, 236, 236};

// The "REPLAY" wordmark on its plate, with a red recording dot before it.
static std::vector<uint8_t> replaylogo(FT_Face bold, int width, int height) {
    Painting p(width, height);
    paintplate(p, height * 0.2, PLATETOP, PLATEBOTTOM, RIM);
    // Sizes follow the height, so one routine serves both logos.
    const double dot = height * 0.16;
    const double dotx = height * 0.42, doty = height * 0.5;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            double d = std::hypot(x + 0.5 - dotx, y + 0.5 - doty);
            // The excess over the distance serves as alpha, giving full red inside the dot and a
            // soft edge one pixel wide.
            if (p.drawn[size_t(y * width + x)] && d < dot + 1.0) blend(p.at(x, y), RECORDRED, dot + 1.0 - d);
        }
    const int pixels = int(height * 0.56);
    FT_Set_Pixel_Sizes(bold, 0, FT_UInt(pixels));
    const int textleft = int(dotx + dot + height * 0.22);
    // Centres the word between the dot and the right margin. For 200 by 62 the text area starts at
    // 49, the centre is 49 + (200 - 49 - 12) / 2 = 118 and the baseline is 43.
    painttext(p, bold, "REPLAY", textleft + (width - textleft - int(height * 0.2)) / 2, int(height * 0.5 + pixels * 0.37),
              WORDMARK, true);
    return paintingrecord(p);
}

// One frame of the help overlay: the controls of a keyboard or a pad, in camera or cursor mode.
static std::vector<uint8_t> replayhelp(FT_Face bold, FT_Face regular, bool keyboard, bool cursor) {
    struct Line {
        const char* control;
        const char* action;
    };
    static const Line keys[2][6] = {
        {{"P", "PLAY"}, {"S", "SLOW / PAUSE"}, {"F  /  R", "FAST FORWARD / REWIND"}, {"ARROWS", "TURN CAMERA"},
         {"Z  /  X", "ZOOM IN / OUT"}, {"HOLD C", "MOVE CURSOR"}},
        {{"P", "PLAY"}, {"S", "SLOW / PAUSE"}, {"F  /  R", "FAST FORWARD / REWIND"}, {"ARROWS", "MOVE CURSOR"},
         {"", "CURSOR ON A PLAYER"}, {"", "FOLLOWS HIM"}},
    };
    static const Line pad[2][6] = {
        {{"1", "PLAY"}, {"2", "SLOW / PAUSE"}, {"4  /  3", "FAST FORWARD / REWIND"}, {"STICK", "TURN CAMERA"},
         {"5  /  6", "ZOOM IN / OUT"}, {"HOLD 7", "MOVE CURSOR"}},
        {{"1", "PLAY"}, {"2", "SLOW / PAUSE"}, {"4  /  3", "FAST FORWARD / REWIND"}, {"STICK", "MOVE CURSOR"},
         {"", "CURSOR ON A PLAYER"}, {"", "FOLLOWS HIM"}},
    };
    // The flags pick the table and, as 0 or 1, its row. An empty control text paints nothing, so
    // its action reads as a continuation of the row above.
    const Line* lines = keyboard ? keys[cursor] : pad[cursor];
    Painting p(236, 146);
    paintplate(p, 8, PLATETOP, PLATEBOTTOM, RIM);
    FT_Set_Pixel_Sizes(bold, 0, 13);
    painttext(p, bold, cursor ? "REPLAY: CURSOR" : "REPLAY CONTROLS", p.width / 2, 19, HELPGOLD, true);
    FT_Set_Pixel_Sizes(regular, 0, 11);
    for (int i = 0; i < 6; i++) {
        const int baseline = 38 + 15 * i;
        // The size belongs to the face and was 13 for the heading, so the bold face needs 11
        // before the controls are painted.
        FT_Set_Pixel_Sizes(bold, 0, 11);
        painttext(p, bold, lines[i].control, 12, baseline, HELPGOLD, false);
        painttext(p, regular, lines[i].action, 74, baseline, HELPTEXT, false);
    }
    FT_Set_Pixel_Sizes(bold, 0, 11);
    painttext(p, bold, keyboard ? "H  HELP        ESC  EXIT" : "8  HELP        10  EXIT", p.width / 2, 136, HELPGOLD, true);
    return paintingrecord(p);
}

// Every record with its 32-bit length in front: the two logos, then the four help frames.
static std::vector<uint8_t> generatereplayart(void*) {
    Face bold = openface("DejaVuSans-Bold.ttf"), regular = openface("DejaVuSans.ttf");
    std::vector<std::vector<uint8_t>> records = {replaylogo(bold.face, 128, 40), replaylogo(bold.face, 200, 62)};
    // Pad frames come first, camera before cursor, so a help frame's number is 2 * keyboard +
    // cursor. MK_fonts assigns the archive entries in this same order.
    for (int keyboard = 0; keyboard < 2; keyboard++)
        for (int cursor = 0; cursor < 2; cursor++) records.push_back(replayhelp(bold.face, regular.face, keyboard, cursor));
    FT_Done_Face(bold.face);
    FT_Done_Face(regular.face);
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& r : records) {
        // The records differ in length, so each gets its size in front, low byte first, for
        // MK_fonts to cut them apart again.
        const uint32_t n = uint32_t(r.size());
        for (int k = 0; k < 4; k++) out.push_back(uint8_t(n >> (8 * k)));
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// The menu backgrounds, their overlays and the ticker frame, each with its 32-bit length in front.
static std::vector<uint8_t> generatemenuart(void*) {
    std::vector<uint8_t> out;
    // The order of these pictures has to match the list menuentries in MK_fonts: tiles, overlays,
    // then the ticker frame.
    for (const std::vector<uint8_t>& r : MKMENU_pictures((DEJAVU + "DejaVuSans-Bold.ttf").c_str())) {
        const uint32_t n = uint32_t(r.size());
        for (int k = 0; k < 4; k++) out.push_back(uint8_t(n >> (8 * k)));
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// Writes both archives into the program directory. The fonts are complete on their own; the
// picture archive is gathered in one sparse table indexed by entry number and written at the end.
void MK_fonts(const MkContext& context) {
    std::vector<MkEntry> fonts;
    for (const FontStyle& style : fontstyles()) fonts.push_back({cachedfont(style), true});
    // 204 / 12 is 17, the number of styles in fontstyles, so adding a style means changing this
    // figure as well.
    MK_writefile(context.programdir + "fonts01.dat", MKARC_build(fonts, 204 / 12));

    MkHash key;
    MKCACHE_begin(key, "startpicture", 2);
    std::vector<uint8_t> file = readfontfile("DejaVuSans-Bold.ttf");
    MKCACHE_add(key, file.data(), file.size());
    MKCACHE_addnumber(key, FREETYPE_MAJOR * 10000 + FREETYPE_MINOR * 100 + FREETYPE_PATCH);
    std::vector<uint8_t> tiles = MKCACHE_make(MKCACHE_key(key), generatestartpicture, nullptr);
    const size_t recordsize = tiles.size() / 8;
    // The table ends at PIX01_LOADINGANIMNEXT, so every entry number used below must not be higher
    // than that. Entries nobody fills stay as default MkEntry values.
    std::vector<MkEntry> pictures(PIX01_LOADINGANIMNEXT + 1);
    for (size_t i = 0; i < 8; i++)
        pictures[STARTPICTURE + i] = {std::vector<uint8_t>(tiles.begin() + long(i * recordsize), tiles.begin() + long((i + 1) * recordsize)), true};
    pictures[DISP_BUGPICTURE] = {MKDISP_bugpicture(), true};
    // The winner scenes' background tiles.
    for (uint32_t i = 0; i < WINNER_TILEFRAMES; i++) {
        pictures[WINNER_CHAMPIONSTILES + i] = {MKWIN_tile(true, int(i)), true};
        pictures[WINNER_MILESTONETILES + i] = {MKWIN_tile(false, int(i)), true};
    }
    // The replay logo (narrow and wide screens) and the four help overlay frames.
    MKCACHE_begin(key, "replayart", 1);
    MKCACHE_add(key, file.data(), file.size());
    std::vector<uint8_t> regularfile = readfontfile("DejaVuSans.ttf");
    MKCACHE_add(key, regularfile.data(), regularfile.size());
    MKCACHE_addnumber(key, FREETYPE_MAJOR * 10000 + FREETYPE_MINOR * 100 + FREETYPE_PATCH);
    const std::vector<uint8_t> art = MKCACHE_make(MKCACHE_key(key), generatereplayart, nullptr);
    // The order must follow generatereplayart: narrow logo, wide logo, then the four help frames.
    const uint32_t artentries[6] = {REPLAY_LOGOPICTURE, REPLAY_LOGOWIDEPICTURE, REPLAY_HELPPICTURE,
                                    REPLAY_HELPPICTURE + 1, REPLAY_HELPPICTURE + 2, REPLAY_HELPPICTURE + 3};
    size_t at = 0;
    for (uint32_t entry : artentries) {
        // Four bytes must remain before the length can be read. The length is then compared with
        // what is left by subtraction, which cannot overflow as adding n to at could.
        if (at + 4 > art.size()) MK_fail("the replay pictures are cut short");
        const size_t n = size_t(art[at]) | size_t(art[at + 1]) << 8 | size_t(art[at + 2]) << 16 | size_t(art[at + 3]) << 24;
        if (n > art.size() - at - 4) MK_fail("the replay pictures are cut short");
        pictures[entry] = {std::vector<uint8_t>(art.begin() + long(at + 4), art.begin() + long(at + 4 + n)), true};
        at += 4 + n;
    }
    // The FLIC animations of the front end and the loading screen.
    pictures[PIX01_SPINNINGBALL] = {MKFLIC_file(MKFLIC_spinningball()), true};
    // The animation has 39 frames: 5 before the bar and 17 pairs with it. Splitting at 12 puts
    // frames 0 to 11 in the first entry and 27 in the second, which has no header and depends on
    // frame 11.
    std::vector<std::vector<uint8_t>> loading = MKFLIC_continued(MKFLIC_loadinganim(), 12);
    pictures[PIX01_LOADINGANIM] = {loading[0], true};
    pictures[PIX01_LOADINGANIMNEXT] = {loading[1], true};
    pictures[PIX01_GRASSGRAIN] = {MKSCENE_grassgrain(), true};
    // The menu art: background tiles 11-42, overlays 372-407, the ticker frame 371.
    MKCACHE_begin(key, "menuart", 2);
    MKCACHE_add(key, file.data(), file.size());
    MKCACHE_addnumber(key, FREETYPE_MAJOR * 10000 + FREETYPE_MINOR * 100 + FREETYPE_PATCH);
    const std::vector<uint8_t> menu = MKCACHE_make(MKCACHE_key(key), generatemenuart, nullptr);
    std::vector<uint32_t> menuentries;
    // Lists the entry numbers in the order in which the pictures were stored, so the loop below
    // can walk both together.
    for (uint32_t i = 0; i < MKMENU_SETS * 8; i++) menuentries.push_back(MKMENU_FIRSTTILE + i);
    for (uint32_t i = 0; i < MKMENU_SETS * MKMENU_OVERLAYS; i++) menuentries.push_back(MKMENU_FIRSTOVERLAY + i);
    menuentries.push_back(MKMENU_TICKERFRAME);
    // The read position starts again for the second block of pictures, which is cut apart by the
    // same rules as the replay art.
    at = 0;
    for (uint32_t entry : menuentries) {
        if (at + 4 > menu.size()) MK_fail("the menu pictures are cut short");
        const size_t n = size_t(menu[at]) | size_t(menu[at + 1]) << 8 | size_t(menu[at + 2]) << 16 | size_t(menu[at + 3]) << 24;
        if (n > menu.size() - at - 4) MK_fail("the menu pictures are cut short");
        pictures[entry] = {std::vector<uint8_t>(menu.begin() + long(at + 4), menu.begin() + long(at + 4 + n)), true};
        at += 4 + n;
    }
    // The table size passed here is 534 entries, more than the pictures filled above need.
    MK_writefile(context.programdir + "pix01.dat", MKARC_build(pictures, PIX01ENTRIES));
}
