// Saturating division: every division in the game that can meet a zero divisor goes through here
// instead of faulting. A zero divisor gives the largest quotient of the dividend's sign (0 for 0/0);
// a quotient that does not fit in 32 bits saturates toward its true sign.
#pragma once
#include <cstdint>

constexpr int32_t DIV_sat(int32_t dividend, int32_t divisor) {
    if (divisor == 0) return dividend > 0 ? INT32_MAX : dividend < 0 ? INT32_MIN : 0;
    if (dividend == INT32_MIN && divisor == -1) return INT32_MAX;
    return dividend / divisor;
}

// A 64-bit dividend over a 32-bit divisor with a 32-bit quotient, as fixed-point code needs it
// (for example (a << 16) / b).
constexpr int32_t DIV_sat64(int64_t dividend, int32_t divisor) {
    if (divisor == 0) return dividend > 0 ? INT32_MAX : dividend < 0 ? INT32_MIN : 0;
    if (dividend == INT64_MIN && divisor == -1) return INT32_MAX;
    int64_t quotient = dividend / divisor;
    if (quotient > INT32_MAX) return INT32_MAX;
    if (quotient < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(quotient);
}
