// The game's sound interface: decides whether sound is usable, starts and stops the audio engine with
// the user's quality and speaker settings, loads a context's banks from "snddata.dat", plays effects
// by slot, forwards crowd requests to the ambience player and loops the front end's music file.
#pragma once
#include "audio/banks.h"

#include <cstdint>

inline constexpr int32_t SND_SLOTS = 54;
inline constexpr int32_t SND_CROWDSLOTS = 8;
inline constexpr int32_t SND_HEAPSIZE = 204800;

// A bank-list row: kind 0 sample bank, 1 song data (banks a and b), 2 crowd ambience on bank a.
struct SoundBankRow {
    int32_t entry;  // -1 ends the list
    int32_t kind;
    int32_t a, b;
};
// List 0: the match; list 1: the front end.
extern const SoundBankRow* const SoundBankList[2];
// The effect table: group (position in the loaded-bank list) and sound number; 255 is silent.
extern const uint8_t SND_SLOTGROUP[SND_SLOTS];
extern const uint8_t SND_SLOTEFFECT[SND_SLOTS];

void SND_init();
// Starts the engine for a context on the archive; 0 when sound is off or unavailable.
int32_t SND_start(const char* archive, int32_t tablesize);
void SND_stop();
// 0 "STEREO", 1 mono, 2 four speakers when the device can; takes effect at the next start.
void SND_setoutput(int32_t type);
int32_t SND_enabled();
// 0 off, 1 11025 Hz, 2 22050 Hz, 3 44100 Hz, 255 the start-up default; others leave it.
void SND_setmode(int32_t mode);
// 0 off, 1 11025 Hz, 2 22050 Hz, 3 44100 Hz.
int32_t SND_outputmode();
void SND_seteffectvolume(int32_t volume);
int32_t SND_effectvolume();
// Lists other than 0 and 1 are ignored.
void SND_loadbank(int32_t list);

// Volume 0..127 (more counts as 127), pan 0..31 (16 centre), note 60 the recorded pitch. The
// positional forms take x as the angle (1/65536 turn) and y as the elevation (-16384..16383).
int32_t SND_playeffect(int32_t slot, int32_t volume, int32_t pan);
int32_t SND_playeffectnote(int32_t slot, int32_t note, int32_t volume, int32_t pan);
int32_t SND_playeffectat(int32_t slot, int32_t volume, int32_t x, int32_t y);
int32_t SND_playeffectnoteat(int32_t slot, int32_t volume, int32_t x, int32_t y, int32_t note);
void SND_stopeffect(int32_t slot);
int32_t SND_channelbusy(int32_t slot);

// The size of an entry of the open sound archive (0 when none is open).
uint32_t SND_entrysize(int32_t entry);
// The archive entry the match's bank list loads as sample bank n (kind-0 rows counted), and
// replacing it: the match's crowd loop is chosen per match.
int32_t SND_banklistentry(int32_t bank);
void SND_setbanklistentry(int32_t bank, int32_t entry);

// Exchanging sample bank n (0..7) for another archive entry loaded in the background.
void SND_resetcrowdslots();
void SND_setcrowdslot(int32_t n, int32_t entry);
void SND_updatecrowdslots();

// Speakers 0..3 (others ignored, read as 0).
void SND_setspeaker(int32_t n, int32_t value);
int32_t SND_getspeaker(int32_t n);

int32_t SND_crowdstart(int32_t level);
int32_t SND_crowdstop();
int32_t SND_crowdlevel(int32_t value);
int32_t SND_crowdevent(int32_t n);
int32_t SND_crowdfadeout(int32_t ticks);
int32_t SND_crowdfadein(int32_t ticks);

// The front end's music file on a looping stream.
int32_t playmusicfile(const char* name);
// Once per frame: queues the music file again when its stream has finished.
void loopmusicfile();
void setmusicfilevolume(int32_t volume);
void clearmusicfile();

// True while sound is usable.
bool SND_present();

// Tests: the interface's state.
struct SndView {
    bool detected, started, ambienceopen;
    int32_t outputtype;
    uint32_t outputflags, fourspeaker;
    uint8_t fourcap2;           // the engine's second four-speaker capability byte
    int32_t quality, defaultquality;
    int32_t bankcount;
    int32_t bankhandles[16];
    int32_t bankentries[16];
    int32_t currentlist;
    int32_t voices[SND_SLOTS];
    int32_t crowdentry[SND_CROWDSLOTS];
    uint8_t crowdstate[SND_CROWDSLOTS];
    int32_t lastresult;
    VoiceParams params;         // as handed to the engine by the last play
    uint16_t startspeakers[4];  // as handed to the engine at the last start
    const char* musicpath;
    int32_t musicrequest;       // the music file's request last queued
};
SndView SND_view();
// Tests: back to a fresh process's interface (a started one is stopped first).
void SND_reset();
