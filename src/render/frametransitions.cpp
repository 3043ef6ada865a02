/*
 * Takes the picture on display, cuts it into a grid of tiles and wipes, slides or fades the tiles
 * away. starttransition packs its arguments and creates one object; createtransition unpacks them,
 * captures the screen and builds the grid; drawtransition hands drawtransitionframe to the order
 * table, and that function alone advances the time. When the time is used up it only sets done;
 * the task or a caller must then run endtransition to destroy the object. One transition exists at
 * a time, held in file-level variables that these functions share.
 */
#include "render/frametransitions.h"

#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "platform/pages.h"
#include "platform/rasterizer.h"
#include "render/d3dbackend.h"
#include "render/ordertable.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/vram.h"

#include <algorithm>
#include <cstring>

// Object type of a transition in every type table.
constexpr int TRANSITIONTYPE = 21;
// Random stream of the kind-15 draws: the screen manager's, never the match's stream 0.
constexpr uint32_t TRANSITIONSTREAM = 1;
constexpr float PIECEDEPTH = 1.0f / 600.0f;
constexpr uint32_t BARDARK = 0xFF020508, BARLIGHT = 0xFF8E7B55;

static ObjRecord* transitionobject;
static ObjList* transitionlist;
// Stays true from a successful start to endtransition, whereas done turns true as soon as the time
// is used up; between the two both are true.
static bool running;
// Starts true so that a wait on transitiondone ends at once when no transition was started.
static bool done = true;
static SessionTest sessiontest;

void settransitionsessiontest(SessionTest test) { sessiontest = test; }
bool transitiondone() { return done; }
bool transitionrunning() { return running; }

const TransitionState* transitionstate() {
    return transitionobject ? static_cast<const TransitionState*>(transitionobject->data) : nullptr;
}

TransitionInit maketransitioninit(uint8_t kind, uint16_t duration, uint16_t delay, uint16_t starttime, uint8_t columns,
                                  uint8_t rows, uint8_t flags) {
    // Sixteen-bit values go low byte first, the order in which createtransition joins them: a
    // duration of 300 (0x012C) becomes 0x2C in byte 1 and 0x01 in byte 2. The byte positions must
    // stay the same in both functions.
    return TransitionInit{{kind, uint8_t(duration), uint8_t(duration >> 8), uint8_t(delay), uint8_t(delay >> 8),
                           uint8_t(starttime), uint8_t(starttime >> 8), columns, rows, flags}};
}

// ---- the task ----

static void transitiontask(TaskRecord* task) {
    // Waits until drawtransitionframe, or a failed capture in createtransition, has set done.
    if (!done) return;
    TASK_remove(task);
    endtransition();
}

int starttransition(int kind, int withtask, uint16_t duration, uint16_t delay, uint16_t starttime, uint8_t columns,
                    uint8_t rows, uint8_t flags, ObjList* list) {
    // A finished transition still counts as present. When it was started without the task, it has
    // to be ended or destroyed before another start succeeds.
    if (transitionobject) return 0;
    // The start time must fall before the end of delay plus duration: with a duration of 100 and a
    // delay of 20, 119 is accepted and 120 refused. The sum is made in 32 bits, so two large
    // 16-bit values do not wrap round.
    if (uint32_t(starttime) >= uint32_t(duration) + delay) return 0;
    if (sessiontest && sessiontest(1)) return 0;
    const TransitionInit init = maketransitioninit(uint8_t(kind), duration, delay, starttime, columns, rows, flags);
    ObjRecord* object = OBJ_create(list, TRANSITIONTYPE, &init);
    if (!object) return 0;
    transitionobject = object;
    transitionlist = list;
    if (withtask) TASK_add(transitiontask, 1, 1);
    // This is reached after a failed capture too: done is then already true, and the task, if
    // there is one, ends the empty object when it next runs.
    running = true;
    return 1;
}

void endtransition() {
    if (transitionobject) {
        ObjRecord* object = transitionobject;
        // Destroying needs the list the object was created in, which is why starttransition keeps
        // it beside the object.
        OBJ_destroy(transitionlist, object);
        transitionobject = nullptr;
        transitionlist = nullptr;
    }
    done = true;
    running = false;
}

// ---- capturing the screen ----

void freetileset(TileSet* set) {
    if (!set) return;
    // Only the first count entries have been written, so a set that maketileset gave up on halfway
    // can be freed here as well; its last entry may be null.
    for (uint32_t i = 0; i < set->count; i++)
        if (set->textures[i]) freetexture(set->textures[i]);
    MEM_free(0, set->textures);
    MEM_free(0, set);
}

// Cuts pixels (pitch bytes a row, in format) into textures of at most 256 x 256.
static TileSet* maketileset(uint32_t width, uint32_t height, const PixFormat* format, const uint8_t* pixels,
                            uint32_t pitch) {
    // Rounded up, so a partial texture covers the remainder: a 640 x 480 screen takes 3 columns
    // and 2 rows, the last column 128 wide and the last row 224 high.
    const uint32_t columns = (width + MAXPAGESIDE - 1) / MAXPAGESIDE, rows = (height + MAXPAGESIDE - 1) / MAXPAGESIDE;
    const uint32_t bytes = format->bits / 8;
    auto* set = static_cast<TileSet*>(MEM_alloc(0, sizeof(TileSet)));
    if (!set) return nullptr;
    *set = TileSet{uint16_t(width), uint16_t(height), uint16_t(columns), uint16_t(rows), 0, nullptr};
    set->textures = static_cast<TexRect**>(MEM_alloc(0, uint32_t(columns * rows * sizeof(TexRect*))));
    if (!set->textures) {
        MEM_free(0, set);
        return nullptr;
    }
    for (uint32_t r = 0; r < rows; r++)
        for (uint32_t c = 0; c < columns; c++) {
            const uint32_t w = std::min<uint32_t>(MAXPAGESIDE, width - c * MAXPAGESIDE);
            const uint32_t h = std::min<uint32_t>(MAXPAGESIDE, height - r * MAXPAGESIDE);
            TexRect* texture = createtexture(w, h, 0, format);
            // Stored and counted before the check, so that freetileset sees exactly the entries
            // written so far.
            set->textures[set->count++] = texture;
            if (!texture) {
                freetileset(set);
                return nullptr;
            }
            // The source address steps by whole textures: row 1, column 2 of a 16-bit picture with
            // a pitch of 1280 starts at 256 * 1280 + 512 * 2 = 328704 bytes. The pitch stays that
            // of the whole picture.
            uploadtexture(texture, pixels + size_t(r) * MAXPAGESIDE * pitch + size_t(c) * MAXPAGESIDE * bytes, pitch,
                          format);
        }
    return set;
}

static TileSet* captureaccelerator(uint32_t width, uint32_t height) {
    const size_t page = PLAT_pagesize();
    // Rounded up to whole pages: 800 x 600 at two bytes is 960000 bytes, which with 4096-byte
    // pages becomes 235 pages or 962560 bytes. The same rounded size goes back to PLAT_freepages.
    const size_t bytes = (size_t(width) * height * 2 + page - 1) / page * page;
    auto* buffer = static_cast<uint8_t*>(PLAT_allocpages(bytes));
    if (!buffer) return nullptr;
    TileSet* set = nullptr;
    if (RAST_readregion(RAST_BUFFER_FRONT, 0, 0, int32_t(width), int32_t(height), width * 2, buffer))
        set = maketileset(width, height, &pixformat565, buffer, width * 2);
    PLAT_freepages(buffer, bytes);
    return set;
}

// The second back end's front surface, locked with its own format and pitch (checked against its size).
static TileSet* capturedevice(uint32_t width, uint32_t height) {
    PixImage image;
    PixFormat format;
    if (!D3D_lockfront(&image, &format)) return nullptr;
    TileSet* set = nullptr;
    // maketileset reads width x height pixels straight from the locked surface, so a smaller
    // surface is refused and the lock is held until the textures are filled.
    if (image.width >= width && image.height >= height)
        set = maketileset(width, height, &format, static_cast<const uint8_t*>(image.pixels), image.pitch);
    D3D_unlockfront();
    return set;
}

TileSet* capturescreen() {
    const int width = screenwidth(), height = screenheight();
    if (width <= 0 || height <= 0) return nullptr;
    switch (renderkind) {
    case RENDERKIND_GLIDE: return captureaccelerator(uint32_t(width), uint32_t(height));
    case RENDERKIND_DIRECT3D: return capturedevice(uint32_t(width), uint32_t(height));
    default: return nullptr;
    }
}

// ---- tiles ----

// The tiles and all their pieces are one block: the grid, then the pieces.
static_assert(sizeof(TransitionTile) % alignof(TransitionPiece) == 0);
void freetiles(TransitionTile* grid, uint32_t) { MEM_free(0, grid); }

// The piece of texture t that falls in the regular cell [x0, x0 + cw) x [y0, y0 + ch).
static bool cutpiece(const TexRect* t, int32_t tx, int32_t ty, int32_t x0, int32_t y0, int32_t cw, int32_t ch,
                     TransitionPiece* piece) {
    const int32_t tr = tx + t->width, tb = ty + t->height;
    // Cell and texture are half-open ranges, so two that merely touch share no pixel and give no
    // piece.
    if (tr <= x0 || tx >= x0 + cw || tb <= y0 || ty >= y0 + ch) return false;
    const int32_t left = std::max(x0, tx), top = std::max(y0, ty);
    const bool endsx = tr <= x0 + cw, endsy = tb <= y0 + ch;
    const int32_t right = endsx ? tr : x0 + cw, bottom = endsy ? tb : y0 + ch;
    const int32_t u0 = left - tx + t->x, v0 = top - ty + t->y;
    // Where the texture itself ends inside the cell, the coordinate stops at its last texel; where
    // the cell cuts it, the coordinate is the texel at the cut. For a 256-wide texture at 0 with x
    // = 0 and a cell from 200 to 300, u runs from 200 to 255; the next texture, at 256, gives 0 to
    // 44.
    const int32_t u1 = endsx ? t->x + t->width - 1 : right - tx + t->x;
    const int32_t v1 = endsy ? t->y + t->height - 1 : bottom - ty + t->y;
    const int32_t xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const int32_t us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; i++) {
        piece->x[i] = xs[i];
        piece->y[i] = ys[i];
        piece->u[i] = int16_t(us[i]);
        piece->v[i] = int16_t(vs[i]);
    }
    // The piece keeps only the page, not the texture, so the tile set must outlive the grid that
    // is drawn from it.
    piece->page = t->page;
    return true;
}

TransitionTile* buildtiles(const TileSet* set, uint32_t columns, uint32_t rows) {
    columns = std::max(columns, 1u);
    rows = std::max(rows, 1u);
    const int32_t width = set->width, height = set->height;
    const int32_t cw = width / int32_t(columns), ch = height / int32_t(rows);
    const uint32_t count = columns * rows;
    // Each pass over the cells cuts every piece; the first only counts them.
    auto cut = [&](TransitionTile* grid, TransitionPiece* pieces) {
        // Both passes must take the same branches, because the first one's count sizes the block
        // that the second one fills. In the counting pass grid and pieces are null and nothing is
        // stored.
        uint32_t made = 0;
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t c = 0; c < columns; c++) {
                TransitionTile tile{};
                tile.x0 = int32_t(c) * cw;
                tile.y0 = int32_t(r) * ch;
                tile.x1 = c + 1 == columns ? width : tile.x0 + cw;
                tile.y1 = r + 1 == rows ? height : tile.y0 + ch;
                tile.width = uint16_t(tile.x1 - tile.x0);
                tile.height = uint16_t(tile.y1 - tile.y0);
                for (uint32_t tr = 0; tr < set->rows; tr++)
                    for (uint32_t tc = 0; tc < set->columns; tc++) {
                        TransitionPiece piece{};
                        if (!cutpiece(set->textures[tr * set->columns + tc], int32_t(tc * MAXPAGESIDE),
                                      int32_t(tr * MAXPAGESIDE), tile.x0, tile.y0, cw, ch, &piece))
                            continue;
                        if (pieces) {
                            pieces[made] = piece;
                            // Each piece goes to the front of the tile's list, so the list runs in
                            // reverse order of cutting; the pieces of a tile do not overlap, so
                            // the order does not show.
                            pieces[made].next = tile.first;
                            tile.first = &pieces[made];
                        }
                        made++;
                    }
                if (grid) grid[r * columns + c] = tile;
            }
        return made;
    };
    const uint32_t piececount = cut(nullptr, nullptr);
    const uint64_t bytes = uint64_t(count) * sizeof(TransitionTile) + uint64_t(piececount) * sizeof(TransitionPiece);
    auto* grid = static_cast<TransitionTile*>(MEM_alloc(0, uint32_t(bytes)));
    if (!grid) return nullptr;
    // The pieces begin right behind the last tile; the static_assert above keeps that address
    // aligned for them.
    cut(grid, reinterpret_cast<TransitionPiece*>(grid + count));
    return grid;
}

// ---- the object ----

static int16_t startposition(uint8_t kind, const TransitionTile& tile, uint32_t row, uint32_t column) {
    // These are the edges at which nothing is cut away yet, so the whole picture shows while a
    // delay runs. Kind 1 keeps what lies above the edge and so starts at the bottom, y1; kind 0
    // keeps what lies below and starts at y0.
    switch (kind) {
    case 0: return int16_t(tile.y0);
    case 1: return int16_t(tile.y1);
    case 2:
    case 4: return int16_t(tile.x0);
    case 3:
    case 5: return int16_t(tile.x1);
    case 6: return int16_t(row & 1 ? tile.x1 : tile.x0);
    case 7: return int16_t(column & 1 ? tile.y1 : tile.y0);
    case TRANS_FADE: return 255;
    default: return 0;
    }
}

void createtransition(ObjRecord* object, const void* argument) {
    auto* state = static_cast<TransitionState*>(object->data);
    const uint8_t* b = static_cast<const TransitionInit*>(argument)->bytes;
    *state = TransitionState{};
    state->kind = b[0];
    state->columns = b[7];
    state->rows = b[8];
    if (state->kind == TRANS_RANDOM) {
        state->kind = uint8_t(RAND_range(TRANSITIONSTREAM, 15, RAND_HERE));
        // Kind 12 alternates its direction by row and kind 13 by column, so the other dimension is
        // left at 1: splitting it would add tiles that move together.
        if (state->kind == 12) {
            state->columns = 1;
            state->rows = uint8_t(1 + RAND_range(TRANSITIONSTREAM, 50, RAND_HERE));
        } else if (state->kind == 13) {
            state->columns = uint8_t(1 + RAND_range(TRANSITIONSTREAM, 50, RAND_HERE));
            state->rows = 1;
        } else {
            state->columns = uint8_t(1 + RAND_range(TRANSITIONSTREAM, 50, RAND_HERE));
            state->rows = uint8_t(1 + RAND_range(TRANSITIONSTREAM, 50, RAND_HERE));
        }
    }
    // A zero is raised here and not just in buildtiles, since the loops and indices over the grid
    // use the counts in the state.
    state->columns = std::max<uint8_t>(state->columns, 1);
    state->rows = std::max<uint8_t>(state->rows, 1);
    state->flags = b[9];
    state->duration = uint16_t(b[1] | b[2] << 8);
    state->delay = uint16_t(b[3] | b[4] << 8);
    state->time = int16_t(b[5] | b[6] << 8);
    state->tiles = capturescreen();
    if (state->tiles) state->grid = buildtiles(state->tiles, state->columns, state->rows);
    if (!state->grid) {
        // Nothing captured: nothing to draw, and the wait for the transition ends at once.
        freetileset(state->tiles);
        state->tiles = nullptr;
        done = true;
        return;
    }
    for (uint32_t r = 0; r < state->rows; r++)
        for (uint32_t c = 0; c < state->columns; c++) {
            TransitionTile& tile = state->grid[r * state->columns + c];
            tile.position = startposition(state->kind, tile, r, c);
        }
    // The slides move at a fixed rate (see slidetile), so the duration passed in does not apply to
    // them.
    if (state->kind >= 8 && state->kind <= 13) state->duration = TRANS_SLIDEDURATION;
    // Kind 5 keeps what lies left of one edge across the screen, so the edge starts at the right
    // border; kind 4 starts from the 0 set above.
    if (state->kind == 5) state->position = int16_t(state->tiles->width);
    else if (state->kind == TRANS_FADE) state->position = 255;
    state->flags |= TRANSF_FIRSTDRAW;
    done = false;
}

void killtransition(ObjRecord* object) {
    auto* state = static_cast<TransitionState*>(object->data);
    freetiles(state->grid, uint32_t(state->columns) * state->rows);
    freetileset(state->tiles);
    state->grid = nullptr;
    state->tiles = nullptr;
    // The file-level pointers are cleared only for the current transition, so destroying another
    // object of this type leaves it in place.
    if (object == transitionobject) {
        transitionobject = nullptr;
        transitionlist = nullptr;
    }
}

// ---- drawing ----

// n − n × R² / D² or n × R² / D², products before the one division.
static int32_t eased(int32_t n, int32_t remaining, int32_t duration, bool growing) {
    // Squaring the remaining time makes the movement fast at first and slow at the end. With n =
    // 100, duration 60 and remaining 30 the part is 100 * 900 / 3600 = 25, so a growing value is
    // at 75 and a shrinking one at 25. The products are 64-bit because they can exceed 32 bits.
    const int64_t part = int64_t(n) * remaining * remaining / (int64_t(duration) * duration);
    return int32_t(growing ? n - part : part);
}

static void quadvertices(const float* xs, const float* ys, const float* us, const float* vs, const uint32_t* colours) {
    begindraw(PRIM_QUAD);
    for (int i = 0; i < 4; i++)
        vertexptr[i] = RenderVertex{xs[i], ys[i], PIECEDEPTH, colours[i], us[i], vs[i], PIECEDEPTH};
    commitdraw();
}

// Two quads side by side, dark at the outer edges and light where they meet.
static void edgebar(bool vertical, int32_t start, int32_t from, int32_t length, int32_t thickness) {
    setrenderstate(RS_TEXTURE, 0xFFFFFFFFu);
    setrenderstate(RS_COLOUROP, 0);
    setrenderstate(RS_ALPHATEST, 1);
    const float zero[4] = {};
    for (int half = 0; half < 2; half++) {
        // With start 97 and thickness 3 the first quad covers 97 to 100, dark to light, and the
        // second 100 to 103, light to dark.
        const float a = float(start + half * thickness), b = a + float(thickness);
        const float c = float(from), d = float(from + length);
        const uint32_t outer = BARDARK, inner = BARLIGHT;
        const uint32_t near = half == 0 ? outer : inner, far = half == 0 ? inner : outer;
        if (vertical) {
            const float xs[4] = {a, b, b, a}, ys[4] = {c, c, d, d};
            const uint32_t colours[4] = {near, far, far, near};
            quadvertices(xs, ys, zero, zero, colours);
        } else {
            const float xs[4] = {c, d, d, c}, ys[4] = {a, a, b, b};
            const uint32_t colours[4] = {near, near, far, far};
            quadvertices(xs, ys, zero, zero, colours);
        }
    }
}

enum class Cut { NONE, KEEPRIGHT, KEEPLEFT, KEEPBELOW, KEEPABOVE };

// One piece as a textured quad, cut at edge a, moved by (dx, dy), with alpha.
static void drawpiece(const TransitionPiece& p, Cut cut, int32_t a, int32_t dx, int32_t dy, uint32_t alpha) {
    float xs[4], ys[4], us[4], vs[4];
    for (int i = 0; i < 4; i++) {
        xs[i] = float(p.x[i] + dx);
        ys[i] = float(p.y[i] + dy);
        us[i] = float(p.u[i]);
        vs[i] = float(p.v[i]);
    }
    // Corners 0 and 3 are the left edge, 0 and 1 the top.
    switch (cut) {
    case Cut::KEEPRIGHT:
        if (p.x[1] <= a) return;
        // The texture coordinate moves by as many texels as the edge moves pixels, so the picture
        // stays still while it is cut: a piece from x 0 with u 0, cut at 100, starts at x 100 with
        // u 100. The cut edge ignores dx and dy, so callers either cut or move, not both.
        if (p.x[0] < a) xs[0] = xs[3] = float(a), us[0] = us[3] = float(p.u[0] + (a - p.x[0]));
        break;
    case Cut::KEEPLEFT:
        if (p.x[0] >= a) return;
        if (p.x[1] > a) xs[1] = xs[2] = float(a), us[1] = us[2] = float(p.u[1] + (a - p.x[1]));
        break;
    case Cut::KEEPBELOW:
        if (p.y[2] <= a) return;
        if (p.y[0] < a) ys[0] = ys[1] = float(a), vs[0] = vs[1] = float(p.v[0] + (a - p.y[0]));
        break;
    case Cut::KEEPABOVE:
        if (p.y[0] >= a) return;
        if (p.y[2] > a) ys[2] = ys[3] = float(a), vs[2] = vs[3] = float(p.v[2] + (a - p.y[2]));
        break;
    case Cut::NONE: break;
    }
    setrenderstate(RS_TEXTURE, p.page);
    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_ALPHATEST, 1);
    const uint32_t colour = alpha << 24 | 0xFFFFFF;
    const uint32_t colours[4] = {colour, colour, colour, colour};
    quadvertices(xs, ys, us, vs, colours);
}

static void drawtile(const TransitionTile& tile, Cut cut, int32_t a, int32_t dx, int32_t dy, uint32_t alpha) {
    for (const TransitionPiece* p = tile.first; p; p = p->next) drawpiece(*p, cut, a, dx, dy, alpha);
}

// Kinds 0 to 3 on one tile: the position moved with the time, the bar, the wipe.
static void wipetile(const TransitionState& s, TransitionTile& tile, uint8_t kind, bool animating) {
    const int32_t remaining = s.duration - s.time, duration = s.duration;
    const int32_t w = tile.width, h = tile.height;
    // While the delay runs, the position from startposition stays and the tile is drawn whole.
    if (animating) {
        switch (kind) {
        case 0: tile.position = int16_t(tile.y0 + eased(h, remaining, duration, true)); break;
        case 1: tile.position = int16_t(tile.y0 + eased(h, remaining, duration, false)); break;
        case 2: tile.position = int16_t(tile.x0 + eased(w, remaining, duration, true)); break;
        default: tile.position = int16_t(tile.x0 + eased(w, remaining, duration, false)); break;
        }
    }
    if ((s.flags & TRANSF_EDGEBAR) && s.time > 5) {
        const int32_t b = std::max(3, w / 220);
        const bool leading = kind == 0 || kind == 2;
        // The bar lies on the side already wiped: it ends at the edge when the kept part is right
        // or below, and begins there when the kept part is left or above.
        const int32_t start = leading ? tile.position - 2 * b : tile.position;
        if (kind >= 2) edgebar(true, start, tile.y0, h, b);
        else edgebar(false, start, tile.x0, w, b);
    }
    static const Cut cuts[4] = {Cut::KEEPBELOW, Cut::KEEPABOVE, Cut::KEEPRIGHT, Cut::KEEPLEFT};
    drawtile(tile, cuts[kind], tile.position, 0, 0, 255);
}

// Kinds 8 to 11: the slide of one tile whose own time is t; down/right for 8 and 10.
static void slidetile(const TransitionState& s, TransitionTile& tile, uint8_t kind, int32_t t, bool animating) {
    const bool vertical = kind == 8 || kind == 9;
    const int32_t extent = vertical ? s.tiles->height : s.tiles->width;
    // A negative t means this tile's turn has not come, and it stays at offset 0. After that it
    // crosses the whole screen in 70 units of time: on a 640-wide screen t = 35 gives an offset of
    // 320.
    if (animating && t >= 0) {
        const int32_t offset = extent * t / 70;
        tile.position = int16_t(kind == 8 || kind == 10 ? offset : -offset);
    }
    drawtile(tile, Cut::NONE, 0, vertical ? 0 : tile.position, vertical ? tile.position : 0, 255);
}

static void drawtransitionframe(ObjRecord* object) {
    auto* sp = static_cast<TransitionState*>(object->data);
    TransitionState& s = *sp;
    if (!s.grid) return;
    if (s.flags & TRANSF_FIRSTDRAW) {
        flushbuffers();
        clearrender();
    }
    // Time counts draws, two units each, so the speed follows how often the object is drawn.
    s.time = int16_t(s.time + 2);
    bool animating = s.delay == 0;
    // The end of the delay restarts the clock. From start time 0 with a delay of 10 and a longer
    // duration, five draws reach 10 and the sixth begins the movement at time 0.
    if (!animating && s.time > s.delay) {
        s.delay = 0;
        s.time = 0;
        animating = true;
    }
    // Nothing is drawn once the time is used up, and the object is left for endtransition. Past
    // this return the remaining time is above zero.
    if (s.time >= s.duration) {
        done = true;
        s.flags &= ~TRANSF_FIRSTDRAW;
        return;
    }
    const int32_t W = s.tiles->width, H = s.tiles->height;
    const int32_t remaining = s.duration - s.time, duration = s.duration;
    const uint32_t columns = s.columns, rows = s.rows;
    auto tile = [&](uint32_t r, uint32_t c) -> TransitionTile& { return s.grid[r * columns + c]; };
    const bool reverse = s.flags & TRANSF_REVERSE;
    switch (s.kind) {
    case 0:
    case 1:
    case 2:
    case 3:
        for (uint32_t i = 0; i < columns * rows; i++) wipetile(s, s.grid[i], s.kind, animating);
        break;
    case 4:
    case 5: {
        const bool left = s.kind == 4;
        if (animating) s.position = int16_t(eased(W, remaining, duration, left));
        if ((s.flags & TRANSF_EDGEBAR) && s.time > 5) edgebar(true, left ? s.position - 6 : s.position, 0, H, 3);
        for (uint32_t i = 0; i < columns * rows; i++) {
            TransitionTile& t = s.grid[i];
            // Only tiles that the shared edge has entered take its position; the others keep their
            // own outer edge and are drawn whole. A tile the edge has passed completely is dropped
            // by drawpiece.
            if (left ? t.x0 < s.position : t.x1 > s.position) t.position = s.position;
            drawtile(t, left ? Cut::KEEPRIGHT : Cut::KEEPLEFT, t.position, 0, 0, 255);
        }
        break;
    }
    case 6:
        // Even rows wipe as kind 2 and odd rows as kind 3, matching the start positions that
        // startposition gave them.
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t c = 0; c < columns; c++) wipetile(s, tile(r, c), r & 1 ? 3 : 2, animating);
        break;
    case 7:
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t c = 0; c < columns; c++) wipetile(s, tile(r, c), c & 1 ? 1 : 0, animating);
        break;
    case 8:
    case 9:
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t c = 0; c < columns; c++) {
                // Each column starts 20 units after the one before: at time 30, columns 0, 1 and 2
                // have t = 30, 10 and -10. In reverse the last column goes first; of four columns,
                // column 3 starts at 40 and column 0 at 100.
                const int32_t t = s.time - 20 * int32_t(reverse ? columns + 1 - c : c);
                slidetile(s, tile(r, c), s.kind, t, animating);
            }
        break;
    case 10:
    case 11:
        for (uint32_t r = 0; r < rows; r++) {
            const int32_t t = s.time - 20 * int32_t(reverse ? rows + 1 - r : r);
            for (uint32_t c = 0; c < columns; c++) slidetile(s, tile(r, c), s.kind, t, animating);
        }
        break;
    case 12:
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t c = 0; c < columns; c++) slidetile(s, tile(r, c), r & 1 ? 11 : 10, s.time, animating);
        break;
    case 13:
        for (uint32_t r = 0; r < rows; r++)
            for (uint32_t c = 0; c < columns; c++) slidetile(s, tile(r, c), c & 1 ? 9 : 8, s.time, animating);
        break;
    case TRANS_FADE:
        // At time 50 of 100 this gives 255 - 127 = 128. The clamp below keeps the value within the
        // eight bits that drawpiece shifts into the alpha byte.
        if (animating) s.position = int16_t(255 - int32_t(s.time) * 255 / duration);
        for (uint32_t i = 0; i < columns * rows; i++)
            drawtile(s.grid[i], Cut::NONE, 0, 0, 0, uint32_t(std::clamp<int32_t>(s.position, 0, 255)));
        break;
    default: break;
    }
    s.flags &= ~TRANSF_FIRSTDRAW;
}

int32_t drawtransition(ObjRecord* object, void* context) {
    // Without an order table nothing is queued, so the transition's time stands still for that
    // call.
    if (context) adddraw(static_cast<OrderTable*>(context), drawtransitionframe, object, 0);
    return 0;
}
