/*
 * Turns frames of sprite sequence banks into 16-bit textures and draws them as upright billboards,
 * cast shadows or quads lying on the ground. Creation fills an instance and selects a first frame;
 * the type draw routines only queue a callback, and the callback picks the frame for the camera's
 * direction, converts and uploads it if it changed, then projects and draws. An instance owns its
 * textures, or borrows those of a source sprite it shares with, so frame selection and destruction
 * both branch on the sharing flag. Palette slots override the bank's own colours at conversion,
 * and one work buffer serves every conversion.
 */
#include "render/sprite.h"

#include "engine/archive.h"
#include "engine/environment.h"
#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/sceneservices.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "render/vram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int TYPE_STANDING = 6;
constexpr int TYPE_GROUND = 11;
constexpr uint32_t DISPLAYBITS = 16;
// In 16.16, so 200.0; billboards and shadows whose mean corner depth is not beyond it are dropped.
constexpr int32_t MINDEPTH = 200 << 16;
constexpr float WORLD = 4.8f;              // world units per field unit
constexpr int32_t WORLDFIXED = 0x4CCCC;   // 4.8 in 16.16
// One 1/depth for all four shadow corners: with equal weights the texture is mapped without
// perspective.
constexpr float SHADOWQ = 1.0f / 16378.0f;
constexpr uint32_t GROUNDBUCKET = 2047;
constexpr uint32_t GROUNDCMDFLAGS = 0x1002;
constexpr int LIGHTS = 3;

int32_t live;
uint32_t serials;
std::vector<uint16_t> workbuffer;   // a frame converted to 16 bits before upload
// Maps a sprite palette slot to a registered palette id; -1 marks a free slot.
int32_t* paletteslots;
int32_t paletteslotcount;
int16_t lightrel[LIGHTS];
int32_t lightcos[LIGHTS], lightsin[LIGHTS];

uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// The top byte is widened before its shift, since a value of 0x80 or more would otherwise reach
// the sign bit of an int.
uint32_t read32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

int32_t toworld(int32_t field) { return int32_t(std::clamp<int64_t>((int64_t(field) * WORLDFIXED) >> 16, INT32_MIN, INT32_MAX)); }

// The stored unit is two bytes of a pixel row: a unit of 8 is 16 bytes, which makes 32 pixels at 4
// bits or 16 at 8 bits.
uint32_t frameunitwidth(const uint8_t* record) {
    return (record[SEQFRAME_FLAGS] & SEQFRAME_4BIT) ? record[SEQFRAME_UNIT] * 4u : record[SEQFRAME_UNIT] * 2u;
}

// Offsets are signed and in texels. Drawing reads these copies, so they must be refreshed whenever
// the shown frame changes.
void readdescriptor(SpriteInstance* s, const uint8_t* record) {
    s->xoffset = int16_t(read16(record + SEQFRAME_XOFFSET));
    s->yoffset = int16_t(read16(record + SEQFRAME_YOFFSET));
    s->width = uint16_t(frameunitwidth(record));
    s->height = record[SEQFRAME_HEIGHT];
}

void freetex(TexRect*& texture) {
    if (texture) freetexture(texture);
    texture = nullptr;
}

// The colour of a palette index as "a1 r5 g5 b5": index 0 is the transparent key.
uint16_t colourof(const SpriteInstance* s, const uint8_t* record, uint32_t index) {
    if (index == 0) return 0;
    int32_t id = spritepaletteid(s->palette);
    // A registered palette in the sprite's slot wins over the bank's. Its entries are read as
    // 32-bit words and cut to five bits a channel: 0x00FF8000 becomes 0xFE00. An index past its
    // end gives opaque black.
    if (const PaletteDesc* desc = id >= 0 ? PIX_getpalette(id) : nullptr) {
        if (index >= desc->count) return 0x8000;
        uint32_t c = static_cast<const uint32_t*>(desc->entries)[index];
        return uint16_t(0x8000 | ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31));
    }
    const SeqBank* bank = s->anim.bank;
    uint32_t palette = record[SEQFRAME_PALETTE];
    // Bank palettes serve 16 colours, so a higher index, a missing bank or a bad palette number
    // also gives opaque black.
    if (!bank || palette >= bank->palettecount || index >= 16) return 0x8000;
    uint16_t entry = read16(bank->data + bank->palettes + palette * SEQBANK_PALETTEBYTES + index * 2);
    // Bank entries keep red in the low bits.
    return uint16_t(0x8000 | (entry & 31) << 10 | (entry & 0x3E0) | (entry >> 10 & 31));
}

// Converts the frame's pixels (unpacked or in the bank) into the work buffer at texture size.
bool convertframe(SpriteInstance* s, const uint8_t* record, const uint8_t* pixels, uint32_t bytes, uint32_t texwidth,
                  uint32_t texheight) {
    // Width counts pixels while pitch counts bytes, so the pitch is the same for both pixel
    // depths.
    uint32_t width = frameunitwidth(record), height = record[SEQFRAME_HEIGHT], pitch = record[SEQFRAME_UNIT] * 2u;
    bool fourbit = record[SEQFRAME_FLAGS] & SEQFRAME_4BIT;
    // Clearing to 0 makes texels outside the frame transparent, which matters when a cache texture
    // is larger than the frame.
    workbuffer.assign(size_t(texwidth) * texheight, 0);
    for (uint32_t y = 0; y < height && y < texheight; y++)
        for (uint32_t x = 0; x < width && x < texwidth; x++) {
            uint32_t at = y * pitch + (fourbit ? x / 2 : x);
            // When the data runs out the remaining texels stay transparent, and the part already
            // converted is still uploaded.
            if (at >= bytes) return true;
            // The left pixel of a pair is in the high nibble, the order in which unpackspriteframe
            // writes them.
            uint32_t index = fourbit ? ((x & 1) ? pixels[at] & 15 : pixels[at] >> 4) : pixels[at];
            workbuffer[size_t(y) * texwidth + x] = colourof(s, record, index);
        }
    return true;
}

// Hands out a slot without a texture first, giving it one of the fixed cache size. Once all slots
// have textures, the one with the oldest time is taken over and its texture is overwritten by the
// caller.
SpriteCacheSlot* allocspritecache(SpriteInstance* s, uint32_t frame) {
    SpriteCacheSlot* chosen = nullptr;
    for (uint32_t i = 0; i < s->cachecount && !chosen; i++)
        if (!s->cache[i].texture) chosen = &s->cache[i];
    if (chosen) {
        chosen->texture = createtexture(s->cachewidth, s->cacheheight, TEX_OWNPAGE, &pixformat1555);
    } else {
        for (uint32_t i = 0; i < s->cachecount; i++)
            if (!chosen || s->cache[i].time < chosen->time) chosen = &s->cache[i];
    }
    // Reached only when the cache has no slots, for instance after its allocation failed.
    if (!chosen) return nullptr;
    chosen->frame = frame;
    // The slot is keyed and stamped before its pixels arrive, so the caller has to upload right
    // away.
    chosen->time = readframeclock();
    return chosen;
}

void uploadspriteframe(SpriteInstance* s, const uint8_t* record, const uint8_t* pixels, uint32_t bytes) {
    // Comes first because the new width and height decide the texture size below.
    readdescriptor(s, record);
    TexRect* texture = nullptr;
    if (s->flags & SPRITE_CACHE) {
        // The slot is filed under s->frame, which selectspriteframe must have set already. Cache
        // textures keep their size, so larger frames are cropped by convertframe.
        SpriteCacheSlot* slot = allocspritecache(s, s->frame);
        if (!slot || !slot->texture) return;
        texture = slot->texture;
    } else {
        // A texture of the same size takes the new pixels in place of a new one.
        if (!s->texture || s->texture->width != s->width || s->texture->height != s->height) {
            freetex(s->texture);
            // An empty frame ends with no texture, and the draw routines then skip the sprite.
            if (s->width == 0 || s->height == 0) return;
            s->texture = createtexture(s->width, s->height, TEX_OWNPAGE, &pixformat1555);
        }
        texture = s->texture;
    }
    if (!texture) return;
    if (convertframe(s, record, pixels, bytes, texture->width, texture->height))
        uploadtexture(texture, workbuffer.data(), texture->width * 2u, &pixformat1555);
    // In cache mode this pointer is borrowed from the slot; killspriteobject clears it instead of
    // freeing it.
    if (s->flags & SPRITE_CACHE) s->texture = texture;
}

// A ring of eight: the index moves first, so it always points at the newest entry.
void recordhistory(SpriteInstance* s) {
    s->historyindex = (s->historyindex + 1) & 7;
    s->history[s->historyindex] = SpriteHistory{s->frame, readframeclock()};
}

// A sharing sprite with a delay: the source's frame of userdata ticks ago, from its cache.
void selectdelayedframe(SpriteInstance* s, SpriteInstance* source) {
    uint32_t now = readframeclock();
    uint32_t index = source->historyindex & 7;
    // Steps back past entries newer than the delay allows. With now 100, a delay of 10 and times
    // 95, 92 and 88, it stops at 88. Eight steps bring it round to the start, so it cannot loop
    // forever.
    for (int step = 0; step < 8 && source->history[index].time > now - s->userdata; step++) index = (index + 7) & 7;
    // The source may have reused the slot of that frame since. The search then moves on through
    // the ring to the first frame still held in the cache; if none is, the sprite keeps its former
    // picture.
    for (int step = 0; step < 8; step++) {
        uint32_t frame = source->history[index].frame;
        for (uint32_t i = 0; i < source->cachecount; i++) {
            const SpriteCacheSlot& slot = source->cache[i];
            if (slot.texture && slot.frame == frame) {
                const uint8_t* record = ANIM_framerecord(source->anim.bank, frame & SPRITE_FRAMEINDEX);
                if (!record) return;
                s->frame = uint16_t(frame);
                s->texture = slot.texture;
                readdescriptor(s, record);
                return;
            }
        }
        index = (index + 1) & 7;
    }
}

// A negative result means there is no frame to show, and callers test for it before using the
// number.
int32_t wantedframe(const SpriteInstance* s, int32_t direction) {
    return ANIM_directionframe(s->anim.bank, s->anim.step, uint32_t(direction));
}

// Selects the wanted frame when it differs from the current one (own pictures only).
void followframe(ObjRecord* object, SpriteInstance* s, int32_t wanted) {
    if (wanted < 0) return;
    // A change of the mirror bit alone also counts. Without a cache, selectspriteframe then only
    // rewrites the frame word and uploads nothing.
    if ((uint32_t(wanted) & SPRITE_FRAMEINDEX) != (s->frame & SPRITE_FRAMEINDEX) || !s->texture ||
        (uint32_t(wanted) & SPRITE_FRAMEMIRROR) != (s->frame & SPRITE_FRAMEMIRROR)) {
        selectspriteframe(object, uint32_t(wanted));
        // Recorded after selection, so the history holds the frame word as the instance stored it;
        // delayed copies search for that word in the cache.
        if (s->flags & SPRITE_HISTORY) recordhistory(s);
    }
}

// True as soon as one corner lies within the view, edges excluded. Callers skip the quad when none
// does.
bool strictlyinside(const ScreenVertex* v, int count) {
    const ViewRec* view = currentview;
    if (!view) return false;
    for (int i = 0; i < count; i++) {
        float x = v[i].sx / 65536.0f, y = v[i].sy / 65536.0f;
        if (x > view->x && x < view->right && y > view->y && y < view->bottom) return true;
    }
    return false;
}

// Converts 16.16 screen positions to float pixels and shifts them by dx and dy. The vertices may
// be written only between begindraw, which provides vertexptr, and commitdraw.
void quad(const ScreenVertex* v, const float* q, uint32_t colour, const float u[4], const float t[4], float dx, float dy) {
    begindraw(PRIM_QUAD);
    for (int i = 0; i < 4; i++)
        vertexptr[i] = RenderVertex{v[i].sx / 65536.0f + dx, v[i].sy / 65536.0f + dy, q[i], colour, u[i], t[i], q[i]};
    commitdraw();
}

// Fills the corners in the order top left, top right, bottom right, bottom left; the projected
// points must use the same order.
void texcorners(const SpriteInstance* s, const TexRect* texture, bool inset, float u[4], float v[4]) {
    float left = texture->x, right = float(texture->x) + s->width;
    float top = texture->y, bottom = float(texture->y) + s->height;
    // Pulling each edge in by one texel keeps bilinear filtering from blending in texels beyond
    // the frame.
    if (inset) {
        left += 1;
        right -= 1;
        top += 1;
        bottom -= 1;
    }
    // Either mirror source swaps the sides, and both together still swap once. The no-frame value
    // is ruled out first so that its bits are not taken for a mirror.
    if ((s->frame != SPRITE_NOFRAME && (s->frame & SPRITE_FRAMEMIRROR)) || (s->flags & SPRITE_MIRRORED)) std::swap(left, right);
    u[0] = left, v[0] = top;
    u[1] = right, v[1] = top;
    u[2] = right, v[2] = bottom;
    u[3] = left, v[3] = bottom;
}

// Builds an upright quad at the object's position, turns it towards the camera, and applies the
// frame's offsets on screen after projection.
void drawspritebillboard(ObjRecord* object, SpriteInstance* s, const TexRect* texture) {
    const ViewRec* view = currentview;
    if (!view || !texture || s->width == 0 || s->height == 0) return;
    float h = s->scalev / 256.0f * s->height * WORLD;
    // Width follows from height by the frame's proportions, so scalev sizes both axes. A 32 by 64
    // frame at scale 256 is 307.2 high and 153.6 wide.
    float w = float(s->width) / s->height * h;
    int32_t pitch = view->angles[0] & 4095;
    // Must be paired with the popmatrix below; a return added between them would leave the matrix
    // stack one level deeper.
    pushidentity();
    rotatematrixz(-view->angles[2]);
    // Facing sprites take the full camera tilt. Others lean by a third of the pitch beyond 1023: a
    // pitch of 1323 gives 300, so a turn of -100.
    if (s->flags & SPRITE_FACECAMERA) {
        rotatematrixx(1024 - pitch);
        rotatematrixy(-view->angles[1]);
    } else if (pitch > 1023 && pitch < 3071) {
        int32_t a = (pitch - 1023) & 4095;
        a = std::min(a, 4095 - a);
        rotatematrixx(-a / 3);
    }
    const float corners[4][3] = {{0, 0, h}, {w, 0, h}, {w, 0, 0}, {0, 0, 0}};
    int32_t points[12];
    bool mirrored = viewmirrored(view);
    // A mirrored view negates both ground axes, which is a half turn about the vertical; height is
    // untouched.
    int32_t px = mirrored ? -object->pos[0] : object->pos[0];
    int32_t py = mirrored ? -object->pos[1] : object->pos[1];
    const int32_t base[3] = {toworld(px), toworld(py), toworld(object->pos[2])};
    for (int i = 0; i < 4; i++) {
        const int32_t in[3] = {int32_t(corners[i][0] * 65536.0f), int32_t(corners[i][1] * 65536.0f),
                               int32_t(corners[i][2] * 65536.0f)};
        int32_t out[3];
        rotatepoint(in, out);
        for (int k = 0; k < 3; k++) points[i * 3 + k] = int32_t(int64_t(out[k]) + base[k]);
    }
    popmatrix();
    ScreenVertex v[4];
    PROJ_points(points, v, 4);
    // Summed in 64 bits because four 16.16 depths can exceed 32.
    int64_t mean = (int64_t(v[0].depth) + v[1].depth + v[2].depth + v[3].depth) / 4;
    if (mean <= MINDEPTH) return;
    float across = std::round(std::fabs(v[0].sx - v[1].sx) / 65536.0f);
    float down = std::round(std::fabs(v[1].sy - v[2].sy) / 65536.0f);
    // Offsets are in texels and are scaled by the drawn size: 64 pixels across for a width of 32
    // turns an xoffset of -16 into -32 pixels.
    float dx = across / s->width * s->xoffset;
    // The quad stands with its bottom on the position, while yoffset places its top edge. Adding
    // the height reconciles them: a yoffset of -height gives no shift.
    float dy = down / s->height * (s->yoffset + s->height);
    float u[4], t[4], q[4];
    texcorners(s, texture, s->flags & SPRITE_INSET, u, t);
    // Depth is 16.16, so this is 1/depth; the floor of 1 prevents a division by zero or a negative
    // weight from a corner behind the camera.
    for (int i = 0; i < 4; i++) q[i] = 65536.0f / float(std::max(v[i].depth, 1));
    setrenderstate(RS_TEXTURE, texture->page);
    setrenderstate(RS_FILTER, 1);
    // Texture times vertex colour: the white passed below leaves the texels unchanged.
    setrenderstate(RS_COLOUROP, 1);
    quad(v, q, 0xFFFFFFFF, u, t, dx, dy);
}

// Stands the sprite up as a quad centred on the object, slides each corner along the light in
// proportion to its height, and flattens the result to z 0.
void drawspriteshadow(ObjRecord* object, SpriteInstance* s, const TexRect* texture) {
    const ViewRec* view = currentview;
    if (!view || !texture || s->width == 0 || s->height == 0) return;
    const EnvLight* light = ENV_get();
    bool mirrored = viewmirrored(view);
    int32_t x = mirrored ? -object->pos[0] : object->pos[0];
    int32_t y = mirrored ? -object->pos[1] : object->pos[1];
    int32_t z = object->pos[2];
    int64_t hs = int64_t(s->height) * 65536 * s->scalev / 256;
    // Half the width at the height's scale, so the shadow keeps the billboard's proportions.
    int64_t hw = int64_t(s->width) * hs / s->height / 2;
    const int64_t corners[4][3] = {{-hw, 0, hs + z}, {hw, 0, hs + z}, {hw, 0, z}, {-hw, 0, z}};
    // A full turn is 4096, so 1023 is just under a quarter turn and lays the quad's width almost
    // along the y axis.
    int32_t c = FIX_cos(1023), sn = FIX_sin(1023);
    int32_t points[12];
    for (int i = 0; i < 4; i++) {
        int64_t cx = corners[i][0] * WORLDFIXED >> 16, cy = corners[i][1] * WORLDFIXED >> 16, cz = corners[i][2] * WORLDFIXED >> 16;
        int64_t tx = (cx * c - cy * sn) >> 16, ty = (cx * sn + cy * c) >> 16;
        // The object's own height is part of cz, so a raised sprite casts its shadow farther away.
        // A corner at 48.0 with a light cosine of 0.5 moves 24.0 along x.
        int64_t gx = tx + ((cz * light->lightcos) >> 16), gy = ty + ((cz * light->lightsin) >> 16);
        points[i * 3] = int32_t(std::clamp<int64_t>(gx + toworld(x), INT32_MIN, INT32_MAX));
        points[i * 3 + 1] = int32_t(std::clamp<int64_t>(gy + toworld(y), INT32_MIN, INT32_MAX));
        points[i * 3 + 2] = 0;
    }
    ScreenVertex v[4];
    PROJ_points(points, v, 4);
    int64_t mean = (int64_t(v[0].depth) + v[1].depth + v[2].depth + v[3].depth) / 4;
    if (!strictlyinside(v, 4) || mean <= MINDEPTH) return;
    float u[4], t[4];
    const float q[4] = {SHADOWQ, SHADOWQ, SHADOWQ, SHADOWQ};
    texcorners(s, texture, false, u, t);
    setrenderstate(RS_TEXTURE, texture->page);
    setrenderstate(RS_FILTER, 1);
    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_ALPHAREF, 0);
    setrenderstate(RS_ALPHATEST, 6);
    // Light level becomes the alpha and the ambient colour the red, green and blue, so the shadow
    // follows the environment.
    uint32_t colour = uint32_t(light->lightlevel) << 24 | uint32_t(light->ambient[0]) << 16 |
                      uint32_t(light->ambient[1]) << 8 | light->ambient[2];
    quad(v, q, colour, u, t, 0, 0);
}

// Copies bytewise because the command payload starts with a two-byte handle, which can leave the
// 32-bit values after it unaligned. The cursor moves on, so calls must follow the payload order.
void writebytes(uint8_t*& at, const void* value, size_t size) {
    std::memcpy(at, value, size);
    at += size;
}

}  // namespace

// The gate for every routine taking an object: null, an object without data or one of another type
// gives null, and the setters then do nothing.
SpriteInstance* spriteinstance(ObjRecord* object) {
    if (!object || !object->data || (object->type != TYPE_STANDING && object->type != TYPE_GROUND)) return nullptr;
    return static_cast<SpriteInstance*>(object->data);
}

// Expands a run-length code of nibbles. Each step reads two, n and m: n below 8 repeats m n + 3
// times, 8 to 11 copies literals, and 12 and up writes zeros. Byte 0x52 reads as n 2, m 5 and
// yields five 5s. Running out of input or output ends the work early with what was written.
uint32_t unpackspriteframe(const uint8_t* data, uint32_t size, uint8_t* out, uint32_t outsize) {
    uint32_t codeindex = 0, codes = size * 2;
    uint32_t written = 0;   // nibbles
    bool ended = false;
    auto nextcode = [&](uint32_t& code) {
        if (codeindex >= codes) return false;
        uint8_t byte = data[codeindex / 2];
        // Codes are read low nibble first, the opposite of the output, where the first pixel goes
        // into the high nibble.
        code = (codeindex & 1) ? byte >> 4 : byte & 15;
        codeindex++;
        return true;
    };
    auto put = [&](uint32_t nibble) {
        // Checked on each nibble, so a run longer than the buffer stops at its end.
        if (written / 2 >= outsize) return false;
        uint8_t& byte = out[written / 2];
        if (written & 1)
            byte = uint8_t((byte & 0xF0) | nibble);
        else
            byte = uint8_t(nibble << 4);
        written++;
        return true;
    };
    while (!ended) {
        uint32_t n, m;
        if (!nextcode(n) || !nextcode(m)) break;
        if (n < 8) {
            for (uint32_t i = 0; i < n + 3; i++)
                if (!put(m)) return written / 2;
        } else if (n >= 12) {
            uint32_t count = (n - 12) * 16 + m;
            // A zero run of length 0, the nibbles 12 and 0, is the end mark.
            if (count == 0) break;
            for (uint32_t i = 0; i < count; i++)
                if (!put(0)) return written / 2;
        } else {
            // Up to 63 literals; a count of 0 is harmless and simply moves on to the next code.
            uint32_t count = (n - 8) * 16 + m;
            for (uint32_t i = 0; i < count; i++) {
                uint32_t literal;
                if (!nextcode(literal)) return written / 2;
                if (!put(literal)) return written / 2;
            }
        }
    }
    // Counts whole bytes, so a last single nibble is not included.
    return written / 2;
}

// Splits the 4096 turn into eight sectors of 512, with 256 added to centre them. Camera 1024 and
// facing 0 give 1280 >> 9 = 2, so direction 6, or 2 when mirrored. The 16-bit cast is sound for
// negative angles because 65536 is a whole number of turns.
int32_t spritedirection(int32_t camera, int32_t facing, bool mirrored) {
    int32_t s = int32_t(uint16_t(camera - facing + 256)) >> 9;
    int32_t direction = (-s) & 7;
    if (mirrored) direction = (direction - 4) & 7;
    return direction;
}

// ---------------------------------------------------------------------------------------------
// Module

void resetsprites() {
    // Resets only the counters; it frees no sprite, so it belongs before any is created.
    live = 0;
    serials = 0;
    int16_t* table = sceneservices.lightangles;
    // A light count outside 1 to 3 is replaced by a single light: entry 1 is its angle and entry 4
    // its companion value.
    if (table && (table[0] < 1 || table[0] > LIGHTS)) {
        table[0] = 1;
        table[1] = 768;
        table[4] = 256;
    }
}

// Only sets memory aside. convertframe still sizes the buffer for each frame and may grow it
// further.
void allocspritebuffer(uint32_t n) { workbuffer.reserve(size_t(n) * DISPLAYBITS / 2); }

void killsprites() {
    if (sceneservices.spritearchive && *sceneservices.spritearchive != ARC_NONE) {
        // The handle is reset after closing, so a second call does not close the archive again.
        ARC_close(*sceneservices.spritearchive);
        *sceneservices.spritearchive = ARC_NONE;
    }
    ANIM_forgetbanks();
    workbuffer = {};
}

const SeqBank* getspriteseq(uint32_t n) { return ANIM_loadbank(n); }
int32_t livesprites() { return live; }

void initspritepalettes(int32_t n) {
    // Releases the earlier slots first, so a repeated call leaks nothing and a count of 0 just
    // empties the table.
    killspritepalettes();
    if (n <= 0) return;
    paletteslots = static_cast<int32_t*>(MEM_alloc(0, uint32_t(n) * 4));
    // On failure the slot count stays 0, and every later lookup answers -1.
    if (!paletteslots) return;
    paletteslotcount = n;
    std::fill_n(paletteslots, n, -1);
}

void killspritepalettes() {
    for (int32_t i = 0; i < paletteslotcount; i++)
        if (paletteslots[i] >= 0) PIX_releasepalette(paletteslots[i]);
    if (paletteslots) MEM_free(0, paletteslots);
    paletteslots = nullptr;
    paletteslotcount = 0;
}

// Slots that are out of range or already free are ignored, so freeing twice does no harm.
void freespritepalette(int32_t slot) {
    if (slot < 0 || slot >= paletteslotcount || paletteslots[slot] < 0) return;
    PIX_releasepalette(paletteslots[slot]);
    paletteslots[slot] = -1;
}

// Takes the first free slot and returns its number, not the palette id. A full table or a refused
// registration gives -1 and leaves the slots as they were.
int32_t allocspritepalette(uint32_t count, const uint16_t* entries) {
    for (int32_t i = 0; i < paletteslotcount; i++) {
        if (paletteslots[i] >= 0) continue;
        PaletteDesc desc{};
        // Tables of 256 colours have red in the high bits; smaller ones have it in the low bits,
        // as the bank palettes do.
        if (count == 256) {
            desc.redmask = 0x7C00, desc.greenmask = 0x03E0, desc.bluemask = 0x001F;
        } else {
            desc.redmask = 0x001F, desc.greenmask = 0x03E0, desc.bluemask = 0x7C00;
        }
        desc.count = count;
        desc.bits = 16;
        desc.entries = const_cast<uint16_t*>(entries);
        int32_t id = PIX_registerpalette(&desc);
        if (id < 0) return -1;
        paletteslots[i] = id;
        return i;
    }
    return -1;
}

// The -1 for a slot that is free or out of range makes colourof fall back to the bank's palette.
int32_t spritepaletteid(int32_t slot) { return slot >= 0 && slot < paletteslotcount ? paletteslots[slot] : -1; }

// Colours are fixed when a frame is converted, so a texture already uploaded keeps its old ones
// until the frame is converted again.
void setspritepalette(ObjRecord* object, int32_t slot) {
    if (SpriteInstance* s = spriteinstance(object)) s->palette = uint8_t(slot);
}
// Only adds bits; none can be cleared through this call.
void setspriteflags(ObjRecord* object, uint32_t bits) {
    if (SpriteInstance* s = spriteinstance(object)) s->flags = uint16_t(s->flags | bits);
}
// The argument is the difference from full size in 16.16: 0 stores 256, 0x8000 stores 384 and
// -0x8000 stores 128.
void setspritescaleh(ObjRecord* object, int32_t d) {
    if (SpriteInstance* s = spriteinstance(object)) s->scaleh = int16_t((int64_t(d) + 0x10000) >> 8);
}
// Same encoding as setspritescaleh, but billboards and shadows take both their axes from this
// value.
void setspritescalev(ObjRecord* object, int32_t d) {
    if (SpriteInstance* s = spriteinstance(object)) s->scalev = int16_t((int64_t(d) + 0x10000) >> 8);
}
void setspritecolor(ObjRecord* object, uint8_t red, uint8_t green, uint8_t blue) {
    if (SpriteInstance* s = spriteinstance(object)) s->red = red, s->green = green, s->blue = blue;
}
void setspritebyte(ObjRecord* object, uint8_t alpha) {
    if (SpriteInstance* s = spriteinstance(object)) s->alpha = alpha;
}
// For a delayed sharing sprite this is the delay in frame clock ticks.
void setspritedata(ObjRecord* object, uint32_t value) {
    if (SpriteInstance* s = spriteinstance(object)) s->userdata = value;
}

// Shows the current step's frame for direction 0; the sequence position is not rewound.
void restartsprite(ObjRecord* object) {
    SpriteInstance* s = spriteinstance(object);
    if (!s) return;
    int32_t frame = wantedframe(s, 0);
    if (frame >= 0) selectspriteframe(object, uint32_t(frame));
}

// Makes a frame current by the cheapest way: a cache hit, then an unchanged picture, and only then
// unpacking, conversion and upload.
void selectspriteframe(ObjRecord* object, uint32_t frame) {
    SpriteInstance* s = spriteinstance(object);
    if (!s) return;
    uint32_t index = frame & SPRITE_FRAMEINDEX;
    const uint8_t* record = ANIM_framerecord(s->anim.bank, index);
    if (!record) {
        // A frame outside the bank stops the sprite where it is.
        s->anim.sequence = nullptr;
        return;
    }
    if (s->flags & SPRITE_CACHE) {
        for (uint32_t i = 0; i < s->cachecount; i++) {
            SpriteCacheSlot& slot = s->cache[i];
            // The whole frame word is compared, mirror bit included, so plain and mirrored forms
            // of a picture occupy separate slots.
            if (slot.texture && slot.frame == frame) {
                s->texture = slot.texture;
                s->frame = uint16_t(frame);
                // Renewing the time on a hit makes the cache replace the least recently selected
                // frame.
                slot.time = readframeclock();
                readdescriptor(s, record);
                return;
            }
        }
    } else if (s->texture && s->frame != SPRITE_NOFRAME && index == (s->frame & SPRITE_FRAMEINDEX)) {
        // Same picture, so only the mirror bit can differ; texcorners applies it when drawing.
        s->frame = uint16_t(frame);
        return;
    }
    // A sharing sprite has no pixels or textures of its own and must not go on to create them.
    if (s->flags & SPRITE_SHARED) return;
    // Must precede the upload, which uses it as the cache key.
    s->frame = uint16_t(frame);
    const SeqBank* bank = s->anim.bank;
    const uint8_t* data = bank->data + bank->pixels + read32(record + SEQFRAME_PIXELS);
    uint32_t available = uint32_t(bank->data + bank->size - data);
    if (record[SEQFRAME_FLAGS] & SEQFRAME_PACKED) {
        // The cap is the largest frame a record can describe: 255 units of two bytes by 255 rows,
        // 130050 bytes.
        uint32_t need = std::min<uint32_t>(bank->buffersize, 255u * 2 * 255);
        // The buffer only grows and is kept between frames. After a failed allocation its size is
        // 0, so the next selection tries again.
        if (s->pixelsize < need) {
            if (s->pixels) MEM_free(0, s->pixels);
            s->pixels = static_cast<uint8_t*>(MEM_alloc(0, std::max<uint32_t>(need, 1)));
            s->pixelsize = s->pixels ? need : 0;
        }
        if (!s->pixels) return;
        std::memset(s->pixels, 0, s->pixelsize);
        uint32_t bytes = unpackspriteframe(data, available, s->pixels, s->pixelsize);
        uploadspriteframe(s, record, s->pixels, bytes);
    } else {
        uploadspriteframe(s, record, data, available);
    }
}

void updatespriteangles() {
    const ViewRec* view = currentview;
    const int16_t* table = sceneservices.lightangles;
    if (!view || !table) return;
    // Clamped to the size of the arrays filled below, whatever the table says.
    int32_t count = std::clamp<int32_t>(table[0], 0, LIGHTS);
    int32_t yaw = view->angles[2] & 4095;
    for (int32_t i = 0; i < count; i++) {
        int32_t d = table[1 + i] - yaw;
        // Brings an angle far behind the camera's heading round by a full turn: angle 100 at yaw
        // 4000 gives -3900, then 196.
        if (d < 0 && yaw - table[1 + i] > 1024) d += 4096;
        lightrel[i] = int16_t(d);
        lightcos[i] = FIX_cos(d);
        lightsin[i] = FIX_sin(d);
    }
}

// ---------------------------------------------------------------------------------------------
// Type routines

void createspriteobject(ObjRecord* object, const void* argument) {
    SpriteInstance* s = spriteinstance(object);
    if (!s) return;
    // Balanced by the decrement in killspriteobject, which counts sharing sprites too.
    live++;
    static const SpriteCreateArgs none{};
    const SpriteCreateArgs* a = argument ? static_cast<const SpriteCreateArgs*>(argument) : &none;
    *s = SpriteInstance{};
    s->frame = SPRITE_NOFRAME;
    s->user = 2048;
    // With no source this is null and the sprite gets pictures of its own.
    SpriteInstance* source = spriteinstance(a->source);
    if (source) {
        *s = *source;
        std::copy_n(a->pos, 3, s->pos);
        std::copy_n(a->pos, 3, object->pos);
        // The whole source was copied, pointers included. The ownership flags and pointers are
        // dropped here so that nothing is freed twice.
        s->flags = uint16_t((s->flags | SPRITE_SHARED) & ~(SPRITE_CACHE | SPRITE_HISTORY));
        // Only a caching source has the stored frames that a delayed copy draws from.
        if (source->flags & SPRITE_CACHE) s->flags |= SPRITE_DELAYED;
        s->source = a->source;
        s->cache = nullptr;
        s->cachecount = 0;
        s->pixels = nullptr;
        s->pixelsize = 0;
        s->texture = nullptr;
    } else {
        s->anim.bank = a->bank;
        // 256 is full size.
        s->scaleh = s->scalev = 256;
        s->red = s->green = s->blue = s->alpha = 255;
        s->palette = a->palette;
        s->cachewidth = a->cachewidth;
        s->cacheheight = a->cacheheight;
        s->facing = a->facing;
        std::copy_n(a->pos, 3, s->pos);
        std::copy_n(a->pos, 3, object->pos);
        s->word = a->word;
        // Options other than these three are dropped here; the camera-facing one is added at the
        // end for both kinds of sprite.
        s->flags = uint16_t(a->options & (SPRITE_DIRECTCOLOUR | SPRITE_INSET | SPRITE_ANCHORBOTTOM));
        if (a->bank) {
            ANIM_selectfields(&s->anim, &object->flags, int32_t(a->sequence));
            ANIM_advancefields(&s->anim, &object->flags, 1);
        }
        object->flags = OBJF_ACTIVE;
        std::fill_n(object->vel, 3, 0);
        // The creation frame: the starting step's row at the facing's column (clamped to the row).
        int32_t frame = ANIM_directionframe(a->bank, a->step, uint32_t(std::clamp<int32_t>(a->facing, 0, 7)));
        if (a->cachecount) {
            // Set before the first selection, which branches on the cache flag.
            s->flags |= SPRITE_CACHE | SPRITE_HISTORY;
            s->cache = static_cast<SpriteCacheSlot*>(MEM_alloc(0, a->cachecount * uint32_t(sizeof(SpriteCacheSlot))));
            if (s->cache) {
                // The count is set only once the memory exists, so a failed allocation leaves a
                // cache of no slots rather than a null one that is walked.
                s->cachecount = a->cachecount;
                std::fill_n(s->cache, s->cachecount, SpriteCacheSlot{0xFFFFFFFF, 0, nullptr});
            }
            // All eight entries start with the first frame, so a delayed copy finds a valid
            // history from the beginning.
            for (SpriteHistory& h : s->history) h = SpriteHistory{uint32_t(frame), readframeclock()};
        }
        if (frame >= 0) {
            selectspriteframe(object, uint32_t(frame));
            if (s->flags & SPRITE_HISTORY) recordhistory(s);
        }
    }
    s->flags = uint16_t(s->flags | (a->options & SPRITE_FACECAMERA));
    // Ground sprites are numbered in creation order, which enters their depth value when drawn.
    if (object->type == TYPE_GROUND) s->serial = serials++;
}

void killspriteobject(ObjRecord* object) {
    SpriteInstance* s = spriteinstance(object);
    if (!s) return;
    live--;
    // A sharing sprite owns neither textures nor buffers; freeing them here would pull them from
    // under its source.
    if (s->flags & SPRITE_SHARED) return;
    if (s->cache) {
        for (uint32_t i = 0; i < s->cachecount; i++) freetex(s->cache[i].texture);
        MEM_free(0, s->cache);
        s->cache = nullptr;
        // It pointed at one of the slot textures just freed.
        s->texture = nullptr;
    } else {
        freetex(s->texture);
    }
    if (s->pixels) MEM_free(0, s->pixels);
    s->pixels = nullptr;
}

// Only queues the sprite. The object must stay alive until the callback runs, and frame selection
// and upload happen there.
int32_t drawspriteobject(ObjRecord* object, void* context) {
    adddraw(static_cast<OrderTable*>(context), drawspritecallback, object, SPRITE_STANDINGLAYER);
    return 0;
}

int32_t drawgroundspriteobject(ObjRecord* object, void* context) {
    adddraw(static_cast<OrderTable*>(context), drawgroundspritecallback, object, SPRITE_GROUNDLAYER);
    return 0;
}

// The frame a sprite shows this draw, selected or taken from its source; the texture to draw.
static const TexRect* showframe(ObjRecord* object, SpriteInstance* s, int32_t direction, bool copyfacing) {
    // If the source no longer yields an instance, the sprite takes the path for own pictures,
    // where selectspriteframe stops at the sharing flag.
    SpriteInstance* source = (s->flags & SPRITE_SHARED) ? spriteinstance(s->source) : nullptr;
    if (source) {
        s->anim.step = source->anim.step;
        if (copyfacing) s->facing = source->facing;
    }
    int32_t wanted = wantedframe(source ? source : s, direction);
    // Without a delay the source's texture is used directly, while size, offsets and mirror bit
    // come from the frame wanted here.
    if (source && !(s->flags & SPRITE_DELAYED)) {
        const uint8_t* record = wanted >= 0 ? ANIM_framerecord(source->anim.bank, uint32_t(wanted) & SPRITE_FRAMEINDEX) : nullptr;
        if (record) readdescriptor(s, record);
        s->frame = wanted >= 0 ? uint16_t(wanted) : s->frame;
        return source->texture;
    }
    if (source) {
        selectdelayedframe(s, source);
        return s->texture;
    }
    followframe(object, s, wanted);
    return s->texture;
}

void drawspritecallback(ObjRecord* object) {
    SpriteInstance* s = spriteinstance(object);
    if (!s || !currentview) return;
    int32_t direction = spritedirection(currentview->angles[2], s->facing, viewmirrored(currentview));
    SpriteInstance* source = (s->flags & SPRITE_SHARED) ? spriteinstance(s->source) : nullptr;
    if (source) s->facing = source->facing;
    const TexRect* texture = showframe(object, s, direction, false);
    if (!texture) return;
    // Replaces the bank's offsets, so it must follow showframe, which may reload them. Half the
    // width to the left and -height put the bottom centre on the position.
    if (s->flags & SPRITE_ANCHORBOTTOM) {
        s->xoffset = int16_t(-s->width / 2);
        s->yoffset = int16_t(-s->height);
    }
    drawspritebillboard(object, s, texture);
    if (object->flags & SPRITE_OBJSHADOW) drawspriteshadow(object, s, texture);
}

// Lays the sprite flat at z 0 and, unlike the billboard, writes a command into the view's order
// table instead of drawing at once.
void drawgroundspritecallback(ObjRecord* object) {
    SpriteInstance* s = spriteinstance(object);
    const ViewRec* view = currentview;
    if (!s || !view || !view->table) return;
    bool mirrored = viewmirrored(view);
    int32_t direction = spritedirection(view->angles[2], s->facing, mirrored);
    const TexRect* texture = showframe(object, s, direction, s->flags & SPRITE_GROUNDHEADING);
    if (!texture || s->width == 0 || s->height == 0) return;
    // With the flag the quad turns against the camera's yaw and keeps its orientation on screen;
    // otherwise it lies at its own facing.
    int32_t heading = (s->flags & SPRITE_GROUNDHEADING) ? -view->angles[2] : s->facing;
    int32_t x = mirrored ? -object->pos[0] : object->pos[0];
    int32_t y = mirrored ? -object->pos[1] : object->pos[1];
    // Half extents in 16.16, since the quad is centred on the object. Width and height scale
    // separately here: 32 texels at 256 give 16.0.
    int64_t hw = (int64_t(s->width) << 16) * s->scaleh / 256 / 2;
    int64_t hh = (int64_t(s->height) << 16) * s->scalev / 256 / 2;
    const int64_t corners[4][2] = {{-hw, hh}, {hw, hh}, {hw, -hh}, {-hw, -hh}};
    int32_t c = FIX_cos(heading), sn = FIX_sin(heading);
    int32_t points[12];
    for (int i = 0; i < 4; i++) {
        int64_t cx = corners[i][0] * WORLDFIXED >> 16, cy = corners[i][1] * WORLDFIXED >> 16;
        points[i * 3] = int32_t(std::clamp<int64_t>(((cx * c - cy * sn) >> 16) + toworld(x), INT32_MIN, INT32_MAX));
        points[i * 3 + 1] = int32_t(std::clamp<int64_t>(((cx * sn + cy * c) >> 16) + toworld(y), INT32_MIN, INT32_MAX));
        points[i * 3 + 2] = 0;
    }
    ScreenVertex v[4];
    PROJ_points(points, v, 4);
    if (!strictlyinside(v, 4)) return;
    DrawCmd* command = alloccommand(view->table, 20);
    // A refused command means the sprite is left out of this frame; nothing may be written to it.
    if (isrefusedcommand(command)) return;
    uint8_t* at = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
    uint16_t handle = texture->page;
    // Payload order: texture handle, four vertices of position, texel and depth, then four
    // colours.
    writebytes(at, &handle, 2);
    // Texel positions are kept to the low eight bits, and the corners below name the last texel
    // itself, hence the -1.
    int32_t tx = texture->x & 0xFF, ty = texture->y & 0xFF;
    const int16_t texels[4][2] = {{int16_t(tx), int16_t(ty)},
                                  {int16_t(tx + s->width - 1), int16_t(ty)},
                                  {int16_t(tx + s->width - 1), int16_t(ty + s->height - 1)},
                                  {int16_t(tx), int16_t(ty + s->height - 1)}};
    for (int i = 0; i < 4; i++) {
        // Each serial adds 16.0 of depth, so later sprites get larger values. Serial 3 at depth
        // 300.0 gives (3145728 + 19660800) * 2 = 45613056. The 64-bit sum is clamped afterwards to
        // stay positive in 32 bits.
        int64_t depth = ((int64_t(s->serial) << 20) + std::max(v[i].depth, 1)) * 2;
        const int32_t xy[2] = {v[i].sx, v[i].sy};
        int32_t z = int32_t(std::clamp<int64_t>(depth, 1, INT32_MAX));
        writebytes(at, xy, 8);
        writebytes(at, texels[i], 4);
        writebytes(at, &z, 4);
    }
    const uint8_t colour[4] = {s->red, s->green, s->blue, s->alpha};
    // One colour for the whole sprite, repeated for each corner.
    for (int i = 0; i < 4; i++) writebytes(at, colour, 4);
    command->flags = GROUNDCMDFLAGS;
    // All ground sprites share this bucket, whatever their distance.
    addcommand(view->table, command, int32_t(GROUNDBUCKET));
}
