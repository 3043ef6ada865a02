// The match cameras: the camera record, the two camera slots through which game-wide operations reach
// every live camera, the motion integrators, the mode switches, the per-frame view callback, scripted
// still shots, the change of field direction, the control facing and the network agreement check.
// The camera modes live in cameramodes.cpp, the automatic telecast styles in camstyles.cpp and the
// isolated close-up camera in isocam.cpp.
//
// Positions are signed 32-bit field units (1 yard = 1 << 20); angles are 12-bit (4096 a turn): yaw 0
// looks along +y, pitch 1024 is level and larger values look down.
#pragma once
#include <cstdint>

struct ObjRecord;
struct PlayerRec;
struct ViewRec;

constexpr int32_t CAM_YARD = 1 << 20;

// flags
enum : uint16_t {
    CAMF_CHANGED = 0x0001,     // a destination changed (with 0x0020)
    CAMF_NOAIM = 0x0002,       // mode 14 does not turn
    CAMF_TURNING = 0x0004,     // swings round the target at the yaw rate
    CAMF_GLIDING = 0x0008,     // a smooth switch is under way: the mode's step does not run
    CAMF_FROZEN = 0x0010,      // hold: no integration, CAM_step copies nothing
    CAMF_MOVING = 0x0020,      // cleared when all six coordinates have arrived
    CAMF_TRACKX = 0x0040,      // mode 14 tracks along x
    CAMF_TRACKING = 0x0080,    // mode 14 has taken its fixed point
    CAMF_FIXED = 0x0100,       // mode 12's script does not run; mode 14 freezes
    CAMF_PITCHFLOOR = 0x0200,  // mode 14 keeps pitch at least misc3
    CAMF_ORBIT = 0x0400,       // placed on a sphere round destpos
    CAMF_MINSPEED = 0x0800,    // position speed at least 1/64 yard a tick
    CAMF_SCRIPTENDED = 0x1000, // mode 12 reached its end step
};

constexpr int16_t CAMMODE_COUNT = 19;
constexpr int16_t CAMMODE_FLYOVER = 12;   // plays a shot record
constexpr int16_t CAMMODE_ISOLATED = 17;

struct CameraRec {
    int16_t value;            // given to the mode switch; compared by the agreement check
    int16_t mode;             // 0..18; -1 after CAM_reset
    int16_t basemode;         // restored by CAM_setalltype
    int16_t param;            // most modes: a fixed heading
    int16_t baseparam;
    int16_t viewkind;         // situation kind 0..16: the row of the mode's table
    ObjRecord* target;
    ObjRecord* basetarget;
    ViewRec* view;            // may be null
    int32_t distance;         // mode 12: the script's step index
    int32_t viewpos[3];
    int32_t destpos[3];
    int32_t viewvel[3];       // mode 12: tick counter, time base, byte offset of the next step
    int16_t cposvel[3];       // speed-limit shift per axis
    int16_t cposacc[3];       // acceleration shift per axis
    int16_t viewangle[3];     // pitch, roll, yaw
    int16_t destangle[3];
    int16_t anglevel[3];
    int16_t cangvel[3];
    int16_t cangacc[3];
    uint16_t flags;           // CAMF_*
    int16_t choice;           // camera choice code last set by CAM_setmodeforphase
    int32_t MiscLVect1[3];    // mode work point
    int32_t misc0, misc1, misc2, misc3;
    int16_t MiscSVect1[3];    // mode work angles
    int32_t bounds[4];        // x min, x max, y min, y max of the destination
    // Mode 12's shot record (not compared by the agreement check).
    const uint8_t* script;
    uint32_t scriptsize;
};

// User-camera record as the settings keep it (12 bytes, little-endian).
struct UserCamRec {
    int32_t distance;
    int32_t height;
    int16_t pitch;
    int16_t facing;
};
constexpr int USERCAM_OFFSET = 57;     // settings offset of the three records
constexpr int USERCAM_SPEED = 93;      // settings offset of the user camera speed word

// The two slots and module state.
void CAM_gamereset();
CameraRec* CAM_alloc(CameraRec* camera);
void CAM_register(CameraRec* camera);
void CAM_free(CameraRec* camera);
void CAM_reset(CameraRec* camera);
// Slot n's camera, null when empty.
CameraRec* CAM_slot(int32_t n);
bool CAM_fieldflipped();

void CAM_setpos(CameraRec* camera, const int32_t point[3]);
void CAM_setangles(CameraRec* camera, const int16_t angles[3]);
void CAM_settarget(CameraRec* camera, ObjRecord* object);
// The camera of slot n follows an object (target and base target).
void CAM_settarget(int32_t slot, ObjRecord* object);
void CAM_setdest(CameraRec* camera, const int32_t point[3]);
void CAM_setdestangles(CameraRec* camera, const int16_t angles[3]);
bool CAM_ismirrored(const ViewRec* view);
// CAM_ismirrored of the main view.
bool CAM_mainmirrored();
// The lens of a mode, handed to setviewheightfrac.
int32_t CAM_modelens(int32_t mode);

void CAM_setmode(CameraRec* camera, int32_t value, int16_t mode, int16_t param);
void CAM_setmodesmooth(CameraRec* camera, int32_t value, int16_t mode, int16_t param);
void CAM_step(CameraRec* camera);
void CAM_setmodeforphase(CameraRec* camera, int16_t code);
void CAM_setalltype(int32_t kind);
// Both cameras follow an object with a view kind; type 1 also sets mode 0, type 2 mode 6 (3322).
void CAM_setview(int32_t kind, ObjRecord* object, int32_t type);
void CAM_setoverrideview(int16_t level);
int16_t CAM_overrideview();
// Places the camera at a shot record's position and angles; false (camera untouched) for a record
// too short for its header or without an end step inside its size. The caller then sets mode 12.
bool CAM_placeshot(CameraRec* camera, const uint8_t* shot, uint32_t size);
// The kind-7 rotation rate of the main camera: misc2 = offset, misc3 = 0.
void CAM_setoffset(int32_t offset);
// The pass camera keeps to the user's player: the any-player option is on with a remembered receiver.
bool CAM_passcamera();

// Integrators (one axis or angle; 1 on arrival).
int32_t CAM_approach(int32_t* current, int32_t* velocity, int32_t target, int32_t velshift, int32_t accshift);
int32_t CAM_approachangle(int16_t* current, int16_t* velocity, int32_t target, int32_t velshift,
                          int32_t accshift);
void CAM_integrate(CameraRec* camera);
void CAM_turnintegrate(CameraRec* camera);
void CAM_orbitintegrate(CameraRec* camera);
// The per-frame callback of a view that shows a camera.
void CAM_viewcallback(ViewRec* view, void* camera);

// The change of field direction.
void CAM_flipandwait();
int32_t CAM_unflip(int32_t count);
void GAME_flipfield();
// The cameras' part of a field flip: each slotted camera's view mirror bit toggled and its flip op run,
// then the isolated camera's flip.
void CAM_flipcameras();

// The heading along which the main camera looks (12-bit).
uint16_t CAM_viewheading();
// The main camera's heading (12-bit), as the wind indicator turns against it.
int32_t CAM_mainheading();
int32_t CAM_facing(const ViewRec* view, bool local);
// The facing of a controller's stick: from the facing code of its applied record when it has one
// (network play), else from this machine's camera (local) or the peer's choice.
int32_t CAM_teamfacing(int32_t view, int32_t controller);
// The main camera's facing in one byte for the input records of network play: FACINGCODE_GIVEN, the
// camera choice (15: none) in bits 3-6 and what the view kind adds in bits 0-2.
constexpr uint8_t FACINGCODE_GIVEN = 0x80;
uint8_t CAM_facingcode();
// The peer's camera choice record and three user-camera records (38-byte block).
uint8_t* CAM_getsettings1();
uint8_t* CAM_getsettings2();
// The snapshot compare routine of two camera images: the count of differing fields.
int32_t CAM_netcompare(const void* a, const void* b);
// The number of lines the last CAM_netcompare handed to the debug print.
int32_t CAM_netcomparelines();

// ---------------------------------------------------------------------------------------------
// Camera modes (cameramodes.cpp)

using CamModeFn = void (*)(CameraRec* camera);
struct CamModeOpsTable {
    CamModeFn init[CAMMODE_COUNT];
    CamModeFn step[CAMMODE_COUNT];
    CamModeFn flip[CAMMODE_COUNT];
};
extern const CamModeOpsTable CamModeOps;

// One row of a mode's table: distance, height, pitch.
struct CamRow {
    int32_t distance;
    int32_t height;
    int16_t pitch;
};
constexpr int CAM_VIEWKINDS = 17;
// The row of a mode's table for a view kind (mode 8 reads mode 2's); null for modes without a table.
const CamRow* CAM_row(int32_t mode, int32_t kind);

void CAM_setspeeds(CameraRec* camera);
void CAM_setspeedsuser(CameraRec* camera, int32_t s);
int32_t CAM_aimpitch(const CameraRec* camera, const int32_t point[3]);
int32_t CAM_aimyaw(const CameraRec* camera, const int32_t point[3]);
void CAM_aimat(CameraRec* camera, bool round);
bool CAM_breakaway(CameraRec* camera);
int32_t CAM_viewlevel();
void CAM_swingupdate(CameraRec* camera, int32_t max, int32_t rate);
void CAM_swingstart(CameraRec* camera);
// The user-camera record for a view kind, null when none; from the settings or the peer's copy.
bool CAM_usercamrec(int32_t kind, UserCamRec* out);
// Mode 5's hidden body, null when none.
ObjRecord* CAM_helmetbody();
void CAM_resetmodes();

// Buttons that swing the user's camera one way and the other.
constexpr uint32_t CAM_SWINGBUTTONS[2] = {0x00008000u, 0x00004000u};

// ---------------------------------------------------------------------------------------------
// Automatic styles (camstyles.cpp)

int32_t CAM_autostyle(CameraRec* camera);
void CAM_holdstyle();
bool CAM_styleaged();
// Holds the destination inside the mode's bounds (and above the ground); every step does this.
void CAM_clampdest(CameraRec* camera);
// Cuts straight to the destination, clamped first: a shot following the ball beyond an end line
// would otherwise put the camera in the stands.
void CAM_snaptodest(CameraRec* camera);
void CAM_snapangles(CameraRec* camera);
int32_t CAM_distto(const CameraRec* camera, const int32_t point[3]);
void CAM_zoomfordistance(int32_t d, int32_t which);
void CAM_resetstyles();
// The running style's index in the table (0 sideline, 1 ball flight, 2 none, 3 circling, 4 fixed),
// -1 when none.
int32_t CAM_currentstyle();
uint32_t CAM_stylestart();

// ---------------------------------------------------------------------------------------------
// Isolated camera (isocam.cpp)

struct IsoCamRec {
    CameraRec camera;
    uint8_t kind;          // 1..7
    PlayerRec* player;     // kind 5: the celebrating player
};

void ISOCAM_start(PlayerRec* player, int32_t kind);
void ISOCAM_stop();
void ISOCAM_shot(CameraRec* camera);
ObjRecord* ISOCAM_gettarget();
// The isolated camera's shot kind, 0 when there is none.
int32_t ISOCAM_getkind();
void ISOCAM_flip();
void ISOCAM_step(CameraRec* camera);
// The running record, null when none.
IsoCamRec* ISOCAM_record();
