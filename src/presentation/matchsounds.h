// The match's sound cues.
#pragma once
#include <cstdint>

struct ObjRecord;

// Collision sound cue: hit sounds by strength, placed at the body.
void MSND_hit(ObjRecord* body, int32_t strength, int32_t a, int32_t b);

// Per step: queued hits, cue timers and the crowd.
void MSND_update();
// Plays an entry of a sound list.
void MSND_playlist(int32_t list);
// Stops and resumes the crowd and cue sounds.
void MSND_stopall();
void MSND_resume();
// The in-game sound-event state of a new match.
void MSND_gamestart();
// Two crowd loops and the crowd level for the stadium.
void MSND_crowdmix();
void MSND_setcrowd(int32_t kind);
void MSND_stopcheer();
// Queues a crowd reaction: the ambience event goes out after ticks (three wait at most).
void MSND_queue(int32_t ticks, int32_t event);
// Queues crowd cue 12 (a defender's call before the snap).
void MSND_queue12();
// The crowd's level.
int32_t MSND_crowdlevel();
// The cues' hold byte (set at the match start and by the half-time request).
void MSND_sethold(uint8_t hold);
// The stadium's own cue.
void MSND_stadiumcue();
// The whistle at a pan position.
void MSND_cue11(int32_t pan);
// A cue's volume v (0..127) at the match's sound level.
int32_t MSND_effectvolume(int32_t v);
// The crowd's long cheer after a penalty against the side-0 team is announced.
void MSND_cue42long();
// The stadium music ends for the touchdown dance (arcade mode, sound on).
void SND_musicend();
// Stops the stadium's music.
void SND_musicstop();
