// Services of modules that other branches are building at this moment; until they are merged they
// stand here, each doing the least the ball, hits and wrap-ups need. This file goes when they land.
#pragma once
#include <cstdint>

struct ObjRecord;
struct PlayerRec;

// Live-ball rules, clocks, the result of a play and the officials' signals.
void REF_incomplete();
void REF_logevent28();
void REF_changepossession();
void REF_allofficialsaction(int32_t action);
// Statistics of the play and the offence's play script.
void STAT_add(PlayerRec* player, int32_t category, int32_t value);
bool PLAY_hasassign2();
// Presentation and sound.
void SND_playeffect(int32_t slot, int32_t volume, int32_t pan);
void SND_stopeffect(int32_t slot);
void MSND_queue(int32_t channel, int32_t cue);
int32_t MSND_crowdlevel();
void MSND_stopcheer();
void CAM_setalltype(int32_t kind);
void CAM_setoffset(int32_t offset);
bool CAM_passcamera();
void ISOCAM_stop();
void DISP_stoptimer();
void DISP_showcentremsg(int32_t message, int32_t ticks);
void DISP_clearmsg2();
void HELMET_pop(PlayerRec* carrier, PlayerRec* tackler);
void addfieldwear(int32_t x, int32_t y, int32_t strength);
void getjointworldpos(ObjRecord* model, int32_t joint, int32_t position[3]);
void setmodeltint(ObjRecord* model, int32_t tint);
// Human control and the practice menus.
void JOY_hidereceivericons();
void JOY_showreceivericons();
bool JOY_receivericonoption();
bool JOY_issimple(const PlayerRec* player);
void JOY_endpassaim();
bool CTRL_issaved();
bool CHAL_isenabled();
bool MENU_practiceplayon();
bool ASSIGN_findscriptcmd(const PlayerRec* player, uint8_t code);
// The roster slot filling a player's on-field slot; -1 when none.
int PLAYER_rosterslot(const PlayerRec* record);
