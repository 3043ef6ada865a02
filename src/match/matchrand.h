// Tracked draws of stream 0 for the match's play decisions: RAND(n) is a number in 0..n-1 logged
// under the caller's source location. Draw into a local before combining two draws in one
// expression: C++ leaves the order of operands unspecified.
#pragma once
#include <cstdint>

#include "engine/random.h"

inline int32_t MATCH_draw(int32_t n, const char* where)
{
    return static_cast<int32_t>(RAND_range(0, static_cast<uint32_t>(n), where));
}
#define RAND(n) MATCH_draw((n), RAND_HERE)
