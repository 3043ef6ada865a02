// Grid objects: map mirroring, cell texture corners, near-plane clipping of a cell, the checks of the
// three art entries, textured grids and their half-turned copies, and the yard-line fade layer.
#include "scene/grids.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/vram.h"
#include "scene/scene_fixture.h"

namespace {

using V = std::vector<uint16_t>;
// Both bits are or-ed onto a tile index to make one map word, so 3 | X is tile 3 mirrored in x.
constexpr uint16_t X = CELL_MIRRORX, Y = CELL_MIRRORY;

// GRID_mirrormap has two jobs for each cell: move the word to its mirrored place and flip the
// matching bit, so that the tile's own picture turns along with the grid.
TEST(GridMap, MirroringSwapsCellsAndTogglesTheirBits)
{
    struct Case {
        uint32_t columns, rows;
        uint16_t flags;
        V in, out;
    };
    // Words run row by row. In the 4 x 2 half turn the word at place i goes to place 7 - i, so
    // tile 0 ends last with both bits set; the flags 0 row must come back untouched.
    const Case cases[] = {
        // 3 x 3: the middle column's cells toggle alone.
        {3, 3, GRID_MIRRORX, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {2 | X, 1 | X, 0 | X, 5 | X, 4 | X, 3 | X, 8 | X, 7 | X, 6 | X}},
        {3, 3, GRID_MIRRORY, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {6 | Y, 7 | Y, 8 | Y, 3 | Y, 4 | Y, 5 | Y, 0 | Y, 1 | Y, 2 | Y}},
        {3, 3, GRID_HALFTURN, {0, 1, 2, 3, 4, 5, 6, 7, 8},
         {8 | X | Y, 7 | X | Y, 6 | X | Y, 5 | X | Y, 4 | X | Y, 3 | X | Y, 2 | X | Y, 1 | X | Y, 0 | X | Y}},
        // A mirrored cell mirrored again loses its bit.
        {3, 3, GRID_MIRRORX, {0 | X, 1, 2, 3, 4 | X, 5, 6, 7, 8}, {2 | X, 1 | X, 0, 5 | X, 4, 3 | X, 8 | X, 7 | X, 6 | X}},
        // 4 x 2: no middle cell either way.
        {4, 2, GRID_MIRRORX, {0, 1, 2, 3, 4, 5, 6, 7}, {3 | X, 2 | X, 1 | X, 0 | X, 7 | X, 6 | X, 5 | X, 4 | X}},
        {4, 2, GRID_MIRRORY, {0, 1, 2, 3, 4, 5, 6, 7}, {4 | Y, 5 | Y, 6 | Y, 7 | Y, 0 | Y, 1 | Y, 2 | Y, 3 | Y}},
        {4, 2, GRID_HALFTURN, {0, 1, 2, 3, 4, 5, 6, 7},
         {7 | X | Y, 6 | X | Y, 5 | X | Y, 4 | X | Y, 3 | X | Y, 2 | X | Y, 1 | X | Y, 0 | X | Y}},
        {4, 2, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // The map is rewritten in place, so each case works on a copy of its input.
        V map = c.in;
        GRID_mirrormap(map.data(), c.columns, c.rows, c.flags);
        EXPECT_EQ(map, c.out) << c.columns << "x" << c.rows << " flags " << std::hex << c.flags;
    }
}

TEST(GridCells, TextureCornersFollowTheMirrorBits)
{
    // Tile at (16, 32), 64 x 32: L 16.5, R 79.5, T 31.5, B 64.5.
    const GridTile tile{16, 32, 64, 32, 7, nullptr};
    struct Case {
        uint16_t word;
        float u[4], v[4];
    };
    // Corners go round the cell: left top, right top, right bottom, left bottom. X exchanges the
    // two u values and leaves v alone; Y does the reverse.
    const Case cases[] = {
        {3, {16.5f, 79.5f, 79.5f, 16.5f}, {31.5f, 31.5f, 64.5f, 64.5f}},
        {3 | X, {79.5f, 16.5f, 16.5f, 79.5f}, {31.5f, 31.5f, 64.5f, 64.5f}},
        {3 | Y, {16.5f, 79.5f, 79.5f, 16.5f}, {64.5f, 64.5f, 31.5f, 31.5f}},
        {3 | X | Y, {79.5f, 16.5f, 16.5f, 79.5f}, {64.5f, 64.5f, 31.5f, 31.5f}},
    };
    for (const Case& c : cases) {
        GridCell cell{};
        GRID_cellcoords(&cell, tile, c.word);
        for (int k = 0; k < 4; k++) {
            EXPECT_FLOAT_EQ(cell.u[k], c.u[k]) << std::hex << c.word << " corner " << k;
            EXPECT_FLOAT_EQ(cell.v[k], c.v[k]) << std::hex << c.word << " corner " << k;
        }
        // The handle is the one in the tile passed in; the index 3 in the word plays no part here.
        EXPECT_EQ(cell.handle, 7);
    }
}

TEST(GridEntries, EveryCountAndIndexIsCheckedAgainstTheEntry)
{
    uint32_t a = 0, b = 0, c = 0, d = 0;
    // A map entry starts with its columns and rows, followed by one word a cell: here 2 x 2 and
    // four cells.
    const std::vector<uint8_t> map22 = words({2, 2, 0, 1, 1, 0});
    EXPECT_TRUE(GRID_checkmap(map22.data(), uint32_t(map22.size()), &a, &b));
    EXPECT_EQ(a, 2u);
    EXPECT_EQ(b, 2u);
    // Refused in turn: no counts, one count, three cells where 2 x 2 needs four, no columns, and
    // 65535 x 65535 cells claimed by an entry that holds one.
    for (const auto& bad : {words({}), words({2}), words({2, 2, 0, 1, 1}), words({0, 1}), words({0xFFFF, 0xFFFF, 0})})
        EXPECT_FALSE(GRID_checkmap(bad.data(), uint32_t(bad.size()), &a, &b)) << bad.size();

    // Four header words, then the given number of zero bytes; the last argument counts bytes, not
    // pixels, so a case can be one byte short.
    auto image = [](uint32_t tiles, uint32_t w, uint32_t h, uint32_t bits, size_t pixels) {
        std::vector<uint8_t> out = words({tiles, w, h, bits});
        out.resize(out.size() + pixels);
        return out;
    };
    struct ImageCase {
        std::vector<uint8_t> bytes;
        bool good;
    };
    // Two 4 x 4 tiles need 32 bytes at 8 bits and 64 at 16, so 63 fails. The 4-bit, 24-bit and
    // 512-wide images have bytes enough and fail for their depth or width. The last needs 65535 x
    // 256 x 256 x 2 bytes, a product past 32 bits.
    const ImageCase images[] = {
        {image(2, 4, 4, 8, 32), true},     {image(2, 4, 4, 16, 64), true},  {image(2, 4, 4, 16, 63), false},
        {image(3, 4, 4, 8, 32), false},    {image(1, 4, 4, 4, 32), false},  {image(1, 4, 4, 24, 64), false},
        {image(0, 4, 4, 8, 0), false},     {image(1, 0, 4, 8, 0), false},   {image(1, 512, 1, 8, 512), false},
        {image(0xFFFF, 256, 256, 16, 64), false},
    };
    for (const ImageCase& i : images)
        EXPECT_EQ(GRID_checkimage(i.bytes.data(), uint32_t(i.bytes.size()), &a, &b, &c, &d), i.good) << i.bytes.size();
    EXPECT_FALSE(GRID_checkimage(nullptr, 0, &a, &b, &c, &d));

    // A palette is 256 colours of two bytes, so 512 bytes pass and 511 do not.
    const std::vector<uint8_t> palette(512), shortpalette(511);
    EXPECT_TRUE(GRID_checkpalette(palette.data(), 512));
    EXPECT_FALSE(GRID_checkpalette(shortpalette.data(), 511));

    // The highest index is 2, in 2 | Y: three tiles are enough and two are not.
    const V cells = {0, 1 | X, 2 | Y, 1};
    EXPECT_TRUE(GRID_checktiles(cells.data(), 4, 3));
    EXPECT_FALSE(GRID_checktiles(cells.data(), 4, 2));   // the mirror bits are no part of the index
}

TEST(GridFade, TheBallsLineAndThreeEitherSideAreNeverFaded)
{
    // Positions along the field are fixed point with 20 fraction bits.
    constexpr int32_t YARD = 1 << 20;
    struct Case {
        bool target;
        int32_t y;
        bool mirrored;
        int32_t k;
    };
    // The index is 20 plus 2 for each whole five yards: 23 yards give 20 + 2 * 4 = 28. The
    // division drops toward zero, so -23 yards give 12, and mirroring negates y first. At 100
    // yards the sum would be 60, but the result is held to 48.
    const Case cases[] = {
        {false, 0, false, FADE_NOTARGET}, {true, 0, false, 20},          {true, 23 * YARD, false, 28},
        {true, 23 * YARD, true, 12},      {true, -23 * YARD, false, 12}, {true, 4 * YARD + YARD - 1, false, 20},
        {true, 60 * YARD, false, 44},     {true, 100 * YARD, false, 48},
    };
    for (const Case& c : cases) EXPECT_EQ(FADE_lineindex(c.target, c.y, c.mirrored), c.k) << c.y;
    // Without a target no line is skipped.
    for (int32_t d = 0; d <= 40; d += 2) EXPECT_FALSE(FADE_skipped(FADE_NOTARGET, d)) << d;
    // The ball on line i: lines i-3 .. i+3 kept, i-4 and i+4 faded.
    for (int32_t i = 0; i <= 20; i++) {
        // Lines are numbered in steps of two on both sides of the comparison, so three lines
        // either way is a difference of 6.
        const int32_t k = 2 * i;
        for (int32_t j = 0; j <= 20; j++) EXPECT_EQ(FADE_skipped(k, 2 * j), std::abs(i - j) <= 3) << i << " " << j;
    }
    // These values fit (|k - d| + 32) * 2, kept to 8 bits: (40 + 32) * 2 = 144 and (8 + 32) * 2 =
    // 80. Without a target the sum is 574, which wraps to 62.
    EXPECT_EQ(FADE_alpha(40, 0), 144);
    EXPECT_EQ(FADE_alpha(20, 28), 80);
    EXPECT_EQ(FADE_alpha(FADE_NOTARGET, 0), uint8_t((255 + 32) * 2));
}

class Grids : public SceneTest {
protected:
    // A 2 x 1 grid of two 8 x 4 tiles, 8-bit, with a palette.
    uint16_t writegrid(std::vector<uint8_t> map, std::vector<uint8_t> image, std::vector<uint8_t> palette) {
        // Entry 0 stays empty. The places of image, map and palette must agree with the entry
        // numbers that make() puts in the descriptor.
        std::vector<MkEntry> entries(4);
        entries[1] = {std::move(image), false};
        entries[2] = {std::move(map), false};
        entries[3] = {std::move(palette), false};
        return writearchive("grid.dat", entries);
    }
    static std::vector<uint8_t> twotiles() {
        std::vector<uint8_t> image = words({2, 8, 4, 8});
        // Each tile is 8 * 4 = 32 bytes of one value, 1 for the first tile and 2 for the second.
        for (int t = 0; t < 2; t++)
            for (int i = 0; i < 32; i++) image.push_back(uint8_t(t + 1));
        return image;
    }
    static std::vector<uint8_t> palette() {
        std::vector<uint8_t> p;
        // Colour i is 0x8000 | i, stored low byte first.
        for (uint32_t i = 0; i < 256; i++) {
            p.push_back(uint8_t(0x8000 | i));
            p.push_back(uint8_t((0x8000 | i) >> 8));
        }
        return p;
    }
    // The defaults give a plain grid read from the archive; a copy passes ARC_NONE and names its
    // source in linked.
    ObjRecord* make(uint16_t archive, uint16_t flags = 0, ObjRecord* linked = nullptr) {
        GridDesc desc{};
        desc.cellwidth = 100;
        desc.cellheight = 50;
        desc.archive = archive;
        desc.imageentry = 1;
        desc.mapentry = 2;
        desc.paletteentry = 3;
        desc.flags = flags;
        desc.linked = linked;
        return OBJ_create(list, GRID_OBJTYPE, &desc);
    }
    // Draws the grid's layer routine once: the triangles that reach the back end.
    size_t drawntriangles(ObjRecord* grid) {
        // The log and the layers are cleared first, so earlier drawing is not counted; the flush
        // at the end brings out vertices still waiting in the buffers.
        recording::log = {};
        emptylayers(table);
        drawgrid(grid, table);
        drawordertable(table);
        flushbuffers();
        return recording::vertices().size() / 3;
    }
};

TEST_F(Grids, ATexturedGridAndItsHalfTurnedCopyShareTheTextures)
{
    const uint16_t archive = writegrid(words({2, 1, 0, 1}), twotiles(), palette());
    ASSERT_NE(archive, ARC_NONE);
    ObjRecord* source = make(archive);
    GridMesh* g = gridmesh(source);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->tilecount, 2);
    // The grid is centred on its origin: half of 2 * 100 across and half of 1 * 50 down.
    EXPECT_EQ(g->xorigin, -100);
    EXPECT_EQ(g->yorigin, -25);
    // Vertex (r, c) = (x origin + c w, y origin + r h).
    EXPECT_FLOAT_EQ(g->world[3 * 5 + 0], 100.0f);
    // Vertex 5 is row 1, column 2, with three vertices a row and three floats a vertex: x is -100
    // + 2 * 100, y is -25 + 50.
    EXPECT_FLOAT_EQ(g->world[3 * 5 + 1], 25.0f);
    // Kept aside so the pages can still be asked for after the copy is gone.
    const uint16_t pages[2] = {g->tiles[0].handle, g->tiles[1].handle};

    ObjRecord* copy = make(ARC_NONE, GRID_HALFTURN | GRID_COPY, source);
    GridMesh* c = gridmesh(copy);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->cells, nullptr);
    // The copy has cells of its own, since its texture corners differ, but points at the source's
    // tiles.
    EXPECT_NE(c->cells, g->cells);
    EXPECT_EQ(c->tiles, g->tiles);
    // Turned half round: the second tile first, both mirrored both ways; the source unchanged.
    EXPECT_EQ(c->map[0], 1 | X | Y);
    EXPECT_EQ(c->map[1], 0 | X | Y);
    EXPECT_EQ(g->map[0], 0);
    EXPECT_EQ(c->cells[0].handle, pages[1]);
    // With the tile mirrored in x, corner 0 takes the u that the source has at corner 1.
    EXPECT_FLOAT_EQ(c->cells[0].u[0], g->cells[1].u[1]);

    // Moving the copy's origin and laying it out again moves its vertices only.
    c->yorigin = int16_t(c->yorigin - 200);
    // The vertices are worked out again from the origin, -25 - 200 = -225.
    setgridlayout(copy, 0);
    EXPECT_FLOAT_EQ(c->world[1], -225.0f);
    EXPECT_FLOAT_EQ(g->world[1], -25.0f);

    // The copy goes first, while its source still needs the shared tiles for the drawing below.
    OBJ_destroy(list, copy);
    uint32_t w = 0, h = 0;
    for (uint16_t page : pages) EXPECT_EQ(texturepagesize(page, &w, &h), 1) << "the copy freed a shared texture";
    EXPECT_GT(drawntriangles(source), 0u);
    OBJ_destroy(list, source);
}

TEST_F(Grids, ABadEntryMakesAnEmptyGridThatDrawsNothing)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> map, image, palette;
    };
    // Each case spoils one entry and leaves the other two good. The 24-bit image has the three
    // bytes its single pixel needs, so the depth alone refuses it.
    const Case cases[] = {
        {"a tile index past the tiles", words({2, 1, 0, 2}), twotiles(), palette()},
        {"a map shorter than its cells", words({2, 2, 0, 1}), twotiles(), palette()},
        {"an image shorter than its tiles", words({2, 1, 0, 1}), words({3, 8, 4, 8}), palette()},
        {"24 bits a pixel", words({2, 1, 0, 1}), words({1, 1, 1, 24, 0, 0}), palette()},
        {"a short palette", words({2, 1, 0, 1}), twotiles(), std::vector<uint8_t>(100)},
    };
    for (const Case& c : cases) {
        const uint16_t archive = writegrid(c.map, c.image, c.palette);
        ASSERT_NE(archive, ARC_NONE) << c.what;
        ObjRecord* grid = make(archive);
        GridMesh* g = gridmesh(grid);
        // The mesh record itself exists even for a refused entry; its empty pointers are what mark
        // the grid as having nothing to draw.
        ASSERT_NE(g, nullptr) << c.what;
        EXPECT_EQ(g->world, nullptr) << c.what;
        EXPECT_EQ(g->tiles, nullptr) << c.what;
        EXPECT_EQ(drawntriangles(grid), 0u) << c.what;
        OBJ_destroy(list, grid);
        ARC_close(archive);
    }
}

TEST_F(Grids, ACellIsClippedToThreeFourOrFiveVerticesOrNone)
{
    // Corners at depths z (camera space); those nearer than 10 lie behind the near plane.
    auto corners = [](std::initializer_list<float> depths) {
        std::vector<GridPoint> out;
        int i = 0;
        for (float z : depths) {
            // Corners 0 to 3 go round the square, so neighbours in the list share an edge. At
            // depth 100 they project to x 192 or 448.
            const float x = (i == 1 || i == 2) ? 50.0f : -50.0f, y = i < 2 ? 50.0f : -50.0f;
            ProjPointF p{x, y, z, 320 + x * 256 / z, 240 + y * 256 / z, z, z < 10 ? PROJ_BEHIND : PROJ_VISIBLE};
            out.push_back(GridPoint{p, float(i), float(i)});
            i++;
        }
        return out;
    };
    struct Case {
        std::initializer_list<float> depths;
        int32_t n;
    };
    // Clipping replaces the run of hidden corners with two cut points: one hidden gives 3 + 2 = 5,
    // two give 2 + 2 = 4, three give 1 + 2 = 3.
    const Case cases[] = {
        {{100, 100, 100, 100}, 4}, {{5, 100, 100, 100}, 5}, {{5, 5, 100, 100}, 4}, {{5, 5, 5, 100}, 3}, {{5, 5, 5, 5}, 0},
    };
    for (const Case& c : cases) {
        const std::vector<GridPoint> points = corners(c.depths);
        GridVertex out[5];
        const int32_t n = GRID_clipcell(points.data(), out);
        EXPECT_EQ(n, c.n);
        for (int32_t i = 0; i < n; i++) EXPECT_GE(out[i].depth, 10.0f);
    }
    // Wholly off one side of the screen: nothing.
    std::vector<GridPoint> away = corners({100, 100, 100, 100});
    // Only the projected x moves, and the corners stay marked visible, so the cell is dropped for
    // its place on the screen.
    for (GridPoint& p : away) p.p.sx += 2000;
    GridVertex out[5];
    EXPECT_EQ(GRID_clipcell(away.data(), out), 0);
    // The clipped vertex takes the texture coordinates along its edge.
    const std::vector<GridPoint> one = corners({5, 100, 100, 100});
    // A cut at depth 10 lies 5/95 of the way from corner 0, giving u near 0.05 toward corner 1 or
    // 2.84 toward corner 3; the bounds below hold for both.
    ASSERT_EQ(GRID_clipcell(one.data(), out), 5);
    EXPECT_GT(out[0].u, 0.0f);
    EXPECT_LT(out[0].u, 3.0f);
    // Three vertices draw one triangle, four a quad, five a triangle and a quad, two nothing.
    EXPECT_EQ(GRID_drawclipped(out, 3, 0xFFFFFFFF), 1);
    EXPECT_EQ(GRID_drawclipped(out, 4, 0xFFFFFFFF), 1);
    EXPECT_EQ(GRID_drawclipped(out, 5, 0xFFFFFFFF), 2);
    EXPECT_EQ(GRID_drawclipped(out, 2, 0xFFFFFFFF), 0);
}

TEST_F(Grids, TheFadeLayerDrawsTheFarLinesInItsColour)
{
    // The fade layer takes its colour from the descriptor and needs no map, image or palette.
    GridDesc desc{};
    desc.flags = GRID_FADE;
    desc.red = 10;
    desc.green = 200;
    desc.blue = 30;
    ObjRecord* fade = OBJ_create(list, GRID_OBJTYPE, &desc);
    const GridMesh* g = gridmesh(fade);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->id, GRID_FADEID);
    // Everything lies at depth 1000: with no target all 84 segments, else 4 x 14.
    recording::log = {};
    EXPECT_EQ(FADE_draw(g, FADE_NOTARGET), 84);
    // Of 21 lines at four segments each, the target's line and three either side are left out: 21
    // - 7 = 14.
    EXPECT_EQ(FADE_draw(g, 20), 4 * 14);
    flushbuffers();
    const std::vector<RenderVertex> v = recording::vertices();
    ASSERT_FALSE(v.empty());
    // 10, 200 and 30 are 0x0A, 0xC8 and 0x1E; the mask drops the top byte, so the check covers
    // colour alone.
    for (const RenderVertex& vertex : v) EXPECT_EQ(vertex.colour & 0xFFFFFF, 0x0AC81Eu);
    OBJ_destroy(list, fade);
}

}  // namespace
