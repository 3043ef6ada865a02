#include "assign/steproutines.h"

// PLACEHOLDER: the kick returner's step are not built: each such step ends at once, so the figure falls
// through to the next queued step.

int16_t ASSIGNO_returnerstart(PlayerRec*) { return 1; }
