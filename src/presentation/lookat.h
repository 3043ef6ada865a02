// Head look-at of the player figures.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

void ANIM_lookat(PlayerRec* player, ObjRecord* target, int32_t ticks);
void ANIM_lookatclear(PlayerRec* player);
void ANIM_lookatstop(PlayerRec* player);
void ANIM_lookatupdate(PlayerRec* player);
