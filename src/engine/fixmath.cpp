/*
 * Turns 12-bit angles into 16.16 sines and cosines, turns vectors back into angles, and gives a
 * square root and cheap distance measures. Sine and cosine share one quarter-wave table, folded by
 * quadrant; the arctangent table covers an eighth of a turn and is unfolded by the signs and by
 * which component is larger. The tables are the only shared state and stay unchanged once built,
 * so calls may come in any order.
 */
#include "engine/fixmath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// Both tables are built from their formulas on first use (a function-local static, so the build is
// thread-safe and runs once) rather than pasted as literals.
struct Tables {
    std::array<uint16_t, FIX_SINTABLE_SIZE> sine;
    std::array<int16_t, FIX_ATANTABLE_SIZE> atan;
};

const Tables& tables() {
    static const Tables built = [] {
        Tables t{};
        for (int i = 0; i < FIX_SINTABLE_SIZE; ++i) {
            double value = std::floor(std::sin(i * std::numbers::pi / 2048.0) * 65536.0);
            // The last entry would come to 65536, which does not fit an unsigned 16-bit word,
            // hence the cap.
            t.sine[i] = static_cast<uint16_t>(std::min(value, 65535.0));
        }
        for (int k = 0; k < FIX_ATANTABLE_SIZE; ++k) {
            double value = std::ceil(std::atan(k / 4096.0) * 65536.0 / (2.0 * std::numbers::pi));
            t.atan[k] = static_cast<int16_t>(value);
        }
        return t;
    }();
    return built;
}

// Quadrant, sine and cosine of the angle within its quadrant.
struct Quarter {
    int quadrant;
    int32_t s;
    int32_t c;
};

// The mask makes negative and multi-turn angles valid: -1 becomes 4095, quadrant 3 with i = 1023,
// so FIX_sin gives -table[1] = -100. The cosine reads the table backwards, and i = 0 needs entry
// 1024.
Quarter quarter(int32_t angle) {
    const uint16_t* table = tables().sine.data();
    uint32_t a = static_cast<uint32_t>(angle) & 0xFFFu;
    uint32_t i = a & 1023u;
    return {static_cast<int>(a >> 10), table[i], table[1024 - i]};
}

// Rounds to the nearest integer with ties to even (the default rounding mode).
int64_t round_even(double value) {
    return static_cast<int64_t>(std::nearbyint(value));
}

}  // namespace

const uint16_t* FIX_sintable() { return tables().sine.data(); }
const int16_t* FIX_atantable() { return tables().atan.data(); }

int32_t FIX_sin(int32_t angle) {
    Quarter q = quarter(angle);
    switch (q.quadrant) {
    case 0: return q.s;
    case 1: return q.c;
    case 2: return -q.s;
    default: return -q.c;
    }
}

int32_t FIX_cos(int32_t angle) {
    Quarter q = quarter(angle);
    switch (q.quadrant) {
    case 0: return q.c;
    case 1: return -q.s;
    case 2: return -q.c;
    default: return q.s;
    }
}

int32_t FIX_atan2(int32_t u, int32_t v) {
    // Answering the axes first also keeps 0 / 0 out of the ratio; the zero vector gives 1024.
    if (u == 0) return v >= 0 ? 1024 : 3072;
    if (v == 0) return u > 0 ? 0 : 2048;
    double au = std::fabs(static_cast<double>(u));
    double av = std::fabs(static_cast<double>(v));
    // Smaller over larger keeps the index within 0..4096. For (1, 1) it is 4096 and d is 8192;
    // octant 4 gives 0x4000 - 8192 = 8192, and 8192 >> 4 = 512.
    double ratio = std::min(au, av) / std::max(au, av);
    int32_t d = tables().atan[static_cast<size_t>(round_even(4096.0 * ratio))];
    int octant = (u < 0 ? 1 : 0) + (v < 0 ? 2 : 0) + (av >= au ? 4 : 0);
    int32_t turn;
    switch (octant) {
    case 0: turn = d; break;
    case 1: turn = 0x8000 - d; break;
    case 2: turn = 0x10000 - d; break;
    case 3: turn = 0x8000 + d; break;
    case 4: turn = 0x4000 - d; break;
    case 5: turn = 0x4000 + d; break;
    case 6: turn = 0xC000 + d; break;
    default: turn = 0xC000 - d; break;
    }
    return turn >> 4;
}

int32_t FIX_sqrt(int32_t x) {
    if (x <= 0) return 0;
    return static_cast<int32_t>(round_even(std::sqrt(x / 65536.0) * 65536.0));
}

namespace {

// Sum of the differences with each sign bit cleared, in wrapping 32-bit arithmetic.
int32_t masked_sum(const int32_t diff[3]) {
    uint32_t sum = 0;
    for (int i = 0; i < 3; ++i) sum += static_cast<uint32_t>(diff[i]) & 0x7FFFFFFFu;
    return static_cast<int32_t>(sum);
}

}  // namespace

int32_t FIX_isfar(const int32_t a[3], const int32_t b[3], int32_t) {
    int32_t diff[3];
    // Subtracting as unsigned lets distant coordinates wrap, where signed overflow would be
    // undefined.
    for (int i = 0; i < 3; ++i)
        diff[i] = static_cast<int32_t>(static_cast<uint32_t>(a[i]) - static_cast<uint32_t>(b[i]));
    return masked_sum(diff) < FIX_FAR_LIMIT ? 0 : 0xFF;
}

int32_t FIX_distance16(const int16_t a[3], const int16_t b[3], int32_t) {
    int32_t diff[3];
    for (int i = 0; i < 3; ++i) diff[i] = static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i]);
    return masked_sum(diff);
}
