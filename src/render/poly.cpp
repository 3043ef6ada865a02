/*
 * Draws flat-coloured strips and the measuring chain. The create functions fill the object's data,
 * the draw functions only queue a callback on a layer, and that callback projects the points and
 * emits the result. World strips are clipped and go straight into the vertex queue. Screen strips
 * and chain segments become draw commands in the current view's order table, so their callbacks
 * draw nothing while no view is current.
 */
#include "render/poly.h"

#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "engine/random.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"
#include "render/sprite.h"
#include "render/viewmirror.h"
#include "render/views.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int TYPE_STRIP = 9;
constexpr int TYPE_CHAIN = 10;
// 4.8 in 16.16, cut to a whole number: 4.8 x 65536 = 314572.8, kept as 314572.
constexpr int32_t WORLDFIXED = 0x4CCCC;
constexpr uint32_t RANDSTREAM_DISPLAY = 2;
constexpr uint8_t CHAINGREY = 150, CHAINALPHA = 200;
constexpr int32_t CHAINBUCKET = 1;
// Corners are stored as the pairs 0-1 and 2-3. Taking 3 before 2 walks round the outline; plain
// index order would cross over itself.
constexpr int OUTLINE[4] = {0, 1, 3, 2};

// Null for a missing object, one without data or one of another type, so callers need just this
// one check before using the fields.
PolyStrip* strip(ObjRecord* object) {
    return object && object->data && object->type == TYPE_STRIP ? static_cast<PolyStrip*>(object->data) : nullptr;
}
ChainLine* chain(ObjRecord* object) {
    return object && object->data && object->type == TYPE_CHAIN ? static_cast<ChainLine*>(object->data) : nullptr;
}

// Packs alpha, red, green and blue from the top byte down. White with both half flags gives
// 0x807F7F7F, as 255 >> 1 is 127.
uint32_t stripcolour(const PolyStrip* s) {
    uint32_t shift = (s->flags & STRIP_HALFCOLOUR) ? 1 : 0;
    uint32_t alpha = (s->flags & STRIP_HALFALPHA) ? 128 : 255;
    return alpha << 24 | uint32_t(s->red >> shift) << 16 | uint32_t(s->green >> shift) << 8 | uint32_t(s->blue >> shift);
}

// Depth 65536 gives q = 1, and twice that depth 0.5. Holding depth at 1 or more avoids a division
// by zero, whose infinite q would make commitdraw drop the primitive.
RenderVertex screenvertex(const ScreenVertex& v, uint32_t colour) {
    float q = 65536.0f / float(std::max(v.depth, 1));
    return RenderVertex{v.sx / 65536.0f, v.sy / 65536.0f, q, colour, 0, 0, q};
}

// begindraw chooses a vertex buffer by the current render states and points vertexptr into it, so
// the states must be set before this call. The count has to fit the type: 3 for a triangle, 4 for
// a quad.
void drawvertices(uint32_t type, const ScreenVertex* v, const int* order, int count, uint32_t colour) {
    begindraw(type);
    for (int i = 0; i < count; i++) vertexptr[i] = screenvertex(v[order[i]], colour);
    commitdraw();
}

void drawstripdirect(ObjRecord* object) {
    PolyStrip* s = strip(object);
    if (!s || s->hidden) return;
    int32_t points[12];
    for (int i = 0; i < 4; i++) std::memcpy(&points[i * 3], s->corners[OUTLINE[i]], 12);
    ProjPoint projected[4];
    PROJ_points32(points, projected, 4);
    ScreenVertex v[5];
    int32_t n = PROJ_clippoly(projected, 4, v);
    uint32_t colour = stripcolour(s);
    setrenderstate(RS_TEXTURE, 0xFFFFFFFF);
    setrenderstate(RS_COLOUROP, 0);
    // Five corners are split along the line from 0 to 2, into triangle 0, 1, 2 and quad 2, 3, 4,
    // 0. With fewer than three corners nothing is drawn.
    static const int first[4] = {0, 1, 2, 3};
    static const int rest[4] = {2, 3, 4, 0};
    if (n == 3) {
        drawvertices(PRIM_TRIANGLE, v, first, 3, colour);
    } else if (n == 4) {
        drawvertices(PRIM_QUAD, v, first, 4, colour);
    } else if (n == 5) {
        drawvertices(PRIM_TRIANGLE, v, first, 3, colour);
        drawvertices(PRIM_QUAD, v, rest, 4, colour);
    }
}

void drawstripcommand(ObjRecord* object) {
    PolyStrip* s = strip(object);
    OrderTable* table = currentview ? currentview->table : nullptr;
    if (!s || s->hidden || !table) return;
    DrawCmd* command = alloccommand(table, TYPE_STRIP);
    if (isrefusedcommand(command)) return;
    // The payload is 52 bytes right behind the header: four 12-byte points, then the colour as
    // bytes in the order red, green, blue, alpha.
    uint8_t* at = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
    for (int i = 0; i < 4; i++) {
        std::memcpy(at, s->corners[OUTLINE[i]], 12);
        at += 12;
    }
    uint32_t c = stripcolour(s);
    const uint8_t colour[4] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)};
    std::memcpy(at, colour, 4);
    addcommand(table, command, s->bucket);
}

// Rounds to the nearest whole world unit, halves away from zero, so negating the input just
// negates the result: 65536 gives 4.8 and so 5, -65536 gives -5. The mirrored chain relies on this
// symmetry.
int32_t roundworld(int32_t field) { return int32_t(std::lround(double(field) / 65536.0 * 4.8)); }

int16_t facingof(ObjRecord* object) {
    if (SpriteInstance* s = spriteinstance(object)) return s->facing;
    return int16_t(object->posword);
}

int16_t clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// Replaces the whole strip, hidden and flags included, before scaling in place. Pass field units
// each time: corners read back from the strip are already scaled and would grow by 4.8 again.
void setpolycorners(ObjRecord* object, const PolyStripArgs* args) {
    PolyStrip* s = strip(object);
    if (!s || !args) return;
    *s = *args;
    if (args->flags & STRIP_SCREEN) return;
    for (auto& corner : s->corners)
        for (int32_t& v : corner) v = int32_t((int64_t(v) * WORLDFIXED) >> 16);
}

void createpolystrip(ObjRecord* object, const void* argument) {
    PolyStrip* s = strip(object);
    if (!s) return;
    *s = PolyStrip{};
    // Survives only when there is no argument; otherwise setpolycorners overwrites it with the
    // caller's value.
    s->hidden = 1;
    setpolycorners(object, static_cast<const PolyStripArgs*>(argument));
    object->flags = OBJF_ACTIVE;
    object->value = 0;
    std::fill_n(object->pos, 3, 0);
}

int32_t drawpolystrip(ObjRecord* object, void* context) {
    PolyStrip* s = strip(object);
    if (!s) return 0;
    // The first matching flag wins: a half-alpha screen strip goes to layer 23, and a half-alpha
    // strip over the field to 21.
    uint32_t layer = (s->flags & STRIP_SCREEN) ? 23 : (s->flags & STRIP_HALFALPHA) ? 21 : (s->flags & STRIP_OVERFIELD) ? 22 : 26;
    adddraw(static_cast<OrderTable*>(context), (s->flags & STRIP_SCREEN) ? drawstripcommand : drawstripdirect, object,
            layer);
    return 0;
}

void createchainline(ObjRecord* object, const void* argument) {
    ChainLine* c = chain(object);
    if (!c) return;
    *c = ChainLine{};
    object->flags = OBJF_ACTIVE;
    object->value = 0;
    std::fill_n(object->pos, 3, 0);
    // One block holds both point arrays: 16 points x 3 values x 2 bytes = 96 bytes each, 192 of
    // the 256. If the allocation fails, jitter stays null, which the draw callback and
    // killchainline both check.
    auto* block = static_cast<int16_t*>(MEM_alloc(0, CHAIN_BLOCKBYTES));
    if (!block) return;
    std::memset(block, 0, CHAIN_BLOCKBYTES);
    c->jitter = block;
    c->straight = block + CHAIN_POINTS * 3;
    if (!argument) return;
    const auto* ends = static_cast<ObjRecord* const*>(argument);
    c->ends[0] = ends[0];
    c->ends[1] = ends[1];
    if (!c->ends[0] || !c->ends[1]) return;
    const ObjRecord* a = c->ends[0];
    const ObjRecord* b = c->ends[1];
    int32_t dx = roundworld(int32_t(int64_t(b->pos[0]) - a->pos[0]));
    int32_t dy = roundworld(int32_t(int64_t(b->pos[1]) - a->pos[1]));
    for (int k = 0; k < CHAIN_POINTS; k++) {
        c->jitter[k * 3] = clamp16(int64_t(roundworld(-a->pos[0])) + k * dx / 15);
        c->jitter[k * 3 + 1] = clamp16(int64_t(roundworld(-a->pos[1])) + k * dy / 15);
        c->jitter[k * 3 + 2] = 0;
    }
}

void killchainline(ObjRecord* object) {
    ChainLine* c = chain(object);
    if (!c || !c->jitter) return;
    // This frees straight too, since it points into the same block. Clearing both pointers makes a
    // second call do nothing.
    MEM_free(0, c->jitter);
    c->jitter = c->straight = nullptr;
}

int32_t drawchainline(ObjRecord* object, void* context) {
    adddraw(static_cast<OrderTable*>(context), drawchaincallback, object, 23);
    return 0;
}

void drawchaincallback(ObjRecord* object) {
    ChainLine* c = chain(object);
    const ViewRec* view = currentview;
    if (!c || !c->jitter || !c->ends[0] || !c->ends[1] || !view || !view->table) return;
    bool mirrored = viewmirrored(view);
    // A facing whose high byte has 4 in its low four bits, such as 0x0400, shifts both ends by one
    // world unit in x. The sign of o is flipped for a mirrored view, so the mirrored x is the
    // exact negative of the unmirrored one.
    int32_t o = ((uint16_t(facingof(c->ends[0])) >> 8) & 15) == 4 ? -1 : 0;
    int32_t ends[2][2];
    for (int e = 0; e < 2; e++) {
        int32_t x = c->ends[e]->pos[0], y = c->ends[e]->pos[1];
        if (mirrored) x = -x, y = -y;
        ends[e][0] = mirrored ? roundworld(x) + o : roundworld(x) - o;
        ends[e][1] = roundworld(y);
    }
    int16_t* straight = c->straight;
    int16_t* jitter = c->jitter;
    for (int k = 0; k < CHAIN_POINTS; k++) {
        // k runs from 0 to 15, so dividing by 15 puts the last point exactly on the second end.
        // The 64-bit product cannot overflow before the clamp.
        straight[k * 3] = clamp16(ends[0][0] + int64_t(k) * (int64_t(ends[1][0]) - ends[0][0]) / 15);
        straight[k * 3 + 1] = clamp16(ends[0][1] + int64_t(k) * (int64_t(ends[1][1]) - ends[0][1]) / 15);
        straight[k * 3 + 2] = 0;
    }
    // The first point is pinned to its end; the last one wobbles like the others.
    jitter[0] = straight[0];
    jitter[1] = straight[1];
    jitter[2] = 0;
    for (int k = 1; k < CHAIN_POINTS; k++)
        for (int axis = 0; axis < 2; axis++) {
            // The previous point was already moved in this pass, while this one still has its
            // place from the last draw, so a disturbance travels along the chain.
            int32_t prev = int32_t(straight[(k - 1) * 3 + axis]) - jitter[(k - 1) * 3 + axis];
            int32_t here = int32_t(straight[k * 3 + axis]) - jitter[k * 3 + axis];
            int32_t d = (prev + here) / 2;
            int32_t s = straight[k * 3 + axis];
            // Division truncates toward zero, so small offsets die out: prev 0 and here 1 give d =
            // 0, and the point snaps to the line. With here 2, d is 1 and the point lands r below
            // the line's value, the side it was on.
            if (d == 0)
                jitter[k * 3 + axis] = int16_t(s);
            else {
                int32_t r = int32_t(RAND_range(RANDSTREAM_DISPLAY, 4, RAND_HERE));
                jitter[k * 3 + axis] = clamp16(d < 0 ? s + r : s - r);
            }
        }
    ProjPoint projected[CHAIN_POINTS];
    PROJ_points16(jitter, projected, CHAIN_POINTS);
    for (int k = 0; k + 1 < CHAIN_POINTS; k++) {
        ScreenPoint screen[2];
        // A segment without two clipped end points is skipped, but later ones may still be
        // visible.
        if (PROJ_clipedge(&projected[k], screen) != 2) continue;
        DrawCmd* command = alloccommand(view->table, 0);
        if (isrefusedcommand(command)) return;
        uint8_t* at = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
        for (int e = 0; e < 2; e++) {
            // Whole screen points become 16.16; shifting as unsigned keeps negative coordinates
            // well defined. The depth is that of the projected point, held at 1 or more.
            const int32_t point[3] = {int32_t(uint32_t(screen[e].x) << 16), int32_t(uint32_t(screen[e].y) << 16),
                                      std::max(projected[k + e].depth, 1)};
            std::memcpy(at, point, 12);
            at += 12;
        }
        const uint8_t colour[4] = {CHAINGREY, CHAINGREY, CHAINGREY, CHAINALPHA};
        std::memcpy(at, colour, 4);
        std::memcpy(at + 4, colour, 4);
        addcommand(view->table, command, CHAINBUCKET);
    }
}
