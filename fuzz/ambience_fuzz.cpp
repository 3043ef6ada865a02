// Arbitrary bytes opened as a crowd ambience record (the buffer's length given with it), then started,
// sent every event number from -1 to 16 with ticks between, given outside values from its own bytes,
// faded out and in, stopped and closed.
#include "audio/ambience.h"
#include "audiofuzz.h"

#include "audio/audioengine.h"
#include "audio/voices.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void tick(int32_t n) {
    AUD_lock();
    for (int32_t i = 0; i < n; ++i) AUD_voicetick();
    AUD_unlock();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FUZZAUDIO_startengine<204800>()) return 0;
    const std::vector<uint8_t> record(data, data + size);  // exactly the input: reads past it are caught
    if (AMB_open(0, record.data(), static_cast<int32_t>(record.size())) < 0) return 0;
    AMB_start(size > 0 ? data[0] : 127);
    for (int32_t n = -1; n <= 16; ++n) {
        AMB_event(n);
        AMB_setvalue(size > 1 ? data[static_cast<size_t>(n + 1) % size] * 3 - 100 : 0);
        tick(7);
    }
    tick(300);
    AMB_fadeout(size > 2 ? data[2] % 5 : 0);
    tick(5);
    AMB_fadein(size > 3 ? data[3] % 5 - 1 : 1);
    tick(5);
    AMB_stop();
    AMB_close();
    AUD_stopall();
    return 0;
}
