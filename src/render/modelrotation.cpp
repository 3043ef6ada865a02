#include "render/modelrotation.h"

// PLACEHOLDER: no 3D model instances: models read as unrotated and keep no rotation.

void getmodelrotation(const ObjRecord*, int16_t angles[3]) { angles[0] = angles[1] = angles[2] = 0; }
void setmodelrotation(ObjRecord*, const int16_t*) {}
