// Small geometry helpers of the assignment steps: 12-bit headings, folded differences and octants,
// octagonal distances between bodies.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/objects.h"
#include "match/physics.h"
#include "match/player.h"

namespace fieldgeo {

// The whole square root of n, exact: the floating root corrected by a step either way.
inline uint64_t isqrt(uint64_t n)
{
    uint64_t r = uint64_t(std::sqrt(double(n)));
    while (r > 0 && r * r > n)
        r--;
    while ((r + 1) * (r + 1) <= n)
        r++;
    return r;
}

// The difference a - b taken modulo 4096 and folded into 0..2047.
inline int32_t folded(int32_t a)
{
    a &= 4095;
    return a > 2047 ? 4095 - a : a;
}

inline int32_t heading(int32_t dx, int32_t dy)
{
    int32_t v[2] = {dx, dy};
    return PHYS_vectoangle(v) & 4095;
}

inline int32_t octant(int32_t angle) { return ((angle + 256) >> 9) & 7; }

inline int32_t headingto(const PlayerRec* p, int32_t x, int32_t y)
{
    return heading(x - p->body->pos[0], y - p->body->pos[1]);
}

inline int32_t distto(const PlayerRec* p, int32_t x, int32_t y)
{
    return PLAYER_approxdist(x - p->body->pos[0], y - p->body->pos[1]);
}

inline int32_t between(const PlayerRec* a, const PlayerRec* b)
{
    return PLAYER_approxdist(b->body->pos[0] - a->body->pos[0], b->body->pos[1] - a->body->pos[1]);
}

// The horizontal speed as the octagonal length of the velocity.
inline int32_t speed(const PlayerRec* p) { return PLAYER_approxdist(p->body->vel[0], p->body->vel[1]); }

// Lying on the ground: the body's down flag, set by the fall and knock-down animations and cleared when
// he is back on his feet. A stance (the defenders' ready stance, the quarterback under centre) is not.
inline bool lying(const PlayerRec* p) { return p->body && (p->body->flags & BODY_WET) != 0; }

inline bool usercontrolled(const PlayerRec* p) { return (p->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER; }

}  // namespace fieldgeo
