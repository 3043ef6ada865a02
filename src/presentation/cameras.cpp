#include "presentation/cameras.h"

#include <cstring>

#include "presentation/resultcues.h"

// PLACEHOLDER: no cameras: nothing is followed, the view looks along heading 0 and there is no
// isolated shot. No camera modes: a camera keeps the mode and phase it is given, a placed shot's
// script ends at once (so a scripted sequence moves on), and nothing is integrated or drawn; the
// field is mirrored without them.

void CAM_settarget(int32_t, ObjRecord*) {}
uint16_t CAM_viewheading() { return 0; }
int32_t CAM_mainheading() { return 0; }
// PLACEHOLDER: no per-controller views: every user looks up the field, or down it when mirrored.
int32_t CAM_teamfacing(int32_t, int32_t) { return CAM_mainmirrored() ? 2048 : 0; }
int32_t ISOCAM_getkind() { return 0; }

static ObjRecord* isolatedobject;

void CAM_gamereset() {}
CameraRec* CAM_alloc(CameraRec* camera) { return camera; }

void CAM_reset(CameraRec* camera)
{
    camera->view = nullptr;
    camera->flags = 0;
    camera->mode = -1;
}

void CAM_settarget(CameraRec* camera, ObjRecord* object) { camera->target = camera->basetarget = object; }

void CAM_setmode(CameraRec* camera, int32_t value, int16_t mode, int16_t param)
{
    camera->flags &= ~0x0810u;
    camera->value = value;
    camera->mode = mode;
    camera->param = param;
    if (mode == CAMMODE_FLYOVER)
        camera->flags |= CAMF_SCRIPTENDED;
}

void CAM_setmodeforphase(CameraRec* camera, int16_t code)
{
    camera->flags &= ~CAMF_SCRIPTENDED;
    camera->choice = code;
}

static uint32_t shotword(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

bool CAM_placeshot(CameraRec* camera, const uint8_t* shot, uint32_t size)
{
    constexpr uint32_t HEADER = 24, STEP = 4, ENDOP = 7;
    if (!shot || size < HEADER + STEP)
        return false;
    bool ended = false;
    for (uint32_t at = HEADER; at + STEP <= size && !ended; at += STEP)
        ended = shot[at + 1] == ENDOP;
    if (!ended)
        return false;
    for (int axis = 0; axis < 3; axis++) {
        camera->viewpos[axis] = int32_t(shotword(shot + 4 * axis));
        camera->viewangle[axis] = int16_t((shot[16 + 2 * axis] | shot[17 + 2 * axis] << 8) & 0xFFF);
    }
    camera->flags &= ~0x1100u;
    camera->flags |= CAMF_SCRIPTENDED;
    return true;
}

void CAM_setalltype(int32_t) {}
void CAM_setoffset(int32_t) {}
bool CAM_passcamera() { return false; }
void CAM_step(CameraRec*) {}
void CAM_viewcallback(ViewRec*, void*) {}

int32_t CAM_netcompare(const void* a, const void* b)
{
    const CameraRec* x = static_cast<const CameraRec*>(a);
    const CameraRec* y = static_cast<const CameraRec*>(b);
    int32_t count = 0;
    count += x->mode != y->mode;
    count += x->param != y->param;
    count += x->viewkind != y->viewkind;
    count += x->flags != y->flags;
    count += std::memcmp(x->viewpos, y->viewpos, sizeof x->viewpos) != 0;
    count += std::memcmp(x->viewangle, y->viewangle, sizeof x->viewangle) != 0;
    return count;
}

void CAM_setview(int32_t, ObjRecord*, int32_t) {}

void ISOCAM_stop() {}
void ISOCAM_start(PlayerRec*, int32_t) {}
void ISOCAM_setobject(ObjRecord* object) { isolatedobject = object; }
ObjRecord* ISOCAM_object() { return isolatedobject; }
CameraRec* ISOCAM_savedcamera() { return nullptr; }
void ISOCAM_freesaved() {}
