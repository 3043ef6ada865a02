// The match's scenery: the stadium models (three shapes sized by capacity, a lighter second model,
// the practice ground), the field surfaces by weather and turf with their marking layers, the
// placement model, the end zones and midfield logos of every team (lettered with DejaVu Sans Bold
// through FreeType), the bowl art, the skies, the rain and snow layers, the turf-wear marks, the
// default sponsor board and the grass grain of the field texture. Procedural and deterministic.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "archivewriter.h"

// Entries of "igt.dat": end zones, logos, far end-zone art and bowl logos (the vector grows as needed).
void MKSCENE_igt(std::vector<MkEntry>& entries);
// Entries of "model01.dat": stadiums, surfaces, marking layers, the placement model and the ball.
void MKSCENE_model01(std::vector<MkEntry>& entries);
// Entries of "holding.dat": wear kinds, skies, rain and snow, the default sponsor board.
void MKSCENE_holding(std::vector<MkEntry>& entries);
// "pix01.dat" entry 303: 256 x 256 bytes of grass grain, the detail the second texture stage adds to
// the surface near the camera (so small values: a light sparkle).
std::vector<uint8_t> MKSCENE_grassgrain();

// A grid's three entries: the cell map, the image of its tiles and the 256-colour palette.
struct MkGridArt {
    std::vector<uint8_t> map, image, palette;
};
// columns x rows cells of tiles (tile width x height, 8-bit) with the cell words given.
MkGridArt MKSCENE_gridart(uint16_t columns, uint16_t rows, const std::vector<uint16_t>& cells, uint16_t tilewidth,
                          uint16_t tileheight, const std::vector<std::vector<uint8_t>>& tiles,
                          const std::vector<uint16_t>& palette);
// An end zone (two tiles of 256 x 128) lettered with the text on a ground colour (0xRRGGBB).
MkGridArt MKSCENE_endzone(const std::string& text, uint32_t ground);
// A turf-wear kind image: 4 x 2 cells of 16 x 16, 16-bit.
std::vector<uint8_t> MKSCENE_wearkind(int kind);
