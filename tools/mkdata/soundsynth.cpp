/*
 * Makes sounds as float vectors at one fixed rate, reshapes them and codes them into bytes. The
 * generators and the filter return new signals, while shaping, fading, mixing, normalizing and
 * looping change their first argument in place. The encoders clip at -1 and 1, so a mix that may
 * exceed that range should be normalized before it is coded. Most work is independent per call;
 * the ADPCM encoder carries decoder history from block to block and uses the audio kernels.
 */
#include "soundsynth.h"

#include "audio/mixkernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static constexpr double TAU = 6.283185307179586;

// A xorshift step: the same seed gives the same sequence as long as the three shifts and their
// order stay as they are.
float MkNoise::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The bits are read as a signed number and divided by 2^31, so a state of 0x40000000 gives
    // 0.5.
    return static_cast<float>(static_cast<int32_t>(state)) / 2147483648.0f;
}

// Seconds to samples, rounded: 0.5 gives 11025. Negative times count as 0.
static size_t length(double seconds) { return static_cast<size_t>(std::lround(std::max(seconds, 0.0) * MKSYN_RATE)); }

MkSignal MKSYN_filter(const MkSignal& in, MkFilterKind kind, double hz, double q) {
    // The frequency is capped at 0.45 of the rate, 9922.5 Hz, which keeps the angle below half a
    // turn. q is a divisor and must be above 0.
    const double w = TAU * std::min(hz, MKSYN_RATE * 0.45) / MKSYN_RATE;
    const double alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
    double b0, b1, b2;
    // Low-pass has gain 1 at 0 Hz, high-pass gain 1 at half the rate, and band-pass gain 1 at its
    // centre whatever q is.
    if (kind == MKF_LOWPASS) b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
    else if (kind == MKF_HIGHPASS) b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
    else b0 = alpha, b1 = 0, b2 = -alpha;
    const double a0 = 1 + alpha, a1 = -2 * c, a2 = 1 - alpha;
    MkSignal out(in.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const double y = (b0 * in[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
        // The older values must move first, or x2 and y2 would receive the new sample.
        x2 = x1, x1 = in[i], y2 = y1, y1 = y;
        out[i] = static_cast<float>(y);
    }
    return out;
}

MkSignal MKSYN_silence(double seconds) { return MkSignal(length(seconds), 0.0f); }

MkSignal MKSYN_noise(double seconds, uint32_t seed) {
    MkNoise noise(seed);
    MkSignal s(length(seconds));
    for (float& v : s) v = noise.next();
    return s;
}

MkSignal MKSYN_sweep(double seconds, double f0, double f1) {
    MkSignal s(length(seconds));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Reaches 1 on the last sample, so the sweep ends exactly at f1. A one-sample signal uses
        // 0 to avoid dividing by zero.
        const double t = s.size() > 1 ? static_cast<double>(i) / static_cast<double>(s.size() - 1) : 0.0;
        // Adding up the phase keeps the wave continuous while the frequency moves. Both
        // frequencies must be above 0; from 200 to 800 Hz the midpoint is 400 Hz.
        phase += TAU * f0 * std::pow(f1 / f0, t) / MKSYN_RATE;
        s[i] = static_cast<float>(std::sin(phase));
    }
    return s;
}

MkSignal MKSYN_trill(double seconds, double f, double trill, double depth) {
    MkSignal s(length(seconds));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / MKSYN_RATE;
        // With f = 2000 and depth = 0.05 the tone switches between 2100 and 1900 Hz.
        const double sq = std::sin(TAU * trill * t) >= 0 ? 1.0 : -1.0;
        phase += TAU * f * (1.0 + depth * sq) / MKSYN_RATE;
        s[i] = static_cast<float>(std::sin(phase));
    }
    return s;
}

MkSignal MKSYN_voice(double seconds, double pitch, double f1, double f2, double f3, uint32_t seed) {
    MkNoise noise(seed);
    MkSignal pulse(length(seconds));
    double phase = 0;
    for (size_t i = 0; i < pulse.size(); ++i) {
        // Moves the pitch by 1% either way, 5.5 times a second.
        const double wobble = 1.0 + 0.01 * std::sin(TAU * 5.5 * static_cast<double>(i) / MKSYN_RATE);
        phase += pitch * wobble / MKSYN_RATE;
        if (phase >= 1.0) phase -= 1.0;
        // Each period starts at 1, falls linearly to 0 over its first tenth and then rests; a
        // little noise is added throughout.
        pulse[i] = static_cast<float>(phase < 0.1 ? 1.0 - phase * 10.0 : 0.0) + 0.05f * noise.next();
    }
    MkSignal out(pulse.size(), 0.0f);
    MKSYN_mix(out, MKSYN_filter(pulse, MKF_BANDPASS, f1, 6.0), 1.0);
    MKSYN_mix(out, MKSYN_filter(pulse, MKF_BANDPASS, f2, 8.0), 0.6);
    MKSYN_mix(out, MKSYN_filter(pulse, MKF_BANDPASS, f3, 10.0), 0.3);
    return out;
}

void MKSYN_shape(MkSignal& s, double attack, double decay) {
    // At least one sample, so an attack of 0 does not divide by zero: sample 0 is then silent and
    // sample 1 at full level. One decay time after the attack the level is about 0.37. decay must
    // be above 0.
    const double a = std::max(attack * MKSYN_RATE, 1.0);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i);
        const double env = t < a ? t / a : std::exp(-(t - a) / (decay * MKSYN_RATE));
        s[i] = static_cast<float>(s[i] * env);
    }
}

void MKSYN_fade(MkSignal& s, double in, double out) {
    // Each fade is limited to the signal's length. In a short signal the two can overlap, and both
    // are then applied.
    const size_t fi = std::min(length(in), s.size()), fo = std::min(length(out), s.size());
    for (size_t i = 0; i < fi; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(fi);
    for (size_t i = 0; i < fo; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fo);
}

void MKSYN_mix(MkSignal& a, const MkSignal& b, double gain, int32_t at) {
    // Grows a with silence when b reaches past its end: 50 samples at 80 in a signal of 100 make
    // it 130. at must not be negative.
    if (a.size() < b.size() + static_cast<size_t>(at)) a.resize(b.size() + static_cast<size_t>(at), 0.0f);
    for (size_t i = 0; i < b.size(); ++i) a[i + static_cast<size_t>(at)] += static_cast<float>(b[i] * gain);
}

void MKSYN_normalize(MkSignal& s, double peak) {
    float top = 0;
    for (float v : s) top = std::max(top, std::fabs(v));
    // Silence is left as it is; scaling it would divide by zero.
    if (top <= 0) return;
    const float k = static_cast<float>(peak) / top;
    for (float& v : s) v *= k;
}

void MKSYN_loopable(MkSignal& s, double fade) {
    // At most half the signal, so the head and the tail do not overlap.
    const size_t f = std::min(length(fade), s.size() / 2);
    const size_t n = s.size() - f;
    for (size_t i = 0; i < f; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(f);
        // At i = 0 the weight is 0, so the loop restarts on s[n], the sample that originally
        // followed the last one kept. The head then takes over gradually.
        s[i] = s[i] * w + s[n + i] * (1.0f - w);
    }
    s.resize(n);
}

// Scaling by 32767 keeps both signs symmetric: -1 gives -32767.
static int16_t sample16(float v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

std::vector<uint8_t> MKSYN_pcm16(const MkSignal& s) {
    std::vector<uint8_t> out;
    out.reserve(s.size() * 2);
    for (float v : s) {
        const uint16_t u = static_cast<uint16_t>(sample16(v));
        out.push_back(static_cast<uint8_t>(u));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
}

std::vector<uint8_t> MKSYN_pcm8(const MkSignal& s) {
    std::vector<uint8_t> out;
    for (float v : s) out.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f))));
    return out;
}

std::vector<uint8_t> MKSYN_stereo16(const MkSignal& left, const MkSignal& right) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < left.size() && i < right.size(); ++i)
        for (float v : {left[i], right[i]}) {
            const uint16_t u = static_cast<uint16_t>(sample16(v));
            out.push_back(static_cast<uint8_t>(u));
            out.push_back(static_cast<uint8_t>(u >> 8));
        }
    return out;
}

std::vector<uint8_t> MKSYN_adpcm(const MkSignal& s) {
    AUD_kernelsetup(false);
    // A started block is filled up with silence: 29 samples give 2 blocks, 30 bytes.
    const size_t blocks = (s.size() + 27) / 28;
    std::vector<uint8_t> out(blocks * 15, 0);
    float h1 = 0, h2 = 0;
    float decoded[28];
    for (size_t b = 0; b < blocks; ++b) {
        float target[28];
        for (size_t k = 0; k < 28; ++k) {
            const size_t i = b * 28 + k;
            target[k] = i < s.size() ? static_cast<float>(sample16(s[i])) : 0.0f;
        }
        double besterror = -1;
        uint8_t best[15] = {};
        float besth1 = 0, besth2 = 0;
        // Tries all 4 × 13 = 52 predictor and shift pairs, each from the same history.
        for (int32_t p = 0; p < 4; ++p)
            for (int32_t shift = 0; shift <= 12; ++shift) {
                uint8_t block[15] = {};
                block[0] = static_cast<uint8_t>(p << 4 | shift);
                // The size of one nibble unit: 4096 at shift 0, 1 at shift 12. Small shifts reach
                // far, large ones are finer.
                const double step = static_cast<double>(4096 >> shift);
                double e1 = h1, e2 = h2;
                for (int32_t k = 0; k < 28; ++k) {
                    const double predicted = AUD_ADPCM_C1[p] * e1 + AUD_ADPCM_C2[p] * e2;
                    int32_t nibble = static_cast<int32_t>(std::lround((target[k] - predicted) / step));
                    nibble = std::clamp(nibble, -8, 7);
                    // Even samples take the high nibble. The mask keeps the low four bits of a
                    // negative value, so -3 is stored as 13.
                    block[1 + k / 2] |= static_cast<uint8_t>((k & 1) ? (nibble & 15) : (nibble & 15) << 4);
                    e2 = e1;
                    // Prediction continues from the reconstructed value, not the target, so each
                    // nibble also corrects the rounding error before it.
                    e1 = predicted + static_cast<double>(AUD_nibbletable[shift][nibble & 15]);
                }
                AudAdpcmState st{block, decoded, 1, h1, h2};
                AUD_kernels().adpcm(&st);
                double error = 0;
                for (int32_t k = 0; k < 28; ++k) {
                    const double d = static_cast<double>(decoded[k]) - target[k];
                    error += d * d;
                }
                // -1 means that nothing has been tried yet. On a tie the earlier pair stays.
                if (besterror < 0 || error < besterror) {
                    besterror = error;
                    std::memcpy(best, block, 15);
                    besth1 = st.h1;
                    besth2 = st.h2;
                }
            }
        std::memcpy(out.data() + 15 * b, best, 15);
        // The history must come from the winning pair, not from the last one tried.
        h1 = besth1;
        h2 = besth2;
    }
    return out;
}
