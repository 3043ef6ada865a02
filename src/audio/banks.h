// Sample banks: numbered sound definitions, each a tagged list of regions (playback parameters and
// a sample header pointing at sample data inside the bank), played by note and velocity.
#pragma once
#include <cstddef>
#include <cstdint>

struct VoiceParams {
    int32_t soundnumber;
    uint8_t bankslot;
    uint8_t note;
    uint8_t velocity;
    uint8_t pan;
    uint8_t level;
    uint8_t bend;
    uint8_t send;
    uint8_t positional;  // 1: angle and elevation instead of pan
    int16_t pitchscale;  // 4096 = 1.0
    int16_t timescale;
    int16_t temposcale;
    uint16_t cutoff;     // Hz; at or above half the output rate no low-pass
    uint16_t angle;      // 1/65536 turn clockwise from the front
    int16_t elevation;
};
static_assert(sizeof(VoiceParams) == 24);

int32_t AUD_initvoiceparams(VoiceParams* params);
// Registers a bank of length bytes in the first free slot (*slot). 8 when it holds a definition, 7
// when none; -1 when its size field is larger than length or its table does not fit; -9 no free
// slot; -10 not started. Definitions that fail a bounds check are dropped (they play as -8).
int32_t AUD_loadbank(int32_t* slot, uint8_t* bank, int32_t length);
int32_t AUD_banksize(int32_t slot);
int32_t AUD_movebank(uint8_t* destination, int32_t slot);
// slot -1: every slot.
int32_t AUD_unloadbank(int32_t slot);
// A sound handle, or a negative code.
int32_t AUD_playsound(const VoiceParams* params);
int32_t AUD_playbanksound(int32_t slot, int32_t sound, VoiceParams* params);
