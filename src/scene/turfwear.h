// Turf wear: small marks players tear into the field during a play (torn grass, divots, mud, snow
// scuffs), drawn flat on the ground by the grid object with id 9999. Which kind of mark a point gets
// depends on where it lies and on the surface's area table; the kind and the mark's cell and turn
// are drawn from stream 0, in the fixed-step match, so every machine and every run makes the same
// marks whether or not anything is drawn.
#pragma once
#include <cstdint>

// An area of the field (sixteenths of a yard). A half-length of 0 makes it round with the
// half-width as its radius.
struct WearArea {
    int16_t x, y;
    uint16_t halfwidth;
    uint16_t halflength;
    uint8_t flags;            // WEARAREA_
    uint8_t count;            // pairs in use
    uint8_t pairs[4][2];      // kind (255 no mark), threshold
};
static_assert(sizeof(WearArea) == 18);

enum : uint8_t { WEARAREA_INSIDE = 0x1, WEARAREA_OUTSIDE = 0x2 };
constexpr uint8_t WEAR_NOKIND = 255;

struct TexRect;
struct WearKind {
    uint32_t entry;           // of "holding.dat"
    uint16_t pagex, pagey;
    uint16_t width, height;
    TexRect* texture;         // null: not loaded (or a bad image)
    int32_t paletteid;        // -1 none
};

struct WearMark {
    int16_t x, y;             // sixteenths of a yard
    uint8_t turn;             // quarter turns 0-3
    uint8_t size;             // half-size in view units
    int16_t u, v;             // the cell in the texture page
    int32_t kind;
    uint32_t time;            // the match tick it was made
    uint8_t depth;
};

constexpr int WEAR_KINDS = 8;
constexpr int WEAR_MARKS = 128;
constexpr int WEAR_MAXMARKS = 127;       // marks made at most
constexpr uint32_t WEAR_FIRSTENTRY = 45;
constexpr uint32_t WEAR_LAYER = 25;
constexpr uint8_t WEAR_ALPHA = 156;
constexpr uint32_t WEAR_COMMANDFLAGS = 0x1002;

// The area tables by surface.
enum WearTable { WEARTABLE_GRASS, WEARTABLE_WET, WEARTABLE_SNOW, WEARTABLE_SNOWTURF, WEARTABLE_TURF };
const WearArea* weartable(WearTable table, int32_t* count);

void setweartable(const WearArea* table, int32_t count);
void initfieldwear();
void freefieldwear();
void resetfieldwear();
// The marks made, kept across a rebuild of the field (a saved replay shown in a running match makes
// the field again twice): restoring puts them back on the field made for the same surface.
struct WearSave {
    int16_t count;
    WearMark marks[WEAR_MARKS];
};
void WEAR_save(WearSave* out);
void WEAR_restore(const WearSave& saved);
// A wear point at 16.16 field units (x, y) of a size (capped at 10).
void addfieldwear(int32_t x, int32_t y, int32_t size);
// The layer's draw routine: every mark into the current view's ordering table.
void drawfieldwear();

// For the tests: the area a point (sixteenths of a yard) falls in, or -1; the kind a draw picks in an
// area (WEAR_NOKIND for none); the marks made and the kinds.
int32_t WEAR_findarea(const WearArea* table, int32_t count, int32_t x, int32_t y);
uint8_t WEAR_pickkind(const WearArea& area, int32_t r);
int32_t WEAR_markcount();
const WearMark* WEAR_marks();
const WearKind* WEAR_kinds();
// A kind image's pixels and palette: true when the header, pixels and palette fit the entry. The
// palette (16 colours for 4 bits, 256 for 8, none for 16) follows the pixels at the next even offset.
bool WEAR_checkimage(const uint8_t* data, uint32_t size, uint32_t* width, uint32_t* height, uint32_t* bits,
                     uint32_t* paletteoffset);
// A kind's texture (and palette) from its image bytes; false for a bad image, which loads nothing.
bool WEAR_loadkindimage(WearKind* kind, const uint8_t* data, uint32_t size);
// Releases the kind's texture and palette (a kind with no entry noted was never loaded).
void WEAR_releasekind(WearKind* kind);
// Tests: the kinds' archive instead of "holding.dat" (ARC_NONE: the match's own again).
void WEAR_setarchive(uint16_t archive);
