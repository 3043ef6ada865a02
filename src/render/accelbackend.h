// The accelerator back end: render states, fog, clears and triangle batches of the render queue
// turned into calls of the 3D accelerator (our software rasterizer), made only through the entry
// table below.
#pragma once
#include "platform/rasterizer.h"
#include "render/renderqueue.h"

#include <cstdint>

struct TexRect;

// One pointer per accelerator call the back end and its texture storage make.
struct GlideEntries {
    void (*init)();
    void (*shutdown)();
    uint32_t (*get)(uint32_t code, uint32_t size, void* out);
    void (*select)(uint32_t board);
    uint32_t (*open)(uint32_t resolution, uint32_t refresh, uint32_t colourformat, uint32_t origin,
                     uint32_t colourbuffers, uint32_t auxbuffers);
    void (*close)(uint32_t context);
    void (*coordinatespace)(uint32_t space);
    void (*vertexlayout)(uint32_t param, uint32_t offset, uint32_t on);
    void (*depthbuffermode)(uint32_t mode);
    void (*gamma)(float red, float green, float blue);
    void (*texcombine)(uint32_t unit, uint32_t rgbfunction, uint32_t rgbfactor, uint32_t alphafunction,
                       uint32_t alphafactor, uint32_t rgbinvert, uint32_t alphainvert);
    void (*colorcombine)(uint32_t function, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert);
    void (*alphacombine)(uint32_t function, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert);
    void (*blendfunction)(uint32_t rgbsource, uint32_t rgbdest, uint32_t alphasource, uint32_t alphadest);
    void (*constantcolor)(uint32_t argb);
    void (*alphatestfunction)(uint32_t compare);
    void (*alphatestreference)(uint32_t value);
    void (*chromakeymode)(uint32_t on);
    void (*chromakeyvalue)(uint32_t argb);
    void (*texfiltermode)(uint32_t unit, uint32_t minfilter, uint32_t magfilter);
    void (*texclampmode)(uint32_t unit, uint32_t sclamp, uint32_t tclamp);
    void (*texlodbias)(uint32_t unit, float bias);
    void (*texmipmapmode)(uint32_t unit, uint32_t mode, uint32_t blend);
    void (*texdetailcontrol)(uint32_t unit, int32_t lodbias, int32_t scale, float max);
    void (*texsource)(uint32_t unit, uint32_t start, uint32_t evenodd, const RastTexInfo* info);
    uint32_t (*texmemrequired)(uint32_t evenodd, const RastTexInfo* info);
    void (*downloadlevelpartial)(uint32_t unit, uint32_t start, int32_t thisexp, int32_t largeexp, int32_t aspect,
                                 uint32_t format, uint32_t evenodd, const void* data, int32_t first, int32_t last);
    void (*downloadtable)(uint32_t type, const uint32_t* entries, uint32_t first, uint32_t last);
    void (*dithermode)(uint32_t mode);
    void (*depthbias)(int32_t level);
    void (*depthmask)(uint32_t on);
    void (*depthfunction)(uint32_t compare);
    void (*colormask)(uint32_t rgb, uint32_t alpha);
    void (*fogmode)(uint32_t mode);
    void (*fogcolor)(uint32_t argb);
    void (*fogtable)(const uint8_t* table);
    float (*fogindextow)(uint32_t i);
    void (*foggenerateexp2)(uint8_t* table, float density);
    void (*clear)(uint32_t argb, uint32_t alpha, uint32_t depth);
    void (*swap)(uint32_t interval);
    void (*drawarray)(uint32_t mode, uint32_t count, const void* const* pointers);
    void (*drawarraycontiguous)(uint32_t mode, uint32_t count, const void* vertices, uint32_t stride);
    void (*setsink)(RastSink sink);
};

// The board facts GLIDE_init found.
struct GlideBoard {
    uint32_t fbmemory;       // MB (bytes when below 1 MB)
    uint32_t framebuffers;
    uint32_t texunits;       // 0..2
    uint32_t texmemory[2];   // MB per unit (bytes when below 1 MB), 0 for a missing unit
    uint32_t texbytes[2];    // the same in bytes
    uint32_t alignment;
    uint32_t fogentries;
    uint32_t depthclear;     // the largest W value
};

// Fills the entry table from the rasterizer; 1, or 0 when the load is made to fail.
int GLIDE_load();
int GLIDE_init();
int GLIDE_shutdown();
int GLIDE_checkmode(int width, int height, int depth);
int GLIDE_openwindow(int width, int height);
int GLIDE_closemode();
void GLIDE_setstate(uint32_t state, uint32_t value);
void GLIDE_fogtable();
void GLIDE_clear(uint32_t colour, uint32_t flags);
void GLIDE_flip();
void GLIDE_drawtriangles(RenderVertex* vertices, uint32_t triangles);
// 40-byte vertices: the 28-byte vertex, then s1 = su·u + ou·w, t1 = sv·v + ov·w and w again.
void GLIDE_expandvertices(const RenderVertex* vertices, uint32_t count, float su, float sv, float ou, float ov,
                          void* out);
void GLIDE_setunits(uint32_t mode);
// Palette entries first.. of RGB triples; entry 0 is sent transparent.
void GLIDE_setpalette(uint32_t first, uint32_t count, const uint8_t* triples);
// Changes whenever the palette is sent or the rasterizer's table may be lost (start, mode change).
uint32_t GLIDE_paletteserial();

// Chroma keying on with the key colour 0xFFRRGGBB, or off; the mode goes through its cache.
void GLIDE_chromakey(bool on, uint32_t value);

// Back-end list entries 2 and 3.
extern const RenderOps glideops;

const GlideBoard* GLIDE_board();
// The entry table (tests wrap its pointers to record the calls).
GlideEntries* GLIDE_entries();
// Tests: the next GLIDE_load fails.
void GLIDE_failload(bool fail);
// Tests: the selected texture handle, the u and v scales and the texture-unit mode.
void GLIDE_texturestate(int32_t* handle, float* uscale, float* vscale, uint32_t* unitmode);

// The field set-up's objects; the extra texture's page is the default texture (state 36 = -1).
struct FieldObjects {
    void* stadium;
    void* surface;
    const TexRect* second;
    const TexRect* extra;
};
void setfieldobjects(const FieldObjects* objects);
const FieldObjects* fieldobjects();
