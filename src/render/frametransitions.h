// Frame transitions: the picture on screen taken apart over the following frames (wipes, slides,
// a fade) when the screen manager switches screens or the loading screen ends. A transition is a
// display object of type 21 in the caller's object list; only one exists at a time.
#pragma once
#include <cstdint>

#include "engine/archive.h"

struct ObjList;
struct ObjRecord;
struct TexRect;

// The creation record of type 21; the words are unaligned, so it is read byte by byte.
constexpr uint32_t TRANSITIONINIT_BYTES = 10;
struct TransitionInit {
    uint8_t bytes[TRANSITIONINIT_BYTES];  // kind, duration, delay, start time (u16 each), columns, rows, flags
};
TransitionInit maketransitioninit(uint8_t kind, uint16_t duration, uint16_t delay, uint16_t starttime, uint8_t columns,
                                  uint8_t rows, uint8_t flags);

enum : uint8_t { TRANSF_EDGEBAR = 0x1, TRANSF_REVERSE = 0x2, TRANSF_FIRSTDRAW = 0x4 };
enum : uint8_t { TRANS_FADE = 14, TRANS_RANDOM = 15 };
constexpr int32_t TRANS_SLIDEDURATION = 1070;

// One texture of the captured picture inside one tile.
struct TransitionPiece {
    int32_t x[4], y[4];   // top-left, top-right, bottom-right, bottom-left
    int16_t u[4], v[4];
    uint16_t page;
    TransitionPiece* next;
};

struct TransitionTile {
    TransitionPiece* first;
    int32_t x0, y0, x1, y1;
    uint16_t width, height;
    int16_t position;     // the moving edge or the slide offset
};

// The captured picture cut into textures of at most 256 x 256, row by row.
struct TileSet {
    uint16_t width, height;
    uint16_t columns, rows;
    uint16_t count;
    TexRect** textures;
};

struct TransitionState {
    uint8_t kind;
    TileSet* tiles;
    TransitionTile* grid;  // columns x rows, row by row
    int16_t position;      // the whole-screen wipe of kinds 4 and 5, the alpha of kind 14
    int16_t time;
    uint16_t duration;
    uint16_t delay;
    uint8_t columns, rows;
    uint8_t flags;
};

// 1 when started; 0 when one exists already, the start time is not below duration + delay, or a
// network session exists.
int starttransition(int kind, int withtask, uint16_t duration, uint16_t delay, uint16_t starttime, uint8_t columns,
                    uint8_t rows, uint8_t flags, ObjList* list);
void endtransition();
// True once the transition reached its duration or was ended.
bool transitiondone();
// The running flag: set by starttransition, cleared by endtransition.
bool transitionrunning();
// The network layer sits above this one and installs its session test (none: no session).
void settransitionsessiontest(SessionTest test);

// Object type 21.
constexpr uint32_t TRANSITION_DATASIZE = sizeof(TransitionState);
void createtransition(ObjRecord* object, const void* init);
void killtransition(ObjRecord* object);
int32_t drawtransition(ObjRecord* object, void* context);

// The picture on screen as a tile set, or null where the render kind has no readable front buffer.
TileSet* capturescreen();
void freetileset(TileSet* set);
// The grid of columns x rows tiles over the tile set (0 taken as 1); null when memory runs out.
TransitionTile* buildtiles(const TileSet* set, uint32_t columns, uint32_t rows);
void freetiles(TransitionTile* grid, uint32_t count);
// The running transition's state, null when there is none.
const TransitionState* transitionstate();
