// The end-zone pylons of the field dressing, as the collision pass meets them.
#pragma once
#include <cstdint>

struct ObjRecord;

// Contact of a player volume with a pylon volume: 1 when the pylon was knocked (the player is then
// put back to his previous position), 0 when it already wobbles.
uint16_t PYLON_hit(ObjRecord* player, ObjRecord* pylon);
