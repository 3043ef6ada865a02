// Field dressing as the match drives it: goalposts, pylons and sideline figures, the sideline and
// cut-away camera, the line markers, play art and the touchdown animation.
#pragma once
#include <cstdint>

struct ObjList;
struct ObjRecord;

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

// The line-of-scrimmage and first-down line markers: shown or hidden; moved to the current lines.
void MARKER_setvisible(bool on);
void MARKER_refresh();
void TDANIM_init();
// The touchdown animation's state; 0 while none runs.
int32_t TDANIM_getstate();
void TDANIM_stop();
