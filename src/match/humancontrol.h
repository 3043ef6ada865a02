// Human control of players: the take-over rule and the user-control routines of the assignment
// table (slot 3 of a row), each returning 1 when the step is finished.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

// Sets the player's in-control bit once his controller presses a new action button.
void JOY_checktakeover(PlayerRec* player);

int16_t JOY_userdefault(PlayerRec* player);
int16_t JOY_userwait(PlayerRec* player);
int16_t JOY_userpresnap(PlayerRec* player);
int16_t JOY_userlive(PlayerRec* player);
int16_t JOY_userbuttons(PlayerRec* player);
int16_t JOY_usersteer(PlayerRec* player);
int16_t JOY_userpassplay(PlayerRec* player);
int16_t JOY_userthrow(PlayerRec* player);
int16_t JOY_userreturner(PlayerRec* player);
int16_t JOY_carriercontrol(PlayerRec* player);
int16_t JOY_userwrapcarrier(PlayerRec* player);
int16_t JOY_userofficial(PlayerRec* player);
int16_t JOY_kickmeter(PlayerRec* player);

// Controller bindings at the match start and around plays.
void JOY_forgetslots();
void JOY_initsimple();
// Play flags 0x2 and 0x4 from the controllers' sides.
void JOY_setplayflags();
// The user teams from the controllers' sides.
void JOY_setuserteams();
void JOY_assignatsnap(int side);
void JOY_endpassaim();
// The player's controller plays in simple mode.
bool JOY_issimple(const PlayerRec* player);
// The coach mode holds the controllers.
bool CTRL_issaved();

// The controller that kicks (255 = none) while a user aims a kick.
void JOY_setkickctrl(int controller);
// Remembers the controllers' slots for the player lock at the snap.
void JOY_rememberslots();
// The controller's control goes to the next or the previous player of the side.
void JOY_handcontrolnext(PlayerRec* player, int controller);
void JOY_handcontrolprev(PlayerRec* player, int controller);

// The user's kick meter: started with the kicking step, stopped and read at the launch.
void JOY_kickmeterstart(PlayerRec* player);
void JOY_kickmeterstop();
int32_t JOY_kickmetervalue();
// The 12-bit stick heading of the player's controller relative to the camera, 0xFFFF when centred.
uint16_t JOY_stickheading(PlayerRec* player);
