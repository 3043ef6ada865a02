#include "match/hotroutes.h"

// PLACEHOLDER: no hot routes: there is nothing to reset or update, and the mode is never on.

void HOTRTE_reset() {}
void HOTRTE_update() {}
int HOTRTE_busy() { return 0; }
