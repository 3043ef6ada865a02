/*
 * Keeps the table of playing voices: hands out and steals voices, checks handles, and turns level,
 * envelope, pitch and position into mixer or hardware settings. A sound is a master voice holding
 * the handle, up to three secondaries for further channels, and perhaps other masters joined to it
 * by a group serial. Handle calls walk the masters through eachvoice, and settings then reach the
 * secondaries through eachchannel. The tick advances vibrato, tremolo and envelopes and frees
 * voices whose envelope has run out. Voice state lives in the engine and its mixer side in links,
 * both under the same index.
 */
#include "audio/voices.h"

#include "audio/audioengine.h"
#include "audio/mixer.h"
#include "audio/reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static AudVoiceLink links[AUD_MAXVOICES];
// A copy of the driver's table, so the caller's need not outlive the call. An entry may be null,
// so it is tested before use.
static AudHwOps hwops;
// A multiple of 64, which leaves the low six bits of a handle for the voice index.
static int32_t allocserial;
static uint8_t groupcounter;

// Largest tick count, used as a mark: the tick does not count it down, so the segment lasts until
// a release or a stop.
static constexpr int32_t HOLD = 0x7FFFFFFF;

void AUD_sethwops(const AudHwOps* ops) { hwops = ops ? *ops : AudHwOps{}; }
const AudHwOps& AUD_hwops() { return hwops; }

AudVoiceLink* AUD_voicelink(int32_t voice) {
    if (voice < 0 || voice >= AUD_MAXVOICES) return nullptr;
    return &links[voice];
}

void AUD_resetlinks() {
    for (AudVoiceLink& link : links) {
        link = AudVoiceLink{};
        // Index 0 is a real voice, so "none" has to be written as 255 after the zeroing.
        std::fill_n(link.secondaries, 3, uint8_t{255});
        link.spare = 255;
        link.master = 255;
    }
    allocserial = 0;
    groupcounter = 0;
}

// Gives 0 while the engine has no voice array, which makes handle checks fail and voice loops do
// nothing instead of reading through null.
static int32_t voicecount() {
    const AudEngine& engine = AUD_engine();
    return engine.voices ? std::min<int32_t>(engine.config.voicecount, AUD_MAXVOICES) : 0;
}
static AudVoice& voiceat(int32_t v) { return AUD_engine().voices[v]; }
static bool hardware(int32_t v) { return links[v].kind == AUD_LINK_HARDWARE; }

// Calls f for the voice and each of its secondaries (the channels of one sound).
template <typename F>
static void eachchannel(int32_t v, F f) {
    f(v);
    const int32_t n = voicecount();
    for (int32_t i = 0; i + 1 < links[v].channels && i < 3; ++i) {
        const int32_t s = voiceat(v).secondaries[i];
        // The unused mark 255 is dropped by the range test. A secondary has the sound's channel
        // count too but no secondaries of its own, so calling this on one reaches that voice
        // alone.
        if (s < n && s != v) f(s);
    }
}

// ---- pitch ratio ----

struct RatioTable {
    uint8_t t[256];
    RatioTable() {
        // Entry k holds the fraction of 2^((k+1)/256) in 1/256 steps, so the 1 before the point is
        // added back by the reader.
        for (int32_t k = 0; k < 255; ++k) t[k] = static_cast<uint8_t>(std::floor(256.0 * (std::exp2((k + 1) / 256.0) - 1.0)));
        // The formula would give 256 here, which does not fit a byte.
        t[255] = 255;
    }
};
static const RatioTable ratiotable;

// Splits off whole octaves as a shift and looks the rest up in the table. 700 cents: k = 149,
// t[149] = 128, and 4096 * 384 >> 8 = 6144, which is 1.5. -100 cents: k = -22, t[234] = 227, and
// 4096 * 483 >> 9 = 3864; the extra shift halves the result because a negative k is read from the
// octave below.
int32_t AUD_ratio(int32_t cents) {
    int64_t r = 4096;
    int32_t shift = 0;
    if (cents >= 1200) {
        shift = cents / 1200;
        cents %= 1200;
    } else if (cents <= -1200) {
        shift = -(-cents / 1200);
        cents = -((-cents) % 1200);
    }
    // Scales 1200 cents to about 256 table steps. The shift rounds down, so -1199 gives -256 and
    // is then held at -255.
    int32_t k = (cents * 13981) >> 16;
    if (k < -255) k = -255;
    // The cap keeps the product within 64 bits; results this large saturate below anyway.
    if (shift >= 0) r <<= std::min(shift, 20);
    else r >>= std::min(-shift, 20);
    const int64_t out = k >= 0 ? (r * (256 + ratiotable.t[k])) >> 8 : (r * (256 + ratiotable.t[256 + k])) >> 9;
    return static_cast<int32_t>(std::min<int64_t>(out, 65535));
}

// ---- handles and allocation ----

int32_t AUD_checkhandle(int32_t handle) {
    if (handle < 0) return AUD_ERR_BADHANDLE;
    const int32_t v = handle & 63;
    if (v >= voicecount()) return AUD_ERR_BADHANDLE;
    const AudVoice& voice = voiceat(v);
    if (voice.state == 0 || voice.handle != handle) return AUD_ERR_BADHANDLE;
    return v;
}

int32_t AUD_nextgroupvoice(int32_t voice, int32_t cursor) {
    const AudVoice& master = voiceat(voice);
    // Serial 0 means no group, so the walk gives the voice once and ends on the next call.
    if (master.groupserial == 0) return cursor < 0 ? voice : -1;
    const int32_t n = voicecount();
    for (int32_t v = cursor + 1; v < n; ++v) {
        const AudVoice& other = voiceat(v);
        if (other.groupserial == master.groupserial && other.state == 1 && other.handle >= 0) return v;
    }
    return -1;
}

int32_t AUD_newgroupserial() {
    const int32_t n = voicecount();
    for (int32_t tries = 0; tries < 256; ++tries) {
        // Skips 0 on wrap-around, since 0 marks a voice without a group.
        if (++groupcounter == 0) groupcounter = 1;
        bool held = false;
        for (int32_t v = 0; v < n && !held; ++v) held = voiceat(v).state != 0 && voiceat(v).groupserial == groupcounter;
        if (!held) return groupcounter;
    }
    return groupcounter;  // 64 voices cannot hold 255 serials
}

// Stops the whole sound a voice belongs to (its master's handle).
static void stopowner(int32_t v) {
    const AudVoice& voice = voiceat(v);
    // A secondary holds handle -1 and finds its master through its link. The mark 255 fails the
    // range test below, and the voice is then stopped by itself.
    const int32_t master = voice.handle >= 0 ? v : links[v].master;
    if (master >= voicecount()) {
        AUD_stopvoice(v);
        return;
    }
    const int32_t handle = voiceat(master).handle;
    if (AUD_checkhandle(handle) < 0) {
        AUD_stopvoice(v);
        return;
    }
    AUD_stopsound(handle);
    // The group walk passes over voices in state 2, so such a master can outlast AUD_stopsound.
    if (voiceat(v).state != 0) AUD_stopvoice(v);  // a finished master waiting for its group
}

// Takes n voices for one sound, free ones first, and returns the first as master. The search
// finishes before anything is stopped, so a request that cannot be met leaves playing sounds
// alone. The lock has to nest, because stealing takes it again through AUD_stopsound.
int32_t AUD_allocvoices(int32_t n, int32_t priority, int32_t* handle) {
    AudEngine& engine = AUD_engine();
    if (!engine.started) return AUD_ERR_NOTSTARTED;
    const int32_t count = voicecount();
    if (n < 1 || n > 4) return AUD_ERR_GENERAL;
    AUD_lock();
    const int64_t serial = static_cast<int64_t>(allocserial) + 64;
    // Wraps to 0 before the sum could turn negative, as negative handles are rejected. The highest
    // serial plus index 63 is exactly INT32_MAX.
    allocserial = serial > INT32_MAX ? 0 : static_cast<int32_t>(serial);
    int32_t chosen[4];
    int32_t found = 0;
    auto taken = [&](int32_t v) { return std::find(chosen, chosen + found, v) != chosen + found; };
    // Picks the voice that has been free longest; on equal stamps the lower index wins.
    while (found < n) {
        int32_t best = -1;
        for (int32_t v = 0; v < count; ++v)
            if (voiceat(v).state == 0 && !taken(v) && (best < 0 || voiceat(v).agestamp < voiceat(best).agestamp)) best = v;
        if (best < 0) break;
        chosen[found++] = best;
    }
    // Steals from the lowest priority, and the oldest within it. Priorities above 100 are passed
    // over, and if too few voices remain the call fails.
    while (found < n) {
        int32_t best = -1;
        for (int32_t v = 0; v < count; ++v) {
            const AudVoice& c = voiceat(v);
            if (taken(v) || c.priority > 100) continue;
            if (best < 0 || c.priority < voiceat(best).priority ||
                (c.priority == voiceat(best).priority && c.agestamp < voiceat(best).agestamp))
                best = v;
        }
        if (best < 0) break;
        chosen[found++] = best;
    }
    if (found < n) {
        AUD_unlock();
        return AUD_ERR_NOSLOT;
    }
    const int32_t first = chosen[0];
    const int32_t h = allocserial + first;
    // Must run before the records are reset, since stopping reads the old handles and links. Two
    // chosen voices may belong to one sound; stopping it for the first frees the second, hence the
    // state test each time round.
    for (int32_t i = 0; i < n; ++i)
        if (voiceat(chosen[i]).state != 0) stopowner(chosen[i]);
    for (int32_t i = 0; i < n; ++i) {
        AudVoice& voice = voiceat(chosen[i]);
        voice = AudVoice{};
        voice.state = 1;
        voice.agestamp = engine.tickcounter;
        voice.priority = static_cast<uint8_t>(std::clamp(priority, 0, 255));
        voice.handle = i == 0 ? h : -1;
        voice.mastervoice = static_cast<uint8_t>(first);
        std::fill_n(voice.secondaries, 3, uint8_t{255});
        AudVoiceLink& link = links[chosen[i]];
        link = AudVoiceLink{};
        std::fill_n(link.secondaries, 3, uint8_t{255});
        link.spare = 255;
        link.channels = static_cast<uint8_t>(n);
        link.master = i == 0 ? 255 : static_cast<uint8_t>(first);
    }
    for (int32_t i = 1; i < n; ++i) {
        voiceat(first).secondaries[i - 1] = static_cast<uint8_t>(chosen[i]);
        links[first].secondaries[i - 1] = static_cast<uint8_t>(chosen[i]);
    }
    if (handle) *handle = h;
    AUD_unlock();
    return first;
}

// Clearing the serial takes the voice out of its group and lets the number be used again. The new
// stamp puts it last among the free voices.
static void makefree(AudVoice& voice) {
    voice.state = 0;
    voice.groupserial = 0;
    voice.agestamp = AUD_engine().tickcounter;
}

// Frees a voice but keeps a group's master, and so the handle, while other layers play. With
// master A and layers B and C: A ends first and goes to state 2, B is freed with three counted,
// then C finds two counted with A waiting and frees both. Without that last step A would hold its
// slot for good.
void AUD_freevoice(int32_t voice) {
    if (voice < 0 || voice >= voicecount()) return;
    AudVoice& v = voiceat(voice);
    if (v.groupserial == 0) {
        makefree(v);
        return;
    }
    int32_t live = 0;
    int32_t master = -1;
    for (int32_t i = 0; i < voicecount(); ++i) {
        const AudVoice& m = voiceat(i);
        if (m.groupserial != v.groupserial || m.handle < 0 || m.state == 0) continue;
        // The count includes the voice being freed and a waiting master.
        ++live;
        if (m.groupmaster) master = i;
    }
    if (live <= 1) {
        makefree(v);
    } else if (master >= 0 && master != voice && voiceat(master).state == 2 && live == 2) {
        makefree(v);
        makefree(voiceat(master));
    } else if (master == voice && v.state == 1) {
        v.state = 2;
    } else {
        makefree(v);
    }
}

void AUD_stopvoice(int32_t voice) {
    if (voice < 0 || voice >= voicecount()) return;
    int32_t affected[4];
    int32_t n = 0;
    // The master and at most three secondaries, so four places are enough.
    eachchannel(voice, [&](int32_t c) { affected[n++] = c; });
    if (hardware(voice)) {
        // A hardware sound is stopped once through its master index. Clearing the kind afterwards
        // sends later calls for this voice to the mixer.
        if (hwops.hwvoicestop) hwops.hwvoicestop(voice);
        links[voice].kind = 0;
    } else {
        for (int32_t i = 0; i < n; ++i) AUD_mixstop(affected[i]);
    }
    for (int32_t i = 0; i < n; ++i) AUD_freevoice(affected[i]);
}

// ---- volume, pitch, angle ----

static int32_t clamp127(int32_t v) { return std::clamp(v, 0, 127); }

// Multiplies four factors of 0..127 and divides by 127 cubed, which brings the result back to
// 0..127. Level 64 and envelope 64 with the other two at 127 give 32. The result is stored but not
// sent; AUD_applyvolume does that.
int32_t AUD_updatevolume(int32_t voice) {
    AudVoice& v = voiceat(voice);
    const int64_t level = clamp127(v.level >> 16);
    const int64_t envelope = clamp127(v.envelopelevel >> 16);
    int32_t out = static_cast<int32_t>(level * envelope * v.basevolume * AUD_engine().mastervolume / 2048383);
    if (v.tremolotable && v.tremoloperiod) out = v.tremolotable[v.tremolophase % v.tremoloperiod] * out / 127;
    // The volume curve is indexed with this value, so it has to lie within 0..127 first.
    out = clamp127(out);
    if (v.volumecurve) out = clamp127(v.volumecurve[out]);
    v.outputvolume = static_cast<uint8_t>(out);
    return out;
}

void AUD_applyvolume(int32_t voice, int32_t volume) {
    if (hardware(voice)) {
        if (hwops.hwsetvolume) hwops.hwsetvolume(voice, volume);
        return;
    }
    const float gain = static_cast<float>(clamp127(volume)) / 127.0f;
    eachchannel(voice, [&](int32_t c) { AUD_mixsettarget(c, gain, links[c].gains); });
}

// A cached ratio of 0 means stale: whoever changes bend or vibrato clears it before calling. Bend
// input 64 is the centre, so a range of 200 with input 96 adds 200 * 32 >> 6 = 100 cents.
int32_t AUD_updatepitch(int32_t voice) {
    AudVoice& v = voiceat(voice);
    if (v.cachedratio == 0) {
        int32_t cents = v.basecents;
        if (v.bendrange) {
            const int32_t input = clamp127(v.bendinput);
            const int32_t b = v.bendcurve ? v.bendcurve[input] : input;
            cents += (v.bendrange * (b - 64)) >> 6;
        }
        if (v.vibratotable && v.vibratoperiod)
            cents += (v.vibratodepth * (v.vibratotable[v.vibratophase % v.vibratoperiod] - 64)) >> 6;
        // At least 1, so that a very low ratio is not mistaken for the stale mark.
        v.cachedratio = static_cast<uint16_t>(std::max(AUD_ratio(cents), 1));
    }
    v.effectivepitch = static_cast<uint16_t>(std::min<int64_t>((int64_t{v.pitchscale} * v.cachedratio) >> 12, 65535));
    return v.effectivepitch;
}

void AUD_applypitch(int32_t voice, int32_t pitch) {
    const AudVoiceLink& link = links[voice];
    if (hardware(voice)) {
        // Hardware takes a frequency in Hz: pitch 8192 on 22050 Hz data gives 44100.
        if (hwops.hwsetfrequency) hwops.hwsetfrequency(voice, static_cast<int32_t>(int64_t{pitch} * link.rate / 4096));
        return;
    }
    const int32_t rate = AUD_mixrate();
    if (rate <= 0) return;
    // The mixer takes a 16.16 step through the source data. Pitch 4096 on 22050 Hz data at a 44100
    // Hz mix rate gives 32768, half a sample per output frame.
    const double step = static_cast<double>(pitch) / 4096.0 * link.rate / rate * 65536.0;
    const int32_t s = static_cast<int32_t>(std::min(step, 2147483647.0));
    eachchannel(voice, [&](int32_t c) {
        AudMixVoice* mv = AUD_mixvoice(c);
        if (mv && mv->active) AUD_setstep(mv, s);
    });
}

void AUD_applyangle(int32_t voice, int32_t angle, int32_t elevation) {
    AudVoiceLink& link = links[voice];
    // Sounds of several channels keep the gains they have; only a single channel is placed by
    // angle.
    if (link.channels > 1) return;
    // Angles wrap at a full turn, so -16384 becomes 49152.
    link.angle = static_cast<uint16_t>(angle);
    if (hardware(voice)) {
        if (hwops.hwsetposition)
            hwops.hwsetposition(voice, static_cast<int32_t>((static_cast<uint32_t>(elevation) << 16) | link.angle));
        return;
    }
    uint8_t gains[4];
    AUD_pangains(link.angle, gains);
    for (int32_t c = 0; c < 4; ++c) link.gains[c] = static_cast<float>(gains[c]) / 127.0f;
    // The gains reach the mixer only together with a volume, so the last one is sent again.
    AUD_applyvolume(voice, voiceat(voice).outputvolume);
}

// ---- handle operations ----

// Runs f on each voice of the handle, under the engine lock unless locked is set; f returns false to
// end the walk early. The master index, or -8 / -10.
template <typename F>
static int32_t eachvoice(int32_t handle, bool locked, F f) {
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    if (!locked) AUD_lock();
    const int32_t master = AUD_checkhandle(handle);
    if (master >= 0) {
        // The walk is collected before f runs, because f may free voices. Freeing the master
        // clears its serial, and a walk still in progress would then stop short of the remaining
        // layers.
        int32_t walk[AUD_MAXVOICES];
        int32_t n = 0;
        for (int32_t v = AUD_nextgroupvoice(master, -1); v >= 0; v = AUD_nextgroupvoice(master, v)) walk[n++] = v;
        for (int32_t i = 0; i < n; ++i)
            if (!f(walk[i])) break;
    }
    if (!locked) AUD_unlock();
    return master;
}

int32_t AUD_stopsound(int32_t handle) {
    return eachvoice(handle, false, [](int32_t v) {
        AUD_stopvoice(v);
        return true;
    });
}

int32_t AUD_sounddone(int32_t handle) {
    if (!AUD_engine().started) return AUD_ERR_NOTSTARTED;
    AUD_lock();
    // A handle that was reused or was never valid also counts as done.
    const int32_t done = AUD_checkhandle(handle) < 0 ? 1 : 0;
    AUD_unlock();
    return done;
}

void AUD_loadenvelopepoint(int32_t voice, int32_t index) {
    AudVoice& v = voiceat(voice);
    v.segmentindex = static_cast<uint8_t>(index);
    // Stands in when the voice has no envelope: a hold without end.
    AudEnvelopePoint point{-1, 127};
    if (v.envelope) std::memcpy(&point, reinterpret_cast<const uint8_t*>(v.envelope) + 8 * index, sizeof point);
    const int32_t target = clamp127(point.level) << 16;
    if (point.ticks == 0) {
        v.envelopelevel = target;
        v.envelopestep = 0;
        v.segmentticks = 0;
        return;
    }
    v.segmentticks = point.ticks < 0 ? HOLD : point.ticks;
    // The step is rounded toward zero and starts from the level actually reached, so rounding does
    // not build up over segments. From 0 to 127 in 100 ticks it is 8323072 / 100 = 83230. For a
    // hold the divisor exceeds any difference, so the step is 0 and the level stays where it is.
    v.envelopestep = static_cast<int32_t>((int64_t{target} - v.envelopelevel) / v.segmentticks);
}

int32_t AUD_releasesound(int32_t handle) {
    return eachvoice(handle, false, [](int32_t v) {
        AudVoice& voice = voiceat(v);
        // Without a release segment the voice stops at once. Otherwise it jumps forward to that
        // segment, leaving any hold; a voice already there or past it is left alone, so a second
        // release does not restart the fade.
        if (voice.releasesegment < 0) AUD_stopvoice(v);
        else if (voice.segmentindex < voice.releasesegment && voice.releasesegment < voice.segmentcount)
            AUD_loadenvelopepoint(v, voice.releasesegment);
        return true;
    });
}

static int32_t setvolume(int32_t handle, int32_t level, bool locked) {
    const int32_t fixed = clamp127(level) << 16;
    return eachvoice(handle, locked, [fixed](int32_t v) {
        AudVoice& voice = voiceat(v);
        // An unchanged level ends the whole walk, so the first voice that already has it speaks
        // for the layers after it.
        if (voice.level == fixed) return false;
        voice.level = fixed;
        AUD_applyvolume(v, AUD_updatevolume(v));
        return true;
    });
}

int32_t AUD_setsoundvolume(int32_t handle, int32_t level) { return setvolume(handle, level, false); }
int32_t AUD_applysoundvolume(int32_t handle, int32_t level) { return setvolume(handle, level, true); }

int32_t AUD_setmastervolume(int32_t v) {
    AudEngine& engine = AUD_engine();
    if (!engine.started) return AUD_ERR_NOTSTARTED;
    AUD_lock();
    engine.mastervolume = static_cast<uint8_t>(clamp127(v));
    // Masters only; AUD_applyvolume passes the gain on to their secondaries.
    for (int32_t i = 0; i < voicecount(); ++i)
        if (voiceat(i).state == 1 && voiceat(i).handle >= 0) AUD_applyvolume(i, AUD_updatevolume(i));
    AUD_unlock();
    return 0;
}

static void applysend(int32_t v, int32_t channel, int32_t send) {
    AudVoice& voice = voiceat(v);
    // Kept so that AUD_setchannellevel can work the send out again when the channel's level
    // changes.
    voice.callersend = static_cast<uint8_t>(clamp127(send));
    const int32_t level = channel == 0 ? AUD_engine().channel0.level : 0;
    // Three factors of 0..127 over 127 squared: region 127, level 64 and caller 127 give 64.
    const int32_t gain = clamp127(voice.regionsend * level * voice.callersend / 16129);
    if (hardware(v)) {
        if (hwops.hwsetsend) hwops.hwsetsend(v, gain);
        return;
    }
    eachchannel(v, [gain](int32_t c) { AUD_mixsetsend(c, gain); });
}

int32_t AUD_setsoundsend(int32_t handle, int32_t channel, int32_t send) {
    if (channel != 0) return AUD_ERR_BADHANDLE;
    return eachvoice(handle, false, [channel, send](int32_t v) {
        applysend(v, channel, send);
        return true;
    });
}

int32_t AUD_setchannellevel(int32_t channel, int32_t level) {
    AudEngine& engine = AUD_engine();
    if (!engine.started) return AUD_ERR_NOTSTARTED;
    if (channel != 0) return AUD_ERR_BADHANDLE;
    AUD_lock();
    engine.channel0.level = clamp127(level);
    for (int32_t v = 0; v < voicecount(); ++v)
        if (voiceat(v).state == 1 && voiceat(v).handle >= 0) applysend(v, 0, voiceat(v).callersend);
    AUD_unlock();
    return 0;
}

int32_t AUD_setchannel(int32_t channel, int32_t level, int32_t mode, intptr_t param1, int32_t param2) {
    AudEngine& engine = AUD_engine();
    if (!engine.started) return AUD_ERR_NOTSTARTED;
    if (channel != 0) return AUD_ERR_BADHANDLE;
    AUD_lock();
    engine.channel0.mode = mode;
    engine.channel0.param1 = param1;
    engine.channel0.param2 = param2;
    // The meaning of param1 follows the mode: in mode 1 it is a pointer to the reverb's data, from
    // mode 2 up a number for the device. Mode 0 frees the reverb and below forces the level to 0.
    if (mode == 0) AUD_reverbfree();
    else AUD_reverbsetup(AUD_mixrate(), mode == 1 ? reinterpret_cast<const uint8_t*>(param1) : nullptr);
    if (hwops.setdeviceroom)
        hwops.setdeviceroom(mode, mode >= 2 ? static_cast<int32_t>(param1) : -1, mode >= 2 ? param2 : -1);
    const int32_t result = AUD_setchannellevel(channel, mode != 0 ? level : 0);
    AUD_unlock();
    return result;
}

int32_t AUD_setsoundmatrix(int32_t handle, const int8_t* matrix) {
    if (!matrix) return AUD_ERR_GENERAL;
    return eachvoice(handle, false, [matrix](int32_t v) {
        // Counts rows in eachchannel order, the master first. The third channel's second output is
        // matrix[9], so the matrix needs four bytes for every channel of the sound.
        int32_t i = 0;
        eachchannel(v, [&](int32_t c) {
            for (int32_t o = 0; o < 4; ++o) links[c].gains[o] = static_cast<float>(std::max<int32_t>(matrix[i * 4 + o], 0)) / 127.0f;
            ++i;
        });
        AUD_applyvolume(v, voiceat(v).outputvolume);
        return true;
    });
}

int32_t AUD_setsoundpan(int32_t handle, int32_t pan) {
    pan = clamp127(pan);
    return eachvoice(handle, false, [pan](int32_t v) {
        AudVoice& voice = voiceat(v);
        if (voice.callerpan == pan) return false;
        voice.callerpan = static_cast<uint8_t>(pan);
        // The spread scales the caller's pan around the voice's own; at spread 0 the voice stays
        // where its region put it. With spread 1 and own pan 64, a pan of 96 gives angle 8192, an
        // eighth of a turn, and a pan of 0 gives 49152, a quarter turn the other way.
        const int32_t placed = clamp127(voice.panspread * (pan - 64) + voice.pan);
        AUD_applyangle(v, static_cast<uint16_t>((placed - 64) * 256), 0);
        return true;
    });
}

int32_t AUD_setsoundangle(int32_t handle, int32_t angle, int32_t elevation) {
    elevation = std::clamp(elevation, -16384, 16383);
    return eachvoice(handle, false, [angle, elevation](int32_t v) {
        AUD_applyangle(v, angle, elevation);
        return true;
    });
}

static int32_t setbend(int32_t handle, int32_t bend, bool locked) {
    bend = clamp127(bend);
    return eachvoice(handle, locked, [bend](int32_t v) {
        AudVoice& voice = voiceat(v);
        if (voice.bendinput == bend || voice.bendrange == 0) return false;
        voice.bendinput = static_cast<uint8_t>(bend);
        // Marks the ratio stale; otherwise AUD_updatepitch would return the old bend.
        voice.cachedratio = 0;
        AUD_applypitch(v, AUD_updatepitch(v));
        return true;
    });
}

int32_t AUD_setsoundbend(int32_t handle, int32_t bend) { return setbend(handle, bend, false); }
int32_t AUD_applysoundbend(int32_t handle, int32_t bend) { return setbend(handle, bend, true); }

void AUD_stopall() {
    if (!AUD_engine().voices) return;
    AUD_lock();
    for (int32_t v = 0; v < voicecount(); ++v) {
        // Stopping one sound may free voices further on, so the state is read afresh for each.
        if (voiceat(v).state == 0) continue;
        stopowner(v);
    }
    AUD_unlock();
}

// ---- tick ----

void AUD_voicetick() {
    AudEngine& engine = AUD_engine();
    ++engine.ticknesting;
    ++engine.tickcounter;
    // Hooks run before the voices advance, so what they change already counts in this tick.
    for (int32_t i = 0; i < engine.tickhookcount; ++i) engine.tickhooks[i]();
    for (int32_t i = 0; i < voicecount(); ++i) {
        AudVoice& v = voiceat(i);
        // Secondaries follow their master's settings, and a finished master has nothing left to
        // advance.
        if (v.state != 1 || v.handle < 0) continue;
        bool changed = false;
        if (v.vibratotable && v.vibratoperiod) {
            v.vibratophase = static_cast<uint8_t>((v.vibratophase + 1) % v.vibratoperiod);
            v.cachedratio = 0;
            AUD_applypitch(i, AUD_updatepitch(i));
        }
        if (v.tremolotable && v.tremoloperiod) {
            v.tremolophase = static_cast<uint8_t>((v.tremolophase + 1) % v.tremoloperiod);
            changed = true;
        }
        if (v.envelopestep != 0) {
            // The step comes before the segment change below. A segment loaded in a tick is
            // counted down at once, and its last step falls in the tick that loads the next one,
            // so a 2-tick segment gets exactly two steps.
            v.envelopelevel = std::clamp(v.envelopelevel + v.envelopestep, 0, 127 << 16);
            changed = true;
        }
        if (v.segmentticks == 0) {
            const int32_t next = v.segmentindex + 1;
            if (next >= v.segmentcount) {
                AUD_stopvoice(i);  // this region's voices; the other layers play on
                continue;
            }
            // A point of 0 ticks changes the level without a step, so only this comparison notices
            // that the volume must be sent. Its count stays 0, and the next point follows one tick
            // later.
            const int32_t before = v.envelopelevel;
            AUD_loadenvelopepoint(i, next);
            changed = changed || v.envelopelevel != before;
        }
        if (v.segmentticks > 0 && v.segmentticks != HOLD) --v.segmentticks;
        if (changed) AUD_applyvolume(i, AUD_updatevolume(i));
    }
    --engine.ticknesting;
}
