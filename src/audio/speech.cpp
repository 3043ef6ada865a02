/*
 * Rebuilds speech by driving an all-pole lattice filter with synthetic excitation, and encodes
 * 16-bit samples into the 13-byte frames. A 432-format stream passes through AUD_speechheader
 * once, then AUD_speechframe for each frame, which draws its bits through AUD_bitsread and
 * AUD_speechpulse. Filter memory, coefficients and past excitation or samples carry over in the
 * state structures, so each stream's frames must be handled in order. The noise generator is
 * shared by all LPC streams, so their decoding order changes the noise they get.
 */
#include "audio/speech.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// ---- bit reader ----

void AUD_bitsbegin(AudBitReader* r, const uint8_t* data, int32_t bytes) {
    r->data = data;
    r->bytes = data ? std::max(bytes, 0) : 0;
    r->pos = 0;
    r->acc = 0;
    r->bits = 8;
    if (r->bytes > 0) r->acc = data[r->pos++];
}

// Keeps at least 8 bits held between calls, so n up to 8 can be served and one appended byte is
// enough. Reading 3 of 8 bits leaves 5, and the next byte goes above them, making 13.
uint32_t AUD_bitsread(AudBitReader* r, int32_t n) {
    const uint32_t v = r->acc & ((1u << n) - 1);
    r->acc >>= n;
    r->bits -= n;
    if (r->bits < 8) {
        // Past the end the appended byte is 0.
        const uint32_t next = r->pos < r->bytes ? r->data[r->pos] : 0;
        ++r->pos;
        r->acc |= next << r->bits;
        r->bits += 8;
    }
    return v;
}

// Bits consumed are those appended less those held: with 2 bytes and 3 bits read, pos is 2 and
// bits 13, so 3 are gone and 13 are left.
bool AUD_bitsleft(const AudBitReader* r) { return int64_t{r->bytes} * 8 - (int64_t{r->pos} * 8 - r->bits) > 0; }

// ---- the 432 format ----

const float AUD_speechtable[64] = {
    0.0f,       -0.996776f, -0.990327f, -0.983879f, -0.977431f, -0.970982f, -0.964534f, -0.958085f,
    -0.951637f, -0.930754f, -0.90496f,  -0.879167f, -0.853373f, -0.827579f, -0.801786f, -0.775992f,
    -0.750198f, -0.724405f, -0.698611f, -0.670635f, -0.619048f, -0.56746f,  -0.515873f, -0.464286f,
    -0.412698f, -0.361111f, -0.309524f, -0.257937f, -0.206349f, -0.154762f, -0.103175f, -0.051587f,
    0.0f,       0.051587f,  0.103175f,  0.154762f,  0.206349f,  0.257937f,  0.309524f,  0.361111f,
    0.412698f,  0.464286f,  0.515873f,  0.56746f,   0.619048f,  0.670635f,  0.698611f,  0.724405f,
    0.750198f,  0.775992f,  0.801786f,  0.827579f,  0.853373f,  0.879167f,  0.90496f,   0.930754f,
    0.951637f,  0.958085f,  0.964534f,  0.970982f,  0.977431f,  0.983879f,  0.990327f,  0.996776f,
};

// Takes 15 bits and leaves the reader at the first frame, without byte alignment. The threshold
// falls in 17..32; the gains grow geometrically, so zero gain fields give 8, 8.32, 8.65 and so on.
void AUD_speechheader(const uint8_t* data, int32_t bytes, AudSpeechState* s) {
    std::memset(s, 0, sizeof *s);
    AUD_bitsbegin(&s->bits, data, bytes);
    AUD_bitsread(&s->bits, 1);
    s->threshold = 32 - static_cast<int32_t>(AUD_bitsread(&s->bits, 4));
    const int32_t g = static_cast<int32_t>(AUD_bitsread(&s->bits, 4));
    const int32_t a = static_cast<int32_t>(AUD_bitsread(&s->bits, 6));
    s->gains[0] = static_cast<float>((g + 1) * 8);
    const float growth = 1.04f + static_cast<float>(a) * 0.001f;
    for (int32_t i = 1; i < 64; ++i) s->gains[i] = s->gains[i - 1] * growth;
}

void AUD_speechcontinue(const uint8_t* data, int32_t bytes, AudSpeechState* s) { AUD_bitsbegin(&s->bits, data, bytes); }

// The longest escape run: past it the value would mean nothing (and corrupt data could read forever).
static constexpr int32_t ESCAPE_RUN = 24;

// A prefix code with two contexts, state 1 following a pulse of magnitude 2 or more. From state 0,
// bits 1 1 0 1 give +2 and move to state 1; there 1 0 1 gives +2 again, and 0 0 gives 0 and
// returns to state 0.
int32_t AUD_speechpulse(AudBitReader* r, int32_t* codestate, int32_t* zeros) {
    *zeros = 0;
    auto bit = [r] { return static_cast<int32_t>(AUD_bitsread(r, 1)); };
    auto sign = [&bit](int32_t m) { return bit() ? m : -m; };
    int32_t ones;
    if (*codestate == 0) {
        if (!bit()) {
            return bit() ? -1 : 0;
        }
        if (!bit()) return 1;
        ones = 2;
        for (;;) {
            // Two to six ones are the magnitude itself; seven and a zero escape to 7 and above,
            // and eight start a zero run. State 1 needs one fewer in each case.
            if (bit()) {
                if (++ones == 8) break;
                continue;
            }
            if (ones == 7) goto escape;
            *codestate = 1;
            return sign(ones);
        }
    } else {
        if (!bit()) {
            *codestate = 0;
            return bit() ? sign(1) : 0;
        }
        ones = 1;
        for (;;) {
            if (bit()) {
                if (++ones == 7) break;
                continue;
            }
            if (ones == 6) goto escape;
            return sign(ones + 1);
        }
    }
    // Zero run.
    *codestate = 0;
    *zeros = static_cast<int32_t>(AUD_bitsread(r, 6)) + 7;
    return 0;
escape : {
    *codestate = 1;
    int32_t m = 7;
    while (m < 7 + ESCAPE_RUN && bit()) ++m;
    return sign(m);
}
}

void AUD_speechframe(AudSpeechState* s) {
    AudBitReader* r = &s->bits;
    float next[12];
    const int32_t r0 = static_cast<int32_t>(AUD_bitsread(r, 6));
    const bool multipulse = r0 < s->threshold;
    next[0] = AUD_speechtable[r0];
    for (int32_t j = 1; j < 4; ++j) next[j] = AUD_speechtable[AUD_bitsread(r, 6)];
    for (int32_t j = 4; j < 12; ++j) next[j] = AUD_speechtable[16 + AUD_bitsread(r, 5)];
    // The coefficients reach next in four blocks of 12 samples. The fourth block copies next
    // instead of adding, so rounding errors do not build up over frames.
    for (int32_t j = 0; j < 12; ++j) s->dk[j] = (next[j] - s->k[j]) * 0.25f;

    float* e = s->excitation;
    for (int32_t sub = 0; sub < 4; ++sub) {
        // The lag, 108..363, is never shorter than a subframe, so prediction reads only finished
        // excitation. In the first subframe 324 - 363 = -39 points before the stored history and
        // counts as 0.
        const int32_t lag = static_cast<int32_t>(AUD_bitsread(r, 8)) + AUD_SPEECH_SUBFRAME;
        const float pitchgain = static_cast<float>(AUD_bitsread(r, 4)) / 15.0f;
        float gain = s->gains[AUD_bitsread(r, 6)];
        const int32_t offset = static_cast<int32_t>(AUD_bitsread(r, 1));
        const int32_t z = static_cast<int32_t>(AUD_bitsread(r, 1));
        float pulse[AUD_SPEECH_SUBFRAME] = {};
        if (multipulse) {
            int32_t state = 0;
            for (int32_t at = offset; at < AUD_SPEECH_SUBFRAME;) {
                int32_t zeros;
                const int32_t v = AUD_speechpulse(r, &state, &zeros);
                // Pulses sit on every second sample, so a run of 7 skips 14. A run may pass the
                // subframe's end; the loop condition then stops before another write.
                if (zeros) {
                    at += 2 * zeros;
                    continue;
                }
                pulse[at] = static_cast<float>(v);
                at += 2;
            }
        } else {
            for (int32_t at = offset; at < AUD_SPEECH_SUBFRAME; at += 2)
                if (AUD_bitsread(r, 1)) pulse[at] = AUD_bitsread(r, 1) ? 2.0f : -2.0f;
        }
        if (z == 0) {
            // Fills the gaps by symmetric six-point interpolation. Since at has the opposite
            // parity to offset, its odd-distance neighbours are all pulse positions, and filled
            // values never feed one another.
            auto p = [&pulse](int32_t i) { return i >= 0 && i < AUD_SPEECH_SUBFRAME ? pulse[i] : 0.0f; };
            for (int32_t at = 1 - offset; at < AUD_SPEECH_SUBFRAME; at += 2)
                pulse[at] = 0.59738594f * (p(at - 1) + p(at + 1)) - 0.11459156f * (p(at - 3) + p(at + 3)) +
                            0.01803268f * (p(at - 5) + p(at + 5));
            gain *= 0.5f;
        }
        const int32_t base = AUD_SPEECH_HISTORY + AUD_SPEECH_SUBFRAME * sub;
        for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i) {
            const int32_t from = base + i - lag;
            e[base + i] = gain * pulse[i] + pitchgain * (from >= 0 ? e[from] : 0.0f);  // before the history: 0
        }
    }

    const float* in = e + AUD_SPEECH_HISTORY;
    for (int32_t block = 0; block < AUD_SPEECH_FRAME / 12; ++block) {
        if (block < 3)
            for (int32_t j = 0; j < 12; ++j) s->k[j] += s->dk[j];
        else if (block == 3)
            std::copy_n(next, 12, s->k);
        for (int32_t i = 0; i < 12; ++i) {
            float f = in[12 * block + i];
            // Stages must run from last to first: b[j + 1] takes the old b[j], which the following
            // pass then overwrites.
            for (int32_t j = 11; j >= 0; --j) {
                f -= s->k[j] * s->b[j];
                s->b[j + 1] = s->b[j] + s->k[j] * f;
            }
            s->b[0] = f;
            s->frame[12 * block + i] = f;
        }
    }
    std::memmove(e, e + AUD_SPEECH_FRAME, sizeof(float) * AUD_SPEECH_HISTORY);
    s->left = AUD_SPEECH_FRAME;
}

// ---- the 160 format ----

static uint32_t noise = 1;

void AUD_lpcnoisereset() { noise = 1; }

static int32_t nextnoise() {
    noise = noise * 214013u + 2531011u;
    return static_cast<int32_t>((noise >> 16) & 0x7FFF);
}

void AUD_lpcreset(AudLpcState* s) { std::memset(s, 0, sizeof *s); }

void AUD_lpcframe(const uint8_t* frame, float* out, AudLpcState* s) {
    const float pitch = static_cast<float>(frame[0] | frame[1] << 8) / 256.0f;
    const float g = static_cast<float>(frame[2]) / 256.0f;
    float k[10];
    for (int32_t i = 0; i < 10; ++i) k[i] = static_cast<float>(static_cast<int8_t>(frame[3 + i])) / 128.0f;
    // Gives pulses and noise equal power: a pulse every pitch samples averages g²/240, and noise
    // uniform over 0..1 has mean square 1/3, which the substitute pitch of 3 balances. At pitch 60
    // the gain is g / 2.
    const float gain = g / std::sqrt(240.0f / (pitch != 0.0f ? pitch : 3.0f));

    float p = s->pitch, gn = s->gain, kk[10];
    std::copy_n(s->k, 10, kk);
    float dp = 0, dg = 0, dk[10] = {};
    // Parameters glide, by 1/160 of the difference a sample, only between two voiced frames.
    // Otherwise the whole frame plays with the previous frame's values and the new ones wait for
    // the next, so the first frame after AUD_lpcreset is silent.
    if (s->pitch != 0.0f && pitch != 0.0f) {
        dp = (pitch - s->pitch) * 0.00625f;
        dg = (gain - s->gain) * 0.00625f;
        for (int32_t i = 0; i < 10; ++i) dk[i] = (k[i] - s->k[i]) * 0.00625f;
    }
    for (int32_t n = 0; n < AUD_LPC_FRAME; ++n) {
        p += dp;
        gn += dg;
        float x;
        if (static_cast<int32_t>(p) != 0) {
            // A pulse is followed by countdown zeros, so a pitch of 40 puts pulses 41 samples
            // apart. Keeping countdown in the state carries the spacing across frames.
            if (s->countdown <= 0) {
                x = gn;
                s->countdown = static_cast<int32_t>(p);
            } else {
                x = 0.0f;
                --s->countdown;
            }
        } else {
            x = static_cast<float>(nextnoise()) * (1.0f / 32767.0f) * gn;
        }
        float f = x;
        for (int32_t j = 9; j >= 0; --j) {
            kk[j] += dk[j];
            f -= kk[j] * s->b[j];
            s->b[j + 1] = s->b[j] + kk[j] * f;
        }
        s->b[0] = f;
        out[n] = std::clamp(f, -1.0f, 1.0f) * 32767.0f;
    }
    s->pitch = pitch;
    s->gain = gain;
    std::copy_n(k, 10, s->k);
}

// ---- the 160 format's encoder ----

namespace {

constexpr int32_t WINDOW = 240;
constexpr int32_t ORDER = 10;

}  // namespace

struct AudLpcEncoder {
    float raw[WINDOW];       // the window: the last 80 samples of the frame before, then this frame
    float filtered[WINDOW];  // the same through the pitch pre-filter
    float y1, y2;            // the pre-filter's memory
    int32_t voicedrun;       // voiced frames in a row
};

AudLpcEncoder* AUD_lpcencinit() {
    auto* e = new (std::nothrow) AudLpcEncoder{};
    return e;
}

void AUD_lpcencfree(AudLpcEncoder* encoder) { delete encoder; }

// The pitch lag in samples (0: unvoiced) from the normalised autocorrelation of every fifth sample of
// the pre-filtered window over lags 5..32 (25..160 samples at 8000 Hz: 50..320 Hz), refined between
// neighbours by a parabola.
static float pitchof(AudLpcEncoder* e) {
    float d[WINDOW / 5];
    constexpr int32_t N = WINDOW / 5;
    for (int32_t i = 0; i < N; ++i) d[i] = e->filtered[5 * i];
    float best = 0, c[34] = {};
    int32_t at = 0;
    // Lags 4 and 33 cannot win; they give the parabola both neighbours when the best lag is 5 or
    // 32.
    for (int32_t lag = 4; lag <= 33; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (int32_t i = 0; i + lag < N; ++i) {
            xy += double(d[i]) * d[i + lag];
            xx += double(d[i]) * d[i];
            yy += double(d[i + lag]) * d[i + lag];
        }
        c[lag] = xx > 0 && yy > 0 ? static_cast<float>(xy / std::sqrt(xx * yy)) : 0.0f;
        if (lag >= 5 && lag <= 32 && c[lag] > best) {
            best = c[lag];
            at = lag;
        }
    }
    const float needed = e->voicedrun >= 2 ? 0.3f : 0.4f;
    if (at == 0 || best < needed) return 0.0f;
    const float a = c[at - 1], b = c[at], cc = c[at + 1];
    const float denom = a - 2 * b + cc;
    // With 0.6, 0.8 and 0.7 around lag 16, the shift is 0.5 * -0.1 / -0.3 = 0.17 and the result
    // 80.8 samples. Without a downward curve there is no peak to refine.
    const float shift = denom < 0 ? std::clamp(0.5f * (a - cc) / denom, -0.5f, 0.5f) : 0.0f;
    return 5.0f * (static_cast<float>(at) + shift);
}

void AUD_lpcencode(AudLpcEncoder* e, const int16_t* samples, uint8_t* frame) {
    // The pre-filter: a resonant pole pair (radius exp(-0.1738), angle 0.435 rad) that keeps the
    // fundamental and drops the formants for the pitch search only.
    const float radius = std::exp(-0.17384511875f);
    const float a1 = 2.0f * radius * std::cos(0.43498985f), a2 = radius * radius;
    std::memmove(e->raw, e->raw + AUD_LPC_FRAME, sizeof(float) * (WINDOW - AUD_LPC_FRAME));
    std::memmove(e->filtered, e->filtered + AUD_LPC_FRAME, sizeof(float) * (WINDOW - AUD_LPC_FRAME));
    for (int32_t i = 0; i < AUD_LPC_FRAME; ++i) {
        const float x = static_cast<float>(samples[i]) * (1.0f / 32768.0f);
        const float y = x + a1 * e->y1 - a2 * e->y2;
        e->y2 = e->y1;
        e->y1 = y;
        e->raw[WINDOW - AUD_LPC_FRAME + i] = x;
        e->filtered[WINDOW - AUD_LPC_FRAME + i] = y;
    }
    // pitchof reads voicedrun as the previous frames left it, so the count is updated only
    // afterwards.
    const float lag = pitchof(e);
    e->voicedrun = lag > 0 ? e->voicedrun + 1 : 0;

    double w[WINDOW], r[ORDER + 1] = {};
    // A Hamming window; 1.5863 is 1 / sqrt(0.54² + 0.46² / 2), which restores the average power
    // the window takes away, so the gain below needs no correction.
    for (int32_t i = 0; i < WINDOW; ++i)
        w[i] = e->raw[i] * (0.54 - 0.46 * std::cos(2 * 3.141592653589793 * i / (WINDOW - 1))) * 1.5863;
    for (int32_t m = 0; m <= ORDER; ++m)
        for (int32_t i = m; i < WINDOW; ++i) r[m] += w[i] * w[i - m];
    r[0] *= 1.0 + 1e-9;  // a whisker of white noise keeps the recursion stable on silence
    // Levinson: reflection coefficients of the error filter 1 + a1 z^-1 + ... and the residual energy.
    double a[ORDER + 1] = {1.0}, k[ORDER] = {}, energy = r[0];
    for (int32_t m = 1; m <= ORDER && energy > 1e-12; ++m) {
        double acc = r[m];
        for (int32_t i = 1; i < m; ++i) acc += a[i] * r[m - i];
        // Holding the magnitude below 1 keeps the residual energy positive and the decoder's
        // lattice stable.
        const double km = std::clamp(-acc / energy, -0.999, 0.999);
        double next[ORDER + 1];
        // The update needs a[i] and a[m - i] both from the previous order, hence the copy.
        std::copy_n(a, ORDER + 1, next);
        for (int32_t i = 1; i < m; ++i) next[i] = a[i] + km * a[m - i];
        next[m] = km;
        std::copy_n(next, ORDER + 1, a);
        k[m - 1] = km;
        energy *= 1.0 - km * km;
    }
    // The decoder's excitation carries gain²/240 of power a sample (pulses or noise alike), so the
    // residual's energy over the 240-sample window is the gain squared.
    const double gain = std::sqrt(std::max(energy, 0.0));
    // The decoder's pulses come every pitch + 1 samples.
    const uint32_t pitch = lag > 0 ? static_cast<uint32_t>(std::lround((lag - 1.0f) * 256.0f)) : 0;
    // Low byte first, as AUD_lpcframe reads it. A lag of 80 gives 79 * 256 = 20224, bytes 00 and
    // 4F hex; the longest, 162.5, gives 41344 and still fits 16 bits.
    frame[0] = static_cast<uint8_t>(pitch);
    frame[1] = static_cast<uint8_t>(pitch >> 8);
    frame[2] = static_cast<uint8_t>(std::clamp<long>(std::lround(gain * 256.0), 0, 255));
    for (int32_t i = 0; i < ORDER; ++i)
        frame[3 + i] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp<long>(std::lround(k[i] * 128.0), -127, 127)));
}
