// The scrolling text strip (object type 20 of the front end): a one-line window through which texts
// scroll, asked one after another from a content callback. Each text is rendered once into a 4-bit
// buffer of 832 columns and reaches the screen through three 256-column texture tiles that move
// through the window end to end; a tile that has left the window goes behind the last one.
#pragma once
#include <cstdint>

struct ObjRecord;
struct TexRect;

constexpr int OBJTYPE_STRIP = 20;
constexpr int STRIP_TILES = 3;
constexpr int32_t STRIP_TILECOLUMNS = 256;
constexpr int32_t STRIP_BUFFERCOLUMNS = 832;
constexpr int32_t STRIP_MAXTEXTWIDTH = 576;
constexpr int STRIP_MAXTEXT = 71;
constexpr int32_t STRIP_DEPTH = 600 << 16;   // 600.0 in 16.16

enum : uint8_t { STRIPDIR_UP = 0, STRIPDIR_DOWN = 1, STRIPDIR_LEFT = 2, STRIPDIR_RIGHT = 3 };
enum : uint8_t { STRIP_IDLE = 0, STRIP_START = 1, STRIP_STREAM = 2, STRIP_WAIT = 3, STRIP_FINISH = 4, STRIP_CLOSED = 5 };
enum : uint32_t {
    STRIPF_FULLWIDTH = 0x1,          // declaration: the window is the display's width and the font's height
    STRIPF_NOMORE = 0x40000000,      // the callback gave no further text
    STRIPF_WAITING = 0x80000000,     // rendered text waits to be copied into the tiles
};

// The content callback's record: it sets text (a string or a TextRef); 0 means no more text.
struct StripText {
    const char* text;
    ObjRecord* strip;
};
using StripSource = void (*)(StripText* record);

struct StripDecl {
    uint32_t flags;
    int32_t width, height;
    int16_t textslot;
    int16_t colouroffset;            // the strip's 16 colours start here in the font's palette
    uint8_t startdirection, finishdirection;
    uint8_t period, step;            // ticks per step, pixels per step
    uint32_t wait;                   // ticks to wait once all text has entered
    int16_t layer;
    int32_t x, y;
    uint8_t unused[8];
    StripSource source;
};

struct StripTile {
    TexRect* texture;
    int32_t palette;
    int32_t x, y;                    // on the screen
    int32_t filled;                  // columns holding text
    uint8_t* pixels;                 // 256 columns x height, two pixels a byte
};

struct StripData {
    uint32_t flags;
    int32_t lastx, lasty;            // the object's position last seen
    int32_t width, height;
    uint8_t* buffer;                 // STRIP_BUFFERCOLUMNS x height, two pixels a byte
    int32_t pitch;                   // of the rendered text in the buffer (bytes a row)
    StripTile tiles[STRIP_TILES];
    uint8_t order[STRIP_TILES];      // tiles from the leading one to the last
    uint8_t direction, startdirection, finishdirection;
    uint8_t period, step;
    uint32_t wait, elapsed;
    int16_t textslot, colouroffset;
    uint8_t state;
    int16_t layer;
    char text[STRIP_MAXTEXT + 1];
    int32_t textwidth;               // rounded up to a multiple of 8
    int32_t tocopy;                  // columns of the text not yet in the tiles
    StripSource source;
};

// Fills a declaration with the defaults: directions 2, period 5, step 1, all else 0.
void inittickerrec(StripDecl* decl);

// Type routines.
void STRIP_create(ObjRecord* object, const void* declaration);
void STRIP_destroy(ObjRecord* object);
int32_t STRIP_draw(ObjRecord* object, void* table);
// The per-frame step the draw queues.
void STRIP_step(ObjRecord* object);

uint8_t STRIP_state(ObjRecord* object);
void STRIP_setsource(ObjRecord* object, StripSource source, int restart);
void STRIP_setspeed(ObjRecord* object, uint8_t period, uint8_t step);
void STRIP_restart(ObjRecord* object);
StripData* STRIP_data(ObjRecord* object);
