// Small per-vertex and per-pixel kernels: texture-coordinate scaling for a triangle batch and a
// 2x2 box filter that halves 32-bit images.
#pragma once
#include <cstdint>

// Layout of the vertices scaletexcoords walks: 28-byte records with q at 8, u at 16 and v at 20
// (floats), as the render queue lays them out.
enum : uint32_t { KERNEL_VERTEXSTRIDE = 28, KERNEL_VERTEXQ = 8, KERNEL_VERTEXU = 16, KERNEL_VERTEXV = 20 };

// The two factors the next scaletexcoords applies; the back end sets them just before the call.
void setscaletexcoords(float su, float sv);
// For each of count vertices: u = su * (q * u), v = sv * (q * v).
void scaletexcoords(void* vertices, uint32_t count);

// Halves a 32-bit image of width x height pixels (pitches in bytes): each output channel is
// ((a >> 1) + (b >> 1)) >> 1 + ((c >> 1) + (d >> 1)) >> 1 over its 2x2 block, computed on whole words.
// An odd last column or row is ignored; a width or height below 2 writes nothing.
void halveimage32(const void* source, void* destination, uint32_t width, uint32_t height, uint32_t sourcepitch,
                  uint32_t destinationpitch);
