/*
 * Builds and draws three kinds of ground layer behind one grid object: a textured tile grid, a set
 * of fade lines and the turf-wear layer. The descriptor given to creategrid picks the kind, and
 * the id stored then steers both drawing and freeing. A textured grid is checked and copied out of
 * archive entries, its map mirrored, and texture coordinates and vertex positions worked out from
 * that map. Drawing has two stages: drawgrid queues a callback in the order table, and the
 * callback later projects, clips and emits the primitives. A copied grid has its own arrays but
 * borrows the tile table of its source, so the source has to outlive it.
 */
#include "scene/grids.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/archive.h"
#include "engine/fixmatrix.h"
#include "engine/mathops.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "presentation/cameras.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/views.h"
#include "render/vram.h"
#include "scene/turfwear.h"

namespace {

constexpr uint32_t GRIDLAYER = 26;
// The map header is two 16-bit words (columns, rows); the image header is four (tile count, width,
// height, bits per pixel).
constexpr uint32_t MAPHEADER = 4, IMAGEHEADER = 8, PALETTECOLOURS = 256;
// Clears bits 10 to 14, the red field of a 1555 colour, and keeps the top bit, green and blue.
constexpr uint16_t FIRSTCOLOURMASK = 0x83FF;
constexpr uint32_t MAXTILESIDE = 256;
// The fade layer: four bands across the field, 21 lines each, at a height just off the ground.
constexpr int32_t FADEBANDS = 4, FADELINES = 21, FADEHEIGHT = 600;
// Both count in index steps, two per five-yard line, so a distance of 6 is three lines or 15
// yards.
constexpr int32_t FADEMAXINDEX = 48, FADEKEEP = 6;
// 200.0 in 16.16; a line with an end at or nearer than this depth is not drawn.
constexpr int32_t FADEDEPTH = 0xC80000;
constexpr int64_t WORLDYARD = 5033165;   // 76.8 in 16.16

// Reads a little-endian word byte by byte, so the entry data needs no alignment.
uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Null means either zero bytes asked for or no memory left; callers treat both as failure.
void* alloczeroed(uint32_t bytes) {
    if (!bytes) return nullptr;
    void* block = MEM_alloc(0, bytes);
    if (block) std::memset(block, 0, bytes);
    return block;
}
void freeblock(void* block) {
    if (block) MEM_free(0, block);
}

// A power of two has one bit set: 64 & 63 is 0, while 48 & 47 is 32. Zero is refused explicitly.
bool ispoweroftwo(uint32_t n) { return n && !(n & (n - 1)); }

// Lays every vertex out from the origin and cell size.
void layoutvertices(GridMesh* g) {
    if (!g->world) return;
    for (uint32_t r = 0; r < g->vrows; r++)
        for (uint32_t c = 0; c < g->vcolumns; c++) {
            // Vertices lie row by row, three floats each, with a stride of vcolumns, which is one
            // more than the cell columns.
            float* v = g->world + 3 * (r * g->vcolumns + c);
            // The sum is made in 64 bits so that a negative origin and an unsigned cell size
            // combine correctly: origin -320, cell width 64 and column 3 give -128.
            v[0] = float(int64_t(g->xorigin) + int64_t(c) * g->cellwidth);
            v[1] = float(int64_t(g->yorigin) + int64_t(r) * g->cellheight);
            v[2] = 0.0f;
        }
}

// Reads the mirror bits out of the map, so it has to run after GRID_mirrormap.
void setcellcoords(GridMesh* g) {
    if (!g->cells || !g->map || !g->tiles) return;
    for (uint32_t i = 0; i < g->columns * g->rows; i++) {
        uint32_t tile = g->map[i] & CELL_TILEMASK;
        if (tile < g->tilecount) GRID_cellcoords(&g->cells[i], g->tiles[tile], g->map[i]);
    }
}

// The vertex and cell arrays (and the map copy) of columns x rows cells; false when memory runs out.
bool allocarrays(GridMesh* g) {
    // Neighbouring cells share vertices: 10 x 4 cells need 11 x 5 = 55 vertices but 40 cell
    // records.
    const uint32_t vertices = (g->columns + 1) * (g->rows + 1), cells = g->columns * g->rows;
    g->vcolumns = g->columns + 1;
    g->vrows = g->rows + 1;
    g->world = static_cast<float*>(alloczeroed(vertices * 3 * sizeof(float)));
    g->projected = static_cast<ProjPointF*>(alloczeroed(vertices * sizeof(ProjPointF)));
    g->cells = static_cast<GridCell*>(alloczeroed(cells * sizeof(GridCell)));
    g->map = static_cast<uint16_t*>(alloczeroed(cells * sizeof(uint16_t)));
    // Blocks that were obtained stay in the grid on failure; the caller releases them with
    // freearrays.
    return g->world && g->projected && g->cells && g->map;
}

// Takes a partly allocated set as well, since null blocks are skipped, and nulls every pointer so
// a second call frees nothing twice.
void freearrays(GridMesh* g) {
    freeblock(g->world);
    freeblock(g->projected);
    freeblock(g->cells);
    freeblock(g->map);
    g->world = nullptr;
    g->projected = nullptr;
    g->cells = nullptr;
    g->map = nullptr;
}

// For the owner of the tiles only; called on a copy it would destroy textures the source still
// draws with.
void freetiles(GridMesh* g) {
    if (!g->tiles) return;
    for (uint32_t i = 0; i < g->tilecount; i++)
        if (g->tiles[i].texture) freetexture(g->tiles[i].texture);
    freeblock(g->tiles);
    g->tiles = nullptr;
    g->tilecount = 0;
}

// One texture per tile of the image entry, 8-bit tiles through the palette entry (or the 8-bit
// screen format without one), 16-bit tiles as "a1 r5 g5 b5". False when a texture cannot be made.
bool loadtiles(GridMesh* g, const uint8_t* image, const uint8_t* palette, uint32_t count, uint32_t width,
               uint32_t height, uint32_t bits) {
    g->tiles = static_cast<GridTile*>(alloczeroed(count * sizeof(GridTile)));
    if (!g->tiles) return false;
    g->tilewidth = int16_t(width);
    g->tileheight = int16_t(height);
    g->bits = uint16_t(bits);
    PixFormat format = bits == 16 ? pixformat1555 : pixformat8;
    uint16_t colours[PALETTECOLOURS];
    if (bits == 8 && palette) {
        for (uint32_t i = 0; i < PALETTECOLOURS; i++) colours[i] = word(palette + 2 * i);
        colours[0] &= FIRSTCOLOURMASK;
        const PaletteDesc desc{0x7C00, 0x03E0, 0x001F, 0x8000, PALETTECOLOURS, 16, colours};
        format.paletteid = PIX_registerpalette(&desc);
        format.flags = PIXF_INDEXED;
        // The tile table is already allocated here with a count of 0; GRID_buildtextured releases
        // it when this returns false.
        if (format.paletteid < 0) return false;
    }
    // Tiles follow one another without gaps: a 64 x 64 tile takes 4096 bytes at 8 bits and 8192 at
    // 16.
    const uint32_t tilebytes = width * height * bits / 8;
    const uint32_t flags = ispoweroftwo(width) && ispoweroftwo(height) ? uint32_t(TEX_EXACT) : 0u;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; i++) {
        TexRect* texture = createtexture(width, height, flags, &format);
        if (!texture) {
            ok = false;
            break;
        }
        uploadtexture(texture, image + IMAGEHEADER + size_t(i) * tilebytes, width * bits / 8, &format);
        g->tiles[i] = GridTile{texture->x, texture->y, uint16_t(width), uint16_t(height), texture->page, texture};
        // Raised after each finished texture, so that after a failure part way freetiles releases
        // just the ones that were made.
        g->tilecount = uint16_t(i + 1);
    }
    // Released after the upload loop whether or not it succeeded, because the uploads read through
    // this palette id.
    if (bits == 8 && palette) PIX_releasepalette(format.paletteid);
    return ok;
}

// A textured grid from its three entries, read through the archive.
void maketexturedgrid(GridMesh* g, const GridDesc* desc) {
    const uint16_t archive = desc->archive;
    const uint32_t entries[3] = {uint32_t(uint16_t(desc->mapentry)), uint32_t(uint16_t(desc->imageentry)),
                                 uint32_t(uint16_t(desc->paletteentry))};
    const uint8_t* data[3] = {};
    uint32_t sizes[3] = {};
    for (int i = 0; i < 3; i++) {
        // A negative palette entry means the grid has none, so the third slot stays null.
        if (i == 2 && desc->paletteentry < 0) break;
        data[i] = static_cast<const uint8_t*>(ARC_getentry(archive, entries[i]));
        sizes[i] = data[i] ? ARC_entrysize(archive, entries[i]) : 0;
    }
    // A palette that was asked for but could not be read stops the build, rather than letting the
    // tiles load without it.
    if (data[0] && data[1] && (desc->paletteentry < 0 || data[2]))
        GRID_buildtextured(g, data[0], sizes[0], data[1], sizes[1], data[2], sizes[2]);
    // The entries can go now because the map was copied and the pixels uploaded; only those
    // actually obtained are released.
    for (int i = 0; i < 3; i++)
        if (data[i]) ARC_releaseentry(archive, entries[i]);
}

// A copy of the linked grid: its cells, tiles (textures shared), sizes and origin, with arrays of
// its own, mirrored as the copy's flags say.
void makecopy(GridMesh* g, const GridMesh* source) {
    // The copy's own flags must survive the whole-struct assignment below: they carry GRID_COPY,
    // which keeps GRID_free away from the shared tiles, and the copy's mirroring.
    const uint16_t flags = g->flags;
    *g = *source;
    g->flags = flags;
    // These still point at the source's arrays after the assignment. They are cleared before
    // allocarrays, or the failure path would free the source's memory.
    g->world = nullptr;
    g->projected = nullptr;
    g->cells = nullptr;
    g->map = nullptr;
    if (!source->map || !source->tiles || !allocarrays(g)) {
        freearrays(g);
        g->tiles = nullptr;
        g->tilecount = 0;
        g->columns = g->rows = g->vcolumns = g->vrows = 0;
        return;
    }
    std::memcpy(g->map, source->map, g->columns * g->rows * sizeof(uint16_t));
    // The source map already has the source's mirroring in it, so the copy's flags act on top:
    // mirroring in x on both gives back the unmirrored layout.
    GRID_mirrormap(g->map, g->columns, g->rows, g->flags);
    setcellcoords(g);
    layoutvertices(g);
}

void drawgridcallback(ObjRecord* object) {
    GridMesh* g = gridmesh(object);
    if (!g || !g->world || !g->cells || !g->tiles) return;
    const uint32_t vertices = g->vcolumns * g->vrows;
    pushmatrix();
    matrixtofloat();
    for (uint32_t i = 0; i < vertices; i++) PROJ_pointf(g->world + 3 * i, &g->projected[i]);
    popmatrix();
    // Alpha in the top byte over white; an alpha of 128 gives 0x80FFFFFF.
    const uint32_t colour = uint32_t(g->alpha) << 24 | 0xFFFFFF;
    for (uint32_t r = 0; r < g->rows; r++)
        for (uint32_t c = 0; c < g->columns; c++) {
            const GridCell& cell = g->cells[r * g->columns + c];
            // Corners run in the order GRID_cellcoords uses, with the texture's top edge on the
            // row of higher y. With 11 vertex columns the first cell takes vertices 11, 12, 1, 0.
            const uint32_t at[4] = {(r + 1) * g->vcolumns + c, (r + 1) * g->vcolumns + c + 1, r * g->vcolumns + c + 1,
                                    r * g->vcolumns + c};
            GridPoint corners[4];
            for (int k = 0; k < 4; k++) corners[k] = GridPoint{g->projected[at[k]], cell.u[k], cell.v[k]};
            GridVertex out[5];
            const int32_t n = GRID_clipcell(corners, out);
            if (!n) continue;
            setrenderstate(RS_TEXTURE, cell.handle);
            setrenderstate(RS_FILTER, 1);
            setrenderstate(RS_COLOUROP, 1);
            GRID_drawclipped(out, n, colour);
        }
}

// The camera target of the current view (the main camera's view callback), null when none.
const ObjRecord* viewtarget(const ViewRec* view) {
    // The callback is compared first because callbackdata is read as a CameraRec only on the
    // strength of that match.
    if (!view || view->callback != CAM_viewcallback || !view->callbackdata) return nullptr;
    return static_cast<const CameraRec*>(view->callbackdata)->target;
}

void drawfadecallback(ObjRecord* object) {
    GridMesh* g = gridmesh(object);
    if (!g || !currentview) return;
    const ObjRecord* target = viewtarget(currentview);
    // A mirrored view flips the sign of the target's y before the nearest line is chosen.
    FADE_draw(g, FADE_lineindex(target != nullptr, target ? target->pos[1] : 0, (currentview->flags & VIEW_MIRRORED) != 0));
}

void drawwearcallback(ObjRecord*) { drawfieldwear(); }

RenderVertex screenvertex(const GridVertex& v, uint32_t colour) {
    // Holding the depth at 1 or more keeps the reciprocal finite and no larger than 1.
    const float q = 1.0f / std::max(v.depth, 1.0f);
    return RenderVertex{v.sx, v.sy, q, colour, v.u, v.v, q};
}

}  // namespace

// The gate for every object entry point here: a null object, one without data or one of another
// type gives null, and the callers then do nothing.
GridMesh* gridmesh(ObjRecord* object) {
    return object && object->data && object->type == GRID_OBJTYPE ? static_cast<GridMesh*>(object->data) : nullptr;
}

bool GRID_buildtextured(GridMesh* g, const uint8_t* map, uint32_t mapsize, const uint8_t* image, uint32_t imagesize,
                        const uint8_t* palette, uint32_t palettesize) {
    uint32_t columns = 0, rows = 0, tiles = 0, width = 0, height = 0, bits = 0;
    // All size checks run before any allocation, and the palette is checked only when there is
    // one.
    bool ok = GRID_checkmap(map, mapsize, &columns, &rows) &&
              GRID_checkimage(image, imagesize, &tiles, &width, &height, &bits) &&
              (!palette || GRID_checkpalette(palette, palettesize));
    if (ok) {
        g->columns = columns;
        g->rows = rows;
        ok = allocarrays(g);
    }
    if (ok) {
        for (uint32_t i = 0; i < columns * rows; i++) g->map[i] = word(map + MAPHEADER + 2 * i);
        // Tile numbers are checked against the image before any texture is made, so no cell of a
        // finished grid points past the tile table.
        ok = GRID_checktiles(g->map, columns * rows, tiles) && loadtiles(g, image, palette, tiles, width, height, bits);
    }
    // One exit for every failure, whatever was allocated by then; zero sizes and null arrays leave
    // a grid that drawgrid does not queue.
    if (!ok) {
        freetiles(g);
        freearrays(g);
        g->columns = g->rows = g->vcolumns = g->vrows = 0;
        return false;
    }
    // Centres the grid on the object: 10 columns of 64 start at -320. Half the extent has to fit a
    // signed 16-bit value.
    g->xorigin = int16_t(-(int64_t(g->cellwidth) * columns) / 2);
    g->yorigin = int16_t(-(int64_t(rows) * g->cellheight) / 2);
    GRID_mirrormap(g->map, columns, rows, g->flags);
    setcellcoords(g);
    layoutvertices(g);
    return true;
}

// The wear grid hands over to the wear module, the fade grid owns no memory, and a copy frees its
// arrays but leaves the tiles to the source.
void GRID_free(GridMesh* g) {
    if (g->id == GRID_WEARID) {
        freefieldwear();
    } else if (g->id != GRID_FADEID) {
        if (!(g->flags & GRID_COPY)) freetiles(g);
        freearrays(g);
    }
    *g = GridMesh{};
}

bool GRID_checkmap(const uint8_t* data, uint32_t size, uint32_t* columns, uint32_t* rows) {
    if (!data || size < MAPHEADER) return false;
    const uint32_t c = word(data), r = word(data + 2);
    // The 2ull makes the product 64-bit, since 65535 x 65535 cells would overflow 32 bits. A 10 x
    // 4 map needs 4 + 80 = 84 bytes; longer data is accepted. The outputs are written only on
    // success.
    if (!c || !r || MAPHEADER + 2ull * c * r > size) return false;
    *columns = c;
    *rows = r;
    return true;
}

bool GRID_checkimage(const uint8_t* data, uint32_t size, uint32_t* tiles, uint32_t* width, uint32_t* height,
                     uint32_t* bits) {
    if (!data || size < IMAGEHEADER) return false;
    const uint32_t n = word(data), w = word(data + 2), h = word(data + 4), b = word(data + 6);
    if (!n || !w || !h || w > MAXTILESIDE || h > MAXTILESIDE || (b != 8 && b != 16)) return false;
    // A cell word can name no more than CELL_TILEMASK + 1 tiles. The size is again summed in 64
    // bits: 20 tiles of 64 x 64 at 8 bits need 8 + 81920 = 81928 bytes.
    if (n > CELL_TILEMASK + 1 || IMAGEHEADER + uint64_t(n) * w * h * (b / 8) > size) return false;
    *tiles = n;
    *width = w;
    *height = h;
    *bits = b;
    return true;
}

bool GRID_checkpalette(const uint8_t* data, uint32_t size) { return data && size >= 2 * PALETTECOLOURS; }

bool GRID_checktiles(const uint16_t* map, uint32_t cells, uint32_t tilecount) {
    for (uint32_t i = 0; i < cells; i++)
        if ((map[i] & CELL_TILEMASK) >= tilecount) return false;
    return true;
}

// Moves cells to the opposite side and also toggles each one's mirror bit, so the picture inside
// the tile turns with the grid. Because the bit is toggled and not set, an already mirrored tile
// turns back, and the same flags applied twice restore the map.
void GRID_mirrormap(uint16_t* map, uint32_t columns, uint32_t rows, uint16_t flags) {
    if (flags & GRID_MIRRORX)
        for (uint32_t r = 0; r < rows; r++) {
            uint16_t* row = map + r * columns;
            for (uint32_t c = 0; c < columns / 2; c++) {
                std::swap(row[c], row[columns - 1 - c]);
                row[c] ^= CELL_MIRRORX;
                row[columns - 1 - c] ^= CELL_MIRRORX;
            }
            // With an odd count the middle column has no partner: of 5 columns, 0 and 4 swap, 1
            // and 3 swap, and 2 only toggles its bit.
            if (columns & 1) row[columns / 2] ^= CELL_MIRRORX;
        }
    if (flags & GRID_MIRRORY)
        for (uint32_t c = 0; c < columns; c++) {
            for (uint32_t r = 0; r < rows / 2; r++) {
                uint16_t& a = map[r * columns + c];
                uint16_t& b = map[(rows - 1 - r) * columns + c];
                std::swap(a, b);
                a ^= CELL_MIRRORY;
                b ^= CELL_MIRRORY;
            }
            if (rows & 1) map[(rows / 2) * columns + c] ^= CELL_MIRRORY;
        }
}

void GRID_cellcoords(GridCell* cell, const GridTile& tile, uint16_t cellword) {
    // Half a texel in from each side, so filtering does not reach the neighbouring texture: x 64
    // and width 64 give 64.5 to 127.5.
    const float l = tile.x + 0.5f, r = float(tile.x + tile.width) - 0.5f;
    const float t = tile.y - 0.5f, b = float(tile.y + tile.height) + 0.5f;
    // Corner order (L,T) (R,T) (R,B) (L,B), with the mirrored sides swapped.
    const bool mx = cellword & CELL_MIRRORX, my = cellword & CELL_MIRRORY;
    // Mirroring swaps the texture coordinates and leaves the corner order alone, so the cell's
    // outline does not change.
    const float left = mx ? r : l, right = mx ? l : r, top = my ? b : t, bottom = my ? t : b;
    const float us[4] = {left, right, right, left}, vs[4] = {top, top, bottom, bottom};
    std::copy_n(us, 4, cell->u);
    std::copy_n(vs, 4, cell->v);
    cell->handle = tile.handle;
}

// Returns 0 or the 3 to 5 points left of the cell after cutting at the near plane. One corner
// behind leaves 5 points, two neighbours 4, three 3. Cells are flat parallelograms, so two
// opposite corners cannot be behind alone, and five output slots are enough.
int32_t GRID_clipcell(const GridPoint corners[4], GridVertex out[5]) {
    const ViewValues& view = MATH_view();
    const float nearz = PROJ_getnear().nearf;
    int32_t n = 0;
    bool behind = false;
    for (int i = 0; i < 4; i++) behind = behind || corners[i].p.code == PROJ_BEHIND;
    if (!behind) {
        for (int i = 0; i < 4; i++)
            out[n++] = GridVertex{corners[i].p.sx, corners[i].p.sy, corners[i].p.depth, corners[i].u, corners[i].v};
    } else {
        // Starts from the last corner so that the closing edge from 3 to 0 is cut like the others.
        const GridPoint* previous = &corners[3];
        for (int i = 0; i < 4; i++) {
            const GridPoint* current = &corners[i];
            const bool pb = previous->p.code == PROJ_BEHIND, cb = current->p.code == PROJ_BEHIND;
            if (pb != cb) {
                const float dz = current->p.z - previous->p.z;
                // The share of the edge up to the near plane: z from 5 to 25 with the plane at 10
                // gives 5 / 20 = 0.25. Position and texture coordinates use the same share.
                const float t = dz != 0.0f ? (nearz - previous->p.z) / dz : 0.0f;
                const float x = previous->p.x + (current->p.x - previous->p.x) * t;
                const float y = previous->p.y + (current->p.y - previous->p.y) * t;
                const float z = std::max(nearz, 1.0f);
                // The cut point is new and has no projected position yet, so it is put on the
                // screen here, from the view's centre and scale.
                out[n++] = GridVertex{view.width * 0.5f + x * view.scale / z, view.height * 0.5f + y * view.scale / z, z,
                                      previous->u + (current->u - previous->u) * t,
                                      previous->v + (current->v - previous->v) * t};
            }
            if (!cb) out[n++] = GridVertex{current->p.sx, current->p.sy, current->p.depth, current->u, current->v};
            previous = current;
        }
    }
    if (n < 3) return 0;
    // Off the screen on one side: nothing.
    bool left = true, right = true, above = true, below = true;
    // Points must all lie beyond the same edge for the cell to be dropped. A large cell whose
    // corners are outside on different sides may still cover the screen, so it is kept.
    for (int32_t i = 0; i < n; i++) {
        left = left && out[i].sx < 0.0f;
        right = right && out[i].sx >= float(view.width);
        above = above && out[i].sy < 0.0f;
        below = below && out[i].sy >= float(view.height);
    }
    return left || right || above || below ? 0 : n;
}

// Returns the number of primitives emitted. Five points become triangle 0 1 2 and quad 2 3 4 0,
// which share the edge between points 0 and 2; other counts draw nothing.
int32_t GRID_drawclipped(const GridVertex* vertices, int32_t count, uint32_t colour) {
    static const int first[3] = {0, 1, 2};
    static const int quad[4] = {0, 1, 2, 3};
    static const int rest[4] = {2, 3, 4, 0};
    auto emit = [&](uint32_t type, const int* order, int n) {
        begindraw(type);
        for (int i = 0; i < n; i++) vertexptr[i] = screenvertex(vertices[order[i]], colour);
        commitdraw();
    };
    switch (count) {
    case 3: emit(PRIM_TRIANGLE, first, 3); return 1;
    case 4: emit(PRIM_QUAD, quad, 4); return 1;
    case 5:
        emit(PRIM_TRIANGLE, first, 3);
        emit(PRIM_QUAD, rest, 4);
        return 2;
    default: return 0;
    }
}

// Gives the index of the line at or next toward midfield from the target, 20 being midfield.
// Division truncates toward zero: 12 yards gives 2 * 2 + 20 = 24, and -12 gives 16. Only the upper
// end is limited.
int32_t FADE_lineindex(bool hastarget, int32_t targety, bool mirrored) {
    if (!hastarget) return FADE_NOTARGET;
    int32_t yards = targety / (1 << 20);
    if (mirrored) yards = -yards;
    return std::min(2 * (yards / 5) + 20, FADEMAXINDEX);
}

// Lines near the target get no fade. For index 24 that is d from 18 to 30, the seven lines from -5
// to 25 yards.
bool FADE_skipped(int32_t k, int32_t d) { return std::abs(k - d) <= FADEKEEP; }

// Opacity grows with distance from the target: 8 steps give 80 and 40 steps 144. The result fits a
// byte up to a distance of 95.
uint8_t FADE_alpha(int32_t k, int32_t d) { return uint8_t((std::abs(k - d) + 32) * 2); }

// Returns the number of line segments drawn, at most 56 with the target at midfield: 14 of 21
// lines in each of four bands.
int32_t FADE_draw(const GridMesh* mesh, int32_t k) {
    if (!mesh) return 0;
    int32_t drawn = 0;
    const uint32_t rgb = uint32_t(mesh->colour[0]) << 16 | uint32_t(mesh->colour[1]) << 8 | mesh->colour[2];
    for (int32_t band = 0; band < FADEBANDS; band++) {
        // Each line's two ends at x = -24 + 12 band and 12 more yards.
        int32_t points[FADELINES * 2 * 3];
        for (int32_t i = 0; i < FADELINES; i++)
            for (int32_t end = 0; end < 2; end++) {
                int32_t* p = points + 3 * (2 * i + end);
                p[0] = int32_t((-24 + 12 * (band + end)) * WORLDYARD);
                p[1] = int32_t((-50 + 5 * i) * WORLDYARD);
                p[2] = FADEHEIGHT;
            }
        ScreenVertex screen[FADELINES * 2];
        PROJ_points(points, screen, FADELINES * 2);
        for (int32_t i = 0; i < FADELINES; i++) {
            const int32_t d = 2 * i;
            if (FADE_skipped(k, d)) continue;
            const ScreenVertex& a = screen[2 * i];
            const ScreenVertex& b = screen[2 * i + 1];
            // Segments are not clipped, so one near end drops the whole segment; the other bands
            // of that line are tested separately. The test also keeps the divisor below above
            // zero.
            if (a.depth <= FADEDEPTH || b.depth <= FADEDEPTH) continue;
            setrenderstate(RS_TEXTURE, 0xFFFFFFFF);
            setrenderstate(RS_COLOUROP, 0);
            setrenderstate(RS_ALPHATEST, 1);
            const uint32_t colour = uint32_t(FADE_alpha(k, d)) << 24 | rgb;
            begindraw(PRIM_LINE);
            for (int e = 0; e < 2; e++) {
                const ScreenVertex& s = e ? b : a;
                // Both values are 16.16, so this is the plain reciprocal of the depth: at depth
                // 400 it is 0.0025.
                const float q = 65536.0f / float(s.depth);
                vertexptr[e] = RenderVertex{s.sx / 65536.0f, s.sy / 65536.0f, q, colour, 0, 0, q};
            }
            commitdraw();
            drawn++;
        }
    }
    return drawn;
}

// Overwrites the mesh without freeing it, so the object must not hold a built grid already. The
// fade flag is tested first, then the wear entry, then the copy flag; what remains is a textured
// grid.
void creategrid(ObjRecord* object, const void* argument) {
    GridMesh* g = gridmesh(object);
    if (!g) return;
    *g = GridMesh{};
    object->flags = OBJF_ACTIVE;
    std::fill_n(object->pos, 3, 0);
    std::fill_n(object->vel, 3, 0);
    const auto* desc = static_cast<const GridDesc*>(argument);
    if (!desc) return;
    g->flags = desc->flags;
    if (desc->flags & GRID_FADE) {
        g->id = GRID_FADEID;
        // Only the colour is needed: FADE_draw computes the lines' positions and alpha anew on
        // each call.
        g->colour[0] = desc->red;
        g->colour[1] = desc->green;
        g->colour[2] = desc->blue;
        return;
    }
    if (desc->mapentry == GRID_WEARENTRY) {
        g->id = GRID_WEARID;
        g->alpha = 255;
        initfieldwear();
        return;
    }
    if (desc->flags & GRID_COPY) {
        // The linked grid must be built by now, since its map and tiles are read at once. A link
        // that is not a grid leaves this one empty.
        if (const GridMesh* source = gridmesh(desc->linked)) makecopy(g, source);
        return;
    }
    g->alpha = 255;
    // A negative size becomes 0 instead of wrapping to a huge unsigned number.
    g->cellwidth = uint32_t(std::max<int16_t>(desc->cellwidth, 0));
    g->cellheight = uint32_t(std::max<int16_t>(desc->cellheight, 0));
    maketexturedgrid(g, desc);
}

void destroygrid(ObjRecord* object) {
    if (GridMesh* g = gridmesh(object)) GRID_free(g);
}

// Only queues the work; the callback gets the object itself, so it has to stay alive until the
// order table has been run. A textured grid whose build failed has no vertex array and is not
// queued.
int32_t drawgrid(ObjRecord* object, void* table) {
    GridMesh* g = gridmesh(object);
    if (!g) return 0;
    auto* t = static_cast<OrderTable*>(table);
    if (g->id == GRID_FADEID) adddraw(t, drawfadecallback, object, GRIDLAYER);
    else if (g->id == GRID_WEARID) adddraw(t, drawwearcallback, object, WEAR_LAYER);
    else if (g->world) adddraw(t, drawgridcallback, object, GRIDLAYER);
    return 0;
}

void setgridlayout(ObjRecord* object, uint32_t word) {
    GridMesh* g = gridmesh(object);
    if (!g) return;
    g->layout = word;
    // Vertex positions are stored, not worked out while drawing, so they are laid out again here;
    // the cells' texture coordinates stay as they were.
    layoutvertices(g);
}

// Read when a textured grid is drawn, so it takes effect at the next draw without a rebuild. Fade
// lines ignore it and use FADE_alpha.
void setgridalpha(ObjRecord* object, uint8_t alpha) {
    if (GridMesh* g = gridmesh(object)) g->alpha = alpha;
}
