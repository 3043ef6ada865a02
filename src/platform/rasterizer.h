// The software rasterizer: our stand-in for a 3D accelerator with two texture units, a 16-bit W
// buffer, a 64-entry fog table and RGB 565 colour buffers. It is called with the accelerator
// library's numbers (named below) and draws deterministically: integer edge functions, IEEE float
// with a fixed order of operations, and (when asked) large draw calls split by rows over threads so
// that each pixel sees the same triangles in the same order, so the same calls give the same frame
// bytes in every build and with any number of threads. Nothing is culled; the origin is the upper
// left and coordinates are window pixels.
#pragma once
#include <cstdint>

// ---- board facts (RAST_get) ----
constexpr uint32_t RAST_FACT_FOGENTRIES = 4;     // 4 bytes
constexpr uint32_t RAST_FACT_FBMEMORY = 12;      // bytes of frame-buffer memory
constexpr uint32_t RAST_FACT_TEXMEMORY = 13;     // bytes of texture memory per unit
constexpr uint32_t RAST_FACT_BOARDS = 15;
constexpr uint32_t RAST_FACT_FRAMEBUFFERS = 17;
constexpr uint32_t RAST_FACT_TEXUNITS = 19;
constexpr uint32_t RAST_FACT_ALIGNMENT = 36;
constexpr uint32_t RAST_FACT_WRANGE = 39;        // 8 bytes: smallest and largest W buffer value

// ---- output ----
constexpr uint32_t RAST_RES_640x480 = 7;
constexpr uint32_t RAST_RES_800x600 = 8;
constexpr uint32_t RAST_RES_1024x768 = 12;
constexpr uint32_t RAST_RES_1600x1200 = 14;
constexpr uint32_t RAST_BUFFER_FRONT = 0;
constexpr uint32_t RAST_BUFFER_BACK = 1;

// ---- vertex layout parameters ----
constexpr uint32_t RAST_PARAM_XY = 0x01;    // two floats
constexpr uint32_t RAST_PARAM_Z = 0x02;     // one float, 0 near to 1 far (the z buffer's depth)
constexpr uint32_t RAST_PARAM_Q = 0x04;     // one float
constexpr uint32_t RAST_PARAM_ARGB = 0x30;  // one 0xAARRGGBB word
constexpr uint32_t RAST_PARAM_ST0 = 0x40;   // two floats, s·q and t·q of unit 0
constexpr uint32_t RAST_PARAM_ST1 = 0x41;   // the same for unit 1
constexpr uint32_t RAST_TRIANGLES = 6;      // the only primitive mode drawn

// ---- combine units ----
constexpr uint32_t RAST_FUNC_ZERO = 0;
constexpr uint32_t RAST_FUNC_LOCAL = 1;
constexpr uint32_t RAST_FUNC_SCALE_OTHER = 3;
constexpr uint32_t RAST_FUNC_SCALE_OTHER_ADD_LOCAL = 4;
constexpr uint32_t RAST_FUNC_BLEND_OTHER_LOCAL = 7;  // (other − local) × factor + local
constexpr uint32_t RAST_FACTOR_ZERO = 0;
constexpr uint32_t RAST_FACTOR_LOCAL = 1;
constexpr uint32_t RAST_FACTOR_DETAIL = 4;
constexpr uint32_t RAST_FACTOR_LODFRACTION = 5;
constexpr uint32_t RAST_FACTOR_ONE = 8;             // 8 + n: one minus factor n
constexpr uint32_t RAST_LOCAL_VERTEX = 0;
constexpr uint32_t RAST_LOCAL_CONSTANT = 1;
constexpr uint32_t RAST_OTHER_VERTEX = 0;
constexpr uint32_t RAST_OTHER_TEXTURE = 1;
constexpr uint32_t RAST_OTHER_CONSTANT = 2;

// ---- pixel pipeline ----
constexpr uint32_t RAST_CMP_NEVER = 0, RAST_CMP_LESS = 1, RAST_CMP_EQUAL = 2, RAST_CMP_LEQUAL = 3,
                   RAST_CMP_GREATER = 4, RAST_CMP_NOTEQUAL = 5, RAST_CMP_GEQUAL = 6, RAST_CMP_ALWAYS = 7;
// The depth buffer holds w (its float's top bits) or z (the vertices' z along the screen, in 65535 steps).
constexpr uint32_t RAST_DEPTH_OFF = 0, RAST_DEPTH_Z = 1, RAST_DEPTH_W = 2;
constexpr uint32_t RAST_FOG_OFF = 0, RAST_FOG_TABLE = 2;
constexpr uint32_t RAST_BLEND_ZERO = 0, RAST_BLEND_SRCALPHA = 1, RAST_BLEND_ONE = 4, RAST_BLEND_ONEMINUSSRCALPHA = 5;
constexpr uint32_t RAST_DITHER_OFF = 0, RAST_DITHER_4X4 = 2;
constexpr uint32_t RAST_FOGENTRIES = 64;

// ---- texture units ----
constexpr uint32_t RAST_FMT_RGB332 = 0, RAST_FMT_P8 = 5, RAST_FMT_RGB565 = 10, RAST_FMT_ARGB1555 = 11,
                   RAST_FMT_ARGB4444 = 12;
constexpr uint32_t RAST_EVEN = 1, RAST_ODD = 2, RAST_BOTH = 3;  // level parity masks
constexpr uint32_t RAST_WRAP = 0, RAST_CLAMP = 1;
constexpr uint32_t RAST_POINT = 0, RAST_BILINEAR = 1;
constexpr uint32_t RAST_MIPMAP_OFF = 0, RAST_MIPMAP_NEAREST = 1;
constexpr uint32_t RAST_TABLE_PALETTE = 2;

// A chain of levels as the texture calls take it: exponents are log2 of a level's longer side
// (8 for 256 .. 0 for 1), aspect is log2(width / height) in −3..3.
struct RastTexInfo {
    int32_t smallexp;
    int32_t largeexp;
    int32_t aspect;
    uint32_t format;
    const void* data;  // not read
};

// ---- start, board, output ----
void RAST_init();       // resets every state; the texture memories follow the board facts
void RAST_shutdown();   // closes the output and frees everything
// Copies the fact's value (4 bytes, or 8 for the W range) to out; returns the bytes written, 0 for
// an unknown code or too small a size.
uint32_t RAST_get(uint32_t code, uint32_t size, void* out);
void RAST_select(uint32_t board);
// Opens the output; returns a non-zero context, or 0 for an unknown resolution, a buffer count
// other than 2 or 3 colour and 1 auxiliary, or buffers that do not fit the frame-buffer memory.
uint32_t RAST_open(uint32_t resolution, uint32_t refresh, uint32_t colourformat, uint32_t origin,
                   uint32_t colourbuffers, uint32_t auxbuffers);
void RAST_close(uint32_t context);
bool RAST_isopen();
uint32_t RAST_width();
uint32_t RAST_height();
void RAST_coordinatespace(uint32_t space);
void RAST_gamma(float red, float green, float blue);
void RAST_getgamma(float rgb[3]);

// ---- vertices and drawing ----
void RAST_vertexlayout(uint32_t param, uint32_t offset, uint32_t on);
// Mode 6 only: count / 3 triangles from pointers to vertices, or from one array with a stride.
void RAST_drawarray(uint32_t mode, uint32_t count, const void* const* pointers);
void RAST_drawarraycontiguous(uint32_t mode, uint32_t count, const void* vertices, uint32_t stride);

// ---- combine ----
void RAST_colorcombine(uint32_t function, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert);
void RAST_alphacombine(uint32_t function, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert);
void RAST_texcombine(uint32_t unit, uint32_t rgbfunction, uint32_t rgbfactor, uint32_t alphafunction,
                     uint32_t alphafactor, uint32_t rgbinvert, uint32_t alphainvert);
void RAST_constantcolor(uint32_t argb);

// ---- pixel pipeline ----
void RAST_chromakeymode(uint32_t on);
void RAST_chromakeyvalue(uint32_t argb);
void RAST_alphatestfunction(uint32_t compare);
void RAST_alphatestreference(uint32_t value);
void RAST_depthbuffermode(uint32_t mode);
void RAST_depthfunction(uint32_t compare);
void RAST_depthmask(uint32_t on);
void RAST_depthbias(int32_t level);
void RAST_fogmode(uint32_t mode);
void RAST_fogcolor(uint32_t argb);
void RAST_fogtable(const uint8_t* table);  // RAST_FOGENTRIES bytes
void RAST_blendfunction(uint32_t rgbsource, uint32_t rgbdest, uint32_t alphasource, uint32_t alphadest);
void RAST_dithermode(uint32_t mode);
void RAST_colormask(uint32_t rgb, uint32_t alpha);

// The W of fog entry i: 2^(i >> 2) × (1 + (i & 3) / 4).
float RAST_fogindextow(uint32_t i);
// Entry i = round(255 × (1 − e^(−(density × W(i))²))), RAST_FOGENTRIES entries.
void RAST_foggenerateexp2(uint8_t* table, float density);

// ---- texture memory ----
// Bytes a chain's levels of the mask's parities take, each level rounded up to the alignment.
uint32_t RAST_texmemrequired(uint32_t evenodd, const RastTexInfo* info);
// Rows first..last of level thisexp of the chain (largeexp, aspect, format, evenodd) that starts at
// start in the unit's memory; the rows that would pass the memory's end are not written.
void RAST_downloadlevelpartial(uint32_t unit, uint32_t start, int32_t thisexp, int32_t largeexp, int32_t aspect,
                               uint32_t format, uint32_t evenodd, const void* data, int32_t first, int32_t last);
// Entries first..last of the 256-entry 0xAARRGGBB palette (type 2); a range past 255 is refused.
void RAST_downloadtable(uint32_t type, const uint32_t* entries, uint32_t first, uint32_t last);
// A null chain leaves the unit without a source.
void RAST_texsource(uint32_t unit, uint32_t start, uint32_t evenodd, const RastTexInfo* info);
void RAST_texclampmode(uint32_t unit, uint32_t sclamp, uint32_t tclamp);
void RAST_texfiltermode(uint32_t unit, uint32_t minfilter, uint32_t magfilter);
void RAST_texmipmapmode(uint32_t unit, uint32_t mode, uint32_t blend);
void RAST_texlodbias(uint32_t unit, float bias);
void RAST_texdetailcontrol(uint32_t unit, int32_t lodbias, int32_t scale, float max);

// ---- frame buffer ----
// Colour (0xAARRGGBB) and depth; each honours its write mask.
void RAST_clear(uint32_t argb, uint32_t alpha, uint32_t depth);
// The drawn buffer becomes the front; the others move down one place. The new front buffer then
// goes to the sink, when one is set.
void RAST_swap(uint32_t interval);
using RastSink = void (*)(const uint16_t* frame, uint32_t width, uint32_t height);
void RAST_setsink(RastSink sink);
// The drawing switch (on at start, kept over RAST_init): when off, every call is still checked and
// its state kept, but triangles and clears write no pixel, so a headless run keeps its speed.
void RAST_setdrawing(bool on);
bool RAST_drawing();
// Copies 565 pixels of the front (0) or back (1) buffer into dst rows of stride bytes; the part
// outside the buffer is left as it is. False when no output is open or the buffer is unknown.
bool RAST_readregion(uint32_t buffer, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t stride,
                     void* dst);
// Writes 565 pixels into the front or back buffer, cut to the buffer.
bool RAST_writeregion(uint32_t buffer, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t stride,
                      const void* src);

// ---- test hooks ----
// Sets a board fact for the next RAST_init (the W range's largest value for code 39).
void RAST_setfact(uint32_t code, uint32_t value);
// Back to the standard board.
void RAST_resetfacts();
// The depth buffer's value at (x, y), 0 outside.
uint16_t RAST_depthat(int32_t x, int32_t y);

// ---- reusable runs of draws ----
// The draws between begin and end (layers that draw the same pixels while the camera holds still)
// may be put back from a copy of their pixels when they equal the last frames' draws: the frame's
// bytes are those of drawing them. The depth buffer must hold one cleared value at the begin.
void RAST_reusebegin();
void RAST_reuseend();
// On (the default) or off; either way the frames are the same bytes. Off drops the copy.
void RAST_setreuse(bool on);
// Runs put back from a copy, and copies made, so far.
uint64_t RAST_reused();
uint64_t RAST_reusecopies();
// Threads that draw a large draw call (1, the default, to 8): the bytes are the same for any count.
void RAST_setthreads(uint32_t threads);
uint32_t RAST_threads();
