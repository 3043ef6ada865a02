/*
 * Renders a tune's notes to stereo samples with FluidSynth and keeps the result in the content
 * cache. MKMUS_render builds a key from the sound font and the tune, hands rendertune to the cache
 * as the maker of the bytes, and converts the 16-bit bytes it gets back to floats. The synth is
 * shared state: the first rendertune creates it, later ones reset and reuse it, and
 * MKMUS_stopsynth frees it.
 */
#include "tunerender.h"

#include "contentcache.h"
#include "mkdata.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <sys/stat.h>

namespace {

constexpr const char* SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr int32_t RATE = MKSYN_RATE;
constexpr double TAIL = 1.5;  // seconds of reverb after a tune's last step

using Bytes = std::vector<uint8_t>;

// Both stay null until startsynth and return to null in MKMUS_stopsynth, which is what lets a
// later render start again.
fluid_settings_t* settings;
fluid_synth_t* synth;

void startsynth() {
    if (synth) return;
    settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", RATE);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    // With this off FluidSynth does no locking, so the synth must not be used from two threads at
    // once.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_settings_setnum(settings, "synth.gain", 0.3);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setnum(settings, "synth.reverb.room-size", 0.6);
    fluid_settings_setnum(settings, "synth.reverb.damp", 0.3);
    fluid_settings_setnum(settings, "synth.reverb.width", 0.8);
    fluid_settings_setnum(settings, "synth.reverb.level", 0.4);
    fluid_settings_setint(settings, "synth.chorus.active", 1);
    fluid_settings_setint(settings, "synth.chorus.nr", 3);
    fluid_settings_setnum(settings, "synth.chorus.level", 1.0);
    fluid_settings_setnum(settings, "synth.chorus.speed", 0.3);
    fluid_settings_setnum(settings, "synth.chorus.depth", 8.0);
    synth = new_fluid_synth(settings);
    if (!synth || fluid_synth_sfload(synth, SOUNDFONT, 1) == FLUID_FAILED)
        MK_fail(std::string("FluidSynth could not load the sound font ") + SOUNDFONT + " (Debian package fluid-soundfont-gm)");
}

}  // namespace

void MKMUS_stopsynth() {
    // The synth goes first because it still refers to its settings.
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
    synth = nullptr;
    settings = nullptr;
}

namespace {

// Renders a tune from a reset synth: 16-bit little-endian stereo frames, its steps and the tail.
Bytes rendertune(void* context) {
    const MkTune& t = *static_cast<const MkTune*>(context);
    startsynth();
    // Clears sounding notes, programs and controllers that the previous tune left in the shared
    // synth.
    fluid_synth_system_reset(synth);
    // Channel 9 is the General MIDI drum channel and keeps its kit; a negative program leaves the
    // channel at its reset default.
    for (int c = 0; c < 16; ++c)
        if (c != 9 && t.programs[size_t(c)] >= 0) fluid_synth_program_change(synth, c, t.programs[size_t(c)]);
    struct Event {
        int64_t frame;
        int32_t on;
        MkNote note;
    };
    std::vector<Event> events;
    const double stepframes = MKMUS_stepseconds(t) * RATE;
    for (const MkNote& n : t.notes) {
        events.push_back({int64_t(std::llround(n.step * stepframes)), 1, n});
        // A note ends one frame early so that its release comes before the next note on the same
        // key. With steps of 0.125 s at 22050 Hz, a note at step 4 of length 2 starts at frame
        // 11025 and stops at 16537; a note at step 6 starts at 16538.
        events.push_back({int64_t(std::llround((n.step + n.length) * stepframes)) - 1, 0, n});
    }
    // On equal frames releases precede starts, so a new note is not cut off by an old one's
    // release; the stable sort keeps the tune's order otherwise.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame != b.frame ? a.frame < b.frame : a.on < b.on; });
    const int64_t total = int64_t(std::llround(MKMUS_seconds(t) * RATE + TAIL * RATE));
    std::vector<float> left(static_cast<size_t>(total)), right(static_cast<size_t>(total));
    int64_t done = 0;
    size_t next = 0;
    while (done < total) {
        while (next < events.size() && events[next].frame <= done) {
            const Event& e = events[next++];
            if (e.on) fluid_synth_noteon(synth, e.note.channel, e.note.key, e.note.velocity);
            else fluid_synth_noteoff(synth, e.note.channel, e.note.key);
        }
        // Renders up to the next event but at most 4096 frames at a time: an event at frame 10000
        // is reached through 4096 and 8192.
        int64_t until = next < events.size() ? std::min(events[next].frame, total) : total;
        until = std::max(until, done + 1);
        until = std::min(until, done + 4096);
        const int n = int(until - done);
        fluid_synth_write_float(synth, n, left.data() + done, 0, 1, right.data() + done, 0, 1);
        done = until;
    }
    Bytes out(size_t(total) * 4);
    for (int64_t i = 0; i < total; ++i) {
        // Loud passages can exceed full scale: 1.2 scales to 39320 and is held at 32767, where a
        // bare cast would wrap to a negative sample.
        const int16_t l = int16_t(std::clamp(std::lround(left[size_t(i)] * 32767.0), -32768L, 32767L));
        const int16_t r = int16_t(std::clamp(std::lround(right[size_t(i)] * 32767.0), -32768L, 32767L));
        out[size_t(i) * 4 + 0] = uint8_t(l);
        out[size_t(i) * 4 + 1] = uint8_t(uint16_t(l) >> 8);
        out[size_t(i) * 4 + 2] = uint8_t(r);
        out[size_t(i) * 4 + 3] = uint8_t(uint16_t(r) >> 8);
    }
    return out;
}

// The font is identified by its path and size; its contents are not read.
void addsoundfont(MkHash& key) {
    struct stat info {};
    if (stat(SOUNDFONT, &info) != 0) MK_fail(std::string("no sound font at ") + SOUNDFONT + ": install fluid-soundfont-gm");
    MKCACHE_addtext(key, FLUIDSYNTH_VERSION);
    MKCACHE_addtext(key, SOUNDFONT);
    MKCACHE_addnumber(key, int64_t(info.st_size));
}

}  // namespace

MkStereo MKMUS_render(const MkTune& t) {
    MkHash key;
    // The gain, reverb and chorus settings and TAIL are not among the values added below, so
    // changing them does not by itself change the key.
    MKCACHE_begin(key, "fluidsynth tune", 1);
    addsoundfont(key);
    MKCACHE_addnumber(key, t.bpm);
    MKCACHE_addnumber(key, t.steps);
    MKCACHE_add(key, t.programs.data(), sizeof t.programs);
    for (const MkNote& n : t.notes) {
        // Copying the fields keeps any padding bytes of MkNote out of the key.
        const int32_t fields[5] = {n.step, n.length, n.channel, n.key, n.velocity};
        MKCACHE_add(key, fields, sizeof fields);
    }
    // The cast only fits the callback's void pointer; rendertune reads the tune as const.
    const Bytes bytes = MKCACHE_make(MKCACHE_key(key), rendertune, const_cast<MkTune*>(&t));
    MkStereo s;
    const size_t frames = bytes.size() / 4;
    s.left.resize(frames);
    s.right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        s.left[i] = float(int16_t(uint16_t(bytes[i * 4] | bytes[i * 4 + 1] << 8))) / 32768.0f;
        s.right[i] = float(int16_t(uint16_t(bytes[i * 4 + 2] | bytes[i * 4 + 3] << 8))) / 32768.0f;
    }
    return s;
}

