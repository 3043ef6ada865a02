// Play calls, audibles and lining up: between the end of one play and the snap of the next each
// side's called play becomes a lined-up team, under the computer coach (which may audible at the line)
// or the user's pre-snap controls; the called plays and the coach's work block live here.
#pragma once
#include <cstdint>

#include "match/snap.h"

// The called plays and the coach's work block. Play words: low 13 bits the play's index in the
// side's book, CALL_VARIANT the mirrored offensive formation or the defence's hold variant. The
// audible slots are the play-calling choices of playcallwords (-1 = none).
struct CoachState {
    int16_t offencecall;          // -1 = none
    int16_t defencecall;
    int16_t rememberedoffence;    // the calls as made before any audible; -1 = none
    int16_t remembereddefence;
    int8_t rememberedoffslot;     // -1 = none
    int8_t remembereddefslot;
    uint8_t audiblecalled;        // a user offence audibled or a no-huddle call was made
    int8_t presnapcount;          // 0..10
    uint8_t gestures;             // the quarterback's gestures since the call
    uint32_t setframe;            // framecounter when the offence was set
    int16_t defaultdefence;       // the defence's call when none is made
    uint8_t sidesset;             // bit 1 side 0, bit 0 side 1
    uint8_t qbidle;               // the quarterback's idle count, 0..2
    uint8_t motioncrossing;       // side of the ball the motion player was last seen on
};
extern CoachState coach;

constexpr int16_t CALL_VARIANT = 0x2000;
constexpr int16_t CALL_PLAY = 0x1FFF;
constexpr int AUDIBLE_CPU = 18;   // the team's audible entry the computer coach audibles to

// Once per step: sets up the called play when betweenplaysdelay runs out.
void AI_betweenplaystimer();
// Once per step while the ball is dead: each side's pre-snap step, then the snap timing.
void AI_betweenplays();
void AI_playcalled();
void AI_defenseflip();
void AI_offenseside();
void AI_defenseside();
void AI_sideready(int side);
// The pace level of a set offence: by the score, the period, its clock and the play clock.
uint8_t AI_pacelevel();
void AI_applyaudible(int side, int slot);
void AI_cancelaudible(int side);
void AI_audibleapplied(int side);
void AI_audiblebuttons(int side, uint32_t buttons);
// Whether the controller's layout puts its snap role among the buttons.
bool AI_snapbutton(int controller, uint32_t buttons);

// The side's call and audible slot; the current play record and slot follow the call.
void AI_setcall(int side, int16_t word);
int16_t AI_call(int side);
int8_t AI_audibleslot(int side);
void AI_setaudibleslot(int side, int8_t slot);
// Whether a play of book 0 or 1 holds a script step of the code (with the first parameter when
// param is not negative).
bool AI_playhas(int book, uint32_t index, uint8_t code, int param);
// The controller number of a side's user (the user controller word less 0x40), -1 for the computer.
int AI_usercontroller(int side);

// Clears the coach's work block (audible-called byte, pre-snap and gesture counts, the frame the
// offence was set, the default defensive play, the sides-set bits, the quarterback's idle count).
void AI_resetcoach();
// The practice's remembered calls, ball spot and fatigue option.
void AI_resetpracticecalls();
void AI_clearpracticememory();
