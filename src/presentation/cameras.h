// The match cameras as the match engine sees them.
#pragma once
#include <cstdint>

struct ObjRecord;
struct PlayerRec;

// The object a camera follows.
void CAM_settarget(int32_t camera, ObjRecord* object);
// The heading along which the main camera looks (12-bit).
uint16_t CAM_viewheading();
// The main camera's heading (12-bit), as the wind indicator turns against it.
int32_t CAM_mainheading();
// The heading (12-bit) of the camera view the controller's user sees on a view.
int32_t CAM_teamfacing(int32_t view, int32_t controller);
// The isolated camera's shot kind, 0 when there is none.
int32_t ISOCAM_getkind();

// ---------------------------------------------------------------------------------------------
// The camera record the match keeps for its main camera.

struct ViewRec;

struct CameraRec {
    ViewRec* view;
    ObjRecord* target;
    ObjRecord* basetarget;
    uint32_t flags;          // CAMF_*
    int16_t mode;            // -1 after a reset
    int16_t basemode;
    int16_t param;
    int16_t baseparam;
    int16_t viewkind;
    int16_t choice;          // the camera choice code (phase)
    int32_t value;
    int32_t viewpos[3];
    int16_t viewangle[3];
};

constexpr uint32_t CAMF_FROZEN = 0x10;        // held: only the camera runs, the simulation stands
constexpr uint32_t CAMF_FIXED = 0x100;
constexpr uint32_t CAMF_SCRIPTENDED = 0x1000; // a scripted shot reached its end
constexpr int16_t CAMMODE_FLYOVER = 12;       // plays a shot record

void CAM_gamereset();
CameraRec* CAM_alloc(CameraRec* camera);
void CAM_reset(CameraRec* camera);
void CAM_settarget(CameraRec* camera, ObjRecord* object);
void CAM_setmode(CameraRec* camera, int32_t value, int16_t mode, int16_t param);
void CAM_setmodeforphase(CameraRec* camera, int16_t code);
// Places the camera at a shot record's position and angles; false (camera untouched) for a record
// too short for its header or without an end step inside its size.
bool CAM_placeshot(CameraRec* camera, const uint8_t* shot, uint32_t size);
void CAM_setalltype(int32_t kind);
// The random camera offset of a hit shot.
void CAM_setoffset(int32_t offset);
// The pass camera keeps to the user's player.
bool CAM_passcamera();
void CAM_step(CameraRec* camera);
// The per-frame callback of a view that shows a camera.
void CAM_viewcallback(ViewRec* view, void* camera);
// The snapshot compare routine of two camera records: the count of differing fields.
int32_t CAM_netcompare(const void* a, const void* b);
// Mirrors the whole field for a change of direction.
void GAME_flipfield();

// Both cameras follow an object with a view kind; mode 1 also resets the camera mode, mode 2 sets
// camera mode 6.
void CAM_setview(int32_t kind, ObjRecord* object, int32_t mode);

// The isolated camera.
void ISOCAM_stop();
// The isolated camera shows a player with a shot kind.
void ISOCAM_start(PlayerRec* player, int32_t kind);
void ISOCAM_setobject(ObjRecord* object);
ObjRecord* ISOCAM_object();
// The camera record saved while the isolated camera shows, null when none; freed with the
// second call.
CameraRec* ISOCAM_savedcamera();
void ISOCAM_freesaved();
