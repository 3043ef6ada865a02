// Footprints in rain and snow: a ring of marks the players' foot strikes leave on the field, fading
// a little every sixteenth mark, drawn as small turned triangles lying on the ground by the
// ground-mark object (type 22 of the match's object table).
#pragma once
#include <cstdint>

struct ObjRecord;

constexpr int OBJTYPE_GROUNDMARKS = 22;
constexpr int GROUNDMARK_RING = 3584;
constexpr uint32_t GROUNDMARK_LAYER = 25;
constexpr uint32_t GROUNDMARK_ENTRY = 102;     // of "holding.dat"
constexpr uint8_t GROUNDMARK_ALPHA = 192;

// The creation record: the picture archive and the texture entry. Without one the object takes
// entry 102 of the match's "holding.dat".
struct GroundMarkArgs {
    uint16_t archive;
    uint8_t entry;
};

void groundmarkcreate(ObjRecord* object, const void* argument);
void groundmarkdestroy(ObjRecord* object);
int32_t groundmarkdraw(ObjRecord* object, void* table);

// The drawing switch (the weather-effects setting).
void setgroundmarks(int32_t on);
// A mark at (x, y) in view units, turned by a 12-bit facing.
void addgroundmark(float x, float y, int32_t facing);
// The layer's draw routine.
void drawgroundmarks(ObjRecord* object);

// The colour (red, green, blue) of a kind 1-4; the kind a surface class gives in rain or snow.
const uint8_t* GROUNDMARK_colour(int32_t kind);
uint8_t GROUNDMARK_kindforsurface(int32_t surfaceclass);
uint8_t GROUNDMARK_turn(int32_t facing);

// The ring, for the tests.
struct GroundMarkRing {
    int32_t write, oldest, count;
    bool drawing, present;
    const uint8_t* kind;
    const uint8_t* alpha;
    const uint8_t* turn;
    const float* position;   // x, y, z per mark
};
GroundMarkRing GROUNDMARK_ring();
// Empties the ring as the object's creation does.
void GROUNDMARK_reset();
