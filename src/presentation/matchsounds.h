// The match's sound cues: layered collision sounds, the effect lists, the crowd (level, queued
// reactions, chant, cheer, distant shouts, loop exchange), the stadium's music and a few timed cues,
// and the commentary events fired at fixed moments of a play. Every draw is on random stream 3.
#pragma once
#include <cstdint>

struct ObjRecord;

// A row of collision notes: id, note count, volume, the notes.
struct HitSoundRow {
    uint8_t id;
    uint8_t count;
    uint8_t volume;
    uint8_t notes[5];
};
static_assert(sizeof(HitSoundRow) == 8);
inline constexpr int32_t MSND_HITROWS = 8;
inline constexpr int32_t MSND_MAXLAYERS = 6;
extern const HitSoundRow HITSOUNDROWS[MSND_HITROWS];

// Match load: clears the once-per-match pre-snap flag.
void MSND_initcrowd();
// Match load, before the bank list is loaded: the two crowd loops and the engine's channel 0.
void MSND_crowdmix();
// Game start: the cue state, the crowd and its level, the weather loop.
void MSND_gamestart();
// Silences the match's crowd, chant, cheer and weather loop.
void SND_gameend();
// The snap.
void MSND_playstart();
// The play is called: its flags; arms commentary event 2 for 45 ticks later.
void MSND_setflags();
// End of a play.
void MSND_cancel31();
// Per match tick.
void MSND_update();
// A contact: bit 0 of flags marks a hit that may interrupt.
void MSND_hit(ObjRecord* body, int32_t strength, int32_t kind, int32_t flags);
// A figure thrown to the ground: one thud, louder with n (the knock-back / 4), deeper for a heavier
// player (weight: pounds - 145), from the figure's direction as the listener hears it.
void MSND_thud(ObjRecord* body, int32_t n, int32_t weight);
// The note of a thud for a player of that weight before the variation of a semitone either way.
int32_t MSND_thudnote(int32_t weight);
// Queues an ambience event after ticks (three wait at most; a fourth is dropped).
void MSND_queue(int32_t ticks, int32_t event);
// Queues ambience event 12 (a defender's call before the snap).
void MSND_queue12();
// One entry of an effect list at the centre.
void MSND_playlist(int32_t list);
void MSND_playlist2(int32_t list);
// The play-calling screen's moves.
void MSND_leftcue();
void MSND_rightcue();
// The touchdown cue: slot 41 for ticks (soft: quieter, with cue 42); a running timer only changes.
void MSND_cue41(int32_t ticks, int32_t soft);
void MSND_cue42(int32_t ticks);
// The crowd's long cheer after a penalty against the visitors is announced.
void MSND_cue42long();
// The whistle: one, two or three blasts (the argument is the caller's pan; the blasts play centred).
void MSND_cue11(int32_t pan);
int32_t MSND_busy();
void MSND_stopcues();
void MSND_stopcheer();
// The pause and half-time menus.
void MSND_stopall();
void MSND_resume();
// Switches to crowd loop n (0 or 1).
void MSND_setcrowd(int32_t n);
// The play-phase word: 0 none, 1 between plays, 2 from the snap, 3 adjudicated.
void MSND_setplayphase(int32_t phase);
// The stadium's music for length ticks (540 at the start and each period, 480 after a drive).
void MSND_stadiumcue(int32_t length);
// The home team's own music cue after a home score, every second call.
void MSND_teamcue();
// Stops the stadium's music.
void SND_musicstop();
// The touchdown dance's music (arcade mode, sound on).
void SND_musicend();

// The cues' hold byte (set at the match start and by the half-time request).
void MSND_sethold(uint8_t hold);
// A cue's volume v (0..127) at the match's sound level.
int32_t MSND_effectvolume(int32_t v);
// The crowd level value given to the ambience at game start (160 .. 425).
int32_t MSND_crowdlevel();

// The heading of a hit relative to the view, bent away from the sides (12 bits in and out).
int32_t MSND_bendheading(int32_t heading);

// Tests: the module's state.
struct MsndView {
    int32_t layerrows[MSND_MAXLAYERS];
    int32_t layercount, layersplayed, layervolume;
    uint16_t direction;
    uint32_t lasthit;
    int32_t earlyhits;
    uint8_t reactionevent[3];
    int16_t reactioncountdown[3];
    int16_t timer41, timer42, shouttimer;
    bool cheer, chant;
    int32_t playphase;
    int32_t tenyards;
    int32_t crowdlevel;
    int32_t soundlevel;
    int32_t loop[2], loopinuse;
};
MsndView MSND_view();
// Tests: the sound level as the match options would copy it in.
void MSND_setsoundlevel(int32_t level);
// Tests: trace the cues with no sound running.
void MSND_tracesilent(bool on);
