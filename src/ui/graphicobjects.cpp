#include "ui/graphicobjects.h"

// PLACEHOLDER: no graphic objects or draw-command lists yet: there is no list to copy or change.

bool GOBJ_hasowndrawlist(void*) { return false; }

void GOBJ_owndrawlist(void*) {}

void GOBJ_shiftcommands(void*, int32_t, uint32_t) {}
