// Sound synthesis for the sample banks: oscillators, noise, resonant filters, formant voices,
// envelopes, seamless loops, and the encoders to the banks' sample formats. Everything is
// deterministic: noise comes from a seeded generator, never from the clock.
#pragma once
#include <cstdint>
#include <vector>

using MkSignal = std::vector<float>;  // samples in -1..1 at MKSYN_RATE

inline constexpr int32_t MKSYN_RATE = 22050;

struct MkNoise {
    uint32_t state;
    explicit MkNoise(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {}
    float next();  // -1..1, uniform
};

// A two-pole resonant filter (biquad) run over a signal.
enum MkFilterKind { MKF_LOWPASS, MKF_HIGHPASS, MKF_BANDPASS };
MkSignal MKSYN_filter(const MkSignal& in, MkFilterKind kind, double hz, double q);

MkSignal MKSYN_silence(double seconds);
MkSignal MKSYN_noise(double seconds, uint32_t seed);
// A sine whose frequency moves exponentially from f0 to f1 over the signal.
MkSignal MKSYN_sweep(double seconds, double f0, double f1);
// A sine at f with a frequency trill: f × (1 + depth × square(trill Hz)).
MkSignal MKSYN_trill(double seconds, double f, double trill, double depth);
// A buzzy formant voice: a pulse train at pitch through three formant band-passes.
MkSignal MKSYN_voice(double seconds, double pitch, double f1, double f2, double f3, uint32_t seed);
// Attack and exponential decay (seconds, time constant), multiplied in.
void MKSYN_shape(MkSignal& s, double attack, double decay);
// Linear fades in and out at the ends.
void MKSYN_fade(MkSignal& s, double in, double out);
// Adds b × gain into a from sample offset at.
void MKSYN_mix(MkSignal& a, const MkSignal& b, double gain, int32_t at = 0);
// Scales to the given peak.
void MKSYN_normalize(MkSignal& s, double peak);
// Makes the signal loop seamlessly: its tail is cross-faded over its head (fade seconds), and the
// signal shortened by the fade.
void MKSYN_loopable(MkSignal& s, double fade);

std::vector<uint8_t> MKSYN_pcm16(const MkSignal& s);
std::vector<uint8_t> MKSYN_pcm8(const MkSignal& s);
// ADPCM blocks of 28 samples: for each block the predictor and shift with the least error, decoded
// by the engine's own decoder so the history runs as the engine will play it.
std::vector<uint8_t> MKSYN_adpcm(const MkSignal& s);
// Interleaves two equal-length channels as stored frames (16-bit).
std::vector<uint8_t> MKSYN_stereo16(const MkSignal& left, const MkSignal& right);
