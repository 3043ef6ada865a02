// The on-field players: their creation at match start, the per-play reset, the per-tick player update
// with its fixed order of phases, the body action (animation) switching every movement routine uses,
// the hand-over of user control, the ball carrier's handling in the update and the forward-progress
// mark. The officials and field markers share the record layout and the action routines.
#pragma once
#include <cstdint>

#include "engine/animids.h"
#include "match/playerrec.h"

struct ObjList;
struct ObjRecord;

// Body flag bits the player code uses (besides the object system's OBJF_*).
constexpr uint32_t BODY_COLLIDES = 0x200;
constexpr uint32_t BODY_VISIBLE = 0x100;
constexpr uint32_t BODY_GETUP = 0x100000;        // he gets up from the ground
constexpr uint32_t BODY_KEYFRAME = 0x40000;      // the action reached its key frame
constexpr uint32_t BODY_SPECIALMOVE = 0x10000;   // the action lock, as the steps name it
constexpr uint32_t BODY_ANIMFLAG6 = 0x1000000;
constexpr uint32_t BODY_WET = 0x10000000;        // animation flag 10: down on a wet field
constexpr uint32_t BODY_PLAYERFLAGS = 565;       // a player body at creation

constexpr int32_t YARD = 1 << 20;
// The entry-mode word of the play editor and practice.
constexpr uint16_t ENTRYMODE_PRACTICE = 13;
constexpr int16_t CATCH_HIGH = 37;
constexpr int16_t CATCH_LOW = 8;

// ---------------------------------------------------------------------------------------------
// Creation and access

void PLAYER_createall(uint16_t count, ObjList* list);
void PLAYER_freeall();
// Side 0 or 1 and slot 0..10; side 2 is the official or marker record of that slot. Null outside.
PlayerRec* PLAYER_get(int side, int slot);
void PLAYER_link(PlayerRec* record);
uint8_t PLAYER_getcontroller(PlayerRec* record, int32_t strength, int32_t duration);
void PLAYER_resetforplay();

// Per tick.
void PLAYER_updateall();
void PLAYER_chooselocomotion();
void PLAYER_runassignments();
void PLAYER_ticktimers(int32_t ticks);
void PLAYER_tracklos();
void PLAYER_runactions();
void PLAYER_updatecarrier(int32_t ticks);

// ---------------------------------------------------------------------------------------------
// Actions: 0 accepted, 1 locked, 3 refused by the animation.

int32_t PLAYER_setaction(PlayerRec* record, int32_t action, const ActionParams* params);
int32_t PLAYER_setactionclear(PlayerRec* record, int32_t action, const ActionParams* params);
int32_t PLAYER_setanimdirect(PlayerRec* record, int32_t action);
ActionParams* PLAYER_requestaction(PlayerRec* record, int32_t action);
bool PLAYER_isidle(const PlayerRec* record);
void PLAYER_lift(PlayerRec* record, int32_t dz);

// Facing.
void PLAYER_facingfrombody();
void PLAYER_facingtobody();
uint16_t PLAYER_viewfacing(const PlayerRec* record);
float PLAYER_cameraangle(const PlayerRec* record);

// Control.
void PLAYER_assigncontrol(PlayerRec* record, int controller);
void PLAYER_releasecontrol(PlayerRec* record);
void PLAYER_checkusercontrol(PlayerRec* record);

// ---------------------------------------------------------------------------------------------
// Steps given to many players

void PLAYER_setallassign();
void PLAYER_setteamassign();
PlayerRec* PLAYER_nearesttoball(int side);
void PLAYER_afterwhistle();
int16_t PLAYER_maybecelebrate(PlayerRec* record, int p1);
// The nearest upright player of the side in slots first..last whose direction from the point lies
// within halfwidth of the heading; null when none.
PlayerRec* PLAYER_findincone(const int32_t point[2], int side, int first, int last, uint16_t heading,
                             uint16_t halfwidth);
void PLAYER_seteventop();
void PLAYER_stopblends();
void PLAYER_showteamA(bool show);
void PLAYER_showteamB(bool show);
void PLAYER_sendtosideline(bool hide);
// Per side: hidden from the field (practice without an opponent).
extern uint8_t playerhidden[2];

// The league's substitutions reach the players through these (its depth services): the match's
// fatigue option, the on-field count and the depth position an on-field slot is filled for.
uint8_t PLAYER_fatiguesetting();
int PLAYER_onfieldcount();
void PLAYER_setfieldposition(int team, int place, int position);

// ---------------------------------------------------------------------------------------------
// Forward progress of the ball carrier

void PLAYER_trackcarrier(int32_t ticks);
void PLAYER_updaterunmark();
void PLAYER_runmarkturn(uint16_t heading);
void PLAYER_resetrunmark();

// The helpers shared by the player and assignment code.
bool PLAYER_onground(const PlayerRec* record);
bool PLAYER_moving(const PlayerRec* record);
bool PLAYER_balllive();
// Approximate distance: the larger axis plus half the smaller.
int32_t PLAYER_approxdist(int32_t dx, int32_t dy);
