// Two small stacks of 3x4 fixed-point matrices and the float math back end that works on stack 1's
// top once it has been turned into floats.
//
// A matrix is twelve 32-bit words: rows 0, 1, 2 (the images of the x, y and z unit vectors), then
// the translation. A point v maps to v.x * row 0 + v.y * row 1 + v.z * row 2 + translation, each
// product formed in 64 bits and shifted right by 16. After matrixtofloat / matrix2tofloat the same
// twelve words hold 32-bit floats (read them with std::bit_cast or the float overloads below).
#pragma once
#include <cstdint>

constexpr int FIXMAT_DEPTH = 16;   // matrices per stack

struct FixMatrix {
    int32_t m[12];
};

// 16.16 product: the 64-bit product shifted right by 16 (arithmetic).
constexpr int32_t FIX_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

// The float back end: nine routine slots, all acting on stack 1's float top (angles in radians).
struct MathBackend {
    void (*FMatScale)(float a, float b, float c);
    void (*FVecTrans)(const float v[3]);
    void (*FVecMulTrans)(const float* in, float* out, int32_t count);   // count points of 3 floats
    void (*unused)();
    void (*FVecMul)(const float* in, float* out, int32_t count);        // without translation
    void (*FMatRotX)(float angle);
    void (*FMatRotY)(float angle);
    void (*FMatRotZ)(float angle);
    int32_t (*AMDCPUID)();
};

const MathBackend& mathbackend();
// The library the back end would take its routines from.
const char* mathbackendlibrary();

// Stack 1 (camera and model transforms).
// Restarts the stack (top 0, identity). The vendor library it would load has no counterpart on this
// platform, so the built-in routines stay and the result is always 0.
int32_t initmathdll();
void pushidentity();
void pushidentityfloat();
void pushmatrix();
void popmatrix();
void loadmatrix(const int32_t m[12]);
void getmatrix(int32_t out[12]);
void getmatrix(float out[12]);   // the same words, for a top turned into floats
void gettranslation(int32_t out[3]);
void rotatematrixx(int32_t angle);
void rotatematrixy(int32_t angle);
void rotatematrixz(int32_t angle);
void scalematrix(int32_t a, int32_t b, int32_t c);
void translatematrix(const int32_t v[3]);
void transposematrix();
void transformpoint(const int32_t in[3], int32_t out[3]);
void rotatepoint(const int32_t in[3], int32_t out[3]);
void matrixtofloat();
void transformpointf(const float in[3], float out[3]);
// From row 1 = (x, y, z): out = {0, pitch, yaw}.
void matrixangles(int16_t out[3]);
int32_t matrixdepth();   // stack 1's top index

// Stack 2 (rotations only).
void resetmatrix2();
FixMatrix* topmatrix2();
void pushmatrix2();   // copies rows 0-2 only; the new top's translation keeps what it held
void popmatrix2();
void getmatrix2(int32_t out[12]);
void getmatrix2(float out[12]);
void rotatematrix2x(int32_t angle);
void rotatematrix2y(int32_t angle);
void rotatematrix2z(int32_t angle);
void rotatematrix2xf(float angle);
void rotatematrix2yf(float angle);
void rotatematrix2zf(float angle);
void matrix2tofloat();
