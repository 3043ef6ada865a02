// Hits on players: the tackle strength and the hit on the ball carrier, knock-backs, putting players
// on the ground with the toughness loss and the injury roll, uniform dirt and turf marks.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

// The tackle strength (-9999: no tackle); the wrap-up chance (0..100) through wrapchance.
int16_t PLAYER_contact(PlayerRec* carrier, PlayerRec* tackler, int32_t* wrapchance);
// A tackle on the ball carrier: 1 when the hit was processed.
int32_t PLAYER_hitfumble(PlayerRec* carrier, PlayerRec* tackler, int32_t wrapchance);
// Throws a away from b and takes him down; 1.
int32_t PLAYER_pushapart(PlayerRec* a, PlayerRec* b);
// 1 when a pending knock-back was applied this tick.
int32_t PLAYER_knockback(PlayerRec* record);
void PLAYER_tackled(PlayerRec* record);
void PLAYER_falldown(PlayerRec* record);
void PLAYER_downandinjury(PlayerRec* record);
void PLAYER_bothtackled(PlayerRec* a, PlayerRec* b);
void PLAYER_reducerating(PlayerRec* record, int32_t amount);
void PLAYER_adddirt(PlayerRec* record);
void PLAYER_turfmark(PlayerRec* record);
// The draw ranges of a hit on the carrier: the fumble range with no catch pending (at least 10
// before the arcade and code cuts) and the drop range while a catch is pending (at least 2).
int32_t PLAYER_fumblerange(const PlayerRec* carrier, const PlayerRec* tackler);
int32_t PLAYER_droprange(const PlayerRec* carrier, const PlayerRec* tackler);
// One of the hit sounds at the player's position, chosen by n.
void PLAYER_randomsound(PlayerRec* record, int32_t n);
