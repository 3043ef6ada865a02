#include "presentation/pending_h21.h"

uint32_t PRES_flags;
uint8_t TDANIM_nextindex;

// PLACEHOLDER: the hang-time timer of a punt is not shown.
void DISP_showtimer() {}
// PLACEHOLDER: the touchdown dance does not play: TDANIM_getstate stays 0, so the celebration step ends
// on its first tick.
void TDANIM_start(PlayerRec*) {}
// PLACEHOLDER: the touchdown dance has nothing to update.
void TDANIM_update() {}
// PLACEHOLDER: the ball is not moved to the dancer's hand joint.
void TDANIM_ballinhand(ObjRecord*) {}
// PLACEHOLDER: the isolated camera does not turn to the dancer.
void TDANIM_lookat(ObjRecord*) {}
