#include <algorithm>

#include "modes/franchise.h"

// PLACEHOLDER: no head-coach module: a team's starting job security takes the middle of the
// random part (5) instead of drawing it.
int COACH_startsecurity(int rank)
{
    int q = ((rank * 256 + 128) / 5) >> 8;
    return std::clamp(15 + q * 255 / 100 + 5, 2, 229);
}
