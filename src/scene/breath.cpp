/*
 * Runs breath puffs from two fixed pools, with puffs holding pointers into the particle pool.
 * Starting a puff also runs its first step; each later step moves and fades the old particles,
 * then emits new ones while any are owed. Drawing is queued per figure and finds that figure's
 * puffs again by owner. The two live counts must match the used marks, so particles are released
 * through one routine.
 */
#include "scene/breath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/environment.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "engine/random.h"
#include "match/physics.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "render/vram.h"
#include "scene/effectart.h"

namespace {

constexpr int32_t POSJITTER = 8192, VELJITTER = 1024, SIZEJITTER = 8, ALPHAJITTER = 32, DAMPJITTER = 32;
constexpr int32_t FADEDIVISOR = 20;
// About 4.8 in 16.16, the factor from particle positions to the units that are projected.
constexpr int32_t WORLDFIXED = 0x4CCCC;

BreathParticle particles[BREATH_PARTICLES];
BreathPuff puffs[BREATH_PUFFS];
int32_t livecount, puffcount;
EffectTexture texture{nullptr, -1, 0, 0, 0, 0};

// Marks the particle used but leaves livecount to the caller.
BreathParticle* takeparticle() {
    for (BreathParticle& p : particles)
        if (!p.used) {
            p = BreathParticle{};
            p.used = 1;
            return &p;
        }
    return nullptr;
}

// Subtracting half of each range centres the jitter on the puff's values. Size, alpha and damping
// are cut to bytes, so the base values must leave room for their jitter or they wrap.
void emit(BreathPuff* puff, BreathParticle* p) {
    for (int i = 0; i < 3; i++) p->pos[i] = puff->pos[i] + int32_t(RAND_range(2, 2 * POSJITTER, RAND_HERE)) - POSJITTER;
    for (int i = 0; i < 3; i++)
        p->vel[i] = int16_t(puff->dir[i] + int32_t(RAND_range(2, 2 * VELJITTER, RAND_HERE)) - VELJITTER);
    p->size = uint8_t(puff->basesize + RAND_range(2, 2 * SIZEJITTER, RAND_HERE) - SIZEJITTER);
    p->alpha = uint8_t(puff->basealpha + RAND_range(2, 2 * ALPHAJITTER, RAND_HERE) - ALPHAJITTER);
    p->cell = uint8_t(RAND_range(2, 32, RAND_HERE));
    p->damping = uint8_t(puff->basedamping + RAND_range(2, 2 * DAMPJITTER, RAND_HERE) - DAMPJITTER);
    // The extra 1 makes even the faintest particle end. Alpha 80 gives a fade of 5 and a life of
    // 16 steps.
    p->fade = uint8_t(p->alpha / FADEDIVISOR + 1);
}

// Fills free slots until the draw, the puff's remaining count, its slots or the scene's particle
// limit runs out. A burst of 3 asks for 2 or 3; what cannot be placed stays owed for a later step.
void burst(BreathPuff* puff) {
    int32_t n = int32_t(RAND_range(2, 2, RAND_HERE)) + puff->burst - 1;
    for (int slot = 0; slot < BREATH_SLOTS && n > 0 && puff->toemit > 0 && livecount < BREATH_PARTICLES; slot++) {
        if (puff->particles[slot]) continue;
        BreathParticle* p = takeparticle();
        if (!p) break;
        emit(puff, p);
        puff->particles[slot] = p;
        puff->live++;
        livecount++;
        puff->toemit--;
        n--;
    }
}

// One particle's step: false when it died.
bool stepparticle(BreathParticle* p) {
    for (int i = 0; i < 3; i++) p->pos[i] += 4 * p->vel[i];
    p->pos[2] += BREATH_RISE;
    int32_t unit[2];
    PHYS_polartovec(envconditions.winddirection & 0xFFF, unit, 0x8000);
    // Drift grows with size, so a swollen particle is carried further. The product needs 64 bits:
    // speed 665 at size 255 already passes the 32-bit range.
    const int64_t v = envconditions.windspeed;
    p->pos[0] += int32_t((v * unit[0] * p->size) >> 16);
    p->pos[1] += int32_t((v * unit[1] * p->size) >> 16);
    for (int16_t& c : p->vel) c = int16_t((int32_t(c) * p->damping) >> 8);
    p->cell = uint8_t((p->cell + 1) & 31);
    if (p->size != 255) p->size = uint8_t(std::min(p->size + 4, 255));
    // Tested before the subtraction, so alpha cannot wrap below zero. The dead particle is still
    // marked used until the caller releases it.
    if (p->fade >= p->alpha) return false;
    p->alpha = uint8_t(p->alpha - p->fade);
    return true;
}

// The slot must hold a particle. The pool mark, the slot and both counts change together.
void releaseparticle(BreathPuff* puff, int slot) {
    puff->particles[slot]->used = 0;
    puff->particles[slot] = nullptr;
    puff->live--;
    livecount--;
}

void drawparticle(const BreathParticle& p, bool mirrored) {
    const float sign = mirrored ? -1.0f : 1.0f;
    const int32_t point[3] = {int32_t(sign * float((int64_t(p.pos[0]) * WORLDFIXED) >> 16)),
                              int32_t(sign * float((int64_t(p.pos[1]) * WORLDFIXED) >> 16)),
                              int32_t((int64_t(p.pos[2]) * WORLDFIXED) >> 16)};
    ProjPoint e{};
    PROJ_points32(point, &e, 1);
    const int32_t depth = e.depth;
    // Drops points at or before the near plane, and also those whose shifted depth is zero, since
    // it divides below.
    if ((depth >> 5) <= (PROJ_getnear().fixed >> 5) || (depth >> 5) <= 0 || !(e.code & PROJ_VISIBLE)) return;
    // Focal length over depth in 16.16. The half size h comes out in quarter pixels: size 64
    // stands for 4 units, and at a scale of 2 that is 8 pixels, or h = 32.
    const int64_t scale = (int64_t(std::lround(double(currentview->focal) * 65536.0)) * 32 / (depth >> 5)) << 6;
    const int64_t h = (((int64_t(p.size) << 12) * scale) >> 16) >> 14;
    if (h <= 0) return;
    const int64_t x = e.sx >> 14, y = e.sy >> 14;
    const int64_t w4 = int64_t(currentview->width) * 4, h4 = int64_t(currentview->height) * 4;
    if (x + h < 0 || y + h < 0 || x - h > w4 || y - h > h4) return;
    const float x0 = float(x - h) * 0.25f, x1 = float(x + h) * 0.25f, y0 = float(y - h) * 0.25f, y1 = float(y + h) * 0.25f;
    const float q = 65536.0f / float(depth);
    const uint32_t colour = uint32_t(p.alpha) << 24 | 0xFFFFFF;
    // The texture holds cells of 16 texels, eight to a row: cell 13 starts at 80, 16. The span of
    // 15 keeps the quad inside its cell.
    const float u0 = float(texture.pagex + (p.cell & 7) * 16), v0 = float(texture.pagey + (p.cell / 8) * 16);
    begindraw(PRIM_QUAD);
    vertexptr[0] = RenderVertex{x0, y0, q, colour, u0, v0, q};
    vertexptr[1] = RenderVertex{x1, y0, q, colour, u0 + 15.0f, v0, q};
    vertexptr[2] = RenderVertex{x1, y1, q, colour, u0 + 15.0f, v0 + 15.0f, q};
    vertexptr[3] = RenderVertex{x0, y1, q, colour, u0, v0 + 15.0f, q};
    commitdraw();
}

// The layer routine: every visible puff of the figure.
void drawpuffs(ObjRecord* owner) {
    if (!texture.texture || !currentview) return;
    setrenderstate(RS_TEXTURE, texture.texture->page);
    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_ALPHAREF, 255);
    setrenderstate(RS_ALPHATEST, 1);
    const bool mirrored = viewmirrored(currentview);
    for (const BreathPuff& puff : puffs) {
        if (!puff.used || puff.owner != owner || puff.visible <= 0) continue;
        for (const BreathParticle* p : puff.particles)
            if (p) drawparticle(*p, mirrored);
    }
}

}  // namespace

// Frees the earlier texture first, so it can be called again. Clearing the pools makes every puff
// pointer handed out before stale.
void initbreath(uint16_t archive, uint32_t entry) {
    EFFECT_free(&texture);
    EFFECT_loadalphaentry(archive, entry, &texture);
    std::memset(particles, 0, sizeof particles);
    std::memset(puffs, 0, sizeof puffs);
    livecount = puffcount = 0;
}

void freebreath() {
    EFFECT_free(&texture);
    std::memset(particles, 0, sizeof particles);
    std::memset(puffs, 0, sizeof puffs);
    livecount = puffcount = 0;
}

BreathPuff* startbreath(const BreathStart* start) {
    if (!start || puffcount >= BREATH_PUFFS) return nullptr;
    BreathPuff* puff = nullptr;
    for (BreathPuff& p : puffs)
        if (!p.used) {
            puff = &p;
            break;
        }
    if (!puff) return nullptr;
    *puff = BreathPuff{};
    puff->used = 1;
    // The count is kept signed, so it has to stay within 127 for anything to be emitted.
    puff->toemit = int8_t(start->count);
    puff->burst = start->burst;
    puff->basesize = start->size;
    puff->basealpha = start->alpha;
    puff->basedamping = start->damping;
    puffcount++;
    stepbreath(puff, start->pos, start->dir, start->facing);
    return puff;
}

// The new position and direction affect only particles emitted from now on; living ones keep their
// own. A result of 0 does not free the puff: its place comes back through endbreath.
int32_t stepbreath(BreathPuff* puff, const int32_t position[3], const int16_t direction[3], int32_t facing) {
    if (!puff || !puff->used) return 0;
    for (int i = 0; i < 3; i++) {
        puff->pos[i] = position[i];
        puff->dir[i] = direction[i];
    }
    puff->facing = uint16_t(facing);
    // Old particles move before the burst, so new ones are not stepped in the step that creates
    // them.
    for (int slot = 0; slot < BREATH_SLOTS; slot++)
        if (puff->particles[slot] && !stepparticle(puff->particles[slot])) releaseparticle(puff, slot);
    if (puff->toemit > 0 && livecount < BREATH_PARTICLES) burst(puff);
    // With no particle alive but some still owed, as when the scene's limit is reached, the puff
    // stays active and waits.
    if (puff->live == 0) return puff->toemit > 0 ? 1 : 0;
    puff->visible = 1;
    return 1;
}

// Hands back the living particles as well; otherwise they would stay used and count against the
// scene's limit.
void endbreath(BreathPuff* puff) {
    if (!puff || !puff->used) return;
    for (int slot = 0; slot < BREATH_SLOTS; slot++)
        if (puff->particles[slot]) releaseparticle(puff, slot);
    puff->used = 0;
    puffcount--;
}

void drawbreath(BreathPuff* puff, OrderTable* table, ObjRecord* owner) {
    if (!puff || !puff->used || puff->visible <= 0 || !table) return;
    // The queued routine receives only the figure, so the owner must be stored here for it to find
    // the puff.
    puff->owner = owner;
    adddraw(table, drawpuffs, owner, BREATH_LAYER);
}

uint8_t BREATH_density(int32_t temperature) {
    if (temperature > 38) return 0;
    // Relies on the cut to a byte: at 15 degrees or less, 80 - 120 = -40 becomes 216, and at 38 it
    // becomes 32. Warmer air therefore gives fainter breath.
    return uint8_t(80 - 8 * std::max(temperature, 15));
}

int32_t BREATH_livecount() { return livecount; }
int32_t BREATH_puffcount() { return puffcount; }
bool BREATH_hastexture() { return texture.texture != nullptr; }
