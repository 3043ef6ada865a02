// Running movement and fatigue. Assignments and user control post a run request in the player's
// record; once per tick the player update carries out every request here: a speed-limited
// acceleration with quadratic drag, the facing turned toward the motion at a rate from the agility,
// the locomotion action, and the play's effort count. Fatigue is a per-roster-player level in the
// game team records, charged from the effort after each play. Game thread only.
#pragma once
#include <cstdint>

struct ObjRecord;
struct PlayerRec;

// Run request kinds (PlayerRec::runrequest).
enum : uint8_t {
    RUN_NONE = 0,
    RUN_STEER = 1,          // steer along the heading
    RUN_STEERPUSH = 2,      // the same with the factor as an extra push
    RUN_STRAFE = 3,         // backpedal or side-step along the heading, facing the request's facing
    RUN_STRAFEAHEAD = 4,    // the same facing the heading
    RUN_IMPULSE = 5,        // a kick of the factor along the heading
    RUN_STEERFACING = 6,    // steer along the heading while facing the request's facing
};

// Carry out the request of every player in the player list / of the 8 official and marker records.
void PLRUN_runall();
void PLRUN_runofficials();
// One record's request; the kind is cleared afterwards (also an unknown one).
void PLRUN_run(PlayerRec* record);
void PLRUN_steer(PlayerRec* record, uint16_t heading, int32_t extra);
void PLRUN_strafe(PlayerRec* record, uint16_t heading, uint16_t facing, int32_t factor);
void PLRUN_impulse(PlayerRec* record, uint16_t heading, int32_t amount);
// Per tick of the step: drag r x acc against the motion (r = speed squared over top squared, at most
// 4.0) and the push while it keeps the speed within top. Returns the velocity heading before the last
// tick's change.
uint16_t PLRUN_accelerate(ObjRecord* body, const int32_t push[2], int32_t acc, int32_t top);
// Requests standing (factor below 0.4), jogging (below 0.8) or running.
void PLRUN_locoaction(PlayerRec* record, int32_t factor);

// The running speed s of a speed rating (rating x 455 / 255).
int32_t PLRUN_speed(int32_t rating);
// The top speed S(s) under the game-speed setting.
int32_t PLRUN_topspeed(int32_t s);
// The acceleration of an acceleration value under the momentum setting and the ground friction.
int32_t PLRUN_acceleration(int32_t a);

// Fatigue. Kind 0 charges the amount of the player's roster position, kinds 1, 2 and 5 two points,
// kind 4 one; kind 3 adds 480 to the effort instead. Every kind marks the player as exerted.
void PLAYER_addfatigue(PlayerRec* record, int32_t kind);
// The roster slot that fills the player's on-field slot; -1 when none.
int PLAYER_rosterslot(const PlayerRec* record);
// Bytes of a roster slot's game state in its team record: the fatigue level (0..99) and the plays in
// a row he has stayed on the field (1..3, back to 0 on the fourth or after a rest).
enum : int { PLAYERSTATE_FATIGUE = 0, PLAYERSTATE_PLAYS = 2 };
// Only with the fatigue option on: 0..99 (up doubles under code 60).
void PLAYER_fatigueup(int side, int rosterslot, int32_t n);
void PLAYER_fatiguedown(int side, int rosterslot, int32_t n);
void PLAYER_fatiguerecoverall(int32_t n);
// At the snap: effort and exertion cleared, recovery from the play clock, fatigue pending.
void PLAYER_resetperplay();
// After the play, when pending: effort into fatigue, consecutive plays counted, rest off the field.
void PLAYER_fatigueafterplay();
