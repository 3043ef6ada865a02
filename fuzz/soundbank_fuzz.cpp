// Arbitrary bytes loaded as a sample bank (the buffer's length given with it): every definition is
// played at notes 0, 60 and 127 with velocities 1 and 127, voices ticked and a few blocks mixed,
// then the bank is unloaded.
#include "audiofuzz.h"

#include "audio/audioengine.h"
#include "audio/banks.h"
#include "audio/mixer.h"
#include "audio/voices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FUZZAUDIO_startengine<204800>()) return 0;
    std::vector<uint8_t> bank(data, data + size);  // the engine writes cells in place
    int32_t slot = -1;
    if (AUD_loadbank(&slot, bank.data(), static_cast<int32_t>(bank.size())) < 0) return 0;
    const int32_t count = bank.size() >= 8 ? bank[6] | bank[7] << 8 : 0;
    int16_t out[2 * AUD_BLOCKFRAMES];
    int16_t* outputs[1] = {out};
    for (int32_t n = 0; n < count && n < 64; ++n)
        for (int32_t note : {0, 60, 127})
            for (int32_t velocity : {1, 127}) {
                VoiceParams p;
                AUD_initvoiceparams(&p);
                p.note = static_cast<uint8_t>(note);
                p.velocity = static_cast<uint8_t>(velocity);
                p.cutoff = static_cast<uint16_t>(note == 0 ? 3000 : 65535);
                const int32_t handle = AUD_playbanksound(slot, n, &p);
                AUD_voicetick();
                AUD_mix(AUD_BLOCKFRAMES, outputs);
                if (handle >= 0 && velocity == 1) AUD_releasesound(handle);
            }
    for (int32_t i = 0; i < 4; ++i) {
        AUD_voicetick();
        AUD_mix(AUD_BLOCKFRAMES, outputs);
    }
    AUD_stopall();
    AUD_unloadbank(slot);
    return 0;
}
