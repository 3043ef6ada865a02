#include "assign/steproutines.h"

// PLACEHOLDER: the quarterback's pass play and throw steps are not built: each such step ends at once, so
// the figure falls through to the next queued step.

int16_t ASSIGNO_passplaystart(PlayerRec*) { return 1; }
int16_t ASSIGNO_throwstart(PlayerRec*) { return 1; }
