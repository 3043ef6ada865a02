#include "presentation/pending_h12.h"

#include "match/ball.h"
#include "match/state.h"

// PLACEHOLDER: no sound cues, replay, touchdown animation (its player is only remembered), centre
// messages or isolated camera; the field mirror turns only the ball spot, the release line and the
// line to gain, and the camera's version mirrors at once.

static PlayerRec* tdplayer;

void MSND_teamcue() {}
void MSND_cue41(int32_t, int32_t) {}
void MSND_setplayphase(int32_t) {}
void REPLAY_stoprecord() {}
void TDANIM_setplayer(PlayerRec* player) { tdplayer = player; }
PlayerRec* TDANIM_player() { return tdplayer; }
void DISP_showcentremsg(int32_t) {}
void GAME_flipfield()
{
    ball.spotx = -ball.spotx;
    ball.spoty = -ball.spoty;
    ball.releaseline = -ball.releaseline;
    gamestate.linetogain = -gamestate.linetogain;
}
void CAM_flipandwait() { GAME_flipfield(); }
void ISOCAM_start(PlayerRec*, int32_t) {}
void CAM_sidelinecut(int32_t) {}
void CELEB_setstate(PlayerRec*, int32_t) {}
uint8_t PCALL_resultdisplay() { return 0; }
uint8_t DISP_teamcarddue() { return 0; }
void DISP_clearteamcard() {}
int16_t DRIVE_side() { return -1; }
void DRIVE_clearshown() {}
void ISOCAM_stop() {}
void CAM_setview(int32_t, ObjRecord*, int32_t) {}
void DISP_showflag() {}
bool CAM_mainmirrored() { return false; }
void stopallmusic() {}
void MSND_stopcheer() {}
