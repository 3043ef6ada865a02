#include "presentation/fielddressing.h"

// PLACEHOLDER: no field dressing: no goalposts, pylons, sideline figures, line markers, play art or
// touchdown animation are made, and the sideline camera is only a flag.

static bool sidelinecamera;

void SIDE_create() {}
void SIDE_createfigures(ObjList*) {}
void SIDE_hideall() {}
void SIDE_showhidden() {}
void SIDE_startcamera(ObjRecord*, int) { sidelinecamera = true; }
void SIDE_endcamera() { sidelinecamera = false; }
bool SIDE_iscamera() { return sidelinecamera; }
void SIDE_clearcamera() { sidelinecamera = false; }
void SIDE_sidelinebounce() {}

void MARKER_create() {}
void MARKER_free() {}
void MARKER_update() {}

void PLAYART_init() {}
void PLAYART_hideboth() {}

void MARKER_setvisible(bool) {}
void MARKER_refresh() {}
void TDANIM_init() {}
int32_t TDANIM_getstate() { return 0; }
void TDANIM_stop() {}
