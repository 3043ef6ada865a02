// Small per-vertex and per-pixel kernels: texture-coordinate scaling for a triangle batch and a
// 2x2 box filter that halves 32-bit images.
#pragma once
#include "render/renderqueue.h"

#include <cstdint>

// The two factors the next scaletexcoords applies; the back end sets them just before the call.
void setscaletexcoords(float su, float sv);
// For each of count vertices: u = su * (q * u), v = sv * (q * v).
void scaletexcoords(RenderVertex* vertices, uint32_t count);

// Halves a 32-bit image of width x height pixels (pitches in bytes): each output channel is
// ((a >> 1) + (b >> 1)) >> 1 + ((c >> 1) + (d >> 1)) >> 1 over its 2x2 block, computed on whole words.
// An odd last column or row is ignored; a width or height below 2 writes nothing.
void halveimage32(const void* source, void* destination, uint32_t width, uint32_t height, uint32_t sourcepitch,
                  uint32_t destinationpitch);
