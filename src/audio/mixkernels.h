// The mixer's inner loops, in a plain set and an SSE set chosen once for the processor. Both sets
// give the same bits: the SSE loops do the plain loops' operations in the same order, and the audio
// sources are built without floating-point contraction.
#pragma once
#include <cstdint>

// ADPCM decoder state: decodes blocks of 15 bytes into 28 samples each, the history running on.
struct AudAdpcmState {
    const uint8_t* data;  // the next block
    float* out;           // 28 floats per block
    int32_t blocks;
    float h1;             // the last sample
    float h2;             // the one before
};

struct AudKernels {
    // Saturated conversion of n accumulated floats to 16-bit samples.
    void (*convert)(int32_t n, const float* in, int16_t* out);
    // dst[k] += gain × src[k].
    void (*scaledadd)(int32_t n, float gain, const float* src, float* dst);
    // out[k] = sample[k].
    void (*pcm16)(int32_t n, const uint8_t* samples, float* out);
    // Decodes state.blocks blocks, advancing data and out.
    void (*adpcm)(AudAdpcmState* state);
    // Linear interpolation: out[k] = x[i] + (x[i+1] - x[i]) × f / 65536 for the 16.16 position
    // i.f = position + k × step; returns the position after the last output.
    uint64_t (*resample)(int32_t count, const float* in, float* out, uint64_t position, uint32_t step);
};

// Chooses the set: SSE when the processor has it (CPU_detect is run again) and allow is set, else
// plain. Builds the lookup tables on the first call.
void AUD_kernelsetup(bool allow);
const AudKernels& AUD_kernels();
bool AUD_kernelsvector();

// 8-bit samples: signed byte × 256.0, indexed by the byte.
extern float AUD_bytetable[256];
// ADPCM nibbles: sign-extended nibble × 4096 >> shift, for shifts 0..12.
extern float AUD_nibbletable[13][16];

// The ADPCM predictor coefficients.
inline constexpr float AUD_ADPCM_C1[4] = {0.0f, 0.9375f, 1.796875f, 1.53125f};
inline constexpr float AUD_ADPCM_C2[4] = {0.0f, 0.0f, -0.8125f, -0.859375f};

// The one conversion, shared by both sets.
int16_t AUD_tosample(float value);
