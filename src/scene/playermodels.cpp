#include "scene/playermodels.h"

#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/fixmath.h"
#include "engine/objects.h"
#include "league/putplayer.h"

#include <cstring>

// PLACEHOLDER: no skeletons: the hand (joint -2) stands a yard up and nearly a yard ahead of the
// body along the model's heading, the feet (joints 3 and 8) on the ground either side of it, every
// other joint at the body's position; no orientation; the model data compares as equal. No meshes,
// textures, tints or uniforms: a model is its animation state and draws nothing.
// A thrower's hand is raised: in the throwing actions it stands at a standing player's reach (37
// sixteenths of a yard), where an overhand pass leaves the hand; at carrying height every short
// pass would skim over the line within reach of the pass rushers.

static constexpr int32_t HAND[3] = {0x33333, 0xE6666, 0x100000};   // 0.2, 0.9 and 1 yard
static constexpr int32_t THROWINGHAND = 37 << 16;                 // 2.3125 yards
static constexpr int32_t LEFTFOOT[3] = {-0x26666, 0, 0};            // 0.15 yard
static constexpr int32_t RIGHTFOOT[3] = {0x26666, 0, 0};

void getjointworldpos(ObjRecord* model, int32_t joint, int32_t position[3])
{
    const int32_t* offset = joint == -2 ? HAND : joint == 3 ? LEFTFOOT : joint == 8 ? RIGHTFOOT : nullptr;
    for (int i = 0; i < 3; i++)
        position[i] = model->pos[i];
    if (!offset)
        return;
    uint16_t heading = model->type == 7 && model->data ? ANIMST_of(model)->heading : 0;
    int64_t s = FIX_sin(heading);
    int64_t c = FIX_cos(heading);
    position[0] = int32_t(uint32_t(position[0]) + uint32_t((offset[0] * c + offset[1] * s) >> 16));
    position[1] = int32_t(uint32_t(position[1]) + uint32_t((offset[1] * c - offset[0] * s) >> 16));
    int32_t up = offset[2];
    if (joint == -2 && model->type == 7 && model->data) {
        uint16_t action = ANIMST_of(model)->event;
        if (action == ACT_THROW || action == ACT_THROWMOVING)
            up = THROWINGHAND;
    }
    position[2] = int32_t(uint32_t(position[2]) + uint32_t(up));
}

void getjointpos(ObjRecord* body, int32_t joint, int32_t position[3], int32_t orientation[3])
{
    getjointworldpos(body, joint, position);
    orientation[0] = orientation[1] = orientation[2] = 0;
}

void setmodeltint(ObjRecord*, int32_t) {}

// PLACEHOLDER: models have no appearance yet: there is nothing to copy.
void copymodellook(ObjRecord*, ObjRecord*) {}

int32_t modelnetcompare(const void*, const void*) { return 0; }

void createmodel(ObjRecord* object, const void*)
{
    std::memset(object->data, 0, PLAYERMODEL_DATASIZE);
    ANIMST_reset(object);
}

void freemodel(ObjRecord*) {}
int32_t modeldrawhook(ObjRecord*, void*) { return 0; }

// PLACEHOLDER: no uniform textures, name and number texture or body build are made for the model;
// only the figure's event table is chosen: the officials (dress sides 2 and 3) act from their own.
void setmodeluniform(ObjRecord* object, const ModelDescription& dress) {
    if (object) ANIMST_settable(object, dress.side >= 2 ? ANIMTABLE_OFFICIAL : ANIMTABLE_PLAYER);
}
