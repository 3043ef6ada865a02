#include "presentation/matchsounds.h"

#include "audio/ambience.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "frontend/usersettings.h"

// PLACEHOLDER: the sound cues themselves are not built: the match start starts the crowd, queued
// crowd reactions wait their countdown in three slots and the step sends them and services the
// crowd slots. Standing in for the display's score cues, the step sends the crowd's reaction to a
// score at once (event 3 for the home side, 13 for the visitors). Nothing else plays.

#include "engine/frameclock.h"
#include "league/players.h"
#include "match/state.h"
#include "scene/commentary.h"

namespace {
struct Reaction {
    uint8_t event;      // 255 free
    int16_t countdown;  // ticks
};
Reaction reactions[3] = {{255, 0}, {255, 0}, {255, 0}};
int16_t lastscore[2];

void scorereactions() {
    for (int32_t side = 0; side < 2; ++side) {
        const TeamRecord* team = TEAM_data(side);
        if (!team || team->score == lastscore[side]) continue;
        if (team->score > lastscore[side]) SND_crowdevent(side == 0 ? 3 : 13);
        lastscore[side] = team->score;
    }
}
}  // namespace

void MSND_hit(ObjRecord*, int32_t, int32_t, int32_t) {}
void MSND_update() {
    SND_updatecrowdslots();
    scorereactions();
    for (Reaction& r : reactions) {
        if (r.event == 255) continue;
        r.countdown = int16_t(r.countdown - frameticks);
        if (r.countdown > 0) continue;
        SND_crowdevent(r.event);
        r.event = 255;
    }
    COMMENT_soundcues();
}
void MSND_playlist(int32_t) {}
void MSND_stopall() {}
void MSND_resume() {}
void MSND_gamestart() {
    for (Reaction& r : reactions) r = {255, 0};
    for (int32_t side = 0; side < 2; ++side) lastscore[side] = TEAM_data(side) ? TEAM_data(side)->score : 0;
    SND_crowdstart(127);
    AMB_setlevel(USET_byte(121));
    SND_crowdlevel(160);
}
void MSND_crowdmix() {}
void MSND_setcrowd(int32_t) {}
void MSND_stopcheer() {}
void MSND_queue(int32_t ticks, int32_t event) {
    // The first free slot; with all three waiting the reaction is dropped.
    for (Reaction& r : reactions)
        if (r.event == 255) {
            r = {uint8_t(event), int16_t(ticks)};
            return;
        }
}
void MSND_queue12() { MSND_queue(0, 12); }
int32_t MSND_crowdlevel() { return 50; }
int32_t MSND_effectvolume(int32_t v) { return v; }
void MSND_sethold(uint8_t) {}
void MSND_stadiumcue() {}
void MSND_cue11(int32_t) {}
// PLACEHOLDER: the long crowd cue after a penalty announcement is not built: nothing plays.
void MSND_cue42long() {}

// The touchdown dance's music: in arcade mode with sound on, the stadium music gives way to cue 24.
void SND_musicend()
{
    if (!arcademode || USET_byte(121) == 0)
        return;
    stopmusic();
    playmusiccue(24, 0);
    setmusicparam(-1);
}
// PLACEHOLDER: no stadium music plays, so there is none to stop.
void SND_musicstop() {}
