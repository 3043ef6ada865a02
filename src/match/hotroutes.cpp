#include "match/hotroutes.h"

// PLACEHOLDER: no hot routes: there is nothing to reset.

void HOTRTE_reset() {}
