/*
 * Keeps a list of ground marks and draws them as flat textured quads on the field. A table of
 * areas must be chosen with setweartable before initfieldwear, which walks it to load the images
 * its kinds need. addfieldwear then turns a position into an area, a random kind and a random cell
 * of that kind's image, and drawfieldwear projects the stored marks into the current view's order
 * table. Marks refer to kinds by index, and both live in state shared by these functions until
 * freefieldwear clears them along with the table choice.
 */
#include "scene/turfwear.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/archive.h"
#include "engine/memory.h"
#include "engine/projection.h"
#include "engine/random.h"
#include "match/gamestart.h"
#include "match/state.h"
#include "presentation/replay.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/views.h"
#include "render/vram.h"

namespace {

constexpr uint32_t IMAGE_WIDTH = 4, IMAGE_HEIGHT = 6, IMAGE_BITS = 8, IMAGE_PIXELS = 10;
constexpr int32_t MAXSIZE = 10;
// Scales whole field units to projection units: x = 100 becomes 31457200, about 480 in 16.16.
// Positions up to about 6800 units fit in 32 bits, well beyond the tables' 960.
constexpr int32_t WORLDFIXED = 0x4CCCC;   // 4.8 in 16.16
constexpr int32_t NEARDEPTH = 0xC7FFFF, FARDEPTH = 0xF000000;
constexpr uint8_t MARKDEPTH = 3;

// Shorthand for the tables: a round area, a rectangle, and the kind pairs.
constexpr WearArea round(int16_t r, uint8_t count, uint8_t k0, uint8_t t0, uint8_t k1 = 0, uint8_t t1 = 0) {
    // The zero half-length is what makes WEAR_findarea treat the area as round, with r as its
    // radius.
    return WearArea{0, 0, uint16_t(r), 0, WEARAREA_INSIDE, count, {{k0, t0}, {k1, t1}, {0, 0}, {0, 0}}};
}
// w and h are half extents around (x, y): rect(0, 480, 160, 240) covers x -160 to 160 and y 240 to
// 720. h must not be 0, or the area would be tested as round.
constexpr WearArea rect(int16_t x, int16_t y, uint16_t w, uint16_t h, uint8_t count, uint8_t k0, uint8_t t0,
                        uint8_t k1 = 0, uint8_t t1 = 0) {
    return WearArea{x, y, w, h, WEARAREA_INSIDE, count, {{k0, t0}, {k1, t1}, {0, 0}, {0, 0}}};
}

// Around the centre spot no mark; the 30-yard zones one kind; the middle of the field two; the rest
// of the field one.
constexpr WearArea GrassTable[5] = {round(96, 1, WEAR_NOKIND, 255), rect(0, 480, 160, 240, 1, 1, 127),
                                    rect(0, -480, 160, 240, 1, 1, 127), rect(0, 0, 320, 880, 2, 0, 102, 1, 127),
                                    rect(0, 0, 400, 960, 1, 0, 102)};
// Order matters in these tables, since the first matching area wins: the small areas must stand
// before the large ones that contain them. Thresholds are cumulative, so in the middle area here a
// roll of 0 to 126 gives kind 2, 127 to 177 gives kind 3, and 178 or more gives none.
constexpr WearArea WetTable[5] = {round(96, 1, WEAR_NOKIND, 255), rect(0, 480, 160, 240, 1, 3, 127),
                                  rect(0, -480, 160, 240, 1, 3, 127), rect(0, 0, 320, 800, 2, 2, 127, 3, 178),
                                  rect(0, 0, 400, 960, 1, 2, 102)};
constexpr WearArea SnowTable[5] = {round(96, 1, WEAR_NOKIND, 255), rect(0, 480, 160, 240, 1, 5, 127),
                                   rect(0, -480, 160, 240, 1, 5, 127), rect(0, 0, 320, 880, 2, 4, 102, 5, 127),
                                   rect(0, 0, 400, 960, 1, 4, 127)};
constexpr WearArea SnowTurfTable[5] = {round(96, 1, WEAR_NOKIND, 255), rect(0, 480, 160, 240, 1, 7, 127),
                                       rect(0, -480, 160, 240, 1, 7, 127), rect(0, 0, 320, 880, 2, 6, 76, 7, 127),
                                       rect(0, 0, 400, 960, 1, 6, 153)};
constexpr WearArea TurfTable[1] = {rect(0, 0, 400, 960, 1, WEAR_NOKIND, 255)};

// Borrowed, not copied, so a table passed to setweartable must outlive its use here.
const WearArea* currenttable;
int32_t currentcount;
WearMark* marks;
int16_t markcount;
WearKind kinds[WEAR_KINDS];
uint16_t testarchive = ARC_NONE;

uint16_t kindarchive() { return testarchive != ARC_NONE ? testarchive : GAME_holdingarchive(); }

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void releasekind(WearKind& kind) {
    if (!kind.entry) return;   // never loaded
    if (kind.texture) freetexture(kind.texture);
    if (kind.paletteid >= 0) PIX_releasepalette(kind.paletteid);
    kind.texture = nullptr;
    kind.paletteid = -1;
}

// Loads a kind's texture from its image entry; a bad image leaves it unloaded.
void loadkind(WearKind& kind, uint32_t entry) {
    // Recorded before the load is tried, so that initfieldwear does not try a failed kind again
    // until freefieldwear has reset it.
    kind.entry = entry;
    // A negative id means no palette to release, which holds for 16-bit images and failed loads.
    kind.paletteid = -1;
    const uint16_t archive = kindarchive();
    const auto* data = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
    if (!data) return;
    WEAR_loadkindimage(&kind, data, ARC_entrysize(archive, entry));
    ARC_releaseentry(archive, entry);
}

// The corner (u, v) of a mark's cell for corner i, turned by the mark's quarter turns.
void markcorners(const WearMark& mark, const WearKind& kind, int16_t texels[4][2]) {
    // The image is a sheet of cells, 4 across and 2 down. Corners run in the same order round the
    // quad as the points in drawmark; with turn 1, point 0 takes (u1, v0), point 1 (u1, v1), and
    // so on, the & 3 wrapping past the last.
    const int16_t u0 = int16_t(mark.u + 1), u1 = int16_t(mark.u + kind.width / 4 + 1);
    const int16_t v0 = mark.v, v1 = int16_t(mark.v + kind.height / 2);
    const int16_t corners[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; i++) {
        texels[i][0] = corners[(i + mark.turn) & 3][0];
        texels[i][1] = corners[(i + mark.turn) & 3][1];
    }
}

void drawmark(OrderTable* table, const WearMark& mark) {
    if (mark.kind < 0 || mark.kind >= WEAR_KINDS) return;
    const WearKind& kind = kinds[mark.kind];
    if (!kind.texture) return;
    // The position is scaled by 4.8 but the size is not: size 10 reaches 10 projection units each
    // way from the centre, about 2 field units.
    const int32_t cx = mark.x * WORLDFIXED, cy = mark.y * WORLDFIXED, s = int32_t(mark.size) << 16;
    const int32_t points[12] = {cx - s, cy - s, 0, cx + s, cy - s, 0, cx + s, cy + s, 0, cx - s, cy + s, 0};
    ScreenVertex screen[4];
    PROJ_points(points, screen, 4);
    // The average decides for the whole quad, so single corners may lie outside the range. Summing
    // in 64 bits keeps four large depths from overflowing before the test.
    const int64_t depth = (int64_t(screen[0].depth) + screen[1].depth + screen[2].depth + screen[3].depth) / 4;
    if (depth <= NEARDEPTH || depth > FARDEPTH) return;
    DrawCmd* command = alloccommand(table, 20);
    if (isrefusedcommand(command)) return;
    command->flags = WEAR_COMMANDFLAGS;
    command->key = 0;
    uint8_t* at = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
    const uint16_t handle = kind.texture->page;
    // The payload is the 2-byte page handle, four 16-byte vertices (sx, sy, texel pair, depth) and
    // four 4-byte colours. The handle leaves the rest off 4-byte alignment, hence the copies
    // instead of typed writes.
    std::memcpy(at, &handle, 2);
    at += 2;
    int16_t texels[4][2];
    markcorners(mark, kind, texels);
    for (int i = 0; i < 4; i++, at += 16) {
        std::memcpy(at, &screen[i].sx, 4);
        std::memcpy(at + 4, &screen[i].sy, 4);
        std::memcpy(at + 8, texels[i], 4);
        std::memcpy(at + 12, &screen[i].depth, 4);
    }
    const uint8_t colour[4] = {255, 255, 255, WEAR_ALPHA};
    for (int i = 0; i < 4; i++, at += 4) std::memcpy(at, colour, 4);
    addcommand(table, command, mark.depth);
}

}  // namespace

const WearArea* weartable(WearTable table, int32_t* count) {
    switch (table) {
    case WEARTABLE_WET: *count = 5; return WetTable;
    case WEARTABLE_SNOW: *count = 5; return SnowTable;
    case WEARTABLE_SNOWTURF: *count = 5; return SnowTurfTable;
    case WEARTABLE_TURF: *count = 1; return TurfTable;
    default: *count = 5; return GrassTable;
    }
}

void setweartable(const WearArea* table, int32_t count) {
    currenttable = table;
    currentcount = table ? count : 0;
}

// An existing buffer is reused, but its marks are lost. Kinds already loaded are kept, so a later
// call with another table adds just the kinds still lacking.
void initfieldwear() {
    if (!marks) marks = static_cast<WearMark*>(MEM_alloc(0, WEAR_MARKS * sizeof(WearMark)));
    if (marks) std::memset(marks, 0, WEAR_MARKS * sizeof(WearMark));
    resetfieldwear();
    for (int32_t a = 0; a < currentcount; a++)
        for (int32_t p = 0; p < currenttable[a].count && p < 4; p++) {
            const uint8_t k = currenttable[a].pairs[p][0];
            if (k < WEAR_KINDS && !kinds[k].texture && kinds[k].entry != WEAR_FIRSTENTRY + k)
                loadkind(kinds[k], WEAR_FIRSTENTRY + k);
        }
}

void freefieldwear() {
    if (marks) MEM_free(0, marks);
    marks = nullptr;
    markcount = 0;
    for (WearKind& kind : kinds) {
        releasekind(kind);
        kind = WearKind{0, 0, 0, 0, 0, nullptr, -1};
    }
    setweartable(nullptr, 0);
}

// Dropping the count is enough: the buffer and the loaded textures stay for the next marks.
void resetfieldwear() { markcount = 0; }

void WEAR_save(WearSave* out) {
    out->count = marks ? markcount : 0;
    if (out->count > 0) std::memcpy(out->marks, marks, size_t(out->count) * sizeof(WearMark));
}

// The count is clamped before it sizes the copy, so a negative one restores no marks. Textures are
// not restored; drawmark skips marks whose kind has none.
void WEAR_restore(const WearSave& saved) {
    if (!marks) return;
    markcount = int16_t(std::clamp<int32_t>(saved.count, 0, WEAR_MAXMARKS));
    std::memcpy(marks, saved.marks, size_t(markcount) * sizeof(WearMark));
}

int32_t WEAR_findarea(const WearArea* table, int32_t count, int32_t x, int32_t y) {
    for (int32_t i = 0; i < count; i++) {
        const WearArea& a = table[i];
        const int32_t dx = std::abs(x - a.x), dy = std::abs(y - a.y);
        bool inside;
        // Approximates the distance as the longer side plus half the shorter, without a square
        // root. For radius 96, offsets (60, 60) give 90 and are inside; (70, 60) give 100 and are
        // outside, though the true distance is about 92.
        if (a.halflength == 0) inside = std::max(dx, dy) + std::min(dx, dy) / 2 <= a.halfwidth;
        else inside = dx <= a.halfwidth && dy <= a.halflength;
        if ((inside && (a.flags & WEARAREA_INSIDE)) || (!inside && (a.flags & WEARAREA_OUTSIDE))) return i;
    }
    return -1;
}

// The first pair whose threshold exceeds r wins, so thresholds must rise within an area. A roll at
// or above the last one gives no mark.
uint8_t WEAR_pickkind(const WearArea& area, int32_t r) {
    for (int p = 0; p < area.count && p < 4; p++)
        if (area.pairs[p][1] > r) return area.pairs[p][0];
    return WEAR_NOKIND;
}

void addfieldwear(int32_t x, int32_t y, int32_t size) {
    // When the list is full new marks are dropped; old ones are not replaced.
    if (markcount >= WEAR_MAXMARKS || !currenttable) return;
    // Drops the 16.16 fraction, leaving whole field units as the tables use.
    const int32_t px = x >> 16, py = y >> 16;
    const int32_t area = WEAR_findarea(currenttable, currentcount, px, py);
    if (area < 0) return;
    // One number is drawn for any position inside an area, even where the area gives no mark; a
    // position outside them all draws none.
    const int32_t r = int32_t(RAND_range(0, 255, RAND_HERE));
    const uint8_t k = WEAR_pickkind(currenttable[area], r);
    if (k >= WEAR_KINDS) return;
    // The cell and turn are drawn for every chosen kind, loaded or not, so the match never depends
    // on the art.
    const WearKind& kind = kinds[k];
    // u and v are texels on the texture page, not within the image, so a stored mark is right only
    // while its kind's texture keeps its place there.
    const int32_t u = kind.pagex + int32_t(RAND_range(0, 4, RAND_HERE)) * (kind.width / 4);
    const int32_t v = kind.pagey + int32_t(RAND_range(0, 2, RAND_HERE)) * (kind.height / 2);
    const uint8_t turn = uint8_t(RAND_range(0, 4, RAND_HERE));
    if (!kind.texture || !marks) return;
    WearMark& mark = marks[markcount++];
    mark.x = int16_t(px);
    mark.y = int16_t(py);
    mark.size = uint8_t(std::clamp(size, 0, MAXSIZE));
    mark.kind = k;
    mark.time = framecounter;
    mark.u = int16_t(u);
    mark.v = int16_t(v);
    mark.turn = turn;
    mark.depth = MARKDEPTH;
}

void drawfieldwear() {
    OrderTable* table = currentview ? currentview->table : nullptr;
    if (!table || !marks) return;
    // A replay shows the field as it was: marks made after the replay's moment are not there yet.
    const int32_t replaytime = REPLAY_pendingtime();
    // With a snap frame of 1000 and a pending time of 50, marks stamped up to and including 1050
    // show. A negative time means no replay, and the sum is then ignored.
    const uint32_t shownuntil = REPLAY_snapframe() + uint32_t(replaytime);
    for (int32_t i = 0; i < markcount; i++)
        if (replaytime < 0 || marks[i].time <= shownuntil) drawmark(table, marks[i]);
}

bool WEAR_checkimage(const uint8_t* data, uint32_t size, uint32_t* width, uint32_t* height, uint32_t* bits,
                     uint32_t* paletteoffset) {
    if (!data || size < IMAGE_PIXELS) return false;
    const uint32_t w = word(data + IMAGE_WIDTH), h = word(data + IMAGE_HEIGHT), b = data[IMAGE_BITS];
    if (!w || !h || w > 256 || h > 256 || (b != 4 && b != 8 && b != 16)) return false;
    // Rows are rounded up to whole bytes and the palette starts on an even offset. A 4-bit image
    // of 5 x 3 has 3-byte rows and 9 pixel bytes; 10 + 9 = 19 is rounded to 20, and 16 two-byte
    // colours make the least size 52. The outputs are set only on success.
    const uint64_t pixels = (uint64_t(w) * b + 7) / 8 * h;
    const uint64_t palette = (IMAGE_PIXELS + pixels + 1) & ~1ull;
    const uint64_t colours = b == 4 ? 16 : b == 8 ? 256 : 0;
    if (palette + 2 * colours > size) return false;
    *width = w;
    *height = h;
    *bits = b;
    *paletteoffset = uint32_t(palette);
    return true;
}

bool WEAR_loadkindimage(WearKind* kind, const uint8_t* data, uint32_t size) {
    uint32_t width = 0, height = 0, bits = 0, paletteoffset = 0;
    if (!WEAR_checkimage(data, size, &width, &height, &bits, &paletteoffset)) return false;
    PixFormat format = bits == 16 ? pixformat1555 : pixformat8;
    if (bits != 16) {
        format.bits = bits;
        format.flags = PIXF_INDEXED;
        const PaletteDesc desc{0x7C00, 0x03E0, 0x001F, 0x8000, bits == 4 ? 16u : 256u, 16,
                               const_cast<uint8_t*>(data + paletteoffset)};
        // Stored in the kind at once, so that the palette can still be released if creating the
        // texture fails below.
        kind->paletteid = format.paletteid = PIX_registerpalette(&desc);
        if (format.paletteid < 0) return false;
    }
    kind->texture = createtexture(width, height, 0, &format);
    if (!kind->texture) return false;
    uploadtexture(kind->texture, data + IMAGE_PIXELS, (width * bits + 7) / 8, &format);
    // The texture's place on its page, which addfieldwear adds to the cell offsets.
    kind->pagex = kind->texture->x;
    kind->pagey = kind->texture->y;
    kind->width = uint16_t(width);
    kind->height = uint16_t(height);
    return true;
}

void WEAR_releasekind(WearKind* kind) { releasekind(*kind); }

int32_t WEAR_markcount() { return markcount; }
const WearMark* WEAR_marks() { return marks; }
const WearKind* WEAR_kinds() { return kinds; }
// Takes effect when kinds are loaded, so call it before initfieldwear; kinds already loaded keep
// their images. ARC_NONE returns to the game's own archive.
void WEAR_setarchive(uint16_t archive) { testarchive = archive; }
