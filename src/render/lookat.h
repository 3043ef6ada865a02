// Two small display services. The look-at controller turns a figure's head joint toward a point,
// holds it or straightens it, within fixed limits and at a limited rate; each figure keeps a chain of
// look-at records taken from one shared pool. The palette-entry object (type 2) draws nothing: each
// time its draw slot runs it writes a block of 16-bit colours into its picture object's palette.
#pragma once
#include <cstdint>

struct ObjRecord;

enum : uint8_t { LOOKAT_POINT = 0, LOOKAT_AHEAD = 1, LOOKAT_HOLD = 2 };
constexpr int32_t LOOKAT_HEADJOINT = 15;

struct LookAtTarget {
    uint8_t mode;
    int32_t x, y, z;       // 16.16, the units of the figure's joint positions
    uint8_t extra[4];      // copied, not read
};

struct LookAt {
    LookAt* next;
    LookAtTarget target;
    uint8_t started;
    int16_t angles[3];
};

// The pool of n records shared by every figure.
void initlookats(int32_t n);
void killlookats();
int32_t freelookats();
// A record appended to the figure's chain (its head pointer), null when the pool is empty.
LookAt* newlookat(LookAt** chain);
// Unlinks the record from the chain and returns it to the pool; a record not in the chain is left
// alone.
void freelookat(LookAt** chain, LookAt* record);
// Empties the chain without returning its records.
void clearlookats(LookAt** chain);
void setlookattarget(LookAt* record, const LookAtTarget* target);
void setlookatsnap(bool on);
// Runs every record of the chain on the head joint's angles (read and rewritten) for this frame.
void updatelookats(ObjRecord* figure, LookAt* chain, int16_t headangles[3]);
// One rate-limited step from current toward goal over n ticks (12-bit angles).
int32_t turntoward(int32_t goal, int32_t current, int32_t n);

struct PaletteEntryObj {
    ObjRecord* target;        // a picture object
    uint16_t first, count;
    const uint16_t* colours;  // 5-5-5, red in the low bits
};
constexpr uint32_t PALETTEOBJ_DATASIZE = sizeof(PaletteEntryObj);
void createpaletteobject(ObjRecord* object, const void* argument);
int32_t drawpaletteobject(ObjRecord* object, void* context);
// The block written into a palette id (what the draw slot does with its picture's palette).
void writepaletteentries(int32_t paletteid, const PaletteEntryObj* entries);
