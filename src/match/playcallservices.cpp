#include "match/playcallservices.h"

// PLACEHOLDER: no controller bindings to refresh, no pass or kick aiming, and no hot routes are
// called.

void CTRL_unmarkbindings() {}
void JOY_startpassaim() {}
void HOTRTE_applyall() {}
