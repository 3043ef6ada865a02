#include "presentation/cameras.h"

// PLACEHOLDER: no cameras: nothing is followed, the view looks along heading 0 and there is no
// isolated shot.

void CAM_settarget(int32_t, ObjRecord*) {}
uint16_t CAM_viewheading() { return 0; }
int32_t ISOCAM_getkind() { return 0; }
