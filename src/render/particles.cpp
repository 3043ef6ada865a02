/*
 * Runs ballistic particle sets from creation to drawing. A frame enters through updateparticles,
 * which steps the set only when the elapsed time changed, then transforms and draws it while the
 * last step's visible count is not zero. The stages hand work on through the set's arrays:
 * stepping fills `current`, visibility fills the byte flags, the transform fills `screen`, and
 * drawing reads the flags and `screen` together. An array can be in three-float or four-float
 * layout, so each stage asks for the layout it indexes before touching the data.
 */
#include "render/particles.h"

#include "engine/memory.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"

#include <bit>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t TRIPLES = 0;
constexpr uint32_t QUADS = VA_WIDE;

// Room for one array of count elements of the type, with its alignment slack and block overhead.
bool arrayfits(uint32_t type, uint32_t count) {
    uint64_t elements = uint64_t(count) + MATH_groupsize();
    uint64_t bytes = elements * ((type & VA_WIDE) ? 16 : 12) + MATH_ops()->arrayalign + 64;
    // The size is signed, so it must be tested as positive before the cast; a negative one would
    // turn into a huge unsigned room.
    int32_t largest = MEM_largestfree(0);
    return largest > 0 && bytes <= uint64_t(largest);
}

// Also runs when creation stops midway, when the arrays not yet set up are still the zeroed
// records left by the memset.
void freearrays(ParticleSet* set) {
    for (VertexArray* array : {&set->start, &set->velocity, &set->acceleration, &set->current, &set->screen})
        freearray(array);
}

}  // namespace

ParticleSet* createparticles(uint32_t count, uint32_t divisorbits, uint32_t starttime) {
    auto* set = static_cast<ParticleSet*>(PIX_tryalloc(sizeof(ParticleSet)));
    if (!set) return nullptr;
    std::memset(set, 0, sizeof *set);
    // PIX_tryalloc refuses a size of 0, so an empty set takes one byte instead of failing.
    set->visible = static_cast<uint8_t*>(PIX_tryalloc(count ? count : 1));
    if (!set->visible) {
        MEM_free(0, set);
        return nullptr;
    }
    std::memset(set->visible, 0, count ? count : 1);
    const struct {
        VertexArray* array;
        uint32_t type;
    } arrays[5] = {{&set->start, TRIPLES}, {&set->velocity, TRIPLES}, {&set->acceleration, QUADS},
                   {&set->current, TRIPLES}, {&set->screen, QUADS}};
    for (const auto& a : arrays) {
        // Tested again before each array, because the arrays already set up have used part of the
        // free memory.
        if (!arrayfits(a.type, count)) {
            freearrays(set);
            MEM_free(0, set->visible);
            MEM_free(0, set);
            return nullptr;
        }
        initarray(a.array, a.type, count);
    }
    set->count = count;
    // The bits are reinterpreted, not converted: 0x3F800000 is a divisor of 1.0, which leaves
    // gravity at full strength.
    const float divisor = std::bit_cast<float>(divisorbits);
    float* a = set->acceleration.data;
    for (uint32_t i = 0; i < count; i++) {
        a[4 * i] = 0.0f;
        a[4 * i + 1] = 0.0f;
        a[4 * i + 2] = PARTICLE_GRAVITY;
        a[4 * i + 3] = divisor;
    }
    // updateparticles turns negative elapsed times away, so the first time it accepts differs from
    // -1 and forces a step, even at elapsed 0.
    set->laststep = -1.0f;
    set->starttime = static_cast<float>(starttime);
    set->visibility = markparticlesvisible;
    set->draw = drawparticletriangles;
    for (VertexArray* array : {&set->start, &set->velocity, &set->acceleration, &set->current})
        markarraydirty(array);
    return set;
}

void freeparticles(ParticleSet* set) {
    if (!set) return;
    freearrays(set);
    MEM_free(0, set->visible);
    MEM_free(0, set);
}

// Positions come from the start values each time, not from the previous step, so errors do not
// build up and time may jump or run backwards. With elapsed 0.1, tau is 1 and half is 0.5: a
// divisor of 1 lowers z by 4.905 and adds one whole velocity.
void stepparticles(ParticleSet* set, float elapsed) {
    if (set->prestep) set->prestep(set, elapsed);
    const uint32_t n = set->count;
    // Every array plain: the owner writes start and velocity plainly; current may have been widened
    // for the screen transform.
    transformarray(&set->start, TRIPLES, n);
    transformarray(&set->velocity, TRIPLES, n);
    transformarray(&set->acceleration, QUADS, n);
    transformarray(&set->current, TRIPLES, n);
    const float tau = PARTICLE_TIMESCALE * elapsed;
    const float half = tau * tau / 2.0f;
    const float* p0 = set->start.data;
    const float* v0 = set->velocity.data;
    const float* a = set->acceleration.data;
    float* p = set->current.data;
    for (uint32_t i = 0; i < n; i++) {
        const float d = a[4 * i + 3];
        for (int k = 0; k < 3; k++) p[3 * i + k] = p0[3 * i + k] + tau * v0[3 * i + k] + half * (a[4 * i + k] / d);
    }
    markarraydirty(&set->current);
    // Must follow the position loop, since the default routine judges the new heights.
    set->visiblecount = set->visibility ? set->visibility(set) : 0;
    set->laststep = elapsed;
}

uint32_t markparticlesvisible(ParticleSet* set) {
    transformarray(&set->current, TRIPLES, set->count);
    const float* p = set->current.data;
    uint32_t visible = 0;
    for (uint32_t i = 0; i < set->count; i++) {
        set->visible[i] = p[3 * i + 2] >= 0.0f ? 1 : 0;
        visible += set->visible[i];
    }
    return visible;
}

void transformparticles(ParticleSet* set) {
    // w = 1 on every point, so the screen matrix leaves the depth in the fourth component.
    transformarray(&set->current, QUADS, set->count);
    // The placement and the screen matrix go onto a duplicate, which the pop removes, so the
    // camera is on top again for the next user.
    dupmatrixf(PARTICLE_STACK);
    pretranslatematrixf(PARTICLE_STACK, set->position);
    prerotatematrixf(PARTICLE_STACK, set->rotation);
    loadscreenmatrix(PARTICLE_STACK);
    transformarrayto(PARTICLE_STACK, &set->current, &set->screen);
    popmatrixf(PARTICLE_STACK);
}

void drawparticletriangles(ParticleSet* set) {
    transformarray(&set->screen, QUADS, set->count);
    const float* s = set->screen.data;
    setrenderstate(RS_TEXTURE, 0xFFFFFFFFu);
    setrenderstate(RS_COLOUROP, 0);
    constexpr uint32_t BLUE = 64u << 16 | 64u << 8 | 192u;
    for (uint32_t i = 0; i < set->count; i++) {
        if (!set->visible[i]) continue;
        const float w = s[4 * i + 3];
        if (w <= 0.0f) continue;  // at or behind the eye: no screen position
        const float x = s[4 * i] / w, y = s[4 * i + 1] / w, z = s[4 * i + 2] / w;
        const float q = 1.0f / (1000.0f * z + 3000.0f);
        const float xs[3] = {x - 1.0f, x + 1.0f, x}, ys[3] = {y - 1.0f, y - 1.0f, y + 1.0f};
        const uint32_t alphas[3] = {32, 48, 64};
        begindraw(PRIM_TRIANGLE);
        // The corners lie one unit either side of the projected point, so the triangle keeps its
        // screen size at any depth; alpha rises from 32 to 64 across them.
        for (int k = 0; k < 3; k++) vertexptr[k] = RenderVertex{xs[k], ys[k], q, alphas[k] << 24 | BLUE, 0.0f, 0.0f, q};
        commitdraw();
    }
}

void updateparticles(ParticleSet* set, float time) {
    if (!set) return;
    const float elapsed = time - set->starttime;
    if (elapsed < 0.0f) return;
    // A repeated time keeps the old positions and flags but still transforms and draws, so a set
    // moved while time stands still appears in its new place.
    if (elapsed != set->laststep) stepparticles(set, elapsed);
    if (set->visiblecount) {
        transformparticles(set);
        if (set->draw) set->draw(set);
    }
}
