// Wrap-up tackles: two- and three-player tackle moves chosen from the tackle animation set, the
// steps of the tackler (52), the carrier (53) and a joining player (65), and the break-free roll.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

// Makes the scratch model and clears the counters (match start); WRAP_free releases its two blocks.
void WRAP_init();
void WRAP_free();
// At every snap: the moves of the tackle set.
void WRAP_loadtable();
void WRAP_clearcounts();
// Index of a fitting two-player move, or -1.
int32_t WRAP_findmove(PlayerRec* carrier, PlayerRec* tackler);
// Gives both players their wrap-up steps; 1 when done.
int32_t WRAP_pairplayers(PlayerRec* carrier, PlayerRec* tackler, int32_t move);
// Lets a newcomer join a wrapped player (step 65); 1 when done.
int32_t WRAP_trymove(PlayerRec* wrapped, PlayerRec* newcomer);
void WRAP_countpresses(PlayerRec* carrier, uint32_t presses);
int32_t WRAP_breakfree(PlayerRec* carrier, PlayerRec* tackler);
bool WRAP_isactive(const PlayerRec* carrier);
// Break-frees this play.
int32_t WRAP_getflag();

// Step routines.
int16_t WRAP_tacklerstart(PlayerRec* player);
int16_t WRAP_tacklertick(PlayerRec* player);
int16_t WRAP_carrierstart(PlayerRec* player);
int16_t WRAP_carriertick(PlayerRec* player);
int16_t WRAP_joinstart(PlayerRec* player);
int16_t WRAP_jointick(PlayerRec* player);
// Interrupt of the three steps: unlocks and puts him back in play; 1.
int16_t WRAP_release(PlayerRec* player);
