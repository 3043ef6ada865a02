#include "assign/steproutines.h"

// PLACEHOLDER: the pre-snap set and motion steps are not built: each such step ends at once, so the figure
// falls through to the next queued step.

int16_t ASSIGNO_presnapstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_motionstart(PlayerRec*) { return 1; }

#include "assign/offence.h"

// PLACEHOLDER: no pre-snap motion is set up for the called play.
void ASSIGNO_setupmotion(PlayerRec*) {}
