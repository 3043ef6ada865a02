// The float path of the renderer: a math operations table (portable routines, or SSE kernels when
// the processor has SSE), typed arrays of 3D points transformed in bulk, three stacks of 4x4 float
// matrices and an 8192-step float sine table.
//
// Float 4x4 matrices hold element [row][column] at index 4 * row + column and map column vectors
// (x' = row 0 . (x, y, z, 1)). Matrix products m = a * b apply b first, then a. `multmatrixf` and the
// "post" calls (`rotatematrixf`, `translatematrixf`, `popmultmatrixf`) put the new matrix in front
// of the top (top = matrix * top: applied after what the top already does); the "pre" calls
// (`prerotatematrixf`, `pretranslatematrixf`, `popmultmatrixrevf`) put it behind (top = top * matrix).
//
// Both tables compute every product and sum in the same order in single precision, so they give
// bit-identical results, except where the SSE path divides by w: its 12-byte transform always
// divides (by a refined reciprocal estimate), also for an affine matrix. Anything that feeds the match
// state (joint queries, placement) therefore uses the portable routines (transformpointsf), never the
// selected table, so no result of a match depends on the processor.
#pragma once
#include <cstdint>

// The math operations table. The kernel layout of an array is the kernels' own: blocks of four
// elements stored component by component (x0 x1 x2 x3, y0.., z0.. [, w0..]), the count rounded up
// to whole blocks (arrays are allocated in whole blocks); in the portable table it is the plain layout.
// The SSE transform of 12-byte points takes and gives that layout; the other transforms work on
// plain elements.
struct MathOps {
    uint32_t arrayalign;    // array alignment in bytes
    uint32_t matrixalign;   // matrix alignment in bytes
    uint32_t groupsize;     // plain arrays are sized in whole groups of this many elements
    int32_t (*available)();                                    // nonzero when the table can be used
    void (*start)();
    void (*stop)();
    void (*fromkernel12)(void* data, uint32_t count);          // kernel layout to plain, in place
    void (*fromkernel16)(void* data, uint32_t count);
    void (*tokernel12)(void* data, uint32_t count);            // plain to kernel layout, in place
    void (*tokernel16)(void* data, uint32_t count);
    void (*loadmatrix)(const float m[16]);                     // the current transform
    void (*multmatrix)(const float* a, const float* b, float* result);   // result = a * b
    void (*widen)(void* data, uint32_t count);                 // (x, y, z) to (x, y, z, 1), in place, from the last
    void (*narrow)(void* data, uint32_t count);                // (x, y, z, w) to (x/w, y/w, z/w), in place
    // (x, y, z) points: portable: an affine matrix (last row 0, 0, 0, 1) gives the three sums, another
    // divides them by w; SSE: always divided by w, blocks of four in and out.
    void (*transform12)(const void* source, void* destination, uint32_t count);
    void (*transform16)(const void* source, void* destination, uint32_t count);   // (x, y, z, w)
    // Depth only: the transformed z written into the z of each output element (divided by w as the
    // 12-byte transform does; the 16-byte one without division).
    void (*depth12)(const void* source, void* destination, uint32_t count);
    void (*depth16)(const void* source, void* destination, uint32_t count);
    float identity[16];
};

const MathOps* MATH_portableops();
const MathOps* MATH_kernelops();
// The table initmathops selected (the portable one before that).
const MathOps* MATH_ops();
// The element group size of the selected table, for the renderer's vertex buffers.
uint32_t MATH_groupsize();

// The values of the current view that the float path and the projection read. The renderer sets
// them whenever it makes a view current.
struct ViewValues {
    int16_t scale;    // projection scale
    int16_t width;    // viewport width in pixels
    int16_t height;   // viewport height in pixels
};
void MATH_setview(int16_t scale, int16_t width, int16_t height);
const ViewValues& MATH_view();

// Selects the table (the SSE kernels when their test passes), builds the sine table and allocates
// the three stacks from the engine arena. Needs the memory manager.
void initmathops();
void killmathops();

// Array flags.
constexpr uint32_t VA_KERNEL = 0x01;   // the data is in the kernel layout
constexpr uint32_t VA_WIDE = 0x02;     // elements are (x, y, z, w), 16 bytes; else (x, y, z), 12 bytes
constexpr uint32_t VA_HASDATA = 0x04;  // the array holds data
constexpr uint32_t VA_FIXED = 0x10;    // type and storage never change
constexpr uint32_t VA_TYPEMASK = VA_KERNEL | VA_WIDE;

struct VertexArray {
    uint32_t flags;
    uint32_t count;      // elements
    uint32_t capacity;   // bytes
    void* block;         // the allocated block
    float* data;         // the block's start rounded up to the table's array alignment
};

void initarray(VertexArray* array, uint32_t type, uint32_t count);
void freearray(VertexArray* array);
void markarraydirty(VertexArray* array);
void cleararrayflag(VertexArray* array);
// Gives the array a type (0..3) and count, growing its storage and converting its data as needed.
void transformarray(VertexArray* array, uint32_t type, uint32_t count);
// Transforms every element of the source by the top of a stack into the destination (which may be
// the source). The destination is left in the layout the selected table's transform gives (blocks
// for 12-byte points under the SSE table): transformarray (array, 0 or 2, count) brings it back.
void transformarrayto(int stack, VertexArray* source, VertexArray* destination);
void transformrange(int stack, VertexArray* source, VertexArray* destination, uint32_t sourcestart,
                    uint32_t destinationstart, uint32_t count);

// The three float matrix stacks (0..2), 32 matrices each.
constexpr int MATF_STACKS = 3;
constexpr int MATF_DEPTH = 32;
void getmatrixf(int stack, float out[16]);
void loadmatrixf(int stack, const float in[16]);
void copymatrixf(int stack, int other);
void dupmatrixf(int stack);
void pushloadmatrixf(int stack, const float in[16]);
void pushidentityf(int stack);
void loadidentityf(int stack);
// Pushes the 4x4 form of a 3x4 matrix in the fixed-point layout holding floats (after matrixtofloat).
void pushmatrixf(int stack, const float m[12]);
void popmatrixf(int stack);
void popmultmatrixf(int stack);
void popmultmatrixrevf(int stack);
void multmatrixf(int stack, const float* matrix);
void orthonormalizef(int stack);
void rotatematrixf(int stack, const float angles[3]);
void prerotatematrixf(int stack, const float angles[3]);
void translatematrixf(int stack, const float v[3]);
void pretranslatematrixf(int stack, const float v[3]);
void loadscreenmatrix(int stack);
// Transforms count (x, y, z) points by the top with the portable routines, whichever table is selected.
void transformpointsf(int stack, const float* in, float* out, uint32_t count);
int matrixdepthf(int stack);   // matrices above the bottom one

// Sine and cosine from the 8192-step table (angle in radians); either output may be null.
void FIX_angle8192(float angle, float* sine, float* cosine);
