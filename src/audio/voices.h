// Voices: one mixer input each, one channel of one playing sound.
#pragma once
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

// The engine's tick routine, once per 1/100 s of output.
void AUD_voicetick();
// A voice's output ended or it was stopped.
void AUD_freevoice(int32_t voice);
// Stops the sound of every voice.
void AUD_stopall();
