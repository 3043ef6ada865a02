// Match services the kicking and motion steps call before the match builds them.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

// The user's kick meter: started with the kicking step, stopped and read at the launch.
void JOY_kickmeterstart(PlayerRec* player);
void JOY_kickmeterstop();
int32_t JOY_kickmetervalue();
// The 12-bit stick heading of the player's controller relative to the camera, 0xFFFF when centred.
uint16_t JOY_stickheading(PlayerRec* player);
// The number of offensive players still setting (0 = all set).
int32_t AI_countready();
