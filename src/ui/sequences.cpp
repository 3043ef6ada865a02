#include "ui/sequences.h"

// PLACEHOLDER: no sprite sequences: bodies keep their animation.

void ANIM_select(ObjRecord*, int32_t) {}
