// Marks on the field for the human players: labels, receiver icons, controller rings and
// indicators, the aim arrow.
#pragma once

struct ObjList;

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
