// The celebration step (code 51) of the figures after a play.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

int16_t CELEB_start(PlayerRec* player);
// Ends the celebrations of every player on the celebration step.
void CELEB_endall();
