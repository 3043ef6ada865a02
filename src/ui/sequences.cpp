#include "ui/sequences.h"

// PLACEHOLDER: no sprite sequences: bodies keep their animation.

void ANIM_select(ObjRecord*, int32_t) {}
void ANIM_advancelist(ObjList*, int32_t) {}
