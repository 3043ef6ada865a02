// The ball: its record, who holds it, giving and releasing it, its flight (launches, the per-tick
// update in sub-steps, bounces, spin and wobble), the random changes of course when it is tipped,
// popped loose or fumbled; and its ten states with the contact routines of the catch contest.
//
// The record is one snapshot region compared across machines, so it holds no native pointers:
// players are player indices (BALL_NOPLAYER = none) and the body and shadow are object handles.
#pragma once
#include <cstddef>
#include <cstdint>

#include "match/playerrec.h"

struct ObjList;
struct ObjRecord;

// Ball states.
enum : int16_t {
    BALL_DEAD = 0,        // held, or at rest before it is set down
    BALL_ATSPOT = 1,      // set down at the spot, ready for the snap
    BALL_PITCH = 2,
    BALL_FORWARDPASS = 3,
    BALL_KICKOFF = 4,
    BALL_PUNT = 5,
    BALL_LOOSE = 6,
    BALL_FIELDGOAL = 7,
    BALL_NEVERSET = 8,    // no writer sets it
    BALL_SNAP = 9,
    BALL_STATES = 10,
};

constexpr int32_t BALL_NOTARGET = 0x7FFFFFFF;   // launch target x: none
constexpr int16_t BALL_NOPLAYER = -1;

// Spin flags.
constexpr uint16_t BALLSPIN_FOLLOW = 0x1;    // orientation follows the flight
constexpr uint16_t BALLSPIN_TUMBLE = 0x2;    // tumbling after a bounce
constexpr uint16_t BALLSPIN_ROLL = 0x4;
constexpr uint16_t BALLSPIN_LANDED = 0x8;    // landed this step

// The touchback word during a play: the end-zone countdown, and its marks.
constexpr int16_t BALLTB_FIELDED = 45;       // a kick was fielded
constexpr int16_t BALLTB_DEADUNTOUCHED = 60; // a kick went dead untouched
constexpr int16_t BALLTB_ENDED = 1000;       // the countdown ended the play
constexpr int16_t BALLTB_NONE = -1;

// Catch word values.
constexpr int16_t BALLCATCH_AIR = 3;         // caught in the air
constexpr int16_t BALLCATCH_TAKEN = 6;       // possession taken

// The ball spot with its two extra words: the saved game's 16-byte ball-spot block.
struct BallSpot {
    int32_t x;
    int32_t y;               // the line of scrimmage
    int32_t extra[2];
};
constexpr size_t BALLSPOT_BYTES = 16;

struct BallRec {
    int16_t passsound;        // the pass's flight sound runs
    int16_t state;
    int32_t body = -1;        // object handle of the ball body (type 8), -1 none
    int32_t shadow = -1;      // object handle of the shadow (type 11), -1 none
    int16_t rotation[3];      // pitch, heading, roll
    int16_t rest[3];          // the orientation the wobble swings around
    int16_t spin[3];          // added to the three angles every tick
    int16_t upper[3];         // largest pitch and heading while wobbling
    int16_t lower[3];
    uint16_t spinflags;       // BALLSPIN_*; bits above 0x7 keep the kick's spin kind
    int16_t wobble;
    int16_t flighttime;       // ticks left until the launched ball reaches its target, never below 0
    int16_t flightticks;      // ticks since the launch
    int32_t spotx;            // the spot of the play; y is the line of scrimmage
    int32_t spoty;
    int32_t spotextra[2];     // kept with the spot across a resumed game
    int32_t prevspotx;        // the spot before the last result was applied
    int32_t prevspoty;
    int32_t targetx = BALL_NOTARGET;   // launch target
    int32_t targety;
    int32_t prevpos[3];       // the body before this tick's motion
    int32_t releaseline;      // y of the holder when the ball was last released
    int16_t lastholder = BALL_NOPLAYER;   // player index of the last releaser
    int16_t lasttoucher = BALL_NOPLAYER;  // player index of the last tipper
    int16_t throwquality;
    int16_t throwcamera;      // below -1 the pass flight leaves the cameras alone
    int16_t possessionstate;  // the state the ball had when its holder got it
    int16_t securing;         // ticks until a fresh catch is complete; 0 once secured
    int16_t catchword;        // BALLCATCH_*
    int16_t releasestate;     // the state before release
    int16_t touchback;        // during a play: the end-zone countdown; negative = off
    int16_t returner = BALL_NOPLAYER;     // player index of the kick's returner
    int32_t goalplaney;       // y of the goal posts' plane
};
// The spot block's four words lie side by side, as the saved game stores them.
static_assert(offsetof(BallRec, spoty) == offsetof(BallRec, spotx) + 4 &&
              offsetof(BallRec, spotextra) == offsetof(BallRec, spotx) + 8);

extern BallRec ball;
// The player who kicked; cleared at the end of each play.
extern PlayerRec* ballkicker;
// The catch spot kept for the presentation (x, y) and the open flag the commentary reads.
extern int32_t ballcatchspot[2];
extern uint8_t ballreceiveropen;

// ---------------------------------------------------------------------------------------------
// Players by index, the body

// Player index: side x 11 + slot for the players, 22 + slot for the official records.
int16_t BALL_playerindex(const PlayerRec* player);
PlayerRec* BALL_player(int16_t index);
// The ball body and the shadow; null when none.
ObjRecord* BALL_body();
ObjRecord* BALL_shadowobject();

// The spot block in the saved game's layout (little-endian words x, y, extra 0, extra 1).
// Where the ball is: its body's position, or its spot on the ground while it has no body.
void BALL_position(int32_t out[3]);
void BALL_writespot(uint8_t out[BALLSPOT_BYTES]);
void BALL_readspot(const uint8_t in[BALLSPOT_BYTES]);

// ---------------------------------------------------------------------------------------------
// Creation, holding and releasing

void BALL_createbody(ObjList* list, const void* data);
// The whole set-up; on resume the ball spot, its extra words and the goal plane stay.
void BALL_create(ObjList* list, bool resuming);
void BALL_createshadow(ObjList* list, const void* data);
void BALL_free();
// The snapshot compare routine: the count of differing marked fields.
int32_t BALL_compare(const void* a, const void* b);

void BALL_clearholder(PlayerRec* player);
void BALL_givecarrier(PlayerRec* player);
// The ball rests with an official.
void BALL_settee(PlayerRec* official);
// Takes the ball from whoever holds it and puts it in the state.
void BALL_release(int16_t state);
void BALL_setactive(bool on);

// The ball at a player's hand joint (rotation 0), the shadow moved along.
void BALL_inhand(ObjRecord* body);
// BALL_inhand for the carrier or the holding official.
void BALL_tohand();
void BALL_shadow();

// ---------------------------------------------------------------------------------------------
// Flight

// The body's per-tick callback.
void BALL_update(ObjRecord* body);
// Starts a flight toward body + offset with power; kind 1 flat, 2 low kick, 3 high kick.
void BALL_launch(const int32_t offset[2], int32_t power, int32_t kind);
void BALL_launchflat(const int32_t offset[2], int32_t power);

void BALL_orientflight(int16_t rollrate, int16_t wobble);
void BALL_setspin();
void BALL_followflight();
void BALL_rollorient();
void BALL_bounce();

// Random changes of course.
void BALL_deflect(PlayerRec* player);
void BALL_pop(PlayerRec* player);
void BALL_popsoft(PlayerRec* player);
void BALL_fumble();
void BALL_alertnearby();

// The catch difficulty of a forward pass for the player (a larger n makes a catch less likely).
int32_t BALL_catchdifficulty(PlayerRec* player, bool tipped);
// The flight direction (12-bit) and the approximate horizontal speed: larger axis + half the smaller.
int32_t BALL_direction();
int32_t BALL_hspeed();
// The state routine of the present state, run each tick while the ball is live.
void BALL_runstate();

// ---------------------------------------------------------------------------------------------
// States and touches

void BALL_stopdisptimer();
void BALL_pitchflight();
void BALL_passflight();
void BALL_kickland();
void BALL_puntflight();
void BALL_goalflight();

// Contact routines of the collision pass (first body, second body): 1 when the ball was deflected.
uint16_t BALL_touchplayer(ObjRecord* a, ObjRecord* b);
uint16_t BALL_touchofficial(ObjRecord* a, ObjRecord* b);
uint16_t BALL_touchpost(ObjRecord* a, ObjRecord* b);

void BALL_gainpossession(PlayerRec* player);
uint16_t BALL_touchpitch(PlayerRec* player);
uint16_t BALL_touchpass(PlayerRec* player);
uint16_t BALL_touchloose(PlayerRec* player);
uint16_t BALL_touchpunt(PlayerRec* player);
uint16_t BALL_touchkickoff(PlayerRec* player);
uint16_t BALL_touchkickgoal(PlayerRec* player);
void BALL_aftercatch(PlayerRec* player);
// The upright bounce of a kick: back to the previous position, off in a drawn direction.
void BALL_postbounce();
