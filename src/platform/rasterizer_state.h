// The rasterizer's state, shared by its source files (not for callers: see rasterizer.h).
#pragma once
#include "platform/rasterizer.h"

#include <cstdint>
#include <vector>

constexpr int32_t RAST_MAXEXP = 8;  // levels up to 256 on the longer side

struct RastFacts {
    uint32_t boards, fbmemory, framebuffers, texunits, texmemory, alignment, fogentries, wmin, wmax;
};

struct RastCombine {
    uint32_t function, factor, local, other, invert;
};

struct RastUnit {
    std::vector<uint8_t> memory;
    bool hassource;
    uint32_t start, evenodd;
    RastTexInfo info;
    uint32_t sclamp, tclamp, minfilter, magfilter, mipmode, mipblend;
    float lodbias;
    int32_t detailbias, detailscale;
    float detailmax;
    uint32_t rgbfunction, rgbfactor, alphafunction, alphafactor, rgbinvert, alphainvert;
};

struct RastLayoutEntry {
    bool on;
    uint32_t offset;
};

struct RastState {
    RastFacts facts;
    bool initialised;
    // output
    bool open;
    uint32_t context;
    int32_t width, height;
    uint32_t buffercount;
    std::vector<uint16_t> colour[3];
    std::vector<uint16_t> depth;
    uint32_t order[3];  // buffer indices: [0] front, [1] drawn, [2] the next to draw
    float gamma[3];
    uint32_t coordinatespace;
    // vertices: xy, q, argb, st0, st1
    RastLayoutEntry layout[6];  // xy, q, argb, st0, st1, z
    // combine
    RastCombine colourcombine, alphacombine;
    uint32_t constant;
    // pixel pipeline
    uint32_t chromaon, chromakey;
    uint32_t alphafunction, alpharef;
    uint32_t depthmode, depthfunction, depthmask;
    int32_t depthbias;
    uint32_t fogmode, fogcolour;
    uint8_t fogtable[RAST_FOGENTRIES];
    uint32_t blendsource, blenddest;
    uint32_t dither;
    uint32_t colourmask;
    // textures
    RastUnit units[2];
    uint32_t palette[256];
    bool paletteopaque;  // every palette entry has alpha 255
    uint64_t paletteversion;  // counts the changes of the palette's contents
};

extern RastState rast;

// Size in bytes of one texel of a format; 0 for a format the stand-in does not know.
uint32_t rast_texelbytes(uint32_t format);
// Width and height (log2) of level e of a chain of the given aspect.
void rast_levelsize(int32_t e, int32_t aspect, int32_t* wlog, int32_t* hlog);
// Whether a chain description is one the stand-in can hold.
bool rast_validchain(const RastTexInfo* info);
// Offset of level e from the chain's start, counting only levels of the mask's parities.
uint32_t rast_leveloffset(int32_t largeexp, int32_t e, int32_t aspect, uint32_t format, uint32_t evenodd);
// The level's size rounded up to the alignment.
uint32_t rast_levelbytes(int32_t e, int32_t aspect, uint32_t format);
// A P8 chain of a unit (its bytes start..start + size − 1) decoded through the current palette to
// ARGB words, one word per byte, so that every level sits at its memory offset in words. A copy is
// kept per palette until a download writes into its bytes, the memory goes or room is wanted for
// another, so the texels of a drawn texture are read without the palette. Null when the bytes lie outside the
// memory. keep (may be null) is a copy that must stay: the other unit's, in the same draw.
const uint32_t* rast_decodedp8(uint32_t unit, uint32_t start, uint32_t size, const uint32_t* keep);
// Whether every texel of the levels of a chain (evenodd, info) in its decoded copy words (as
// rast_decodedp8 returned it) has alpha 255; the answer is kept with the copy.
bool rast_decodedopaque(const uint32_t* words, uint32_t evenodd, const RastTexInfo* info);
// Drops every decoded copy (the memories are reallocated or released).
void rast_forgetdecoded();
// The fog weight (0..255) of the fog table at w, as the span loops take it.
int32_t rast_fogweight(float w);
// One draw call of triangles from an array with a stride, as RAST_drawarraycontiguous draws it.
void rast_drawcontiguous(const uint8_t* vertices, uint32_t count, uint32_t stride);
// The reusable runs' hooks (rasterizer_reuse.cpp): a draw of an array (true: held back, not to be
// drawn now), a draw of pointers, a palette change, a call that needs every held draw drawn first,
// a download into a unit's bytes from..to, a clear, and the buffers or memories going.
bool rast_reusedraw(const uint8_t* vertices, uint32_t count, uint32_t stride);
void rast_reusepointers();
void rast_reusepalette();
void rast_reusebarrier();
void rast_reusedownload(uint32_t unit, uint64_t from, uint64_t to);
void rast_reusecleared(bool depth, uint16_t value);
void rast_reuseforget();
// Takes the states for the triangles of one draw call.
void rast_preparedraw();
// For tests: every pixel through the one-pixel loop (on), or the four-pixel path where it applies.
void rast_onepixel(bool on);
// For tests: eight pixels at a time where the processor has AVX2 and the draw allows it (the
// default), or four at a time; both give the same bytes. Returns whether eight are on.
bool rast_wide(bool on);
// For tests: sixteen pixels at a time where the processor has AVX-512 (F, BW, VL, DQ, VBMI), eight
// are on and the draw allows it (the default), or eight at most; both give the same bytes. Returns
// whether sixteen are on.
bool rast_wide16(bool on);
// For tests: the per-triangle shortcuts (a blend that an opaque source leaves out, the texture of a
// triangle that fog covers whole) on (the default) or off; both give the same bytes.
void rast_shortcuts(bool on);
// The rows one thread draws: blocks of 2^RAST_BANDSHIFT rows, block k when k % count == index.
// Every pixel is drawn by one thread, by the same triangles in the same order as by one thread alone.
constexpr int32_t RAST_BANDSHIFT = 4;
struct RastBand {
    int32_t index, count;
};
// The rows a triangle may draw (all of them unless a reusable run's rows are drawn again).
struct RastRows {
    int32_t first, last;
};
extern RastRows rast_rows;
// Draws (the band's rows of) one triangle from three vertex records laid out as rast.layout says.
void rast_triangle(const uint8_t* a, const uint8_t* b, const uint8_t* c, RastBand band = {0, 1});
// Draws count / 3 triangles of the prepared draw, from pointers (null ones skipped) or from one
// array with a stride, on the band threads when the draw is large enough.
void rast_drawtriangles(const void* const* pointers, const uint8_t* base, uint64_t stride, uint64_t count);
// Ends the band threads (the output closes); the next large draw starts them again.
void rast_stopbands();
// For tests: the draw calls drawn on more than one thread so far.
uint64_t rast_banddraws();
