/*
 * Draws a posed figure into a small picture of palette indices, using a depth buffer. MKFIG_render
 * places the joints, gathers triangles from the skinned body mesh and from simple solids for
 * headwear and carried things, projects them for the chosen view and lights each pixel by moving
 * its index along a colour ramp. Index 0 means clear in textures and picture alike. Meshes and
 * uniform images are built on first use and kept in function statics that later calls share.
 * MKFIG_palette gives the colours that belong to those indices.
 */
#include "figurewriter.h"

#include "playerartwriter.h"

#include "engine/skeleton.h"
#include "scene/modelentries.h"
#include "scene/teamtextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <stdexcept>

// The game puts a team's colours on the entries below its end: the figures' own ramps lie past it.
static_assert(FIGRAMP_KHAKI >= FIGPALETTE_TEAMEND && ARTRAMP_END <= FIGPALETTE_TEAMEND && uint32_t{FIGRAMP_END} <= uint32_t{PAL_SKIN});

namespace {

constexpr double PI = std::numbers::pi;
using Vec = std::array<double, 3>;
constexpr float ZERO[3] = {0, 0, 0};

// Throws when the four bytes do not fit in the entry, so the mesh walk can follow stored offsets
// without testing each one itself.
uint32_t rd32(const std::vector<uint8_t>& b, size_t at) {
    if (at + 4 > b.size()) throw std::invalid_argument("figure renderer: a mesh entry is cut short");
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
// Copies the bits rather than casting the pointer, which would break the aliasing rules.
float rdf(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t v = rd32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// A palette ramp: first index, shades, step between shades.
struct Ramp {
    // A ramp covers count * stride entries. With stride 2, as for the jersey, two sets of shades
    // lie interleaved, and the remainder of an index tells which set it belongs to.
    uint32_t first, count, stride;
};
constexpr Ramp RAMPS[] = {
    {PAL_NUMBERFILL, 8, 1}, {PAL_NUMBEREDGE, 8, 1}, {ARTRAMP_HELMET, 8, 1}, {ARTRAMP_PANTS, 8, 1},
    {ARTRAMP_TRIM, 8, 1},   {ARTRAMP_MASK, 8, 1},   {ARTRAMP_SHOE, 8, 1},   {ARTRAMP_WHITE, 7, 1},
    {PAL_JERSEY, 8, 2},     {ARTRAMP_SOCK, 8, 1},   {ARTRAMP_LOGO, 8, 1},   {ARTRAMP_GLOVE, 8, 1},
    {ARTRAMP_SLEEVE, 8, 1}, {FIGRAMP_KHAKI, 8, 1},  {FIGRAMP_HEADSET, 8, 1}, {FIGRAMP_BOARD, 8, 1},
    {FIGRAMP_HAIR, 8, 1},   {PAL_SKIN, 32, 1},
};

// The index moved along its ramp by the light (-1 dark .. 1 lit).
uint8_t lit(uint32_t index, double light, bool darkskin) {
    if (index == 0) return 0;
    for (const Ramp& r : RAMPS) {
        if (index < r.first || index >= r.first + r.count * r.stride) continue;
        const uint32_t within = index - r.first, pair = within % r.stride;
        // The light shifts the shade by up to 0.45 of the ramp's length. In a ramp of 8, shade 4
        // under light -0.45 becomes 4 - 1.62 = 2.38, so shade 2. The clamp that follows keeps the
        // result from running into a neighbouring ramp.
        const double shade = double(within / r.stride) + light * 0.45 * r.count;
        int s = std::clamp(int(std::lround(shade)), 0, int(r.count) - 1);
        // Halving after the clamp maps shades 0-31 to 0-15, so dark skin stays in the lower half
        // and still shows light and shadow.
        if (darkskin && r.first == PAL_SKIN) s /= 2;
        return uint8_t(r.first + uint32_t(s) * r.stride + pair);
    }
    // An index outside the ramps is drawn unlit.
    return uint8_t(index);
}

struct Image {
    uint32_t w = 0, h = 0;
    std::vector<uint8_t> px;
};

// Takes width and height from the entry's header and copies just w * h index bytes, ignoring what
// follows them. A zero size or a short entry throws, so the sampler can rely on a full, non-empty
// picture.
Image image(int kind) {
    const std::vector<uint8_t> e = MKART_image(kind, 0);
    Image img;
    img.w = e.size() >= IMAGE_HEADER ? uint32_t(e[4] | e[5] << 8) : 0;
    img.h = e.size() >= IMAGE_HEADER ? uint32_t(e[6] | e[7] << 8) : 0;
    if (!img.w || !img.h || e.size() < IMAGE_HEADER + size_t(img.w) * img.h) throw std::invalid_argument("figure renderer: a bad art image");
    img.px.assign(e.begin() + IMAGE_HEADER, e.begin() + IMAGE_HEADER + long(img.w * img.h));
    return img;
}

// A triangle to draw: model-space corners and normals, and a texture with coordinates or a solid
// palette index.
struct DrawTri {
    // tex is borrowed from the image vector in MKFIG_render, which must not grow while triangles
    // are alive. When tex is null, solid is the colour.
    Vec p[3], n[3];
    const Image* tex = nullptr;
    float uv[3][2]{};
    uint8_t solid = 0;
};

// Scales the vector, turns it by the joint's full or half rotation (rows of three) and adds the
// joint's position. For a direction, callers also place ZERO and subtract it, which takes the
// position out again.
Vec place(const MkJointPlace& j, bool half, const float v[3], double scale) {
    const double* m = half ? j.half : j.full;
    const double x = v[0] * scale, y = v[1] * scale, z = v[2] * scale;
    return {j.at[0] + m[0] * x + m[1] * y + m[2] * z, j.at[1] + m[3] * x + m[4] * y + m[5] * z,
            j.at[2] + m[6] * x + m[7] * y + m[8] * z};
}

// The mesh's triangles skinned on the pose, with their textures.
void meshtris(const MkFigureLook& look, const MkJointPlace joints[SKEL_JOINTS], const std::vector<Image>& images,
              std::vector<DrawTri>& out) {
    // Each build's mesh is made once for all the pictures.
    static std::map<int, std::vector<uint8_t>> meshes;
    // Officials have a mesh of their own, so look.build counts only for players.
    const int build = look.official ? 3 : std::clamp(look.build, 0, 2);
    if (!meshes.count(build)) meshes[build] = MKART_mesh(build, 5);
    const std::vector<uint8_t>& m = meshes[build];
    if (m.size() < MESH_HEADER) throw std::invalid_argument("figure renderer: a bad mesh entry");
    const uint32_t count = rd32(m, MESH_VERTEXCOUNT);
    std::vector<Vec> pos(count), nor(count);
    // Marks the vertices that a transform command has reached; a triangle using another vertex is
    // dropped below, as its corner has no place.
    std::vector<bool> done(count, false);
    // The skin commands: the joint, the bend, the runs of vertices.
    int joint = 0;
    bool half = false;
    // A command is four bytes: the operation in the high half of the first, a small number in the
    // second, a 16-bit value in the last two. Without an end command the walk stops at the end of
    // the entry.
    for (size_t at = rd32(m, MESH_COMMANDS); at + 4 <= m.size(); at += 4) {
        const uint8_t op = m[at] & 0xF0, n = m[at + 1];
        const uint32_t value = uint32_t(m[at + 2] | m[at + 3] << 8);
        if (op == SKIN_END) break;
        // Choosing a joint also goes back to its full turn, so a half bend lasts only until the
        // next selection.
        if (op == SKIN_SELECT) joint = std::min<int>(n, SKEL_JOINTS - 1), half = false;
        else if (op == SKIN_BEND) half = value < MESH_FULLBEND;
        else if (op == SKIN_TRANSFORM)
            for (uint32_t v = value; v < value + n && v < count; ++v) {
                float p[3], q[3];
                for (int c = 0; c < 3; ++c) {
                    p[c] = rdf(m, rd32(m, MESH_POSITIONS) + 12 * v + 4 * c);
                    q[c] = rdf(m, rd32(m, MESH_NORMALS) + 12 * v + 4 * c);
                }
                // Stored positions are in sixteenths of the pose's unit, so 32 becomes 2. Normals
                // carry no length that matters and go in unscaled.
                pos[v] = place(joints[joint], half, p, 1.0 / 16.0);
                const Vec o = place(joints[joint], half, q, 1.0), z = place(joints[joint], half, ZERO, 1.0);
                nor[v] = {o[0] - z[0], o[1] - z[1], o[2] - z[2]};
                done[v] = true;
            }
    }
    const uint32_t groups = rd32(m, MESH_GROUPCOUNT);
    // A variant is a 64-bit mask of groups to hide, stored as two words, low word first. The first
    // variant is for the bare head, the second, 8 bytes on, for the helmet; with no variants
    // nothing is hidden.
    const uint64_t hidden = rd32(m, MESH_VARIANTCOUNT) == 0 ? 0
                            : look.helmet ? (uint64_t(rd32(m, rd32(m, MESH_VARIANTS) + 8)) | uint64_t(rd32(m, rd32(m, MESH_VARIANTS) + 12)) << 32)
                                          : (uint64_t(rd32(m, rd32(m, MESH_VARIANTS))) | uint64_t(rd32(m, rd32(m, MESH_VARIANTS) + 4)) << 32);
    for (uint32_t g = 0; g < groups; ++g) {
        const size_t rec = rd32(m, MESH_GROUPS) + size_t(g) * MESH_GROUPBYTES;
        const uint32_t slot = rd32(m, rec), first = rd32(m, rec + 8), n = rd32(m, rec + 12);
        // The mask has bits for groups 0-63 only, so later groups are always kept; the test also
        // avoids a shift past the mask's width.
        if (g < 64 && (hidden >> g & 1)) continue;
        if (slot >= images.size()) continue;
        for (uint32_t t = first; t < first + n; ++t) {
            // A triangle record holds three vertex numbers in its first 12 bytes, then three u, v
            // pairs of 8 bytes each.
            const size_t tr = rd32(m, MESH_TRIS) + size_t(t) * MESH_TRIBYTES;
            DrawTri d;
            d.tex = &images[slot];
            bool ok = true;
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = rd32(m, tr + 4 * size_t(k));
                if (v >= count || !done[v]) ok = false;
                else d.p[k] = pos[v], d.n[k] = nor[v];
                d.uv[k][0] = rdf(m, tr + 12 + 8 * size_t(k));
                d.uv[k][1] = rdf(m, tr + 16 + 8 * size_t(k));
            }
            if (ok) out.push_back(d);
        }
    }
}

// An ellipsoid (or the part of it between two latitudes, degrees) in a joint's frame, inches, in
// one palette index.
void ellipsoid(const MkJointPlace& j, const Vec& c, const Vec& r, double lat0, double lat1, uint8_t index,
               std::vector<DrawTri>& out) {
    constexpr int STACKS = 6, SIDES = 10;
    // Latitude runs up the joint's y axis, so 0 to 90 gives a dome and -90 to 90 the whole body;
    // longitude 0 points along z.
    auto point = [&](int s, int k, Vec& p, Vec& n) {
        const double lat = (lat0 + (lat1 - lat0) * s / STACKS) * PI / 180, lon = 2 * PI * k / SIDES;
        const float local[3] = {float(c[0] + r[0] * std::cos(lat) * std::sin(lon)), float(c[1] + r[1] * std::sin(lat)),
                                float(c[2] + r[2] * std::cos(lat) * std::cos(lon))};
        // The normal divides by the radii where the position multiplies by them: a flattened
        // ellipsoid's surface does not face straight away from its centre. Its length is evened
        // out when shading.
        const float dir[3] = {float(std::cos(lat) * std::sin(lon) / r[0]), float(std::sin(lat) / r[1]),
                              float(std::cos(lat) * std::cos(lon) / r[2])};
        p = place(j, false, local, 1.0);
        const Vec o = place(j, false, dir, 1.0), z = place(j, false, ZERO, 1.0);
        n = {o[0] - z[0], o[1] - z[1], o[2] - z[2]};
    };
    for (int s = 0; s < STACKS; ++s)
        for (int k = 0; k < SIDES; ++k) {
            // Each patch is split into two triangles sharing a diagonal. At a pole one of them
            // shrinks to almost no area and the renderer skips it.
            DrawTri a, b;
            a.solid = b.solid = index;
            point(s, k, a.p[0], a.n[0]);
            point(s, k + 1, a.p[1], a.n[1]);
            point(s + 1, k + 1, a.p[2], a.n[2]);
            b.p[0] = a.p[0], b.n[0] = a.n[0];
            b.p[1] = a.p[2], b.n[1] = a.n[2];
            point(s + 1, k, b.p[2], b.n[2]);
            out.push_back(a);
            out.push_back(b);
        }
}

// A box in a joint's frame, inches, in one palette index.
void box(const MkJointPlace& j, const Vec& lo, const Vec& hi, uint8_t index, std::vector<DrawTri>& out) {
    // Corner numbers are three bits, 4 for x, 2 for y and 1 for z, each choosing hi when set:
    // corner 5 is high x, low y, high z. FACES and NORMALS must stay in the same order.
    static constexpr int FACES[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    static constexpr double NORMALS[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    Vec corner[8];
    for (int i = 0; i < 8; ++i) {
        const float v[3] = {float(i & 4 ? hi[0] : lo[0]), float(i & 2 ? hi[1] : lo[1]), float(i & 1 ? hi[2] : lo[2])};
        corner[i] = place(j, false, v, 1.0);
    }
    for (int f = 0; f < 6; ++f) {
        const float nv[3] = {float(NORMALS[f][0]), float(NORMALS[f][1]), float(NORMALS[f][2])};
        const Vec o = place(j, false, nv, 1.0), z = place(j, false, ZERO, 1.0);
        const Vec n{o[0] - z[0], o[1] - z[1], o[2] - z[2]};
        for (int t = 0; t < 2; ++t) {
            DrawTri d;
            d.solid = index;
            // Fans the face out from its first corner: corners 0, 1, 2 and then 0, 2, 3.
            const int k[3] = {FACES[f][0], FACES[f][1 + t], FACES[f][2 + t]};
            for (int c = 0; c < 3; ++c) d.p[c] = corner[k[c]], d.n[c] = n;
            out.push_back(d);
        }
    }
}

// The things the look adds to the body: headwear, a board, a helmet, a pole.
void extras(const MkFigureLook& look, const MkJointPlace joints[SKEL_JOINTS], std::vector<DrawTri>& out) {
    const MkJointPlace& head = joints[JOINT_HEAD];
    // A helmet being worn comes from the mesh's own groups, so nothing is added for it here.
    // Officials get neither hair nor headwear, even when cap or headset is set.
    if (!look.helmet && !look.official) {
        if (look.cap) {
            ellipsoid(head, {0, 4.4, 0.3}, {4.0, 3.6, 4.4}, 0, 90, uint8_t(ARTRAMP_SLEEVE + 5), out);
            box(head, {-3.4, 4.2, 2.8}, {3.4, 4.8, 7.6}, uint8_t(ARTRAMP_SLEEVE + 4), out);   // the peak
        } else {
            // Hair and cap exclude each other. The added shade picks a middle step of the ramp,
            // leaving the light room to move it both ways.
            ellipsoid(head, {0, 4.0, 0.0}, {3.9, 4.0, 4.3}, 10, 90, uint8_t(FIGRAMP_HAIR + 4), out);
        }
        if (look.headset) {
            ellipsoid(head, {0, 3.4, 0.4}, {4.5, 5.0, 1.4}, 0, 90, uint8_t(FIGRAMP_HEADSET + 2), out);
            for (double side : {-1.0, 1.0}) ellipsoid(head, {4.1 * side, 2.6, 0.4}, {1.8, 2.4, 2.4}, -90, 90, uint8_t(FIGRAMP_HEADSET + 1), out);
            box(head, {-4.4, 0.6, 0.4}, {-3.8, 1.2, 5.6}, uint8_t(FIGRAMP_HEADSET + 2), out);   // the microphone arm
        }
    }
    if (look.clipboard) box(joints[JOINT_LHAND], {-0.6, -9.0, -1.0}, {0.4, 1.0, 8.0}, uint8_t(FIGRAMP_BOARD + 5), out);
    // Starting at latitude -40 leaves the shell open underneath.
    if (look.helmetinhand) ellipsoid(joints[JOINT_RHAND], {0, -4.5, 0}, {4.6, 5.0, 5.4}, -40, 90, uint8_t(ARTRAMP_HELMET + 5), out);
    if (look.pole) {
        // Held upright whatever the hand's turn, its foot on the ground, with the down number's board on top.
        MkJointPlace upright{};
        std::copy(joints[JOINT_RHAND].at, joints[JOINT_RHAND].at + 3, upright.at);
        upright.full[0] = upright.full[4] = upright.full[8] = 1;
        // Cancels the hand's height, so the foot stands half an inch above the ground. With the
        // hand at 40 this is -39.5, and the pole runs from 0.5 to 70.5 in the figure's space.
        const double ground = -upright.at[1] + 0.5;
        box(upright, {-0.7, ground, 1.0}, {0.7, ground + 70.0, 2.4}, uint8_t(FIGRAMP_BOARD + 6), out);
        box(upright, {-6.0, ground + 62.0, 0.6}, {6.0, ground + 72.0, 2.8}, uint8_t(ARTRAMP_WHITE + 6), out);
    }
}

}  // namespace

// Renders one step of a pose from one view. Depth decides what is seen, so the order of the
// triangles matters only where depths are equal, and the outline is added once they are all drawn.
MkFigurePicture MKFIG_render(const MkFigureLook& look, MkPoseKind pose, uint32_t step, uint32_t steps, int view) {
    MkJointPlace joints[SKEL_JOINTS];
    MKPOSE_place(pose, step, steps, joints);
    // The uniform images by texture slot, the players' and the officials', made once.
    static std::vector<Image> sets[2];
    // Players and officials keep separate sets, since the same mesh slot means another image for
    // each. For officials slots 6 and 7 share the arm image.
    std::vector<Image>& images = sets[look.official ? 1 : 0];
    if (images.empty())
        for (int slot = 0; slot < 8; ++slot)
            images.push_back(image(look.official ? (slot < 6 ? ARTIMG_OFFICIALSHIRT + slot : ARTIMG_OFFICIALARM) : slot));
    std::vector<DrawTri> tris;
    meshtris(look, joints, images, tris);
    extras(look, joints, tris);

    // The camera: from behind the figure (view 0) round by its right to the front (view 4).
    const double a = view * PI / 4;
    // View 0 gives (0, 0, -1), behind a figure that faces +z. View 2 gives (-1, 0, 0), which makes
    // right (0, 0, 1), so the figure faces the right edge of the picture.
    const Vec d{-std::sin(a), 0, -std::cos(a)};   // towards the camera
    const Vec right{d[2], 0, -d[0]};              // up x d
    // The light comes from above, from the camera's side and a little from the picture's left.
    // Built from d and right, it turns with the camera and falls alike in all views.
    Vec light{d[0] * 0.55 - right[0] * 0.35, 0.75, d[2] * 0.55 - right[2] * 0.35};
    const double ll = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    for (double& c : light) c /= ll;

    MkFigurePicture pic;
    pic.width = MKFIG_WIDTH;
    pic.height = MKFIG_HEIGHT;
    pic.pixels.assign(size_t(pic.width) * size_t(pic.height), 0);
    // Depth is measured towards the camera, so larger is nearer and the buffer starts far behind
    // everything.
    std::vector<double> depth(pic.pixels.size(), -1e9);
    // Kept apart from the pixels so that the outline grows from the figure only, not from edge
    // pixels already set.
    std::vector<uint8_t> solid(pic.pixels.size(), 0);
    for (const DrawTri& t : tris) {
        double sx[3], sy[3], sz[3], shade[3];
        for (int k = 0; k < 3; ++k) {
            const Vec& p = t.p[k];
            sx[k] = pic.width / 2.0 + (p[0] * right[0] + p[2] * right[2]) / MKFIG_INCHES;
            // Ground level is the bottom edge and rows count downwards: at 1.3 inches a pixel, a
            // point 65 inches up lands at 64 - 50 = 14.
            sy[k] = pic.height - p[1] / MKFIG_INCHES;
            sz[k] = p[0] * d[0] + p[2] * d[2];
            const Vec& n = t.n[k];
            const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            const double lambert = nl > 0 ? (n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / nl : 0;
            // Gives -0.65 to 0.55: surfaces turned from the light go darker than the texture's own
            // shade, those facing it brighter.
            shade[k] = std::clamp(lambert, -0.2, 1.0) - 0.45;
        }
        // Twice the signed area. Triangles of either winding are drawn, because dividing by the
        // sign makes the weights positive inside both; only slivers seen edge-on are skipped,
        // which would divide by almost zero.
        const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (std::fabs(area) < 1e-9) continue;
        // The box round the triangle is cut to the picture, so parts reaching outside cannot write
        // past the buffers.
        const int x0 = std::max(0, int(std::floor(std::min({sx[0], sx[1], sx[2]})))),
                  x1 = std::min(pic.width - 1, int(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int y0 = std::max(0, int(std::floor(std::min({sy[0], sy[1], sy[2]})))),
                  y1 = std::min(pic.height - 1, int(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                const double w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                const double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const double z = w0 * sz[0] + w1 * sz[1] + w2 * sz[2];
                const size_t at = size_t(y) * size_t(pic.width) + size_t(x);
                // At equal depth the triangle drawn first stays.
                if (z <= depth[at]) continue;
                uint32_t index = t.solid;
                if (t.tex) {
                    const double u = w0 * t.uv[0][0] + w1 * t.uv[1][0] + w2 * t.uv[2][0];
                    const double v = w0 * t.uv[0][1] + w1 * t.uv[1][1] + w2 * t.uv[2][1];
                    // u wraps round while v is clamped and runs upwards: with a width of 64, u =
                    // 1.25 gives column 16, and v = 1 gives the top row. The outer clamp catches v
                    // = 0, which would otherwise land one row too far.
                    const uint32_t tx = uint32_t(std::clamp(int(std::floor((u - std::floor(u)) * t.tex->w)), 0, int(t.tex->w) - 1));
                    const uint32_t ty = uint32_t(std::clamp(int(std::floor((1.0 - std::clamp(v, 0.0, 1.0)) * t.tex->h)), 0, int(t.tex->h) - 1));
                    index = t.tex->px[size_t(ty) * t.tex->w + tx];
                    // The helmet's logo is a team's own: a plain shell here.
                    if (index >= ARTRAMP_LOGO && index < ARTRAMP_LOGO + 8) index = index - ARTRAMP_LOGO + ARTRAMP_HELMET;
                    // Keeps the offset within the ramp, so the folds painted on the trousers
                    // survive the change of colour.
                    if (look.khaki && index >= ARTRAMP_PANTS && index < ARTRAMP_PANTS + 8) index = index - ARTRAMP_PANTS + FIGRAMP_KHAKI;
                }
                // Must come before the depth is written: a clear texel then leaves the pixel open
                // to whatever lies behind it.
                if (index == 0) continue;
                depth[at] = z;
                pic.pixels[at] = lit(index, w0 * shade[0] + w1 * shade[1] + w2 * shade[2], look.darkskin);
                solid[at] = 1;
            }
    }
    // A dark edge round the figure so it stands out from the turf.
    const uint8_t edge = uint8_t(ARTRAMP_SHOE);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const size_t at = size_t(y) * size_t(pic.width) + size_t(x);
            if (solid[at]) continue;
            // Looks at the four direct neighbours only, which gives an edge one pixel wide without
            // filled-in diagonals.
            const bool near = (x > 0 && solid[at - 1]) || (x + 1 < pic.width && solid[at + 1]) ||
                              (y > 0 && solid[at - size_t(pic.width)]) || (y + 1 < pic.height && solid[at + size_t(pic.width)]);
            if (near) pic.pixels[at] = edge;
        }
    return pic;
}

// Joins two art palettes, team or official colours below PAL_SKIN and skin from there up, then
// adds the figure ramps.
std::vector<uint16_t> MKFIG_palette(uint32_t a, bool official) {
    const std::vector<uint8_t> team = MKART_palette(official ? ARTPAL_OFFICIAL : ARTPAL_TEAM, a, 0);
    const std::vector<uint8_t> skin = MKART_palette(ARTPAL_SKIN, 0, 0);
    std::vector<uint16_t> pal(256, 0);
    // Entry 0 is left at zero because it stands for clear; entries beyond the end of a source
    // palette stay zero too.
    for (size_t i = 1; i < 256; ++i) {
        const std::vector<uint8_t>& from = i >= PAL_SKIN ? skin : team;
        if (2 * i + 1 < from.size()) pal[i] = uint16_t(from[2 * i] | from[2 * i + 1] << 8);
    }
    struct Fixed {
        uint32_t first;
        double r, g, b;
    };
    // Written last, so that the figures' ramps replace what the team palette had in their places.
    for (const Fixed& f : {Fixed{FIGRAMP_KHAKI, 196, 174, 124}, Fixed{FIGRAMP_HEADSET, 70, 70, 76},
                           Fixed{FIGRAMP_BOARD, 150, 104, 58}, Fixed{FIGRAMP_HAIR, 56, 38, 24}})
        MKART_ramp(pal.data(), f.first, f.r, f.g, f.b);
    return pal;
}
