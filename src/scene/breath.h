// Breath in the cold: a puff is an emitter of up to ten soft particles started at a player's mouth;
// the particles rise, slow, drift with the wind, swell and fade. At most 6 puffs and 32 particles
// live in the whole scene. Every random draw is on stream 2 (cosmetic): breath never touches the
// match.
#pragma once
#include <cstdint>

struct ObjRecord;
struct OrderTable;

constexpr int BREATH_PARTICLES = 32;
constexpr int BREATH_PUFFS = 6;
constexpr int BREATH_SLOTS = 10;
constexpr uint32_t BREATH_ENTRY = 585;       // of the mesh archive
constexpr uint32_t BREATH_LAYER = 21;
constexpr int32_t BREATH_RISE = 2816;

struct BreathParticle {
    int32_t pos[3];
    int16_t vel[3];
    uint8_t size;       // 255: grows no more
    uint8_t alpha;
    uint8_t cell;       // 0..31
    uint8_t damping;    // velocity x damping / 256 a step
    uint8_t fade;       // alpha lost a step
    uint8_t used;
};

struct BreathPuff {
    BreathParticle* particles[BREATH_SLOTS];
    int32_t pos[3];
    int16_t dir[3];
    uint16_t flags;
    uint16_t facing;
    int8_t toemit;
    uint8_t live;
    uint8_t burst, basesize, basealpha, basedamping;
    int32_t visible;
    uint8_t used;
    ObjRecord* owner;    // the figure whose draw queued it
};

struct BreathStart {
    int32_t pos[3];
    int16_t dir[3];
    int16_t facing;
    uint8_t count;
    uint8_t burst, size, alpha, damping;
};

void initbreath(uint16_t archive, uint32_t entry);
void freebreath();
// A new puff, or null while six exist.
BreathPuff* startbreath(const BreathStart* start);
// One step; 0 when the puff is finished.
int32_t stepbreath(BreathPuff* puff, const int32_t position[3], const int16_t direction[3], int32_t facing);
void endbreath(BreathPuff* puff);
// Queues the puff's draw at layer 21 of the table for the owner's figure.
void drawbreath(BreathPuff* puff, OrderTable* table, ObjRecord* owner);

// The density (base alpha) at a temperature; 0: no breath above 38 degrees.
uint8_t BREATH_density(int32_t temperature);
int32_t BREATH_livecount();
int32_t BREATH_puffcount();
bool BREATH_hastexture();
