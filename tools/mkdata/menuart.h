// The front end's menu art in "pix01.dat": four night-stadium backgrounds cut into eight 160 x 240
// tiles each (pictures 11-42), the nine overlay pictures of each (372-407: light flares, crowd
// flashes and banners that fade in and out over it) and the ticker's frame (371). Painted from code
// in 8-bit pictures over one dithered colour cube.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t MKMENU_FIRSTTILE = 11;
constexpr uint32_t MKMENU_FIRSTOVERLAY = 372;
constexpr uint32_t MKMENU_TICKERFRAME = 371;
constexpr int MKMENU_SETS = 4;
constexpr int MKMENU_OVERLAYS = 9;

// Picture records, in order: the 32 tiles (set by set, left to right then top to bottom), the 36
// overlays, the ticker frame. `font` is the lettering's TrueType file.
std::vector<std::vector<uint8_t>> MKMENU_pictures(const char* font);
