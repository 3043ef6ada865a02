/*
 * Keeps a current transform on top of each of two matrix stacks and composes rotations, scales and
 * moves into it, then maps points through it. Each step is applied ahead of what the top already
 * holds, so the last one composed acts on a point first. A fixed-point top can be converted to
 * floats in place, after which the float routines and the back-end slots apply to it. Nothing
 * records which form a matrix is in, so callers must keep the order themselves: reset, push,
 * compose, convert, use as floats, pop.
 */
#include "engine/fixmatrix.h"

#include "engine/debug.h"
#include "engine/fixmath.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

struct FixStack {
    FixMatrix m[FIXMAT_DEPTH];
    int32_t top;
};

// Both stacks start zeroed, with an all-zero matrix at the bottom that maps every point to the
// origin. initmathdll and resetmatrix2 put the identity there, so they must run before the first
// use.
FixStack stack1;
FixStack stack2;

constexpr FixMatrix identity = {{FIX_ONE, 0, 0, 0, FIX_ONE, 0, 0, 0, FIX_ONE, 0, 0, 0}};

FixMatrix floatidentity() {
    FixMatrix m{};
    // Words 0, 4 and 8 are the diagonal. The other words can stay integer zero because that is
    // also the bit pattern of 0.0f.
    for (int i = 0; i < 3; ++i) m.m[4 * i] = std::bit_cast<int32_t>(1.0f);
    return m;
}

// Sums wrap around in 32 bits, as the matrices' additions always have.
int32_t add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t sub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

FixMatrix& top1() { return stack1.m[stack1.top]; }
FixMatrix& top2() { return stack2.m[stack2.top]; }

// On a full stack the top does not move, so callers may write the new top only when this returns
// true; otherwise they would overwrite the matrix in use. The bottom entry leaves room for 15
// pushes.
bool push(FixStack& s, const char* caller) {
    if (s.top + 1 >= FIXMAT_DEPTH) {
        format_message("%s - STACK FULL\n", caller);
        return false;
    }
    ++s.top;
    return true;
}

void pop(FixStack& s, const char* caller) {
    if (s.top <= 0) {
        format_message("%s - STACK EMPTY\n", caller);
        return;
    }
    --s.top;
}

// Converts all twelve words, translation included: 0x18000 becomes the bits of 1.5f. It must run
// once per matrix, since a second pass would read those float bits as an integer.
void tofloat(FixMatrix& m) {
    for (int32_t& word : m.m) word = std::bit_cast<int32_t>(static_cast<float>(word) / 65536.0f);
}

void readf(const FixMatrix& m, float f[12]) { std::memcpy(f, m.m, sizeof m.m); }
void writef(FixMatrix& m, const float f[12]) { std::memcpy(m.m, f, sizeof m.m); }

// New rows a' = c * a + s * b and b' = c * b - s * a, from the old rows (fixed point).
void rotaterows(FixMatrix& m, int ra, int rb, int32_t angle) {
    int32_t s = FIX_sin(angle), c = FIX_cos(angle);
    int32_t* a = &m.m[3 * ra];
    int32_t* b = &m.m[3 * rb];
    for (int i = 0; i < 3; ++i) {
        // Both results need the old a[i] and b[i], so neither is stored until both are computed.
        // FIX_cos(0) is 65535, so even a turn by 0 takes a 65536 entry down to 65535.
        int32_t na = add(FIX_mul(c, a[i]), FIX_mul(s, b[i]));
        int32_t nb = sub(FIX_mul(c, b[i]), FIX_mul(s, a[i]));
        a[i] = na;
        b[i] = nb;
    }
}

void rotaterowsf(FixMatrix& m, int ra, int rb, float angle) {
    float s = std::sin(angle), c = std::cos(angle);
    float f[12];
    readf(m, f);
    float* a = &f[3 * ra];
    float* b = &f[3 * rb];
    for (int i = 0; i < 3; ++i) {
        float na = c * a[i] + s * b[i];
        float nb = c * b[i] - s * a[i];
        a[i] = na;
        b[i] = nb;
    }
    writef(m, f);
}

void mapfixed(const FixMatrix& m, const int32_t in[3], int32_t out[3], bool translate) {
    // The result is gathered in r first, so in and out may be the same array.
    int32_t r[3];
    for (int i = 0; i < 3; ++i) {
        int32_t v = add(add(FIX_mul(in[0], m.m[i]), FIX_mul(in[1], m.m[3 + i])), FIX_mul(in[2], m.m[6 + i]));
        r[i] = translate ? add(v, m.m[9 + i]) : v;
    }
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

void mapfloat(const float f[12], const float* in, float* out, bool translate) {
    float r[3];
    for (int i = 0; i < 3; ++i) {
        float v = in[0] * f[i] + in[1] * f[3 + i] + in[2] * f[6 + i];
        r[i] = translate ? v + f[9 + i] : v;
    }
    for (int i = 0; i < 3; ++i) out[i] = r[i];
}

// Built-in back-end routines on stack 1's float top.
void builtin_scale(float a, float b, float c) {
    float f[12];
    readf(top1(), f);
    const float k[3] = {a, b, c};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i) f[3 * r + i] *= k[r];
    writef(top1(), f);
}

void builtin_trans(const float v[3]) {
    float f[12];
    readf(top1(), f);
    // The move is mapped through the rows before it is added, so it runs along the matrix's own
    // axes. Only words 9 to 11 change, so no temporary is needed.
    for (int i = 0; i < 3; ++i) f[9 + i] += v[0] * f[i] + v[1] * f[3 + i] + v[2] * f[6 + i];
    writef(top1(), f);
}

void builtin_multrans(const float* in, float* out, int32_t count) {
    float f[12];
    readf(top1(), f);
    for (int32_t i = 0; i < count; ++i) mapfloat(f, in + 3 * i, out + 3 * i, true);
}

void builtin_mul(const float* in, float* out, int32_t count) {
    float f[12];
    readf(top1(), f);
    for (int32_t i = 0; i < count; ++i) mapfloat(f, in + 3 * i, out + 3 * i, false);
}

void builtin_unused() {}
void builtin_rotx(float angle) { rotaterowsf(top1(), 1, 2, angle); }
void builtin_roty(float angle) { rotaterowsf(top1(), 2, 0, angle); }
void builtin_rotz(float angle) { rotaterowsf(top1(), 0, 1, angle); }
int32_t builtin_cpuid() { return 0; }

// The entries are matched to the slots by position. The three rotation slots share one signature,
// so swapping them would still compile; builtin_unused holds the fourth slot so that the later
// ones line up.
const MathBackend backend = {builtin_scale, builtin_trans, builtin_multrans, builtin_unused, builtin_mul,
                             builtin_rotx,  builtin_roty,  builtin_rotz,     builtin_cpuid};

}  // namespace

const MathBackend& mathbackend() { return backend; }
const char* mathbackendlibrary() { return "QLNMATH.dll"; }

int32_t initmathdll() {
    stack1.top = 0;
    stack1.m[0] = identity;
    // The vector-math library is a Windows DLL with no counterpart here: the built-in routines keep
    // every slot and there is no library entry to hand the stack to.
    return 0;
}

void pushidentity() {
    if (push(stack1, "pushidentity")) top1() = identity;
}

void pushidentityfloat() {
    if (push(stack1, "pushidentityfloat")) top1() = floatidentity();
}

void pushmatrix() {
    if (push(stack1, "pushmatrix")) top1() = stack1.m[stack1.top - 1];
}

void popmatrix() { pop(stack1, "popmatrix"); }

void loadmatrix(const int32_t m[12]) { std::memcpy(top1().m, m, sizeof top1().m); }
void getmatrix(int32_t out[12]) { std::memcpy(out, top1().m, sizeof top1().m); }
void getmatrix(float out[12]) { readf(top1(), out); }
void gettranslation(int32_t out[3]) { std::memcpy(out, &top1().m[9], 3 * sizeof(int32_t)); }

// The three rotations: about x turns rows 1 and 2, about y rows 2 and 0, about z rows 0 and 1.
// (About y: row 0 = c row 0 - s row 2 and row 2 = c row 2 + s row 0, i.e. a = row 2, b = row 0.)
void rotatematrixx(int32_t angle) { rotaterows(top1(), 1, 2, angle); }
void rotatematrixy(int32_t angle) { rotaterows(top1(), 2, 0, angle); }
void rotatematrixz(int32_t angle) { rotaterows(top1(), 0, 1, angle); }

// The factors are 16.16, so 0x8000 halves a row. The translation is left alone, because the scale
// acts on a point before the move.
void scalematrix(int32_t a, int32_t b, int32_t c) {
    const int32_t k[3] = {a, b, c};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 3; ++i) top1().m[3 * r + i] = FIX_mul(top1().m[3 * r + i], k[r]);
}

void translatematrix(const int32_t v[3]) {
    int32_t moved[3];
    // Like builtin_trans, this moves along the matrix's own axes: with row 0 = (0, FIX_ONE, 0), a
    // v of (FIX_ONE, 0, 0) adds FIX_ONE to the y translation.
    rotatepoint(v, moved);
    for (int i = 0; i < 3; ++i) top1().m[9 + i] = add(top1().m[9 + i], moved[i]);
}

void transposematrix() {
    int32_t* m = top1().m;
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c) {
            int32_t t = m[3 * r + c];
            m[3 * r + c] = m[3 * c + r];
            m[3 * c + r] = t;
        }
}

void transformpoint(const int32_t in[3], int32_t out[3]) { mapfixed(top1(), in, out, true); }
void rotatepoint(const int32_t in[3], int32_t out[3]) { mapfixed(top1(), in, out, false); }

void matrixtofloat() { tofloat(top1()); }

void transformpointf(const float in[3], float out[3]) {
    float f[12];
    readf(top1(), f);
    mapfloat(f, in, out, true);
}

void matrixangles(int16_t out[3]) {
    const int32_t* row1 = &top1().m[3];
    int32_t x = row1[0], y = row1[1], z = row1[2];
    int32_t yaw = FIX_atan2(y, x);
    // The first argument is the row's length in the xy plane, found by turning (y, x) back by yaw.
    // For row (0, FIX_ONE, FIX_ONE) yaw is 0, the length 65535 and pitch 512. The top must still
    // be fixed point, and either angle can come out as 4096.
    int32_t pitch = FIX_atan2(add(FIX_mul(y, FIX_cos(yaw)), FIX_mul(x, FIX_sin(yaw))), z);
    out[0] = 0;
    out[1] = static_cast<int16_t>(pitch);
    out[2] = static_cast<int16_t>(yaw);
}

int32_t matrixdepth() { return stack1.top; }

void resetmatrix2() {
    stack2.top = 0;
    stack2.m[0] = identity;
}

// The pointer names a slot of the stack, not the top as such: after a push or pop it still refers
// to the old slot.
FixMatrix* topmatrix2() { return &top2(); }

void pushmatrix2() {
    if (push(stack2, "pushmatrix2")) std::memcpy(top2().m, stack2.m[stack2.top - 1].m, 9 * sizeof(int32_t));
}

void popmatrix2() { pop(stack2, "popmatrix2"); }
void getmatrix2(int32_t out[12]) { std::memcpy(out, top2().m, sizeof top2().m); }
void getmatrix2(float out[12]) { readf(top2(), out); }

void rotatematrix2x(int32_t angle) { rotaterows(top2(), 1, 2, angle); }
void rotatematrix2y(int32_t angle) { rotaterows(top2(), 2, 0, angle); }
void rotatematrix2z(int32_t angle) { rotaterows(top2(), 0, 1, angle); }
// These three take radians and need a top already converted by matrix2tofloat, whereas the three
// above take 12-bit angles and need it unconverted.
void rotatematrix2xf(float angle) { rotaterowsf(top2(), 1, 2, angle); }
void rotatematrix2yf(float angle) { rotaterowsf(top2(), 2, 0, angle); }
void rotatematrix2zf(float angle) { rotaterowsf(top2(), 0, 1, angle); }
void matrix2tofloat() { tofloat(top2()); }
