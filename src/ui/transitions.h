// Screen transitions: the slides that move menu objects in and out. Each node moves one coordinate
// (x or y of an object record) toward a target at speed x frameticks units a frame, straight or with a
// bounce. One list exists while a screen is open; it is stepped once a frame while the screen manager
// waits for slides to end.
#pragma once
#include <cstdint>

struct ObjRecord;

constexpr int TRANS_POOLSIZE = 36;
// Phases of the bouncing kinds.
constexpr int16_t TRANS_PHASESTART = -1, TRANS_PHASEFINAL = -2;

enum : uint8_t {
    TRANSKIND_XUP = 0,        // x increases to the target
    TRANSKIND_XDOWN = 1,      // x decreases to the target
    TRANSKIND_YUP = 2,        // y increases to the target
    TRANSKIND_YDOWN = 3,      // y decreases to the target
    TRANSKIND_XUPBOUNCE = 4,  // x increases, falls back by 3 x speed, returns
    TRANSKIND_XDOWNBOUNCE = 5,// x decreases, comes back out by 2 x speed, returns
    TRANSKIND_YUPBOUNCE = 6,  // y increases, falls back by 3 x speed, returns
};

struct TransNode {
    TransNode* prev;
    TransNode* next;
    ObjRecord* object;
    int16_t target;
    int16_t phase;   // TRANS_PHASESTART, the bounce distance, or TRANS_PHASEFINAL
    uint8_t kind;
    uint8_t speed;   // units per tick
};

struct TransList {
    TransNode* first;
    TransNode* pool;  // TRANS_POOLSIZE nodes
    uint8_t used[TRANS_POOLSIZE];
    uint8_t running;
};

struct TransDesc {
    ObjRecord* object;
    int16_t target;
    uint8_t kind;
    uint8_t speed;
};

void TRANS_init();
void TRANS_shutdown();
// The node already moving the object, else a new one at the end of the list. With every node in use
// the object is put on its target at once and null is returned.
TransNode* TRANS_node(const TransDesc* desc);
// Marks the list running when it holds a node (direction: 0 in, 1 out; informative only).
void TRANS_start(int direction);
// Steps every node once and returns the running byte.
uint8_t TRANS_running();
void TRANS_remove(TransNode* node);
// One step of a node; true when it has arrived.
bool TRANS_stepmove(TransNode* node);
void TRANS_stepall();
// The open list, or null.
TransList* TRANS_list();
