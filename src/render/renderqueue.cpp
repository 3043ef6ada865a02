#include "render/renderqueue.h"

#include "platform/pages.h"
#include "platform/thread.h"
#include "render/accelbackend.h"
#include "render/d3dbackend.h"
#include "render/rendermode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

// ---- module state ----

static PlatLock renderlock;  // device changes, mode queries, clears, the flip and the default list
static RenderStateBlock currentblock;  // what drawing code sets
static RenderStateBlock deviceblock;   // what the back end was last told
static RenderStateList defaultstates;
static VertexBuffer buffers[VERTEXBUFFERS];
static uint32_t buffersequence;  // the count of buffers taken, which orders their drawing
static void* vertexregion;
static VertexBuffer* currentbuffer;  // the one the last primitive went into
// The buffers in use (with memory, not empty), a bit each by index: the searches below visit only
// these, in index order as a scan of all of them would.
static uint64_t usedbuffers[VERTEXBUFFERS / 64];
static uint32_t primtype = PRIM_NONE;
static uint32_t primcount;           // n of PRIM_TRIANGLES
static uint32_t committed;           // vertices left by the last converter
RenderVertex* vertexptr;
static uint32_t queueflags;
static int firstedge;                // the clipper starts at this edge
static float clipx0, clipx1, clipy0, clipy1;
static RenderMode keptmode;
static RenderDevState devstate = RDS_OFF;
static const RenderOps* ops;
static bool textureschanged;
// Room for a primitive that cannot be queued; commitdraw drops whatever is written here.
static RenderVertex scratch[6];

// ---- the back-end list ----

const RenderOps* renderbackends[RENDERBACKENDS] = {nullptr, &d3dops, &glideops, &glideops};

// ---- state blocks ----

static void setstateinblock(RenderStateBlock& block, uint32_t state, uint32_t value) {
    if (state >= RENDERSTATES) return;
    block.checksum ^= block.values[state] ^ value;
    block.values[state] = value;
    block.dirty[state >> 5] |= 1u << (state & 31);
}

static bool blocksequal(const RenderStateBlock& a, const RenderStateBlock& b) {
    return a.checksum == b.checksum && std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

static uint32_t statevalue(const RenderStateBlock& block, uint32_t state) {
    return state < RENDERSTATES ? block.values[state] : 0;
}

// Tells the back end and notes it in the device block.
static void sendstate(uint32_t state, uint32_t value) {
    if (ops && ops->setstate) ops->setstate(state, value);
    if (deviceblock.values[state] != value) setstateinblock(deviceblock, state, value);
}

static void applystatelist(const RenderStateList& list) {
    for (uint32_t i = 0; i < list.count; ++i) {
        const RenderStatePair& pair = list.pairs[i];
        if (pair.state < RENDERSTATES && currentblock.values[pair.state] != pair.value)
            setstateinblock(currentblock, pair.state, pair.value);
    }
}

static void sendallstates() {
    for (uint32_t state = 0; state < RENDERSTATES; ++state) sendstate(state, currentblock.values[state]);
}

static void applybufferstates(const VertexBuffer& buffer) {
    for (uint32_t state = 0; state < RENDERSTATES; ++state)
        if (buffer.block.values[state] != deviceblock.values[state]) sendstate(state, buffer.block.values[state]);
}

static void addstate(RenderStateList& list, uint32_t state, uint32_t value) {
    if (list.count < list.capacity) list.pairs[list.count++] = {state, value};
}
static void addstatef(RenderStateList& list, uint32_t state, float value) {
    addstate(list, state, std::bit_cast<uint32_t>(value));
}

// The list is built in place at its full size; trimming leaves it no spare room.
static void trimstatelist(RenderStateList& list) { list.capacity = list.count; }

static void makedefaultstates() {
    RenderStateList& list = defaultstates;
    list.count = 0;
    list.capacity = RENDERSTATES;
    for (uint32_t s = 0; s < RS_MAXSTAGES; ++s) {
        addstate(list, RS_ADDRESSU + s, 1);
        addstate(list, RS_ADDRESSV + s, 1);
        addstate(list, RS_ANTIALIAS + s, 0);
        addstate(list, RS_ALPHATEST + s, 1);
        addstate(list, RS_ALPHAREF + s, 255);
        addstate(list, RS_COLOUROP + s, 0);
        addstatef(list, RS_LODBIAS + s, -0.5f);
        addstate(list, RS_PERSPECTIVE + s, 1);
        addstate(list, RS_FILTER + s, 1);
        addstate(list, RS_TEXTURE + s, 0xFFFFFFFFu);
        addstate(list, RS_UNUSED40 + s, 0xFFFFFFFFu);
        addstatef(list, RS_USCALE + s, 1.0f);
        addstatef(list, RS_VSCALE + s, 1.0f);
    }
    addstate(list, RS_STAGES, 1);
    addstate(list, RS_STAGE2OP, 4);
    addstate(list, RS_DITHER, 1);
    addstate(list, RS_CULL, 0);
    addstate(list, RS_FOGMODE, 0);
    addstate(list, RS_FOGCOLOUR, 0xFFFFFFFFu);
    addstate(list, RS_DEPTHBIAS, 0);
    addstate(list, RS_DEPTHWRITE, 1);
    addstate(list, RS_DEPTHCOMPARE, 1);
    addstatef(list, RS_FOGDENSITY, 1.0f);
    addstatef(list, RS_FOGEND, 1.0f);
    addstatef(list, RS_FOGSTART, 0.0f);
    trimstatelist(list);
}

void setrenderstate(uint32_t state, uint32_t value) {
    if (state < RENDERSTATES && currentblock.values[state] != value) setstateinblock(currentblock, state, value);
}

void setrenderstatef(uint32_t state, float value) { setrenderstate(state, std::bit_cast<uint32_t>(value)); }

uint32_t getrenderstate(uint32_t state) { return statevalue(currentblock, state); }

void lockrender() { PLAT_enterlock(renderlock); }
void unlockrender() { PLAT_leavelock(renderlock); }

void resetrenderstates() {
    PLAT_enterlock(renderlock);
    applystatelist(defaultstates);
    sendallstates();
    PLAT_leavelock(renderlock);
}

void pushtexturestage() {
    uint32_t count = currentblock.values[RS_STAGES];
    if (count >= RS_MAXSTAGES) return;
    for (uint32_t group = 0; group < RS_GROUPS; ++group)
        for (uint32_t i = count; i >= 1; --i)
            setstateinblock(currentblock, group * 4 + i, currentblock.values[group * 4 + i - 1]);
    setstateinblock(currentblock, RS_STAGES, count + 1);
}

void poptexturestage() {
    uint32_t count = currentblock.values[RS_STAGES];
    if (count <= 1) return;
    // A count past the stages a group holds copies no further than the group's last stage.
    uint32_t stages = std::min<uint32_t>(count, RS_MAXSTAGES);
    for (uint32_t group = 0; group < RS_GROUPS; ++group)
        for (uint32_t i = 0; i + 2 <= stages; ++i)
            setstateinblock(currentblock, group * 4 + i, currentblock.values[group * 4 + i + 1]);
    setstateinblock(currentblock, RS_STAGES, count - 1);
}

const RenderStateBlock* devicestateblock() { return &deviceblock; }
const RenderStateList* defaultstatelist() { return &defaultstates; }

// ---- vertex buffers ----

static uint32_t indexof(const VertexBuffer& buffer) { return uint32_t(&buffer - buffers); }
static void markused(const VertexBuffer& buffer, bool used) {
    const uint32_t i = indexof(buffer);
    if (used) usedbuffers[i >> 6] |= uint64_t(1) << (i & 63);
    else usedbuffers[i >> 6] &= ~(uint64_t(1) << (i & 63));
}

// Calls visit(buffer) for each buffer in use, in index order, until it returns true.
template <typename Visit>
static void eachused(Visit visit) {
    for (uint32_t word = 0; word < VERTEXBUFFERS / 64; ++word)
        for (uint64_t bits = usedbuffers[word]; bits; bits &= bits - 1)
            if (visit(buffers[64 * word + uint32_t(std::countr_zero(bits))])) return;
}

static void resetbuffer(VertexBuffer& buffer) {
    markused(buffer, false);
    buffer.flags = VB_EMPTY;
    buffer.write = buffer.memory;
    buffer.room = buffer.capacity;
    // An emptied buffer is no longer where the next primitive goes without choosing again.
    if (currentbuffer == &buffer) currentbuffer = nullptr;
}

static void freevertexbuffers() {
    if (vertexregion) PLAT_freepages(vertexregion, VERTEXREGIONBYTES);
    vertexregion = nullptr;
    for (VertexBuffer& buffer : buffers) buffer = VertexBuffer{};
    for (uint64_t& word : usedbuffers) word = 0;
    currentbuffer = nullptr;
}

// One page-backed region, reserved once and cut into the buffers; buffer records never move.
static int makevertexbuffers() {
    freevertexbuffers();
    vertexregion = PLAT_allocpages(VERTEXREGIONBYTES);
    if (!vertexregion) return 0;
    for (uint32_t i = 0; i < VERTEXBUFFERS; ++i) {
        VertexBuffer& buffer = buffers[i];
        buffer.memory = reinterpret_cast<RenderVertex*>(static_cast<uint8_t*>(vertexregion) + i * BUFFERBYTES);
        buffer.capacity = BUFFERVERTICES;
        buffer.block = RenderStateBlock{};
        resetbuffer(buffer);
    }
    return 1;
}

const VertexBuffer* vertexbuffer(int index) {
    return index >= 0 && index < VERTEXBUFFERS && buffers[index].memory ? &buffers[index] : nullptr;
}

static void flushbuffer(VertexBuffer& buffer) {
    uint32_t vertices = static_cast<uint32_t>(buffer.write - buffer.memory);
    if (vertices > 0) {
        applybufferstates(buffer);
        if (ops && ops->drawtriangles) ops->drawtriangles(buffer.memory, vertices / 3);
    }
    resetbuffer(buffer);
}

// The first-filled of the flushable buffers (of one state when `checksum` is given); null when none.
static VertexBuffer* oldestbuffer(const uint32_t* checksum) {
    VertexBuffer* oldest = nullptr;
    eachused([&](VertexBuffer& buffer) {
        if ((buffer.flags & VB_LOCKED) || (checksum && buffer.block.checksum != *checksum)) return false;
        if (!oldest || int32_t(buffer.sequence - oldest->sequence) < 0) oldest = &buffer;
        return false;
    });
    return oldest;
}

// Buffers whose states match are drawn one after another, so the back end sees no state change
// between them, in the order they were filled: a run of primitives longer than one buffer goes on
// in a second one, whose primitives must land over the first one's.
static void flushsamestate(VertexBuffer& buffer) {
    if (buffer.flags & VB_LOCKED) return;
    const uint32_t checksum = buffer.block.checksum;
    while (VertexBuffer* next = oldestbuffer(&checksum)) flushbuffer(*next);
}

void flushbuffers() {
    while (VertexBuffer* next = oldestbuffer(nullptr)) flushsamestate(*next);
}

static bool choosebuffer(uint32_t room) {
    VertexBuffer* chosen = nullptr;
    eachused([&](VertexBuffer& buffer) {
        if (buffer.flags & VB_LOCKED) return false;
        if (buffer.room == buffer.capacity) {
            resetbuffer(buffer);
        } else if (buffer.room >= room && blocksequal(buffer.block, currentblock)) {
            chosen = &buffer;
            return true;
        }
        return false;
    });
    // The first empty one: every buffer has memory or none has.
    if (!chosen && buffers[0].memory)
        for (uint32_t word = 0; word < VERTEXBUFFERS / 64 && !chosen; ++word)
            if (~usedbuffers[word]) chosen = &buffers[64 * word + uint32_t(std::countr_one(usedbuffers[word]))];
    if (!chosen) {
        eachused([&](VertexBuffer& buffer) {
            if (!(buffer.flags & VB_LOCKED) && (!chosen || buffer.room < chosen->room)) chosen = &buffer;
            return false;
        });
        if (!chosen) return false;
        flushsamestate(*chosen);
    }
    if (chosen->flags & VB_EMPTY) chosen->sequence = ++buffersequence;
    chosen->flags &= ~VB_EMPTY;
    markused(*chosen, true);
    chosen->block = currentblock;
    currentbuffer = chosen;
    return true;
}

// ---- primitives ----

static void quadtotriangles(RenderVertex* v) {
    v[4] = v[0];
    v[5] = v[2];
    primtype = PRIM_TRIANGLES;
    primcount = 2;
    committed = 6;
}

// Half the diagonal of a pixel-wide square: each corner lies 0.8 pixels from its end point.
constexpr double LINECORNER = 0.5656854249492;

static void linetoquad(RenderVertex* v) {
    double dx = double(v[1].x) - double(v[0].x);
    double dy = double(v[1].y) - double(v[0].y);
    double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) {  // a dot: widened as if the line ran along +x
        dx = 1.0;
        dy = 0.0;
        length = 1.0;
    }
    double k = LINECORNER / length;
    double a = (dx + dy) * k;
    double b = (dy - dx) * k;
    v[2] = v[1];
    v[3] = v[0];
    auto move = [](RenderVertex& p, double mx, double my) {
        p.x = static_cast<float>(p.x + mx);
        p.y = static_cast<float>(p.y + my);
    };
    move(v[0], b, -a);
    move(v[1], a, b);
    move(v[2], -b, a);
    move(v[3], -a, -b);
    primtype = PRIM_QUAD;
    quadtotriangles(v);
}

struct PrimitiveType {
    uint32_t flags;     // 1: the vertex count is multiplied by primcount
    uint32_t vertices;  // committed without a converter
    uint32_t room;
    void (*convert)(RenderVertex* v);
};
static const PrimitiveType primitives[4] = {
    {0, 3, 3, nullptr},
    {1, 3, 3, nullptr},
    {0, 4, 6, quadtotriangles},
    {0, 2, 6, linetoquad},
};

void begindraw(uint32_t type) {
    primtype = type;
    if (type > PRIM_LINE || !vertexregion) {
        primtype = PRIM_NONE;
        vertexptr = scratch;
        return;
    }
    if (type == PRIM_TRIANGLES) primcount = 1;  // drawing code's own run holds the one triangle it has room for
    uint32_t room = primitives[type].room;
    bool chosen = true;
    if ((currentblock.dirty[0] | currentblock.dirty[1]) != 0 || !currentbuffer) chosen = choosebuffer(room);
    if (chosen && currentbuffer->room < room) chosen = choosebuffer(room);
    if (!chosen) {
        primtype = PRIM_NONE;
        vertexptr = scratch;
        return;
    }
    vertexptr = currentbuffer->write;
    currentblock.dirty[0] = 0;
    currentblock.dirty[1] = 0;
}

// Whether x, y, q, u and v of every vertex are finite: a float is infinite or NaN when its exponent
// bits are all ones. Each value is read as the word it was written as (the vertices were just
// stored; a wider read spanning several of those stores would wait for them), with no branch per
// value.
static bool finitevertices(const RenderVertex* v, uint32_t count) {
    auto notfinite = [](const float& value) {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return uint32_t((bits & 0x7F800000u) == 0x7F800000u);
    };
    uint32_t bad = 0;
    for (uint32_t i = 0; i < count; ++i)
        bad |= notfinite(v[i].x) | notfinite(v[i].y) | notfinite(v[i].q) | notfinite(v[i].u) | notfinite(v[i].v);
    return bad == 0;
}

// The point at t of the way from a to b; u and v are weighted by q so that they stay
// perspective-correct.
static RenderVertex clipvertex(const RenderVertex& a, const RenderVertex& b, double t) {
    RenderVertex out;
    out.x = static_cast<float>(a.x + (double(b.x) - a.x) * t);
    out.y = static_cast<float>(a.y + (double(b.y) - a.y) * t);
    uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double ca = (a.colour >> shift) & 0xFF, cb = (b.colour >> shift) & 0xFF;
        double c = std::clamp(ca + (cb - ca) * t + 0.5, 0.0, 255.0);
        colour |= static_cast<uint32_t>(c) << shift;
    }
    out.colour = colour;
    double q = a.q == b.q ? double(a.q) : a.q + (double(b.q) - a.q) * t;
    out.q = static_cast<float>(q);
    out.w = out.q;
    double wa = 1.0 - t, wb = t;
    if (q != 0.0) {
        wa = wa * a.q / q;
        wb = wb * b.q / q;
    }
    out.u = static_cast<float>(wa * a.u + wb * b.u);
    out.v = static_cast<float>(wa * a.v + wb * b.v);
    return out;
}

// Edges: 0 keeps x >= x0, 1 x <= x1, 2 y >= y0, 3 y <= y1; 1 and 3 work as 0 and 2 on negated values.
static float edgevalue(const RenderVertex& p, int edge) {
    switch (edge) {
    case 0: return p.x;
    case 1: return -p.x;
    case 2: return p.y;
    default: return -p.y;
    }
}
static float edgelimit(int edge) {
    switch (edge) {
    case 0: return clipx0;
    case 1: return -clipx1;
    case 2: return clipy0;
    default: return -clipy1;
    }
}

static void commitprimitive();

// Whether every corner lies on the kept side of each edge from first on (the vertices finite): the
// clipper leaves such a triangle as it is.
static bool insideedges(const RenderVertex* t, int first) {
    const float minx = std::min(std::min(t[0].x, t[1].x), t[2].x), maxx = std::max(std::max(t[0].x, t[1].x), t[2].x);
    const float miny = std::min(std::min(t[0].y, t[1].y), t[2].y), maxy = std::max(std::max(t[0].y, t[1].y), t[2].y);
    return (first > 0 || minx >= edgelimit(0)) && (first > 1 || -maxx >= edgelimit(1)) &&
           (first > 2 || miny >= edgelimit(2)) && (first > 3 || -maxy >= edgelimit(3));
}

// Clips count triangles in place against the edges from first on. A triangle wholly outside is
// replaced by the run's last one; a triangle with one corner outside keeps one part and queues the
// other as a new triangle, which is clipped against the later edges only. Returns the triangles removed.
static uint32_t cliptriangles(int first, RenderVertex* vertices, uint32_t count) {
    uint32_t removed = 0;
    uint32_t index = 0;
    while (index < count) {
        RenderVertex* tri = vertices + 3 * index;
        if (insideedges(tri, first)) {  // most triangles: no edge from first on cuts them
            ++index;
            continue;
        }
        bool gone = false;
        for (int edge = first; edge <= 3 && !gone; ++edge) {
            RenderVertex* a = &tri[0];
            RenderVertex* b = &tri[1];
            RenderVertex* c = &tri[2];
            if (edgevalue(*b, edge) < edgevalue(*a, edge)) std::swap(a, b);
            if (edgevalue(*c, edge) < edgevalue(*b, edge)) std::swap(b, c);
            if (edgevalue(*b, edge) < edgevalue(*a, edge)) std::swap(a, b);
            double limit = edgelimit(edge);
            double va = edgevalue(*a, edge), vb = edgevalue(*b, edge), vc = edgevalue(*c, edge);
            if (vc < limit) {
                ++removed;
                --count;
                if (index != count) std::memcpy(tri, vertices + 3 * count, 3 * sizeof(RenderVertex));
                gone = true;
            } else if (va >= limit) {
                continue;
            } else if (vb < limit) {
                RenderVertex na = clipvertex(*a, *c, (limit - va) / (vc - va));
                RenderVertex nb = clipvertex(*b, *c, (limit - vb) / (vc - vb));
                *a = na;
                *b = nb;
            } else {
                RenderVertex pa = *a, pb = *b, pc = *c;
                begindraw(PRIM_TRIANGLE);
                RenderVertex* added = vertexptr;
                added[0] = clipvertex(pa, pb, (limit - va) / (vb - va));
                added[2] = clipvertex(pa, pc, (limit - va) / (vc - va));
                added[1] = pc;
                *a = added[0];
                int savedfirst = firstedge;
                firstedge = edge + 1;
                commitprimitive();
                firstedge = savedfirst;
            }
        }
        if (!gone) ++index;
    }
    return removed;
}

static void commitprimitive() {
    uint32_t type = primtype;
    primtype = PRIM_NONE;  // a second commit without begindraw adds nothing
    VertexBuffer* buffer = currentbuffer;
    if (type > PRIM_LINE || !buffer || vertexptr != buffer->write) return;
    RenderVertex* v = vertexptr;
    const PrimitiveType& prim = primitives[type];
    uint32_t count;
    if (prim.convert) {
        prim.convert(v);
        count = committed;
        primtype = PRIM_NONE;
    } else {
        count = prim.vertices * ((prim.flags & 1) ? primcount : 1);
    }
    if (count > buffer->room || !finitevertices(v, count)) return;  // dropped; its room stays free
    buffer->write += count;
    buffer->room -= count;
    if (!(queueflags & QUEUE_CLIP)) return;
    buffer->flags |= VB_CLIPPED;

    RenderVertex* end = v + count;
    uint32_t saved = buffer->flags;
    buffer->flags |= VB_LOCKED;  // nested begindraws neither choose nor flush it
    uint32_t removed = cliptriangles(firstedge, v, count / 3);
    if (removed > 0) {
        // Triangles the clipper appended to this buffer fill the hole the removed ones left.
        uint32_t hole = 3 * removed;
        uint32_t appended = static_cast<uint32_t>(buffer->write - end);
        uint32_t moved = std::min(appended, hole);
        std::memmove(end - hole, buffer->write - moved, moved * sizeof(RenderVertex));
        buffer->write -= hole;
        buffer->room += hole;
    }
    buffer->flags = saved;
}

void commitdraw() { commitprimitive(); }

void setclipflag(uint32_t bits, int on) {
    if (on)
        queueflags |= bits;
    else
        queueflags &= ~bits;
}

void setcliprect(float x0, float y0, float x1, float y1) {
    if (x0 == 0.0f && y0 == 0.0f && x1 == float(keptmode.width) && y1 == float(keptmode.height)) {
        // The whole screen: primitives may reach 2 pixels past its edges unclipped.
        x0 -= 2.0f;
        y0 -= 2.0f;
        x1 += 2.0f;
        y1 += 2.0f;
    }
    clipx0 = x0;
    clipx1 = x1;
    clipy0 = y0;
    clipy1 = y1;
}

void setclipbox(float x0, float y0, float x1, float y1) {
    bool inside = x0 >= clipx0 && y0 >= clipy0 && x1 <= clipx1 && y1 <= clipy1;
    setclipflag(QUEUE_CLIP, inside ? 0 : 1);
}

// ---- device control ----

static int call(int (*slot)()) { return ops && slot ? slot() : 0; }

// setmode, startvram, the mode recorded and the default states sent: the state reached.
static RenderDevState openmode(const RenderMode& mode) {
    if (!ops || !ops->setmode || !ops->setmode(&mode)) return devstate;
    devstate = RDS_MODE;
    if (!startvram()) return devstate;
    devstate = RDS_VRAM;
    keptmode = mode;
    devstate = RDS_RUNNING;
    resetrenderstates();
    return devstate;
}

int startrender(int backend) {
    PLAT_enterlock(renderlock);
    if (devstate != RDS_OFF || vertexregion) stoprender();  // started twice: the first start is undone
    currentblock = RenderStateBlock{};
    deviceblock = RenderStateBlock{};
    makedefaultstates();
    int made = makevertexbuffers();
    queueflags = 0;
    firstedge = 0;
    primtype = PRIM_NONE;
    vertexptr = nullptr;
    ops = backend >= 0 && backend < RENDERBACKENDS ? renderbackends[backend] : nullptr;
    int ok = made && ops && call(ops->init);
    if (ok)
        devstate = RDS_DRIVER;
    else
        stoprender();
    PLAT_leavelock(renderlock);
    return ok ? 1 : 0;
}

int stoprender() {
    PLAT_enterlock(renderlock);
    freevertexbuffers();
    defaultstates.count = 0;
    if (devstate == RDS_SUSPENDED) devstate = RDS_TEXTURES;  // mode and video memory went at the suspend
    if (devstate == RDS_RUNNING) devstate = RDS_VRAM;
    if (devstate == RDS_VRAM) {
        stopvram();
        devstate = RDS_MODE;
    }
    if (devstate == RDS_MODE) {
        call(ops ? ops->closemode : nullptr);
        devstate = RDS_TEXTURES;
    }
    if (devstate == RDS_TEXTURES) {
        call(ops ? ops->closetextures : nullptr);
        devstate = RDS_DRIVER;
    }
    if (devstate == RDS_DRIVER) {
        call(ops ? ops->shutdown : nullptr);
        devstate = RDS_OFF;
    }
    ops = nullptr;
    PLAT_leavelock(renderlock);
    return 1;
}

int setrendermode(int width, int height, int depth) {
    RenderMode mode{1, static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(depth)};
    PLAT_enterlock(renderlock);
    int ok = 0;
    if (devstate == RDS_DRIVER && call(ops->opentextures)) devstate = RDS_TEXTURES;
    if (devstate == RDS_TEXTURES) {
        textureschanged = true;
        ok = openmode(mode) == RDS_RUNNING;
    } else if (devstate == RDS_RUNNING) {
        stopvram();
        devstate = RDS_MODE;
        call(ops->closemode);
        devstate = RDS_TEXTURES;
        textureschanged = true;
        ok = openmode(mode) == RDS_RUNNING;
        if (!ok && devstate == RDS_MODE) {
            stopvram();
            call(ops->closemode);
            devstate = RDS_TEXTURES;
        }
    }
    PLAT_leavelock(renderlock);
    return ok;
}

int suspendrender() {
    switch (devstate) {
    case RDS_RUNNING:
    case RDS_VRAM:
        devstate = RDS_VRAM;
        stopvram();
        devstate = RDS_MODE;
        [[fallthrough]];
    case RDS_MODE:
        call(ops->closemode);
        [[fallthrough]];
    case RDS_TEXTURES:
        devstate = RDS_SUSPENDED;
        break;
    default:
        break;
    }
    return 1;
}

int resumerender() {
    if (devstate == RDS_RUNNING) return 1;
    if (devstate != RDS_SUSPENDED) return 0;
    return openmode(keptmode) == RDS_RUNNING ? 1 : 0;
}

int checkrendermode(int width, int height, int depth) {
    PLAT_enterlock(renderlock);
    int ok = ops && ops->checkmode ? ops->checkmode(width, height, depth) : 0;
    PLAT_leavelock(renderlock);
    return ok;
}

void reusablelayers(bool begin) {
    PLAT_enterlock(renderlock);
    flushbuffers();
    if (ops && ops->reusable) ops->reusable(begin);
    PLAT_leavelock(renderlock);
}

void clearbuffers(uint32_t flags, uint32_t colour) {
    PLAT_enterlock(renderlock);
    // The back end clears depth only while depth writes are on.
    if ((flags & CLEAR_DEPTH) && deviceblock.values[RS_DEPTHWRITE] == 0) sendstate(RS_DEPTHWRITE, 1);
    if (ops && ops->clear) ops->clear(colour, flags);
    PLAT_leavelock(renderlock);
}

void clearrender() {
    PLAT_enterlock(renderlock);
    resetrenderstates();
    clearbuffers(CLEAR_COLOUR | CLEAR_DEPTH, 0);
    PLAT_leavelock(renderlock);
}

int fliprender() {
    PLAT_enterlock(renderlock);
    flushbuffers();
    if (ops && ops->flip) ops->flip();
    if (textureschanged) {
        flushtextures();
        textureschanged = false;
    }
    PLAT_leavelock(renderlock);
    return 1;
}

RenderDevState renderdevicestate() { return devstate; }
