// The officials and field markers: their per-tick run and animation, their steps (codes 66-75) and
// the stock "no" routine of the assignment table.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

// Per tick from the player update: the officials' assignments, then their positioning.
void REF_updateofficials();
void REF_animateofficials();
// The carrier-down event with the tackler.
void REF_carrierdown(PlayerRec* tackler);
// The forward-progress value of a ball carrier.
int32_t REF_carrierprogress(const PlayerRec* carrier);
// The stock "no": 0.
int16_t REF_false(PlayerRec* player);
// Start of the officials' steps 66-75.
int16_t REF_stepstart(PlayerRec* player);

struct ObjList;
// Match start: clears the officials' part of the game state (keeping the clock, line to gain, down
// and period when a saved game is resumed), makes the four officials and four markers in the list,
// places them and registers them with the match snapshots.
void REF_createofficials(ObjList* list, bool resuming);
void REF_freeofficials();
// Resets the officials and markers for a new play: stopped at the origin, queues cleared.
void REF_placeofficials();
