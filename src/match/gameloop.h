// The match's frame: the mode function the main loop calls once per displayed frame while a match
// runs. It advances the simulation in fixed steps of 2 ticks, each fed by an input frame (local play:
// the sample nearest the step's wall time; network play: the peer's merged frames in lockstep, one
// every 4 ticks), then draws, advances the tasks and acts on the game phase.
#pragma once
#include <cstdint>

// Network status values shown by the status icons.
enum : int32_t { NETSTATUS_NONE = 0, NETSTATUS_RUNNING = 1, NETSTATUS_WAITING = 2, NETSTATUS_BUSY = 3,
                 NETSTATUS_LOST = 4 };
constexpr uint32_t NETSTATUSTAG_INIT = 0x696E6974;   // 'init'
constexpr uint32_t NETSTATUSTAG_EXIT = 0x65786974;   // 'exit'
constexpr uint32_t NETSTATUSTAG_MODE = 0x6D6F6465;   // 'mode'

constexpr int32_t STEP_TICKS = 4;           // what GAME_netstep asks for; capped to steptickmax
constexpr int32_t CATCHUP_LIMIT = 30;       // catch-up adds a step only while the frame's total is below this
constexpr int32_t CAMERAONLY_ROUNDS = 3;
constexpr uint32_t NETAPPLY_FIRSTFRAME = 100;
constexpr uint32_t BUTTON_SKIP = 0x40000000;
constexpr uint32_t DEMO_EXITMASK = 0xFFFFC003;
// The controller whose button ended the last demo game; -1 while none has.
extern int32_t demoexitcontroller;

// The mode function; calls GAME_frame.
void GAME_framecallback();
void GAME_frame();
// Runs the steps one frame owes, carrying the debt of ticks simulated ahead.
void GAME_fixedstep();
// The size of the next step in ticks (STEP_TICKS), or 0 to stop stepping this frame; applies the
// step's input.
int32_t GAME_netstep(int32_t remaining);
// The stall detector of network play.
void GAME_netwatch(int32_t remaining, int32_t frameticks);
// 'init' creates the status icons (network play), 'exit' frees them, 'mode' shows status n.
void GAME_netstatus(uint32_t tag, int32_t status);
int32_t GAME_netstatusvalue();
// Once per frame in network play: the average frame time and the latency set-up.
void GAME_netlatency();

// The step debt: ticks already simulated ahead of the frames.
int32_t GAME_stepdebt();
void GAME_setstepdebt(int32_t debt);
// Match start: no debt, no stall, no status, the pause channel's answer forgotten.
void GAME_resetloop();
// The pause channel of network play: registered once per match.
void GAME_registerpausechannel();

// An instant replay asked for by a display event: kind, value and a 16-bit word.
struct ReplayRequest {
    uint8_t kind;
    uint8_t value;
    uint16_t word;
    int32_t sideslot;     // the followed player: side x 256 + slot
    int32_t passes;       // the automatic replay's passes
    uint16_t starttick;   // the automatic replay's start tick
};
void GAME_showreplay(const ReplayRequest& request);
// The entry display events use: GAME_showreplay with frameticks kept.
void GAME_replayentry(const ReplayRequest& request);
// The replay commentary detail of a replay kind (game event 30); -2 when the kind queues none.
int32_t GAME_replaycommentary(int32_t kind, int32_t value);

// The yards word the per-play statistics leave after a pass play.
extern int32_t afterplayyards;
