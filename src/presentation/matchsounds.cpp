#include "presentation/matchsounds.h"

// PLACEHOLDER: no sound cues are played.

void MSND_hit(ObjRecord*, int32_t, int32_t, int32_t) {}
void MSND_update() {}
void MSND_playlist(int32_t) {}
void MSND_stopall() {}
void MSND_resume() {}
void MSND_gamestart() {}
void MSND_crowdmix() {}
void MSND_setcrowd(int32_t) {}
void MSND_stopcheer() {}
void MSND_queue(int32_t, int32_t) {}
void MSND_queue12() {}
int32_t MSND_crowdlevel() { return 50; }
int32_t MSND_effectvolume(int32_t v) { return v; }
void MSND_sethold(uint8_t) {}
void MSND_stadiumcue() {}
void MSND_cue11(int32_t) {}
