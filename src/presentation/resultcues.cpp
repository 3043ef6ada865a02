#include "presentation/resultcues.h"

#include "presentation/cameras.h"

// PLACEHOLDER: no sound cues, replay, touchdown animation (its player is only remembered) or
// sideline cut-away.

static PlayerRec* tdplayer;

void MSND_teamcue() {}
void MSND_cue41(int32_t, int32_t) {}
void MSND_setplayphase(int32_t) {}
void REPLAY_stoprecord() {}
void TDANIM_setplayer(PlayerRec* player) { tdplayer = player; }
PlayerRec* TDANIM_player() { return tdplayer; }
int32_t TDANIM_state() { return 0; }
int32_t CELEB_teamside() { return 0; }
void CAM_sidelinecut(int32_t) {}
void CELEB_setstate(PlayerRec*, int32_t) {}
uint8_t PCALL_resultdisplay() { return 0; }
uint8_t DISP_teamcarddue() { return 0; }
void DISP_clearteamcard() {}
