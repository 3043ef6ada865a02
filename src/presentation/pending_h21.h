// Presentation services the kicking, motion and celebration steps call before the presentation
// builds them.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

struct ObjRecord;

// The presentation flag word; bit 2: a user started the pre-snap motion.
extern uint32_t PRES_flags;
constexpr uint32_t PRESFLAG_MOTION = 0x4;
// The touchdown dance's next index (the celebration kind the presentation shows).
extern uint8_t TDANIM_nextindex;

void DISP_showtimer();
void TDANIM_start(PlayerRec* player);
void TDANIM_update();
void TDANIM_ballinhand(ObjRecord* body);
void TDANIM_lookat(ObjRecord* body);
