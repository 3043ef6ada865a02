#include "assign/steproutines.h"

// PLACEHOLDER: the zone-drop, man and zone coverage steps are not built: each such step ends at once, so
// the figure falls through to the next queued step.

int16_t ASSIGND_dropstart(PlayerRec*) { return 1; }
int16_t ASSIGND_drop(PlayerRec*) { return 1; }
int16_t ASSIGND_droprestart(PlayerRec*) { return 1; }
int16_t ASSIGND_manstart(PlayerRec*) { return 1; }
int16_t ASSIGND_man(PlayerRec*) { return 1; }
int16_t ASSIGND_zonestart(PlayerRec*) { return 1; }
int16_t ASSIGND_deepzone(PlayerRec*) { return 1; }
int16_t ASSIGND_hookstart(PlayerRec*) { return 1; }
int16_t ASSIGND_hookzone(PlayerRec*) { return 1; }
int16_t ASSIGND_flatstart(PlayerRec*) { return 1; }
int16_t ASSIGND_flatzone(PlayerRec*) { return 1; }
int16_t ASSIGND_curlzone(PlayerRec*) { return 1; }
