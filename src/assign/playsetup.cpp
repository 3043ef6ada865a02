#include "assign/assign.h"

// PLACEHOLDER: no pace level is read and no team is prepared for a play (no flag bits, no pre-snap
// steps, no draws); the play adjustment panel loads nothing and
// shows no team banner.

static uint8_t pacelevel;

void ASSIGN_setpace(uint8_t level) { pacelevel = level; }
void ASSIGN_prepareteam(int) {}
void PANEL_begingame(uint16_t) {}
void PANEL_endgame() {}
void PANEL_teambanner(int32_t, int32_t) {}
