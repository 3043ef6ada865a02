#include "match/playcallservices.h"

// PLACEHOLDER: no controller bindings to refresh and no pass or kick aiming.

void CTRL_unmarkbindings() {}
void JOY_startpassaim() {}
