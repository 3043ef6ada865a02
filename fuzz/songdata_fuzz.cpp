// Arbitrary song data (the input, its length given with it) registered on the builder's instrument
// and percussion banks from "songs.dat", played with a pan, level and bend from its first bytes, and
// run for 400 song ticks, then stopped.
#include "audio/songs.h"
#include "audiofuzz.h"

#include "audio/audioengine.h"
#include "audio/banks.h"
#include "audio/voices.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#ifndef TOLVAR_SONGS
#define TOLVAR_SONGS "songs.dat"
#endif

namespace {

std::vector<uint8_t> entry(const std::vector<uint8_t>& file, uint32_t n) {
    auto le = [&file](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
    };
    if (file.size() < 12 * (size_t(n) + 1)) return {};
    const uint32_t offset = le(12 * size_t(n)), size = le(12 * size_t(n) + 4);
    if (uint64_t(offset) + size > file.size()) return {};
    return std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + size);
}

// The two banks, loaded once: false when the data set is missing.
bool loadbanks(int32_t* bank, int32_t* drums) {
    // The banks stay registered until the engine's stop at exit, so they are never destroyed.
    static auto* instruments = new std::vector<uint8_t>;
    static auto* percussion = new std::vector<uint8_t>;
    static int32_t slots[2] = {-1, -1};
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::ifstream in(TOLVAR_SONGS, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        *instruments = entry(file, 0);
        *percussion = entry(file, 1);
        if (!instruments->empty() && !percussion->empty()) {
            AUD_loadbank(&slots[0], instruments->data(), int32_t(instruments->size()));
            AUD_loadbank(&slots[1], percussion->data(), int32_t(percussion->size()));
        }
    }
    *bank = slots[0];
    *drums = slots[1];
    return slots[0] >= 0 && slots[1] >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FUZZAUDIO_startengine<204800>()) return 0;
    int32_t bank = -1, drums = -1;
    if (!loadbanks(&bank, &drums)) return 0;
    AUD_songinit();
    const std::vector<uint8_t> song(data, data + size);  // exactly the input: reads past it are caught
    const int32_t id = AUD_registersong(bank, size > 4 && (data[4] & 1) ? -1 : drums, song.data(), int32_t(song.size()));
    const int32_t handle = AUD_playsong(id, size > 0 ? data[0] % 128 : -1, size > 1 ? data[1] % 128 : -1, size > 2 ? data[2] % 128 : -1);
    AUD_lock();
    for (int32_t i = 0; i < 400; ++i) AUD_voicetick();
    AUD_unlock();
    AUD_stopsong(handle);
    AUD_songquit();
    AUD_stopall();
    return 0;
}
