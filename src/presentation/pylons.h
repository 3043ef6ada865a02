// The eight end-zone pylons: a runner who meets one knocks it over; it flies a little in his direction,
// tumbles, falls on its side and wobbles there until it stops. Only one pylon moves at a time, and it is
// put back before the next play. Its draws are stream 0: it moves a body the collision pass meets.
#pragma once
#include <cstdint>

struct ObjRecord;

// A pylon at rest: gravity, friction and the below-ground bit, a pylon volume, stop speed 2048,
// gravity 3328, friction 1, no velocity, upright; no pylon moves afterwards.
void PYLON_setup(ObjRecord* pylon);
// Contact of a player volume with a pylon volume: 1 when the pylon was knocked (the player is then
// put back to his previous position), 0 when another pylon still moves.
uint16_t PYLON_hit(ObjRecord* player, ObjRecord* pylon);
// The moving pylon's per-tick routine.
void PYLON_tick(ObjRecord* pylon);
// The lying pylon's wobble: stops it when slow, else sets the wobble limits and spins from its speed.
void PYLON_wobble(ObjRecord* pylon);
// The moving pylon back upright at its place, at rest; nothing moves afterwards.
void PYLON_reset();

// The moving pylon's state (tests): null when none moves.
struct PylonMotion {
    ObjRecord* pylon;
    int32_t rest[3];
    int16_t angle[3];      // pitch, roll, yaw (not masked)
    int16_t spin[3];
    int16_t lying[2];      // pitch, roll it comes to lie at
    bool wobbling;
    int32_t amplitude;
    int32_t pitchlimit[2], rolllimit[2];
};
const PylonMotion& PYLON_motion();
