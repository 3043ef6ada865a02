// The game's music: the compositions of musicdata.cpp rendered by FluidSynth with the General MIDI
// sound font at 22050 Hz (one synth thread, fixed reverb and chorus), the crowd chants spoken by
// eSpeak NG over drums and a crowd bed. Writes "music.dat" (503 entries: 0 the result fanfare, 1-12
// streamed stadium riffs, 13-23 one-sound banks of stadium riffs, 24-51 streamed cues: the arcade touchdown cue 24, the home
// crowds' chants and stingers; 52-502 the referee's and announcer's spoken lines, the rest empty),
// the five looping menu tracks "MENU1.ASF".."MENU5.ASF" on the disc's "tolvar00/sound/", and
// "songs.dat" (an instrument bank, a percussion bank and the fight song and menu compositions as song
// data). Every rendering goes through the content cache.
#include "archivewriter.h"
#include "commentarytablewriter.h"
#include "commentaryvoice.h"
#include "contentcache.h"
#include "espeakvoice.h"
#include "mkdata.h"
#include "musicdata.h"
#include "soundbankwriter.h"
#include "soundchunkwriter.h"
#include "soundsynth.h"
#include "tunerender.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

constexpr int32_t RATE = 22050;
constexpr uint32_t MUSICENTRIES = 6036 / 12;

using Bytes = std::vector<uint8_t>;

using Stereo = MkStereo;

Stereo render(const MkTune& t) { return MKMUS_render(t); }

// ---- speech for the chants ----

struct Spoken {
    const char* text;
    const char* voice;
    int32_t pitch, speed;
};
MkSignal spoken(const Spoken& s) {
    return MKSPEAK_signal(MKSPEAK_cached("espeak-ng chant", 2, s.text, {s.voice, s.pitch, s.speed, 20}, "a chant"));
}

// A crowd chant: the call shouted by a dozen voices (pitches, voices and small delays apart, spread
// left and right) on beats 1 and 2 of every bar, the drums' answer, and a crowd bed under it all.
Stereo chant(int32_t n, const char* call) {
    constexpr int32_t BARS = 4;
    const MkTune drums = MKMUS_chantdrums(n, BARS);
    Stereo out = render(drums);
    const double bar = 16 * MKMUS_stepseconds(drums);
    const char* const voices[3] = {"en-us", "en", "en-gb-x-rp"};
    MkSignal layers[2] = {MkSignal(out.left.size()), MkSignal(out.left.size())};
    for (int32_t v = 0; v < 12; ++v) {
        const MkSignal voice = spoken({call, voices[v % 3], 25 + (v * 37 + n * 11) % 50, 150 + (v * 13) % 40});
        for (int32_t b = 0; b < BARS; ++b) {
            const int32_t at = int32_t((b * bar + 0.004 * ((v * 7 + b * 3) % 11)) * RATE);
            MKSYN_mix(layers[v % 2], voice, 0.22 + 0.02 * (v % 3), at);
        }
    }
    MkSignal bed = MKSYN_filter(MKSYN_noise(double(out.left.size()) / RATE, 7000u + uint32_t(n)), MKF_BANDPASS, 700, 0.5);
    MKSYN_normalize(bed, 0.12);
    MkSignal bed2 = MKSYN_filter(MKSYN_noise(double(out.left.size()) / RATE, 9000u + uint32_t(n)), MKF_BANDPASS, 700, 0.5);
    MKSYN_normalize(bed2, 0.12);
    for (size_t i = 0; i < out.left.size(); ++i) {
        out.left[i] += layers[0][i] + 0.6f * layers[1][i] + bed[i];
        out.right[i] += layers[1][i] + 0.6f * layers[0][i] + bed2[i];
    }
    return out;
}

// Both channels scaled together to a peak.
void normalize(Stereo& s, double peak) {
    float top = 1e-6f;
    for (float v : s.left) top = std::max(top, std::fabs(v));
    for (float v : s.right) top = std::max(top, std::fabs(v));
    const float g = float(peak / top);
    for (float& v : s.left) v *= g;
    for (float& v : s.right) v *= g;
}

// A looping track: the tail after the loop's end wraps onto its start.
void wrap(Stereo& s, size_t length) {
    for (size_t i = length; i < s.left.size(); ++i) {
        s.left[i - length] += s.left[i];
        s.right[i - length] += s.right[i];
    }
    s.left.resize(length);
    s.right.resize(length);
}

// The ADPCM coding of a signal, the slowest step of this writer, kept in the cache by the signal's
// samples.
Bytes adpcm(const MkSignal& s) {
    MkHash key;
    MKCACHE_begin(key, "adpcm coding", 1);
    MKCACHE_add(key, s.data(), s.size() * sizeof(float));
    return MKCACHE_make(
        MKCACHE_key(key), [](void* signal) { return MKSYN_adpcm(*static_cast<const MkSignal*>(signal)); },
        const_cast<MkSignal*>(&s));
}

Bytes chunkfile(const Stereo& s) {
    MkStreamHeader h;
    h.format = MKSCH_ADPCM;
    h.channels = 2;
    h.rate = RATE;
    Bytes file = MKSCH_part(h, {adpcm(s.left), adpcm(s.right)}, int32_t(s.left.size()), RATE / 2);
    if (file.empty()) MK_fail("could not write a music chunk file");
    return file;
}

MkSignal mono(const Stereo& s) {
    MkSignal m(s.left.size());
    for (size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (s.left[i] + s.right[i]);
    return m;
}

// Adds a mono ADPCM sample to the bank; its index.
int32_t addsample(MkSoundBank& bank, const MkSignal& s) {
    MkSoundSample sample;
    sample.format = MKSND_ADPCM;
    sample.count = int32_t(s.size());
    sample.data = adpcm(s);
    bank.samples.push_back(std::move(sample));
    return int32_t(bank.samples.size() - 1);
}

// A bank of one sound: the riff, mono.
Bytes riffbank(const Stereo& s) {
    MkSoundBank bank;
    MkSoundDefinition d;
    d.regions.push_back(MkSoundRegion{});
    d.regions.back().sample = addsample(bank, mono(s));
    bank.definitions.push_back(d);
    return MKSND_build(bank);
}

// ---- songs.dat ----

// Instruments of the song bank by sound number, and the General MIDI programs each stands for.
constexpr int16_t BANKPROGRAMS[5] = {0, 33, 48, 61, 16};
int16_t soundfor(int32_t program) {
    if (program >= 16 && program <= 23) return 4;
    if (program >= 32 && program <= 39) return 1;
    if ((program >= 40 && program <= 55) || program >= 72) return 2;
    if (program >= 56 && program <= 71) return 3;
    return 0;
}

// A release fades a held note out over 0.2 s.
void releaseenvelope(MkSoundRegion& r) {
    r.envelope = {{2, 127}, {-1, 127}, {20, 0}};
    r.params.push_back({8, 2});
}

Bytes instrumentbank() {
    MkSoundBank bank;
    for (int32_t sound = 0; sound < 5; ++sound) {
        MkTune t;
        t.name = "notes";
        t.bpm = 120;  // a sixteenth is 1/8 s
        t.programs[0] = BANKPROGRAMS[sound];
        std::vector<int32_t> roots;
        for (int32_t root = 30; root <= 90; root += 6) roots.push_back(root);
        for (size_t i = 0; i < roots.size(); ++i) t.notes.push_back({int32_t(i) * 16, 8, 0, uint8_t(roots[i]), 100});
        t.steps = int32_t(roots.size()) * 16;
        const Stereo s = render(t);
        const MkSignal m = mono(s);
        MkSoundDefinition d;
        for (size_t i = 0; i < roots.size(); ++i) {
            const size_t from = i * 16 * RATE / 8, count = size_t(RATE) * 3 / 2;
            MkSignal note(m.begin() + long(from), m.begin() + long(std::min(from + count, m.size())));
            MKSYN_normalize(note, 0.5);
            MkSoundRegion r;
            r.sample = addsample(bank, note);
            r.params = {{3, i == 0 ? 0 : roots[i] - 3}, {4, i + 1 == roots.size() ? 127 : roots[i] + 2}, {7, roots[i]}};
            releaseenvelope(r);
            d.regions.push_back(std::move(r));
        }
        bank.definitions.push_back(std::move(d));
    }
    return MKSND_build(bank);
}

Bytes percussionbank() {
    MkTune t;
    t.name = "drum keys";
    t.bpm = 120;
    for (int32_t key = 35; key <= 81; ++key) t.notes.push_back({(key - 35) * 8, 2, 9, uint8_t(key), 110});
    t.steps = 47 * 8;
    const MkSignal m = mono(render(t));
    MkSoundBank bank;
    bank.definitions.resize(82);
    for (int32_t key = 35; key <= 81; ++key) {
        const size_t from = size_t(key - 35) * 8 * RATE / 8, count = size_t(RATE) * 9 / 10;
        MkSignal hit(m.begin() + long(from), m.begin() + long(std::min(from + count, m.size())));
        MKSYN_fade(hit, 0, 0.05);
        MKSYN_normalize(hit, 0.6);
        MkSoundRegion r;
        r.sample = addsample(bank, hit);
        bank.definitions[size_t(key)].regions.push_back(std::move(r));
    }
    return MKSND_build(bank);
}

// The home crowds' chants among the streamed cues, and what each crowd shouts.
struct Chant {
    int32_t entry;
    const char* call;
};
constexpr Chant CHANTS[] = {
    {28, "dee fence!"},           {29, "Let's go, Harriers!"}, {33, "dee fence!"},
    {37, "Let's go, Ironclads!"}, {38, "Go, Comets, go!"},     {39, "dee fence!"},
    {40, "Let's go, Stallions!"}, {43, "Let's go, Otters!"},   {44, "dee fence!"},
    {45, "Go, Herons, go!"},      {48, "Let's go, Monarchs!"}, {49, "dee fence!"},
    {50, "Let's go, Anvils!"},
};

}  // namespace

void MK_music(const MkContext& context) {
    std::vector<MkEntry> entries(MUSICENTRIES);
    Stereo fanfare = render(MKMUS_resultfanfare());
    normalize(fanfare, 0.6);
    entries[0] = {chunkfile(fanfare), false};
    // Riffs 1-12 are the stadium cues the match draws at random and streams; 13-23 the own riffs
    // of stadiums 41-51, played as one-sound banks.
    for (int32_t n = 1; n <= 23; ++n) {
        Stereo riff = render(MKMUS_stadiumriff(n - 1));
        normalize(riff, 0.6);
        entries[size_t(n)] = {n <= 12 ? chunkfile(riff) : riffbank(riff), false};
    }
    Stereo touchdown = render(MKMUS_touchdowncue());
    normalize(touchdown, 0.6);
    entries[24] = {chunkfile(touchdown), false};
    int32_t stingers = 0;
    for (int32_t n = 25; n <= 51; ++n) {
        const Chant* c = std::find_if(std::begin(CHANTS), std::end(CHANTS), [n](const Chant& x) { return x.entry == n; });
        Stereo cue = c != std::end(CHANTS) ? chant(n, c->call) : render(MKMUS_stinger(stingers++));
        normalize(cue, 0.6);
        entries[size_t(n)] = {chunkfile(cue), false};
    }
    // The referee's and announcer's lines among the entries 52-502.
    for (const MkClipLine& line : MKCOMMENT_build(MKROST_league()).music)
        if (line.entry > 51 && uint32_t(line.entry) < MUSICENTRIES) entries[size_t(line.entry)] = {MKVOICE_clip(line), false};
    MK_writefile(context.programdir + "music.dat", MKARC_build(entries, MUSICENTRIES));

    for (int32_t n = 0; n < 5; ++n) {
        const MkTune t = MKMUS_menutrack(n);
        Stereo track = render(t);
        wrap(track, size_t(std::llround(MKMUS_seconds(t) * RATE)));
        normalize(track, 0.6);
        MK_writefile(context.discdir + "TOLVAR00/sound/MENU" + std::to_string(n + 1) + ".ASF", chunkfile(track));
    }

    std::array<int16_t, 128> programmap{};
    for (int32_t p = 0; p < 128; ++p) programmap[size_t(p)] = soundfor(p);
    std::vector<MkEntry> songs = {{instrumentbank(), false}, {percussionbank(), false},
                                  {MKMUS_songdata(MKMUS_fightsong(), programmap, 1), false}};
    for (int32_t n = 0; n < 5; ++n) songs.push_back({MKMUS_songdata(MKMUS_menutrack(n), programmap, 1), false});
    MK_writefile(context.programdir + "songs.dat", MKARC_build(songs, uint32_t(songs.size())));
    MKMUS_stopsynth();
}
