// Assignment services that a change of possession calls and that later work builds.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

void ASSIGND_rankbydistance();
// The slot flags the offence's play gives the player's on-field slot.
uint32_t PLAY_slotflags(const PlayerRec* player);
