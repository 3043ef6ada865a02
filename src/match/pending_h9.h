// Ball services the officials call that the ball module does not offer yet.
#pragma once
#include <cstdint>

#include "match/ball.h"

// The ball rests with an official.
void BALL_settee(PlayerRec* official);
// The ball comes loose.
void BALL_fumble();
// The ball body; null when none.
ObjRecord* BALL_body();
// A player of the ball record by index, and back (-1 = none).
PlayerRec* BALL_player(int16_t index);
int16_t BALL_playerindex(const PlayerRec* player);
