// Voices: one mixer input each, one channel of one playing sound.
#pragma once
#include <cstddef>
#include <cstdint>

struct AudEnvelopePoint {
    int32_t ticks;  // negative: hold for ever
    int32_t level;  // 0..127
};

struct AudVoice {
    int32_t handle;            // the sound's handle on a master voice; -1 on the other channels
    uint8_t secondaries[3];    // the other voices of a multi-channel sound, channels 2..4
    int16_t soundnumber;
    uint8_t bankslot;          // 255 for stream voices
    uint8_t state;             // 0 free, 1 playing, 2 finished master waiting for its group
    uint8_t priority;          // 0..100 may be stolen; 101 never
    uint32_t agestamp;         // tick counter when taken or freed
    int32_t level;             // 16.16
    int32_t envelopestep;      // 16.16
    int32_t envelopelevel;     // 16.16
    int32_t segmentticks;      // 0x7FFFFFFF holds
    int8_t basevolume;
    uint8_t outputvolume;
    uint8_t pan;
    uint8_t bendinput;
    uint8_t segmentcount;
    uint8_t segmentindex;
    int8_t releasesegment;
    uint8_t panspread;
    uint8_t regionsend;
    uint8_t callersend;
    uint8_t groupmaster;
    uint8_t groupserial;
    uint8_t tremoloperiod, vibratoperiod;
    uint8_t tremolophase, vibratophase;
    uint8_t mastervoice;
    uint8_t callerpan;
    uint16_t timescale;
    const AudEnvelopePoint* envelope;
    const uint8_t* volumecurve;
    const uint8_t* bendcurve;
    const uint8_t* tremolotable;
    const uint8_t* vibratotable;
    uint16_t vibratodepth;
    int16_t bendrange;
    int16_t basecents;
    uint16_t cachedratio;
    uint16_t pitchscale;
    uint16_t effectivepitch;
};

// The mixer-side view of a voice.
struct AudVoiceLink {
    int32_t samplecount;
    float gains[4];          // per output channel, 0..1
    uint16_t rate;           // Hz of the voice's data
    uint16_t angle;          // 1/65536 turn
    uint8_t secondaries[3];  // 255 = none
    uint8_t spare;           // 255
    uint8_t channels;
    uint8_t kind;            // AUD_LINK_HARDWARE: plays on a hardware 3D buffer
    uint8_t master;          // 255 on a master
};
inline constexpr uint8_t AUD_LINK_HARDWARE = 3;
inline constexpr int32_t AUD_MAXVOICES = 64;

// The output driver's hardware-voice operations; a driver without hardware 3D buffers leaves them
// null and every sound plays in the mixer.
struct AudHwOps {
    int32_t (*hwloadsample)(int32_t kind, int32_t rate, int32_t count, int32_t loopstart, int32_t loopend,
                            const uint8_t* data);  // entry 1..95, or 0
    void (*hwfreesample)(int32_t entry);
    int32_t (*hwvoicestart)(int32_t entry, int32_t voice, int32_t looped, int32_t frequency, int32_t volume, int32_t send,
                            int32_t angle, int32_t elevation);  // 0 or -1
    void (*hwvoicestop)(int32_t voice);
    void (*hwsetvolume)(int32_t voice, int32_t value);
    void (*hwsetsend)(int32_t voice, int32_t value);
    void (*hwsetposition)(int32_t voice, int32_t value);  // angle in the low 16 bits, elevation in the high
    void (*hwsetfrequency)(int32_t voice, int32_t value);
    int32_t (*setdeviceroom)(int32_t mode, int32_t decay, int32_t damping);
};
// Installs the driver's hardware operations (null: none).
void AUD_sethwops(const AudHwOps* ops);
const AudHwOps& AUD_hwops();

// The link of a voice (null for a bad index).
AudVoiceLink* AUD_voicelink(int32_t voice);
// Resets every link (no channels, no secondaries) at driver start.
void AUD_resetlinks();

// Handle operations: the master voice index, or -8 for a bad handle; -10 when not started.
int32_t AUD_stopsound(int32_t handle);
int32_t AUD_sounddone(int32_t handle);
int32_t AUD_releasesound(int32_t handle);
int32_t AUD_setsoundvolume(int32_t handle, int32_t level);
int32_t AUD_applysoundvolume(int32_t handle, int32_t level);
int32_t AUD_setmastervolume(int32_t v);
int32_t AUD_setchannel(int32_t channel, int32_t level, int32_t mode, intptr_t param1, int32_t param2);
int32_t AUD_setchannellevel(int32_t channel, int32_t level);
int32_t AUD_setsoundsend(int32_t handle, int32_t channel, int32_t send);
// matrix: 4 signed bytes per channel of the sound, one per output channel.
int32_t AUD_setsoundmatrix(int32_t handle, const int8_t* matrix);
int32_t AUD_setsoundpan(int32_t handle, int32_t pan);
int32_t AUD_setsoundangle(int32_t handle, int32_t angle, int32_t elevation);
int32_t AUD_setsoundbend(int32_t handle, int32_t bend);
int32_t AUD_applysoundbend(int32_t handle, int32_t bend);
// Stops the sound of every voice.
void AUD_stopall();

// Internal operations of the bank and stream players.
int32_t AUD_allocvoices(int32_t n, int32_t priority, int32_t* handle);
// A voice's output ended or it was stopped.
void AUD_freevoice(int32_t voice);
int32_t AUD_checkhandle(int32_t handle);
// The next voice of the handle's walk after cursor (-1 to begin): the voices of the master's group
// that play and hold a handle, or the master alone. -1 at the end.
int32_t AUD_nextgroupvoice(int32_t voice, int32_t cursor);
int32_t AUD_newgroupserial();
int32_t AUD_updatevolume(int32_t voice);
void AUD_applyvolume(int32_t voice, int32_t volume);
int32_t AUD_updatepitch(int32_t voice);
void AUD_applypitch(int32_t voice, int32_t pitch);
void AUD_applyangle(int32_t voice, int32_t angle, int32_t elevation);
void AUD_stopvoice(int32_t voice);
// Loads envelope point index of the voice: ticks left and step toward its level. A point of 0 ticks
// takes its level at once.
void AUD_loadenvelopepoint(int32_t voice, int32_t index);
// The engine's tick routine, once per 1/100 s of output.
void AUD_voicetick();

// Pitch ratio of cents, 4096 = 1.0, saturated at 65535.
int32_t AUD_ratio(int32_t cents);
