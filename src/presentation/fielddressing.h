// Field dressing as the match drives it: goalposts, pylons and sideline figures, the sideline and
// cut-away camera, the line markers, play art and the touchdown animation.
#pragma once
#include <cstdint>

#include "presentation/display.h"
#include "presentation/playart.h"

struct ObjList;
struct ObjRecord;
struct PlayerRec;

void SIDE_create();
void SIDE_createfigures(ObjList* list);
void SIDE_hideall();
// Activates again the sideline objects a cut-away hid.
void SIDE_showhidden();
void SIDE_startcamera(ObjRecord* object, int mode);
void SIDE_endcamera();
bool SIDE_iscamera();
void SIDE_clearcamera();
void SIDE_sidelinebounce();

void MARKER_create();
void MARKER_free();
void MARKER_update();

// The line-of-scrimmage and first-down line markers: shown or hidden; moved to the current lines.
void MARKER_setvisible(bool on);
void MARKER_refresh();
void TDANIM_init();
// The touchdown animation's state; 0 while none runs.
int32_t TDANIM_getstate();
void TDANIM_stop();


// The presentation flag word; bit 2: a user started the pre-snap motion.
extern uint32_t PRES_flags;
constexpr uint32_t PRESFLAG_MOTION = 0x4;
// The touchdown dance's next index (the celebration kind the presentation shows).
extern uint8_t TDANIM_nextindex;

void TDANIM_start(PlayerRec* player);
void TDANIM_update();
void TDANIM_ballinhand(ObjRecord* body);
void TDANIM_lookat(ObjRecord* body);
