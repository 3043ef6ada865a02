#include "presentation/matchsounds.h"

#include "audio/ambience.h"
#include "audio/sound.h"
#include "frontend/usersettings.h"

// PLACEHOLDER: the sound cues themselves are not built: the match start starts the crowd, queued
// events go straight to the crowd and the step services the crowd slots; nothing else plays.

void MSND_hit(ObjRecord*, int32_t, int32_t, int32_t) {}
void MSND_update() { SND_updatecrowdslots(); }
void MSND_playlist(int32_t) {}
void MSND_stopall() {}
void MSND_resume() {}
void MSND_gamestart() {
    SND_crowdstart(127);
    AMB_setlevel(USET_byte(121));
    SND_crowdlevel(160);
}
void MSND_crowdmix() {}
void MSND_setcrowd(int32_t) {}
void MSND_stopcheer() {}
void MSND_queue(int32_t, int32_t cue) { SND_crowdevent(cue); }
void MSND_queue12() {}
int32_t MSND_crowdlevel() { return 50; }
int32_t MSND_effectvolume(int32_t v) { return v; }
void MSND_sethold(uint8_t) {}
void MSND_stadiumcue() {}
void MSND_cue11(int32_t) {}
