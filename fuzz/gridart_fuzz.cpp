// Arbitrary bytes as a grid's three archive entries: byte 0 the mirror flags (bit 0 the columns,
// bit 1 the rows, bit 2 no palette), then a 32-bit length of the cell map, the map, a 32-bit length
// of the image, the image, and the rest the palette. Each entry lies in a heap block of its exact
// size; a grid is made only when every count and tile index fits its entry, and a half-turned copy
// of it shares its textures.
#include "scene/grids.h"
#include "texturefuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool take(const uint8_t*& p, size_t& left, std::vector<uint8_t>& out) {
    if (left < 4) return false;
    uint32_t n = 0;
    std::memcpy(&n, p, 4);
    p += 4;
    left -= 4;
    if (n > left) return false;
    out.assign(p, p + n);
    p += n;
    left -= n;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_starttextures(32u << 20, 4096, 0x1000000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t options = data[0];
    const uint8_t* p = data + 1;
    size_t left = size - 1;
    std::vector<uint8_t> map, image;
    if (!take(p, left, map) || !take(p, left, image)) return 0;
    const std::vector<uint8_t> palette(p, p + left);
    GridMesh grid{};
    grid.cellwidth = 100;
    grid.cellheight = 50;
    grid.flags = uint16_t((options & 1 ? GRID_MIRRORX : 0) | (options & 2 ? GRID_MIRRORY : 0));
    const bool withpalette = !(options & 4);
    const bool made = GRID_buildtextured(&grid, map.data(), uint32_t(map.size()), image.data(), uint32_t(image.size()),
                                         withpalette ? palette.data() : nullptr, uint32_t(palette.size()));
    if (made) {
        const uint32_t cells = grid.columns * grid.rows;
        if (!grid.world || !grid.cells || !GRID_checktiles(grid.map, cells, grid.tilecount)) __builtin_trap();
        GridMesh copy = grid;
        copy.flags = GRID_HALFTURN | GRID_COPY;
        copy.map = static_cast<uint16_t*>(MEM_alloc(0, cells * 2));
        if (!copy.map) __builtin_trap();
        std::memcpy(copy.map, grid.map, cells * 2);
        GRID_mirrormap(copy.map, grid.columns, grid.rows, GRID_HALFTURN);
        for (uint32_t i = 0; i < cells; i++) {
            GridCell cell{};
            GRID_cellcoords(&cell, grid.tiles[copy.map[i] & CELL_TILEMASK], copy.map[i]);
        }
        MEM_free(0, copy.map);
    } else if (grid.world || grid.tiles || grid.map) {
        __builtin_trap();   // a refused grid keeps nothing
    }
    GRID_free(&grid);
    if (PIX_palettecount() != 0) __builtin_trap();   // every registration released
    return 0;
}
