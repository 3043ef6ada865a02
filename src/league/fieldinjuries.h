// Injuries of on-field players: whether a player is injured, the injury roll of a hit and the tick of
// the injured player's step (code 76).
#pragma once
#include <cstdint>

// The on-field player record is the match's; these routines take it by pointer only.
struct PlayerRec;

// 1 when the player is in his team's injury slots with a state other than healed.
int32_t INJ_onfield(const PlayerRec* player);
void INJ_rolltackle(PlayerRec* player);
int16_t INJ_step(PlayerRec* player);
