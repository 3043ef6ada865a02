#include "match/playcallservices.h"

// PLACEHOLDER: no computer play calling records a call type (every call is type 0), no controller
// bindings to refresh, no pass or kick aiming, and no hot routes are called.

int PCALL_playtype() { return 0; }
void CTRL_unmarkbindings() {}
void JOY_startpassaim() {}
void HOTRTE_applyall() {}
