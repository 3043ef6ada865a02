// Rotation of 3D model instances (4096 a turn).
#pragma once
#include <cstdint>

struct ObjRecord;

void getmodelrotation(const ObjRecord* model, int16_t angles[3]);
void setmodelrotation(ObjRecord* model, const int16_t angles[3]);
