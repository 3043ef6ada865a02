/*
 * Scrolls texts through a window by moving texture tiles across it. STRIP_draw queues STRIP_step,
 * which handles one state per call: start allocates and fetches, streaming scrolls and refills,
 * then come a pause, a scroll out and the release. Text travels from the callback through fetch
 * into s->text, through render into the buffer, and through feed into the tiles' pixels and
 * textures, which drawtiles clips to the window. The order array says which tile leads, and every
 * position is in screen coordinates.
 */
#include "ui/textstrip.h"

#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/texttables.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/textslots.h"
#include "render/views.h"
#include "render/vram.h"

#include <algorithm>
#include <cstring>

namespace {

bool horizontal(uint8_t direction) { return direction >= STRIPDIR_LEFT; }
bool forward(uint8_t direction) { return direction & 1; }  // towards larger coordinates

// The extent of a tile along the direction of travel.
int32_t span(const StripData* s, uint8_t direction) { return horizontal(direction) ? STRIP_TILECOLUMNS : s->height; }
int32_t tilebytes(const StripData* s) { return STRIP_TILECOLUMNS / 2 * s->height; }

int32_t& along(StripTile& tile, uint8_t direction) { return horizontal(direction) ? tile.x : tile.y; }

// The window's low and high edge along the direction of travel.
void windowedges(const StripData* s, const ObjRecord* object, uint8_t direction, int32_t* low, int32_t* high) {
    const int32_t origin = horizontal(direction) ? object->pos[0] : object->pos[1];
    *low = origin;
    *high = origin + (horizontal(direction) ? s->width : s->height);
}

// Pixel value 0 is the colour key, so the zeroed parts of a tile show nothing. A palette of -1
// means that none was registered.
PixFormat tileformat(int32_t palette) {
    PixFormat format = pixformat8;
    format.bits = 4;
    format.flags = PIXF_INDEXED | PIXF_KEYED;
    format.colourkey = 0;
    format.paletteid = palette;
    return format;
}

void uploadtile(const StripTile& tile) {
    if (!tile.texture || !tile.pixels) return;
    const PixFormat format = tileformat(tile.palette);
    uploadtexture(tile.texture, tile.pixels, STRIP_TILECOLUMNS / 2, &format);
}

void freeresources(StripData* s) {
    for (StripTile& tile : s->tiles) {
        if (tile.texture) freetexture(tile.texture);
        if (tile.palette >= 0) PIX_releasepalette(tile.palette);
        if (tile.pixels) MEM_free(0, tile.pixels);
        tile.texture = nullptr;
        tile.palette = -1;
        tile.pixels = nullptr;
        tile.filled = 0;
    }
    if (s->buffer) MEM_free(0, s->buffer);
    s->buffer = nullptr;
}

void maketiles(StripData* s) {
    const FontSlot* font = textslot(s->textslot);
    for (StripTile& tile : s->tiles) {
        tile.palette = -1;
        tile.pixels = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(tilebytes(s))));
        if (tile.pixels) std::memset(tile.pixels, 0, size_t(tilebytes(s)));
        tile.filled = 0;
        // The 16 colours have to lie within 256 entries, so 240 is the highest offset accepted.
        // Otherwise the tile goes without a palette of its own.
        if (font && s->colouroffset >= 0 && s->colouroffset <= 256 - 16) {
            PaletteDesc desc{0x7C00, 0x03E0, 0x001F, 0x8000, 16, 16, const_cast<uint16_t*>(font->colours + s->colouroffset)};
            tile.palette = PIX_registerpalette(&desc);
        }
        const PixFormat format = tileformat(tile.palette);
        tile.texture = s->height > 0 ? createtexture(STRIP_TILECOLUMNS, uint32_t(s->height), 0, &format) : nullptr;
        uploadtile(tile);
    }
}

// The tiles end to end from the window's entry edge, outside the window.
void placetiles(StripData* s, const ObjRecord* object) {
    int32_t low, high;
    windowedges(s, object, s->direction, &low, &high);
    const int32_t extent = span(s, s->direction);
    for (int i = 0; i < STRIP_TILES; i++) {
        StripTile& tile = s->tiles[i];
        s->order[i] = uint8_t(i);
        tile.x = object->pos[0];
        tile.y = object->pos[1];
        // Going left with a window from 203 to 640, the tiles start at 640, 896 and 1152; going
        // right, at -53, -309 and -565. Tile 0 is nearest to the window either way and so leads.
        along(tile, s->direction) = forward(s->direction) ? low - extent * (i + 1) : high + extent * i;
    }
}

// Asks the callback for the next text: copied (at most 71 characters), its width rounded up to 8.
void fetch(StripData* s, ObjRecord* object) {
    StripText record{nullptr, object};
    if (s->source) s->source(&record);
    s->text[0] = 0;
    s->textwidth = 0;
    if (!record.text) return;
    if (TEXT_isref(record.text)) TEXT_copy(s->text, record.text, sizeof s->text);
    else {
        std::strncpy(s->text, record.text, STRIP_MAXTEXT);
        s->text[STRIP_MAXTEXT] = 0;
    }
    // A text wider than the buffer's render room is cut from its end.
    size_t length = std::strlen(s->text);
    while (length > 0 && textwidth(s->textslot, s->text) > STRIP_MAXTEXTWIDTH) s->text[--length] = 0;
    // A width of 101 becomes 104. The limit of 576 is itself a multiple of 8, so rounding does not
    // go past the render room.
    s->textwidth = (textwidth(s->textslot, s->text) + 7) & ~7;
    if (!s->text[0]) s->textwidth = 0;
}

// Renders the current text at the start of the buffer, rows one after another.
void render(StripData* s) {
    s->tocopy = 0;
    s->pitch = s->textwidth / 2;
    // Set even when nothing is rendered: with tocopy at 0, feed takes this text as used up and
    // asks for the next. An empty first text therefore gets the callback asked once more before
    // the strip gives up.
    s->flags |= STRIPF_WAITING;
    if (!s->buffer || s->textwidth <= 0 || !s->text[0]) return;
    std::memset(s->buffer, 0, size_t(STRIP_MAXTEXTWIDTH / 2) * size_t(s->height));
    int32_t pen = 0;
    if (textheight(s->textslot, s->text) > s->height) return;
    rendertextbitmap(s->textslot, &pen, s->text, 0, s->buffer);
    s->tocopy = s->textwidth;
}

// A 4-bit pixel of a row (the left pixel of a pair in the high nibble).
uint8_t pixelat(const uint8_t* row, int32_t column) {
    const uint8_t pair = row[column / 2];
    return column & 1 ? pair & 15 : pair >> 4;
}
// Keeps the other half of the pair. The value has to fit in 4 bits, or at an odd column it would
// spill into the left pixel.
void setpixel(uint8_t* row, int32_t column, uint8_t value) {
    uint8_t& pair = row[column / 2];
    pair = column & 1 ? uint8_t((pair & 0xF0) | value) : uint8_t((pair & 0x0F) | value << 4);
}

// Copies waiting text into the tiles behind the columns already filled, uploading each changed tile
// and fetching the next text whenever one is complete.
void feed(StripData* s, ObjRecord* object) {
    bool changed[STRIP_TILES] = {};
    // The loop ends when the callback has run dry, which clears the waiting flag, or when all
    // tiles are full, which leaves it set so that copying resumes once a tile has been emptied.
    while (s->flags & STRIPF_WAITING) {
        if (s->tocopy <= 0) {
            s->flags &= ~STRIPF_WAITING;
            if (s->flags & STRIPF_NOMORE) break;
            fetch(s, object);
            if (!s->text[0]) {
                // The callback is not asked again until the strip is started or restarted, as both
                // clear this flag.
                s->flags |= STRIPF_NOMORE;
                break;
            }
            render(s);
            continue;
        }
        StripTile* room = nullptr;
        for (uint8_t index : s->order)
            if (s->tiles[index].filled < STRIP_TILECOLUMNS) {
                room = &s->tiles[index];
                changed[index] = true;
                break;
            }
        if (!room) break;
        const int32_t n = std::min(s->tocopy, STRIP_TILECOLUMNS - room->filled);
        // A text 304 wide that meets a tile filled to 96 gives it columns 0 to 159, leaving 144.
        // The next round starts at 304 - 144 = 160 and goes on in the following tile.
        const int32_t from = s->textwidth - s->tocopy;
        if (room->pixels)
            for (int32_t r = 0; r < s->height; r++) {
                const uint8_t* source = s->buffer + size_t(r) * size_t(s->pitch);
                uint8_t* target = room->pixels + size_t(r) * (STRIP_TILECOLUMNS / 2);
                for (int32_t c = 0; c < n; c++) setpixel(target, room->filled + c, pixelat(source, from + c));
            }
        // The count advances even for a tile without pixels, or the loop would not get past it.
        room->filled += n;
        s->tocopy -= n;
    }
    for (int i = 0; i < STRIP_TILES; i++)
        if (changed[i]) uploadtile(s->tiles[i]);
}

// Follows the object: every tile shifts by the amount it moved.
void follow(StripData* s, const ObjRecord* object) {
    // The tiles do not hang on the object, so one that slides would leave them behind without this
    // shift.
    const int32_t dx = object->pos[0] - s->lastx, dy = object->pos[1] - s->lasty;
    if (!dx && !dy) return;
    for (StripTile& tile : s->tiles) tile.x += dx, tile.y += dy;
    s->lastx = object->pos[0];
    s->lasty = object->pos[1];
}

bool tileout(const StripData* s, const ObjRecord* object, StripTile& tile, uint8_t direction) {
    int32_t low, high;
    windowedges(s, object, direction, &low, &high);
    const int32_t at = along(tile, direction);
    // Going left, a tile 256 wide is out of a window that begins at 203 once its x is -53, where
    // its right edge meets the window's left.
    return forward(direction) ? at >= high : at + span(s, direction) <= low;
}

// One step of the scroll at most per frame, once the elapsed ticks exceed the period.
void scroll(StripData* s) {
    s->elapsed += uint32_t(std::max(frameticks, 0));
    if (s->elapsed <= s->period) return;
    const int32_t delta = forward(s->direction) ? s->step : -int32_t(s->step);
    for (StripTile& tile : s->tiles) along(tile, s->direction) += delta;
    // With a period of 5 and 12 ticks gathered, one step is taken and 2 ticks are kept. The other
    // whole period is dropped, so a slow frame slows the text instead of making it jump. A period
    // of 0 must not reach the division.
    s->elapsed = s->period ? s->elapsed % s->period : 0;
}

void putcorner(uint8_t* at, int32_t x, int32_t y, int32_t u, int32_t v) {
    const int32_t xs = x * 65536, ys = y * 65536, z = STRIP_DEPTH;
    const int16_t us = int16_t(u), vs = int16_t(v);
    std::memcpy(at, &xs, 4);
    std::memcpy(at + 4, &ys, 4);
    std::memcpy(at + 8, &us, 2);
    std::memcpy(at + 10, &vs, 2);
    std::memcpy(at + 12, &z, 4);
}

// One textured quad a tile, cut at the window's edges so that nothing shows outside it.
void drawtiles(StripData* s, const ObjRecord* object) {
    OrderTable* table = currentview ? currentview->table : nullptr;
    if (!table) return;
    const int32_t wx0 = object->pos[0], wy0 = object->pos[1];
    const int32_t wx1 = wx0 + s->width, wy1 = wy0 + s->height;
    for (const StripTile& tile : s->tiles) {
        if (!tile.texture) continue;
        int32_t x0 = std::max(tile.x, wx0), x1 = std::min(tile.x + STRIP_TILECOLUMNS, wx1);
        int32_t y0 = std::max(tile.y, wy0), y1 = std::min(tile.y + s->height, wy1);
        if (x0 >= x1 || y0 >= y1) continue;
        // What is cut from the tile is cut from the texture too: a tile at x 100 in a window from
        // 203 loses 103 columns, so u starts 103 further on and covers the 153 columns up to x
        // 356.
        const int32_t u0 = tile.texture->x + (x0 - tile.x), u1 = u0 + (x1 - x0);
        const int32_t v0 = tile.texture->y % 256 + (y0 - tile.y), v1 = v0 + (y1 - y0);
        // The 17 matches the payload in 32-bit words: 4 bytes for page and padding, then four
        // corners of 16 bytes, 68 in all.
        DrawCmd* command = alloccommand(table, 17);
        if (isrefusedcommand(command)) return;
        uint8_t* payload = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
        std::memcpy(payload, &tile.texture->page, 2);
        std::memset(payload + 2, 0, 2);
        uint8_t* corners = payload + 4;
        putcorner(corners, x0, y0, u0, v0);
        putcorner(corners + 16, x1, y0, u1, v0);
        putcorner(corners + 32, x1, y1, u1, v1);
        putcorner(corners + 48, x0, y1, u0, v1);
        drawcommand(command);
    }
}

void start(StripData* s, ObjRecord* object) {
    if (!s->source) {
        s->state = STRIP_IDLE;
        return;
    }
    s->flags &= ~(STRIPF_WAITING | STRIPF_NOMORE);
    s->direction = s->startdirection;
    s->elapsed = 0;
    s->lastx = object->pos[0];
    s->lasty = object->pos[1];
    // render needs both the fetched text and the buffer, and placetiles has to set the order
    // before the first feed, which comes with the next step.
    fetch(s, object);
    const uint32_t bytes = uint32_t(STRIP_BUFFERCOLUMNS / 2) * uint32_t(std::max(s->height, 0));
    s->buffer = bytes ? static_cast<uint8_t*>(MEM_alloc(0, bytes)) : nullptr;
    if (s->buffer) std::memset(s->buffer, 0, bytes);
    maketiles(s);
    placetiles(s, object);
    render(s);
    s->state = STRIP_STREAM;
}

}  // namespace

void inittickerrec(StripDecl* decl) {
    *decl = StripDecl{};
    decl->startdirection = decl->finishdirection = STRIPDIR_LEFT;
    decl->period = 5;
    decl->step = 1;
}

// Null for a missing object or one of another type, so the calls that go through here do nothing
// for them.
StripData* STRIP_data(ObjRecord* object) {
    return object && object->type == OBJTYPE_STRIP ? static_cast<StripData*>(object->data) : nullptr;
}

void STRIP_create(ObjRecord* object, const void* declaration) {
    StripData* s = static_cast<StripData*>(object->data);
    const StripDecl* decl = static_cast<const StripDecl*>(declaration);
    *s = StripData{};
    // 0 counts as a registered palette when resources are freed, so a zeroed tile needs -1 to say
    // that it owns none.
    for (StripTile& tile : s->tiles) tile.palette = -1;
    if (!decl) return;
    s->flags = decl->flags & STRIPF_FULLWIDTH;
    s->textslot = decl->textslot;
    s->colouroffset = decl->colouroffset;
    if (decl->flags & STRIPF_FULLWIDTH) {
        s->width = screenwidth();
        s->height = glyphheight(decl->textslot);
    } else {
        s->width = decl->width;
        s->height = decl->height;
    }
    s->width = std::max(s->width, 0);
    s->height = std::clamp(s->height, 0, 256);
    s->startdirection = decl->startdirection & 3;
    s->finishdirection = decl->finishdirection & 3;
    s->direction = s->startdirection;
    s->period = decl->period;
    s->step = decl->step;
    s->wait = decl->wait;
    s->layer = decl->layer;
    s->source = decl->source;
    object->pos[0] = decl->x;
    object->pos[1] = decl->y;
    s->lastx = decl->x;
    s->lasty = decl->y;
    s->state = STRIP_START;
}

void STRIP_destroy(ObjRecord* object) {
    StripData* s = STRIP_data(object);
    if (!s) return;
    if (s->state >= STRIP_STREAM && s->state <= STRIP_FINISH) freeresources(s);
}

int32_t STRIP_draw(ObjRecord* object, void* table) {
    StripData* s = STRIP_data(object);
    // Elapsed ticks are added up in the step alone, so the strip stands still while no step runs.
    // A negative layer is taken as 0.
    if (s) adddraw(static_cast<OrderTable*>(table), STRIP_step, object, uint32_t(std::max<int16_t>(s->layer, 0)));
    return 0;
}

void STRIP_step(ObjRecord* object) {
    StripData* s = STRIP_data(object);
    if (!s) return;
    switch (s->state) {
    case STRIP_START: start(s, object); break;
    case STRIP_STREAM: {
        follow(s, object);
        if (tileout(s, object, s->tiles[s->order[0]], s->direction)) {
            // The leading tile goes behind the last one, emptied for new text.
            const uint8_t first = s->order[0];
            StripTile& moved = s->tiles[first];
            StripTile& last = s->tiles[s->order[STRIP_TILES - 1]];
            const int32_t extent = span(s, s->direction);
            // With tiles at -53, 203 and 459 going left, the first has left a window that begins
            // at 203 and moves to 459 + 256 = 715.
            along(moved, s->direction) = along(last, s->direction) + (forward(s->direction) ? -extent : extent);
            moved.filled = 0;
            if (moved.pixels) std::memset(moved.pixels, 0, size_t(tilebytes(s)));
            // feed uploads only the tiles it writes to, so the cleared pixels are sent here;
            // otherwise old text would come round again when no new text follows.
            uploadtile(moved);
            for (int i = 0; i + 1 < STRIP_TILES; i++) s->order[i] = s->order[i + 1];
            s->order[STRIP_TILES - 1] = first;
            // The next text is fetched only when the last one is fully copied, so an empty s->text
            // with this flag means that all text is in the tiles. What the window shows now stands
            // still for the wait.
            if (!s->text[0] && (s->flags & STRIPF_NOMORE)) {
                s->state = STRIP_WAIT;
                s->elapsed = 0;
            }
        }
        if (s->state == STRIP_STREAM) scroll(s);
        feed(s, object);
        drawtiles(s, object);
        break;
    }
    case STRIP_WAIT:
        follow(s, object);
        s->elapsed += uint32_t(std::max(frameticks, 0));
        drawtiles(s, object);
        if (s->elapsed >= s->wait) {
            s->state = STRIP_FINISH;
            s->elapsed = 0;
        }
        break;
    case STRIP_FINISH: {
        s->direction = s->finishdirection;
        follow(s, object);
        scroll(s);
        drawtiles(s, object);
        bool allout = true;
        // The finish direction may differ from the one the tiles were laid out in, so the leading
        // tile alone decides nothing and each is tested.
        for (StripTile& tile : s->tiles) allout = allout && tileout(s, object, tile, s->direction);
        if (allout) s->state = STRIP_CLOSED;
        break;
    }
    case STRIP_CLOSED:
        freeresources(s);
        s->state = STRIP_IDLE;
        break;
    default: break;
    }
}

uint8_t STRIP_state(ObjRecord* object) {
    const StripData* s = STRIP_data(object);
    return s ? s->state : uint8_t(STRIP_IDLE);
}

// Without restart, the text already fetched runs through before the new source is asked, and a
// strip that has run out is not woken. A null source closes a running strip at once, with no
// scroll out.
void STRIP_setsource(ObjRecord* object, StripSource source, int restart) {
    StripData* s = STRIP_data(object);
    if (!s) return;
    s->source = source;
    const bool running = s->state >= STRIP_STREAM && s->state <= STRIP_FINISH;
    if (!source) {
        if (running) s->state = STRIP_CLOSED;
        return;
    }
    if (restart) {
        if (running) freeresources(s);
        s->state = STRIP_START;
    }
}

void STRIP_setspeed(ObjRecord* object, uint8_t period, uint8_t step) {
    if (StripData* s = STRIP_data(object)) {
        s->period = period;
        s->step = step;
    }
}

// Reuses the buffer and tiles, so it does nothing before start has made them. A closed strip that
// still holds them goes back to streaming.
void STRIP_restart(ObjRecord* object) {
    StripData* s = STRIP_data(object);
    if (!s || !s->buffer) return;
    std::memset(s->buffer, 0, size_t(STRIP_BUFFERCOLUMNS / 2) * size_t(s->height));
    for (StripTile& tile : s->tiles) {
        tile.filled = 0;
        if (tile.pixels) std::memset(tile.pixels, 0, size_t(tilebytes(s)));
        uploadtile(tile);
    }
    s->flags &= ~(STRIPF_WAITING | STRIPF_NOMORE);
    s->direction = s->startdirection;
    s->state = STRIP_STREAM;
    s->elapsed = 0;
    placetiles(s, object);
    fetch(s, object);
    render(s);
}
