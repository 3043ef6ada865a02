// Background images of the stadium scene in the game's format (width, height, bits per pixel, the
// pixels, and for 8 bits a palette of 256 "r5 g5 b5" colours): a tiling cloud sky made of value
// noise, the rain splash sheet and the snow flake sheet (8-bit, colour-keyed by their first pixel).
#pragma once
#include <cstdint>
#include <vector>

// An 8-bit image: palette holds 256 red, green, blue triples (0..255).
std::vector<uint8_t> MKSKY_image8(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels,
                                  const std::vector<uint8_t>& palette);
// A 16-bit image of "a1 r5 g5 b5" pixels.
std::vector<uint8_t> MKSKY_image16(uint16_t width, uint16_t height, const std::vector<uint16_t>& pixels);

// A sky of width x height that tiles in both directions: blue with white and grey clouds. The seed
// picks the clouds; cover (0..255) how much of the sky they fill.
std::vector<uint8_t> MKSKY_sky(uint16_t width, uint16_t height, uint32_t seed, uint8_t cover);
// 64 x 32: eight 16 x 16 rain splash frames (four a row), a crown of droplets that rises and falls.
std::vector<uint8_t> MKSKY_rainsheet();
// 64 x 32: eight 16 x 16 snow flakes of different shapes and sizes, the largest first.
std::vector<uint8_t> MKSKY_snowsheet();
