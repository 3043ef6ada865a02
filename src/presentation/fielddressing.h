// Field dressing as the match drives it: goalposts, pylons and sideline figures, the sideline and
// cut-away camera, the line markers, play art and the touchdown animation.
#pragma once
#include <cstdint>

#include "presentation/display.h"
#include "presentation/tdanim.h"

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

void PLAYART_init();
void PLAYART_hideboth();
// The route overlay of a side's current play: shown (kind 1 once per play, 2 again), hidden, and
// whether it is up.
void PLAYART_show(int32_t kind, int side);
void PLAYART_hide(int side);
bool PLAYART_isshown(int side);

// The line-of-scrimmage and first-down line markers: shown or hidden; moved to the current lines.
void MARKER_setvisible(bool on);
void MARKER_refresh();


// The presentation flag word; bit 2: a user started the pre-snap motion.
extern uint32_t PRES_flags;
constexpr uint32_t PRESFLAG_MOTION = 0x4;
