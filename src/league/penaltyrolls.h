// The penalty rolls the players' update and steps make during a play.
#pragma once
#include <cstdint>

// The on-field player record is the match's; these routines take it by pointer only.
struct PlayerRec;

// The frequency level of a penalty kind (0 = the penalty is off).
int32_t PEN_level(int32_t kind);
// 1 when the penalty of that kind is called on the player.
int32_t PEN_roll(int32_t kind, PlayerRec* player, int32_t playery, int32_t bally);
// True when a flag is pending for the current play.
bool PEN_flagpending();
// Pass interference around the receiver while a pass is in the air.
void PEN_checkcontact(PlayerRec* receiver);
// Encroachment before the snap.
void PEN_checkall();
