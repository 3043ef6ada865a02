// Marks on the field for the human players: labels, receiver icons, controller rings and
// indicators, the aim arrow.
#pragma once
#include <cstdint>

struct ObjList;
struct PlayerRec;

void JOY_createlabels();
void JOY_createobjects(ObjList* list);
void JOY_freeobjects();
void JOY_hidereceivericons();
void JOY_showreceivericons();
// The receiver-icon option of the match.
bool JOY_receivericonoption();
void JOY_indicatorsoff();
// Per step: the players' labels.
void JOY_updatelabels();
// Each frame while aiming: kick-meter pacing and the aim arrow.
void JOY_aimdisplay();
// The user's analog aim moves a pass's target (relative to the ball).
void JOY_aimpassanalog(PlayerRec* passer, int32_t target[2]);
