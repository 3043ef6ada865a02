#include "render/pictures.h"

// PLACEHOLDER: no picture objects (their type routines, textures and change word) yet; nothing is
// marked.
void setobjectdirty(ObjRecord*) {}
