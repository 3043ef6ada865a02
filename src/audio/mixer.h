// The software mixer: voices pull their samples through their node chains in blocks of at most 256
// frames, are scaled by per-output-channel gains that ramp over 32 frames when they change, summed in
// float accumulators with a reverb send, and converted to saturated 16-bit samples.
#pragma once
#include "audio/voicenodes.h"

#include <cstdint>

using AudVoiceEnded = void (*)(int32_t voice);

// The reverb's hooks into the mixer.
struct AudReverbHooks {
    void (*reset)();
    // Adds gain × samples[k] to the send buffer at frames offset.. offset + n - 1.
    void (*send)(int32_t offset, int32_t n, float gain, const float* samples);
    // Runs the lines over a block of m frames and adds their output to the accumulators.
    void (*process)(int32_t m, float* const* accumulators, int32_t channels);
};

// How a mixer voice starts: its source, volume and output gains, optional time-stretch data.
struct AudMixStart {
    AudSourceArgs source;  // the variant is chosen here from the origin and the loop end
    int32_t origin;        // 1 a bank sample, 0 a stream
    float volume;          // 0..1
    float gains[4];        // per output channel, 0..1
    const uint8_t* stretch;
    int32_t stretchbytes;
    int32_t timescale;     // 4096 = 1.0
};

// Allocates the mixer's buffers and records from the engine heap, builds the tables and chooses the
// kernels (the configuration's allow flag). 0, or -1 when the heap cannot hold them.
int32_t AUD_mixsetup(int32_t rate, int32_t voices, int32_t channels, int32_t interleave, AudVoiceEnded ended);
void AUD_mixfree();
// 0, or -1 when no source could be built (the voice stays inactive); -8 for a bad voice.
int32_t AUD_mixvoicestart(int32_t voice, const AudMixStart& start);
void AUD_mixsettarget(int32_t voice, float volume, const float gains[4]);
void AUD_mixsetsend(int32_t voice, int32_t send);
void AUD_mixstop(int32_t voice);
void AUD_mixend(int32_t voice);
// Produces n frames: one interleaved stereo output, or one 16-bit mono buffer per output channel.
void AUD_mix(int32_t n, int16_t* const* outputs);
void AUD_pangains(uint16_t angle, uint8_t out[4]);
void AUD_buildpantable();

// The mixer voice record (null for a bad index or before set-up).
AudMixVoice* AUD_mixvoice(int32_t voice);
// Installs the reverb's hooks (null removes them).
void AUD_mixsetreverb(const AudReverbHooks* hooks);
int32_t AUD_mixrate();
int32_t AUD_mixchannels();
