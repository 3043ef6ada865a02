// The officials and field markers: records 0-3 of the game state's official block are the four
// officials (3D figures), records 4-7 the chain crew's markers (sprites). They take positions around
// the ball, fetch the dead ball, carry it to the spot and set it down, and walk the measurement; the
// assignment machinery runs their steps (codes 66-75) like the players'.
#pragma once
#include <cstdint>

#include "engine/animids.h"
#include "match/liverules.h"
#include "match/playerrec.h"

struct ObjList;
struct ObjRecord;

constexpr int REF_OFFICIALS = 4;

// Marker animations.
constexpr int32_t MARKERANIM_STAND = 512;
constexpr int32_t MARKERANIM_WALK = 513;

// Official step codes.
enum : uint8_t {
    STEP_OFFICIALSTAND = 66, STEP_FETCH = 67, STEP_SPOT = 68, STEP_FLAGPICKUP = 69, STEP_HITPAUSE = 70,
    STEP_SIGNAL = 71, STEP_MARKER = 72, STEP_ANNOUNCE = 73, STEP_USEROFFICIAL = 74, STEP_RESPOT = 75,
};

// Body flags of the official records.
constexpr uint32_t OFFICIALBODY_FLAGS = 0x235;
constexpr uint32_t BODY_PUTDOWN = 0x40000;        // the action reached its key frame (pick-up, put-down)

// Injury cart state: none.
constexpr uint8_t CART_NONE = 8;
// The chosen octant of an official: none (bit 7 set).
constexpr int8_t OCTANT_NONE = int8_t(0x9C);

// Marker targets (index into the game state's official spots): {x, y} of each at words 0 and 1.
enum : int { MARKER_POLE1 = 0, MARKER_POLE2 = 1, MARKER_DOWN = 2, MARKER_CHAINEND = 3 };

// The officials' own variables, one snapshot region: the measurement spot, the signal state, the
// penalty flag and injury cart objects and the per-official positioning bytes.
struct OfficialsBlock {
    int32_t measurespot[2];     // the adjudication's presentation spot: x clamped to +-23 yards
    int32_t signal;             // signal to show (an animation id); 0 = none
    int32_t signalkey;
    int32_t announcesignal;     // the referee's pending announcement signal
    int32_t measurecount;       // calls of the measurement wait
    ObjRecord* measureobject;
    ObjRecord* flagobject;      // the penalty flag
    ObjRecord* cartobject;      // the injury cart
    PlayerRec* cartplayer;
    uint8_t cartstate;          // 0..7, CART_NONE when there is no cart
    uint8_t cartrequest;
    uint8_t userofficial;       // practice: the user marks the ball (step 74)
    int8_t direction[REF_OFFICIALS];   // choice counter: a direction is chosen at 0 and above 99
    int8_t octant[REF_OFFICIALS];      // chosen octant, OCTANT_NONE = stand
    int16_t stillness;          // ticks the officials have stood still
};
extern OfficialsBlock refblock;

// Creation and placing. The list is where the bodies live; a resumed game keeps the clock words,
// the line to gain, the down and the period.
void REF_createofficials(ObjList* list, bool resuming);
void REF_freeofficials();
void REF_placeofficials();

// Per tick from the player update: every record's assignment, then the officials' animation.
void REF_updateofficials();
void REF_animateofficials();

// Sends the nearest free official for the dead ball.
void REF_officialtoball();
// On: the four officials collide and run slowly; off: they pass through players at full speed.
void REF_officialsolid(bool on);
// 1 while an official holds or is about to handle the ball, or a touchdown celebration runs.
int16_t REF_officialsbusy();
// Every player but `leave` within r yards of the point steps away from it by ax/4, ay/4 yards.
void REF_pushplayers(const int32_t point[2], int32_t ax, int32_t ay, int32_t r, const PlayerRec* leave);
// The ball body's x and y; its y.
void REF_ballpos(int32_t out[2]);
int32_t REF_bally();

// The forward-progress value of a ball carrier.
int32_t REF_carrierprogress(const PlayerRec* carrier);

// The officials' role (0-3): officials 0 and 1 swap while possession has changed in the play.
int REF_role(int official);
// The target box of a role around the ball: x range, then y range (field units).
void REF_rolebox(int role, const int32_t ballxy[2], int32_t box[4]);
// Scores per octant for an official at `self` (x, y) choosing among the players around him.
void REF_avoidance(const PlayerRec* official, int32_t avoid[8]);
void REF_attraction(const int32_t self[2], const int32_t box[4], int32_t attract[8]);

// The stock "no": 0.
int16_t REF_false(PlayerRec* player);
// The officials' step routines.
int16_t REF_standstart(PlayerRec* player);
int16_t REF_stand(PlayerRec* player);
int16_t REF_fetchstart(PlayerRec* player);
int16_t REF_fetch(PlayerRec* player);
int16_t REF_spotstart(PlayerRec* player);
int16_t REF_spot(PlayerRec* player);
int16_t REF_hitpausestart(PlayerRec* player);
int16_t REF_hitpause(PlayerRec* player);
int16_t REF_userofficialstart(PlayerRec* player);
int16_t REF_userofficial(PlayerRec* player);
int16_t REF_respotstart(PlayerRec* player);
int16_t REF_respot(PlayerRec* player);
