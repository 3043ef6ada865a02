// Procedural athletes and officials. Meshes are lofted rings along the bones of the rest skeleton
// (arms hanging, every joint angle 0), stored per joint in the joint's own frame so the skinning puts
// them in place; ring ends at a joint bend half way with it. Images are 8-bit pictures over the team
// palettes' index ranges, so one image serves every team; helmets, jerseys, forearms and socks come
// per team from "igt.dat".
#include "playerartwriter.h"

#include "mkdata.h"
#include "engine/skeleton.h"
#include "league/gameteams.h"
#include "scene/teamtextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <string>

namespace {

constexpr double PI = std::numbers::pi;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putf(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(out, v);
}
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// ---- meshes ----

// Texture slots of the figures.
constexpr int S_HELMET = 0, S_FOREARM = 1, S_FACE = 2, S_PANTS = 3, S_SOCKS = 4, S_DETAIL = 5, S_JERSEY = 6, S_SLEEVE = 7;
// Officials: shirt (own texture), knickers, face, cap, socks and shoes, arms.
constexpr int O_SHIRT = 0, O_PANTS = 1, O_FACE = 2, O_CAP = 3, O_SOCKS = 4, O_ARM = 5;
// Which variant a triangle belongs to: always shown, with the helmet on, bare-headed.
enum Show : int { SHOW_ALWAYS, SHOW_HELMET, SHOW_BARE };

struct Vertex {
    float p[3], n[3];
    uint16_t weight;
};
struct Tri {
    int joint[3];
    uint32_t local[3];
    float uv[3][2];
    int slot;
    int show;
    bool shadow;
};

struct MeshMaker {
    std::vector<Vertex> perjoint[SKEL_JOINTS];
    std::vector<Tri> tris;
    std::vector<Tri> shadowcaps;   // the shadow's alone: closes the open ends of tubes
    uint32_t add(int joint, const double p[3], const double n[3], uint16_t weight) {
        double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (len <= 0) len = 1;
        Vertex v{{float(p[0] * 16), float(p[1] * 16), float(p[2] * 16)}, {float(n[0] / len), float(n[1] / len), float(n[2] / len)}, weight};
        perjoint[joint].push_back(v);
        return uint32_t(perjoint[joint].size() - 1);
    }
};

// A ring section of a loft: centre in the joint's frame (inches), radii across x and z (or x and y
// for a loft along z), texture v, and the bend weight of its vertices.
struct Ring {
    double c[3];
    double rx, rz;
    double v;
    uint16_t weight = MESH_FULLBEND;
};

// A closed tube through rings (along y, or along z when alongz), with optional end caps. Texture u
// runs round the tube from u0 to u1; a front-mirrored tube maps the front half onto the back half's
// u range too (jerseys: the number shows on the chest and the back).
void loft(MeshMaker& m, int joint, const std::vector<Ring>& rings, int sides, int slot, bool alongz, bool capstart,
          bool capend, int show = SHOW_ALWAYS, bool mirrored = false, double u0 = 0, double u1 = 1, bool shadow = true) {
    std::vector<std::vector<uint32_t>> idx(rings.size());
    for (size_t r = 0; r < rings.size(); ++r) {
        const Ring& ring = rings[r];
        for (int k = 0; k <= sides; ++k) {
            // Angle 0 at the back (-z), going round by the figure's left.
            const double a = 2 * PI * k / sides;
            const double s = std::sin(a), c = -std::cos(a);
            double p[3], n[3];
            if (!alongz) {
                p[0] = ring.c[0] + ring.rx * s; p[1] = ring.c[1]; p[2] = ring.c[2] + ring.rz * c;
                n[0] = s / ring.rx; n[1] = 0; n[2] = c / ring.rz;
            } else {
                p[0] = ring.c[0] + ring.rx * s; p[1] = ring.c[1] - ring.rz * c; p[2] = ring.c[2];
                n[0] = s / ring.rx; n[1] = -c / ring.rz; n[2] = 0;
            }
            idx[r].push_back(m.add(joint, p, n, ring.weight));
        }
    }
    // u of corner k of quad q. Plain: once round. Mirrored (jerseys): the image spans the back and
    // again the front, each read the right way round from outside (the back centre at u 0.5).
    auto ucoord = [&](int k, int q) {
        double t = double(k) / sides;
        if (mirrored) {
            const double mid = (q + 0.5) / sides;
            t = mid > 0.25 && mid < 0.75 ? 1.5 - 2 * t : mid <= 0.25 ? 0.5 - 2 * t : 2.5 - 2 * t;
        }
        return u0 + (u1 - u0) * t;
    };
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        for (int k = 0; k < sides; ++k) {
            const uint32_t a = idx[r][k], b = idx[r][k + 1], c = idx[r + 1][k + 1], d = idx[r + 1][k];
            const float va = float(rings[r].v), vb = float(rings[r + 1].v);
            const float ua = float(ucoord(k, k)), ub = float(ucoord(k + 1, k));
            // Counter-clockwise seen from outside, with y up: the lower ring first.
            const bool up = alongz ? rings[r + 1].c[2] > rings[r].c[2] : rings[r + 1].c[1] > rings[r].c[1];
            Tri t1{{joint, joint, joint}, {a, c, b}, {{ua, va}, {ub, vb}, {ub, va}}, slot, show, shadow};
            Tri t2{{joint, joint, joint}, {a, d, c}, {{ua, va}, {ua, vb}, {ub, vb}}, slot, show, shadow};
            if (!up) {
                std::swap(t1.local[1], t1.local[2]);
                std::swap(t1.uv[1], t1.uv[2]);
                std::swap(t2.local[1], t2.local[2]);
                std::swap(t2.uv[1], t2.uv[2]);
            }
            m.tris.push_back(t1);
            m.tris.push_back(t2);
        }
    auto cap = [&](size_t r, bool top) {
        const Ring& ring = rings[r];
        double n[3] = {0, 0, 0};
        if (alongz) n[2] = top ? 1 : -1; else n[1] = top ? 1 : -1;
        const uint32_t centre = m.add(joint, ring.c, n, ring.weight);
        for (int k = 0; k < sides; ++k) {
            Tri t{{joint, joint, joint}, {centre, idx[r][k], idx[r][k + 1]},
                  {{float(u0 + (u1 - u0) * 0.5), float(ring.v)}, {float(ucoord(k, k)), float(ring.v)}, {float(ucoord(k + 1, k)), float(ring.v)}},
                  slot, show, shadow};
            if (top) { std::swap(t.local[1], t.local[2]); std::swap(t.uv[1], t.uv[2]); }
            m.tris.push_back(t);
        }
    };
    // An open end of the shadow's closed off by a fan over its ring: the game draws only the faces of
    // the flattened body turned to the light, which cover all of a closed body's shadow.
    auto shadowcap = [&](size_t r, bool top) {
        for (int k = 1; k + 1 < sides; ++k) {
            Tri t{{joint, joint, joint}, {idx[r][0], idx[r][k], idx[r][k + 1]}, {{0, 0}, {0, 0}, {0, 0}}, slot, show, true};
            if (top) std::swap(t.local[1], t.local[2]);
            m.shadowcaps.push_back(t);
        }
    };
    const bool rising = alongz ? rings.back().c[2] > rings.front().c[2] : rings.back().c[1] > rings.front().c[1];
    if (capstart) cap(0, !rising);
    else if (shadow) shadowcap(0, !rising);
    if (capend) cap(rings.size() - 1, rising);
    else if (shadow) shadowcap(rings.size() - 1, rising);
}

// A sphere-like shell of `stacks` rings between two latitudes (degrees, -90 the bottom), centred in
// the joint's frame.
void shell(MeshMaker& m, int joint, const double centre[3], double rx, double ry, double rz, double lat0, double lat1, int stacks,
           int sides, int slot, int show, bool capend) {
    std::vector<Ring> rings;
    for (int i = 0; i <= stacks; ++i) {
        const double lat = (lat0 + (lat1 - lat0) * i / stacks) * PI / 180.0;
        const double r = std::max(0.05, std::cos(lat));
        rings.push_back(Ring{{centre[0], centre[1] + ry * std::sin(lat), centre[2]}, rx * r, rz * r, double(i) / stacks});
    }
    loft(m, joint, rings, sides, slot, false, false, capend, show);
}

// A box between two corners in the joint's frame (texture over the whole image).
void box(MeshMaker& m, int joint, const double lo[3], const double hi[3], int slot, int show, bool shadow) {
    const double c[8][3] = {{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]}, {lo[0], hi[1], lo[2]},
                            {lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]}, {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3}, {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
    const double normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        uint32_t id[4];
        for (int k = 0; k < 4; ++k) id[k] = m.add(joint, c[faces[f][k]], normals[f], MESH_FULLBEND);
        const float uv[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        m.tris.push_back(Tri{{joint, joint, joint}, {id[0], id[2], id[1]}, {{uv[0][0], uv[0][1]}, {uv[2][0], uv[2][1]}, {uv[1][0], uv[1][1]}}, slot, show, shadow});
        m.tris.push_back(Tri{{joint, joint, joint}, {id[0], id[3], id[2]}, {{uv[0][0], uv[0][1]}, {uv[3][0], uv[3][1]}, {uv[2][0], uv[2][1]}}, slot, show, shadow});
    }
}

// Sides of a ring and whether the small details (facemask, face, hands) are made, by level.
constexpr int SIDES[6] = {3, 3, 4, 5, 7, 10};

void makebody(MeshMaker& m, int build, int level) {
    const bool official = build == 3;
    const int n = SIDES[level];
    const bool fine = level >= 3, detail = level >= 4;
    const double wide = build == 0 ? 0.9 : build == 2 ? 1.22 : official ? 0.95 : 1.0;   // torso width
    const double limb = build == 0 ? 0.9 : build == 2 ? 1.2 : 1.0;
    const double belly = build == 2 ? 1.35 : 1.0;
    const uint16_t half = MESH_FULLBEND / 2;
    // A loft's rings: all of them, or its end rings alone. The torso keeps all from level 3 (the
    // shoulder pads' shape shows there), the limbs from level 4.
    auto rings = [](bool every, std::vector<Ring> all) {
        if (every || all.size() <= 2) return all;
        return std::vector<Ring>{all.front(), all.back()};
    };
    // Legs: thighs in the pants, shins in socks, shoes.
    for (int side = 0; side < 2; ++side) {
        const int hip = side ? JOINT_RHIP : JOINT_LHIP, knee = hip + 1, ankle = hip + 2;
        const int pants = official ? O_PANTS : S_PANTS, socks = official ? O_SOCKS : S_SOCKS;
        loft(m, hip, rings(detail, {{{0, 1, 0}, 4.6 * limb, 4.8 * limb, 1, half}, {{0, -8, 0.2}, 4.0 * limb, 4.0 * limb, 0.55},
                            {{0, -17, 0.5}, 3.0 * limb, 3.2 * limb, 0.05}}), n, pants, false, false, false);
        loft(m, knee, rings(detail, {{{0, 0, 0}, 3.0 * limb, 3.2 * limb, 1, half}, {{0, -4, -0.3}, 2.8 * limb, 3.0 * limb, 0.75},
                             {{0, -10, -0.5}, 2.5 * limb, 2.7 * limb, 0.4}, {{0, -15.5, -0.5}, 1.8 * limb, 2.0 * limb, 0.15}}),
             n, socks, false, false, false);
        loft(m, ankle, {{{0, -0.5, -2.5}, 2.0, 1.8, 0.02}, {{0, -1.0, 1.0}, 2.1, 2.2, 0.05}, {{0, -2.0, 5.5}, 1.9, 1.2, 0.08}},
             std::max(4, n), socks, true, true, true, SHOW_ALWAYS, false, 0, 1);
    }
    // Hips and torso: the jersey runs from the belt to the pads with v rising to the collar.
    const int jersey = official ? O_SHIRT : S_JERSEY;
    loft(m, JOINT_PELVIS, rings(fine, {{{0, -5, 0}, 7.2 * wide, 5.0 * wide, 0.0}, {{0, 0, 0}, 7.6 * wide, 5.4 * wide * belly, 0.5},
                                 {{0, 4, 0}, 7.4 * wide, 5.6 * wide * belly, 1.0}}),
         n + 1, official ? O_PANTS : S_PANTS, false, true, false);
    loft(m, JOINT_LOWERSPINE, rings(fine, {{{0, 0, 0}, 7.3 * wide, 5.6 * wide * belly, 0.0}, {{0, 6, 0}, 7.6 * wide, 5.8 * wide * belly, 0.3}}),
         n + 1, jersey, false, false, false, SHOW_ALWAYS, true, 0.25, 0.75);
    loft(m, JOINT_UPPERSPINE, rings(fine, {{{0, 0, 0}, 7.6 * wide, 5.8 * wide * belly, 0.3}, {{0, 6, 0}, 8.2 * wide, 6.0 * wide, 0.62}}),
         n + 1, jersey, false, false, false, SHOW_ALWAYS, true, 0.25, 0.75);
    if (official)
        loft(m, JOINT_CHEST, rings(fine, {{{0, 0, 0}, 8.2 * wide, 6.0 * wide, 0.62}, {{0, 5, 0}, 8.6 * wide, 5.4 * wide, 0.92},
                                    {{0, 7.5, 0}, 4.0, 3.2, 1.0}}),
             n + 1, jersey, false, false, true, SHOW_ALWAYS, true, 0.25, 0.75);
    else
        // Shoulder pads: wide over the shoulders, flat on top.
        loft(m, JOINT_CHEST, rings(fine, {{{0, 0, 0}, 8.4 * wide, 6.2 * wide, 0.62}, {{0, 4.5, 0}, 11.8 * wide, 7.4 * wide, 0.9},
                                    {{0, 7.0, 0}, 11.0 * wide, 6.6 * wide, 0.97}, {{0, 8.2, 0}, 5.0 * wide, 4.0, 1.0}}),
             n + 1, jersey, false, false, true, SHOW_ALWAYS, true, 0.25, 0.75);
    // Neck and head.
    const double neck = build == 2 ? 3.6 : build == 0 ? 2.6 : 3.0;
    loft(m, JOINT_NECK, rings(fine, {{{0, -1, 0}, neck, neck, 0}, {{0, 4.5, 0.3}, neck * 0.9, neck * 0.9, 1}}), std::max(3, n - 2),
         S_FACE, false, false, false);
    const double head[3] = {0, 3.2, 0.6};
    if (official) {
        shell(m, JOINT_HEAD, head, 3.6, 4.6, 4.0, -70, 60, fine ? 5 : 2, n, O_FACE, SHOW_ALWAYS, false);
        const double cap[3] = {0, 4.2, 0.3};
        shell(m, JOINT_HEAD, cap, 3.9, 3.8, 4.3, 5, 90, fine ? 3 : 1, n, O_CAP, SHOW_ALWAYS, true);
        const double lo[3] = {-3.2, 4.6, 2.5}, hi[3] = {3.2, 5.0, 6.8};
        box(m, JOINT_HEAD, lo, hi, O_CAP, SHOW_ALWAYS, false);
    } else {
        // The helmet shell with the face opening, the facemask bars; bare-headed: the head alone.
        const double shellcentre[3] = {0, 4.0, 0.2};
        shell(m, JOINT_HEAD, shellcentre, 5.0, 5.4, 5.9, -40, 90, fine ? 6 : 3, n + 2, S_HELMET, SHOW_HELMET, false);
        if (detail) {
            for (int bar = 0; bar < 3; ++bar) {
                const double lo[3] = {-3.6, 0.4 + 1.5 * bar, 5.4}, hi[3] = {3.6, 0.9 + 1.5 * bar, 6.2};
                box(m, JOINT_HEAD, lo, hi, S_DETAIL, SHOW_HELMET, false);
            }
            const double face[3] = {0, 2.8, 1.6};
            shell(m, JOINT_HEAD, face, 3.3, 3.8, 3.6, -60, 50, 3, n, S_FACE, SHOW_HELMET, false);
        }
        shell(m, JOINT_HEAD, head, 3.7, 4.8, 4.2, -70, 90, fine ? 5 : 2, n, S_FACE, SHOW_BARE, false);
    }
    // Arms: sleeves over the upper arms, bare forearms, gloves.
    for (int side = 0; side < 2; ++side) {
        const int upper = side ? JOINT_LUPPERARM : JOINT_RUPPERARM, fore = upper + 1, hand = upper + 2;
        loft(m, upper, rings(detail, {{{0, 1.5, 0}, 3.2 * limb, 3.2 * limb, 1, half}, {{0, -5, 0}, 2.9 * limb, 2.9 * limb, 0.5},
                              {{0, -11.5, 0}, 2.2 * limb, 2.2 * limb, 0.0}}),
             n, official ? O_SHIRT : S_SLEEVE, false, false, false, SHOW_ALWAYS, false, 0, official ? 0.2 : 1);
        loft(m, fore, rings(detail, {{{0, 0, 0}, 2.2 * limb, 2.2 * limb, 1, half}, {{0, -6, 0.2}, 1.9 * limb, 1.9 * limb, 0.5},
                             {{0, -11, 0}, 1.5 * limb, 1.4 * limb, 0}}),
             n, official ? O_ARM : S_FOREARM, false, false, false);
        if (detail || level >= 2) {
            const double lo[3] = {-0.9 * limb, -4.2, -1.5}, hi[3] = {0.9 * limb, 0.3, 1.8};
            box(m, hand, lo, hi, official ? O_ARM : S_DETAIL, SHOW_ALWAYS, false);
        }
    }
}

// The entry: vertices grouped by joint (ends of a bone bending half way first), one render group per
// slot and variant, the first part-variant record hiding the helmet (mask A) or the bare head (B).
std::vector<uint8_t> meshentry(const MeshMaker& m, bool variants) {
    // Vertex order and the commands.
    std::vector<Vertex> vertices;
    std::vector<SkinCommand> commands;
    std::map<std::pair<int, uint32_t>, uint32_t> global;
    for (int j = 0; j < int(SKEL_JOINTS); ++j) {
        if (m.perjoint[j].empty()) continue;
        commands.push_back({SKIN_SELECT, uint8_t(j), 0});
        for (uint16_t w : {uint16_t(MESH_FULLBEND / 2), uint16_t(MESH_FULLBEND)}) {
            std::vector<uint32_t> members;
            for (uint32_t i = 0; i < m.perjoint[j].size(); ++i)
                if (m.perjoint[j][i].weight == w) members.push_back(i);
            if (members.empty()) continue;
            commands.push_back({SKIN_BEND, 0, w});
            const uint32_t start = uint32_t(vertices.size());
            for (uint32_t i : members) {
                global[{j, i}] = uint32_t(vertices.size());
                vertices.push_back(m.perjoint[j][i]);
            }
            for (uint32_t at = 0; at < members.size(); at += 255)
                commands.push_back({SKIN_TRANSFORM, uint8_t(std::min<size_t>(255, members.size() - at)), uint16_t(start + at)});
        }
    }
    commands.push_back({SKIN_END, 0, 0});
    // Triangles sorted by (variant, slot).
    std::vector<Tri> tris = m.tris;
    std::stable_sort(tris.begin(), tris.end(), [](const Tri& a, const Tri& b) {
        return std::make_pair(a.show, a.slot) < std::make_pair(b.show, b.slot);
    });
    struct Group { int32_t slot; uint32_t first, count; int show; };
    std::vector<Group> groups;
    for (uint32_t t = 0; t < tris.size(); ++t) {
        if (groups.empty() || groups.back().slot != tris[t].slot || groups.back().show != tris[t].show)
            groups.push_back({tris[t].slot, t, 0, tris[t].show});
        groups.back().count++;
    }
    uint64_t maskA = 0, maskB = 0;
    for (size_t g = 0; g < groups.size() && g < 64; ++g) {
        if (groups[g].show == SHOW_HELMET) maskA |= uint64_t{1} << g;
        if (groups[g].show == SHOW_BARE) maskB |= uint64_t{1} << g;
    }

    std::vector<uint8_t> out(MESH_HEADER, 0);
    set32(out, MESH_VERTEXCOUNT, uint32_t(vertices.size()));
    set32(out, MESH_POSITIONS, uint32_t(out.size()));
    for (const Vertex& v : vertices) for (float f : v.p) putf(out, f);
    set32(out, MESH_NORMALS, uint32_t(out.size()));
    for (const Vertex& v : vertices) for (float f : v.n) putf(out, f);
    set32(out, MESH_GROUPCOUNT, uint32_t(groups.size()));
    set32(out, MESH_GROUPS, uint32_t(out.size()));
    for (const Group& g : groups) {
        put32(out, uint32_t(g.slot));
        put32(out, 0);
        put32(out, g.first);
        put32(out, g.count);
        put32(out, 0);
        put32(out, 0);
    }
    set32(out, MESH_TRICOUNT, uint32_t(tris.size()));
    set32(out, MESH_TRIS, uint32_t(out.size()));
    for (const Tri& t : tris) {
        for (int k = 0; k < 3; ++k) put32(out, global.at({t.joint[k], t.local[k]}));
        for (int k = 0; k < 3; ++k) { putf(out, t.uv[k][0]); putf(out, t.uv[k][1]); }
    }
    uint32_t shadows = 0;
    set32(out, MESH_SHADOWS, uint32_t(out.size()));
    auto putshadows = [&](const std::vector<Tri>& list) {
        for (const Tri& t : list) {
            if (!t.shadow || t.show == SHOW_BARE) continue;
            for (int k = 0; k < 3; ++k) put32(out, global.at({t.joint[k], t.local[k]}));
            ++shadows;
        }
    };
    putshadows(tris);
    putshadows(m.shadowcaps);
    set32(out, MESH_SHADOWCOUNT, shadows);
    set32(out, MESH_COMMANDS, uint32_t(out.size()));
    for (const SkinCommand& c : commands) {
        out.push_back(c.code);
        out.push_back(c.count);
        put16(out, c.value);
    }
    set32(out, MESH_VARIANTCOUNT, variants ? 1 : 0);
    set32(out, MESH_VARIANTS, uint32_t(out.size()));
    if (variants) {
        put32(out, uint32_t(maskA)); put32(out, uint32_t(maskA >> 32));
        put32(out, uint32_t(maskB)); put32(out, uint32_t(maskB >> 32));
    }
    set32(out, MESH_RESTANGLES, uint32_t(out.size()));
    for (uint32_t j = 0; j < SKEL_JOINTS; ++j) for (int k = 0; k < 4; ++k) put16(out, 0);
    set32(out, MESH_JOINTCOUNT, SKEL_JOINTS);
    return out;
}

// ---- colours and palettes ----

struct Rgb { double r, g, b; };
uint16_t col15(const Rgb& c) {
    auto q = [](double v) { return uint16_t(std::clamp(int(std::lround(v / 255.0 * 31.0)), 0, 31)); };
    return uint16_t(q(c.r) << 10 | q(c.g) << 5 | q(c.b));
}
Rgb shade(const Rgb& c, int s) {   // s 0 (in shadow) .. 7 (lit)
    const double k = 0.5 + 0.5 * s / 7.0;
    return {c.r * k, c.g * k, c.b * k};
}
Rgb fromword(uint32_t w) { return {double(w >> 16 & 0xFF), double(w >> 8 & 0xFF), double(w & 0xFF)}; }

// Palette index ranges of the art (8 shades each unless said).
enum : uint32_t {
    P_HELMET = ARTRAMP_HELMET, P_PANTS = ARTRAMP_PANTS, P_TRIM = ARTRAMP_TRIM, P_MASK = ARTRAMP_MASK, P_SHOE = ARTRAMP_SHOE,
    P_WHITE = ARTRAMP_WHITE /* 7 */, P_SOCK = ARTRAMP_SOCK, P_LOGO = ARTRAMP_LOGO, P_GLOVE = ARTRAMP_GLOVE,
    P_SLEEVE = ARTRAMP_SLEEVE, P_CUSTOMHELMET = P_WHITE,
};

const Rgb SKINTONES[3] = {{224, 172, 128}, {150, 100, 64}, {92, 58, 38}};   // tone 0, 1, 2

struct TeamLook {
    Rgb jersey, number, edge, helmet, pants, trim, sock, logo;
};

// The colours of art index a: the team's own colour and a second one from a short list.
TeamLook teamlook(uint32_t a, uint32_t uniform) {
    static const Rgb SECOND[8] = {{250, 250, 250}, {230, 180, 40}, {190, 190, 200}, {20, 20, 24},
                                  {235, 110, 30}, {30, 40, 110}, {170, 20, 30}, {40, 110, 60}};
    Rgb main = fromword(TEAM_colour(uint16_t(a)));
    // Deepen light team colours so the home jersey reads dark against the white away one.
    const double light = 0.3 * main.r + 0.59 * main.g + 0.11 * main.b;
    if (light > 150) main = {main.r * 0.6, main.g * 0.6, main.b * 0.6};
    Rgb second = SECOND[a % 8];
    const double secondlight = 0.3 * second.r + 0.59 * second.g + 0.11 * second.b;
    if (std::abs(secondlight - light) < 40) second = a % 2 ? Rgb{250, 250, 250} : Rgb{25, 25, 30};
    const Rgb white{245, 245, 240};
    TeamLook t;
    t.helmet = a % 3 == 1 ? second : main;
    t.logo = a % 3 == 1 ? main : second;
    t.trim = second;
    t.pants = a % 3 == 0 ? white : a % 3 == 1 ? Rgb{200, 170, 90} : Rgb{175, 175, 185};
    if (uniform == 0) {
        t.jersey = main;
        t.number = secondlight > 120 || second.r + second.g + second.b < 100 ? white : second;
        t.edge = second;
        t.sock = main;
    } else {
        t.jersey = white;
        t.number = main;
        t.edge = second;
        t.sock = white;
        t.pants = a % 3 == 0 ? main : t.pants;
    }
    return t;
}

void ramp(std::array<uint16_t, 256>& pal, uint32_t first, const Rgb& c, int count = 8) {
    for (int s = 0; s < count; ++s) pal[first + s] = col15(shade(c, s * 7 / std::max(1, count - 1)));
}

std::array<uint16_t, 256> teampalette(const TeamLook& t, double darker) {
    std::array<uint16_t, 256> pal{};
    auto d = [&](Rgb c) { return Rgb{c.r * darker, c.g * darker, c.b * darker}; };
    for (int s = 0; s < 8; ++s) {
        pal[PAL_NUMBERFILL + s] = col15(shade(d(t.number), s));
        pal[PAL_NUMBEREDGE + s] = col15(shade(d(t.edge), s));
        pal[PAL_JERSEY + 2 * s] = col15(shade(d(t.jersey), s));
        pal[PAL_JERSEY + 2 * s + 1] = col15(shade(d(Rgb{t.jersey.r * 0.94, t.jersey.g * 0.94, t.jersey.b * 0.94}), s));
    }
    ramp(pal, P_HELMET, d(t.helmet));
    ramp(pal, P_PANTS, d(t.pants));
    ramp(pal, P_TRIM, d(t.trim));
    ramp(pal, P_MASK, d(Rgb{150, 150, 155}));
    ramp(pal, P_SHOE, d(Rgb{28, 28, 30}));
    ramp(pal, P_WHITE, d(Rgb{245, 245, 240}), 7);
    ramp(pal, P_SOCK, d(t.sock));
    ramp(pal, P_LOGO, d(t.logo));
    ramp(pal, P_GLOVE, d(Rgb{235, 235, 230}));
    ramp(pal, P_SLEEVE, d(t.jersey));
    for (int s = 0; s < 32; ++s) pal[PAL_SKIN + s] = col15(shade(SKINTONES[0], s * 7 / 31));
    return pal;
}

std::array<uint16_t, 256> skinpalette(const Rgb& skin) {
    std::array<uint16_t, 256> pal{};
    for (int s = 0; s < 32; ++s) pal[PAL_SKIN + s] = col15(shade(skin, s * 7 / 31));
    return pal;
}

// The officials' uniform colours: white stripes on black, white knickers, black cap (uniform 2) or
// white cap (uniform 3).
std::array<uint16_t, 256> officialpalette(bool whitecap) {
    TeamLook t{};
    t.jersey = {240, 240, 240};
    t.number = {20, 20, 20};
    t.edge = {240, 240, 240};
    t.helmet = whitecap ? Rgb{240, 240, 240} : Rgb{20, 20, 20};
    t.pants = {235, 235, 235};
    t.trim = {18, 18, 18};
    t.sock = {20, 20, 20};
    t.logo = {20, 20, 20};
    std::array<uint16_t, 256> pal = teampalette(t, 1.0);
    for (int s = 0; s < 32; ++s) pal[PAL_SKIN + s] = 0;
    return pal;
}

std::vector<uint8_t> palettebytes(const std::array<uint16_t, 256>& pal) {
    std::vector<uint8_t> out;
    for (uint16_t c : pal) put16(out, c);
    return out;
}

// ---- images ----

struct Image {
    uint32_t w, h;
    std::vector<uint8_t> px;
    uint8_t& at(uint32_t x, uint32_t y) { return px[y * w + x]; }
};
Image blank(uint32_t w, uint32_t h, uint8_t fill) { return Image{w, h, std::vector<uint8_t>(size_t(w) * h, fill)}; }

// A small deterministic noise value 0..1 per pixel.
double noise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t v = x * 374761393u + y * 668265263u + seed * 2246822519u;
    v = (v ^ (v >> 13)) * 1274126177u;
    return double((v ^ (v >> 16)) & 0xFFFF) / 65535.0;
}

std::vector<uint8_t> imageentry(const Image& img, const std::array<uint16_t, 256>* palette) {
    std::vector<uint8_t> out;
    put32(out, uint32_t(img.px.size()));
    put16(out, img.w);
    put16(out, img.h);
    put16(out, 0);
    out.insert(out.end(), img.px.begin(), img.px.end());
    if (palette) {
        std::vector<uint8_t> p = palettebytes(*palette);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// Jersey template 128 x 64 (u across, v down the image from the collar): the body in shading pairs,
// folds, a collar and stripes at the shoulders. Officials: 64 x 128 black and white stripes.
Image jerseyimage() {
    Image img = blank(OWNTEX_W, OWNTEX_H, 0);
    for (uint32_t y = 0; y < OWNTEX_H; ++y)
        for (uint32_t x = 0; x < OWNTEX_W; ++x) {
            const double fold = 0.5 + 0.5 * std::sin(x * 0.31 + y * 0.07) * std::sin(y * 0.19);
            int s = std::clamp(int(std::lround(5.2 + 1.6 * fold + 0.6 * noise(x, y, 1))), 0, 7);
            uint8_t v = uint8_t(PAL_JERSEY + 2 * s + ((x + y) & 1));
            if (y < 3) v = uint8_t(P_TRIM + 6);                       // collar
            img.at(x, y) = v;
        }
    return img;
}

Image officialshirt() {
    Image img = blank(OFFICIALTEX_W, OFFICIALTEX_H, 0);
    for (uint32_t y = 0; y < OFFICIALTEX_H; ++y)
        for (uint32_t x = 0; x < OFFICIALTEX_W; ++x) {
            const int s = std::clamp(int(5 + 2 * noise(x, y, 2)), 0, 7);
            const bool stripe = (x / 4) % 2 == 1;
            img.at(x, y) = uint8_t(stripe ? P_SHOE + s : PAL_JERSEY + 2 * s);
        }
    return img;
}

// A team's helmet: the shell in the helmet ramp, a centre stripe and the logo on both sides. The
// plain helmet of custom teams has no logo and takes its shell from the range the custom helmet's
// colour fills (P_CUSTOMHELMET, 7 shades).
Image helmetimage(bool logo) {
    Image img = blank(64, 64, 0);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            const double gloss = std::max(0.0, std::sin(PI * y / 64.0));
            int s = std::clamp(int(3 + 4 * gloss + noise(x, y, 3) * 0.8), 0, 7);
            uint8_t v = uint8_t(logo ? P_HELMET + s : P_CUSTOMHELMET + std::min(s, 6));
            if (y > 44 && (x < 3 || x > 60 || (x > 29 && x < 35))) v = uint8_t(P_TRIM + s);  // centre stripe
            // The logo on both sides: a disc with a bar.
            for (int side = 0; logo && side < 2; ++side) {
                const double cx = side ? 16 : 48, cy = 34;
                const double d = std::hypot(x - cx, y - cy);
                if (d < 7) v = uint8_t((d < 5 && std::abs(double(y) - cy) > 1.5) ? P_LOGO + 6 : P_WHITE + 6);
            }
            img.at(x, y) = v;
        }
    return img;
}

Image skinimage(uint32_t w, uint32_t h, bool face) {
    Image img = blank(w, h, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            int s = std::clamp(int(18 + 10 * noise(x, y, 4)), 0, 31);
            uint8_t v = uint8_t(PAL_SKIN + s);
            if (face && y > h / 3 && y < h / 3 + 3 && (x % (w / 2) == w / 4 || x % (w / 2) == w / 4 + 1)) v = uint8_t(P_SHOE + 1);
            img.at(x, y) = v;
        }
    return img;
}

// Forearm: skin with a wristband at the bottom (v = 0 is the image's last row).
Image forearmimage(bool official) {
    Image img = skinimage(32, 32, false);
    if (!official)
        for (uint32_t y = 26; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x) img.at(x, y) = uint8_t(P_WHITE + 5);
    return img;
}

// Upper arm: the sleeve (jersey colour, trim stripe) over the top half, skin below.
Image sleeveimage() {
    Image img = skinimage(32, 32, false);
    for (uint32_t y = 0; y < 18; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            const int s = std::clamp(int(5 + 2 * noise(x, y, 5)), 0, 7);
            img.at(x, y) = uint8_t((y >= 11 && y <= 13) ? P_TRIM + s : PAL_JERSEY + 2 * s);
        }
    return img;
}

Image pantsimage(bool official) {
    Image img = blank(64, 64, 0);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) {
            int s = std::clamp(int(4 + 3 * noise(x, y, 6)), 0, 7);
            uint8_t v = uint8_t(P_PANTS + s);
            // Stripes down both sides (u a quarter and three quarters round).
            if (!official && ((x > 13 && x < 18) || (x > 45 && x < 50))) v = uint8_t(P_TRIM + s);
            if (y < 4) v = uint8_t(P_SHOE + 2);    // belt
            img.at(x, y) = v;
        }
    return img;
}

// Socks over the shin (top part of the image), the shoe's image below.
Image socksimage() {
    Image img = blank(32, 64, 0);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            int s = std::clamp(int(4 + 3 * noise(x, y, 7)), 0, 7);
            uint8_t v = uint8_t(P_SOCK + s);
            if (y < 10) v = uint8_t(P_PANTS + s);           // the pants over the knee
            if (y >= 22 && y < 26) v = uint8_t(P_TRIM + s); // stripe
            if (y >= 56) v = uint8_t(P_SHOE + s);           // shoe top
            img.at(x, y) = v;
        }
    return img;
}

Image detailimage() {   // facemask grey and white gloves
    Image img = blank(16, 16, 0);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) img.at(x, y) = uint8_t(x < 8 ? P_MASK + 5 : P_GLOVE + 6);
    return img;
}

Image capimage(bool official) {
    Image img = blank(32, 32, 0);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) img.at(x, y) = uint8_t((official ? P_HELMET : P_SHOE) + 4 + (noise(x, y, 8) > 0.5));
    return img;
}

// The shoe: the socks image's bottom rows, as the shoe loft takes v 0..1 over the whole image, is
// replaced by a shoe image for the socks slot's last rows. Shoes take their own look from the
// image through v (0 = last row).

// Entry of team id t's eight special images.
uint32_t specialfirst(uint32_t t) {
    static const uint32_t FIRST[11] = {517, 501, 549, 533, 477, 469, 525, 485, 541, 509, 493};   // ids 179..189
    return FIRST[t - MODELART_SPECIALFIRST];
}

}  // namespace

void MKART_ramp(uint16_t* pal, uint32_t first, double r, double g, double b, int count) {
    std::array<uint16_t, 256> shades{};
    ramp(shades, 0, Rgb{r, g, b}, std::clamp(count, 1, 256));
    std::copy_n(shades.begin(), std::clamp(count, 1, 256), pal + first);
}

std::vector<uint8_t> MKART_palette(int kind, uint32_t a, uint32_t uniform) {
    switch (kind) {
        case ARTPAL_TEAM: return palettebytes(teampalette(teamlook(a, uniform), 1.0));
        case ARTPAL_TEAMSECOND: return palettebytes(teampalette(teamlook(a, uniform), 0.85));
        case ARTPAL_SKIN: return palettebytes(skinpalette(SKINTONES[a % 3]));
        case ARTPAL_OFFICIALWHITECAP: return palettebytes(officialpalette(true));
        default: return palettebytes(officialpalette(false));
    }
}

std::vector<uint8_t> MKART_image(int kind, uint32_t a) {
    const std::array<uint16_t, 256> home = teampalette(teamlook(a, 0), 1.0);
    const std::array<uint16_t, 256> officials = officialpalette(false);
    switch (kind) {
        case ARTIMG_HELMET: return imageentry(helmetimage(true), &home);
        case ARTIMG_PLAINHELMET: return imageentry(helmetimage(false), &home);
        case ARTIMG_FOREARM: return imageentry(forearmimage(false), nullptr);
        case ARTIMG_FACE: return imageentry(skinimage(32, 32, true), &home);
        case ARTIMG_PANTS: return imageentry(pantsimage(false), &home);
        case ARTIMG_SOCKS: return imageentry(socksimage(), &home);
        case ARTIMG_DETAIL: return imageentry(detailimage(), &home);
        case ARTIMG_JERSEY: return imageentry(jerseyimage(), &home);
        case ARTIMG_SLEEVE: return imageentry(sleeveimage(), &home);
        case ARTIMG_OFFICIALSHIRT: return imageentry(officialshirt(), &officials);
        case ARTIMG_OFFICIALPANTS: return imageentry(pantsimage(true), &officials);
        case ARTIMG_OFFICIALFACE: return imageentry(skinimage(32, 32, true), &officials);
        case ARTIMG_OFFICIALCAP: return imageentry(capimage(true), &officials);
        case ARTIMG_OFFICIALSOCKS: return imageentry(socksimage(), &officials);
        default: return imageentry(forearmimage(true), &officials);
    }
}

uint32_t MKART_specialfirst(uint32_t t) { return specialfirst(t); }

std::vector<uint8_t> MKART_mesh(int build, int level) {
    MeshMaker m;
    makebody(m, build, level);
    return meshentry(m, build != 3);
}

