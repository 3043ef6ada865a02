/*
 * Turns text into 16-bit samples through the one eSpeak NG instance of the process, with a way
 * through the content cache. MKSPEAK_say starts the library, selects the voice and its parameters,
 * and gathers the chunks the callback delivers through a shared pointer, so calls must not
 * overlap. MKSPEAK_cached builds a key from what shapes the sound and gives the cache a function
 * that calls MKSPEAK_say, with samples crossing as bytes.
 */
#include "espeakvoice.h"

#include "contentcache.h"
#include "mkdata.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>

namespace {

constexpr int RATE = 22050;

// Points at the local vector of the MKSPEAK_say call in progress, and is null between calls.
std::vector<int16_t>* collecting;

// The library signals the end of synthesis with a null wav, hence the test; returning 0 lets it go
// on.
int collect(short* wav, int count, espeak_EVENT*) {
    if (wav && collecting && count > 0) collecting->insert(collecting->end(), wav, wav + count);
    return 0;
}

// The library is started once per program and never stopped: its terminate call joins a worker
// thread that can miss its wake-up and wait for ever, and the program's exit frees it anyway.
void start() {
    static bool up;
    if (up) return;
    // The call returns the sample rate, or an error value, so one comparison catches both a failed
    // start and another rate.
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) != RATE) MK_fail("eSpeak NG did not start at 22050 Hz");
    up = true;
}

struct Request {
    std::string_view text, what;
    const MkVoice* voice;
};

std::vector<uint8_t> saybytes(void* context) {
    const Request& r = *static_cast<const Request*>(context);
    const std::vector<int16_t> samples = MKSPEAK_say(r.text, *r.voice, r.what);
    std::vector<uint8_t> out(samples.size() * 2);
    // Low byte first whatever the host's order: -2 is 0xFFFE and is stored as FE FF.
    for (size_t i = 0; i < samples.size(); ++i) {
        out[2 * i] = uint8_t(uint16_t(samples[i]));
        out[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    return out;
}

}  // namespace

std::vector<int16_t> MKSPEAK_say(std::string_view text, const MkVoice& voice, std::string_view what) {
    start();
    espeak_SetSynthCallback(collect);
    if (espeak_SetVoiceByName(voice.name) != EE_OK) MK_fail(std::string("eSpeak NG has no voice ") + voice.name);
    espeak_SetParameter(espeakRATE, voice.speed, 0);
    espeak_SetParameter(espeakPITCH, voice.pitch, 0);
    espeak_SetParameter(espeakRANGE, voice.range, 0);
    const std::string line(text);
    std::vector<int16_t> samples;
    collecting = &samples;
    // The size counts the closing zero, which a string_view need not have; hence the copy into
    // line.
    const espeak_ERROR said =
        espeak_Synth(line.c_str(), line.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr, nullptr);
    // Speech must be finished before the pointer to the local vector is cleared.
    espeak_Synchronize();
    collecting = nullptr;
    if (said != EE_OK) MK_fail("eSpeak NG could not speak " + std::string(what));
    if (samples.empty()) MK_fail("eSpeak NG spoke nothing for " + std::string(what));
    return samples;
}

std::vector<int16_t> MKSPEAK_cached(std::string_view generator, uint32_t version, std::string_view text,
                                    const MkVoice& voice, std::string_view what) {
    MkHash key;
    MKCACHE_begin(key, generator, version);
    // The library's version is part of the key, so another eSpeak NG gets its own entries; what
    // only words errors and stays out.
    MKCACHE_addtext(key, MKSPEAK_version());
    MKCACHE_addtext(key, text);
    MKCACHE_addtext(key, voice.name);
    MKCACHE_addnumber(key, voice.pitch);
    MKCACHE_addnumber(key, voice.speed);
    MKCACHE_addnumber(key, voice.range);
    Request request{text, what, &voice};
    const std::vector<uint8_t> bytes = MKCACHE_make(MKCACHE_key(key), saybytes, &request);
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return out;
}

std::string MKSPEAK_version() {
    const char* version = espeak_Info(nullptr);
    return version ? version : "";
}

std::vector<float> MKSPEAK_signal(const std::vector<int16_t>& samples) {
    std::vector<float> out(samples.size());
    // -32768 becomes exactly -1, while 32767 stays just below 1.
    for (size_t i = 0; i < out.size(); ++i) out[i] = float(samples[i]) / 32768.0f;
    return out;
}
