// The play-assignment AI's services to the other game subsystems: every figure's queue of assignment
// steps, the table of the step routines, the generic steps and the shared steering routines.
//
// A figure (PlayerRec: the 22 players, the officials and the field markers) runs the current step of
// its queue once per update. A step is an AssignmentCommand; its code picks a row of the assignment
// table, whose five routines the figure copies when the step starts.
#pragma once
#include <cstdint>

#include "league/assigncodes.h"
#include "match/playerrec.h"

// ---------------------------------------------------------------------------------------------
// The table

// Force feedback of a step that becomes current under a user's controller.
struct AssignForce {
    int32_t profile;    // FF_setprofile profile; ASSIGNFORCE_KEEP = keep the device's profile
    int32_t effect;     // FF_play kind; 0 = none
};
constexpr int32_t ASSIGNFORCE_KEEP = 6;

extern const AssignRow AssignTable[ASSIGN_CODES];
extern const AssignForce AssignForceTable[ASSIGN_CODES];

// The row a figure runs for a code; codes past the table (bad data) get the idle row.
const AssignRow* ASSIGN_row(uint8_t code);

// Stock routines: yes and no.
int16_t ASSIGN_true(PlayerRec* player);

// ---------------------------------------------------------------------------------------------
// Queue and dispatch

void ASSIGN_registerstate(PlayerRec* first);
void ASSIGN_start(PlayerRec* player);
void ASSIGN_update(PlayerRec* player);
int16_t ASSIGN_give(PlayerRec* player, AssignmentCommand command);
int16_t ASSIGN_append(PlayerRec* player, AssignmentCommand command);
void ASSIGN_insertnext(PlayerRec* player, AssignmentCommand command);
void ASSIGN_push(PlayerRec* player, AssignmentCommand command);
void ASSIGN_pop(PlayerRec* player);
void ASSIGN_clear(PlayerRec* player);
void ASSIGN_restartall(PlayerRec* first);
void ASSIGN_swapbuffers(AssignmentCommand* a, AssignmentCommand* b);
void ASSIGN_swapqueues(PlayerRec* a, PlayerRec* b);
// The count of the last match when it reached n (the n-th match copied into out), else -1.
int32_t ASSIGN_findqueued(int side, int slot, uint8_t code, int32_t n, AssignmentCommand* out);
// 1 when the figure has no code-3 step queued (the caller then gives out), else 0.
int16_t ASSIGN_settarget(PlayerRec* player, AssignmentCommand* out, int32_t x, int32_t y);
void ASSIGN_setweights(int32_t count, const uint8_t* weights);
int32_t ASSIGN_pickweighted();
void ASSIGN_setplayflag(uint8_t value);
uint8_t ASSIGN_getplayflag();

// The current step's code.
inline uint8_t ASSIGN_current(const PlayerRec* player) { return player->queue[0].code; }
constexpr AssignmentCommand ASSIGN_cmd(uint8_t code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0)
{
    return AssignmentCommand{code, {p1, p2, p3}};
}

// The shared state: stored targets (sixteenths of a yard) and the play flag form one snapshot
// region; the weight list is not registered.
constexpr int ASSIGN_MAXWEIGHTS = 150;
struct AssignTarget {
    int16_t x;
    int16_t y;
};
struct AssignShared {
    AssignTarget targets[22];     // by side x 11 + slot
    uint8_t playflag;             // 0, 1 or 2
};
extern AssignShared assignshared;

// ---------------------------------------------------------------------------------------------
// Generic steps

// Codes of the generic steps and of the steps the match gives by name.
enum : uint8_t {
    STEP_IDLE = 0, STEP_WAIT = 1, STEP_WALK = 2, STEP_TARGET = 3, STEP_STANCE = 4, STEP_DIVE = 5,
    STEP_LIE = 6, STEP_GETUP = 7, STEP_RETURNER = 8, STEP_CHASE = 13, STEP_RUNBLOCK = 17,
    STEP_PURSUE = 18, STEP_LEAP = 23, STEP_TACKLED = 26, STEP_ALIGN = 30, STEP_AFTERWHISTLE = 38,
    STEP_HOLD = 49, STEP_CELEBRATE = 51, STEP_WRAPTACKLER = 52, STEP_WRAPCARRIER = 53, STEP_NOTHING = 55,
    STEP_PARK = 62, STEP_REACT = 63, STEP_WRAPJOIN = 65, STEP_INJURED = 76,
};

int16_t ASSIGN_idle(PlayerRec* player);
int16_t ASSIGN_waitstart(PlayerRec* player);
int16_t ASSIGN_wait(PlayerRec* player);
int16_t ASSIGN_walkstart(PlayerRec* player);
int16_t ASSIGN_walk(PlayerRec* player);
int16_t ASSIGN_walkinterrupt(PlayerRec* player);
int16_t ASSIGN_targetstart(PlayerRec* player);
int16_t ASSIGN_walktotarget(PlayerRec* player);
int16_t ASSIGN_stancestart(PlayerRec* player);
int16_t ASSIGN_stance(PlayerRec* player);
int16_t ASSIGN_divestart(PlayerRec* player);
int16_t ASSIGN_dive(PlayerRec* player);
int16_t ASSIGN_liestart(PlayerRec* player);
int16_t ASSIGN_lie(PlayerRec* player);
int16_t ASSIGN_getup(PlayerRec* player);
int16_t ASSIGN_chasestart(PlayerRec* player);
int16_t ASSIGN_chaseball(PlayerRec* player);
int16_t ASSIGN_leapstart(PlayerRec* player);
int16_t ASSIGN_leap(PlayerRec* player);
int16_t ASSIGN_tackledstart(PlayerRec* player);
int16_t ASSIGN_tackled(PlayerRec* player);
int16_t ASSIGN_parkstart(PlayerRec* player);
int16_t ASSIGN_park(PlayerRec* player);
int16_t ASSIGN_parkinterrupt(PlayerRec* player);
int16_t ASSIGN_reactstart(PlayerRec* player);
int16_t ASSIGN_react(PlayerRec* player);

// The dive set-up of code 5 (also the start routine).
int16_t ASSIGN_divekind(PlayerRec* player);
// The figure's huddle spot, written into work words 0 and 1 (x, y).
void ASSIGN_huddlespot(PlayerRec* player);
// Other players within the radius (field units) by 16 sectors around the figure: bytes 0..15 the
// sectors, byte 16 non-zero when anybody was found.
void ASSIGN_crowding(const PlayerRec* player, uint8_t out[17], int32_t radius);
// Steers the figure to the target in work words 0 and 1 at the step's speed and action (work
// words 4 and 5); the heading taken, or 0xFFFF for none.
uint16_t ASSIGN_steertotarget(PlayerRec* player);
// The free heading nearest to h, or 0xFFFF.
uint16_t ASSIGN_avoid(PlayerRec* player, uint16_t heading);
// The common prologue's first two checks: 1 when the step must return at once, its result in *result
// (0 for a user-controlled figure, 1 when a dead-ball reaction was given).
bool ASSIGN_prologue(PlayerRec* player, int16_t* result);

// The huddle's built-in formation blocks, by handle like the league's default placement blocks: 11
// packed spots (x bits 0-11, y bits 12-23, signed sixteenths of a yard from the result spot) for the
// side on the offence and for the side on the defence. Null for another handle.
constexpr uint32_t PLAYBLOCK_HUDDLEOFFENCE = 3;
constexpr uint32_t PLAYBLOCK_HUDDLEDEFENCE = 4;
const int32_t* ASSIGN_huddleblock(uint32_t handle);

// ---------------------------------------------------------------------------------------------
// Movement requests and speed factors of the steps.

enum : uint8_t {
    MOVE_RUN = 1,          // run toward the heading
    MOVE_RUNAT = 2,        // run toward the heading at the speed factor
    MOVE_BACKPEDAL = 3,    // toward the heading, facing the second heading, at the speed factor
    MOVE_RUNFACING = 4,    // as 3, facing along the heading
    MOVE_IMPULSE = 5,      // the velocity gains a push along the heading
    MOVE_TURNRUN = 6,      // toward the heading, then facing the second heading
};
constexpr int32_t SPEED_FULL = 0x10000;
constexpr int32_t SPEED_JOG = 39321;      // 0.6
constexpr int32_t SPEED_WALK = 26214;     // 0.4
void ASSIGN_move(PlayerRec* player, uint8_t mode, uint16_t heading, uint16_t facing, int32_t factor);

// Flag bits of the figures that the assignment steps keep.
constexpr uint16_t PLAYERFLAG_PASTLINE = 0x80;   // a defender set beyond the line
constexpr uint16_t PLAYERFLAG_BITE = 0x100;      // bite pending, or bitten on a fake

// ---------------------------------------------------------------------------------------------
// Services of the defence and the offence modules named by the match.

void ASSIGND_registerstate();
void ASSIGNO_registerstate();
// Per step while the ball is live: the defence's re-evaluations, the block contests, the offence's
// re-plan around the carrier.
void ASSIGND_update();
void ASSIGNO_updateblocks();
void ASSIGNO_update();
// The per-player offensive state of all 22 players (end of play, change of possession).
void ASSIGNO_resetall();
// The pace level (0 normal, 1 hurry, 2 urgent) the camera and a menu read.
void ASSIGN_setpace(uint8_t level);
// Forgets what the assignment AI kept from an earlier match (play data, reads, coverage, pass record,
// weights, pace, the celebration's ball holder).
void ASSIGN_clearmatch();
// The shared targets, play flag and pick weights back to nothing.
void ASSIGN_clearshared();
// No figure holds the celebration's ball any more.
void ASSIGNO_forgetcelebration();
// Prepares every player of the side for the next play.
void ASSIGN_prepareteam(int side);
// The play adjustment panel's per-game block from the match's picture archive, and its release.
void PANEL_begingame(uint16_t archive);
void PANEL_endgame();
// The banner with both teams' names: show 1 makes and shows it (once), 0 hides and frees it.
void PANEL_teambanner(int32_t show, int32_t arg);
// The play adjustment panel: opened (1) or closed (0) for a side, whether it is open, and one input
// step of the open panel with the new presses.
void PANEL_show(int32_t open, int32_t side);
int32_t PANEL_isopen();
void PANEL_handleinput(uint32_t presses, int32_t side);
// The kicker of the play; null when none.
PlayerRec* ASSIGND_playkicker();
