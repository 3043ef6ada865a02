// The player models as the match reads them: joint positions and the network compare of the model
// data.
#pragma once
#include <cstdint>

struct ObjRecord;

// World position (field units) and orientation of a model joint in the current frame.
void getjointpos(ObjRecord* body, int32_t joint, int32_t position[3], int32_t orientation[3]);
// The same position for a model played on its own (the wrap-up moves' scratch model).
void getjointworldpos(ObjRecord* model, int32_t joint, int32_t position[3]);
// Copies one player model's appearance (team side, uniform kind, skin, texture slots) to another.
void copymodellook(ObjRecord* target, ObjRecord* source);
// The model's tint value (16.16, 0..1.0): the uniform's dirt.
void setmodeltint(ObjRecord* model, int32_t tint);
// Compare routine of a player model's data for the snapshot check: the count of differing fields.
int32_t modelnetcompare(const void* a, const void* b);

// The routines of the player model's object type (7): its data is cleared with a fresh animation
// state at creation; nothing is drawn.
void createmodel(ObjRecord* object, const void* argument);
void freemodel(ObjRecord* object);
int32_t modeldrawhook(ObjRecord* object, void* context);
constexpr uint32_t PLAYERMODEL_DATASIZE = 443;

struct ModelDescription;
// Dresses a player model: side, name, jersey, position, appearance, build and state byte.
void setmodeluniform(ObjRecord* model, const ModelDescription& description);
