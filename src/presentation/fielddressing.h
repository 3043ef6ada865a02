// Field dressing as the match drives it: goalposts, pylons and sideline figures, the sideline and
// cut-away camera, the line markers, play art and the touchdown animation.
#pragma once
#include <cstdint>

#include "presentation/display.h"
#include "presentation/markers.h"
#include "presentation/sideline.h"
#include "presentation/tdanim.h"
#include "presentation/playart.h"

struct ObjList;
struct ObjRecord;
struct PlayerRec;

// The presentation flag word; bit 2: a user started the pre-snap motion.
extern uint32_t PRES_flags;
constexpr uint32_t PRESFLAG_MOTION = 0x4;
