// Speech from eSpeak NG for the data builder's writers: the commentary, the chants, the clips' lines
// and the speech test clip all speak through here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct MkVoice {
    const char* name;      // eSpeak NG voice
    int32_t pitch = 50;    // 0-100
    int32_t speed = 175;   // words a minute
    int32_t range = 50;    // pitch range, 0-100
};

// The samples eSpeak NG makes for text in voice: 16-bit mono at 22050 Hz. what names the line in the
// error when the library fails.
std::vector<int16_t> MKSPEAK_say(std::string_view text, const MkVoice& voice, std::string_view what);
// The same samples through the content cache, under generator's name and version.
std::vector<int16_t> MKSPEAK_cached(std::string_view generator, uint32_t version, std::string_view text,
                                    const MkVoice& voice, std::string_view what);
// Samples as floats in -1..1, the writers' signal.
std::vector<float> MKSPEAK_signal(const std::vector<int16_t>& samples);
// The library's version text, for the cache keys of results that are made from speech.
std::string MKSPEAK_version();
