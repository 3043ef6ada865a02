// The match's controller lists: the controllers in play and the side each plays for.
#pragma once
#include <cstdint>

constexpr uint8_t CTRLLIST_END = 0xFF;
// Controller numbers in play order, ended by CTRLLIST_END (room for 11 and the end mark).
extern uint8_t ctrlactive[12];
// The side (0 or 1) each controller plays for.
extern uint8_t ctrlside[16];

struct CtrlInput;

// Fills the CtrlInput of every active controller: null fills the game state's local table and the
// step buttons; a frame's record array is filled in frame form (button halves swapped).
void JOY_readall(CtrlInput* records);
// Null: each active controller's local word becomes its step buttons; a frame's records are copied
// into the local table (back into plain form) and set the step buttons.
void JOY_applyframe(const CtrlInput* records);
// The controller asking for the in-game menu (pause bit 0x80000 or a lost device), -1 when none.
int32_t JOY_pauserequest();
// Releases the players and list places of controllers the network peer fed.
void JOY_buildteamlists();
