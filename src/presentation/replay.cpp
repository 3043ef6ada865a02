#include "presentation/replay.h"

// PLACEHOLDER: no replay: nothing is recorded or played back, and replay files are not described.

static int16_t replaystate;

void REPLAY_init() {}
void REPLAY_free() {}
void REPLAY_recordtick() {}
void REPLAY_play(ViewRec*, int32_t, int32_t, int32_t) {}
void REPLAY_playinteractive(int32_t) {}
bool REPLAY_isrunning() { return false; }
int32_t replaycontroller = -1;
bool REPLAY_isavailable() { return false; }
void REPLAY_begin() {}
void REPLAY_stopafter(int32_t) {}
int16_t REPLAY_state() { return replaystate; }
int32_t REPLAY_getflags() { return 0; }
int16_t* REPLAY_statepointer() { return &replaystate; }
int32_t REPLAY_describe(int32_t, int32_t, void*, uint32_t) { return 0; }
