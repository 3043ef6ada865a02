// Head look-at of the player figures: a player turns his head toward an object or another player for
// a number of ticks, through a look-at controller taken from his model's pool.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

constexpr int16_t LOOKAT_FOREVER = 0x7FFF;   // time left that never runs down
constexpr int32_t LOOKAT_EASETICKS = 30;     // the last ticks ease the head back

enum : uint8_t { LOOKATKIND_OBJECT = 0, LOOKATKIND_PLAYER = 1 };

void ANIM_lookat(PlayerRec* player, ObjRecord* target, int32_t ticks);
void ANIM_lookatplayer(PlayerRec* player, PlayerRec* other, int32_t ticks);
// Per tick: counts the time down by the ticks of this frame and feeds the controller the target.
void ANIM_lookatupdate(PlayerRec* player);
// The controller goes back to the pool.
void ANIM_lookatend(PlayerRec* player);
void ANIM_lookatstop(PlayerRec* player);
// Drops the controller without returning it (the records are being set up).
void ANIM_lookatclear(PlayerRec* player);
// The target while a controller is held, else null.
ObjRecord* ANIM_lookattarget(const PlayerRec* player);
