#include "scene/playermodels.h"

#include "engine/animstate.h"
#include "engine/objects.h"

#include <cstring>

// PLACEHOLDER: no skeletons: every joint stands at the body's position with no orientation, and the
// model data compares as equal. No meshes, textures or uniforms: a model is its animation state and
// draws nothing.

void getjointpos(ObjRecord* body, int32_t, int32_t position[3], int32_t orientation[3])
{
    for (int i = 0; i < 3; i++) {
        position[i] = body->pos[i];
        orientation[i] = 0;
    }
}

int32_t modelnetcompare(const void*, const void*) { return 0; }

void createmodel(ObjRecord* object, const void*)
{
    std::memset(object->data, 0, PLAYERMODEL_DATASIZE);
    ANIMST_reset(object);
}

void freemodel(ObjRecord*) {}
int32_t modeldrawhook(ObjRecord*, void*) { return 0; }

// PLACEHOLDER: no uniform textures, name and number texture or body build are made for the model.
void setmodeluniform(ObjRecord*, const ModelDescription&) {}
