#include "modelwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

struct Out {
    std::vector<uint8_t> bytes;
    uint32_t at() const { return uint32_t(bytes.size()); }
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void align() {
        while (bytes.size() % 4) u8(0);
    }
    void put32(uint32_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(v >> (8 * i));
    }
};

void facenormal(const std::vector<float>& v, const MkModelFace& f, float n[3]) {
    const float* a = &v[3 * f.v[0]];
    const float* b = &v[3 * f.v[1]];
    const float* c = &v[3 * f.v[2]];
    float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, g[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n[0] = e[1] * g[2] - e[2] * g[1];
    n[1] = e[2] * g[0] - e[0] * g[2];
    n[2] = e[0] * g[1] - e[1] * g[0];
}

}  // namespace

uint32_t MkModel::addvertex(float x, float y, float z) {
    vertices.insert(vertices.end(), {x, y, z});
    return uint32_t(vertices.size() / 3 - 1);
}

void MkModel::addface(uint16_t material, uint32_t a, uint32_t b, uint32_t c, const float uv[6], const uint8_t colour[3]) {
    MkModelFace f{};
    f.v[0] = a;
    f.v[1] = b;
    f.v[2] = c;
    float n[3];
    facenormal(vertices, f, n);
    if (n[0] == 0 && n[1] == 0 && n[2] == 0) return;   // a degenerate face (at a pole, say) is left out
    f.material = material;
    f.v[0] = a;
    f.v[1] = b;
    f.v[2] = c;
    if (uv) std::copy(uv, uv + 6, f.uv);
    for (auto& corner : f.colours)
        for (int i = 0; i < 3; ++i) corner[i] = colour ? colour[i] : 255;
    faces.push_back(f);
}

void MkModel::addquad(uint16_t material, uint32_t a, uint32_t b, uint32_t c, uint32_t d, const uint8_t colour[3],
                      float urepeat, float vrepeat) {
    const float first[6] = {0, vrepeat, urepeat, vrepeat, urepeat, 0};
    const float second[6] = {0, vrepeat, urepeat, 0, 0, 0};
    addface(material, a, b, c, first, colour);
    addface(material, a, c, d, second, colour);
}

std::vector<uint8_t> MKMODEL_build(const MkModel& model) {
    Out o;
    o.zeros(MKMODEL_HEADERBYTES);
    const uint32_t vertexcount = uint32_t(model.vertices.size() / 3);
    o.put32(0x00, model.version);
    o.put32(0x04, uint32_t(o.bytes.size()));
    o.put32(0x08, 1);   // offsets, not addresses
    o.put32(0x0c, uint32_t(model.palettes.size()));
    o.put32(0x14, uint32_t(model.textures.size()));
    o.put32(0x24, vertexcount);
    o.put32(0x30, uint32_t(model.faces.size()));

    // Palettes: the table, then each palette's entries.
    o.put32(0x10, o.at());
    uint32_t table = o.at();
    o.zeros(12 * model.palettes.size());
    for (size_t i = 0; i < model.palettes.size(); ++i) {
        const MkModelPalette& p = model.palettes[i];
        o.put32(uint32_t(table + 12 * i), p.flags);
        o.put32(uint32_t(table + 12 * i + 4), uint32_t(p.entries.size()));
        o.put32(uint32_t(table + 12 * i + 8), o.at());
        for (uint32_t e : p.entries) o.u32(e & 0xFFFFFF);
    }
    // Textures.
    o.put32(0x18, o.at());
    table = o.at();
    o.zeros(44 * model.textures.size());
    for (size_t i = 0; i < model.textures.size(); ++i) {
        const MkModelTexture& t = model.textures[i];
        uint32_t e = uint32_t(table + 44 * i);
        o.put32(e, t.flags);
        o.put32(e + 4, t.width);
        o.put32(e + 8, t.height);
        o.put32(e + 12, t.bits);
        o.put32(e + 16, t.kind);
        o.put32(e + 24, t.palette);
        o.put32(e + 40, o.at());
        o.bytes.insert(o.bytes.end(), t.pixels.begin(), t.pixels.end());
        o.align();
    }
    // Materials.
    o.put32(0x20, o.at());
    for (const MkModelMaterial& m : model.materials) {
        uint32_t e = o.at();
        o.zeros(60);
        o.put32(e, m.flags);
        o.bytes[e + 8] = m.red;
        o.bytes[e + 9] = m.green;
        o.bytes[e + 10] = m.blue;
        o.put32(e + 36, m.texture);
        uint32_t alpha;
        std::memcpy(&alpha, &m.alpha, 4);
        o.put32(e + 44, alpha);
    }
    // Vertices and their normals (summed face normals where none are given).
    o.put32(0x28, o.at());
    for (float f : model.vertices) o.f32(f);
    o.put32(0x2c, o.at());
    std::vector<float> normals = model.normals;
    if (normals.size() != model.vertices.size()) {
        normals.assign(model.vertices.size(), 0.0f);
        for (const MkModelFace& f : model.faces) {
            float n[3];
            facenormal(model.vertices, f, n);
            float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (!(length > 0)) continue;
            for (uint32_t v : f.v)
                for (int i = 0; i < 3; ++i) normals[3 * v + i] += n[i] / length;
        }
        for (size_t v = 0; v < vertexcount; ++v)
            if (normals[3 * v] == 0 && normals[3 * v + 1] == 0 && normals[3 * v + 2] == 0) normals[3 * v + 2] = 1;
    }
    for (float f : normals) o.f32(f);
    // Faces, then room for their normals.
    o.put32(0x34, o.at());
    for (const MkModelFace& f : model.faces) {
        o.u16(f.material);
        o.u16(f.decal);
        for (uint32_t v : f.v) o.u32(v);
        for (float uv : f.uv) o.f32(uv);
        if (model.version >= 2)
            for (const auto& c : f.colours) {
                o.u8(c[0]);
                o.u8(c[1]);
                o.u8(c[2]);
                o.u8(0);
            }
    }
    o.put32(0x38, o.at());
    o.zeros(12 * model.faces.size());
    // Joints (their count in the unread word 0x3c), parts, the unread block of 0x50 and the sponsor record.
    uint32_t jointfloats = model.version == 1 ? 6 : 9;
    o.put32(0x3c, uint32_t(model.joints.size() / jointfloats));
    o.put32(0x40, o.at());
    for (float f : model.joints) o.f32(f);
    if (model.version >= 2) {
        o.put32(0x44, uint32_t(model.parts.size()));
        o.put32(0x48, o.at());
        for (const MkModelPart& p : model.parts) {
            o.u8(p.row);
            o.u8(p.column);
            o.u16(p.material);
            o.u8(p.rowlength);
            o.u8(p.rows);
            o.u16(0);
        }
        o.put32(0x50, o.at());
        o.u32(0);
    }
    if (model.version == 3 && model.sponsor) {
        o.put32(0x58, 1);
        o.put32(0x5c, o.at());
        o.u16(0);
        o.u16(model.sponsormaterial);
    }
    return o.bytes;
}

// ---- Procedural scenery ---------------------------------------------------------------------------

namespace {

constexpr float YARD = 76.8f;
constexpr float HALFLENGTH = 60 * YARD;   // goal line to goal line plus both end zones
constexpr float HALFWIDTH = 26.65f * YARD;

// A small deterministic noise for texture pixels.
uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// A 64 x 64 turf texture: mown stripes of two greens with grain, and a white yard line along the
// left edge (u = 0), so the texture repeated every five yards draws the lines.
MkModelTexture turf(uint32_t palette) {
    MkModelTexture t{0, 64, 64, 8, 1, palette, std::vector<uint8_t>(64 * 64)};
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            uint32_t grain = hash(x * 131 + y * 7919) % 16;
            t.pixels[y * 64 + x] = x < 2 ? 255 : uint8_t((x < 32 ? 16 : 80) + grain * 3 + (y % 8 < 1 ? 1 : 0));
        }
    return t;
}

MkModelPalette turfpalette() {
    MkModelPalette p{0, std::vector<uint32_t>(256)};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t light = i < 80 ? 0 : 18;
        uint32_t k = i % 64;
        p.entries[i] = rgb(38 + light / 2 + k / 3, 104 + light + k / 2, 40 + light / 3 + k / 4);
    }
    p.entries[255] = rgb(240, 240, 236);
    return p;
}

}  // namespace

void MKMODEL_defaultboard(std::vector<uint8_t>* pixels, std::vector<uint32_t>* palette) {
    palette->assign(256, 0);
    // Navy ground, a gold band and a white stripe pattern.
    for (uint32_t i = 0; i < 256; ++i) palette->at(i) = rgb(i / 8, i / 8, 40 + i / 2);
    palette->at(1) = rgb(24, 36, 96);
    palette->at(2) = rgb(232, 186, 40);
    palette->at(3) = rgb(250, 250, 250);
    pixels->assign(128 * 80, 1);
    for (uint32_t y = 0; y < 80; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            uint8_t& p = pixels->at(y * 128 + x);
            if (y < 8 || y >= 72) p = 2;
            else if ((x / 8 + y / 8) % 4 == 0 && y > 20 && y < 60) p = 3;
        }
}

MkModel MKMODEL_fieldsurface() {
    MkModel m;
    m.version = 2;
    m.palettes.push_back(turfpalette());
    m.textures.push_back(turf(0));
    m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
    // A grid of 24 x 8 quads: the texture once per quad, five yards along x.
    const int nx = 24, ny = 8;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i)
            m.addvertex(-HALFLENGTH + 2 * HALFLENGTH * i / nx, -HALFWIDTH + 2 * HALFWIDTH * j / ny, 0);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            uint32_t a = uint32_t(j * (nx + 1) + i);
            m.addquad(0, a, a + 1, a + 1 + nx + 1, a + nx + 1);
        }
    return m;
}

MkModel MKMODEL_fieldlayer() {
    // The companion layer: the two end zones as a darker, keyed hatch.
    MkModel m;
    m.version = 2;
    MkModelPalette p{1, {rgb(0, 0, 0), rgb(20, 70, 30), rgb(230, 230, 230)}};
    m.palettes.push_back(p);
    MkModelTexture t{0, 32, 32, 8, 1, 0, std::vector<uint8_t>(32 * 32)};
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) t.pixels[y * 32 + x] = ((x + y) % 8 < 3) ? 1 : 0;
    m.textures.push_back(t);
    m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
    for (float side : {-1.0f, 1.0f}) {
        float x0 = side * 50 * YARD, x1 = side * HALFLENGTH;
        if (side < 0) std::swap(x0, x1);
        uint32_t a = m.addvertex(x0, -HALFWIDTH, 0.5f), b = m.addvertex(x1, -HALFWIDTH, 0.5f);
        uint32_t c = m.addvertex(x1, HALFWIDTH, 0.5f), d = m.addvertex(x0, HALFWIDTH, 0.5f);
        m.addquad(0, a, b, c, d, nullptr, 2, 10);
    }
    return m;
}

namespace {

// An axis-aligned box of one material, faces outward.
void box(MkModel& m, uint16_t material, float x0, float y0, float z0, float x1, float y1, float z1,
         const uint8_t colour[3] = nullptr) {
    uint32_t v[8];
    for (int i = 0; i < 8; ++i) v[i] = m.addvertex(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
    m.addquad(material, v[0], v[2], v[3], v[1], colour);   // bottom
    m.addquad(material, v[4], v[5], v[7], v[6], colour);   // top
    m.addquad(material, v[0], v[1], v[5], v[4], colour);   // y0 side
    m.addquad(material, v[2], v[6], v[7], v[3], colour);   // y1 side
    m.addquad(material, v[0], v[4], v[6], v[2], colour);   // x0 side
    m.addquad(material, v[1], v[3], v[7], v[5], colour);   // x1 side
}

}  // namespace

MkModel MKMODEL_goalpost() {
    // A gooseneck goalpost at x = 0: the base post, the neck back over the end line, the crossbar
    // 10 feet up and two uprights 18.5 feet apart (in world units: a foot is 25.6).
    MkModel m;
    m.version = 2;
    m.materials.push_back({0, 236, 200, 32, 0, 1.0f});
    const float foot = YARD / 3, r = 0.25f * foot;
    box(m, 0, -r, -r, 0, r, r, 10 * foot);
    box(m, 0, -r, -r, 10 * foot - r, 6 * foot, r, 10 * foot + r);
    box(m, 0, 6 * foot - r, -9.25f * foot, 10 * foot - r, 6 * foot + r, 9.25f * foot, 10 * foot + r);
    for (float side : {-1.0f, 1.0f})
        box(m, 0, 6 * foot - r, side * 9.25f * foot - r, 10 * foot, 6 * foot + r, side * 9.25f * foot + r, 40 * foot);
    m.joints = {0, 0, 0, 0, 0, 10 * foot, 0, 0, 0};
    return m;
}

MkModel MKMODEL_pylon() {
    MkModel m;
    m.version = 2;
    m.materials.push_back({0, 255, 110, 20, 0, 1.0f});
    const float inch = YARD / 36;
    box(m, 0, -2 * inch, -2 * inch, 0, 2 * inch, 2 * inch, 18 * inch);
    return m;
}

MkModel MKMODEL_ball() {
    // A prolate spheroid, 11 inches long and 6.7 across, brown with a white lace strip on top.
    MkModel m;
    m.version = 2;
    m.materials.push_back({0, 120, 64, 30, 0, 1.0f});
    m.materials.push_back({0, 240, 240, 240, 0, 1.0f});
    const float inch = YARD / 36, a = 5.5f * inch, b = 3.35f * inch;
    const int rings = 8, segments = 12;
    for (int i = 0; i <= rings; ++i) {
        float t = std::numbers::pi_v<float> * i / rings;
        for (int j = 0; j < segments; ++j) {
            float s = 2 * std::numbers::pi_v<float> * j / segments;
            m.addvertex(a * std::cos(t), b * std::sin(t) * std::cos(s), b * std::sin(t) * std::sin(s) + b);
        }
    }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            uint32_t p = uint32_t(i * segments + j), q = uint32_t(i * segments + (j + 1) % segments);
            uint16_t material = (j == 3 && i >= 2 && i < rings - 2) ? 1 : 0;
            m.addquad(material, p, p + segments, q + segments, q);   // counter-clockwise seen from outside
        }
    return m;
}

MkModel MKMODEL_stadium() {
    MkModel m;
    m.version = 3;
    // Palettes: 0 the stands' concrete and seats, 1 the sponsor board (256 entries, replaced by the
    // board bitmap), 2 the crowd.
    MkModelPalette concrete{0, std::vector<uint32_t>(256)};
    for (uint32_t i = 0; i < 256; ++i) concrete.entries[i] = rgb(120 + i / 4, 118 + i / 4, 112 + i / 4);
    m.palettes.push_back(concrete);
    MkModelPalette board{0, {}};
    std::vector<uint8_t> boardpixels;
    MKMODEL_defaultboard(&boardpixels, &board.entries);
    m.palettes.push_back(board);
    MkModelPalette crowd{0, std::vector<uint32_t>(256)};
    const uint32_t shirts[8] = {rgb(200, 40, 40), rgb(230, 230, 230), rgb(40, 60, 160), rgb(220, 190, 60),
                                rgb(60, 60, 60),  rgb(180, 90, 40),   rgb(90, 150, 200), rgb(150, 40, 120)};
    for (uint32_t i = 0; i < 256; ++i) crowd.entries[i] = i < 8 ? shirts[i] : rgb(70 + i / 8, 70 + i / 8, 76 + i / 8);
    m.palettes.push_back(crowd);

    MkModelTexture wall{0, 32, 32, 8, 1, 0, std::vector<uint8_t>(32 * 32)};
    for (uint32_t i = 0; i < 32 * 32; ++i) wall.pixels[i] = uint8_t(hash(i) % 64 + ((i / 32) % 16 == 0 ? 0 : 100));
    m.textures.push_back(wall);
    m.textures.push_back({0, 128, 80, 8, 1, 1, boardpixels});
    MkModelTexture seats{0, 64, 64, 8, 1, 2, std::vector<uint8_t>(64 * 64)};
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) seats.pixels[y * 64 + x] = y % 4 == 3 ? uint8_t(40 + x % 16) : uint8_t(hash(x * 64 + y) % 8);
    m.textures.push_back(seats);
    // Materials: 0 wall, 1 seats (crowd), 2 the sponsor board, 3 the roof rim, 4 the gangways, 5 the
    // apron (the last three untextured).
    m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
    m.materials.push_back({1, 255, 255, 255, 2, 1.0f});
    m.materials.push_back({1, 255, 255, 255, 1, 1.0f});
    m.materials.push_back({0, 150, 150, 160, 0, 1.0f});
    m.materials.push_back({0, 180, 178, 170, 0, 1.0f});   // 4: gangway concrete (untextured)
    m.materials.push_back({0, 44, 104, 48, 0, 1.0f});     // 5: the apron's turf (untextured)
    m.sponsor = true;
    m.sponsormaterial = 2;

    // A rounded-rectangle ring around the field, counter-clockwise seen from above.
    auto ring = [](float hx, float hy, float radius, int perside) {
        std::vector<std::pair<float, float>> points;
        const float corners[4][2] = {{hx, hy}, {-hx, hy}, {-hx, -hy}, {hx, -hy}};
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k <= perside; ++k) {
                float a = std::numbers::pi_v<float> / 2 * (c + float(k) / perside);
                points.push_back({corners[c][0] + radius * std::cos(a), corners[c][1] + radius * std::sin(a)});
            }
        }
        return points;
    };
    const float baseX = HALFLENGTH + 4 * YARD, baseY = HALFWIDTH + 4 * YARD;
    const int perside = 3;
    // The wall ring: facing the field, 1.5 yards high, with the board band on its face.
    const float round = 10 * YARD;
    auto inner = ring(baseX - round, baseY - round, round, perside);
    size_t n = inner.size();
    auto wallring = [&](float inset, float z0, float z1, uint16_t material, uint16_t decal) {
        for (size_t i = 0; i < n; ++i) {
            auto [x0, y0] = inner[i];
            auto [x1, y1] = inner[(i + 1) % n];
            float d0 = std::hypot(x0, y0), d1 = std::hypot(x1, y1);
            float s0 = (d0 - inset) / d0, s1 = (d1 - inset) / d1;
            uint32_t a = m.addvertex(x0 * s0, y0 * s0, z0), b = m.addvertex(x1 * s1, y1 * s1, z0);
            uint32_t c = m.addvertex(x1 * s1, y1 * s1, z1), d = m.addvertex(x0 * s0, y0 * s0, z1);
            // Seen from the field (inside the ring) the corners run b, a, d, c; a board every 8 yards,
            // the wall's texture every 4.
            float length = std::hypot(x1 - x0, y1 - y0) / YARD;
            float repeat = std::max(1.0f, std::round(length / (material == 2 ? 8.0f : 4.0f)));
            size_t first = m.faces.size();
            m.addquad(material, b, a, d, c, nullptr, repeat, 1.0f);
            for (size_t f = first; f < m.faces.size(); ++f) m.faces[f].decal = decal;
        }
    };
    // The apron: the ground between the field's edges and the wall, in four strips facing up.
    const float strips[4][4] = {{-baseX, -baseY, baseX, -HALFWIDTH}, {-baseX, HALFWIDTH, baseX, baseY},
                                {-baseX, -HALFWIDTH, -HALFLENGTH, HALFWIDTH}, {HALFLENGTH, -HALFWIDTH, baseX, HALFWIDTH}};
    for (const auto& r : strips) {
        uint32_t a = m.addvertex(r[0], r[1], 0), b = m.addvertex(r[2], r[1], 0);
        uint32_t c = m.addvertex(r[2], r[3], 0), d = m.addvertex(r[0], r[3], 0);
        m.addquad(5, a, b, c, d);
    }
    wallring(0.0f, 0.0f, 1.5f * YARD, 0, 0);
    wallring(0.0f, 0.25f * YARD, 1.25f * YARD, 2, 0);   // the board band, on the wall's face
    // Three tiers of stands rising away from the field, each a ring of stepped rows with the crowd's
    // seats; the vertex colours darken towards the back rows (shade under the upper tiers).
    float z = 1.5f * YARD, out = 0;
    for (int tier = 0; tier < 3; ++tier) {
        const int rows = 4;
        for (int row = 0; row < rows; ++row) {
            float d0 = out, d1 = out + 2.0f * YARD, z1 = z + 1.2f * YARD;
            uint8_t shade = uint8_t(200 - 30 * tier - 10 * row);
            const uint8_t colour[3] = {shade, shade, uint8_t(shade + 10)};
            for (size_t i = 0; i < n; ++i) {
                auto [x0, y0] = inner[i];
                auto [x1, y1] = inner[(i + 1) % n];
                float l0 = std::hypot(x0, y0), l1 = std::hypot(x1, y1);
                auto at = [&](float x, float y, float l, float d, float h) { return m.addvertex(x * (l + d) / l, y * (l + d) / l, h); };
                // The riser (facing the field) and the tread (facing up).
                uint32_t a = at(x0, y0, l0, d0, z), b = at(x1, y1, l1, d0, z);
                uint32_t c = at(x1, y1, l1, d0, z1), d = at(x0, y0, l0, d0, z1);
                // The seats texture every 2 yards along the row, the concrete every 4.
                float length = std::hypot(x1 - x0, y1 - y0) / YARD * (l0 + d0) / l0;
                m.addquad(1, b, a, d, c, colour, std::max(1.0f, std::round(length / 2)), 1.0f);
                uint32_t e = at(x0, y0, l0, d1, z1), f = at(x1, y1, l1, d1, z1);
                m.addquad(0, c, d, e, f, colour, std::max(1.0f, std::round(length / 4)), 1.0f);
            }
            out += 2.0f * YARD;
            z += 1.2f * YARD;
        }
        // The gangway behind the tier: a low concrete parapet block (its front facing the field, its
        // top facing up), then the walkway.
        for (size_t i = 0; i < n; ++i) {
            auto [x0, y0] = inner[i];
            auto [x1, y1] = inner[(i + 1) % n];
            float l0 = std::hypot(x0, y0), l1 = std::hypot(x1, y1);
            auto at = [&](float x, float y, float l, float d, float h) { return m.addvertex(x * (l + d) / l, y * (l + d) / l, h); };
            float top = z + 0.4f * YARD, back = out + 0.8f * YARD;
            uint32_t a = at(x0, y0, l0, out, z), b = at(x1, y1, l1, out, z);
            uint32_t c = at(x1, y1, l1, out, top), d = at(x0, y0, l0, out, top);
            m.addquad(4, b, a, d, c);
            uint32_t e = at(x0, y0, l0, back, top), f = at(x1, y1, l1, back, top);
            m.addquad(4, c, d, e, f);
            uint32_t g = at(x0, y0, l0, back, z), h = at(x1, y1, l1, back, z);
            uint32_t k = at(x0, y0, l0, out + 1.0f * YARD, z), l = at(x1, y1, l1, out + 1.0f * YARD, z);
            m.addquad(4, h, g, k, l);
        }
        out += 1.0f * YARD;
    }
    // The roof rim: an overhang over the back of the top tier, its underside facing down.
    for (size_t i = 0; i < n; ++i) {
        auto [x0, y0] = inner[i];
        auto [x1, y1] = inner[(i + 1) % n];
        float l0 = std::hypot(x0, y0), l1 = std::hypot(x1, y1);
        float dn = out - 8 * YARD, df = out;
        uint32_t a = m.addvertex(x0 * (l0 + dn) / l0, y0 * (l0 + dn) / l0, z + 3 * YARD);
        uint32_t b = m.addvertex(x1 * (l1 + dn) / l1, y1 * (l1 + dn) / l1, z + 3 * YARD);
        uint32_t c = m.addvertex(x1 * (l1 + df) / l1, y1 * (l1 + df) / l1, z + 3 * YARD);
        uint32_t d = m.addvertex(x0 * (l0 + df) / l0, y0 * (l0 + df) / l0, z + 3 * YARD);
        m.addquad(3, a, b, c, d);   // counter-clockwise from below
    }
    // Joints 0-8: the four corner light towers (top, base), the two goal-line centres, the camera
    // platform, the scoreboard and the tunnel; each two points and three spare floats.
    const float tower = z + 8 * YARD;
    const float joints[9][6] = {
        {baseX + out, baseY + out, tower, baseX + out, baseY + out, 0},
        {-baseX - out, baseY + out, tower, -baseX - out, baseY + out, 0},
        {-baseX - out, -baseY - out, tower, -baseX - out, -baseY - out, 0},
        {baseX + out, -baseY - out, tower, baseX + out, -baseY - out, 0},
        {50 * YARD, 0, 0, 50 * YARD, 0, 10 * YARD / 3},
        {-50 * YARD, 0, 0, -50 * YARD, 0, 10 * YARD / 3},
        {0, -baseY - out / 2, z / 2, 0, -baseY, 0},
        {baseX + out, 0, z + 4 * YARD, baseX + out, 0, z},
        {0, baseY, 0, 0, baseY + 3 * YARD, 0},
    };
    for (const auto& j : joints) {
        m.joints.insert(m.joints.end(), j, j + 6);
        m.joints.insert(m.joints.end(), {0, 0, 0});
    }
    // One repaintable part: the board's centre 32 x 16 texels.
    m.parts.push_back({32, 48, 2, 31, 16});
    return m;
}

MkModel MKMODEL_small() {
    MkModel m;
    m.version = 1;
    m.palettes.push_back({1, {rgb(255, 0, 255), rgb(200, 30, 30), rgb(30, 30, 200)}});
    MkModelTexture t{0, 8, 8, 8, 1, 0, std::vector<uint8_t>(64)};
    for (uint32_t i = 0; i < 64; ++i) t.pixels[i] = uint8_t(i % 8 < 2 ? 0 : 1 + (i / 8) % 2);
    m.textures.push_back(t);
    m.materials.push_back({1, 255, 255, 255, 0, 1.0f});
    m.materials.push_back({0, 40, 200, 40, 0, 1.0f});
    uint32_t a = m.addvertex(-10, -10, 0), b = m.addvertex(10, -10, 0), c = m.addvertex(10, 10, 0),
             d = m.addvertex(-10, 10, 0), e = m.addvertex(0, 0, 20);
    m.addface(1, a, b, e);
    m.addquad(0, a, b, c, d);
    m.joints = {0, 0, 0, 0, 0, 20};
    return m;
}

std::vector<uint8_t> MKMODEL_bmp8(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels,
                                  const std::vector<uint32_t>& palette) {
    Out o;
    uint32_t stride = (width + 3) & ~3u, colours = uint32_t(std::min<size_t>(palette.size(), 256));
    uint32_t offset = 54 + 4 * colours;
    o.u8('B');
    o.u8('M');
    o.u32(offset + stride * height);
    o.u32(0);
    o.u32(offset);
    o.u32(40);
    o.u32(width);
    o.u32(height);
    o.u16(1);
    o.u16(8);
    o.u32(0);
    o.u32(stride * height);
    o.u32(2835);
    o.u32(2835);
    o.u32(colours);
    o.u32(0);
    for (uint32_t i = 0; i < colours; ++i) {   // blue, green, red, 0
        o.u8(uint8_t(palette[i] >> 16));
        o.u8(uint8_t(palette[i] >> 8));
        o.u8(uint8_t(palette[i]));
        o.u8(0);
    }
    for (uint32_t row = height; row-- > 0;) {
        for (uint32_t x = 0; x < width; ++x) o.u8(pixels[size_t(row) * width + x]);
        o.zeros(stride - width);
    }
    return o.bytes;
}
