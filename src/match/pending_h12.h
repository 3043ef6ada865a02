// Match services that the result code calls and that other branches build: the clocks and whistle,
// the officials' block, the next-series set-up and the control hand-back.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct ObjRecord;

constexpr int REF_OFFICIALS = 4;

// The officials' own variables: the measurement spot, the signal state, the penalty flag and injury
// cart objects.
struct OfficialsBlock {
    int32_t measurespot[2];     // the adjudication's presentation spot: x clamped to +-23 yards
    int32_t signal;             // signal to show (an animation id); 0 = none
    int32_t signalkey;
    int32_t announcesignal;     // the referee's pending announcement signal
    int32_t measurecount;       // calls of the measurement wait
    ObjRecord* measureobject;
    ObjRecord* flagobject;      // the penalty flag
    ObjRecord* cartobject;      // the injury cart
    PlayerRec* cartplayer;
    uint8_t cartstate;          // 0..7, CART_NONE when there is no cart
    uint8_t cartrequest;
};
extern OfficialsBlock refblock;
constexpr uint8_t CART_NONE = 8;

// Whistle levels: 2 the clock starts again when the ball is ready, 3 it waits for the snap.
constexpr uint8_t WHISTLE_READY = 2;
constexpr uint8_t WHISTLE_SNAP = 3;

void REF_setplayclock(int16_t seconds, uint8_t mode);
void REF_startplayclock();
void REF_stopplayclock();
void REF_whistle(uint8_t level);
void REF_newquarter();
void REF_endmeasure();
void REF_pushplayers(const int32_t point[2], int32_t ax, int32_t ay, int32_t r, const PlayerRec* leave);

// The series set-up after a score (ball spot (0, +20 yards)) and the computer coaches' time-outs.
void AI_setupteams();
// Every controller goes back to the player it held before the play.
void CTRL_restoreall();
// The called-play word of the next play; 0xFFFF = none.
extern uint32_t calledplay;
