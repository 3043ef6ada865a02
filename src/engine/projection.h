// Camera-space transform, projection and near-plane clipping of the 3D scene's points. Points are
// mapped by the top of fixed-point matrix stack 1 (the view's camera transform) and projected with
// the current view's projection scale onto its viewport (MATH_view).
#pragma once
#include <cstdint>

// Clip codes.
constexpr uint8_t PROJ_VISIBLE = 1;   // projected and usable
constexpr uint8_t PROJ_BEHIND = 2;    // behind the near plane
constexpr uint8_t PROJ_UNUSABLE = 8;  // too far to the side to project, or the screen position overflowed

struct ProjPoint {
    int32_t x, y, z;      // camera space, 16.16
    int32_t sx, sy;       // screen, 16.16 pixels
    int32_t depth;        // the camera z
    int16_t u, v;         // texture coordinates, carried through clipping
    uint8_t code;
};

struct ScreenVertex {
    int32_t sx, sy, depth;   // 16.16
    int16_t u, v;
};

struct ProjPointF {
    float x, y, z;
    float sx, sy, depth;
    uint8_t code;
};

struct ScreenVertexF {
    float sx, sy, depth;
};

struct ScreenPoint {
    int32_t x, y;   // whole pixels
};

// The near plane as PROJ_setnear stored it.
struct ProjNear {
    int32_t units;        // n, whole units
    int32_t fixed;        // n * 65536
    int32_t reciprocal;   // (65536 / (n * 256)) * 256; 65536 when n is 0
    float nearf;
    float reciprocalf;    // 1 / nearf; 0 when nearf is 0
};

void PROJ_setnear(int32_t n, float nearf);
const ProjNear& PROJ_getnear();

// One ProjPoint per point (u and v untouched). Batches of 4 or more are mapped in float.
void PROJ_points32(const int32_t* points, ProjPoint* out, int32_t count);
// The same for points in whole units, always in fixed point.
void PROJ_points16(const int16_t* points, ProjPoint* out, int32_t count);
// Maps and projects without clip codes: a point at z <= 1.0 gets screen (-1.0, -1.0) and its z as
// depth. Batches of 2 or more are mapped in float.
void PROJ_points(const int32_t* points, ScreenVertex* out, int32_t count);
// Float points through the back end's FVecMulTrans (stack 1's top must be in float form): screen
// (x s / z + W / 2, y s / z + H / 2) when z > 1, else (-1, -1); the camera z is stored either way.
void PROJ_pointsf(const float* points, ProjPointF* out, int32_t count);
void PROJ_pointf(const float point[3], ProjPointF* out);

// Clips a polygon of 1 to 4 points against the near plane and rejects it when it lies off screen.
// out needs room for count + 1 vertices. Returns the number of vertices written, or 1 when nothing
// is to be drawn.
int32_t PROJ_clippoly(const ProjPoint* points, int32_t count, ScreenVertex* out);
int32_t PROJ_clippolyf(const ProjPointF* points, int32_t count, ScreenVertexF* out);
// Clips a segment against the near plane and the screen rectangle. Returns 2 when a visible segment
// was written to out[0..1], 1 when nothing is to be drawn.
int32_t PROJ_clipedge(const ProjPoint points[2], ScreenPoint out[2]);
