/*
 * Turns one commentary line into a finished ADPCM clip. MKVOICE_clip hashes what shapes the sound
 * and hands the cache a pointer to the line. On a miss the cache calls make, which gets speech at
 * 22050 Hz from render and speak, then halves the rate, sets the level, fades the ends and
 * encodes.
 */
#include "commentaryvoice.h"

#include "contentcache.h"
#include "espeakvoice.h"
#include "mkdata.h"
#include "soundchunkwriter.h"
#include "soundsynth.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int32_t RATE = 22050, OUTRATE = 11025;

// The line spoken in voice, at 22050 Hz, with eSpeak's silent tail cut to 60 ms.
MkSignal speak(const std::string& text, const MkVoice& v) {
    MkSignal out = MKSPEAK_signal(MKSPEAK_say(text, v, "a commentary line"));
    size_t end = out.size();
    while (end > 0 && std::fabs(out[end - 1]) < 0.003f) --end;
    // The kept tail is 22050 * 6 / 100 = 1323 samples; min stops the resize from lengthening a
    // shorter signal.
    out.resize(std::min(out.size(), end + size_t(RATE) * 6 / 100));
    return out;
}

// The speech of a line at 22050 Hz, in its speaker's voice.
MkSignal render(const MkClipLine& line) {
    switch (line.speaker) {
    case MKSPEAK_PLAY: return speak(line.text, {"en-us", 55, 186, 45});
    case MKSPEAK_COLOUR: return speak(line.text, {"en-gb-x-rp", 32, 168, 30});
    case MKSPEAK_REFEREE: {
        MkSignal s = speak(line.text, {"en-us", 22, 138, 15});
        s = MKSYN_filter(MKSYN_filter(s, MKF_HIGHPASS, 350, 0.7), MKF_LOWPASS, 3200, 0.7);
        // The stadium's public address: a late, quieter repeat.
        MkSignal echo = s;
        MKSYN_mix(s, echo, 0.3, RATE * 9 / 100);
        return s;
    }
    case MKSPEAK_CROWD: {
        static const char* const voices[] = {"en-us", "en", "en-029", "en-gb-scotland"};
        MkSignal mix;
        for (int32_t k = 0; k < 3; ++k) {
            // Entry 10 gives seeds 70, 83 and 96, so voices 2, 3 and 0 with 85, 58 and 71 as their
            // second setting and 210, 223 and 236 as their third. Nothing is random: an entry
            // makes the same shout in each run.
            const int32_t seed = line.entry * 7 + k * 13;
            const MkSignal v = speak(line.text, {voices[(line.entry + k) % 4], 55 + seed % 40, 190 + seed % 50, 70});
            // The spare 1102 samples cover the latest start, 4 * 22050 / 200 = 441.
            if (mix.size() < v.size() + size_t(RATE) / 20) mix.resize(v.size() + size_t(RATE) / 20);
            MKSYN_mix(mix, v, 0.45, (seed % 5) * RATE / 200);
        }
        return mix;
    }
    }
    return {};
}

std::vector<uint8_t> make(void* context) {
    const MkClipLine& line = *static_cast<const MkClipLine*>(context);
    MkSignal s = render(line);
    if (s.empty()) MK_fail("eSpeak NG spoke nothing for entry " + std::to_string(line.entry));
    // Down to 11025 Hz: band-limited, then every second sample.
    s = MKSYN_filter(s, MKF_LOWPASS, 4600, 0.7);
    // Rounding up keeps the last sample of an odd count: 5 samples give 3, from 0, 2 and 4.
    MkSignal half((s.size() + 1) / 2);
    for (size_t i = 0; i < half.size(); ++i) half[i] = s[2 * i];
    // Peaks that leave room for the crowd and the effects under them in the mix.
    MKSYN_normalize(half, line.speaker == MKSPEAK_CROWD ? 0.35 : 0.5);
    MKSYN_fade(half, 0.005, 0.02);
    MkStreamHeader h;
    h.format = MKSCH_ADPCM;
    h.channels = 1;
    h.rate = OUTRATE;
    std::vector<uint8_t> file = MKSCH_part(h, {MKSYN_adpcm(half)}, int32_t(half.size()), OUTRATE / 2);
    if (file.empty()) MK_fail("could not write the commentary clip " + std::to_string(line.entry));
    return file;
}

}  // namespace

std::vector<uint8_t> MKVOICE_clip(const MkClipLine& line) {
    MkHash key;
    // Voice settings, filters and levels are not in the key, so a change to them needs a higher
    // version here.
    MKCACHE_begin(key, "espeak-ng commentary", 2);
    MKCACHE_addtext(key, MKSPEAK_version());
    MKCACHE_addtext(key, line.text);
    MKCACHE_addnumber(key, line.speaker);
    // Only the crowd's sound depends on the entry; the other speakers share one clip for equal
    // text.
    if (line.speaker == MKSPEAK_CROWD) MKCACHE_addnumber(key, line.entry);
    return MKCACHE_make(MKCACHE_key(key), make, const_cast<MkClipLine*>(&line));
}
