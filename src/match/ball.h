// The ball: its record, who holds it, giving and releasing it, and its contact routines.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct ObjRecord;

// Ball states.
enum : int16_t {
    BALL_DEAD = 0,        // held, or at rest before it is set down
    BALL_ATSPOT = 1,      // set down at the spot, ready for the snap
    BALL_PITCH = 2,
    BALL_FORWARDPASS = 3,
    BALL_KICKOFF = 4,
    BALL_PUNT = 5,
    BALL_LOOSE = 6,
    BALL_FIELDGOAL = 7,
    BALL_SNAP = 9,
};

constexpr int32_t BALL_NOTARGET = 0x7FFFFFFF;

struct BallRec {
    int16_t passsound;        // the pass's flight sound runs
    int16_t state;
    ObjRecord* body;
    ObjRecord* shadow;
    int16_t rotation[3];
    int16_t rest[3];
    int16_t spin[3];
    int16_t upper[3];
    int16_t lower[3];
    uint16_t spinflags;
    int16_t wobble;
    int16_t flighttime;       // ticks left until the launched ball reaches its target
    int16_t flightticks;      // ticks since the launch
    int32_t spotx;            // the spot of the play; y is the line of scrimmage
    int32_t spoty;
    int32_t spotextra[2];
    int32_t prevspotx;
    int32_t prevspoty;
    int32_t targetx;          // launch target; BALL_NOTARGET = none
    int32_t targety;
    int32_t prevpos[3];
    int32_t releaseline;
    PlayerRec* lastholder;
    PlayerRec* lasttoucher;
    int16_t throwquality;
    int16_t throwcamera;
    int16_t possessionstate;  // the state the ball had when its holder got it
    int16_t securing;         // ticks until a fresh catch is complete; 0 once secured
    int16_t catchword;
    int16_t releasestate;     // the state before release
    int16_t touchback;        // during a play: the end-zone countdown; negative = off
    int32_t goalplaney;
    PlayerRec* returner;      // the returner of a kick
};

extern BallRec ball;
extern PlayerRec* ballkicker;

// Takes the ball from whoever holds it and puts it in the state.
void BALL_release(int16_t state);
void BALL_givecarrier(PlayerRec* player);

// Contact routines of the collision pass (first body, second body): 1 when the ball was deflected.
uint16_t BALL_touchplayer(ObjRecord* a, ObjRecord* b);
uint16_t BALL_touchofficial(ObjRecord* a, ObjRecord* b);
uint16_t BALL_touchpost(ObjRecord* a, ObjRecord* b);

struct ObjList;
// The ball body and its record at the match start (the spot kept when a saved game is resumed), and
// its release at the end.
void BALL_create(ObjList* list, bool resuming);
void BALL_free();
// Puts the ball at its holder: the carrier's figure, else the holding official's.
void BALL_tohand();
