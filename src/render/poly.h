// Flat geometry on the field without a texture: type 9, a flat-coloured four-cornered strip (lines,
// bands and markers on the field, or a flat box given in screen points), and type 10, the measuring
// chain: a line of 16 points between two end objects that wobbles toward the straight line.
#pragma once
#include <cstdint>

struct ObjRecord;

// Strip flags.
enum : uint32_t {
    STRIP_HALFALPHA = 0x1,   // alpha 128, layer 21
    STRIP_HALFCOLOUR = 0x2,  // each channel halved
    STRIP_SCREEN = 0x4,      // corners are screen points; a draw command into the bucket, layer 23
    STRIP_OVERFIELD = 0x8,   // layer 22: over the field and its markings (the line markers)
};

struct PolyStripArgs {
    uint32_t hidden;
    int32_t corners[4][3];   // 16.16 field units, or screen points with STRIP_SCREEN
    uint8_t red, green, blue;
    uint32_t flags;
    uint16_t bucket;
};
// The strip's data: the argument's fields with the corners in world units.
using PolyStrip = PolyStripArgs;

constexpr int CHAIN_POINTS = 16;
constexpr uint32_t CHAIN_BLOCKBYTES = 256;
struct ChainLine {
    ObjRecord* ends[2];
    int16_t* jitter;     // 16 points x, y, z in world units
    int16_t* straight;
};

constexpr uint32_t POLYSTRIP_DATASIZE = sizeof(PolyStrip);
constexpr uint32_t CHAINLINE_DATASIZE = sizeof(ChainLine);

// Corners times 4.8 ((value x 0x4CCCC) >> 16 in 64 bits) unless STRIP_SCREEN; the rest copied.
void setpolycorners(ObjRecord* object, const PolyStripArgs* args);
// Type 9: the argument (a PolyStripArgs; none: a hidden strip).
void createpolystrip(ObjRecord* object, const void* argument);
int32_t drawpolystrip(ObjRecord* object, void* context);
// Type 10: the argument is the two end objects (ObjRecord* [2]); without one the chain draws nothing.
void createchainline(ObjRecord* object, const void* argument);
void killchainline(ObjRecord* object);
int32_t drawchainline(ObjRecord* object, void* context);
void drawchaincallback(ObjRecord* object);
