/*
 * Turns one typed draw command into render states and primitives for the render queue.
 * dispatchcommand picks the executor from a table by the command's type; the executor walks the
 * packed payload behind the header, turns 16.16 points and byte colours into render vertices, sets
 * the texture states and then emits. Nothing is kept between commands, so each executor that draws
 * sets the texture and colour operation itself. Payload fields have no tags: the order of the
 * reads in an executor is the layout of its command, and changing one shifts all that follow.
 */
#include "render/drawcommands.h"

#include "render/ordertable.h"
#include "render/renderqueue.h"

#include <cstring>
#include <utility>

namespace {

// Payloads are packed with no alignment: every field is read by byte copy.
struct Payload {
    // Moves forward with every read or skip, so a field that isn't wanted must still be skipped to
    // reach the next one.
    const uint8_t* at;
    template <typename T>
    T read() {
        T value;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    int32_t i32() { return read<int32_t>(); }
    int16_t i16() { return read<int16_t>(); }
    uint16_t u16() { return read<uint16_t>(); }
    void skip(int bytes) { at += bytes; }
};

// A point as the payload gives it: x, y and z stay 16.16 integers until vertex() converts them,
// while u and v are already floating-point texels.
struct Point {
    int32_t x, y, z;
    float u, v;
};

constexpr uint32_t WHITE = 0xFFFFFFFF;

// Commands place pixel centres at whole screen coordinates (hence their texel centres at +0.5 and
// inclusive corners); the rasterizer puts them at +0.5. Every command coordinate is moved by this.
constexpr float PIXELCENTRE = 0.5f;

// A 16.16 screen coordinate in the rasterizer's window coordinates.
float screen(int32_t fixed) { return fixed / 65536.0f + PIXELCENTRE; }

// Takes 12 bytes. The texel coordinates keep the zeros of the initialiser, which is what
// untextured vertices carry.
Point point(Payload& p) {
    Point out{};
    out.x = p.i32();
    out.y = p.i32();
    out.z = p.i32();
    return out;
}

// A textured vertex: x, y, u, v, z; centred texels get +0.5.
Point texpoint(Payload& p, bool centred) {
    // Takes 16 bytes, with the depth after the texels and not beside x and y. A stored u of 3
    // becomes 3.5 when centred and stays 3.0 otherwise.
    Point out{};
    out.x = p.i32();
    out.y = p.i32();
    int16_t u = p.i16();
    int16_t v = p.i16();
    out.z = p.i32();
    float half = centred ? 0.5f : 0.0f;
    out.u = u + half;
    out.v = v + half;
    return out;
}

// Packs four bytes with the fourth on top: hex bytes 10 20 30 40 give 0x40102030 with alpha and
// 0xFF102030 without. The fourth byte is consumed in both cases, so the cursor ends at the same
// place.
uint32_t colour(Payload& p, bool alpha) {
    uint8_t c[4];
    std::memcpy(c, p.at, 4);
    p.skip(4);
    return uint32_t(alpha ? c[3] : 0xFF) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

// A depth of 0 or less would divide by zero or turn the picture inside out: it is taken as the
// smallest positive depth.
float reciprocal(int32_t z) { return 65536.0f / static_cast<float>(z > 0 ? z : 1); }

// The reciprocal depth fills both the third and the last field. With x at 10.0 (655360) and z at
// 2.0 (131072) the vertex gets x 10.5 and a reciprocal of 0.5.
RenderVertex vertex(const Point& pt, uint32_t c) {
    float q = reciprocal(pt.z);
    return RenderVertex{screen(pt.x), screen(pt.y), q, c, pt.u, pt.v, q};
}

// All ones can't collide with a texture handle, because handles are read as 16 bits. Filter and
// addressing are left as they are.
void untextured() {
    setrenderstate(RS_TEXTURE, 0xFFFFFFFF);
    setrenderstate(RS_COLOUROP, 0);
}

// Sets both outcomes of the filter and clamp flags, so that a command without a flag doesn't
// inherit the setting of the one before it. Both axes share one addressing mode.
void textured(const DrawCmd* command, uint16_t handle) {
    setrenderstate(RS_TEXTURE, handle);
    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_FILTER, (command->flags & DRAWCMD_BILINEAR) ? 1 : 0);
    uint32_t address = (command->flags & DRAWCMD_CLAMP) ? 2 : 1;
    setrenderstate(RS_ADDRESSU, address);
    setrenderstate(RS_ADDRESSV, address);
}

// Vertices are written through vertexptr only between begindraw and commitdraw. The count must
// suit the type: 2 for a line, 3 for a triangle, 4 for a quad.
void primitive(uint32_t type, const RenderVertex* vertices, int count) {
    begindraw(type);
    for (int i = 0; i < count; i++) vertexptr[i] = vertices[i];
    commitdraw();
}

void line(const Point& a, uint32_t ca, const Point& b, uint32_t cb) {
    const RenderVertex ends[2] = {vertex(a, ca), vertex(b, cb)};
    primitive(PRIM_LINE, ends, 2);
}

void triangle(const Point* pts, const uint32_t* colours) {
    const RenderVertex v[3] = {vertex(pts[0], colours[0]), vertex(pts[1], colours[1]), vertex(pts[2], colours[2])};
    primitive(PRIM_TRIANGLE, v, 3);
}

// Corners are passed on in the order given. The sprite code builds its own going round the edge:
// top left, top right, bottom right, bottom left when nothing is mirrored.
void quad(const Point* pts, const uint32_t* colours) {
    const RenderVertex v[4] = {vertex(pts[0], colours[0]), vertex(pts[1], colours[1]), vertex(pts[2], colours[2]),
                               vertex(pts[3], colours[3])};
    primitive(PRIM_QUAD, v, 4);
}

// The payload starts directly behind the header, so the size of DrawCmd is part of the command
// layout.
Payload payload(const DrawCmd* command) { return Payload{reinterpret_cast<const uint8_t*>(command) + sizeof(DrawCmd)}; }

void points(Payload& p, Point* out, int count) {
    for (int i = 0; i < count; i++) out[i] = point(p);
}

void texpoints(Payload& p, Point* out, int count, bool centred) {
    for (int i = 0; i < count; i++) out[i] = texpoint(p, centred);
}

void colours(Payload& p, uint32_t* out, int count, bool alpha) {
    for (int i = 0; i < count; i++) out[i] = colour(p, alpha);
}

// 0: one line, colours per end.
void drawline(const DrawCmd* command) {
    Payload p = payload(command);
    Point pt[2];
    uint32_t c[2];
    // All points come before all colours, here 24 bytes and then 8, so the two reads can't be
    // interleaved by vertex.
    points(p, pt, 2);
    colours(p, c, 2, true);
    untextured();
    line(pt[0], c[0], pt[1], c[1]);
}

// 1: the outline of a triangle, each end with its point's colour.
void drawtriangleoutline(const DrawCmd* command) {
    Payload p = payload(command);
    Point pt[3];
    uint32_t c[3];
    points(p, pt, 3);
    colours(p, c, 3, false);
    untextured();
    // The modulo closes the outline: the lines run 0-1, 1-2 and 2-0, each as a primitive of its
    // own.
    for (int i = 0; i < 3; i++) line(pt[i], c[i], pt[(i + 1) % 3], c[(i + 1) % 3]);
}

// 2: flat triangle; 3: per-vertex colours.
void drawflattriangle(const DrawCmd* command) {
    Payload p = payload(command);
    Point pt[3];
    points(p, pt, 3);
    // A single colour follows the three points; it is copied to each vertex because triangle()
    // takes one per vertex.
    uint32_t c = colour(p, true);
    const uint32_t cs[3] = {c, c, c};
    untextured();
    triangle(pt, cs);
}

void drawshadedtriangle(const DrawCmd* command) {
    Payload p = payload(command);
    Point pt[3];
    uint32_t c[3];
    points(p, pt, 3);
    colours(p, c, 3, true);
    untextured();
    triangle(pt, c);
}

// 4 (white) and 6 (colour 0): a textured triangle, texels centred.
void texturedtriangle(const DrawCmd* command, uint32_t c) {
    Payload p = payload(command);
    uint16_t handle = p.u16();
    // Two bytes behind the handle are passed over before the first vertex. Types 4, 6, 17, 19, 23
    // and 24 have this gap; types 7 and 20 don't.
    p.skip(2);
    Point pt[3];
    texpoints(p, pt, 3, true);
    const uint32_t cs[3] = {c, c, c};
    textured(command, handle);
    triangle(pt, cs);
}
void drawtexturedtriangle(const DrawCmd* command) { texturedtriangle(command, WHITE); }
// Colour 0 clears the alpha byte too, unlike the opaque black that colour() gives without alpha.
void drawdarktriangle(const DrawCmd* command) { texturedtriangle(command, 0); }

// 7: textured, per-vertex colours, texels centred.
void drawshadedtexturedtriangle(const DrawCmd* command) {
    Payload p = payload(command);
    // The vertices follow the 2-byte handle at once, so the first one starts at payload offset 2,
    // not 4 as in types 4 and 6.
    uint16_t handle = p.u16();
    Point pt[3];
    uint32_t c[3];
    texpoints(p, pt, 3, true);
    colours(p, c, 3, true);
    textured(command, handle);
    triangle(pt, c);
}

// 8: the outline of a quad, flat colour.
void drawquadoutline(const DrawCmd* command) {
    Payload p = payload(command);
    Point pt[4];
    points(p, pt, 4);
    // Read without alpha, so the outline is opaque whatever the fourth byte holds.
    uint32_t c = colour(p, false);
    untextured();
    for (int i = 0; i < 4; i++) line(pt[i], c, pt[(i + 1) % 4], c);
}

// 9 and 13: flat quad.
void drawflatquad(const DrawCmd* command) {
    Payload p = payload(command);
    Point pt[4];
    points(p, pt, 4);
    uint32_t c = colour(p, true);
    const uint32_t cs[4] = {c, c, c, c};
    untextured();
    quad(pt, cs);
}

// 10: the colours come for P0, P1, P3 and P2.
void drawcrossedquad(const DrawCmd* command) {
    Payload p = payload(command);
    Point pt[4];
    uint32_t c[4];
    points(p, pt, 4);
    colours(p, c, 4, true);
    // Colours stored as A, B, C, D become A, B, D, C in point order, since the third one stored
    // belongs to P3.
    std::swap(c[2], c[3]);
    untextured();
    quad(pt, c);
}

// 11, 15: P0 and P1 colour A, P2 and P3 colour B. 12, 16: P0 and P3 colour A, P1 and P2 colour B.
void twocolourquad(const DrawCmd* command, bool alpha, bool vertical) {
    Payload p = payload(command);
    Point pt[4];
    uint32_t ab[2];
    points(p, pt, 4);
    colours(p, ab, 2, alpha);
    const uint32_t c[4] = {ab[0], vertical ? ab[1] : ab[0], ab[1], vertical ? ab[0] : ab[1]};
    untextured();
    quad(pt, c);
}
// Types 11 and 12 ignore the fourth colour byte and are opaque; types 15 and 16 use it as alpha.
// The layouts are otherwise the same.
void drawrowsquad(const DrawCmd* command) { twocolourquad(command, false, false); }
void drawcolumnsquad(const DrawCmd* command) { twocolourquad(command, false, true); }
void drawrowsquadalpha(const DrawCmd* command) { twocolourquad(command, true, false); }
void drawcolumnsquadalpha(const DrawCmd* command) { twocolourquad(command, true, true); }

// 14: per-corner colours in point order.
void drawshadedquad(const DrawCmd* command) {
    Payload p = payload(command);
    Point pt[4];
    uint32_t c[4];
    points(p, pt, 4);
    // These colours are already in point order, so the swap that type 10 needs would be wrong
    // here.
    colours(p, c, 4, true);
    untextured();
    quad(pt, c);
}

// 17 (white, skipped with DRAWCMD_SKIP) and 19 (colour 0): a textured quad, texels centred.
void texturedquad(const DrawCmd* command, uint32_t c) {
    Payload p = payload(command);
    uint16_t handle = p.u16();
    p.skip(2);
    Point pt[4];
    texpoints(p, pt, 4, true);
    const uint32_t cs[4] = {c, c, c, c};
    textured(command, handle);
    quad(pt, cs);
}
void drawtexturedquad(const DrawCmd* command) {
    // The flag is tested before any state is set, so a skipped command leaves the queue untouched.
    // Type 19 doesn't look at it.
    if (!(command->flags & DRAWCMD_SKIP)) texturedquad(command, WHITE);
}
void drawdarkquad(const DrawCmd* command) { texturedquad(command, 0); }

// 20: per-corner colours, texels as given.
void drawshadedtexturedquad(const DrawCmd* command) {
    Payload p = payload(command);
    uint16_t handle = p.u16();
    Point pt[4];
    uint32_t c[4];
    // Texels are not centred here: a stored u of 3 stays 3.0, where types 17 and 19 would use 3.5.
    texpoints(p, pt, 4, false);
    colours(p, c, 4, true);
    textured(command, handle);
    quad(pt, c);
}

// The 28 bytes that types 23 and 24 have in common. Position and depth are 16.16, while texels,
// width and height are whole numbers.
struct SpriteHead {
    uint16_t handle;
    int32_t x, y;
    int16_t u, v;
    int32_t z, width, height;
};

SpriteHead spritehead(Payload& p) {
    SpriteHead s{};
    s.handle = p.u16();
    p.skip(2);
    s.x = p.i32();
    s.y = p.i32();
    s.u = p.i16();
    s.v = p.i16();
    s.z = p.i32();
    s.width = p.i32();
    s.height = p.i32();
    return s;
}

// One reciprocal depth serves all four corners, so the sprite lies flat to the screen and its
// texels are spread evenly. The corner colour is white.
void spritequad(const DrawCmd* command, uint16_t handle, const float xs[4], const float ys[4], const float us[4],
                const float vs[4], float q) {
    RenderVertex v[4];
    for (int i = 0; i < 4; i++) v[i] = RenderVertex{xs[i], ys[i], q, WHITE, us[i], vs[i], q};
    textured(command, handle);
    primitive(PRIM_QUAD, v, 4);
}

// 23: a sprite, one texel a pixel; the mirror flags negate width or height.
void drawsprite(const DrawCmd* command) {
    Payload p = payload(command);
    SpriteHead s = spritehead(p);
    // Widened to 64 bits before the sign changes, because the negative of the smallest 32-bit
    // width doesn't fit in 32 bits.
    int64_t width = (command->flags & DRAWCMD_MIRRORX) ? -int64_t(s.width) : s.width;
    int64_t height = (command->flags & DRAWCMD_MIRRORY) ? -int64_t(s.height) : s.height;
    float x0 = screen(s.x), y0 = screen(s.y);
    float x1 = x0 + static_cast<float>(width), y1 = y0 + static_cast<float>(height);
    // The same signed width and height are added to the position and to the texels, which keeps
    // one texel to a pixel. With x at 100.0, u at 32 and a width of 16, the quad runs from 100.5
    // to 116.5 and the texels from 32 to 48.
    float u0 = s.u, v0 = s.v;
    float u1 = u0 + static_cast<float>(width), v1 = v0 + static_cast<float>(height);
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    spritequad(command, s.handle, xs, ys, us, vs, reciprocal(s.z));
}

// 24: a scaled sprite, 8.8 scales.
void drawscaledsprite(const DrawCmd* command) {
    constexpr float INSET = 0.0019140625f;
    Payload p = payload(command);
    SpriteHead s = spritehead(p);
    p.skip(4);
    int64_t offx = p.i32(), offy = p.i32();
    p.skip(4);
    // In 8.8 a scale of 256 is 1.0. With x at 100.0, an offset of 10, a width of 16 and a scale of
    // 512, the offset becomes 20 pixels and the width 32, so the quad runs from 120.5 to 152.5.
    int64_t scalex = p.i32(), scaley = p.i32();
    // x + offset x scale x 256 in 16.16 needs up to 72 bits: the products are exact in 64 bits and
    // the sums are formed in double, so no scale can overflow them.
    double x0 = (s.x + double(offx * scalex) * 256.0) / 65536.0 + PIXELCENTRE;
    double y0 = (s.y + double(offy * scaley) * 256.0) / 65536.0 + PIXELCENTRE;
    double x1 = x0 + double(int64_t(s.width) * scalex) / 256.0, y1 = y0 + double(int64_t(s.height) * scaley) / 256.0;
    float fx0 = static_cast<float>(x0), fx1 = static_cast<float>(x1);
    float fy0 = static_cast<float>(y0), fy1 = static_cast<float>(y1);
    // Texels run from the centre of the first to the centre of the last, each end moved outwards
    // by INSET. For u at 0 and a width of 16 that is about 0.498 to 15.502.
    float left = s.u + 0.5f - INSET, top = s.v + 0.5f - INSET;
    float right = static_cast<float>(int64_t(s.u) + s.width - 1) + 0.5f + INSET;
    float bottom = static_cast<float>(int64_t(s.v) + s.height - 1) + 0.5f + INSET;
    float xs[4] = {fx0, fx1, fx1, fx0}, ys[4] = {fy0, fy0, fy1, fy1};
    // Mirroring swaps the corner positions and leaves the texels alone, so the sprite covers the
    // same area with its picture reversed. One flag alone reverses the direction in which the
    // corners go round; both together restore it.
    if (command->flags & DRAWCMD_MIRRORX) {
        std::swap(xs[0], xs[1]);
        std::swap(xs[2], xs[3]);
    }
    if (command->flags & DRAWCMD_MIRRORY) {
        std::swap(ys[0], ys[3]);
        std::swap(ys[1], ys[2]);
    }
    const float us[4] = {left, right, right, left}, vs[4] = {top, top, bottom, bottom};
    spritequad(command, s.handle, xs, ys, us, vs, reciprocal(s.z));
}

// 29 and 30: the arena reserves one element, so only an element inside the command is drawn.
int elementsinside(int16_t count) { return count > 0 ? 1 : 0; }

void drawtrianglelist(const DrawCmd* command) {
    Payload p = payload(command);
    // A stored count of 5 gives one pass; 0 or a negative count gives none, though the states are
    // still set. The first element starts right behind the 2-byte count.
    int count = elementsinside(p.i16());
    untextured();
    for (int i = 0; i < count; i++) {
        Point pt[3];
        uint32_t c[3];
        points(p, pt, 3);
        colours(p, c, 3, true);
        triangle(pt, c);
    }
}

void drawtexturedtrianglelist(const DrawCmd* command) {
    Payload p = payload(command);
    uint16_t handle = p.u16();
    int count = elementsinside(p.i16());
    // Handle and states belong to the whole list, so they are set once before the loop.
    textured(command, handle);
    for (int i = 0; i < count; i++) {
        Point pt[3];
        uint32_t c[3];
        texpoints(p, pt, 3, true);
        colours(p, c, 3, true);
        triangle(pt, c);
    }
}

using Executor = void (*)(const DrawCmd*);

// Indexed by command type, so an entry's position is its type number. Types without an executor
// need their null entry to keep the later ones in place.
constexpr Executor executors[DRAWCMD_TYPES] = {
    drawline,                    // 0
    drawtriangleoutline,         // 1
    drawflattriangle,            // 2
    drawshadedtriangle,          // 3
    drawtexturedtriangle,        // 4
    nullptr,                     // 5
    drawdarktriangle,            // 6
    drawshadedtexturedtriangle,  // 7
    drawquadoutline,             // 8
    drawflatquad,                // 9
    drawcrossedquad,             // 10
    drawrowsquad,                // 11
    drawcolumnsquad,             // 12
    drawflatquad,                // 13
    drawshadedquad,              // 14
    drawrowsquadalpha,           // 15
    drawcolumnsquadalpha,        // 16
    drawtexturedquad,            // 17
    nullptr,                     // 18
    drawdarkquad,                // 19
    drawshadedtexturedquad,      // 20
    nullptr,                     // 21
    nullptr,                     // 22
    drawsprite,                  // 23
    drawscaledsprite,            // 24
    nullptr,                     // 25
    nullptr,                     // 26
    nullptr,                     // 27
    nullptr,                     // 28
    drawtrianglelist,            // 29
    drawtexturedtrianglelist,    // 30
};

}  // namespace

// The range test must come before the table is indexed. A null command is ignored like an unknown
// type.
void dispatchcommand(const DrawCmd* command) {
    if (!command || command->type >= DRAWCMD_TYPES) return;
    if (Executor run = executors[command->type]) run(command);
}
