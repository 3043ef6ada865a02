// Assignment services that the ruling calls and that later work builds.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

// The slot flags the offence's play gives the player's on-field slot.
uint32_t PLAY_slotflags(const PlayerRec* player);
