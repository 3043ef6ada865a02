#include "frontend/netselect.h"

// PLACEHOLDER: no team-select screen exchanges its choices yet: nothing is registered for 'tsel'
// and the host has no selection to send.
void registerteamselnet() {}
void sendteamselection() {}

// PLACEHOLDER: no controller-select screen exchanges its assignments yet: nothing is registered for
// 'csel' and there are no assignments to clear.
void opencselchannel() {}
void resetcontrollerselect() {}
