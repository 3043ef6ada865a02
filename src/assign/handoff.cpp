#include "assign/steproutines.h"

// PLACEHOLDER: the hand-off, pitch and fake steps are not built: each such step ends at once, so the figure
// falls through to the next queued step.

int16_t ASSIGNO_handoffstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_fakestart(PlayerRec*) { return 1; }
