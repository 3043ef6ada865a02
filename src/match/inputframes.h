// Lockstep input frames: the periodic thread samples the match's controllers about every 66 ms into
// a ring of 15 time-stamped frames; the fixed-step loop applies one frame per step (local play: the
// one nearest the step's wall time, carrying the presses of masked buttons from the frames it passed
// over and dropping them from a frame it takes again, so that each press reaches one step) or, in
// network play, the peer's merged frames in order, one every 4 ticks. The ring's indexes and
// counters change only under the periodic lock.
// In network play the peer's frames come from the network session's lockstep exchange, which
// fills the slot written next.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/playerrec.h"

// One sample of the 8 controllers; their records are in frame form (button halves swapped).
struct InputFrame {
    uint32_t capture;                   // milliseconds of the tick count when it was sampled
    CtrlInput inputs[MATCH_CONTROLLERS];
    uint8_t applied;                    // local: a step has taken the frame's presses
};

constexpr int INPUTRING_FRAMES = 15;
constexpr uint32_t INPUT_PERIOD = 66;       // ms between samples
constexpr uint32_t INPUT_MINGAP = 44;       // local samples never come closer than this
constexpr uint32_t INPUT_PCALLWAIT = 33;    // local: the sampler's sleep while the play-calling screen is up

struct InputRing {
    InputFrame frames[INPUTRING_FRAMES];
    uint32_t nextsample;   // ms; 0 = sampling stopped. Network: paced time of the next frame to send;
                           // local: the step time of the last applied frame
    uint32_t lastapply;    // tick count when the game thread last applied a frame
    uint32_t writeindex;   // slot written next
    int32_t available;     // network: received frames not yet applied
    int32_t inputdelay;    // network: frames of delay chosen by the latency set-up
    int32_t inflight;      // network: frames sent and not yet received back
    int32_t window;        // network: largest number of frames in flight
};
extern InputRing inputring;

// The match state the sampler reads, as the game thread last published it (the sampler runs on the
// periodic thread and never reads the live words).
void GAME_publishsampler();
// Called by the match end: the sampler sees no match from then on.
void GAME_unpublishsampler();

// The periodic routine: samples when due and returns the ms until it wants to run again.
uint32_t GAME_sampleinput(uint32_t now);
// Applies one frame to the controller state (game thread; takes the periodic lock). t: local play,
// ms before now of the step's wall time. 1 when a frame was applied, 0 when none was available.
int32_t GAME_applyinput(uint32_t t);
// Network: received frames waiting to be applied (read under the periodic lock).
int32_t GAME_framesavailable();
// Ring control by tag: 'cler' clears the ring and the lockstep counters, 'paus' stops sampling,
// 'resu' restarts a stopped sampling at the current tick count.
void GAME_inputcontrol(uint32_t tag);
// Sampling stopped and the ring cleared; GAME_inputrestart then starts sampling now.
void GAME_inputclear();
void GAME_inputrestart();

constexpr uint32_t INPUTTAG_CLEAR = 0x636C6572;   // 'cler'
constexpr uint32_t INPUTTAG_PAUSE = 0x70617573;   // 'paus'
constexpr uint32_t INPUTTAG_RESUME = 0x72657375;  // 'resu'
