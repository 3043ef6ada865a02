// Fixed-point trigonometry and loose distance measures. Angles are 12-bit (4096 a turn, only the low
// 12 bits count); sine, cosine and square roots are 16.16 values. Pure functions, no state to set up.
#pragma once
#include <cstdint>

constexpr int32_t FIX_ONE = 0x10000;        // 1.0 in 16.16
constexpr int32_t FIX_TURN = 4096;          // a full turn in 12-bit angle units

// Quarter-wave sine table: 1025 entries, entry i = min(floor(sin(i * pi / 2048) * 65536), 65535).
constexpr int FIX_SINTABLE_SIZE = 1025;
const uint16_t* FIX_sintable();
// Arctangent table: 4097 entries, entry k = ceil(atan(k / 4096) * 65536 / 2pi), 0..8192 (1/65536 turn).
constexpr int FIX_ATANTABLE_SIZE = 4097;
const int16_t* FIX_atantable();

// Sine and cosine of a 12-bit angle, -65535..65535.
int32_t FIX_sin(int32_t angle);
int32_t FIX_cos(int32_t angle);

// The 12-bit angle of the vector (u, v), measured from +u towards +v. The result lies in 0..4096:
// a vector just below the +u axis gives 4096, so callers mask with 0xFFF.
int32_t FIX_atan2(int32_t u, int32_t v);

// Square root of a 16.16 value as a 16.16 value (rounded to nearest); 0 for x <= 0.
int32_t FIX_sqrt(int32_t x);

// Loose distance test between two positions: the 32-bit sum of the three differences with their sign
// bits cleared (not their absolute values). 0 when the sum, read as signed, is below 0x1CCCCCC
// (1.8 yards), else 0xFF. The third argument is not used.
constexpr int32_t FIX_FAR_LIMIT = 0x1CCCCCC;
int32_t FIX_isfar(const int32_t a[3], const int32_t b[3], int32_t unused);

// The same measure for whole-unit 16-bit triples: each difference widened to 32 bits, sign bit
// cleared, and the 32-bit sum returned. The third argument is not used.
int32_t FIX_distance16(const int16_t a[3], const int16_t b[3], int32_t unused);
