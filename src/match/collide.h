// Collisions: the volume list, the per-tick sweep that finds overlapping volumes, the contact table
// that hands each pair to the routine of its two volume types, the shared impulse, and the contact
// routines of players with players, officials and goalposts (the ball's belong to the ball, the
// pylon's to the field dressing). Game thread only.
#pragma once
#include <cstdint>

struct ObjRecord;
struct PlayerRec;

// Volume types.
enum : uint16_t {
    VOLUME_PLAYER = 0,
    VOLUME_BALL = 1,
    VOLUME_OFFICIAL = 2,   // an official or field marker
    VOLUME_GOALPOST = 3,
    VOLUME_PYLON = 4,
    VOLUME_TYPES = 5,
};

// A body's collision volume. The array is a snapshot region, so the layout is fixed; the body link is
// a native pointer.
struct CollisionVolume {
    int16_t dx;            // centre offset from the body, sixteenths of a yard
    int16_t dy;
    int16_t zlow;          // bottom relative to the body's z, sixteenths
    int16_t zhigh;         // top
    int16_t radius;        // horizontal radius, sixteenths
    ObjRecord* body;
    uint16_t type;         // VOLUME_*
};

// A shape template: the first five fields of a volume.
struct VolumeShape {
    int16_t dx;
    int16_t dy;
    int16_t zlow;
    int16_t zhigh;
    int16_t radius;
};

// The templates: standing player, lineman, three copies of the low shape, tall.
enum : int { SHAPE_STANDING = 0, SHAPE_LINEMAN = 1, SHAPE_LOW = 2, SHAPE_LOW2 = 3, SHAPE_LOW3 = 4, SHAPE_TALL = 5,
             SHAPE_COUNT = 6 };
extern const VolumeShape collideshapes[SHAPE_COUNT];

constexpr int COLLIDE_MAXVOLUMES = 42;

// A contact routine: (first body, second body); non-zero puts a player or official back where he was
// before the tick's move.
using ContactFn = uint16_t (*)(ObjRecord* first, ObjRecord* second);
// [type of the first volume][type of the second]; null = no reaction.
extern const ContactFn ContactTable[VOLUME_TYPES][VOLUME_TYPES];

// Contacts between the ball carrier and an opponent since the snap (reset at the snap).
extern uint16_t carrierhits;

// The block of 42 volumes (whatever the count), registered with the match's snapshot state.
void COLLIDE_init(int32_t count);
void COLLIDE_free();
// The next volume, of radius 0, linked with the body both ways; the body gets the has-volume flag.
// Null (with a debug message) when all 42 are taken.
CollisionVolume* COLLIDE_attach(ObjRecord* body, uint16_t type);
// Copies the template into an active body's volume.
void COLLIDE_setvolumepos(ObjRecord* body, const VolumeShape* shape);
int32_t COLLIDE_volumecount();

// The pass, once per tick after motion physics.
void COLLIDE_run();

// A projected volume: whole sixteenths.
struct CollisionBox {
    int16_t x;
    int16_t y;
    int16_t zlow;
    int16_t zhigh;
    int16_t radius;
};
bool COLLIDE_overlap(const CollisionBox* a, const CollisionBox* b);

// The shared impulse of a meeting of a and b. v[0..2] receive a's new velocity and v[4..6] b's
// (the caller writes them back); closing receives the closing speed. 0 when a is not moving towards b.
int32_t COLLIDE_impulse(ObjRecord* a, ObjRecord* b, int32_t* closing, int32_t v[8], int32_t massshift,
                        int32_t bounce);
// After the impulse, for a player: half the new horizontal speed in the air during actions 12 and 21;
// no upward speed when hit this tick.
void COLLIDE_airfix(ObjRecord* body, int32_t v[3]);

uint16_t COLLIDE_playerplayer(ObjRecord* a, ObjRecord* b);
uint16_t COLLIDE_playerofficial(ObjRecord* a, ObjRecord* b);
uint16_t COLLIDE_playergoalpost(ObjRecord* a, ObjRecord* b);
bool COLLIDE_cantackle(const PlayerRec* carrier);
// Both hit meters rise by the impact, both scratch meters take it, each becomes the other's attacker.
void COLLIDE_hitmeters(PlayerRec* a, PlayerRec* b, int32_t impact);
// Force-feedback jolts for the users' players of a hard contact.
void COLLIDE_rumble(PlayerRec* a, PlayerRec* b, int32_t impact);
