// Sample fixtures for the audio engine's tests, its mixer benchmark and the audio source fuzz
// target's seeds: PCM and ADPCM data, stretch tables, a small block queue, and a set of 32 voices.
#pragma once
#include "audio/audioengine.h"
#include "audio/blockqueue.h"
#include "audio/mixer.h"
#include "audio/reverb.h"
#include "audio/voicenodes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace audiofixture {

using Bytes = std::vector<uint8_t>;

inline Bytes pcm16(const std::vector<int16_t>& samples) {
    Bytes out(samples.size() * 2);
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

// A sine of the given period and amplitude, n 16-bit samples.
inline Bytes sine16(int32_t n, double period, double amplitude) {
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(6.283185307179586 * i / period)));
    return pcm16(s);
}

// n signed 8-bit samples of a triangle wave.
inline Bytes triangle8(int32_t n, int32_t period) {
    Bytes out(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = i % period;
        const int32_t v = p < period / 2 ? -100 + 200 * p / (period / 2) : 100 - 200 * (p - period / 2) / (period / 2);
        out[i] = static_cast<uint8_t>(static_cast<int8_t>(v));
    }
    return out;
}

// blocks ADPCM blocks of a fixed pattern: predictors cycle through 0..3, shifts stay in 6..11, and
// the nibbles wander, as an encoder's output would.
inline Bytes adpcm(int32_t blocks, uint32_t seed) {
    Bytes out;
    uint32_t state = seed * 2654435761u + 1;
    for (int32_t b = 0; b < blocks; ++b) {
        state = state * 1664525u + 1013904223u;
        out.push_back(static_cast<uint8_t>(((b % 4) << 4) | (6 + (state >> 28) % 6)));
        for (int32_t i = 0; i < 14; ++i) {
            state = state * 1664525u + 1013904223u;
            out.push_back(static_cast<uint8_t>(state >> 24));
        }
    }
    return out;
}

// Stretch data: half segment, the input samples covered, one lag byte per segment.
inline Bytes stretchtable(uint8_t half, uint32_t covered, const Bytes& lags) {
    Bytes out(6 + lags.size(), 0);
    out[1] = half;
    std::memcpy(out.data() + 2, &covered, 4);
    for (size_t i = 0; i < lags.size(); ++i) out[6 + i] = lags[i];
    return out;
}

// A block queue of fixed blocks for one channel; every take and report is recorded.
struct Queue {
    std::vector<Bytes> blocks;
    std::vector<int32_t> counts;
    size_t next = 0;
    int32_t reported = 0;  // sum of all reports
    int32_t reports = 0;

    void add(Bytes data, int32_t count) {
        blocks.push_back(std::move(data));
        counts.push_back(count);
    }
    AudQueueRef ref() { return AudQueueRef{&ops, this, 0}; }

    static bool take(void* q, int32_t, const uint8_t** data, int32_t* bytes, int32_t* count) {
        auto* self = static_cast<Queue*>(q);
        if (self->next >= self->blocks.size()) return false;
        *data = self->blocks[self->next].data();
        *bytes = static_cast<int32_t>(self->blocks[self->next].size());
        *count = self->counts[self->next];
        ++self->next;
        return true;
    }
    static void report(void* q, int32_t, int32_t consumed) {
        auto* self = static_cast<Queue*>(q);
        self->reported += consumed;
        ++self->reports;
    }
    static constexpr AudQueueOps ops = {take, report};
};

// The data of 32 voices of every source kind, with pitches, low-passes, sends and time stretch.
struct VoiceSet {
    std::vector<Bytes> data;
    Bytes stretch;
};

// Starts the 32 voices on a set-up mixer (at least 32 voices) and the built-in reverb.
inline VoiceSet startvoices(int32_t rate) {
    VoiceSet set;
    set.stretch = stretchtable(32, 20000, Bytes(400, 20));
    AUD_reverbsetup(rate, nullptr);
    for (int32_t v = 0; v < 32; ++v) {
        AudMixStart start{};
        const int32_t kind = v % 3 == 0 ? AUD_KIND_PCM16 : v % 3 == 1 ? AUD_KIND_PCM8 : AUD_KIND_ADPCM;
        Bytes data = kind == AUD_KIND_PCM16 ? sine16(30000 + 97 * v, 20.0 + v, 6000.0)
                     : kind == AUD_KIND_PCM8 ? triangle8(25000 + 31 * v, 30 + 2 * v)
                                             : adpcm(1000 + v, static_cast<uint32_t>(v));
        start.source.kind = kind;
        start.source.data = data.data();
        start.source.bytes = static_cast<int32_t>(data.size());
        start.source.count = kind == AUD_KIND_PCM16 ? start.source.bytes / 2
                             : kind == AUD_KIND_PCM8 ? start.source.bytes
                                                     : start.source.bytes / 15 * 28;
        if (v % 4 == 1) {  // looped
            start.source.loopstart = start.source.count / 3 + v;
            start.source.loopend = start.source.count - 1 - v;
        }
        start.origin = 1;
        start.volume = 0.3f + 0.02f * static_cast<float>(v);
        const float pan = static_cast<float>(v) / 31.0f;
        start.gains[0] = 1.0f - pan;
        start.gains[1] = pan;
        if (v % 8 == 5) {
            start.stretch = set.stretch.data();
            start.stretchbytes = static_cast<int32_t>(set.stretch.size());
            start.timescale = v % 16 == 5 ? 2600 : 6000;
        }
        set.data.push_back(std::move(data));
        AUD_mixvoicestart(v, start);
        AudMixVoice* mv = AUD_mixvoice(v);
        AUD_setstep(mv, 0x10000 + (v - 16) * 1500);  // most resampled; voice 16 plays directly
        if (v % 5 == 2) AUD_setlowpass(mv, 0.1f + 0.05f * static_cast<float>(v % 7));
        AUD_mixsetsend(v, v % 2 ? 40 : 0);
    }
    return set;
}

}  // namespace audiofixture
