#include "assign/steproutines.h"

// PLACEHOLDER: the ball carrier's run and moves (spin, hurdle, power move, goal-line dive, straight arm,
// juke, burst, plant-and-cut, fall) are not built: each such step ends at once, so the figure falls through
// to the next queued step.

int16_t ASSIGNO_carrierrunstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_spinstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_hurdlestart(PlayerRec*) { return 1; }
int16_t ASSIGNO_powerstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_goallinestart(PlayerRec*) { return 1; }
int16_t ASSIGNO_straightarmstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_jukestart(PlayerRec*) { return 1; }
int16_t ASSIGNO_burststart(PlayerRec*) { return 1; }
int16_t ASSIGNO_plantcutstart(PlayerRec*) { return 1; }
int16_t ASSIGNO_fallstart(PlayerRec*) { return 1; }
