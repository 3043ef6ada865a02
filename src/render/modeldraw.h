// Drawing one model instance into the render queue: its transform, projection, face light levels,
// near-plane clipping at eye depth 10, textured or flat triangles with per-face colour and alpha, the
// stadium's sponsor decals in a second pass and the instance's ground shadow in a third. Also the flat
// shadow drawer of the player figures.
#pragma once
#include <cstdint>

struct ObjRecord;
struct ModelInstance;

constexpr float MODEL_NEAR = 10.0f;
constexpr float MODEL_SHADOWQ = 1.0f / 16378.0f;
constexpr float FIELDTOWORLD = 4.8f;

// The draw callback drawmodelobject queues (its argument is the model object).
void drawmodelcallback(ObjRecord* object);
// Pieces of the callback, on the current view and the fixed-point stacks it set up.
void buildmodeltransform(ModelInstance* mi, float x, float y, float z);
int projectmodel(ModelInstance* mi);
// Light level per face from its unit normal (three floats, unaligned bytes) and the lighting matrix.
void lightmodelfaces(const uint8_t* normals, uint8_t* levels, uint32_t count);
void drawmodeltriangles(ModelInstance* mi, int shadowpass, int decalpass);
void flattenmodelshadow(ModelInstance* mi);
int projectmodelshadow(ModelInstance* mi);

// The face light rule: n the vertical component of the rotated unit normal.
uint8_t facelightlevel(float n);

// A figure's flat shadow: triples of vertex indices into projected vertices (x, y, 1/z each).
struct FlatShadowMesh {
    const uint16_t* triples;
    uint32_t count;      // triangles
    uint32_t vertices;   // projected vertices available
};
// The depth (16.16) every figure shadow triangle is drawn at; the match scene sets it.
extern int32_t flatshadowdepth;
// Sets bit 0 of the caller's flags word while it draws (the old value is put back).
void drawmodelflat(uint32_t* flags, const FlatShadowMesh& mesh, const float* projected);
