#include "audio/reverb.h"

#include "audio/audioheap.h"
#include "audio/mixer.h"
#include "audio/mixkernels.h"
#include "audio/voicenodes.h"

#include <algorithm>
#include <cstring>

// 4 lines in stage 0: (100 ms, 64, 0), (70 ms, 64, 95), (49 ms, 76, 0), (34 ms, 76, 95); D = 250.
const uint8_t AUD_builtinreverb[AUD_REVERBDESC_SIZE] = {
    0x46, 0x58, 0, 0, 4, 0, 0, 250, 0, 100, 64, 0, 0, 70, 64, 95, 0, 49, 76, 0, 0, 34, 76, 95,
};

static constexpr int32_t MAXLINES = 4;  // the records 24 bytes hold
static constexpr int32_t IDLEBLOCKS = 2000;

struct Line {
    float* buffer;
    int32_t length;
    int32_t countdown;  // reloaded with the length at 0; the read and the write share it
    float gain;
    float a, b;         // damping: state = state × a + w × b
    float state;
};

struct Reverb {
    Line lines[MAXLINES];
    int32_t linecount;
    int32_t stagelines[3];
    void* block;        // the three 256-float buffers
    float* buffers[3];  // the send buffer, then stage 1's and stage 2's
    int32_t idle;
};

static Reverb reverb;

static bool isprime(int32_t n) {
    if (n < 2) return false;
    for (int32_t d = 2; d * d <= n; ++d)
        if (n % d == 0) return false;
    return true;
}

static void reset() {
    reverb.idle = IDLEBLOCKS;
    if (reverb.buffers[0]) std::memset(reverb.buffers[0], 0, sizeof(float) * AUD_BLOCKFRAMES);
}

static void send(int32_t offset, int32_t n, float gain, const float* samples) {
    if (gain == 0.0f) return;
    AUD_kernels().scaledadd(n, gain, samples, reverb.buffers[0] + offset);
    reverb.idle = 0;
}

// One sample through one line: an all-pass whose feedback passes a one-pole low-pass. The circular
// buffer runs backward.
static inline float runline(Line& line, float x) {
    if (line.countdown == 0) line.countdown = line.length;
    --line.countdown;
    const float y = -line.gain * x + line.buffer[line.countdown];
    const float w = x + line.gain * y;
    line.state = line.state * line.a + w * line.b;
    line.buffer[line.countdown] = line.state;
    return y;
}

static void process(int32_t m, float* const* acc, int32_t channels) {
    if (reverb.idle < IDLEBLOCKS) ++reverb.idle;
    if (reverb.idle >= IDLEBLOCKS) return;
    float* const* buf = reverb.buffers;
    // Stage 0 runs in place on the send buffer; stages 1 and 2 read it and write their own buffers.
    // Each sample passes all lines of a stage in turn, which keeps the lines' feedback chains
    // independent of one another within the loop.
    Line* line = reverb.lines;
    for (int32_t stage = 0; stage < 3; ++stage) {
        const int32_t count = reverb.stagelines[stage];
        if (count == 0) continue;
        float* target = buf[stage];
        for (int32_t k = 0; k < m; ++k) {
            float x = buf[0][k];
            for (int32_t i = 0; i < count; ++i) x = runline(line[i], x);
            target[k] = x;
        }
        line += count;
    }
    const bool one = reverb.stagelines[1] > 0, two = reverb.stagelines[2] > 0;
    const AudKernels& kernels = AUD_kernels();
    for (int32_t ch = 0; ch < channels; ++ch) {
        // Both stages: even channels stage 1's buffer, odd ones stage 2's; one of them: that one's.
        const float* from = buf[0];
        if (one && two) from = buf[(ch & 1) ? 2 : 1];
        else if (one) from = buf[1];
        else if (two) from = buf[2];
        kernels.scaledadd(m, 1.0f, from, acc[ch]);
    }
    std::memset(buf[0], 0, sizeof(float) * AUD_BLOCKFRAMES);
}

void AUD_reverbfree() {
    AUD_mixsetreverb(nullptr);
    for (int32_t i = 0; i < reverb.linecount; ++i) AUD_free(reverb.lines[i].buffer);
    AUD_free(reverb.block);
    reverb = Reverb{};
}

int32_t AUD_reverbsetup(int32_t rate, const uint8_t* description) {
    AUD_reverbfree();
    const uint8_t* d = description ? description : AUD_builtinreverb;
    // Line counts past the 4 records the description holds are cut.
    int32_t left = MAXLINES;
    for (int32_t stage = 0; stage < 3; ++stage) {
        reverb.stagelines[stage] = std::min<int32_t>(d[4 + stage], left);
        left -= reverb.stagelines[stage];
    }
    const float base = static_cast<float>(d[7] + 100) / 350.0f;
    reverb.block = AUD_alloc(3 * AUD_BLOCKFRAMES * 4 + 16);
    bool ok = reverb.block != nullptr;
    if (ok) {
        float* aligned = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(reverb.block) + 15) & ~uintptr_t{15});
        for (int32_t i = 0; i < 3; ++i) reverb.buffers[i] = aligned + i * AUD_BLOCKFRAMES;
        std::memset(aligned, 0, sizeof(float) * 3 * AUD_BLOCKFRAMES);
    }
    const int32_t lines = MAXLINES - left;
    for (int32_t i = 0; ok && i < lines; ++i) {
        const uint8_t* record = d + 8 + 4 * i;
        int32_t ms = static_cast<int16_t>((record[0] << 8) | record[1]);
        if (ms <= 0) ms = 1;  // a delay of 0 ms or less counts as 1 ms
        int32_t length = static_cast<int32_t>(static_cast<int64_t>(rate) * ms / 1000);
        while (!isprime(length)) ++length;
        Line& line = reverb.lines[i];
        line.buffer = static_cast<float*>(AUD_alloc(length * 4));
        if (!line.buffer) {
            ok = false;
            break;
        }
        reverb.linecount = i + 1;
        std::memset(line.buffer, 0, sizeof(float) * static_cast<size_t>(length));
        line.length = length;
        line.countdown = 0;
        line.gain = static_cast<float>(static_cast<int8_t>(record[2])) / 127.0f;
        const float t = static_cast<float>(static_cast<int8_t>(record[3])) / 127.0f;
        line.a = t * base;
        line.b = (1.0f - t) * base;
    }
    if (!ok) {
        AUD_reverbfree();
        return -1;
    }
    static const AudReverbHooks hooks = {reset, send, process};
    AUD_mixsetreverb(&hooks);
    return 0;
}

int32_t AUD_reverblines() { return reverb.linecount; }
int32_t AUD_reverblinelength(int32_t i) { return i >= 0 && i < reverb.linecount ? reverb.lines[i].length : 0; }
int32_t AUD_reverbidle() { return reverb.idle; }
