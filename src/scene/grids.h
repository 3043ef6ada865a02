// Grid objects (object type 12 of the match table): flat textured rectangles of cells lying on the
// field (the end zones, the midfield logo), each cell one tile image, optionally mirrored. The same
// type, told apart by its id, carries the yard-line fade layer (9997) and the turf-wear layer (9999).
//
// A grid's art is three archive entries of 16-bit little-endian words: the cell map (columns, rows,
// then a word per cell: bits 0-9 the tile, bit 14 mirror left to right, bit 15 top to bottom), the
// image (tile count, tile width, tile height, bits per pixel 8 or 16, then the tiles' pixels) and,
// for 8-bit tiles, the palette (256 "a1 r5 g5 b5" colours). Every count and index is checked against
// the entries before use: a bad entry makes an empty grid that draws nothing.
#pragma once
#include <cstdint>

#include "engine/projection.h"

struct ObjRecord;
struct TexRect;

constexpr uint16_t GRID_OBJTYPE = 12;
constexpr uint32_t GRID_FADEID = 9997;
constexpr int16_t GRID_WEARENTRY = 9999;
constexpr uint32_t GRID_WEARID = 9999;

// Descriptor flags.
enum : uint16_t {
    GRID_COPY = 0x1,        // copy the cells and textures of the linked grid
    GRID_FADE = 0x100,      // the yard-line fade layer
    GRID_MIRRORX = 0x4000,  // mirror the columns
    GRID_MIRRORY = 0x8000,  // mirror the rows
    GRID_HALFTURN = 0xC000,
};

// Cell word bits.
enum : uint16_t { CELL_TILEMASK = 0x3FF, CELL_MIRRORX = 0x4000, CELL_MIRRORY = 0x8000 };

// The creation record (one static record reused for every grid).
struct GridDesc {
    uint32_t value;
    int16_t cellwidth, cellheight;   // view units: 76.8 a yard
    int16_t spare[2];
    uint16_t archive;
    int16_t mapentry, imageentry, paletteentry;   // -1: none; map entry 9999 makes the wear layer
    uint16_t flags;
    ObjRecord* linked;
    uint8_t red, green, blue;        // the fade layer's colour
};

struct GridTile {
    uint16_t x, y;                   // on its texture page
    uint16_t width, height;
    uint16_t handle;                 // the page
    TexRect* texture;
};

struct GridCell {
    float u[4], v[4];                // corners 0-3
    uint16_t handle;
};

struct GridMesh {
    uint32_t id;                     // GRID_FADEID, GRID_WEARID, otherwise 0
    ProjPointF* projected;
    float* world;                    // 3 floats a vertex
    GridTile* tiles;
    uint16_t tilecount;
    uint16_t* map;                   // the grid's own copy, mirrored as its flags say
    GridCell* cells;
    int16_t tilewidth, tileheight;
    uint16_t bits, flags;
    uint32_t vcolumns, vrows;        // cells + 1
    uint32_t cellwidth, cellheight;
    uint32_t columns, rows;
    int16_t xorigin, yorigin;
    uint8_t alpha;
    uint8_t colour[3];
    uint32_t layout;                 // the word setgridlayout stored
};

// The type's routines.
void creategrid(ObjRecord* object, const void* desc);
void destroygrid(ObjRecord* object);
int32_t drawgrid(ObjRecord* object, void* table);
// Stores the word and lays the vertices out again from the (possibly moved) origin.
void setgridlayout(ObjRecord* object, uint32_t word);
void setgridalpha(ObjRecord* object, uint8_t alpha);
// The grid data of a grid object, null for anything else.
GridMesh* gridmesh(ObjRecord* object);

// ---- The pieces, for the tests and the fuzz targets ----

// Builds a textured grid (cell size and flags already in the record) from its entries' bytes (no
// palette: 8-bit tiles in the screen's 8-bit format); false, with the grid left empty, for a bad
// entry or a texture that cannot be made.
bool GRID_buildtextured(GridMesh* g, const uint8_t* map, uint32_t mapsize, const uint8_t* image, uint32_t imagesize,
                        const uint8_t* palette, uint32_t palettesize);
// Frees what the grid owns (a copy: its own arrays only) and clears the record.
void GRID_free(GridMesh* g);

// A cell map entry: true when the header fits and the entry holds columns x rows cell words.
bool GRID_checkmap(const uint8_t* data, uint32_t size, uint32_t* columns, uint32_t* rows);
// An image entry: true when the tile count is at least 1, the tiles 1..256 texels a side, the bits
// 8 or 16 and every tile's pixels inside the entry.
bool GRID_checkimage(const uint8_t* data, uint32_t size, uint32_t* tiles, uint32_t* width, uint32_t* height,
                     uint32_t* bits);
// A palette entry holds 256 colours.
bool GRID_checkpalette(const uint8_t* data, uint32_t size);
// Every cell of the map names a tile below the count.
bool GRID_checktiles(const uint16_t* map, uint32_t cells, uint32_t tilecount);
// Mirrors a map of columns x rows as the flags say (GRID_MIRRORX, GRID_MIRRORY).
void GRID_mirrormap(uint16_t* map, uint32_t columns, uint32_t rows, uint16_t flags);
// The cell's texture coordinates from its tile's page rectangle and its cell word's mirror bits.
void GRID_cellcoords(GridCell* cell, const GridTile& tile, uint16_t cellword);

// A projected corner with its texture coordinates.
struct GridPoint {
    ProjPointF p;
    float u, v;
};
struct GridVertex {
    float sx, sy, depth, u, v;
};
// Clips a cell's four corners against the near plane (carrying the texture coordinates) and rejects
// it when it lies off the screen: the vertex count written (3 to 5), or 0 when nothing is to be drawn.
int32_t GRID_clipcell(const GridPoint corners[4], GridVertex out[5]);
// Queues the vertices of a clipped cell: 3 a triangle, 4 a quad, 5 a triangle (0, 1, 2) and a quad
// (2, 3, 4, 0); any other count nothing. Returns the primitives queued.
int32_t GRID_drawclipped(const GridVertex* vertices, int32_t count, uint32_t colour);

// The fade layer: the ball's line index from the camera target's y (16.16 field units), 255 with
// no target; a line is skipped when it lies within 6 points of it; the alpha of a drawn line.
constexpr int32_t FADE_NOTARGET = 255;
int32_t FADE_lineindex(bool hastarget, int32_t targety, bool mirrored);
bool FADE_skipped(int32_t k, int32_t d);
uint8_t FADE_alpha(int32_t k, int32_t d);
// Draws the fade layer of a grid for the current view; the count of line segments queued.
int32_t FADE_draw(const GridMesh* mesh, int32_t k);
