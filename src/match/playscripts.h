// Play calls: each side's current play block, record and slot become what the players do. Before a
// play the players line up from the placement words; just before the snap both calls are fixed, a
// flipped play is prepared and the offence's reads or run hole are set; at the snap each player's
// queue is filled from his script of the called play, mirrored where the play is flipped.
//
// The current play record of a team is a handle: play index + 1 in the side's book (buffer 0 for the
// side with the ball, 1 for the other), 0 none. The current play block is a handle too: one of the
// built-in blocks, or PLAYBLOCK_SLOT + slot x 2 + 1 for a slot's mirrored block.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

constexpr uint32_t PLAYBLOCK_SLOT = 0x10000;

// Match words of the play calls.
struct PlayCallWords {
    int8_t screenoffence;       // the play-calling screen's choices, -1 none
    int8_t screendefence;
    uint16_t screenoptions;     // PLAYOPTION_FLIP: run the play flipped
    uint8_t flippeddefence;     // 1 when the defence was mirrored for a flipped play
    int16_t readtarget;         // -1 none
    int16_t primaryreceiver;    // -1 none
    uint8_t primaryflag;        // reset to 1 with the primary receiver
    uint8_t primaryextra;       // reset to 0 with it
    uint8_t sideline;           // the defending team is sent to the sideline
};
constexpr uint16_t PLAYOPTION_FLIP = 0x2000;
extern PlayCallWords playcallwords;

// The side's current play record and the bytes readable from it; null when none.
const uint8_t* PLAY_current(int side, uint32_t* size);
// The 11 placement words of the side's current block (built-in blocks when no slot is set).
bool PLAY_placement(int side, uint32_t out[11]);
// A placement word's spot from the ball spot, and its stance step.
void PLAY_placementspot(uint32_t word, int32_t spot[2]);
AssignmentCommand PLAY_stancecommand(uint32_t word);

void TEAM_setplay(int side, int slot, bool flipped);
void TEAM_prepareplay(int side);
void PLAY_applycalls();
void PLAY_loadscripts(int side, const uint8_t* play, uint32_t size);
void PLAY_firststep(int side, int slot, AssignmentCommand* out);
void PLAY_mirrorscript(int side, uint8_t* script, uint32_t size);
void PLAY_mirrorstep(AssignmentCommand& step, bool offence);
// A script step as it reaches a queue: a read order is noted, a fake becomes code 54.
void PLAY_fixstep(AssignmentCommand& step);
bool PLAY_hasassign0();
bool PLAY_hasassign2();
bool PLAY_anyassign(int side, uint8_t code);
void PLAY_mirrorqueue(PlayerRec* player);
void PLAY_mirrorcoverage(int side);
void PLAY_swapreceivers(int side);
// The slots of the side's first and second wide receivers by its depth row; false (both -1) when
// the row lacks either.
bool PLAY_receiverpair(int side, int* first, int* second);
// The coverage slot pairs mirrored for a flipped offence, by the defence set's kind (six pairs; a
// second slot of 255: only mirrored); null when the set is of neither kind.
const uint8_t (*PLAY_coverpairs())[2];
void PLAY_swapflanks(int side);
// True when the offence runs its play flipped (flip option set and the slot may be flipped).
bool PLAY_flipped();
// A run hole mirrored: 1<->2, 3<->4, ..., 9<->0; 10 stays.
uint8_t PLAY_fliphole(uint8_t hole);

// Sets up the side's kicking unit before the snap.
void TEAM_kickteam(int side);
