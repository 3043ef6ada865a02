/*
 * Mixes the active voices block by block into float accumulators, one per output channel, then
 * converts and clears them. AUD_mixsetup must succeed first; AUD_mixvoicestart then builds a
 * voice's node chain, and AUD_mix drives mixblock, which pulls samples from each chain. Target and
 * stop calls work on the same voice records between blocks: new targets wait for the next block,
 * while a stop writes its fade straight into the accumulators. The pan table is separate state,
 * filled by AUD_buildpantable and untouched by set-up or freeing.
 */
#include "audio/mixer.h"

#include "audio/audioengine.h"
#include "audio/audioheap.h"
#include "audio/mixkernels.h"

#include <algorithm>
#include <cstring>

static constexpr int32_t WORKBYTES = 18384;
// 256 floats take 1024 bytes; the other 16 leave room for align16 to move the start.
static constexpr int32_t ACCBYTES = 1040;
static constexpr int32_t RAMPFRAMES = 32;

struct Mixer {
    bool ready;
    int32_t rate;
    int32_t voicecount;
    int32_t channels;
    int32_t interleave;
    AudVoiceEnded ended;
    void* voiceblock;  // allocations as made, for freeing
    void* scratchblock;
    void* accblocks[4];
    float* voicebuf;
    float* scratch;
    int16_t* interleavebuf;  // two 256-sample channel buffers
    float* acc[4];
    AudMixVoice* voices;
    AudReverbHooks reverb;
    bool hasreverb;
};

static Mixer mixer;
// One gain byte per output channel for each angle >> 8; kept from start to start.
static uint8_t pantable[256][4];

// Rounds up to a multiple of 16: 0x1004 becomes 0x1010, and an aligned address stays put. The
// result must not be passed to AUD_free, which is why the block pointers are kept beside it.
static float* align16(void* block) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(block);
    return reinterpret_cast<float*>((p + 15) & ~uintptr_t{15});
}

void AUD_mixfree() {
    if (!mixer.ready) return;
    // Node chains hang off the voice records, so they go before the record array does.
    for (int32_t v = 0; v < mixer.voicecount; ++v) AUD_nodefreeall(&mixer.voices[v]);
    AUD_free(mixer.interleavebuf);
    AUD_free(mixer.voices);
    AUD_free(mixer.voiceblock);
    AUD_free(mixer.scratchblock);
    for (void* block : mixer.accblocks) AUD_free(block);
    mixer = Mixer{};
}

// Frees the running mixer first, then builds the new one in a local and publishes it once every
// allocation has succeeded. A failure therefore leaves no mixer at all, not the old one. Reverb
// hooks do not survive either way and must be installed again afterwards.
int32_t AUD_mixsetup(int32_t rate, int32_t voices, int32_t channels, int32_t interleave, AudVoiceEnded ended) {
    AUD_mixfree();
    Mixer m{};
    m.rate = rate;
    m.voicecount = std::max(voices, 0);
    m.channels = std::clamp(channels, 1, 4);
    m.interleave = interleave && m.channels == 2;
    m.ended = ended;
    bool ok = (m.voiceblock = AUD_alloc(WORKBYTES)) && (m.scratchblock = AUD_alloc(WORKBYTES));
    if (ok && m.interleave) ok = (m.interleavebuf = static_cast<int16_t*>(AUD_alloc(2 * AUD_BLOCKFRAMES * 2)));
    for (int32_t c = 0; ok && c < m.channels; ++c) ok = (m.accblocks[c] = AUD_alloc(ACCBYTES));
    if (ok && m.voicecount) ok = (m.voices = static_cast<AudMixVoice*>(AUD_alloc(m.voicecount * int32_t(sizeof(AudMixVoice)))));
    if (!ok) {
        AUD_free(m.voices);
        for (void* block : m.accblocks) AUD_free(block);
        AUD_free(m.interleavebuf);
        AUD_free(m.scratchblock);
        AUD_free(m.voiceblock);
        return -1;
    }
    m.voicebuf = align16(m.voiceblock);
    m.scratch = align16(m.scratchblock);
    for (int32_t c = 0; c < m.channels; ++c) {
        m.acc[c] = align16(m.accblocks[c]);
        std::memset(m.acc[c], 0, sizeof(float) * AUD_BLOCKFRAMES);
    }
    for (int32_t v = 0; v < m.voicecount; ++v) m.voices[v] = AudMixVoice{};
    m.ready = true;
    mixer = m;
    AUD_kernelsetup(AUD_engine().config.allowvector != 0);
    return 0;
}

AudMixVoice* AUD_mixvoice(int32_t voice) {
    if (!mixer.ready || voice < 0 || voice >= mixer.voicecount) return nullptr;
    return &mixer.voices[voice];
}

int32_t AUD_mixrate() { return mixer.rate; }
int32_t AUD_mixchannels() { return mixer.channels; }

// Copies the hooks, so the caller's structure need not outlive the call.
void AUD_mixsetreverb(const AudReverbHooks* hooks) {
    mixer.hasreverb = hooks != nullptr;
    mixer.reverb = hooks ? *hooks : AudReverbHooks{};
    if (hooks && hooks->reset) hooks->reset();
}

// Snaps near-silent gains to exactly 0, which lets mixblock skip the channel: volume 0.01 with
// gain 0.4 gives 0.004 and becomes 0.
static float keeptarget(float value) { return value < 0.005f ? 0.0f : value; }

int32_t AUD_mixvoicestart(int32_t voice, const AudMixStart& start) {
    AudMixVoice* mv = AUD_mixvoice(voice);
    if (!mv) return -8;
    // The old chain must be freed before the record is overwritten, or its nodes would be lost.
    // The overwrite also drops an earlier send level, so AUD_mixsetsend belongs after the start.
    AUD_nodefreeall(mv);
    *mv = AudMixVoice{};
    AudSourceArgs source = start.source;
    source.variant = start.origin == 0 ? AUD_SOURCE_QUEUE : source.loopend > 0 ? AUD_SOURCE_LOOPED : AUD_SOURCE_MEMORY;
    if (AUD_sourceadd(mv, source) < 0) return -1;
    if (start.stretch) {
        if (AUD_stretchadd(mv, start.stretch, start.stretchbytes) < 0) {
            AUD_nodefreeall(mv);
            return -1;
        }
        AUD_settimescale(mv->stretch, start.timescale);
    }
    mv->targetvolume = start.volume;
    for (int32_t c = 0; c < 4; ++c) mv->targets[c] = keeptarget(start.volume * start.gains[c]);
    mv->changed = 1;
    mv->active = 1;
    return 0;
}

// Leaves the current gains alone; several calls between two blocks collapse into one ramp towards
// the latest targets.
void AUD_mixsettarget(int32_t voice, float volume, const float gains[4]) {
    AudMixVoice* mv = AUD_mixvoice(voice);
    if (!mv) return;
    mv->targetvolume = volume;
    for (int32_t c = 0; c < 4; ++c) mv->targets[c] = keeptarget(volume * gains[c]);
    mv->changed = 1;
}

void AUD_mixsetsend(int32_t voice, int32_t send) {
    AudMixVoice* mv = AUD_mixvoice(voice);
    if (!mv) return;
    mv->sendgain = static_cast<float>(send) / 127.0f;
    // Unlike the output gains, the send level changes at once, without a ramp.
    mv->sendvolume = mv->volume * mv->sendgain;
}

// Ramps the current gains and volume to their targets over c frames at frame offset of the block.
static void ramp(AudMixVoice* mv, int32_t c, int32_t offset) {
    const int32_t got = AUD_nodepull(mv, c, mixer.scratch, mixer.voicebuf);
    if (got > 0) {
        const float* s = mixer.voicebuf;
        const float fc = static_cast<float>(c);
        for (int32_t ch = 0; ch < mixer.channels; ++ch) {
            const float step = (mv->targets[ch] - mv->gains[ch]) / fc;
            float gain = mv->gains[ch];
            float* acc = mixer.acc[ch] + offset;
            // The volume ramp and reverb send run during the last channel's pass alone, so each
            // frame is sent once and not once per output.
            const bool last = ch == mixer.channels - 1;
            const float volstep = (mv->targetvolume - mv->volume) / fc;
            float volume = mv->volume;
            for (int32_t k = 0; k < c; ++k) {
                gain += step;
                acc[k] += gain * s[k];
                if (last) {
                    volume += volstep;
                    const float send = volume * mv->sendgain;
                    if (mixer.hasreverb && send != 0.0f) mixer.reverb.send(offset + k, 1, send, s + k);
                }
            }
        }
    }
    // Assigning the targets removes the rounding error left by adding step c times.
    for (int32_t ch = 0; ch < 4; ++ch) mv->gains[ch] = mv->targets[ch];
    mv->volume = mv->targetvolume;
    mv->sendvolume = mv->volume * mv->sendgain;
}

// Fades the voice over 32 frames at the start of the accumulators. Called between mixes, the fade
// is heard at the start of the next block, because accumulators are cleared after conversion and
// not before mixing.
static void silence(int32_t voice) {
    AudMixVoice* mv = AUD_mixvoice(voice);
    if (!mv || !mv->active) return;
    mv->targetvolume = 0.0f;
    for (float& target : mv->targets) target = 0.0f;
    ramp(mv, RAMPFRAMES, 0);
    AUD_nodefreeall(mv);
    mv->active = 0;
    mv->changed = 0;
}

void AUD_mixstop(int32_t voice) { silence(voice); }

// Differs from AUD_mixstop in reporting the end. The voice is already inactive and its nodes freed
// when the callback runs, so the callback can start a new sound on it.
void AUD_mixend(int32_t voice) {
    AudMixVoice* mv = AUD_mixvoice(voice);
    if (!mv || !mv->active) return;
    silence(voice);
    if (mixer.ended) mixer.ended(voice);
}

static void mixblock(int32_t m, int16_t* const* outs) {
    const AudKernels& kernels = AUD_kernels();
    for (int32_t v = 0; v < mixer.voicecount; ++v) {
        AudMixVoice* mv = &mixer.voices[v];
        if (!mv->active) continue;
        int32_t offset = 0;
        if (mv->changed) {
            // A 256-frame block with new targets ramps over 32 frames and mixes the other 224 at
            // fixed gain; a 20-frame block completes the whole ramp in 20.
            offset = std::min(m, RAMPFRAMES);
            ramp(mv, offset, 0);
            mv->changed = 0;
        }
        const int32_t rest = m - offset;
        if (rest <= 0) continue;
        const int32_t got = AUD_nodepull(mv, rest, mixer.scratch, mixer.voicebuf);
        // A negative count ends the voice, whereas 0 adds nothing to this block and keeps it
        // active.
        if (got < 0) {
            AUD_mixend(v);
            continue;
        }
        if (got == 0) continue;
        for (int32_t ch = 0; ch < mixer.channels; ++ch)
            if (mv->gains[ch] != 0.0f) kernels.scaledadd(rest, mv->gains[ch], mixer.voicebuf, mixer.acc[ch] + offset);
        if (mixer.hasreverb && mv->sendvolume != 0.0f) mixer.reverb.send(offset, rest, mv->sendvolume, mixer.voicebuf);
    }
    // Runs after the voice loop so that the send buffer holds the contributions of all voices.
    if (mixer.hasreverb) mixer.reverb.process(m, mixer.acc, mixer.channels);
    for (int32_t ch = 0; ch < mixer.channels; ++ch) {
        kernels.convert(m, mixer.acc[ch], outs[ch]);
        std::memset(mixer.acc[ch], 0, sizeof(float) * static_cast<size_t>(m));
    }
}

// Splits the request into blocks: 600 frames become 256, 256 and 88. In interleaved mode
// outputs[0] alone is written and needs room for 2 * n samples.
void AUD_mix(int32_t n, int16_t* const* outputs) {
    if (!mixer.ready) return;
    if (mixer.interleave) {
        int16_t* out = outputs[0];
        int16_t* const channels[2] = {mixer.interleavebuf, mixer.interleavebuf + AUD_BLOCKFRAMES};
        while (n > 0) {
            const int32_t m = std::min(n, AUD_BLOCKFRAMES);
            mixblock(m, channels);
            // Channel 1 (the left speaker) first in memory.
            for (int32_t k = 0; k < m; ++k) {
                out[2 * k] = channels[1][k];
                out[2 * k + 1] = channels[0][k];
            }
            out += 2 * m;
            n -= m;
        }
        return;
    }
    int16_t* outs[4] = {};
    for (int32_t ch = 0; ch < mixer.channels; ++ch) outs[ch] = outputs[ch];
    while (n > 0) {
        const int32_t m = std::min(n, AUD_BLOCKFRAMES);
        mixblock(m, outs);
        for (int32_t ch = 0; ch < mixer.channels; ++ch) outs[ch] += m;
        n -= m;
    }
}

void AUD_pangains(uint16_t angle, uint8_t out[4]) { std::memcpy(out, pantable[angle >> 8], 4); }

// Maps 0 to 0 and 127 to 127 but bends upwards between them: 63 gives 126 - 31 = 95, so a sound
// midway between two speakers keeps about three quarters of full gain on each.
static int32_t pancurve(int32_t x) {
    x = std::clamp(x, 0, 127);  // angles out of order would leave the range
    return 2 * x - x * x / 127;
}

// Expects the speaker angles in ascending order. Each row shares the sound between the two
// speakers around its angle and leaves the others at 0; a single output gets 127 everywhere.
void AUD_buildpantable() {
    const AudConfig& config = AUD_engine().config;
    const int32_t n = std::clamp<int32_t>(config.outputchannels, 1, 4);
    const uint16_t* s = config.speakerangles[n];
    for (int32_t e = 0; e < 256; ++e) {
        uint8_t* gains = pantable[e];
        std::memset(gains, 0, 4);
        const int32_t c = e * 256;
        if (n == 1) {
            gains[0] = 127;
            continue;
        }
        const int32_t first = s[0], last = s[n - 1];
        // The arc from the last speaker through the front to the first. With speakers at 16384 and
        // 49152 it is 32768 wide; angle 0 lies 16384 from both, so each gets 63, curved to 95.
        const int32_t span = first + 65536 - last;
        if (c <= first || c >= last) {
            if (span <= 0) continue;
            const int32_t toward0 = c <= first ? c + 65536 - last : c - last;
            const int32_t towardlast = c <= first ? first - c : first - c + 65536;
            gains[0] = static_cast<uint8_t>(pancurve(toward0 * 127 / span));
            gains[n - 1] = static_cast<uint8_t>(pancurve(towardlast * 127 / span));
            continue;
        }
        for (int32_t j = 0; j + 1 < n; ++j) {
            if (!(s[j] <= c && c <= s[j + 1])) continue;
            const int32_t width = s[j + 1] - s[j];
            if (width <= 0) {
                gains[j] = 127;
            } else {
                // Each speaker is weighted by the distance to the opposite one. For the same pair,
                // angle 24576 gives 95 and 31, curved to 119 and 55.
                gains[j] = static_cast<uint8_t>(pancurve((s[j + 1] - c) * 127 / width));
                gains[j + 1] = static_cast<uint8_t>(pancurve((c - s[j]) * 127 / width));
            }
            break;
        }
    }
}
