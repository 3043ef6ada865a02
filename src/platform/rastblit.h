// The rasterizer's blit: a draw call whose triangles each have one depth and one colour, sampled
// from one level with one filter or untextured (text, pictures, sprites and 2D boxes: screen-aligned
// quads, and their pieces when clipped), is drawn here without the general span loop, to the same
// bytes.
#pragma once
#include <cstdint>

// Draws count / 3 triangles of the call (vertex records of stride bytes, laid out as the rasterizer's
// layout says) when every one of them and the call's states are ones the blit draws; false, nothing
// drawn, otherwise. The caller has checked the output, the mode and the layout against the stride.
bool rast_blit(const uint8_t* vertices, uint64_t count, uint32_t stride);

// For tests: the blit on (the default) or off, and the triangles it has drawn since the start.
void rast_blits(bool on);
uint64_t rast_blitted();
// For tests: the rectangles it has drawn as one from their two halves split along a diagonal (only
// the diagonal stepped row by row, or, at most eight pixels wide, each row's pixels from both
// halves' edges).
uint64_t rast_blitrectangles();
// For tests: bilinear samples eight at a time where the processor has AVX2 (the default), or four at
// a time; both give the same bytes. Returns whether eight are on.
bool rast_blitwide(bool on);
