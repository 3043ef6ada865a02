// The match's controller input: the controllers in play with the side each plays for, and the two
// routines that carry each controller's word and stick through an input frame (the local table, or a
// frame shared with the peer in lockstep) into the game state's button words.
#pragma once
#include <cstdint>

constexpr uint8_t CTRLLIST_END = 0xFF;
constexpr int CTRLLIST_MAX = 11;   // controllers a list holds before its end mark
// Controller numbers in play order, ended by CTRLLIST_END (room for 11 and the end mark).
extern uint8_t ctrlactive[12];
// The list kept while controllers are set aside, and the sides saved with it.
extern uint8_t ctrlsetaside[12];
extern uint8_t ctrlsetasideside[16];
// The side (0 or 1) each controller plays for.
extern uint8_t ctrlside[16];

struct CtrlInput;

// Sets the active list from n controller numbers with their sides (sides may be null). Only numbers
// 0..7 can be in play (the input records, words and controlled players are 8 per match); others and
// repeats are refused, and the list holds 11 at most. Returns the count taken.
int JOY_setctrllist(const uint8_t* numbers, const uint8_t* sides, int n);

// Fills the CtrlInput of every active controller: null fills the game state's local table and the
// current button words; a frame's record array is filled in frame form (button halves swapped, the
// axes of a digital or idle controller sent as 0). In frame form a masked button counts only in the
// first sample it is down in; a read that does not take the edges (a look that is not sent or
// applied) leaves that press to the next sample.
void JOY_readall(CtrlInput* records, bool takeedges = true);
// Null: each active controller's local word becomes its current word; a frame's records are copied
// into the local table (back into plain form, digital axes rebuilt) and set the current words.
void JOY_applyframe(const CtrlInput* records);
// The controller asking for the in-game menu (pause bit 0x80000 or a lost device), -1 when none.
int32_t JOY_pauserequest();
// Releases the players held by controllers the network peer feeds and takes those controllers out of
// both lists.
void JOY_buildteamlists();
// The roles exchanged with the peer: for each local controller number below n, 1 (first) or 3 (later)
// of side 1, 2 (first) or 4 (later) of side 0, 0 when not in play.
void JOY_ctrlkinds(uint8_t* kinds, int n);
// Rebuilds the active list and the sides from such a list: kinds 1 and 2 in number order, then 3
// and 4. Stops at 11 controllers; numbers past 7 are refused.
void JOY_setctrlorder(const uint8_t* kinds, int n);
// 1 when an active controller plays for the side.
int CTRL_teamhasctrl(int side);
// 1 when the controller is the first active controller of its side.
int JOY_ctrlonteam(int controller);
// The first active controller of the side, 0xFF when none.
uint8_t JOY_findctrlforteam(int side);
