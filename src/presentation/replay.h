// Instant replay as the match drives it: the recorder and the two replay kinds.
#pragma once
#include <cstdint>

struct ViewRec;

void REPLAY_init();
void REPLAY_free();
void REPLAY_recordtick();
// The automatic replay of a kind with its value and word.
void REPLAY_play(ViewRec* view, int32_t kind, int32_t value, int32_t word);
void REPLAY_playinteractive(int32_t style);
// Whether a replay is running, the replay state word and its address (a snapshot region).
bool REPLAY_isrunning();
// Whether a recorded replay is available, and entering its playback.
bool REPLAY_isavailable();
// The controller that opened the interactive replay.
extern int32_t replaycontroller;
void REPLAY_begin();
// The recording ends the ticks from now.
void REPLAY_stopafter(int32_t ticks);
int16_t REPLAY_state();
// The playing replay's mirror word.
int32_t REPLAY_getflags();
int16_t* REPLAY_statepointer();
// The load screen's caller routine for replay files.
int32_t REPLAY_describe(int32_t event, int32_t kind, void* data, uint32_t context);
