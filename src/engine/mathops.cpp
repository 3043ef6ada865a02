/*
 * Keeps stacks of 4x4 float matrices and transforms arrays of points by the top matrix, through a
 * table of routines that is either portable or SSE. initmathops picks the table, fills the sine
 * table and allocates the stacks, so it has to run before the matrix calls. Matrices are stored
 * row by row and act on column vectors, with the translation in elements 3, 7 and 11. An array
 * transform first brings source and destination into the layout its table works on, then loads the
 * matrix into that table's own global copy and runs the routine over the elements.
 */
#include "engine/mathops.h"

#include "engine/debug.h"
#include "engine/memory.h"
#include "platform/cpu.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <xmmintrin.h>

namespace {

constexpr uint32_t STACKBYTES = MATF_DEPTH * 16 * sizeof(float);   // 2048
constexpr int SINESTEPS = 8192;

// ---- Routines both tables share -------------------------------------------------------------------

void noop() {}
// Fills the layout conversion entries of the portable table, whose transforms read plain elements.
void noop_convert(void*, uint32_t) {}

// Widening runs backwards and narrowing forwards, so neither overwrites an element it has yet to read.
void widen(void* data, uint32_t count) {
    float* f = static_cast<float*>(data);
    for (uint32_t i = count; i-- > 0;) {
        // The three values are read before any is written because source and destination overlap:
        // for i = 1 the source is floats 3 to 5 and the destination floats 4 to 7, so storing x
        // first would destroy y.
        float x = f[3 * i], y = f[3 * i + 1], z = f[3 * i + 2];
        f[4 * i] = x;
        f[4 * i + 1] = y;
        f[4 * i + 2] = z;
        f[4 * i + 3] = 1.0f;
    }
}

// Drops w without dividing: the array conversion from 16-byte to 12-byte elements.
void dropw(void* data, uint32_t count) {
    // transformarray calls this directly instead of going through the table, because the narrowing
    // routines there divide by w.
    float* f = static_cast<float*>(data);
    for (uint32_t i = 0; i < count; ++i) {
        float x = f[4 * i], y = f[4 * i + 1], z = f[4 * i + 2];
        f[3 * i] = x;
        f[3 * i + 1] = y;
        f[3 * i + 2] = z;
    }
}

// ---- Portable routines ----------------------------------------------------------------------------
// Every row is summed as ((m0 x + m1 y) + m2 z) + m3 w, the order the SSE kernels use too.

float portablematrix[16];

void portable_load(const float m[16]) { std::memcpy(portablematrix, m, sizeof portablematrix); }

// The product is built in r and copied at the end, so result may be a or b; popmultmatrixf and
// popmultmatrixrevf multiply into one of their operands.
void portable_mult(const float* a, const float* b, float* result) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                           a[4 * i + 3] * b[12 + j];
    std::memcpy(result, r, sizeof r);
}

// The comparison is exact: a last row that is off by a rounding error counts as projective and
// costs a division per point, but still gives the right result.
bool portableaffine() {
    const float* m = portablematrix;
    return m[12] == 0.0f && m[13] == 0.0f && m[14] == 0.0f && m[15] == 1.0f;
}

inline float portablerow(int r, float x, float y, float z) {
    const float* m = portablematrix;
    return m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
}

// An affine matrix gives the three sums as they are; a projective one divides them by w.
void portable_transform12(const void* source, void* destination, uint32_t count) {
    // x, y and z are read before the element is written, so source and destination may be the same
    // array.
    const float* in = static_cast<const float*>(source);
    float* out = static_cast<float*>(destination);
    bool affine = portableaffine();
    for (uint32_t i = 0; i < count; ++i) {
        float x = in[3 * i], y = in[3 * i + 1], z = in[3 * i + 2];
        float r0 = portablerow(0, x, y, z), r1 = portablerow(1, x, y, z), r2 = portablerow(2, x, y, z);
        if (!affine) {
            float w = portablerow(3, x, y, z);
            r0 /= w;
            r1 /= w;
            r2 /= w;
        }
        out[3 * i] = r0;
        out[3 * i + 1] = r1;
        out[3 * i + 2] = r2;
    }
}

void portable_depth12(const void* source, void* destination, uint32_t count) {
    const float* in = static_cast<const float*>(source);
    float* out = static_cast<float*>(destination);
    bool affine = portableaffine();
    for (uint32_t i = 0; i < count; ++i) {
        float x = in[3 * i], y = in[3 * i + 1], z = in[3 * i + 2];
        float depth = portablerow(2, x, y, z);
        // Only the z of each destination element is written; x and y keep what they held.
        out[3 * i + 2] = affine ? depth : depth / portablerow(3, x, y, z);
    }
}

void portable_depth16(const void* source, void* destination, uint32_t count) {
    const float* in = static_cast<const float*>(source);
    float* out = static_cast<float*>(destination);
    // The source w is not read: the row is summed as if w were 1, and the other three destination
    // floats stay untouched.
    for (uint32_t i = 0; i < count; ++i) out[4 * i + 2] = portablerow(2, in[4 * i], in[4 * i + 1], in[4 * i + 2]);
}

void portable_narrow(void* data, uint32_t count) {
    float* f = static_cast<float*>(data);
    for (uint32_t i = 0; i < count; ++i) {
        // w has to be read along with the rest before storing, since the output of element i
        // starts at float 3i, below its input at 4i.
        float w = f[4 * i + 3];
        float x = f[4 * i] / w, y = f[4 * i + 1] / w, z = f[4 * i + 2] / w;
        f[3 * i] = x;
        f[3 * i + 1] = y;
        f[3 * i + 2] = z;
    }
}

void portable_transform16(const void* source, void* destination, uint32_t count) {
    const float* in = static_cast<const float*>(source);
    float* out = static_cast<float*>(destination);
    const float* m = portablematrix;
    for (uint32_t i = 0; i < count; ++i) {
        float x = in[4 * i], y = in[4 * i + 1], z = in[4 * i + 2], w = in[4 * i + 3];
        for (int r = 0; r < 4; ++r)
            out[4 * i + r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3] * w;
    }
}

int32_t portable_available() { return 1; }

// ---- SSE kernels ----------------------------------------------------------------------------------

// The current transform: each element broadcast (for groups held component by component) and each
// column (for single (x, y, z, w) elements).
__m128 kernelsplat[16];
// Columns suit a single element: x times column 0 plus y times column 1 and so on yields all four
// result rows in one register. Both forms are globals, so they hold one matrix at a time and each
// transform must follow the load it relies on.
__m128 kernelcolumn[4];

void kernel_load(const float m[16]) {
    for (int i = 0; i < 16; ++i) kernelsplat[i] = _mm_set1_ps(m[i]);
    for (int j = 0; j < 4; ++j) kernelcolumn[j] = _mm_setr_ps(m[j], m[4 + j], m[8 + j], m[12 + j]);
}

void kernel_mult(const float* a, const float* b, float* out) {
    // The rows go through a temporary, so out may be a or b.
    float temporary[16];
    float* result = temporary;
    __m128 b0 = _mm_loadu_ps(b), b1 = _mm_loadu_ps(b + 4), b2 = _mm_loadu_ps(b + 8), b3 = _mm_loadu_ps(b + 12);
    __m128 rows[4];
    for (int i = 0; i < 4; ++i) {
        __m128 sum = _mm_mul_ps(_mm_set1_ps(a[4 * i]), b0);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a[4 * i + 1]), b1));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a[4 * i + 2]), b2));
        rows[i] = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(a[4 * i + 3]), b3));
    }
    for (int i = 0; i < 4; ++i) _mm_storeu_ps(result + 4 * i, rows[i]);
    std::memcpy(out, temporary, sizeof temporary);
}

// Four (x, y, z) elements in three registers to x0..x3, y0..y3, z0..z3 and back.
inline void deinterleave(__m128 a, __m128 b, __m128 c, __m128& x, __m128& y, __m128& z) {
    // The registers hold a = x0 y0 z0 x1, b = y1 z1 x2 y2 and c = z2 x3 y3 z3. This shuffle gives
    // x2 y2 z2 x3, so that elements 0 and 3 of it and of a are the four x values.
    __m128 bc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 0, 3, 2));
    x = _mm_shuffle_ps(a, bc, _MM_SHUFFLE(3, 0, 3, 0));
    // The inner shuffles give y0 y0 y1 y1 and y2 y2 y3 y3, and the outer one takes every second
    // value. A shuffle takes its low two values from the first operand and its high two from the
    // second, hence the detour through pairs; z works the same way.
    y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)), _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)),
                       _MM_SHUFFLE(2, 0, 2, 0));
    z = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)),
                       _MM_SHUFFLE(2, 0, 2, 0));
}

inline void interleave(__m128 x, __m128 y, __m128 z, __m128& a, __m128& b, __m128& c) {
    // The inner shuffles give x0 x0 y0 y0 and z0 z0 x1 x1, which the outer one thins out to x0 y0
    // z0 x1. The next two registers continue the sequence with y1 z1 x2 y2 and z2 x3 y3 z3.
    a = _mm_shuffle_ps(_mm_shuffle_ps(x, y, _MM_SHUFFLE(0, 0, 0, 0)), _mm_shuffle_ps(z, x, _MM_SHUFFLE(1, 1, 0, 0)),
                       _MM_SHUFFLE(2, 0, 2, 0));
    b = _mm_shuffle_ps(_mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 1, 1)), _mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 2, 2, 2)),
                       _MM_SHUFFLE(2, 0, 2, 0));
    c = _mm_shuffle_ps(_mm_shuffle_ps(z, x, _MM_SHUFFLE(3, 3, 2, 2)), _mm_shuffle_ps(y, z, _MM_SHUFFLE(3, 3, 3, 3)),
                       _MM_SHUFFLE(2, 0, 2, 0));
}

// Into (deinterleave) or out of (interleave) the kernel layout, in place, block by block; a last
// partial block is regrouped whole (the arrays are allocated in whole blocks).
template <void (*regroup)(__m128, __m128, __m128, __m128&, __m128&, __m128&)>
void kernel_regroup12(void* data, uint32_t count) {
    float* f = static_cast<float*>(data);
    // The last block is read and written in full: with count 5 the loop runs twice and touches 24
    // floats, the same amount arraybytes reserves for groups of four.
    for (uint32_t g = 0; g < count; g += 4, f += 12) {
        __m128 a, b, c;
        regroup(_mm_loadu_ps(f), _mm_loadu_ps(f + 4), _mm_loadu_ps(f + 8), a, b, c);
        _mm_storeu_ps(f, a);
        _mm_storeu_ps(f + 4, b);
        _mm_storeu_ps(f + 8, c);
    }
}

// A 4x4 transpose is its own inverse: into and out of the kernel layout alike.
void kernel_transpose16(void* data, uint32_t count) {
    float* f = static_cast<float*>(data);
    for (uint32_t g = 0; g < count; g += 4, f += 16) {
        __m128 r0 = _mm_loadu_ps(f), r1 = _mm_loadu_ps(f + 4), r2 = _mm_loadu_ps(f + 8), r3 = _mm_loadu_ps(f + 12);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(f, r0);
        _mm_storeu_ps(f + 4, r1);
        _mm_storeu_ps(f + 8, r2);
        _mm_storeu_ps(f + 12, r3);
    }
}

// One row of the transform over four elements held component by component; w is 1 when absent.
inline __m128 kernelrow(int r, __m128 x, __m128 y, __m128 z) {
    // The sum runs in the same order as portablerow, since floating-point addition gives different
    // roundings in a different order.
    __m128 sum = _mm_mul_ps(kernelsplat[4 * r], x);
    sum = _mm_add_ps(sum, _mm_mul_ps(kernelsplat[4 * r + 1], y));
    sum = _mm_add_ps(sum, _mm_mul_ps(kernelsplat[4 * r + 2], z));
    return _mm_add_ps(sum, kernelsplat[4 * r + 3]);
}

// 1/w from the reciprocal estimate refined once by Newton's step: r = 2r - w r^2.
inline __m128 reciprocal(__m128 w) {
    // The step squares the relative error: for w = 4 and an estimate of 0.24 it gives 0.48 - 4 *
    // 0.0576 = 0.2496, so an error of 4 percent falls to 0.16 percent. For w = 0 the estimate is
    // infinite and the step turns it into NaN, where a plain division of a nonzero value gives
    // infinity.
    __m128 r = _mm_rcp_ps(w);
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(w, _mm_mul_ps(r, r)));
}

// Points in blocks of four (four x, four y, four z), the count rounded up to whole blocks; every
// result is divided by w, whatever the matrix.
void kernel_transform12(const void* source, void* destination, uint32_t count) {
    const float* in = static_cast<const float*>(source);
    float* out = static_cast<float*>(destination);
    for (uint32_t g = 0; g < count; g += 4, in += 12, out += 12) {
        __m128 x = _mm_loadu_ps(in), y = _mm_loadu_ps(in + 4), z = _mm_loadu_ps(in + 8);
        // All of x, y and z are in registers before the first store, so the transform may run in
        // place. Because the divisor is an approximation even when w is 1, results can differ
        // slightly from the portable routine.
        __m128 r = reciprocal(kernelrow(3, x, y, z));
        __m128 a = _mm_mul_ps(kernelrow(0, x, y, z), r);
        __m128 b = _mm_mul_ps(kernelrow(1, x, y, z), r);
        __m128 c = _mm_mul_ps(kernelrow(2, x, y, z), r);
        _mm_storeu_ps(out, a);
        _mm_storeu_ps(out + 4, b);
        _mm_storeu_ps(out + 8, c);
    }
}

// The z block alone, divided by w as in kernel_transform12.
void kernel_depth12(const void* source, void* destination, uint32_t count) {
    const float* in = static_cast<const float*>(source);
    float* out = static_cast<float*>(destination);
    for (uint32_t g = 0; g < count; g += 4, in += 12, out += 12) {
        __m128 x = _mm_loadu_ps(in), y = _mm_loadu_ps(in + 4), z = _mm_loadu_ps(in + 8);
        // The z values of a block are its last four floats, so the x and y of the destination stay
        // as they were.
        _mm_storeu_ps(out + 8, _mm_mul_ps(kernelrow(2, x, y, z), reciprocal(kernelrow(3, x, y, z))));
    }
}

// x/w, y/w, z/w of (x, y, z, w) elements, in place.
void kernel_narrow(void* data, uint32_t count) {
    float* f = static_cast<float*>(data);
    for (uint32_t i = 0; i < count; ++i) {
        __m128 p = _mm_loadu_ps(f + 4 * i);
        // The shuffle copies w into all four lanes, so one multiplication divides the whole
        // element; the fourth lane is dropped when 12 bytes are copied out.
        __m128 q = _mm_mul_ps(p, reciprocal(_mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3))));
        float r[4];
        _mm_storeu_ps(r, q);
        std::memcpy(f + 3 * i, r, 12);
    }
}

void kernel_transform16(const void* source, void* destination, uint32_t count) {
    const float* in = static_cast<const float*>(source);
    float* out = static_cast<float*>(destination);
    for (uint32_t i = 0; i < count; ++i, in += 4, out += 4) {
        // Each input component is spread over a register and scales its column. The store comes
        // after all four inputs are read, so in and out may be equal.
        __m128 sum = _mm_mul_ps(kernelcolumn[0], _mm_set1_ps(in[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(kernelcolumn[1], _mm_set1_ps(in[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(kernelcolumn[2], _mm_set1_ps(in[2])));
        sum = _mm_add_ps(sum, _mm_mul_ps(kernelcolumn[3], _mm_set1_ps(in[3])));
        _mm_storeu_ps(out, sum);
    }
}

// The z of the full four-component product.
void kernel_depth16(const void* source, void* destination, uint32_t count) {
    const float* in = static_cast<const float*>(source);
    float* out = static_cast<float*>(destination);
    for (uint32_t i = 0; i < count; ++i, in += 4, out += 4) {
        __m128 sum = _mm_mul_ps(kernelcolumn[0], _mm_set1_ps(in[0]));
        sum = _mm_add_ps(sum, _mm_mul_ps(kernelcolumn[1], _mm_set1_ps(in[1])));
        sum = _mm_add_ps(sum, _mm_mul_ps(kernelcolumn[2], _mm_set1_ps(in[2])));
        sum = _mm_add_ps(sum, _mm_mul_ps(kernelcolumn[3], _mm_set1_ps(in[3])));
        float r[4];
        _mm_storeu_ps(r, sum);
        // Only z is stored, through a temporary, so that x, y and w of the destination survive.
        out[2] = r[2];
    }
}

// initmathops asks this before it uses any other entry of the table; a zero makes it fall back to
// the portable one.
int32_t kernel_available() {
    CPU_detect();
    return CPU_info().sse ? 1 : 0;
}

// SSE has its own registers, so unlike MMX code the kernels need no state switch around their use.
void kernel_start() {}
void kernel_stop() {}

#define IDENTITY4 {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}

// The entries are positional and must stay in the order of the fields of MathOps. The conversions
// do nothing here because the portable transforms work on plain elements with a group size of 1.
const MathOps portableops = {
    4, 32, 1, portable_available, noop, noop, noop_convert, noop_convert, noop_convert, noop_convert,
    portable_load, portable_mult, widen, portable_narrow, portable_transform12, portable_transform16,
    portable_depth12, portable_depth16, IDENTITY4,
};

// The 12-byte conversions are the two directions of one regrouping, while the 16-byte ones are the
// same transpose twice. The narrowing routine works on plain elements, so transformarray converts
// out of the kernel layout before changing the element size.
const MathOps kernelops = {
    32, 32, 4, kernel_available, kernel_start, kernel_stop, kernel_regroup12<interleave>, kernel_transpose16,
    kernel_regroup12<deinterleave>, kernel_transpose16, kernel_load, kernel_mult, widen, kernel_narrow,
    kernel_transform12, kernel_transform16, kernel_depth12, kernel_depth16, IDENTITY4,
};

#undef IDENTITY4

// Starts as the portable table, so queries such as MATH_groupsize have an answer before
// initmathops has run.
const MathOps* ops = &portableops;

// ---- Module state ---------------------------------------------------------------------------------

struct FloatStack {
    // The address the arena returned, kept because base is rounded up from it and only this one
    // may be freed.
    void* block;
    float* base;
    // Equal to base + 16 * depth; null marks a stack that is not allocated, which stackof turns
    // into a null result.
    float* top;
    // The number of matrices above the bottom one, so 0 still leaves one usable matrix.
    int32_t depth;
};

FloatStack stacks[MATF_STACKS];
std::array<float, SINESTEPS> sinetable;
ViewValues view;

// The alignment must be a power of two for the mask to work. For example, address 100 with
// alignment 32 becomes 131 with the low five bits cleared, which is 128; callers allocate that
// much extra to make room for the shift.
void* alignup(void* p, uint32_t alignment) {
    auto address = reinterpret_cast<uintptr_t>(p);
    return reinterpret_cast<void*>((address + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1));
}

// The one check for a bad index or an unallocated stack. The matrix routines do nothing when it
// returns null, and matrixdepthf answers 0.
FloatStack* stackof(int stack) {
    if (stack < 0 || stack >= MATF_STACKS || !stacks[stack].top) return nullptr;
    return &stacks[stack];
}

float* pushslot(FloatStack* s, const char* caller) {
    // The bottom matrix takes a slot too. STACKBYTES holds 2048 / 64 = 32 matrices, so depth may
    // reach 31, whose matrix fills the last 64 bytes; a push at that depth is refused with the
    // stack unchanged.
    if (s->depth + 1 >= MATF_DEPTH) {
        format_message("%s - STACK FULL\n", caller);
        return nullptr;
    }
    ++s->depth;
    s->top += 16;
    return s->top;
}

uint32_t elementbytes(uint32_t type) { return (type & VA_WIDE) ? 16 : 12; }

// Rounds the count up to whole groups, because the block routines read and write full blocks. Five
// 12-byte elements in groups of four take 8 * 12 = 96 bytes; with a group size of 1 they take 60.
uint32_t arraybytes(uint32_t type, uint32_t count) {
    uint32_t group = ops->groupsize;
    return (count + group - 1) / group * group * elementbytes(type);
}

}  // namespace

const MathOps* MATH_portableops() { return &portableops; }
const MathOps* MATH_kernelops() { return &kernelops; }
const MathOps* MATH_ops() { return ops; }
uint32_t MATH_groupsize() { return ops->groupsize; }

void MATH_setview(int16_t scale, int16_t width, int16_t height) { view = {scale, width, height}; }
const ViewValues& MATH_view() { return view; }

void initmathops() {
    // The choice comes first because the stack alignment and the identity matrix below are taken
    // from the chosen table.
    ops = kernelops.available() ? &kernelops : &portableops;
    ops->start();
    for (int i = 0; i < SINESTEPS; ++i)
        sinetable[i] = static_cast<float>(std::sin(i * 2.0 * std::numbers::pi / SINESTEPS));
    for (FloatStack& s : stacks) {
        // The extra bytes leave room for alignup to move the start forward without losing space
        // for the last matrix.
        s.block = MEM_alloc(0, STACKBYTES + ops->matrixalign);
        if (!s.block) {
            // A stack without memory gets a null top, so later calls on it are ignored while the
            // other stacks keep working.
            s = FloatStack{};
            continue;
        }
        s.base = static_cast<float*>(alignup(s.block, ops->matrixalign));
        s.top = s.base;
        s.depth = 0;
        // The bottom matrix starts as the identity rather than as fresh arena bytes.
        std::memcpy(s.base, ops->identity, sizeof ops->identity);
    }
}

void killmathops() {
    for (FloatStack& s : stacks) {
        if (s.block) MEM_free(0, s.block);
        // Clearing the entry makes stackof reject the stack from here on, and a second killmathops
        // finds no block to free.
        s = FloatStack{};
    }
    ops->stop();
}

// ---- Vertex arrays --------------------------------------------------------------------------------

void initarray(VertexArray* array, uint32_t type, uint32_t count) {
    *array = VertexArray{};
    // Type and count are set before transformarray runs, so when its allocation fails they stand
    // beside a capacity of 0; preparearrays compares the two and refuses such an array.
    array->flags = type & VA_TYPEMASK;
    array->count = count;
    transformarray(array, type, count);
}

void freearray(VertexArray* array) {
    // Frees the block and not data, which may have been moved up for alignment. Afterwards all
    // fields are back at their defaults, so freeing again does nothing.
    if (array->block) MEM_free(0, array->block);
    *array = VertexArray{};
}

// Code that fills data itself has to call this: without the flag, transformarray changes the type
// without converting the elements, and a larger allocation starts out zeroed instead of taking
// them over.
void markarraydirty(VertexArray* array) { array->flags |= VA_HASDATA; }
void cleararrayflag(VertexArray* array) { array->flags &= ~VA_HASDATA; }

void transformarray(VertexArray* array, uint32_t type, uint32_t count) {
    // A fixed array is neither resized nor converted, and the caller gets no sign of it;
    // preparearrays therefore checks type, count and capacity afterwards.
    if (array->flags & VA_FIXED) return;
    type &= VA_TYPEMASK;
    bool hasdata = array->flags & VA_HASDATA;
    // The storage only ever grows: a smaller count or element size keeps the block and its
    // capacity.
    uint32_t needed = arraybytes(type, count);
    if (needed > array->capacity) {
        // The new block is allocated before the old one is freed, so on failure the array keeps
        // its data, type and count as they were.
        void* block = MEM_alloc(0, needed + ops->arrayalign);
        if (!block) return;   // the old storage stays
        auto* data = static_cast<float*>(alignup(block, ops->arrayalign));
        // The whole capacity is copied, not just count elements, because kernel blocks spread an
        // element out: with five 12-byte points, the last one has its x in float 12, y in 16 and z
        // in 20, beyond the 15 floats of a plain array.
        uint32_t kept = hasdata ? array->capacity : 0;
        if (kept) std::memcpy(data, array->data, kept);
        std::memset(reinterpret_cast<uint8_t*>(data) + kept, 0, needed - kept);
        if (array->block) MEM_free(0, array->block);
        array->block = block;
        array->data = data;
        array->capacity = needed;
    }
    uint32_t old = array->flags & VA_TYPEMASK;
    if (hasdata && old != type) {
        // Out of the kernel layout (with the count the data was laid out for), then widen or narrow,
        // then into the kernel layout: every step works on plain arrays of one element size.
        bool sizechange = (old ^ type) & VA_WIDE;
        // Taking the smaller count keeps widening inside the storage, which was sized for the new
        // count.
        uint32_t kept = array->count < count ? array->count : count;
        uint32_t current = old;
        // The blocks are taken apart when the new type is plain, and also when only the element
        // size changes, since widen and dropw expect one element after another.
        if ((old & VA_KERNEL) && (sizechange || !(type & VA_KERNEL))) {
            (old & VA_WIDE ? ops->fromkernel16 : ops->fromkernel12)(array->data, array->count);
            current &= ~VA_KERNEL;
        }
        if (sizechange) {
            (type & VA_WIDE ? ops->widen : dropw)(array->data, kept);
            // The kernel bit is already clear here, so the data is now plain and of the new size.
            current = (current & VA_KERNEL) | (type & VA_WIDE);
        }
        // A change from 12-byte to 16-byte kernel data thus runs all three steps: out of the
        // blocks, widen, transpose into blocks.
        if ((type & VA_KERNEL) && !(current & VA_KERNEL))
            (type & VA_WIDE ? ops->tokernel16 : ops->tokernel12)(array->data, kept);
    }
    array->flags = (array->flags & ~VA_TYPEMASK) | type;
    array->count = count;
}

namespace {

// The layout the transforms of a table work on: the SSE transform of 12-byte points takes and gives
// blocks of four; every other transform works on plain elements.
uint32_t transformlayout(const MathOps* table, uint32_t type) {
    if (type & VA_WIDE) return VA_WIDE;
    return table == &kernelops ? VA_KERNEL : 0;
}

// Brings the source into the layout the transform takes and the destination to the same type with at
// least the given count; false when either cannot hold the elements (a fixed array of another type
// or size).
bool preparearrays(const MathOps* table, VertexArray* source, VertexArray* destination, uint32_t sourcecount,
                   uint32_t destinationcount) {
    // The source alone decides the element size, and the destination is converted to match it.
    uint32_t plain = transformlayout(table, source->flags & VA_WIDE);
    transformarray(source, plain, sourcecount);
    transformarray(destination, plain, destinationcount);
    for (VertexArray* a : {source, destination}) {
        // transformarray returns nothing, so success is read from the fields. This catches fixed
        // arrays of the wrong type or size as well as failed allocations, before any routine
        // writes to the data.
        if ((a->flags & VA_TYPEMASK) != plain || a->count < (a == source ? sourcecount : destinationcount) ||
            a->capacity < a->count * elementbytes(plain)) {
            dprint("transformarrayto - ARRAY CANNOT HOLD THE ELEMENTS\n");
            return false;
        }
    }
    return true;
}

}  // namespace

void transformarrayto(int stack, VertexArray* source, VertexArray* destination) {
    FloatStack* s = stackof(stack);
    if (!s) return;
    uint32_t count = source->count;
    // The old contents are about to be replaced, so dropping the flag spares converting and
    // copying them. When source and destination are the same array, the flag has to stay or the
    // input would be lost.
    if (destination != source) destination->flags &= ~VA_HASDATA;
    if (!preparearrays(ops, source, destination, count, count)) return;
    ops->loadmatrix(s->top);
    (source->flags & VA_WIDE ? ops->transform16 : ops->transform12)(source->data, destination->data, count);
    destination->flags |= VA_HASDATA;
}

void transformrange(int stack, VertexArray* source, VertexArray* destination, uint32_t sourcestart,
                    uint32_t destinationstart, uint32_t count) {
    FloatStack* s = stackof(stack);
    if (!s) return;
    // The counts never shrink here, and the destination keeps its data flag, so elements outside
    // the range survive a resize or conversion.
    uint32_t sourcecount = std::max(source->count, sourcestart + count);
    uint32_t destinationcount = std::max(destination->count, destinationstart + count);
    // One array needs a single count for both roles. With 10 elements, source start 8, destination
    // start 0 and count 4, the counts are 12 and 10; the second resize would set the array back to
    // 10 and the check would fail.
    if (destination == source) sourcecount = destinationcount = std::max(sourcecount, destinationcount);
    // A range may start inside a block, so 12-byte points go through the portable routines here.
    const MathOps* table = (source->flags & VA_WIDE) ? ops : &portableops;
    if (!preparearrays(table, source, destination, sourcecount, destinationcount)) return;
    uint32_t floats = (source->flags & VA_WIDE) ? 4 : 3;
    // Each table has its own copy of the matrix, so it must be loaded through the same table that
    // does the transform.
    table->loadmatrix(s->top);
    (source->flags & VA_WIDE ? table->transform16 : table->transform12)(
        source->data + sourcestart * floats, destination->data + destinationstart * floats, count);
    destination->flags |= VA_HASDATA;
}

// ---- Float matrix stacks --------------------------------------------------------------------------

void getmatrixf(int stack, float out[16]) {
    if (FloatStack* s = stackof(stack)) std::memcpy(out, s->top, 64);
}

void loadmatrixf(int stack, const float in[16]) {
    // memmove allows in to point into the stack itself, even at the top matrix.
    if (FloatStack* s = stackof(stack)) std::memmove(s->top, in, 64);
}

void copymatrixf(int stack, int other) {
    FloatStack* s = stackof(stack);
    FloatStack* o = stackof(other);
    if (s && o) std::memmove(s->top, o->top, 64);
}

void dupmatrixf(int stack) {
    // pushslot returns the new top, so the matrix to copy lies 16 floats below it; on a full stack
    // it returns null and nothing changes.
    if (FloatStack* s = stackof(stack))
        if (float* m = pushslot(s, "dupmatrixf")) std::memcpy(m, m - 16, 64);
}

void pushloadmatrixf(int stack, const float in[16]) {
    if (FloatStack* s = stackof(stack))
        if (float* m = pushslot(s, "pushloadmatrixf")) std::memmove(m, in, 64);
}

void pushidentityf(int stack) { pushloadmatrixf(stack, ops->identity); }
void loadidentityf(int stack) { loadmatrixf(stack, ops->identity); }

void pushmatrixf(int stack, const float m[12]) {
    float full[16];
    for (int r = 0; r < 3; ++r) {
        // The input is stored by columns, three axes followed by the translation, so this
        // transposes it: m[9], m[10] and m[11] end up in full[3], full[7] and full[11], and the
        // fixed last row completes the matrix.
        full[4 * r] = m[r];
        full[4 * r + 1] = m[3 + r];
        full[4 * r + 2] = m[6 + r];
        full[4 * r + 3] = m[9 + r];
    }
    full[12] = full[13] = full[14] = 0.0f;
    full[15] = 1.0f;
    pushloadmatrixf(stack, full);
}

void popmatrixf(int stack) {
    FloatStack* s = stackof(stack);
    if (!s) return;
    // The bottom matrix cannot be popped, so top never falls below base.
    if (s->depth == 0) {
        dprint("popmatrixf - STACK EMPTY\n");
        return;
    }
    --s->depth;
    s->top -= 16;
}

void popmultmatrixf(int stack) {
    FloatStack* s = stackof(stack);
    // With nothing to pop, popmatrixf prints the message and the matrix stays unchanged.
    if (!s || s->depth == 0) return popmatrixf(stack);
    popmatrixf(stack);
    // The popped matrix still lies just above the new top and serves as the left factor, so with
    // column vectors it takes effect after the matrix already there. The result overwrites an
    // operand, which both multiply routines allow.
    ops->multmatrix(s->top + 16, s->top, s->top);
}

void popmultmatrixrevf(int stack) {
    FloatStack* s = stackof(stack);
    if (!s || s->depth == 0) return popmatrixf(stack);
    popmatrixf(stack);
    // Here the popped matrix is the right factor, so it acts on a point before the matrix already
    // there.
    ops->multmatrix(s->top, s->top + 16, s->top);
}

void multmatrixf(int stack, const float* matrix) {
    FloatStack* s = stackof(stack);
    if (!s) return;
    // A matrix that is not aligned is first copied into a stack slot, which is aligned because
    // base is and the slots are 64 bytes apart. Both paths compute matrix times top; the copy
    // needs one free slot on the stack.
    if (reinterpret_cast<uintptr_t>(matrix) % ops->matrixalign != 0) {
        pushloadmatrixf(stack, matrix);
        popmultmatrixf(stack);
        return;
    }
    ops->multmatrix(matrix, s->top, s->top);
}

namespace {

void cross(const float a[3], const float b[3], float out[3]) {
    float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}

// A zero vector stays zero instead of dividing by its length.
void normalise(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negation so that a NaN length also returns here and leaves the vector alone.
    if (!(length > 0.0f)) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

// Angles are in radians around x, y and z, and the result is Rz * Ry * Rx, so a point turns around
// x first and around z last. With only angles[2] set to a quarter turn, s3 = 1 and c3 = 0, and (1,
// 0, 0) becomes (0, 1, 0).
void rotation(const float angles[3], float r[16]) {
    float s1, c1, s2, c2, s3, c3;
    FIX_angle8192(angles[0], &s1, &c1);
    FIX_angle8192(angles[1], &s2, &c2);
    FIX_angle8192(angles[2], &s3, &c3);
    const float m[16] = {
        c3 * c2, c3 * s2 * s1 - s3 * c1, c3 * s2 * c1 + s3 * s1, 0,
        s3 * c2, s3 * s2 * s1 + c3 * c1, s3 * s2 * c1 - c3 * s1, 0,
        -s2,     c2 * s1,                c2 * c1,                0,
        0,       0,                      0,                      1,
    };
    std::memcpy(r, m, sizeof m);
}

void translation(const float v[3], float t[16]) {
    std::memcpy(t, ops->identity, 64);
    t[3] = v[0];
    t[7] = v[1];
    t[11] = v[2];
}

}  // namespace

void orthonormalizef(int stack) {
    FloatStack* s = stackof(stack);
    if (!s) return;
    float* m = s->top;
    float row0[3], row1[3], row2[3] = {m[8], m[9], m[10]};
    const float old1[3] = {m[4], m[5], m[6]};
    // Row 2 keeps its direction, row 0 is made perpendicular to it and to the old row 1, and row 1
    // is rebuilt from those two. The old row 0 is not used, and if old row 1 is parallel to row 2,
    // rows 0 and 1 come out zero.
    cross(old1, row2, row0);
    cross(row2, row0, row1);
    normalise(row0);
    normalise(row1);
    normalise(row2);
    // The translation and the last row are replaced by those of the identity, leaving a pure
    // rotation.
    const float result[16] = {row0[0], row0[1], row0[2], 0, row1[0], row1[1], row1[2], 0,
                              row2[0], row2[1], row2[2], 0, 0,       0,       0,       1};
    std::memcpy(m, result, sizeof result);
}

// Applies the rotation after the current matrix, so it turns the translation already in there as
// well. It passes through the slot above the top, so the stack needs room for one more matrix.
void rotatematrixf(int stack, const float angles[3]) {
    float r[16];
    rotation(angles, r);
    pushloadmatrixf(stack, r);
    popmultmatrixf(stack);
}

// Applies the rotation before the current matrix, whose translation therefore stays as it is.
void prerotatematrixf(int stack, const float angles[3]) {
    float r[16];
    rotation(angles, r);
    pushloadmatrixf(stack, r);
    popmultmatrixrevf(stack);
}

// Moves points after the current matrix, along the axes of its output space; with an affine
// matrix, v is simply added to the translation.
void translatematrixf(int stack, const float v[3]) {
    float t[16];
    translation(v, t);
    pushloadmatrixf(stack, t);
    popmultmatrixf(stack);
}

// Moves points before the current matrix, so v is itself rotated and scaled by it.
void pretranslatematrixf(int stack, const float v[3]) {
    float t[16];
    translation(v, t);
    pushloadmatrixf(stack, t);
    popmultmatrixrevf(stack);
}

void loadscreenmatrix(int stack) {
    // x and y scaled by the projection scale, z' = 1 and w' = z; then the centre of the viewport.
    float screen[16] = {};
    screen[0] = screen[5] = view.scale;
    screen[11] = screen[14] = 1.0f;
    multmatrixf(stack, screen);
    // The offset is multiplied by w' = z and so survives the later division. With scale 256 and
    // width 320, the point (1, 0, 2) gives x' = 256 + 160 * 2 = 576 and w' = 2, and 576 / 2 = 288
    // is 128 right of the centre.
    const float centre[3] = {view.width * 0.5f, view.height * 0.5f, 0.0f};
    translatematrixf(stack, centre);
}

void transformpointsf(int stack, const float* in, float* out, uint32_t count) {
    FloatStack* s = stackof(stack);
    if (!s) return;
    // The portable routine writes exactly count points in plain layout, while the SSE one would
    // expect blocks and round the count up. in and out may be the same array.
    portableops.loadmatrix(s->top);
    portableops.transform12(in, out, count);
}

int matrixdepthf(int stack) {
    FloatStack* s = stackof(stack);
    return s ? s->depth : 0;
}

// Looks the angle, in radians, up in the table that initmathops fills, rounded to the nearest of
// 8192 steps per turn. Either output pointer may be null.
void FIX_angle8192(float angle, float* sine, float* cosine) {
    // Reducing by whole turns first keeps the value small enough for the integer conversion. An
    // infinite or NaN angle gives NaN here and is then treated as angle 0.
    double steps = std::fmod(angle / (2.0 * std::numbers::pi) * SINESTEPS, static_cast<double>(SINESTEPS));
    int64_t i = std::isfinite(steps) ? static_cast<int64_t>(std::nearbyint(steps)) : 0;
    // Brings negative steps into the table: minus a quarter turn is -2048 and becomes 6144, whose
    // sine is -1. It also wraps a value that was rounded up to 8192 back to 0.
    i = ((i % SINESTEPS) + SINESTEPS) % SINESTEPS;
    if (sine) *sine = sinetable[static_cast<size_t>(i)];
    // The cosine is the sine a quarter turn later, 2048 entries on: for step 6144 that is 8192,
    // which wraps to entry 0 and gives 0.
    if (cosine) *cosine = sinetable[static_cast<size_t>((i + SINESTEPS / 4) % SINESTEPS)];
}
