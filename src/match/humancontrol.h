// Human control of players: the take-over rule, the user-control routines of the assignment table
// (slot 3 of a row, each returning 1 when the step is finished), who controls whom and how control
// moves between team-mates, and pass and kick aiming with the kick meter.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct CtrlInput;

// Receivers 1..5 of a pass play answer to these buttons.
inline constexpr uint32_t RECEIVERBUTTONS[5] = {0x80000000u, 0x40000000u, 0x20000000u, 0x04000000u, 0x08000000u};
constexpr uint32_t SIMPLEBUTTON = 0x40000000u;    // the one button of simple mode
constexpr uint32_t THROWAWAYBUTTON = 0x10000000u;
constexpr uint8_t USERTIMER = 30;                  // reaction timer after a juke, burst or simple press

// Sets the player's in-control bit once his controller presses a new action button.
void JOY_checktakeover(PlayerRec* player);

// The user-control routines, by step code.
int16_t JOY_carriercontrol(PlayerRec* player);   // 9
int16_t JOY_passcontrol(PlayerRec* player);      // 19
int16_t JOY_dropcontrol(PlayerRec* player);      // 14
int16_t JOY_offencecontrol(PlayerRec* player);   // 8
int16_t JOY_anycontrol(PlayerRec* player);
int16_t JOY_waitcontrol(PlayerRec* player);      // 1
int16_t JOY_stancecontrol(PlayerRec* player);    // 4
int16_t JOY_presnapcontrol(PlayerRec* player);   // 30
int16_t JOY_moveonly(PlayerRec* player);
int16_t JOY_switchonly(PlayerRec* player);
int16_t JOY_wrapcontrol(PlayerRec* player);      // 53
int16_t JOY_kickcontrol(PlayerRec* player);      // 32, 33, 35
int16_t JOY_spotcontrol(PlayerRec* player);      // 74
int16_t JOY_defencecontrol(PlayerRec* player);
int16_t JOY_true(PlayerRec* player);

// Button edges: new presses since the last call (stored as the previous word), and the changes.
uint32_t JOY_newpresses(int controller);
uint32_t JOY_changes(int controller);
// The heading of the controller's direction bits seen through its camera, 0xFFFF when none.
uint16_t JOY_stickheading(PlayerRec* player);
// The same without the camera term, -1 when none.
int32_t JOY_stickoctant(uint32_t word);
// Turns the stick into a run request; the heading, or -1.
int32_t JOY_analogmove(PlayerRec* player);
// Directional passing: a user quarterback's stick moves the pass target (relative to the ball)
// 0.5 to 3 yards its way.
void JOY_aimpassanalog(PlayerRec* passer, int32_t target[2]);

// Simple mode: a byte per position in the active list.
void JOY_initsimple();
uint8_t* JOY_ctrlstate(int controller);
// A user's controller byte (0x40 set, 0x80 clear) whose controller plays in simple mode.
bool JOY_ctrlready(uint8_t controllerbyte);
bool JOY_issimple(const PlayerRec* player);

// Switching and control at the snap.
void JOY_switchnearest(int controller, int side, int32_t dy);
void JOY_switchoffence(int controller);
void JOY_switchdefence(int controller);
void JOY_switchplayer(int side, bool forward);
void JOY_handcontrolnext(PlayerRec* player, int controller);
void JOY_handcontrolprev(PlayerRec* player, int controller);
void JOY_assignatsnap(int side);
// Play flags 0x2 and 0x4 from the controllers' sides.
void JOY_setplayflags();
// The user teams from the controllers' sides (computer coach).
void JOY_setuserteams();
// Player lock: the slots remembered at the snap.
void JOY_rememberslots();
void JOY_setplayerlock(bool on);
void JOY_forgetslots();
extern uint8_t playerlock;
// Controllers set aside come back after the play.
void JOY_restorectrls();

// Throws and pitches: receiver is a slot, -1 a throw-away or -2 none; 1 when done.
void JOY_throwto(PlayerRec* player, int32_t receiver, bool lob);
int JOY_pitchnearest(PlayerRec* carrier, int kind);

// Aiming and the kick meter.
void JOY_startpassaim();
void JOY_endpassaim();
void JOY_kickmeterstart();
void JOY_kickmeterstop();
int32_t JOY_kickmetervalue();
void JOY_setkickctrl(int controller);
int16_t JOY_kickidle();
// Each frame while aiming: a running meter's speeds follow its value, and it stops at 2 or less.
void JOY_kickmeterpace();
// A running meter's value moves on by the ticks elapsed.
void JOY_kickmeterstep(int32_t ticks);
// The input reader's hook: the kicking controller's presses start and stop the meter, and its record
// carries the meter's value in y with the up bit.
void JOY_kickmeterinput(int controller, CtrlInput* record);

// The kick meter. The match keeps the state, the value and the two speeds it sets; the value runs
// from 0 up to the top of a controller's axis range (32) and back down at the pacing's speed, in
// 256ths of a step per tick.
constexpr int32_t KICKMETER_TOP = 32;
constexpr int8_t KICKMETER_ARMED = -2;
constexpr int8_t KICKMETER_RUNNING = 0;
constexpr int8_t KICKMETER_STOPPED = -1;
struct KickMeter {
    int8_t state;          // KICKMETER_*
    bool shown;            // the meter object exists (a local kicking controller)
    uint8_t value;         // the object's value byte
    uint8_t lastvalue;     // the value at the last pacing
    int32_t speed[2];
    uint8_t controller;    // the kicking controller, 255 = none
    uint32_t lastword;     // the kicking controller's word at the last input read
    int32_t position;      // the value in 256ths
    bool falling;          // past the top, on the way down
};
extern KickMeter kickmeter;
