// Field dressing as the match drives it: goalposts, pylons and sideline figures, the sideline and
// cut-away camera, the line markers, play art and the touchdown animation.
#pragma once
#include <cstdint>

#include "presentation/display.h"
#include "presentation/markers.h"
#include "presentation/sideline.h"
#include "presentation/tdanim.h"

struct ObjList;
struct ObjRecord;
struct PlayerRec;

void PLAYART_init();
void PLAYART_hideboth();
// The route overlay of a side's current play: shown (kind 1 once per play, 2 again), hidden, and
// whether it is up.
void PLAYART_show(int32_t kind, int side);
void PLAYART_hide(int side);
bool PLAYART_isshown(int side);



// The presentation flag word; bit 2: a user started the pre-snap motion.
extern uint32_t PRES_flags;
constexpr uint32_t PRESFLAG_MOTION = 0x4;
