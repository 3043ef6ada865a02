#include "assign/steproutines.h"

// PLACEHOLDER: the route legs, hot route, cut, going for the ball and catch attempt steps are not built:
// each such step ends at once, so the figure falls through to the next queued step.

int16_t ASSIGNO_routestart(PlayerRec*) { return 1; }
int16_t ASSIGNO_hotroutestart(PlayerRec*) { return 1; }
int16_t ASSIGNO_routeblockstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_cutstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_goforballstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_catchstart(PlayerRec*) { return 1; }

#include "assign/offence.h"

// PLACEHOLDER: no route points are worked out from the queued legs: a route has none.
int ASSIGNO_routepoints(PlayerRec*, int32_t[][2], int) { return 0; }
