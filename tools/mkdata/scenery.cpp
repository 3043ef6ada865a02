#include "scenery.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mkdata.h"
#include "modelwriter.h"
#include "rosterwriter.h"
#include "skywriter.h"

#include "league/gameteams.h"
#include "league/stadiums.h"
#include "scene/modelentries.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* BOLDFONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float YARDWORLD = 76.8f;
constexpr float STADIUMUNIT = YARDWORLD / STADIUM_MODELSCALE;   // model units a yard, stadiums
constexpr float SURFACEUNIT = YARDWORLD / 16.0f;                // model units a yard, surfaces
constexpr float SIDELINE = 160.0f / 6.0f;                       // 26.67 yards from the middle
constexpr uint16_t ARTTEAMS = 221;                               // art indices 0..220
constexpr uint16_t ENDZONE_FIRST = 1574, LOGO_FIRST = 2267;

void put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }   // model palettes: 0x00BBGGRR
uint16_t colour1555(uint32_t r, uint32_t g, uint32_t b) { return uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }
uint32_t shade(uint32_t c, int percent) {   // 0xRRGGBB scaled
    auto ch = [&](int s) { return uint32_t(std::clamp(int((c >> s) & 255) * percent / 100, 0, 255)) << s; };
    return ch(16) | ch(8) | ch(0);
}

// ---- Lettering ------------------------------------------------------------------------------------

struct Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Font() {
        if (FT_Init_FreeType(&library) != 0) MK_fail("FreeType does not start");
        if (FT_New_Face(library, BOLDFONT, 0, &face) != 0) MK_fail(std::string("no font ") + BOLDFONT);
    }
    ~Font() {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

// Coverage (0..255) of a line of text, as large as fits the box (w x h), centred in it.
Bytes letter(Font& font, const std::string& text, uint32_t w, uint32_t h) {
    Bytes out(size_t(w) * h, 0);
    for (uint32_t size = h; size >= 6; --size) {
        FT_Set_Pixel_Sizes(font.face, 0, size);
        int width = 0;
        for (char c : text)
            if (FT_Load_Char(font.face, FT_ULong(uint8_t(c)), FT_LOAD_DEFAULT) == 0) width += int(font.face->glyph->advance.x >> 6);
        const int ascent = int(font.face->size->metrics.ascender >> 6), descent = int(-font.face->size->metrics.descender >> 6);
        if (width > int(w) || ascent > int(h)) continue;
        // Capitals: centre the cap height in the box.
        const int baseline = (int(h) + ascent * 72 / 100) / 2 + 1;
        (void)descent;
        int pen = (int(w) - width) / 2;
        for (char c : text) {
            if (FT_Load_Char(font.face, FT_ULong(uint8_t(c)), FT_LOAD_RENDER) != 0) continue;
            const FT_Bitmap& bitmap = font.face->glyph->bitmap;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned col = 0; col < bitmap.width; ++col) {
                    const int x = pen + font.face->glyph->bitmap_left + int(col), y = baseline - font.face->glyph->bitmap_top + int(row);
                    if (x < 0 || y < 0 || x >= int(w) || y >= int(h)) continue;
                    uint8_t& p = out[size_t(y) * w + size_t(x)];
                    p = std::max(p, bitmap.buffer[row * unsigned(bitmap.pitch) + col]);
                }
            pen += int(font.face->glyph->advance.x >> 6);
        }
        return out;
    }
    return out;
}

// The outline of a coverage mask: the largest coverage within r pixels.
Bytes outline(const Bytes& mask, uint32_t w, uint32_t h, int r) {
    Bytes out(mask.size(), 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t m = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int xx = int(x) + dx, yy = int(y) + dy;
                    if (xx >= 0 && yy >= 0 && xx < int(w) && yy < int(h)) m = std::max(m, mask[size_t(yy) * w + size_t(xx)]);
                }
            out[size_t(y) * w + x] = m;
        }
    return out;
}

// ---- Grid art ----------------------------------------------------------------------------------

// Palette of painted art: 0 clear, 1..63 the ground to its stripe, 64..127 outline to letters, 128..
// ground to outline (0xRRGGBB colours).
std::vector<uint16_t> paintpalette(uint32_t ground, uint32_t stripe, uint32_t edge, uint32_t letters) {
    std::vector<uint16_t> p(256, 0);
    auto mix = [](uint32_t a, uint32_t b, uint32_t t, uint32_t n) {
        auto ch = [&](int s) { return (((a >> s) & 255) * (n - t) + ((b >> s) & 255) * t) / n; };
        return colour1555(ch(16), ch(8), ch(0));
    };
    for (uint32_t i = 1; i < 64; ++i) p[i] = mix(ground, stripe, i - 1, 62);
    for (uint32_t i = 64; i < 128; ++i) p[i] = mix(edge, letters, i - 64, 63);
    for (uint32_t i = 128; i < 256; ++i) p[i] = mix(ground, edge, i - 128, 127);
    return p;
}

// Letters over a painted ground: 1 ground, 63 stripe; the outline ramps from the ground, the letters
// from the outline.
void paintletters(Bytes& pixels, const Bytes& mask, const Bytes& edge) {
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (mask[i] > 0) pixels[i] = uint8_t(64 + mask[i] * 63 / 255);
        else if (edge[i] > 0) pixels[i] = uint8_t(128 + edge[i] * 127 / 255);
    }
}

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
}

// The logo tile (128 x 128): a roundel of the team colour ringed in white with the initials.
Bytes logotile(Font& font, const std::string& initials) {
    constexpr uint32_t S = 128;
    Bytes mask = letter(font, initials, 84, 60);
    Bytes edge = outline(mask, 84, 60, 2);
    Bytes pixels(S * S, 0);
    for (uint32_t y = 0; y < S; ++y)
        for (uint32_t x = 0; x < S; ++x) {
            const float dx = float(x) - 63.5f, dy = float(y) - 63.5f, d = std::sqrt(dx * dx + dy * dy);
            uint8_t& p = pixels[y * S + x];
            if (d < 56) p = ((x + y) / 6) % 2 ? 1 : 20;
            else if (d < 63) p = 127;   // the white ring
        }
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 84; ++x) {
            uint8_t& p = pixels[(y + 34) * S + x + 22];
            const uint8_t m = mask[y * 84 + x], e = edge[y * 84 + x];
            if (m) p = uint8_t(64 + m * 63 / 255);
            else if (e) p = uint8_t(128 + e * 127 / 255);
        }
    return pixels;
}

std::string initialsof(const std::string& city, const std::string& nickname) {
    std::string s;
    if (!city.empty()) s += char(std::toupper(uint8_t(city[0])));
    if (!nickname.empty()) s += char(std::toupper(uint8_t(nickname[0])));
    return s;
}

MkGridArt logoart(Font& font, const std::string& initials, uint32_t colour) {
    const std::vector<uint16_t> palette = paintpalette(colour, shade(colour, 85), 0x101010, 0xF8F8F8);
    return MKSCENE_gridart(1, 1, {0}, 128, 128, {logotile(font, initials)}, palette);
}

void putart(std::vector<MkEntry>& entries, uint32_t first, const MkGridArt& art) {
    if (entries.size() < first + 3) entries.resize(first + 3);
    entries[first] = {art.image, true};
    entries[first + 1] = {art.map, true};
    entries[first + 2] = {art.palette, true};
}

// ---- Models ------------------------------------------------------------------------------------

// A flat quad facing up over [x0, x1] x [y0, y1] (yards) at height z, in model units of a yard.
void flatquad(MkModel& m, uint16_t material, float x0, float y0, float x1, float y1, float z, float unit,
              const uint8_t colour[3] = nullptr, float urepeat = 1, float vrepeat = 1) {
    const uint32_t a = m.addvertex(x0 * unit, y0 * unit, z), b = m.addvertex(x1 * unit, y0 * unit, z);
    const uint32_t c = m.addvertex(x1 * unit, y1 * unit, z), d = m.addvertex(x0 * unit, y1 * unit, z);
    m.addquad(material, a, b, c, d, colour, urepeat, vrepeat);
}

// A long flat strip cut into pieces of at most 7 yards along its length, so near clipping stays smooth.
void strip(MkModel& m, uint16_t material, float x0, float y0, float x1, float y1, float unit) {
    const bool alongx = (x1 - x0) >= (y1 - y0);
    const float length = alongx ? x1 - x0 : y1 - y0;
    const int pieces = std::max(1, int(std::ceil(length / 7.0f)));
    for (int i = 0; i < pieces; ++i) {
        const float a = float(i) / float(pieces), b = float(i + 1) / float(pieces);
        if (alongx) flatquad(m, material, x0 + (x1 - x0) * a, y0, x0 + (x1 - x0) * b, y1, 0, unit);
        else flatquad(m, material, x0, y0 + (y1 - y0) * a, x1, y0 + (y1 - y0) * b, 0, unit);
    }
}

// A textured quad with explicit texture corners (u, v) at a, b, c, d.
void texquad(MkModel& m, uint16_t material, const float corners[4][2], const float uv[4][2], float unit) {
    uint32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = m.addvertex(corners[i][0] * unit, corners[i][1] * unit, 0);
    const float first[6] = {uv[0][0], uv[0][1], uv[1][0], uv[1][1], uv[2][0], uv[2][1]};
    const float second[6] = {uv[0][0], uv[0][1], uv[2][0], uv[2][1], uv[3][0], uv[3][1]};
    m.addface(material, v[0], v[1], v[2], first);
    m.addface(material, v[0], v[2], v[3], second);
}

struct SurfaceLook {
    uint32_t base;       // 0xRRGGBB
    int grain;           // noise strength
    int stripe;          // percent of the darker mown stripe
    bool tracks;         // snow with trodden tracks
};

// The surface: a grid of 4 x 5-yard quads over the field and its border, the grain texture repeated
// over each; the mown stripes are two materials, the grain under a lighter and a darker palette, in
// 5-yard bands across the field.
MkModel surfacemodel(const SurfaceLook& look, uint32_t seed) {
    MkModel m;
    m.version = 2;
    for (const int percent : {100, look.stripe}) {
        MkModelPalette p{0, std::vector<uint32_t>(256)};
        for (uint32_t i = 0; i < 256; ++i) {
            const int d = (int(i) - 128) * look.grain / 128;
            auto ch = [&](int s) { return uint32_t(std::clamp((int((look.base >> s) & 255) + d) * percent / 100, 0, 255)); };
            p.entries[i] = rgb(ch(16), ch(8), ch(0));
        }
        m.palettes.push_back(p);
    }
    Bytes grain(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint32_t n = (hash(x * 131 + y * 7919 + seed) % 96) + (hash((x / 4) * 31 + (y / 4) * 977 + seed) % 64) + 64;
            if (look.tracks && (x % 32 < 3 || (x + y) % 29 < 2)) n = n * 3 / 4;
            grain[y * 64 + x] = uint8_t(std::min<uint32_t>(n, 255));
        }
    for (uint32_t palette = 0; palette < 2; ++palette) {
        m.textures.push_back({0, 64, 64, 8, 1, palette, grain});
        m.materials.push_back({1, 255, 255, 255, palette, 1.0f});
    }
    for (int row = 0; row < 28; ++row)
        for (int col = 0; col < 17; ++col) {
            const float y0 = -70.0f + 5.0f * float(row), x0 = -34.0f + 4.0f * float(col);
            flatquad(m, uint16_t(row % 2 ? 0 : 1), x0, y0, x0 + 4.0f, y0 + 5.0f, 0, SURFACEUNIT);
        }
    return m;
}

// 256 x 64 keyed glyphs of the field's numbers: "0" to "5" in cells of 32 x 64.
MkModelTexture numbertexture(Font& font) {
    MkModelTexture t{0, 256, 64, 8, 1, 0, Bytes(256 * 64, 0)};
    for (int d = 0; d <= 5; ++d) {
        Bytes mask = letter(font, std::string(1, char('0' + d)), 32, 64);
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                if (mask[y * 32 + x] > 96) t.pixels[y * 256 + uint32_t(d) * 32 + x] = 1;
    }
    return t;
}

// The marking layer: sidelines and end lines, goal and yard lines, hash marks, the numbers with their
// arrows and the try lines, white over a keyed number texture.
MkModel markingmodel(Font& font, uint32_t paint) {
    MkModel m;
    m.version = 2;
    m.palettes.push_back({1, {rgb(0, 0, 0), paint}});
    m.textures.push_back(numbertexture(font));
    const uint32_t r = paint & 255, g = (paint >> 8) & 255, b = (paint >> 16) & 255;
    m.materials.push_back({0, uint8_t(r), uint8_t(g), uint8_t(b), 0, 1.0f});
    m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
    const float w = 0.2f, s = SIDELINE;
    // The border: sidelines and end lines two yards wide.
    strip(m, 0, -s - 2, -62, -s, 62, SURFACEUNIT);
    strip(m, 0, s, -62, s + 2, 62, SURFACEUNIT);
    strip(m, 0, -s, -62, s, -60, SURFACEUNIT);
    strip(m, 0, -s, 60, s, 62, SURFACEUNIT);
    // Yard lines every five yards, the goal lines twice as wide.
    for (int y = -50; y <= 50; y += 5) {
        const float half = std::abs(y) == 50 ? w : w / 2;
        strip(m, 0, -s, float(y) - half, s, float(y) + half, SURFACEUNIT);
    }
    // Hash marks every yard: the inbound rows and the sideline rows.
    for (int y = -49; y <= 49; ++y) {
        if (y % 5 == 0) continue;
        for (float x : {-3.4f, 3.4f - 0.67f, -s + 0.1f, s - 0.77f})
            flatquad(m, 0, x, float(y) - w / 2, x + 0.67f, float(y) + w / 2, 0, SURFACEUNIT);
    }
    // The try lines at the 3.
    for (float y : {-47.0f, 47.0f}) flatquad(m, 0, -0.5f, y - w / 2, 0.5f, y + w / 2, 0, SURFACEUNIT);
    // Numbers two yards tall, their tops nine yards in from the sideline, upright to a viewer on the
    // nearer sideline, the line between the two digits; an arrow on the goal side of each but the 50.
    for (int line = 10; line <= 90; line += 10) {
        const int number = line <= 50 ? line : 100 - line;
        const float y = float(line - 50);
        for (int side : {-1, 1}) {
            const float top = float(side) * (s - 9.0f), bottom = top + float(side) * 2.0f;
            const int digits[2] = {number / 10, 0};
            for (int k = 0; k < 2; ++k) {
                // Seen from the nearer sideline the first digit lies towards +y for side -1, -y for side 1.
                const float dir = -float(side);
                const float ya = y + dir * (k == 0 ? 1.25f : 0.05f), yb = y + dir * (k == 0 ? 0.05f : -1.2f);
                const float u0 = float(digits[k]) * 32.0f / 256.0f, u1 = (float(digits[k]) * 32.0f + 32.0f) / 256.0f;
                // Corners: top-left, top-right, bottom-right, bottom-left of the glyph as read.
                const float corners[4][2] = {{top, ya}, {top, yb}, {bottom, yb}, {bottom, ya}};
                const float uv[4][2] = {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}};
                if (side > 0) texquad(m, 1, corners, uv, SURFACEUNIT);
                else {
                    const float flipped[4][2] = {{corners[0][0], corners[0][1]}, {corners[3][0], corners[3][1]},
                                                 {corners[2][0], corners[2][1]}, {corners[1][0], corners[1][1]}};
                    const float uvf[4][2] = {{u0, 1}, {u0, 0}, {u1, 0}, {u1, 1}};
                    texquad(m, 1, flipped, uvf, SURFACEUNIT);
                }
            }
            if (number == 50) continue;
            const float goal = line < 50 ? -1.0f : 1.0f;   // the arrow points to the nearer goal line
            const float mid = (top + bottom) / 2, tip = y + goal * 2.3f, back = y + goal * 1.6f;
            const uint32_t a = m.addvertex(mid * SURFACEUNIT, tip * SURFACEUNIT, 0);
            const uint32_t b2 = m.addvertex((mid - 0.35f) * SURFACEUNIT, back * SURFACEUNIT, 0);
            const uint32_t c = m.addvertex((mid + 0.35f) * SURFACEUNIT, back * SURFACEUNIT, 0);
            if (goal > 0) m.addface(0, a, b2, c);
            else m.addface(0, a, c, b2);
        }
    }
    return m;
}

// ---- Stadiums ----------------------------------------------------------------------------------

enum Shape { BOWL, HORSESHOE, DOME, GROUND };

// The crowd's texture: CROWDYARDS of a row of stands across, one step's riser down; a person a cell.
constexpr uint32_t CROWDW = 128, CROWDH = 64, CROWDCELLW = 16, CROWDCELLH = 32;
constexpr float CROWDYARDS = 4;
// Palette entries of the crowd past the shirts and skin tones: the seats' two, then the gaps' four.
constexpr uint8_t CROWD_SEAT = 16, CROWD_GAP = 20;

struct StadiumPlan {
    Shape shape;
    int tiers;
    bool light;          // the lighter second model
    uint32_t crowd[2];   // 0xRRGGBB shirts
};

// A box without its bottom, corners in yards, at `unit` model units a yard.
void box(MkModel& m, uint16_t material, float x0, float y0, float z0, float x1, float y1, float z1,
         float unit = STADIUMUNIT) {
    uint32_t v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = m.addvertex((i & 1 ? x1 : x0) * unit, (i & 2 ? y1 : y0) * unit, (i & 4 ? z1 : z0) * unit);
    m.addquad(material, v[4], v[5], v[7], v[6]);
    m.addquad(material, v[0], v[1], v[5], v[4]);
    m.addquad(material, v[2], v[6], v[7], v[3]);
    m.addquad(material, v[0], v[4], v[6], v[2]);
    m.addquad(material, v[1], v[3], v[7], v[5]);
}

// The stadium joints at the model's scale, each point rounded once from its exact value so that the
// group spots come back exactly at their yards.
void addjoints(MkModel& m) {
    for (const StadiumJointSpot& spot : STADIUM_JOINTS) {
        for (float f : spot.first) m.joints.push_back(float(double(f) * (76.8 / STADIUM_MODELSCALE)));
        for (float f : spot.second) m.joints.push_back(float(double(f) * (76.8 / STADIUM_MODELSCALE)));
        m.joints.insert(m.joints.end(), {0, 0, 0});
    }
}

// A dome's roof over the stand ring `ring` (yards): a shell of lit panels rising from the top of the
// back wall (`d` yards behind the ring, `top` yards up) to a crown over the middle of the field, every
// face turned to the inside; under it steel ribs along each segment's edge, ring girders, and two
// rings of lamp banks. Materials 8 (panels), 7 (steel) and 9 (lamps).
void dome(MkModel& m, const std::vector<std::pair<float, float>>& ring, float d, float top, bool light) {
    const float U = STADIUMUNIT, rise = 18;
    const size_t n = ring.size();
    const int rings = light ? 3 : 6;
    // A point of the shell: t 0 the wall top, 1 the crown; `below` yards under the surface.
    auto at = [&](size_t i, float t, float below, float sideways = 0) {
        const float x = ring[i].first, y = ring[i].second, l = std::hypot(x, y);
        const float scale = (l + d) / l * (1 - t);
        const float h = top + rise * std::sin(t * 1.5707963f) - below;
        // Sideways: along the segment to the next point of the ring (for the ribs' width).
        const size_t j = (i + 1) % n;
        const float sx = ring[j].first - x, sy = ring[j].second - y, sl = std::max(1e-3f, std::hypot(sx, sy));
        return m.addvertex((x * scale + sx / sl * sideways) * U, (y * scale + sy / sl * sideways) * U, h * U);
    };
    auto ringt = [&](int k) { return 0.92f * float(k) / float(rings); };
    // A point of the shell part way (f) along the segment from ring point i to the next.
    auto between = [&](size_t i, float f, float t) {
        const size_t j = (i + 1) % n;
        const float xi = ring[i].first, yi = ring[i].second, xj = ring[j].first, yj = ring[j].second;
        const float li = std::hypot(xi, yi), lj = std::hypot(xj, yj);
        const float x = (xi * (li + d) / li * (1 - f) + xj * (lj + d) / lj * f) * (1 - t);
        const float y = (yi * (li + d) / li * (1 - f) + yj * (lj + d) / lj * f) * (1 - t);
        return m.addvertex(x * U, y * U, (top + rise * std::sin(t * 1.5707963f)) * U);
    };
    // The panels: one texture (a frame of four panes) to each piece, pieces about 9 yards across, so
    // the frames run along the ribs and girders.
    for (int k = 0; k < rings; ++k) {
        const float t0 = ringt(k), t1 = ringt(k + 1);
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            const float len = std::hypot(ring[j].first - ring[i].first, ring[j].second - ring[i].second) * (1 - t0);
            const int pieces = std::max(1, int(std::round(len / 9)));
            for (int p = 0; p < pieces; ++p) {
                const float f0 = float(p) / float(pieces), f1 = float(p + 1) / float(pieces);
                m.addquad(8, between(i, f1, t0), between(i, f0, t0), between(i, f0, t1), between(i, f1, t1));
            }
        }
    }
    // The crown: a fan from the last ring to the middle.
    const float last = ringt(rings);
    const uint32_t crown = m.addvertex(0, 0, (top + rise) * U);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const float uv[6] = {0, 0, 1, 0, 0.5f, 1};
        m.addface(8, at(j, last, 0), at(i, last, 0), crown, uv);
    }
    // Ribs: a steel band a yard wide and half a yard under the panels along each ring point.
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < rings; ++k) {
            const float t0 = ringt(k), t1 = ringt(k + 1);
            m.addquad(7, at(i, t0, 0.5f, 0.5f), at(i, t0, 0.5f, -0.5f), at(i, t1, 0.5f, -0.5f), at(i, t1, 0.5f, 0.5f));
        }
    // Ring girders at every other ring.
    for (int k = 2; k < rings; k += 2) {
        const float t = ringt(k), w = 0.012f;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            m.addquad(7, at(j, t - w, 0.6f), at(i, t - w, 0.6f), at(i, t + w, 0.6f), at(j, t + w, 0.6f));
        }
    }
    // Lamp banks hung under the girders: a bright panel at the middle of each segment of two rings.
    for (float t : {0.3f, 0.62f}) {
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            const float x0 = ring[i].first, y0 = ring[i].second, x1 = ring[j].first, y1 = ring[j].second;
            const float l0 = std::hypot(x0, y0), l1 = std::hypot(x1, y1);
            const int banks = std::max(1, int(std::round(std::hypot(x1 - x0, y1 - y0) * (1 - t) / 12)));
            for (int bank = 0; bank < banks; ++bank) {
            const float f = (float(bank) + 0.5f) / float(banks);
            const float mx = (x0 * (l0 + d) / l0 * (1 - f) + x1 * (l1 + d) / l1 * f) * (1 - t);
            const float my = (y0 * (l0 + d) / l0 * (1 - f) + y1 * (l1 + d) / l1 * f) * (1 - t);
            const float h = top + rise * std::sin(t * 1.5707963f) - 1.2f;
            const float along[2] = {(x1 - x0) / std::max(1e-3f, std::hypot(x1 - x0, y1 - y0)),
                                    (y1 - y0) / std::max(1e-3f, std::hypot(x1 - x0, y1 - y0))};
            const float across[2] = {-along[1], along[0]};
            auto corner = [&](float a, float b) {
                return m.addvertex((mx + along[0] * a + across[0] * b) * U, (my + along[1] * a + across[1] * b) * U, h * U);
            };
            // Facing down: seen from the field.
            m.addquad(9, corner(-2, -0.8f), corner(-2, 0.8f), corner(2, 0.8f), corner(2, -0.8f));
            }
        }
    }
}

MkModel stadiummodel(const StadiumPlan& plan, uint32_t seed) {
    MkModel m;
    m.version = 3;
    // Palettes: 0 concrete, 1 the sponsor board, 2 the crowd, 3 the painted team areas.
    MkModelPalette concrete{0, std::vector<uint32_t>(256)};
    for (uint32_t i = 0; i < 256; ++i) concrete.entries[i] = rgb(110 + i / 4, 108 + i / 4, 104 + i / 4);
    m.palettes.push_back(concrete);
    MkModelPalette board{0, {}};
    Bytes boardpixels;
    MKMODEL_defaultboard(&boardpixels, &board.entries);
    m.palettes.push_back(board);
    MkModelPalette crowd{0, std::vector<uint32_t>(256)};
    const uint32_t shirts[8] = {plan.crowd[0], plan.crowd[1], 0xE8E8E8, shade(plan.crowd[0], 70),
                                shade(plan.crowd[1], 70), 0x303030, 0xC89060, 0x6A4A30};
    // 0-7 shirts, 8-13 skin tones, then the seats (lit and shaded backs) and the dark gaps between.
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t c = i < 8 ? shirts[i] : i < 16 ? 0xE0B890 - (i - 8) * 0x140E0A
                         : i == CROWD_SEAT ? 0x2C3444 : i == CROWD_SEAT + 1 ? 0x3A4458 : 0x16161C + (i & 3) * 0x030303;
        crowd.entries[i] = rgb(c >> 16 & 255, c >> 8 & 255, c & 255);
    }
    m.palettes.push_back(crowd);
    MkModelPalette paint{0, std::vector<uint32_t>(256, rgb(44, 104, 48))};
    for (uint32_t i = 1; i < 4; ++i) paint.entries[i] = rgb(i == 1 ? 230 : 40, i == 2 ? 200 : 60, i == 3 ? 200 : 60);
    m.palettes.push_back(paint);

    MkModelTexture wall{0, 32, 32, 8, 1, 0, Bytes(32 * 32)};
    for (uint32_t i = 0; i < 32 * 32; ++i) wall.pixels[i] = uint8_t(hash(i + seed) % 64 + ((i / 32) % 16 == 0 ? 0 : 100));
    m.textures.push_back(wall);
    m.textures.push_back({0, 128, 80, 8, 1, 1, boardpixels});
    // The crowd: two rows of seated people on each step's riser (the texture spans 4 yards of a row
    // and the riser's 1.2 yards), each person half a yard across: a head over the shoulders and a
    // shirt, mostly in the teams' colours, on dark seats with a few left empty. People are solid
    // blobs of a few pixels each at the broadcast camera's distance, and read as a crowd there; a
    // pixel's worth of noise a person (as before) averaged into grey.
    MkModelTexture seats{0, CROWDW, CROWDH, 8, 1, 2, Bytes(CROWDW * CROWDH)};
    for (uint32_t y = 0; y < CROWDH; ++y)
        for (uint32_t x = 0; x < CROWDW; ++x) seats.pixels[y * CROWDW + x] = uint8_t(CROWD_GAP + hash(x * 131 + y + seed) % 4);
    for (uint32_t row = 0; row < CROWDH / CROWDCELLH; ++row)
        for (uint32_t place = 0; place < CROWDW / CROWDCELLW; ++place) {
            const uint32_t h = hash((row * 64 + place) * 2654435761u + seed);
            const uint32_t x0 = place * CROWDCELLW, y0 = row * CROWDCELLH;
            auto put = [&](int x, int y, uint8_t c) {
                if (x >= 0 && x < int(CROWDCELLW) && y >= 0 && y < int(CROWDCELLH))
                    seats.pixels[(y0 + uint32_t(y)) * CROWDW + x0 + uint32_t(x)] = c;
            };
            // The seat's back shows behind everyone; an empty seat shows all of it.
            for (int y = 14; y < 28; ++y)
                for (int x = 2; x < 14; ++x) put(x, y, uint8_t(CROWD_SEAT + (y < 16 ? 1 : 0)));
            if (h % 9 == 0) continue;
            const int lean = int(h >> 4 & 3) - 1, lift = int(h >> 6 & 3);   // sitting a little apart
            const uint8_t shirt = uint8_t((h >> 8) % 8 < 5 ? (h >> 8) % 2 : (h >> 8) % 8);
            const uint8_t skin = uint8_t(8 + (h >> 12) % 6), hair = uint8_t((h >> 15) % 3 == 0 ? 6 : (h >> 15) % 3 == 1 ? 5 : 7);
            // Shoulders and shirt, then the lap in darker cloth.
            for (int y = 10 - lift; y < 26 - lift; ++y) {
                const int half = y < 12 - lift ? 4 : 6;
                for (int x = 8 - half; x < 8 + half; ++x) put(x + lean, y, shirt);
            }
            for (int y = 26 - lift; y < 30; ++y)
                for (int x = 3; x < 13; ++x) put(x + lean, y, uint8_t(shirt == 5 ? 7 : 5));
            // The head: a face under a cap of hair (or a cap in the team's colour).
            const uint8_t top = (h >> 18) % 4 == 0 ? shirt : hair;
            for (int y = 2 - lift; y < 10 - lift; ++y)
                for (int x = 5; x < 11; ++x) {
                    if ((y == 2 - lift || y == 9 - lift) && (x == 5 || x == 10)) continue;
                    put(x + lean, y, y < 4 - lift ? top : skin);
                }
        }
    m.textures.push_back(seats);
    MkModelTexture painted{0, 64, 32, 8, 1, 3, Bytes(64 * 32, 0)};
    m.textures.push_back(painted);
    // A dome's roof from below: translucent panels lit from inside, bright where they catch the
    // lights, between dark steel seams and a heavier frame every other panel.
    MkModelPalette roofpalette{0, std::vector<uint32_t>(256)};
    for (uint32_t i = 0; i < 256; ++i)
        roofpalette.entries[i] = i < 32 ? rgb(52 + i, 54 + i, 62 + i) : rgb(120 + i / 2, 126 + i / 2, 136 + i / 2);
    m.palettes.push_back(roofpalette);
    MkModelTexture roofpanels{0, 64, 64, 8, 1, 4, Bytes(64 * 64)};
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t px = x % 32, py = y % 32;
            const bool frame = x < 2 || y < 2 || x > 61 || y > 61;
            const bool seam = px < 1 || py < 1 || px > 30 || py > 30;
            // Each panel brighter at its middle, as a lit membrane is.
            const float cx = (float(px) - 15.5f) / 16, cy = (float(py) - 15.5f) / 16;
            const uint32_t glow = uint32_t(std::max(0.0f, 1.0f - 0.6f * (cx * cx + cy * cy)) * 120);
            roofpanels.pixels[y * 64 + x] = frame ? uint8_t(8 + hash(x + y) % 8) : seam ? uint8_t(18 + hash(x * 7 + y) % 12)
                                                                       : uint8_t(48 + glow + hash(x * 64 + y + seed) % 16);
        }
    m.textures.push_back(roofpanels);
    // A lamp bank: two rows of round lamps in a dark housing.
    MkModelPalette lamppalette{0, std::vector<uint32_t>(256)};
    for (uint32_t i = 0; i < 256; ++i) lamppalette.entries[i] = i < 16 ? rgb(40 + i, 40 + i, 44 + i) : rgb(200 + i / 5, 196 + i / 5, 170 + i / 4);
    m.palettes.push_back(lamppalette);
    MkModelTexture lamps{0, 32, 16, 8, 1, 5, Bytes(32 * 16)};
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const float dx = float(x % 8) - 3.5f, dy = float(y % 8) - 3.5f, r = dx * dx + dy * dy;
            lamps.pixels[y * 32 + x] = r < 9 ? uint8_t(255 - uint32_t(r * 8)) : uint8_t(hash(x + 32 * y) % 16);
        }
    m.textures.push_back(lamps);
    // Materials: 0 wall, 1 seats, 2 board, 3 roof, 4 gangways, 5 apron, 6 painted team areas, 7 steel,
    // 8 the dome's panels, 9 the dome's lamps.
    m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
    m.materials.push_back({1, 255, 255, 255, 2, 1.0f});
    m.materials.push_back({1, 255, 255, 255, 1, 1.0f});
    m.materials.push_back({0, 150, 152, 160, 0, 1.0f});
    m.materials.push_back({0, 180, 178, 170, 0, 1.0f});
    m.materials.push_back({0, 40, 96, 44, 0, 1.0f});
    m.materials.push_back({1, 255, 255, 255, 3, 1.0f});
    m.materials.push_back({0, 90, 92, 100, 0, 1.0f});
    m.materials.push_back({1, 255, 255, 255, 4, 1.0f});
    m.materials.push_back({1, 255, 255, 255, 5, 1.0f});
    m.sponsor = true;
    m.sponsormaterial = 2;
    const float U = STADIUMUNIT;

    // The apron around the surface, the team areas painted on the sideline aprons.
    const float ax = 34, ay = 70, hx = 44, hy = 80;
    auto apron = [&](float x0, float y0, float x1, float y1) { flatquad(m, 5, x0, y0, x1, y1, -0.02f * U, U); };
    apron(-hx, -hy, hx, -ay);
    apron(-hx, ay, hx, hy);
    apron(-hx, -ay, -ax, ay);
    apron(ax, -ay, hx, ay);
    for (int side = 0; side < 2; ++side) {
        const float x0 = side ? 30.0f : -33.0f, x1 = x0 + 3.0f, u0 = side ? 0.5f : 0.0f;
        const float corners[4][2] = {{x0, -20}, {x1, -20}, {x1, 20}, {x0, 20}};
        const float uv[4][2] = {{u0, 1}, {u0 + 0.5f, 1}, {u0 + 0.5f, 0}, {u0, 0}};
        uint32_t v[4];
        for (int i = 0; i < 4; ++i) v[i] = m.addvertex(corners[i][0] * U, corners[i][1] * U, 0.0f);
        const float f1[6] = {uv[0][0], uv[0][1], uv[1][0], uv[1][1], uv[2][0], uv[2][1]};
        const float f2[6] = {uv[0][0], uv[0][1], uv[2][0], uv[2][1], uv[3][0], uv[3][1]};
        m.addface(6, v[0], v[1], v[2], f1);
        m.addface(6, v[0], v[2], v[3], f2);
        m.parts.push_back({0, uint8_t(side ? 32 : 0), 6, 31, 32});
    }
    if (plan.shape == GROUND) {
        // The practice ground: a low fence and a few trees.
        for (int side : {-1, 1}) {
            box(m, 7, -hx, float(side) * hy - 0.2f, 0, hx, float(side) * hy + 0.2f, 1.2f);
            box(m, 7, float(side) * hx - 0.2f, -hy, 0, float(side) * hx + 0.2f, hy, 1.2f);
        }
    } else {
        // Stands: a rounded ring of stepped rows in tiers, facing the field.
        const int perside = plan.light ? 2 : 4;
        std::vector<std::pair<float, float>> ring;
        const float rx = hx - 10, ry = hy - 10, radius = 10;
        const float corners[4][2] = {{rx, ry}, {-rx, ry}, {-rx, -ry}, {rx, -ry}};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k <= perside; ++k) {
                const float a = 1.5707963f * (float(c) + float(k) / float(perside));
                ring.push_back({corners[c][0] + radius * std::cos(a), corners[c][1] + radius * std::sin(a)});
            }
        const size_t n = ring.size();
        // A horseshoe leaves the +y end open.
        auto open = [&](size_t i) {
            return plan.shape == HORSESHOE && ring[i].second > ry - 1 && ring[(i + 1) % n].second > ry - 1;
        };
        auto out = [&](size_t i, float d, float z) {
            const float x = ring[i].first, y = ring[i].second, l = std::hypot(x, y);
            return m.addvertex(x * (l + d) / l * U, y * (l + d) / l * U, z * U);
        };
        const int rows = plan.light ? 3 : 5;
        float z = 0, d = 0;
        // The wall with the board band.
        for (size_t i = 0; i < n; ++i) {
            if (open(i)) continue;
            const size_t j = (i + 1) % n;
            const float len = std::hypot(ring[j].first - ring[i].first, ring[j].second - ring[i].second);
            m.addquad(0, out(j, 0, 0), out(i, 0, 0), out(i, 0, 1.5f), out(j, 0, 1.5f), nullptr, std::max(1.0f, std::round(len / 4)), 1);
            const size_t first = m.faces.size();
            m.addquad(2, out(j, -0.02f, 0.3f), out(i, -0.02f, 0.3f), out(i, -0.02f, 1.3f), out(j, -0.02f, 1.3f), nullptr,
                      std::max(1.0f, std::round(len / 8)), 1);
            (void)first;
        }
        z = 1.5f;
        for (int tier = 0; tier < plan.tiers; ++tier) {
            for (int row = 0; row < rows; ++row) {
                const uint8_t s = uint8_t(210 - 25 * tier - 8 * row);
                const uint8_t colour[3] = {s, s, uint8_t(std::min(255, s + 10))};
                for (size_t i = 0; i < n; ++i) {
                    if (open(i)) continue;
                    const size_t j = (i + 1) % n;
                    const float len = std::hypot(ring[j].first - ring[i].first, ring[j].second - ring[i].second) * (1 + d / 40);
                    m.addquad(1, out(j, d, z), out(i, d, z), out(i, d, z + 1.2f), out(j, d, z + 1.2f), colour,
                              std::max(1.0f, std::round(len / CROWDYARDS)), 1);
                    m.addquad(0, out(i, d, z + 1.2f), out(j, d, z + 1.2f), out(j, d + 2, z + 1.2f), out(i, d + 2, z + 1.2f),
                              colour, std::max(1.0f, std::round(len / 4)), 1);
                }
                d += 2;
                z += 1.2f;
            }
            // The gangway parapet behind the tier.
            for (size_t i = 0; i < n; ++i) {
                if (open(i)) continue;
                const size_t j = (i + 1) % n;
                m.addquad(4, out(j, d, z), out(i, d, z), out(i, d, z + 0.5f), out(j, d, z + 0.5f));
                m.addquad(4, out(i, d, z + 0.5f), out(j, d, z + 0.5f), out(j, d + 1, z + 0.5f), out(i, d + 1, z + 0.5f));
            }
            d += 1;
            z += 0.5f;
        }
        // The back wall, and for a dome the roof from the rim over the field. The ground under the
        // stands, out to the back wall: a camera that follows the ball beyond an end line stands in the
        // front rows and looks down under them (without it, black below the stand).
        for (size_t i = 0; i < n; ++i) {
            if (open(i)) continue;
            const size_t j = (i + 1) % n;
            m.addquad(7, out(j, 0, -0.04f), out(i, 0, -0.04f), out(i, d, -0.04f), out(j, d, -0.04f));
            m.addquad(0, out(i, d, 0), out(j, d, 0), out(j, d, z + 3), out(i, d, z + 3));
            // Under a roof the wall above the top row is seen from inside.
            if (plan.shape == DOME) m.addquad(0, out(j, d, 0), out(i, d, 0), out(i, d, z + 3), out(j, d, z + 3));
            else if (!plan.light) m.addquad(3, out(i, d - 6, z + 3), out(j, d - 6, z + 3), out(j, d, z + 3), out(i, d, z + 3));
        }
        if (plan.shape == DOME) dome(m, ring, d, z + 3, plan.light);
        // The press box over the -x stands, and light towers at the corners of open stadiums.
        box(m, 7, -hx - d + 2, -15, z + 3, -hx - d + 6, 15, z + 7);
        // Under a roof the press box is seen from below: its floor closes it.
        if (plan.shape == DOME) {
            const uint32_t a = m.addvertex((-hx - d + 2) * U, -15 * U, (z + 3) * U), b = m.addvertex((-hx - d + 6) * U, -15 * U, (z + 3) * U);
            const uint32_t c = m.addvertex((-hx - d + 6) * U, 15 * U, (z + 3) * U), e = m.addvertex((-hx - d + 2) * U, 15 * U, (z + 3) * U);
            m.addquad(7, a, e, c, b);
        }
        if (plan.shape != DOME && !plan.light)
            for (int cx : {-1, 1})
                for (int cy : {-1, 1}) {
                    const float x = float(cx) * (hx + d - 6), y = float(cy) * (hy + d - 6);
                    box(m, 7, x - 0.5f, y - 0.5f, 0, x + 0.5f, y + 0.5f, z + 16);
                    box(m, 4, x - 3, y - 0.6f, z + 16, x + 3, y + 0.6f, z + 19);
                }
    }
    addjoints(m);
    return m;
}

// The painted sub-images of a stadium's team areas: three 32 x 32 patterns after a table of offsets.
Bytes paintentry(int variant) {
    Bytes out(24, 0);
    for (int image = 0; image < 3; ++image) {
        const uint32_t offset = uint32_t(out.size());
        std::memcpy(out.data() + 12 + 4 * image, &offset, 4);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                out.push_back(uint8_t(((x + y + uint32_t(variant) * 5) / 6) % 2 ? 1 + image : 0));
    }
    return out;
}

uint32_t parsecapacity(const char* text) {
    uint32_t n = 0;
    for (const char* p = text; *p; ++p)
        if (*p >= '0' && *p <= '9') n = n * 10 + uint32_t(*p - '0');
    return n;
}

// The ball: a prolate spheroid 11 inches long (along x) and 6.7 across, in pebbled brown leather
// with its seams, the white laces on top and white stripes near the tips.
MkModel ballmodel() {
    MkModel m;
    m.version = 2;
    MkModelPalette p{0, std::vector<uint32_t>(256)};
    for (uint32_t i = 0; i < 256; ++i) p.entries[i] = rgb(96 + i / 6, 48 + i / 10, 22 + i / 16);
    // Entry 0 draws clear: a colour of its own that no leather colour matches.
    p.entries[0] = rgb(255, 0, 255);
    p.entries[250] = rgb(245, 245, 240);
    p.entries[251] = rgb(60, 30, 14);
    m.palettes.push_back(p);
    // 64 x 32: u runs along the ball, v round it; the laces over v 0.20-0.30, the stripes at u 0.16
    // and 0.84, a seam along v 0 and 0.5.
    MkModelTexture t{0, 64, 32, 8, 1, 0, Bytes(64 * 32)};
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t c = uint8_t(1 + hash(x * 73 + y * 11) % 159);
            if (y == 0 || y == 16) c = 251;
            if ((x == 10 || x == 11 || x == 52 || x == 53) && y > 2 && y < 14) c = 250;
            if (y >= 6 && y <= 9 && x >= 22 && x <= 42 && (y == 7 || x % 4 == 0)) c = 250;
            t.pixels[y * 64 + x] = c;
        }
    m.textures.push_back(t);
    m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
    const float inch = YARDWORLD / 36 / BALL_MODELSCALE, a = 5.5f * inch, b = 3.35f * inch;
    const int rings = 12, segments = 16;
    for (int i = 0; i <= rings; ++i) {
        const float th = 3.14159265f * float(i) / float(rings);
        for (int j = 0; j <= segments; ++j) {
            const float ph = 6.2831853f * float(j) / float(segments);
            m.addvertex(a * std::cos(th), b * std::sin(th) * std::cos(ph), b * std::sin(th) * std::sin(ph) + b);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const uint32_t p0 = uint32_t(i * (segments + 1) + j), p1 = p0 + 1, q0 = p0 + segments + 1, q1 = q0 + 1;
            const float u0 = float(i) / float(rings), u1 = float(i + 1) / float(rings);
            const float v0 = float(j) / float(segments), v1 = float(j + 1) / float(segments);
            const float f1[6] = {u0, v0, u1, v0, u1, v1}, f2[6] = {u0, v0, u1, v1, u0, v1};
            m.addface(0, p0, q0, q1, f1);
            m.addface(0, p0, q1, p1, f2);
        }
    return m;
}

// ---- The field dressing ------------------------------------------------------------------------------
// Each is stored at the reciprocal of the scale the match draws it at, so that a yard of the model is
// a yard on the field; x runs across the field, y along it, z up.

// The goalpost (drawn at half size): the padded base post on the end line's far side, the gooseneck
// reaching 2.25 yards forward to the goal plane, the crossbar 10 feet up and the two uprights 18.5
// feet apart, rising 30 feet; all yellow but the base pad.
MkModel goalpostmodel() {
    MkModel m;
    m.version = 2;
    m.materials.push_back({0, 240, 206, 30, 0, 1.0f});
    m.materials.push_back({0, 40, 60, 140, 0, 1.0f});
    const float u = YARDWORLD * 2, r = 0.07f, bar = 10.0f / 3, half = 9.25f / 3, reach = 2.25f;
    box(m, 1, -0.22f, -0.22f, 0, 0.22f, 0.22f, 2.0f, u);
    box(m, 0, -r, -r, 2.0f, r, r, bar + 0.6f, u);
    box(m, 0, -r, -reach, bar + 0.6f - 2 * r, r, r, bar + 0.6f, u);
    box(m, 0, -r, -reach - r, bar - r, r, -reach + r, bar + 0.6f, u);
    box(m, 0, -half, -reach - r, bar - r, half, -reach + r, bar + r, u);
    for (float side : {-1.0f, 1.0f})
        box(m, 0, side * half - r, -reach - r, bar, side * half + r, -reach + r, bar + 10.0f, u);
    return m;
}

// The end-zone pylon (drawn at half size): four inches square and eighteen high, orange with a white
// band.
MkModel pylonmodel() {
    MkModel m;
    m.version = 2;
    m.materials.push_back({0, 255, 112, 16, 0, 1.0f});
    m.materials.push_back({0, 250, 250, 250, 0, 1.0f});
    const float u = YARDWORLD * 2, w = 2.0f / 36, h = 18.0f / 36;
    box(m, 0, -w, -w, 0, w, w, h * 0.55f, u);
    box(m, 1, -w, -w, h * 0.55f, w, w, h * 0.7f, u);
    box(m, 0, -w, -w, h * 0.7f, w, w, h, u);
    return m;
}

// The down-box pole (drawn at half size): a black pole 2.5 yards high with an orange box on top.
MkModel polemodel() {
    MkModel m;
    m.version = 2;
    m.materials.push_back({0, 30, 30, 30, 0, 1.0f});
    m.materials.push_back({0, 255, 120, 20, 0, 1.0f});
    const float u = YARDWORLD * 2;
    box(m, 0, -0.03f, -0.03f, 0, 0.03f, 0.03f, 2.5f, u);
    box(m, 1, -0.2f, -0.05f, 2.5f, 0.2f, 0.05f, 2.95f, u);
    return m;
}

// A team bench (drawn at 64 times): a grey seat eight yards long on legs.
MkModel benchmodel() {
    MkModel m;
    m.version = 2;
    m.materials.push_back({0, 150, 150, 158, 0, 1.0f});
    m.materials.push_back({0, 70, 70, 76, 0, 1.0f});
    const float u = YARDWORLD / 64;
    box(m, 0, -0.25f, -4, 0.45f, 0.25f, 4, 0.55f, u);
    for (float y : {-3.8f, 0.0f, 3.8f})
        for (float x : {-0.2f, 0.2f}) box(m, 1, x - 0.04f, y - 0.04f, 0, x + 0.04f, y + 0.04f, 0.45f, u);
    return m;
}

// A drinks table (drawn at 16 times): a white table with an orange cooler and a stack of cups.
MkModel drinkstablemodel() {
    MkModel m;
    m.version = 2;
    m.materials.push_back({0, 235, 235, 230, 0, 1.0f});
    m.materials.push_back({0, 250, 130, 20, 0, 1.0f});
    m.materials.push_back({0, 60, 110, 200, 0, 1.0f});
    const float u = YARDWORLD / 16;
    box(m, 0, -0.4f, -1, 0.8f, 0.4f, 1, 0.86f, u);
    for (float y : {-0.9f, 0.9f}) box(m, 0, -0.35f, y - 0.03f, 0, 0.35f, y + 0.03f, 0.8f, u);
    box(m, 1, -0.2f, -0.6f, 0.86f, 0.2f, -0.2f, 1.35f, u);
    box(m, 0, -0.06f, -0.45f, 1.35f, 0.06f, -0.35f, 1.42f, u);
    box(m, 2, -0.08f, 0.3f, 0.86f, 0.08f, 0.46f, 1.1f, u);
    return m;
}

// The helmet (drawn at 90 times): a rounded shell and a face mask of bars, each a textured part so
// that the team textures take their place; its own textures are a plain shell and a grey mask.
MkModel helmetmodel() {
    MkModel m;
    m.version = 2;
    MkModelPalette p{0, std::vector<uint32_t>(256)};
    for (uint32_t i = 0; i < 256; ++i) p.entries[i] = i < 128 ? rgb(60 + i, 60 + i, 70 + i) : rgb(i - 60, i - 60, i - 56);
    m.palettes.push_back(p);
    MkModelTexture shell{0, 16, 16, 8, 1, 0, Bytes(256)};
    MkModelTexture mask{0, 16, 16, 8, 1, 0, Bytes(256)};
    for (uint32_t i = 0; i < 256; ++i) {
        shell.pixels[i] = uint8_t((i % 16) == 7 || (i % 16) == 8 ? 250 : 120);
        mask.pixels[i] = 60;
    }
    m.textures.push_back(shell);
    m.textures.push_back(mask);
    m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
    m.materials.push_back({1, 255, 255, 255, 1, 1.0f});
    m.parts.push_back({0, 0, 0, 15, 16});
    m.parts.push_back({0, 0, 1, 15, 16});
    const float u = YARDWORLD / 90, rx = 0.15f, ry = 0.17f, rz = 0.15f;
    const int rings = 6, segments = 12;
    // The shell: the upper part of an ellipsoid, open at the face (y > 0, low).
    for (int i = 0; i <= rings; ++i) {
        const float th = 1.9f * float(i) / float(rings);
        for (int j = 0; j <= segments; ++j) {
            const float ph = 6.2831853f * float(j) / float(segments);
            m.addvertex(rx * std::sin(th) * std::cos(ph) * u, ry * std::sin(th) * std::sin(ph) * u, (rz * std::cos(th) + 0.12f) * u);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const uint32_t p0 = uint32_t(i * (segments + 1) + j), p1 = p0 + 1, q0 = p0 + segments + 1, q1 = q0 + 1;
            const float uv[6] = {float(j) / segments, float(i) / rings, float(j) / segments, float(i + 1) / rings,
                                 float(j + 1) / segments, float(i + 1) / rings};
            const float uv2[6] = {float(j) / segments, float(i) / rings, float(j + 1) / segments,
                                  float(i + 1) / rings, float(j + 1) / segments, float(i) / rings};
            m.addface(0, p0, q0, q1, uv);
            m.addface(0, p0, q1, p1, uv2);
        }
    // The face mask: three bars across the front.
    for (float z : {0.02f, 0.07f, 0.12f}) box(m, 1, -0.1f, 0.17f, z, 0.1f, 0.19f, z + 0.015f, u);
    return m;
}

MkModel placementmodel() {
    MkModel m;
    m.version = 2;
    m.materials.push_back({0, 255, 255, 255, 0, 1.0f});
    const uint32_t a = m.addvertex(0, 0, 0), b = m.addvertex(1, 0, 0), c = m.addvertex(0, 1, 0);
    m.addface(0, a, b, c);
    addjoints(m);
    return m;
}

// ---- Pictures of "holding.dat" ---------------------------------------------------------------------

// A sky image with its 8-bit palette scaled (darker for night and storms), tinted by (r, g, b) percent.
Bytes tintedsky(uint32_t seed, uint8_t cover, int r, int g, int b) {
    Bytes image = MKSKY_sky(128, 128, seed, cover);
    const size_t palette = 10 + 128 * 128;
    for (size_t i = 0; i < 256 && palette + 2 * i + 1 < image.size(); ++i) {
        const uint32_t c = uint32_t(image[palette + 2 * i] | image[palette + 2 * i + 1] << 8);
        const uint32_t cr = std::min(31u, ((c >> 10) & 31) * uint32_t(r) / 100);
        const uint32_t cg = std::min(31u, ((c >> 5) & 31) * uint32_t(g) / 100);
        const uint32_t cb = std::min(31u, (c & 31) * uint32_t(b) / 100);
        const uint32_t v = cr << 10 | cg << 5 | cb;
        image[palette + 2 * i] = uint8_t(v);
        image[palette + 2 * i + 1] = uint8_t(v >> 8);
    }
    return image;
}

Bytes sponsorboard() {
    Bytes pixels;
    std::vector<uint32_t> palette;
    MKMODEL_defaultboard(&pixels, &palette);
    Bytes out(10, 0);
    const uint32_t offset = uint32_t(pixels.size());
    std::memcpy(out.data(), &offset, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    for (uint32_t c : palette) put16(out, ((c & 255) >> 3) << 10 | (((c >> 8) & 255) >> 3) << 5 | (((c >> 16) & 255) >> 3));
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------

MkGridArt MKSCENE_gridart(uint16_t columns, uint16_t rows, const std::vector<uint16_t>& cells, uint16_t tilewidth,
                          uint16_t tileheight, const std::vector<std::vector<uint8_t>>& tiles,
                          const std::vector<uint16_t>& palette) {
    MkGridArt art;
    put16(art.map, columns);
    put16(art.map, rows);
    for (uint16_t c : cells) put16(art.map, c);
    put16(art.image, uint16_t(tiles.size()));
    put16(art.image, tilewidth);
    put16(art.image, tileheight);
    put16(art.image, 8);
    for (const auto& t : tiles) art.image.insert(art.image.end(), t.begin(), t.end());
    for (uint16_t c : palette) put16(art.palette, c);
    return art;
}

MkGridArt MKSCENE_endzone(const std::string& text, uint32_t ground) {
    Font font;
    constexpr uint32_t W = 512, H = 128;
    // The letters fill the middle of the zone; diagonal stripes of a darker shade behind them.
    Bytes mask(W * H, 0);
    const Bytes words = letter(font, upper(text), W - 40, 84);
    for (uint32_t y = 0; y < 84; ++y)
        for (uint32_t x = 0; x < W - 40; ++x) mask[(y + 22) * W + x + 20] = words[y * (W - 40) + x];
    const Bytes edge = outline(mask, W, H, 3);
    Bytes pixels(W * H);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) pixels[y * W + x] = ((x + y) / 16) % 2 ? 1 : 63;
    paintletters(pixels, mask, edge);
    std::vector<std::vector<uint8_t>> tiles(2, Bytes(256 * H));
    for (uint32_t t = 0; t < 2; ++t)
        for (uint32_t y = 0; y < H; ++y)
            std::memcpy(tiles[t].data() + y * 256, pixels.data() + y * W + t * 256, 256);
    return MKSCENE_gridart(2, 1, {0, 1}, 256, H, tiles, paintpalette(ground, shade(ground, 80), 0x101010, 0xF8F8F8));
}

void MKSCENE_igt(std::vector<MkEntry>& entries) {
    Font font;
    const MkRoster league = MKROST_league();
    auto name = [&](uint16_t id, std::string* city, std::string* nickname) {
        if (id < league.teams.size()) {
            *city = league.teams[id].header.location1;
            *nickname = league.teams[id].header.name;
        } else {
            *city = "TOLVAR";
            *nickname = "STARS";
        }
    };
    for (uint16_t a = 0; a < ARTTEAMS; ++a) {
        std::string city, nickname;
        name(a, &city, &nickname);
        const uint32_t colour = TEAM_colour(a) & 0xFFFFFF;
        putart(entries, ENDZONE_FIRST + 3u * a, MKSCENE_endzone(city + " " + nickname, colour));
        putart(entries, LOGO_FIRST + 3u * a, logoart(font, initialsof(city, nickname), colour));
    }
    // Far end-zone art of some home teams: the nickname alone on a darker ground.
    const uint16_t far[][2] = {{2237, 78}, {2240, 1}, {2243, 6}, {2246, 9}, {2249, 13},
                               {2252, 16}, {2255, 19}, {2258, 20}, {2261, 22}};
    for (const auto& f : far) {
        std::string city, nickname;
        name(f[1], &city, &nickname);
        putart(entries, f[0], MKSCENE_endzone(nickname, shade(TEAM_colour(f[1]) & 0xFFFFFF, 70)));
    }
    // Bowl logos.
    const std::pair<uint16_t, const char*> bowls[] = {{2930, "AS"}, {2933, "TB"}, {2936, "TC"}};
    for (const auto& [entry, text] : bowls) putart(entries, entry, logoart(font, text, 0x1C2C6C));
}

void MKSCENE_model01(std::vector<MkEntry>& entries) {
    if (entries.size() < MODEL_PLACEMENT + 1) entries.resize(MODEL_PLACEMENT + 1);
    Font font;
    // Stadiums by base: domes for covered grounds, bowls from 65,000 seats, horseshoes below.
    for (uint32_t base = 0; base < MODEL_STADIUMBASES; ++base) {
        const int id = base < STADIUM_BASECOUNT ? int(base) : 165;
        const StadiumRecord& record = STAD_record(id);
        const uint32_t capacity = parsecapacity(record.capacity);
        StadiumPlan plan{};
        plan.shape = base == STADIUM_BASECOUNT ? GROUND : (record.flags & STADFLAG_COVERED) ? DOME
                     : capacity >= 65000 ? BOWL : HORSESHOE;
        plan.tiers = capacity >= 70000 ? 3 : capacity >= 50000 ? 2 : 1;
        plan.crowd[0] = TEAM_colour(uint16_t(base % 31)) & 0xFFFFFF;
        plan.crowd[1] = TEAM_colour(uint16_t((base * 7 + 3) % 31)) & 0xFFFFFF;
        const uint32_t entry = stadiummodelentry(base);
        entries[entry] = {MKMODEL_build(stadiummodel(plan, base)), true};
        entries[entry + 1] = {paintentry(int(base)), true};
        entries[entry + 2] = {paintentry(int(base) + 3), true};
        plan.light = true;
        plan.tiers = 1;
        entries[entry + MODEL_STADIUMLIGHT] = {MKMODEL_build(stadiummodel(plan, base)), true};
    }
    // Surfaces, three variants each, and their marking layers.
    const SurfaceLook grass[3] = {{0x3C8C3A, 40, 88, false}, {0x3A8434, 44, 86, false}, {0x42903E, 36, 90, false}};
    const SurfaceLook wet[3] = {{0x2C6A2E, 60, 80, false}, {0x2A6430, 64, 78, false}, {0x306E30, 56, 82, false}};
    const SurfaceLook snow[3] = {{0xE4E8EC, 30, 96, true}, {0xDCE2E8, 34, 95, true}, {0xE8ECF0, 28, 97, true}};
    const SurfaceLook turf[3] = {{0x2E8A3C, 16, 94, false}, {0x2C8438, 18, 93, false}, {0x329040, 14, 95, false}};
    const SurfaceLook snowturf[3] = {{0xD8DEE2, 26, 96, true}, {0xD2D8DE, 30, 95, true}, {0xDCE2E6, 24, 97, true}};
    const struct {
        uint32_t first;
        const SurfaceLook* looks;
        uint32_t paint;
    } kinds[] = {{MODEL_GRASS, grass, rgb(250, 250, 250)},
                 {MODEL_SNOWGRASS, snow, rgb(40, 60, 150)},
                 {MODEL_WETGRASS, wet, rgb(235, 235, 235)},
                 {MODEL_TURF, turf, rgb(250, 250, 250)},
                 {MODEL_SNOWTURF, snowturf, rgb(40, 60, 150)}};
    for (const auto& k : kinds) {
        for (uint32_t v = 0; v < 3; ++v) entries[k.first + v] = {MKMODEL_build(surfacemodel(k.looks[v], k.first + v)), true};
        entries[k.first + 3] = {MKMODEL_build(markingmodel(font, k.paint)), true};
    }
    // The themed grounds of stadiums 41-51: sand, cereal, desert, steel deck, castle lawn, concrete,
    // sawdust, dirt, jungle, arena sand, snow.
    const SurfaceLook themed[11] = {{0xC8A064, 50, 92, false}, {0xE0C070, 70, 90, false}, {0xD8B878, 40, 93, false},
                                    {0x7C8088, 30, 90, false}, {0x4C7A38, 44, 88, false}, {0x8A8A86, 26, 94, false},
                                    {0xC8703C, 60, 90, false}, {0x6A5034, 56, 88, false}, {0x2E5A22, 50, 84, false},
                                    {0xD0B080, 40, 92, false}, {0xEEF2F4, 24, 96, true}};
    for (uint32_t n = 0; n < 11; ++n) {
        entries[MODEL_FANTASYFIRST + 2 * n] = {MKMODEL_build(surfacemodel(themed[n], 586 + n)), true};
        entries[MODEL_FANTASYFIRST + 2 * n + 1] = {MKMODEL_build(markingmodel(font, n == 10 ? rgb(40, 60, 150) : rgb(250, 250, 250))), true};
    }
    entries[MODEL_BALL] = {MKMODEL_build(ballmodel()), true};
    entries[MODEL_GOALPOST] = {MKMODEL_build(goalpostmodel()), true};
    entries[MODEL_PYLON] = {MKMODEL_build(pylonmodel()), true};
    entries[MODEL_SIDELINEPOLE] = {MKMODEL_build(polemodel()), true};
    entries[MODEL_BENCH] = {MKMODEL_build(benchmodel()), true};
    entries[MODEL_DRINKSTABLE] = {MKMODEL_build(drinkstablemodel()), true};
    entries[MODEL_HELMET] = {MKMODEL_build(helmetmodel()), true};
    entries[MODEL_PLACEMENT] = {MKMODEL_build(placementmodel()), true};
}

std::vector<uint8_t> MKSCENE_wearkind(int kind) {
    constexpr uint32_t W = 64, H = 32;
    // Torn grass, divots, mud, mud splashes, snow scuffs, snow divots, snowy-turf marks and scuffs.
    const uint32_t colours[8][2] = {{0x5A4A2A, 0x3C7A30}, {0x4A3820, 0x6A5A34}, {0x3A2A1A, 0x54402A}, {0x4A3A24, 0x2E2014},
                                    {0xB8C2CA, 0x8C969E}, {0x8A8070, 0xC8D0D6}, {0x6E8070, 0xA8B4B0}, {0x90A098, 0x5C6C60}};
    std::vector<uint16_t> pixels(W * H, 0);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const uint32_t cell = (y / 16) * 4 + x / 16;
            const float dx = float(x % 16) - 7.5f, dy = float(y % 16) - 7.5f;
            const float rx = 4.0f + float(hash(cell * 13 + uint32_t(kind)) % 4), ry = 2.5f + float(hash(cell * 7 + uint32_t(kind)) % 3);
            const float d = dx * dx / (rx * rx) + dy * dy / (ry * ry);
            const uint32_t noise = hash(x * 97 + y * 31 + uint32_t(kind) * 1000);
            if (d < 1.0f && noise % 5 != 0) {
                const uint32_t c = colours[kind][noise % 3 == 0 ? 1 : 0];
                pixels[y * W + x] = colour1555(c >> 16 & 255, c >> 8 & 255, c & 255);
            }
        }
    return MKSKY_image16(W, H, pixels);
}

void MKSCENE_holding(std::vector<MkEntry>& entries) {
    if (entries.size() < HOLDING_SPONSORBOARD + 1) entries.resize(HOLDING_SPONSORBOARD + 1);
    for (int k = 0; k < 8; ++k) entries[HOLDING_WEARFIRST + uint32_t(k)] = {MKSCENE_wearkind(k), true};
    // Clear, rain, overcast, snow, night and stormy night.
    entries[HOLDING_SKYFIRST + 0] = {tintedsky(11, 70, 100, 100, 100), true};
    entries[HOLDING_SKYFIRST + 1] = {tintedsky(12, 230, 45, 45, 50), true};
    entries[HOLDING_SKYFIRST + 2] = {tintedsky(13, 200, 90, 92, 100), true};
    entries[HOLDING_SKYFIRST + 3] = {tintedsky(14, 220, 95, 100, 100), true};
    entries[HOLDING_SKYFIRST + 4] = {tintedsky(15, 60, 8, 9, 20), true};
    entries[HOLDING_SKYFIRST + 5] = {tintedsky(16, 220, 10, 10, 22), true};
    entries[HOLDING_RAIN] = {MKSKY_rainsheet(), true};
    entries[HOLDING_SNOW] = {MKSKY_snowsheet(), true};
    entries[HOLDING_SPONSORBOARD] = {sponsorboard(), true};
}

std::vector<uint8_t> MKSCENE_grassgrain() {
    Bytes out(256 * 256);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            out[y * 256 + x] = uint8_t(hash(x * 2654435761u ^ y * 40503u) % 14 + ((x + 3 * y) % 11 == 0 ? 6 : 0));
    return out;
}
