// The mixer's software reverb: up to three stages of all-pass delay lines whose feedback passes a
// one-pole low-pass, fed by the voices' sends.
#pragma once
#include <cstdint>

// The 24-byte description: signature (4), line counts of stages 0..2 (3), damping base D (1), then one
// 4-byte record per line: delay in ms (16-bit big-endian, signed), gain g and damping t (signed bytes).
inline constexpr int32_t AUD_REVERBDESC_SIZE = 24;
extern const uint8_t AUD_builtinreverb[AUD_REVERBDESC_SIZE];

// Builds the lines for the output rate from a description (null: the built-in one) and installs the
// mixer's reverb hooks. 0, or -1 when the engine heap cannot hold the lines.
int32_t AUD_reverbsetup(int32_t rate, const uint8_t* description);
// Removes the hooks and frees the lines.
void AUD_reverbfree();
// Test view: the number of lines and the length of line i.
int32_t AUD_reverblines();
int32_t AUD_reverblinelength(int32_t i);
// Blocks since the last send (the reverb is idle from 2000 on).
int32_t AUD_reverbidle();
