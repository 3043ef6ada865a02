// The match cameras as the match engine sees them.
#pragma once
#include <cstdint>

struct ObjRecord;

// The object a camera follows.
void CAM_settarget(int32_t camera, ObjRecord* object);
// The heading along which the main camera looks (12-bit).
uint16_t CAM_viewheading();
// The isolated camera's shot kind, 0 when there is none.
int32_t ISOCAM_getkind();
