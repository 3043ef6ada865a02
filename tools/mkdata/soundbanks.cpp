// "snddata.dat": the sample banks of the match and the front end, synthesised here (17 entries,
// the game opens it with a 204-byte table). Entry 1 stays empty; entry 10 is the crowd ambience's
// record over entry 0's crowd beds. Every sound is made from oscillators, seeded noise and filters,
// so the bytes are the same on every build.
#include "archivewriter.h"
#include "mkdata.h"
#include "soundbankwriter.h"
#include "soundsynth.h"

#include <cmath>
#include <map>

namespace {

constexpr uint32_t SNDENTRIES = 204 / 12;

using Params = std::vector<std::pair<int32_t, int32_t>>;

// A bank under construction: sound number → regions.
struct BankBuilder {
    MkSoundBank bank;
    std::map<int32_t, MkSoundDefinition> sounds;

    int32_t sample(const MkSignal& s, int32_t format, bool loop = false) {
        MkSoundSample out;
        out.format = format;
        out.count = static_cast<int32_t>(s.size());
        out.data = format == MKSND_PCM16 ? MKSYN_pcm16(s) : format == MKSND_PCM8 ? MKSYN_pcm8(s) : MKSYN_adpcm(s);
        if (loop) {
            out.loopstart = 0;
            out.loopend = out.count - 1;
        }
        bank.samples.push_back(std::move(out));
        return static_cast<int32_t>(bank.samples.size() - 1);
    }
    int32_t stereo(const MkSignal& left, const MkSignal& right, bool loop) {
        MkSoundSample out;
        out.channels = 2;
        out.count = static_cast<int32_t>(std::min(left.size(), right.size()));
        out.data = MKSYN_stereo16(left, right);
        if (loop) {
            out.loopstart = 0;
            out.loopend = out.count - 1;
        }
        bank.samples.push_back(std::move(out));
        return static_cast<int32_t>(bank.samples.size() - 1);
    }
    MkSoundRegion& add(int32_t sound, int32_t sampleindex, Params params = {}) {
        MkSoundRegion r;
        r.sample = sampleindex;
        r.params = std::move(params);
        sounds[sound].regions.push_back(std::move(r));
        return sounds[sound].regions.back();
    }
    std::vector<uint8_t> build() {
        int32_t count = sounds.empty() ? 0 : sounds.rbegin()->first + 1;
        bank.definitions.assign(static_cast<size_t>(count), {});
        for (auto& [n, def] : sounds) bank.definitions[static_cast<size_t>(n)] = def;
        return MKSND_build(bank);
    }
};

// A looped sound fades in and holds; a release fades it out over 0.3 s.
void loopenvelope(MkSoundRegion& r) {
    r.envelope = {{5, 127}, {-1, 127}, {30, 0}};
    r.params.push_back({8, 2});
}

// A crowd bed of the ambience: a held loop whose pitch the ambience bends (2 semitones of range). It
// has the top priority, so a burst of effects takes other voices before the crowd's.
void bedbend(MkSoundRegion& r) {
    loopenvelope(r);
    r.params.push_back({10, 2});
    r.params.push_back({6, 100});
}

// ---- recipes ----

MkSignal kick() {
    MkSignal body = MKSYN_sweep(0.28, 90, 45);
    MKSYN_shape(body, 0.002, 0.09);
    MkSignal slap = MKSYN_filter(MKSYN_noise(0.05, 12), MKF_BANDPASS, 1600, 1.2);
    MKSYN_shape(slap, 0.0005, 0.012);
    MKSYN_mix(body, slap, 1.2);
    MKSYN_normalize(body, 0.9);
    return body;
}

// A signal brought to a peak.
MkSignal atpeak(MkSignal s, double peak) {
    MKSYN_normalize(s, peak);
    return s;
}

MkSignal whistle(double seconds, uint32_t seed) {
    MkSignal s = MKSYN_trill(seconds, 2950, 32, 0.045);
    MkSignal breath = MKSYN_filter(MKSYN_noise(seconds, seed), MKF_BANDPASS, 3000, 2.0);
    MKSYN_mix(s, breath, 0.35);
    MKSYN_fade(s, 0.012, 0.04);
    MKSYN_normalize(s, 0.7);
    return s;
}

MkSignal thud(double seconds, double hz, uint32_t seed) {
    MkSignal s = MKSYN_filter(MKSYN_noise(seconds, seed), MKF_LOWPASS, hz, 1.5);
    MkSignal body = MKSYN_sweep(seconds, hz * 0.5, hz * 0.3);
    MKSYN_mix(s, body, 0.15);
    MKSYN_shape(s, 0.001, seconds / 4);
    MKSYN_normalize(s, 0.85);
    return s;
}

MkSignal smack(double hz, double decay, uint32_t seed) {
    MkSignal s = MKSYN_filter(MKSYN_noise(0.25, seed), MKF_BANDPASS, hz, 1.4);
    MKSYN_shape(s, 0.0005, decay);
    MkSignal low = MKSYN_sweep(0.12, 170, 90);
    MKSYN_shape(low, 0.001, 0.03);
    MKSYN_mix(s, low, 0.4);
    MKSYN_normalize(s, 0.85);
    return s;
}

// Inharmonic partials: metal, bells, the upright.
MkSignal ring(double seconds, std::initializer_list<double> partials, double decay) {
    MkSignal s = MKSYN_silence(seconds);
    double gain = 1.0;
    for (double f : partials) {
        MkSignal p = MKSYN_sweep(seconds, f, f);
        MKSYN_shape(p, 0.001, decay * gain);
        MKSYN_mix(s, p, gain);
        gain *= 0.7;
    }
    MKSYN_normalize(s, 0.8);
    return s;
}

// A crowd: many formant voices at scattered pitches and times over a band of noise.
MkSignal crowd(double seconds, uint32_t seed, int32_t voices, double loudness, double vowel, double burst) {
    MkNoise rng(seed);
    MkSignal s = MKSYN_filter(MKSYN_noise(seconds, seed + 1), MKF_BANDPASS, 700 + 400 * loudness, 0.8);
    for (float& v : s) v *= static_cast<float>(0.4 + 0.4 * loudness);
    for (int32_t i = 0; i < voices; ++i) {
        const double length = burst * (0.6 + 0.4 * (rng.next() + 1.0));
        const double pitch = 140 + 120 * (rng.next() + 1.0) + 80 * loudness;
        MkSignal v = MKSYN_voice(length, pitch, vowel + 150 * rng.next(), vowel * 1.8, 2600, seed + 17 * static_cast<uint32_t>(i));
        MKSYN_fade(v, length * 0.2, length * 0.4);
        const int32_t at = static_cast<int32_t>((rng.next() + 1.0) * 0.5 * std::max(seconds - length, 0.0) * MKSYN_RATE);
        MKSYN_mix(s, v, 0.5 + 0.5 * loudness, at);
    }
    s.resize(static_cast<size_t>(seconds * MKSYN_RATE));
    MKSYN_normalize(s, 0.5 + 0.3 * loudness);
    return s;
}

MkSignal crowdloop(double seconds, uint32_t seed, int32_t voices, double loudness, double vowel) {
    MkSignal s = crowd(seconds + 0.5, seed, voices, loudness, vowel, 0.8);
    MKSYN_loopable(s, 0.5);
    return s;
}

// Claps: short band-passed noise bursts at the given times (seconds), jittered by the seed.
MkSignal claps(double seconds, const std::vector<double>& times, uint32_t seed, int32_t people) {
    MkSignal s = MKSYN_silence(seconds);
    MkNoise rng(seed);
    for (double t : times)
        for (int32_t p = 0; p < people; ++p) {
            MkSignal c = MKSYN_filter(MKSYN_noise(0.04, seed + static_cast<uint32_t>(p) * 31), MKF_BANDPASS, 1200 + 500 * rng.next(), 1.5);
            MKSYN_shape(c, 0.0005, 0.008);
            MKSYN_mix(s, c, 0.6, static_cast<int32_t>(std::max(0.0, t + 0.02 * rng.next()) * MKSYN_RATE));
        }
    s.resize(static_cast<size_t>(seconds * MKSYN_RATE));
    MKSYN_normalize(s, 0.75);
    return s;
}

MkSignal applause(double seconds, uint32_t seed, int32_t people) {
    MkNoise rng(seed);
    std::vector<double> times;
    for (int32_t i = 0; i < people * static_cast<int32_t>(seconds * 4); ++i) times.push_back((rng.next() + 1.0) * 0.5 * (seconds - 0.05));
    return claps(seconds, times, seed, 1);
}

// A tune of square-ish notes (MIDI numbers, each beat seconds long).
MkSignal tune(const std::vector<int32_t>& notes, double beat, double decay) {
    MkSignal s;
    int32_t at = 0;
    for (int32_t n : notes) {
        const double f = 440.0 * std::pow(2.0, (n - 69) / 12.0);
        MkSignal t = MKSYN_sweep(beat, f, f);
        MkSignal third = MKSYN_sweep(beat, 3 * f, 3 * f);
        MKSYN_mix(t, third, 0.3);
        MKSYN_shape(t, 0.004, decay);
        MKSYN_mix(s, t, 1.0, at);
        at += static_cast<int32_t>(beat * MKSYN_RATE);
    }
    MKSYN_normalize(s, 0.7);
    return s;
}

MkSignal whoosh(uint32_t seed) {
    MkSignal s = MKSYN_filter(MKSYN_noise(0.7, seed), MKF_BANDPASS, 700, 0.9);
    MkSignal high = MKSYN_filter(MKSYN_noise(0.7, seed + 1), MKF_BANDPASS, 1800, 1.2);
    MKSYN_mix(s, high, 0.5);
    MKSYN_shape(s, 0.3, 0.12);
    MKSYN_normalize(s, 0.6);
    return s;
}

MkSignal crowdwhistles(double seconds, uint32_t seed, int32_t count) {
    MkSignal s = MKSYN_silence(seconds);
    MkNoise rng(seed);
    for (int32_t i = 0; i < count; ++i) {
        const double f = 1800 + 900 * (rng.next() + 1.0);
        const double length = 0.4 + 0.3 * (rng.next() + 1.0);
        MkSignal w = MKSYN_sweep(length, f, f * (1.1 + 0.2 * rng.next()));
        MKSYN_fade(w, 0.05, 0.15);
        MKSYN_mix(s, w, 0.5, static_cast<int32_t>((rng.next() + 1.0) * 0.5 * std::max(seconds - length, 0.0) * MKSYN_RATE));
    }
    s.resize(static_cast<size_t>(seconds * MKSYN_RATE));
    MKSYN_normalize(s, 0.5);
    return s;
}

// ---- banks ----

std::vector<uint8_t> matchbank() {
    BankBuilder b;
    b.add(0, b.sample(crowd(1.2, 100, 30, 0.9, 650, 0.5), MKSND_ADPCM));             // crowd "hey!"
    {
        MkSignal organ = tune({60, 64, 67, 72, 67, 72}, 0.22, 0.4);
        MkSoundRegion& r = b.add(1, b.sample(organ, MKSND_PCM16));
        r.vibrato.assign(16, 64);
        for (int32_t i = 0; i < 16; ++i) r.vibrato[static_cast<size_t>(i)] = static_cast<uint8_t>(64 + std::lround(40 * std::sin(i * 6.283185307 / 16)));
        r.params.push_back({34, 20});
    }
    b.add(2, b.sample(ring(1.5, {880, 2210, 3950}, 0.6), MKSND_PCM16));              // bell
    {
        MkSoundRegion& r = b.add(3, b.sample(crowdloop(3.0, 103, 24, 0.8, 600), MKSND_ADPCM, true)); // chant
        loopenvelope(r);
    }
    {
        MkSoundRegion& r = b.add(6, b.sample(crowdloop(4.0, 106, 40, 1.0, 750), MKSND_ADPCM, true)); // cheer
        loopenvelope(r);
    }
    {
        MkSignal horn = MKSYN_sweep(1.0, 233, 233);
        MKSYN_mix(horn, MKSYN_sweep(1.0, 466, 466), 0.6);
        MKSYN_mix(horn, MKSYN_sweep(1.0, 699, 699), 0.4);
        MKSYN_fade(horn, 0.03, 0.15);
        MKSYN_normalize(horn, 0.7);
        b.add(7, b.sample(horn, MKSND_PCM16), {{10, 2}});                            // horn, bendable
    }
    {
        MkSignal rain = MKSYN_filter(MKSYN_noise(3.5, 108), MKF_HIGHPASS, 1500, 0.7);
        rain = MKSYN_filter(rain, MKF_LOWPASS, 7000, 0.7);
        MKSYN_loopable(rain, 0.5);
        MKSYN_normalize(rain, 0.4);
        MkSoundRegion& r = b.add(8, b.sample(rain, MKSND_ADPCM, true));
        loopenvelope(r);
    }
    {
        MkSignal shout = MKSYN_filter(MKSYN_voice(0.7, 190, 700, 1150, 2500, 109), MKF_LOWPASS, 1400, 0.7);
        MKSYN_fade(shout, 0.08, 0.3);
        MKSYN_normalize(shout, 0.5);
        b.add(9, b.sample(shout, MKSND_PCM16), {{19, 60}});                          // distant shout
    }
    b.add(10, b.sample(smack(1100, 0.025, 110), MKSND_PCM16));                       // catch smack
    b.add(11, b.sample(whistle(1.4, 111), MKSND_PCM16));                             // period end
    b.add(12, b.sample(kick(), MKSND_PCM16));                                         // kick
    b.add(13, b.sample(atpeak(whistle(0.35, 113), 0.4), MKSND_PCM16));              // short whistle, over the roar
    b.add(15, b.sample(thud(0.2, 350, 115), MKSND_PCM16), {{3, 0}, {4, 71}});        // ball on turf
    b.add(15, b.sample(ring(0.8, {523, 1371, 2213, 3090}, 0.25), MKSND_PCM16), {{3, 72}, {4, 127}, {7, 72}}); // upright
    {
        MkSignal steps = MKSYN_silence(1.0);
        for (int32_t i = 0; i < 4; ++i) MKSYN_mix(steps, thud(0.12, 500, 116 + static_cast<uint32_t>(i)), 0.7, i * 5500);
        MKSYN_normalize(steps, 0.6);
        b.add(16, b.sample(steps, MKSND_PCM8), {{17, 60}});                            // footsteps
    }
    b.add(17, b.sample(whoosh(117), MKSND_PCM16));                                   // long-pass whoosh
    {
        MkSignal left = crowdloop(2.0, 167, 20, 0.8, 600), right = crowdloop(2.0, 168, 20, 0.8, 600);
        MkSoundRegion& r = b.add(67, b.stereo(left, right, true));
        loopenvelope(r);
    }
    b.add(71, b.sample(thud(0.4, 180, 171), MKSND_PCM16));                           // drum
    // The ambience's beds (6-10 s loops) and one-shots.
    const struct {
        double seconds, loudness, vowel;
        int32_t voices;
    } beds[] = {{6.0, 0.2, 500, 30}, {6.5, 0.5, 650, 50}, {7.0, 1.0, 750, 80}};
    for (int32_t i = 0; i < 3; ++i) {
        MkSoundRegion& r = b.add(20 + i, b.sample(crowdloop(beds[i].seconds, 200 + static_cast<uint32_t>(i), beds[i].voices,
                                                            beds[i].loudness, beds[i].vowel),
                                                  MKSND_ADPCM, true));
        bedbend(r);
    }
    {
        MkSignal w = crowdwhistles(6.5, 223, 30);
        MKSYN_loopable(w, 0.5);
        MkSoundRegion& r = b.add(23, b.sample(w, MKSND_ADPCM, true));
        bedbend(r);
    }
    {
        MkSignal c = applause(6.5, 224, 30);
        MKSYN_loopable(c, 0.5);
        MkSoundRegion& r = b.add(24, b.sample(c, MKSND_ADPCM, true));
        bedbend(r);
    }
    b.add(25, b.sample(crowd(2.0, 225, 80, 1.0, 780, 1.4), MKSND_ADPCM));            // roar
    b.add(26, b.sample(crowd(1.6, 226, 50, 0.5, 450, 1.2), MKSND_ADPCM));            // groan
    b.add(27, b.sample(crowd(1.4, 227, 50, 0.6, 350, 1.1), MKSND_ADPCM));            // "ooh"
    b.add(28, b.sample(crowd(1.8, 228, 50, 0.6, 420, 1.5), MKSND_ADPCM));            // boo
    return b.build();
}

// Hits: effect 0, regions by note: body thuds, pad smacks, helmet cracks, clacks; root keys inside.
// A hit plays up to four of these at once at nearly full volume, over the crowd and the speech, so
// each sits about 9 dB below the other effects.
std::vector<uint8_t> hitbank(uint32_t seed, double weight) {
    constexpr double PEAK = 0.3;
    BankBuilder b;
    b.add(0, b.sample(atpeak(thud(0.3, 220 / weight, seed), PEAK), MKSND_PCM16), {{3, 0}, {4, 59}, {7, 48}});
    b.add(0, b.sample(atpeak(smack(700 / weight, 0.03, seed + 1), PEAK), MKSND_PCM16), {{3, 60}, {4, 71}, {7, 65}});
    b.add(0, b.sample(atpeak(ring(0.25, {1250 / weight, 2730, 4100}, 0.05), PEAK), MKSND_PCM16),
          {{3, 72}, {4, 83}, {7, 78}});
    b.add(0, b.sample(atpeak(ring(0.12, {2400, 3900, 5200}, 0.02), PEAK), MKSND_PCM8),
          {{3, 84}, {4, 127}, {7, 90}, {17, 30}});
    return b.build();
}

// A crowd of a given size: cheers 0-2, groans 3-4, applause 6, snap hush 7, "ooh" 9, whistling 10-11.
std::vector<uint8_t> crowdbank(uint32_t seed, int32_t size) {
    BankBuilder b;
    for (int32_t i = 0; i < 3; ++i)
        b.add(i, b.sample(crowd(1.5 + 0.5 * i, seed + static_cast<uint32_t>(i), size, 0.8 + 0.1 * i, 700 + 40 * i, 1.0), MKSND_ADPCM));
    for (int32_t i = 0; i < 2; ++i)
        b.add(3 + i, b.sample(crowd(1.6, seed + 3 + static_cast<uint32_t>(i), size, 0.4, 420, 1.2), MKSND_ADPCM));
    b.add(6, b.sample(applause(2.5, seed + 6, size), MKSND_ADPCM));
    {
        MkSignal hush = crowd(1.5, seed + 7, size, 0.4, 550, 0.6);
        MKSYN_shape(hush, 0.01, 0.35);
        b.add(7, b.sample(hush, MKSND_ADPCM));
    }
    b.add(9, b.sample(crowd(1.3, seed + 9, size, 0.6, 340, 1.1), MKSND_ADPCM));
    b.add(10, b.sample(crowdwhistles(1.5, seed + 10, size / 6 + 2), MKSND_PCM8));
    b.add(11, b.sample(crowdwhistles(2.0, seed + 11, size / 4 + 3), MKSND_PCM8));
    return b.build();
}

MkSignal click(double hz, uint32_t seed) {
    MkSignal s = MKSYN_filter(MKSYN_noise(0.03, seed), MKF_BANDPASS, hz, 3.0);
    MKSYN_shape(s, 0.0003, 0.004);
    MKSYN_normalize(s, 0.6);
    return s;
}

std::vector<uint8_t> interfacebank() {
    BankBuilder b;
    const int32_t c = b.sample(click(3000, 900), MKSND_PCM8);
    b.add(0, c, {{12, 24}});  // left
    b.add(1, c, {{12, 104}}); // right
    MkSignal slide = MKSYN_filter(MKSYN_noise(0.18, 902), MKF_BANDPASS, 2000, 1.0);
    MKSYN_fade(slide, 0.03, 0.1);
    MKSYN_normalize(slide, 0.4);
    const int32_t s = b.sample(slide, MKSND_PCM8);
    b.add(2, s, {{12, 40}});
    b.add(3, s, {{12, 88}});
    b.add(4, b.sample(tune({84, 88, 91}, 0.12, 0.25), MKSND_PCM16));  // help chime
    return b.build();
}

// ---- the crowd ambience record (entry 10) ----

void put16(std::vector<uint8_t>& out, size_t at, int32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, int32_t v) {
    for (int32_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// A curve over the combined intensity 0..511: straight lines between (intensity, value) points.
std::vector<uint8_t> curve(const std::vector<std::pair<int32_t, int32_t>>& points) {
    std::vector<uint8_t> out(512);
    for (int32_t m = 0; m < 512; ++m) {
        size_t i = 1;
        while (i + 1 < points.size() && points[i].first < m) ++i;
        const auto [m0, v0] = points[i - 1];
        const auto [m1, v1] = points[i];
        const int32_t v = m <= m0 ? v0 : m >= m1 ? v1 : v0 + (v1 - v0) * (m - m0) / (m1 - m0);
        out[static_cast<size_t>(m)] = static_cast<uint8_t>(v);
    }
    return out;
}

// Layers on entry 0's beds (20 murmur, 21 chatter, 22 roar, 23 whistling, 24 clapping), laid over
// the combined intensity the match reaches (weight 20 %, external value 160: about 30..440). The
// intensity breathes between a quiet band (150 ± 40 over 6-12 s) and a loud one (270 ± 50 over 4-8 s).
std::vector<uint8_t> ambiencerecord() {
    constexpr size_t HEADER = 360;
    std::vector<uint8_t> out(HEADER);
    out[6] = 0;   // start event
    out[7] = 20;  // external weight, percent
    put16(out, 8, 270);
    put16(out, 10, 50);
    put32(out, 12, 600);
    put32(out, 16, 200);
    put16(out, 20, 150);
    put16(out, 22, 40);
    put32(out, 24, 900);
    put32(out, 28, 300);
    const int8_t layers[8] = {20, 21, 22, 23, 24, -1, -1, -1};
    for (size_t i = 0; i < 8; ++i) out[32 + i] = static_cast<uint8_t>(layers[i]);
    // Events: rise, limit, rise per tick, ticks to fall back, one-shot (25 roar, 26 groan, 27 "ooh").
    const struct {
        int32_t n, rise, limit, pertick, fallticks, oneshot;
    } events[] = {
        {0, 40, 260, 2, 200, -1},    // the crowd settles in
        {1, 90, 400, 12, 400, -1},   // first down
        {2, 60, 360, 8, 300, 27},    // long pass
        {3, 511, 511, 24, 700, 25},  // home score or big play: straight to the top
        {5, 50, 330, 6, 300, -1},
        {6, 70, 380, 8, 350, 27},
        {7, 40, 320, 4, 250, -1},    // home snap
        {8, 100, 420, 14, 400, 27},  // loose ball
        {9, 30, 320, 6, 200, -1},    // hand-off or hit
        {10, 60, 450, 10, 400, -1},  // every 10 yards of a home run
        {11, 50, 380, 12, 300, -1},  // big hit
        {12, 40, 350, 3, 500, -1},   // chant
        {13, 300, 420, 10, 600, 26}, // the visitors' success
        {14, 40, 330, 6, 250, -1},
    };
    for (const auto& e : events) {
        const size_t at = 40 + 16 * static_cast<size_t>(e.n);
        out[at] = 1;
        out[at + 1] = static_cast<uint8_t>(static_cast<int8_t>(e.oneshot));
        put16(out, at + 4, e.rise);
        put16(out, at + 6, e.limit);
        put32(out, at + 8, e.pertick << 16);
        put32(out, at + 12, static_cast<int32_t>(int64_t{e.fallticks} * 65536 / 33));
    }
    const std::vector<std::vector<uint8_t>> volumes = {
        curve({{0, 60}, {150, 60}, {300, 40}, {440, 30}, {511, 30}}),              // murmur: strongest when quiet
        curve({{0, 18}, {120, 25}, {250, 50}, {350, 50}, {440, 45}, {511, 45}}),    // chatter: the middle
        curve({{0, 0}, {210, 0}, {430, 127}, {511, 127}}),                          // roar
        curve({{0, 0}, {350, 0}, {440, 90}, {511, 100}}),                           // whistling
        curve({{0, 0}, {350, 0}, {440, 100}, {511, 110}}),                          // clapping
    };
    const std::vector<uint8_t> bend = curve({{0, 63}, {200, 64}, {511, 70}});
    const std::vector<uint8_t> silent(512, 0);
    // Curves follow the header: each layer's volume curve, then one shared bend curve.
    std::vector<size_t> volumeat(8);
    for (size_t i = 0; i < 8; ++i) {
        const std::vector<uint8_t>& c = i < volumes.size() ? volumes[i] : silent;
        if (i <= volumes.size()) {
            volumeat[i] = out.size();
            out.insert(out.end(), c.begin(), c.end());
        } else {
            volumeat[i] = volumeat[volumes.size()];
        }
    }
    const size_t bendat = out.size();
    out.insert(out.end(), bend.begin(), bend.end());
    for (size_t i = 0; i < 8; ++i) {
        put32(out, 296 + 4 * i, static_cast<int32_t>(volumeat[i] - (296 + 4 * i)));
        put32(out, 328 + 4 * i, static_cast<int32_t>(bendat - (328 + 4 * i)));
    }
    return out;
}

std::vector<uint8_t> onesoundbank(const std::vector<MkSignal>& sounds, bool loopfirst = false) {
    BankBuilder b;
    for (size_t i = 0; i < sounds.size(); ++i) {
        MkSoundRegion& r = b.add(static_cast<int32_t>(i), b.sample(sounds[i], MKSND_PCM16, loopfirst && i == 0));
        if (loopfirst && i == 0) loopenvelope(r);
    }
    return b.build();
}

}  // namespace

void MK_soundbanks(const MkContext& context) {
    std::vector<MkEntry> entries(SNDENTRIES);
    entries[0].data = matchbank();
    entries[2].data = hitbank(300, 1.0);
    entries[3].data = hitbank(310, 1.15);
    entries[4].data = hitbank(320, 0.9);
    entries[5].data = hitbank(330, 1.3);
    entries[6].data = crowdbank(600, 12);
    entries[7].data = crowdbank(700, 30);
    entries[8].data = crowdbank(800, 60);
    entries[9].data = interfacebank();
    entries[10].data = ambiencerecord();
    {
        std::vector<double> times;
        for (int32_t bar = 0; bar < 2; ++bar)
            for (double t : {0.0, 0.35, 0.7}) times.push_back(bar * 1.4 + t);
        MkSignal rhythm = claps(2.8, times, 1100, 25);
        entries[11].data = onesoundbank({rhythm}, true);
    }
    {
        MkSignal horn = MKSYN_sweep(0.9, 311, 311);
        MKSYN_mix(horn, MKSYN_sweep(0.9, 392, 392), 0.8);
        MKSYN_fade(horn, 0.02, 0.2);
        MKSYN_normalize(horn, 0.7);
        entries[12].data = onesoundbank({horn, ring(1.6, {1046, 2637, 4200}, 0.5)});
    }
    entries[13].data = onesoundbank({tune({72, 76, 79, 84, 79, 84}, 0.09, 0.12)});
    entries[14].data = onesoundbank({tune({72, 79}, 0.12, 0.15), tune({88}, 0.07, 0.05), tune({79, 72}, 0.14, 0.15)});
    entries[15].data = onesoundbank({click(2500, 1500), tune({76, 83}, 0.07, 0.08), tune({71, 64}, 0.07, 0.08)});
    entries[16].data = onesoundbank({click(1800, 1600), tune({67, 74, 79}, 0.08, 0.1), whoosh(1602)});
    MK_writefile(context.programdir + "snddata.dat", MKARC_build(entries, SNDENTRIES));
}
