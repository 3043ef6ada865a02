// Field dressing as the match drives it: goalposts, pylons and sideline figures, the sideline and
// cut-away camera, the line markers, play art and the touchdown animation.
#pragma once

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

void TDANIM_init();
void TDANIM_stop();
