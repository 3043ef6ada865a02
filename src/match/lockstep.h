// The network session's services that the match's lockstep loop relies on, in one table so that
// tests can stand a live session in for the network layer. The match fills it with the session's
// routines (net/session.h) and calls only through it.
#pragma once
#include <cstdint>

struct CtrlInput;

struct LockstepOps {
    bool (*session)();                                   // a network session exists: network play
    uint32_t (*statetag)();                              // NET_statetag
    int32_t (*syncpointstep)();                          // NET_syncpointstep
    int32_t (*deliverupto)(uint32_t frame);              // NET_deliverupto: 1 holds the frame
    uint32_t (*peektimed)();                             // NET_peektimed
    int32_t (*setbusy)(int32_t busy);                    // NET_setbusy
    void (*close)();                                     // NET_close
    void (*resetlockstep)();                             // NET_resetlockstep
    int32_t (*recvinput)(const uint8_t* list, CtrlInput* records);        // NET_recvinput
    int32_t (*sendinput)(const uint8_t* list, const CtrlInput* records);  // NET_sendinput
    int32_t (*pace)(uint32_t now, uint32_t last, uint32_t period, int32_t slack);   // NET_pace
    // NET_latencysetup: the frames in flight and the received frames kept waiting.
    void (*latencysetup)(int32_t* window, int32_t* delay, int32_t measure, int32_t period);
};

extern LockstepOps lockstep;
// The table as the match fills it from the network layer.
LockstepOps GAME_sessionops();
