/*
 * Codes 16-bit mono samples into two speech formats and changes sample rates. The 432 encoder
 * works by trial synthesis: for each frame it fits a filter, then for each subframe searches a
 * pitch lag and a set of pulses whose filtered sum comes closest to the input. The engine's
 * decoder then reads the finished frame, and the next frame starts from the state it leaves, so
 * frames must be coded in order. Frames are kept as separate bit strings, which the public
 * functions join into one stream or into blocks. The 160 format is left to the engine's own
 * encoder.
 */
#include "speechwriter.h"

#include "audio/speech.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstddef>
#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

// Collects bits from the low end of each byte upward. count is the number of bits written, while
// bytes may end in a partly filled byte. put(1, 1) followed by put(5, 3) gives the bits 1, 1, 0,
// 1, stored as 0x0B.
struct BitWriter {
    Bytes bytes;
    int64_t count = 0;
    void bit(uint32_t b) {
        // A new byte starts at zero, so unused bits at the end are 0.
        if (count % 8 == 0) bytes.push_back(0);
        bytes.back() |= static_cast<uint8_t>((b & 1) << (count % 8));
        ++count;
    }
    void put(uint32_t v, int32_t n) {
        for (int32_t i = 0; i < n; ++i) bit(v >> i);
    }
    // Copies bit by bit because this writer may stand in the middle of a byte. Only w.count bits
    // are taken, so the padding in w's last byte does not get between two frames.
    void append(const BitWriter& w) {
        for (int64_t i = 0; i < w.count; ++i) bit(w.bytes[static_cast<size_t>(i / 8)] >> (i % 8));
    }
};

// The header: threshold 32 (multipulse when the first coefficient's index is below the middle of the
// table, i.e. for voiced frames), gains 8 × 1.1^i (8 .. about 3200).
constexpr uint32_t HEADER_T = 0, HEADER_G = 0, HEADER_A = 60;
constexpr int32_t MAXPULSE = 30;  // an escape below the decoder's cap of 24 ones, so its closing 0 is read

// 15 bits in all, so a frame that follows directly starts at the last bit of the second byte.
void header(BitWriter& w) { w.put(0, 1), w.put(HEADER_T, 4), w.put(HEADER_G, 4), w.put(HEADER_A, 6); }

// Reflection coefficients in the decoder's lattice convention from an autocorrelation.
void levinson(const double* r, int32_t order, double* k) {
    // The work arrays hold 16 values, which limits order to 15. k receives order values.
    double a[16] = {1.0}, energy = r[0];
    for (int32_t m = 1; m <= order; ++m) {
        k[m - 1] = 0;
        // Silence has no energy and gets coefficients of 0.
        if (energy <= 1e-9) continue;
        double acc = r[m];
        for (int32_t i = 1; i < m; ++i) acc += a[i] * r[m - i];
        // Keeping the magnitude below 1 keeps the synthesis filter stable, and the remaining
        // energy positive for the next step.
        const double km = std::clamp(-acc / energy, -0.995, 0.995);
        double next[16];
        // The update reads a[i] and a[m - i] from the old set, so the new set needs its own array.
        std::copy_n(a, 16, next);
        for (int32_t i = 1; i < m; ++i) next[i] = a[i] + km * a[m - i];
        next[m] = km;
        std::copy_n(next, 16, a);
        k[m - 1] = km;
        energy *= 1.0 - km * km;
    }
}

// Returns an index into the whole table, not one relative to from. The lower index wins a tie.
int32_t nearest(double k, int32_t from, int32_t count) {
    int32_t best = from;
    for (int32_t i = from; i < from + count; ++i)
        if (std::fabs(AUD_speechtable[i] - k) < std::fabs(AUD_speechtable[best] - k)) best = i;
    return best;
}

// Prefix codes of one pulse in the code state (the decoder's table).
void pulsecode(BitWriter& w, int32_t v, int32_t& state) {
    // Larger pulses cost more bits, and the state tells whether the previous pulse had a magnitude
    // of 2 or more. Writer and reader must follow the same state, or every later code is misread.
    const int32_t m = std::abs(v);
    const uint32_t sign = v > 0 ? 1 : 0;
    if (state == 0) {
        // In state 0 a zero is 00, +1 is 10 and -1 is 01. Magnitudes 2 to 6 are that many ones, a
        // 0 and the sign: +3 is 11101. From 7 on come seven ones and a 0, then m - 7 ones, a 0 and
        // the sign: +9 is 11111110 1101.
        if (m == 0) w.put(0, 2);
        else if (m == 1) w.bit(v > 0 ? 1 : 0), w.bit(v > 0 ? 0 : 1);
        else if (m <= 6) w.put((1u << m) - 1, m), w.bit(0), w.bit(sign);
        else w.put(0x7F, 7), w.bit(0), w.put((1u << (m - 7)) - 1, m - 7), w.bit(0), w.bit(sign);
        state = m >= 2 ? 1 : 0;
        return;
    }
    // After a large pulse another is likely, so these codes are one 1 shorter: +3 is 1101. A
    // magnitude of 1 pays for this with three bits: -1 is 010.
    if (m == 0) w.put(0, 2);
    else if (m == 1) w.bit(0), w.bit(1), w.bit(sign);
    else if (m <= 6) w.put((1u << (m - 1)) - 1, m - 1), w.bit(0), w.bit(sign);
    else w.put(0x3F, 6), w.bit(0), w.put((1u << (m - 7)) - 1, m - 7), w.bit(0), w.bit(sign);
    state = m >= 2 ? 1 : 0;
}

void zerorun(BitWriter& w, int32_t n, int32_t& state) {
    // One more 1 than the large-pulse prefix of the same state, which is how the two are told
    // apart.
    w.put(state == 0 ? 0xFF : 0x7F, state == 0 ? 8 : 7);
    // n must be 7 to 70 to fit six bits: a run of 20 is stored as 13. The caller keeps to that
    // range.
    w.put(static_cast<uint32_t>(n - 7), 6);
    state = 0;
}

// Estimates a sample between grid pulses from six neighbours at odd distances, which all lie on
// the grid. Positions outside the subframe count as 0.
float interpolated(const float* q, int32_t at) {
    auto p = [q](int32_t i) { return i >= 0 && i < AUD_SPEECH_SUBFRAME ? q[i] : 0.0f; };
    return 0.59738594f * (p(at - 1) + p(at + 1)) - 0.11459156f * (p(at - 3) + p(at + 3)) + 0.01803268f * (p(at - 5) + p(at + 5));
}

// The frames of the 432 format, each its own bits, decoded by the engine as they are made.
std::vector<BitWriter> encodeframes(const std::vector<int16_t>& in) {
    // A started frame counts as a whole one; sample() supplies zeros before the start and after
    // the end of the input.
    const int32_t frames = static_cast<int32_t>((in.size() + AUD_SPEECH_FRAME - 1) / AUD_SPEECH_FRAME);
    auto sample = [&in](int64_t i) { return i >= 0 && i < static_cast<int64_t>(in.size()) ? static_cast<double>(in[static_cast<size_t>(i)]) : 0.0; };
    BitWriter head;
    header(head);
    AudSpeechState decoder;
    // The decoder is given the same header the file gets, since the search below takes its gains
    // from decoder.gains.
    AUD_speechheader(head.bytes.data(), static_cast<int32_t>(head.bytes.size()), &decoder);
    std::vector<BitWriter> out;
    // The analysis window reaches one whole subframe before the frame and one after it.
    constexpr int32_t SPAN = AUD_SPEECH_FRAME + 2 * AUD_SPEECH_SUBFRAME;
    for (int32_t f = 0; f < frames; ++f) {
        const int64_t start = int64_t{f} * AUD_SPEECH_FRAME;
        // LPC over the frame and half a subframe around it, Hamming-windowed, lag-windowed.
        double r[13] = {}, k[12];
        std::vector<double> w(SPAN);
        for (int32_t i = 0; i < SPAN; ++i)
            w[static_cast<size_t>(i)] = sample(start - AUD_SPEECH_SUBFRAME + i) * (0.54 - 0.46 * std::cos(2 * M_PI * i / (SPAN - 1)));
        for (int32_t m = 0; m <= 12; ++m) {
            for (int32_t i = m; i < SPAN; ++i) r[m] += w[static_cast<size_t>(i)] * w[static_cast<size_t>(i - m)];
            // Higher lags are damped slightly, to about 0.979 at lag 12, which widens sharp peaks
            // in the spectrum.
            const double bw = 2 * M_PI * 60.0 * m / 22050.0;
            r[m] *= std::exp(-0.5 * bw * bw);
        }
        // Acts like a faint noise floor and keeps the recursion well conditioned.
        r[0] *= 1.0001;
        levinson(r, 12, k);
        int32_t index[12];
        // The first four coefficients search all 64 entries and take 6 bits each. The other eight
        // search the middle 32 and take 5 bits each, stored less 16. Together that is 64 bits.
        for (int32_t j = 0; j < 4; ++j) index[j] = nearest(k[j], 0, 64);
        for (int32_t j = 4; j < 12; ++j) index[j] = nearest(k[j], 16, 32);
        // No bit records this choice; it follows from the first index, which is in the stream.
        const bool multipulse = index[0] < 32 - static_cast<int32_t>(HEADER_T);
        BitWriter bits;
        for (int32_t j = 0; j < 4; ++j) bits.put(static_cast<uint32_t>(index[j]), 6);
        for (int32_t j = 4; j < 12; ++j) bits.put(static_cast<uint32_t>(index[j] - 16), 5);

        // The decoder's coefficients at each 12-sample block, as it moves them.
        float next[12], kk[12], dk[12];
        for (int32_t j = 0; j < 12; ++j) {
            next[j] = AUD_speechtable[index[j]];
            // A quarter of the way from the previous frame's coefficient to the new one.
            dk[j] = (next[j] - decoder.k[j]) * 0.25f;
        }
        std::vector<std::array<float, 12>> kat(AUD_SPEECH_FRAME / 12);
        std::copy_n(decoder.k, 12, kk);
        // Blocks 0, 1 and 2 stand at 1/4, 1/2 and 3/4 of the way, and block 3 onward uses the new
        // values. These are copied rather than added up, so no rounding error remains.
        for (int32_t b = 0; b < AUD_SPEECH_FRAME / 12; ++b) {
            if (b < 3)
                for (int32_t j = 0; j < 12; ++j) kk[j] += dk[j];
            else if (b == 3)
                std::copy_n(next, 12, kk);
            std::copy_n(kk, 12, kat[static_cast<size_t>(b)].begin());
        }

        float e[AUD_SPEECH_HISTORY + AUD_SPEECH_FRAME];
        // e holds the past excitation followed by this frame's. It and lattice are working copies:
        // the decoder itself stays at the start of the frame until the bits are complete.
        std::copy_n(decoder.excitation, AUD_SPEECH_HISTORY, e);
        float lattice[13];
        std::copy_n(decoder.b, 13, lattice);
        for (int32_t sub = 0; sub < 4; ++sub) {
            const int32_t base = AUD_SPEECH_HISTORY + AUD_SPEECH_SUBFRAME * sub;
            // The subframe's filter, moving as the decoder moves it: zero-state responses and the
            // response of the state to silence.
            auto respond = [&](const float* in, float* out, const float* state) {
                float b[13];
                // Works on a copy, so trying a candidate does not disturb the real filter state.
                std::copy_n(state, 13, b);
                for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i) {
                    const float* kn = kat[static_cast<size_t>((AUD_SPEECH_SUBFRAME * sub + i) / 12)].data();
                    float x = in[i];
                    // The stages run from the top down because b[j + 1] is overwritten from b[j],
                    // which must still hold its old value.
                    for (int32_t j = 11; j >= 0; --j) {
                        x -= kn[j] * b[j];
                        b[j + 1] = b[j] + kn[j] * x;
                    }
                    b[0] = x;
                    out[i] = x;
                }
            };
            const float zerostate[13] = {};
            const float silence[AUD_SPEECH_SUBFRAME] = {};
            float target[AUD_SPEECH_SUBFRAME], zir[AUD_SPEECH_SUBFRAME];
            respond(silence, zir, lattice);
            // The filter is linear, so its output is the ringing of the old state plus the
            // response to the new input. With the ringing subtracted once, every candidate can be
            // judged from a zero state.
            for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i)
                target[i] = static_cast<float>(sample(start + AUD_SPEECH_SUBFRAME * sub + i)) - zir[i];
            auto dot = [](const float* a, const float* b) {
                double s = 0;
                for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i) s += double(a[i]) * b[i];
                return s;
            };
            // Pitch: the lag and gain whose filtered history matches most of the target.
            int32_t bestlag = 0, bestp = 0;
            double bestgain = 0;
            float bestresponse[AUD_SPEECH_SUBFRAME] = {};
            for (int32_t lagcode = 0; lagcode < 256; ++lagcode) {
                // The shortest lag is one subframe, so the search reads only excitation that is
                // already settled.
                const int32_t lag = lagcode + AUD_SPEECH_SUBFRAME;
                float v[AUD_SPEECH_SUBFRAME], y[AUD_SPEECH_SUBFRAME];
                bool any = false;
                for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i) {
                    const int32_t from = base + i - lag;
                    v[i] = from >= 0 ? e[from] : 0.0f;
                    any = any || v[i] != 0.0f;
                }
                // An all-zero stretch of history cannot match anything.
                if (!any) continue;
                respond(v, y, zerostate);
                const double c = dot(target, y), en = dot(y, y);
                // The stored gain cannot be negative, so a lag with opposite sign is of no use.
                if (en <= 0 || c <= 0) continue;
                // The best gain, c / en, in fifteenths and at most 1. With c = 90 and en = 100 it
                // is 13.5, rounded to 14.
                const int32_t p = std::clamp(static_cast<int32_t>(std::lround(15.0 * c / en)), 0, 15);
                // How much the squared error falls with the rounded gain: in that example 168 -
                // 87.1 = 80.9. If no lag helps, lag code 0 with gain 0 is written.
                const double g = p / 15.0, gain = 2 * g * c - g * g * en;
                if (gain > bestgain) {
                    bestgain = gain;
                    bestlag = lagcode;
                    bestp = p;
                    std::copy_n(y, AUD_SPEECH_SUBFRAME, bestresponse);
                }
            }
            const float pitchgain = static_cast<float>(bestp) / 15.0f;
            // The pulses only have to match what the pitch part leaves over.
            for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i) target[i] -= pitchgain * bestresponse[i];
            // The fixed part: for each grid and interpolation choice, each grid pulse's filtered
            // shape; pulses chosen one after the other against what is left of the target, for the
            // gains around the one the pulses' scale asks for.
            double besterror = -1;
            int32_t bo = 0, bz = 1, bg = 0;
            float bq[AUD_SPEECH_SUBFRAME] = {};
            constexpr int32_t GRID = AUD_SPEECH_SUBFRAME / 2;
            std::vector<float> shapes(static_cast<size_t>(GRID * AUD_SPEECH_SUBFRAME));
            // o puts the pulses on even or odd samples. With z = 1 the samples between them are
            // zero, with z = 0 they are interpolated.
            for (int32_t o = 0; o < 2; ++o)
                for (int32_t z = 0; z < 2; ++z) {
                    double norm[GRID];
                    for (int32_t g = 0; g < GRID; ++g) {
                        float shape[AUD_SPEECH_SUBFRAME] = {}, unit[AUD_SPEECH_SUBFRAME] = {};
                        unit[o + 2 * g] = 1.0f;
                        for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i)
                            shape[i] = (i & 1) == o ? unit[i] : z ? 0.0f : interpolated(unit, i);
                        float* r = shapes.data() + static_cast<size_t>(g * AUD_SPEECH_SUBFRAME);
                        // Each pulse position is filtered once here, so the search below only adds
                        // scaled copies.
                        respond(shape, r, zerostate);
                        norm[g] = dot(r, r);
                    }
                    // The unquantised pulses' scale picks the gains to try.
                    float left[AUD_SPEECH_SUBFRAME];
                    std::copy_n(target, AUD_SPEECH_SUBFRAME, left);
                    double scale = 0;
                    for (int32_t g = 0; g < GRID; ++g) {
                        if (norm[g] <= 0) continue;
                        const float* r = shapes.data() + static_cast<size_t>(g * AUD_SPEECH_SUBFRAME);
                        const double c = dot(left, r) / norm[g];
                        for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i) left[i] -= static_cast<float>(c * r[i]);
                        scale = std::max(scale, std::fabs(c));
                    }
                    // Aims the largest pulse at about 4 in multipulse frames and 2 otherwise.
                    // Interpolated shapes play at half gain, so they need twice the value: a scale
                    // of 800 with multipulse asks for 200, or 400 when interpolated.
                    const double wanted = scale / (multipulse ? 4.0 : 2.0) / (z ? 1.0 : 0.5);
                    int32_t centre = 0;
                    while (centre < 63 && decoder.gains[centre + 1] <= wanted) ++centre;
                    // Up to nine gains, four either side of the nearest one not above the wanted
                    // value, cut off at the ends of the table.
                    for (int32_t gi = std::max(0, centre - 4); gi <= std::min(63, centre + 4); ++gi) {
                        const float a = decoder.gains[gi] * (z ? 1.0f : 0.5f);
                        float q[AUD_SPEECH_SUBFRAME] = {};
                        std::copy_n(target, AUD_SPEECH_SUBFRAME, left);
                        // The second pass lets early pulses be chosen again now that the later
                        // ones are in place.
                        for (int32_t pass = 0; pass < 2; ++pass)
                            for (int32_t g = 0; g < GRID; ++g) {
                                if (norm[g] <= 0) continue;
                                const float* r = shapes.data() + static_cast<size_t>(g * AUD_SPEECH_SUBFRAME);
                                const float old = q[o + 2 * g];
                                // The pulse's present value plus the change that would best reduce
                                // the remainder.
                                const double want = old + dot(left, r) / (norm[g] * a);
                                int32_t v = static_cast<int32_t>(std::lround(want));
                                // The simple mode knows just -2, 0 and 2, with the switch halfway:
                                // 1.3 becomes 2, 0.9 becomes 0.
                                if (multipulse) v = std::clamp(v, -MAXPULSE, MAXPULSE);
                                else v = want >= 1.0 ? 2 : want <= -1.0 ? -2 : 0;
                                const float delta = static_cast<float>(v) - old;
                                if (delta == 0.0f) continue;
                                // left must stay equal to the target minus all pulses chosen so
                                // far; the next pulse and the final error are computed from it.
                                for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i) left[i] -= a * delta * r[i];
                                q[o + 2 * g] = static_cast<float>(v);
                            }
                        const double error = dot(left, left);
                        if (besterror < 0 || error < besterror) {
                            besterror = error;
                            bo = o, bz = z, bg = gi;
                            std::copy_n(q, AUD_SPEECH_SUBFRAME, bq);
                        }
                    }
                }
            // 20 bits precede the pulses of each subframe: lag, pitch gain, pulse gain, grid and
            // interpolation, in this order.
            bits.put(static_cast<uint32_t>(bestlag), 8);
            bits.put(static_cast<uint32_t>(bestp), 4);
            bits.put(static_cast<uint32_t>(bg), 6);
            bits.put(static_cast<uint32_t>(bo), 1);
            bits.put(static_cast<uint32_t>(bz), 1);
            if (multipulse) {
                // The code state starts at 0 again in every subframe.
                int32_t state = 0;
                for (int32_t at = bo; at < AUD_SPEECH_SUBFRAME;) {
                    int32_t run = 0;
                    while (at + 2 * run < AUD_SPEECH_SUBFRAME && bq[at + 2 * run] == 0.0f && run < 70) ++run;
                    // Shorter runs cannot be stored as a run, so they go out as single zeros of
                    // two bits each. Longer ones stop at 70 and continue in another code.
                    if (run >= 7) {
                        zerorun(bits, run, state);
                        at += 2 * run;
                        continue;
                    }
                    pulsecode(bits, static_cast<int32_t>(bq[at]), state);
                    at += 2;
                }
            } else {
                for (int32_t at = bo; at < AUD_SPEECH_SUBFRAME; at += 2) {
                    // Simple frames spend one bit on a zero and two on a pulse, the second being
                    // its sign.
                    if (bq[at] == 0.0f) bits.bit(0);
                    else bits.bit(1), bits.bit(bq[at] > 0 ? 1 : 0);
                }
            }
            // This subframe's excitation and the filter after it, as the decoder makes them.
            float pulse[AUD_SPEECH_SUBFRAME];
            std::copy_n(bq, AUD_SPEECH_SUBFRAME, pulse);
            float gain = decoder.gains[bg];
            if (bz == 0) {
                // Fills the samples between the pulses, matching the shapes used in the search.
                for (int32_t at = 1 - bo; at < AUD_SPEECH_SUBFRAME; at += 2) pulse[at] = interpolated(bq, at);
                gain *= 0.5f;
            }
            for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i) {
                const int32_t from = base + i - (bestlag + AUD_SPEECH_SUBFRAME);
                // The later subframes' pitch search reads these values, so they must include both
                // the pulses and the pitch part.
                e[base + i] = gain * pulse[i] + pitchgain * (from >= 0 ? e[from] : 0.0f);
            }
            for (int32_t i = 0; i < AUD_SPEECH_SUBFRAME; ++i) {
                const int32_t n = AUD_SPEECH_SUBFRAME * sub + i;
                const float* kn = kat[static_cast<size_t>(n / 12)].data();
                float x = e[base + i];
                for (int32_t j = 11; j >= 0; --j) {
                    // The same lattice as in the trials, but run on the real state, which the next
                    // subframe starts from.
                    x -= kn[j] * lattice[j];
                    lattice[j + 1] = lattice[j] + kn[j] * x;
                }
                lattice[0] = x;
            }
        }
        // The engine decodes what was written: its state is where the next frame starts.
        AUD_speechcontinue(bits.bytes.data(), static_cast<int32_t>(bits.bytes.size()), &decoder);
        AUD_speechframe(&decoder);
        decoder.left = 0;
        out.push_back(std::move(bits));
    }
    return out;
}

}  // namespace

// One header, then the frames end to end without byte alignment. Empty input gives the two header
// bytes alone.
std::vector<uint8_t> MKSPEECH_encode432(const std::vector<int16_t>& in) {
    BitWriter w;
    header(w);
    for (const BitWriter& f : encodeframes(in)) w.append(f);
    return w.bytes;
}

std::vector<MkStreamBlock> MKSPEECH_blocks432(const std::vector<int16_t>& in, int32_t framesperblock) {
    // All frames are coded before they are grouped, so the block size does not change their bits.
    const std::vector<BitWriter> frames = encodeframes(in);
    std::vector<MkStreamBlock> out;
    // A step of 0 would keep the loop from advancing.
    framesperblock = std::max(framesperblock, 1);
    for (size_t f = 0; f < frames.size(); f += static_cast<size_t>(framesperblock)) {
        BitWriter w;
        // Each block starts on a byte of its own: 1 when the header follows, which is in the first
        // block, and 0 otherwise.
        w.put(f == 0 ? 1 : 0, 8);
        if (f == 0) header(w);
        const size_t end = std::min(frames.size(), f + static_cast<size_t>(framesperblock));
        for (size_t i = f; i < end; ++i) w.append(frames[i]);
        // The last block counts just the samples that were in the input, not the padding: 2.5
        // frames at two per block give counts of 2 frames and half a frame.
        const int64_t last = std::min<int64_t>(static_cast<int64_t>(in.size()), static_cast<int64_t>(end) * AUD_SPEECH_FRAME);
        out.push_back({w.bytes, static_cast<int32_t>(last - static_cast<int64_t>(f) * AUD_SPEECH_FRAME)});
    }
    return out;
}

std::vector<MkStreamBlock> MKSPEECH_blocks160(const std::vector<int16_t>& in) {
    std::vector<MkStreamBlock> out;
    // One encoder serves all frames in order and is freed at the end. If it cannot be created, the
    // result is empty.
    AudLpcEncoder* encoder = AUD_lpcencinit();
    if (!encoder) return out;
    for (size_t at = 0; at < in.size(); at += AUD_LPC_FRAME) {
        int16_t frame[AUD_LPC_FRAME] = {};
        std::copy_n(in.begin() + static_cast<ptrdiff_t>(at), std::min<size_t>(AUD_LPC_FRAME, in.size() - at), frame);
        MkStreamBlock b;
        b.data.resize(AUD_LPC_FRAMEBYTES);
        AUD_lpcencode(encoder, frame, b.data.data());
        // A short last frame is padded with zeros and still counts in full, so the total can
        // exceed the input length.
        b.samples = AUD_LPC_FRAME;
        out.push_back(std::move(b));
    }
    AUD_lpcencfree(encoder);
    return out;
}

std::vector<int16_t> MKSPEECH_resample(const std::vector<int16_t>& in, int32_t from, int32_t to) {
    // The cutoff is a fraction of half the input rate, with a 5% margin below the lower of the two
    // limits. From 22050 to 8000 Hz it is about 0.345, which filters out what 8000 Hz cannot hold.
    const double ratio = static_cast<double>(to) / from, cutoff = std::min(1.0, ratio) * 0.95;
    // Rounded down: 1000 samples from 22050 to 8000 Hz become 362.
    const size_t n = static_cast<size_t>(std::floor(in.size() * ratio));
    constexpr int32_t TAPS = 24;  // each side, in input samples at the lower rate
    // A lower cutoff needs a longer filter: about 69.6 input samples each side in that case.
    const double span = TAPS / cutoff;
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double centre = i / ratio;
        const int64_t lo = static_cast<int64_t>(std::ceil(centre - span)), hi = static_cast<int64_t>(std::floor(centre + span));
        double sum = 0;
        for (int64_t j = lo; j <= hi; ++j) {
            // Samples beyond either end count as silence.
            if (j < 0 || j >= static_cast<int64_t>(in.size())) continue;
            const double x = (j - centre) * cutoff;
            // The formula is 0 / 0 at the centre, where its limit is 1.
            const double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double window = 0.5 + 0.5 * std::cos(M_PI * (j - centre) / span);
            // The factor cutoff makes up for the wider sinc, so the level stays about the same.
            // The window falls to 0 at the ends of the span.
            sum += in[static_cast<size_t>(j)] * cutoff * sinc * window;
        }
        // The filter can overshoot near full scale, so the sum is limited before it is narrowed.
        out[i] = static_cast<int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return out;
}
