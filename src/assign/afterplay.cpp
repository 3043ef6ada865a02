#include "assign/steproutines.h"

// PLACEHOLDER: the touchdown celebration, late-hit watch and clock-play steps are not built: each such step
// ends at once, so the figure falls through to the next queued step.

int16_t ASSIGNO_tdcelebstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_latehitstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_clockplaystart(PlayerRec*) { return 1; }
