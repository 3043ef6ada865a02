// Services of modules that other branches are building at this moment (the live-ball rules and
// clocks, the result of a play and the officials' signals, the play calls); until they are merged
// they stand here, each doing the least the ball needs. This file goes when they land.
#pragma once
#include <cstdint>

void REF_incomplete();
void REF_logevent28();
void REF_changepossession();
void REF_allofficialsaction(int32_t action);
bool PLAY_hasassign2();
struct AssignmentCommand;
// The occurrence of a step of the code in the player's script of the side's current play: 0..n, or
// 0xFFFF when there is none (out zeroed first).
uint16_t ASSIGN_findscriptcmd(int side, int slot, uint8_t code, int occurrence, AssignmentCommand* out);
