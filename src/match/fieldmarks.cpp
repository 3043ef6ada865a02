#include "match/fieldmarks.h"

// PLACEHOLDER: no labels, receiver icons, rings, indicators or aim arrow are made or shown.

void JOY_createlabels() {}
void JOY_createobjects(ObjList*) {}
void JOY_freeobjects() {}
void JOY_hidereceivericons() {}
void JOY_aimpassanalog(PlayerRec*, int32_t*) {}
void JOY_showreceivericons() {}
bool JOY_receivericonoption() { return false; }
void JOY_indicatorsoff() {}
void JOY_updatelabels() {}
void JOY_aimdisplay() {}
