/*
 * Builds and holds one shared set of art for the four sides of a match: meshes by build and level,
 * palettes by side and skin tone, and the textures made from them. A full load drops the old set,
 * stores the team ids and uniforms, then loads meshes, and for each side its raw images before the
 * palettes and textures that need them. Images and palettes are copied out of the archives, while
 * a mesh keeps pointing into its archive entry until it is freed. The getters hand out pointers
 * the set still owns; the painted jersey texture belongs to its caller.
 */
#include "scene/teamtextures.h"

#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/memory.h"
#include "engine/skeleton.h"
#include "frontend/frontend.h"
#include "league/customteams.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "render/lighting.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/vram.h"
#include "scene/breath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Entry fields are little-endian and read byte by byte, so an offset need not be aligned. The
// bytes 34 12 00 00 give 0x1234. No reader checks a length, so callers must have tested the range
// first.
uint32_t rd32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
float rdf(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// A table of `count` records of `stride` bytes at the offset in field `at` lies inside the entry.
bool table(const uint8_t* data, uint32_t size, uint32_t at, uint64_t count, uint32_t stride) {
    // The sum is made in 64 bits, so a huge count or offset in a damaged entry cannot wrap round
    // and pass the size test. An offset that points into the header is refused too.
    const uint64_t offset = rd32(data + at);
    return offset >= MESH_HEADER && offset + count * stride <= size;
}

constexpr int SIDES = 4;
constexpr int SETS = 6;             // builds 0-4 and the officials' set
constexpr int OFFICIALSET = 5;
constexpr int ROWS = 17;
constexpr int TONES = 3;
constexpr int IMAGESLOTS = 35;
// The texture memory classes, passed to the texture manager as creation flags: 3 an own page of
// the texture's exact size, 4 an own page rounded up to powers of two.
constexpr uint32_t CLASS_EXACT = 3, CLASS_ROUNDED = 4;
// Bits of a custom team's option word (record byte 6) that the art reads.
constexpr uint16_t CUSTOM_NOCOLOURS = 0x4;   // no uniform colours stored yet: the base team's palettes
constexpr uint16_t CUSTOM_HELMET = 0x10;     // its own helmet: image 0 from the shared page

// One side and tone's registered palettes. An id of -1 marks an empty place, and ids[0] is the one
// the textures here are made with.
struct PaletteRow {
    uint8_t* palettes[3];
    int32_t ids[3];
};

// The whole state of the art. Meshes are indexed by set and level rather than by side, so both
// teams share builds 0-2, while sets 3 and 4 belong to a special team on side 0 and side 1.
struct TeamTextureSet {
    uint16_t mesharchive = ARC_NONE;
    int32_t lightingset = 0;
    ModelMesh meshes[SETS][MESH_LEVELS];
    // The largest laid-out vertex count loaded so far. It grows as meshes are loaded and goes back
    // to 0 in freeteamtextures, not when a single mesh is freed.
    uint32_t maxvertices = 0;
    // Own copies of the image entries, kept after the textures are made because the template image
    // is painted again for each own texture.
    uint8_t* images[SIDES][IMAGESLOTS];
    uint32_t imagesizes[SIDES][IMAGESLOTS];
    PaletteRow rows[ROWS];
    TexRect* textures[SIDES][TEAMIMAGES][TONES];
    uint8_t* large[2];
    uint8_t* small;
    uint8_t* letters;
    // One scratch image shared by all own textures. Its pixels are overwritten by the next call of
    // maketeamowntexture, so they must be uploaded before that.
    uint8_t* paint;
    uint8_t* sharedpage;
    uint32_t sharedsize;
    uint16_t teamids[SIDES];
    uint16_t uniforms[SIDES];
    uint32_t memoryclass = CLASS_EXACT;   // of the textures made now
    bool ready;
};
TeamTextureSet set;

// Copies an entry into own memory and gives the archive entry back at once, so the caller owns the
// block and frees it with release. A bad index, an empty entry or a lack of memory gives null with
// *size 0. The block is rounded up to 4 bytes, but *size keeps the true length: a 513-byte entry
// takes 516 and reports 513.
uint8_t* loadcopy(uint16_t archive, uint32_t entry, uint32_t* size) {
    *size = 0;
    if (archive == ARC_NONE || entry >= ARC_entrycount(archive)) return nullptr;
    const uint32_t length = ARC_entrysize(archive, entry);
    auto* data = static_cast<const uint8_t*>(length ? ARC_getentry(archive, entry) : nullptr);
    if (!data) return nullptr;
    auto* copy = static_cast<uint8_t*>(MEM_alloc(0, (length + 3) & ~3u));
    if (copy) {
        std::memcpy(copy, data, length);
        *size = length;
    }
    ARC_releaseentry(archive, entry);
    return copy;
}

// Takes the pointer by reference and clears it, so releasing the same field twice does nothing the
// second time.
void release(uint8_t*& block) {
    if (block) MEM_free(0, block);
    block = nullptr;
}

// An image entry: its width, height and pixels when they fit the entry.
bool imageview(const uint8_t* image, uint32_t size, uint32_t* w, uint32_t* h) {
    if (!image || size < IMAGE_HEADER) return false;
    *w = rd16(image + 4);
    *h = rd16(image + 6);
    // The product is made in 64 bits and must fit both the length field at the start of the entry
    // and the bytes really present. The upload afterwards reads w x h bytes with no further test.
    const uint64_t pixels = uint64_t{*w} * *h;
    return *w && *h && *w <= 1024 && *h <= 1024 && rd32(image) >= pixels && IMAGE_HEADER + pixels <= size;
}

// Every palette made here passes through this one step, so uniform, skin and image palettes get
// the same 1.25 gain. The masks describe 16-bit colours with red in bits 10-14, green in 5-9 and
// blue in 0-4. A negative id means the registration failed, and textureof turns that into a null
// texture.
int32_t registerpalette(const uint8_t* entries) {
    PaletteDesc desc{0x7C00, 0x3E0, 0x1F, 0, 256, 16, const_cast<uint8_t*>(entries)};
    const int32_t id = PIX_registerpalette(&desc);
    if (id >= 0) PIX_scalepalette(id, 0, 256, 1.25f);
    return id;
}

TexRect* textureof(const uint8_t* image, uint32_t size, int32_t paletteid) {
    uint32_t w, h;
    if (paletteid < 0 || !imageview(image, size, &w, &h)) return nullptr;
    // The format is a local copy, so setting the palette and clearing the keyed flag leaves the
    // shared pixformat8 unchanged.
    PixFormat format = pixformat8;
    format.paletteid = paletteid;
    format.flags &= ~PIXF_KEYED;
    TexRect* texture = createtexture(w, h, set.memoryclass, &format);
    if (texture) uploadtexture(texture, image + IMAGE_HEADER, w, &format);
    return texture;
}

// The officials' set is taken for sides 2 and 3 whatever the build. For a team, the side plays no
// part, and a build outside 0-4 is clamped to the nearest.
int32_t meshset(int32_t side, int32_t build) { return side >= 2 ? OFFICIALSET : std::clamp(build, 0, 4); }

// Archive entry of a mesh. Officials and special teams have three entries for the levels: 0 and 1
// share the first, 2 takes the second, 3 and up the third. A special team's entries follow from
// its id: id 180 at level 2 gives 3 x 180 + 97 + 1 = 638. Loading and freeing both call this, so
// the team id must be the same at both times or another entry is released.
uint32_t meshentryof(int32_t side, int32_t build, int32_t level, uint16_t teamid) {
    if (side >= 2) return MODELART_OFFICIALMESHES + uint32_t(std::clamp(level - 1, 0, 2));
    if (build >= 3) {
        const uint32_t t = teamid;
        return 3 * t + 97 + uint32_t(std::clamp(level - 1, 0, 2));
    }
    // The standard builds share one entry for levels 0 and 1; from level 2 on there are three
    // entries a level, one per build. Level 3 with build 2 gives 1 + 3 x 1 + 2 = 6 past
    // MODELART_MESHES.
    if (level <= 1) return MODELART_MESHES;
    return MODELART_MESHES + 1 + 3 * uint32_t(level - 2) + uint32_t(build);
}

bool special(uint16_t teamid) { return teamid >= MODELART_SPECIALFIRST && teamid <= MODELART_SPECIALLAST; }

// First image entry of a special team; the images follow it in slot order. The table is indexed
// from MODELART_SPECIALFIRST and not range checked, so call it only after special() said yes.
uint32_t specialfirst(uint16_t teamid) {
    static const uint16_t FIRST[11] = {517, 501, 549, 533, 477, 469, 525, 485, 541, 509, 493};
    return FIRST[teamid - MODELART_SPECIALFIRST];
}

uint32_t largedigits(uint16_t teamid) {
    switch (teamid) {
        case 1: return 447;
        case 3: return 449;
        case 4: return 448;
        case 5: return 450;
        case 10: return 451;
        case 11: return 452;
        case 12: return 453;
        default: return MODELART_LARGEDIGITS;
    }
}

// The palette bytes of a side's team for a uniform, first (which 0) or second (1). A custom team
// takes its uniform block's colours (both palettes); one without a block its base team's palettes.
uint8_t* teampalette(uint16_t igt, int32_t side, int which) {
    const uint16_t teamid = set.teamids[side], uniform = set.uniforms[side];
    uint32_t size = 0;
    if (iscustomteam(teamid)) {
        const CustomTeam* record = getcustomteam(teamid);
        const uint8_t* colours = (record && !(record->options & CUSTOM_NOCOLOURS)) ? getcustomteamuniform(teamid, uniform & 1) : nullptr;
        if (colours) {
            auto* palette = static_cast<uint8_t*>(MEM_alloc(0, PALETTE_BYTES));
            if (!palette) return nullptr;
            for (int i = 0; i < 256; ++i) {
                const uint32_t argb = rd32(colours + 4 * i);
                // Packs 8-bit channels into 5 bits each by dropping the low three, then stores the
                // low byte first as the archive palettes do. 0xFFFF8040 has red 31, green 16 and
                // blue 8, which gives 0x7E08, stored as 08 7E.
                const uint16_t c = uint16_t(((argb >> 19) & 0x1F) << 10 | ((argb >> 11) & 0x1F) << 5 | ((argb >> 3) & 0x1F));
                palette[2 * i] = uint8_t(c);
                palette[2 * i + 1] = uint8_t(c >> 8);
            }
            return palette;
        }
    }
    const uint32_t a = uint32_t(getuniformslotkind(getuniformteam(teamid)));
    // Each team has two neighbouring palettes, one per uniform, and the uniform's low bit picks
    // between them. Slot kind 5 with uniform 1 reads the entry 2 x 5 + 1 = 11 past the first.
    uint8_t* palette = loadcopy(igt, (which ? IGTART_PALETTE2 : IGTART_PALETTE1) + 2 * a + (uniform & 1), &size);
    if (palette && size < PALETTE_BYTES) release(palette);
    return palette;
}

// Serves the skin tones and the officials' uniform palettes alike, with the same rule as
// teampalette: a full-length block for the caller to release, or null.
uint8_t* skinpalette(uint32_t entry) {
    uint32_t size;
    uint8_t* palette = loadcopy(set.mesharchive, entry, &size);
    if (palette && size < PALETTE_BYTES) release(palette);
    return palette;
}

// A composite: the first 224 colours of the uniform palette and the last 32 of the skin palette
// (or all of the uniform palette's for a special team), colour 0 cleared.
int32_t composite(const uint8_t* uniform, const uint8_t* skin, bool whole) {
    // The block starts as zeros, so a missing uniform or skin palette leaves its range black
    // instead of failing the whole row.
    uint8_t bytes[PALETTE_BYTES] = {};
    if (uniform) std::memcpy(bytes, uniform, whole ? PALETTE_BYTES : 2 * PAL_SKIN);
    if (skin && !whole) std::memcpy(bytes + 2 * PAL_SKIN, skin + 2 * PAL_SKIN, PALETTE_BYTES - 2 * PAL_SKIN);
    bytes[0] = bytes[1] = 0;
    return registerpalette(bytes);
}

void freerow(PaletteRow& row) {
    for (int i = 0; i < 3; ++i) {
        if (row.ids[i] >= 0) PIX_releasepalette(row.ids[i]);
        row.ids[i] = -1;
        row.palettes[i] = nullptr;
    }
}

// Must run before the side's palette rows are replaced and before a new texture is stored in a
// slot, since the slot holds the sole pointer through which the set can free it.
void freesidetextures(int32_t side) {
    for (auto& image : set.textures[side])
        for (TexRect*& texture : image) {
            if (texture) freetexture(texture);
            texture = nullptr;
        }
}

void freesideimages(int32_t side) {
    for (int i = 0; i < IMAGESLOTS; ++i) {
        release(set.images[side][i]);
        set.imagesizes[side][i] = 0;
    }
}

// Palette rows of a side (sides 0-1: 7-9 / 10-12 by tone; officials 13-14 / 15-16).
int32_t rowof(int32_t side, int32_t tone) {
    if (side < 2) return 7 + 3 * side + std::clamp(tone, 0, 2);
    return 13 + 2 * (side - 2) + std::clamp(tone, 0, 1);
}

// Whether a team side wears its own helmet: a custom team flagged for it, or the uniform editor
// showing its custom helmet.
bool customhelmet(int32_t side) {
    const CustomTeam* record = iscustomteam(set.teamids[side]) ? getcustomteam(set.teamids[side]) : nullptr;
    return (record && (record->options & CUSTOM_HELMET)) || (isuniformeditoractive() && getuniformeditorhelmet() == 1);
}

// Rows and textures of one side from its loaded images.
void buildside(uint16_t igt, int32_t side) {
    freesidetextures(side);
    set.memoryclass = CLASS_EXACT;
    if (side < 2) {
        uint8_t* first = teampalette(igt, side, 0);
        uint8_t* second = teampalette(igt, side, 1);
        const uint32_t skins[TONES] = {MODELART_SKINTONE0, MODELART_SKINTONE1, MODELART_SKINTONE2};
        for (int tone = 0; tone < TONES; ++tone) {
            PaletteRow& row = set.rows[rowof(side, tone)];
            freerow(row);
            uint8_t* skin = skinpalette(skins[tone]);
            const bool whole = special(set.teamids[side]);
            row.ids[0] = composite(first, skin, whole);
            // Without a second palette the first one is registered again, so both ids of the row
            // stay usable.
            row.ids[1] = composite(second ? second : first, skin, whole);
            release(skin);
        }
        release(first);
        release(second);
        // The tone rows of a side differ in the skin colours alone, so images with no per-tone
        // version can use the tone 0 row.
        const int32_t home = rowof(side, 0);
        for (int i = 0; i < int(TEAMIMAGES); ++i) {
            const uint8_t* image = set.images[side][i];
            const uint32_t size = set.imagesizes[side][i];
            if (i == 6) continue;   // the template of the own textures
            // These images are made once per tone. getteamtexture and teamslottexture carry the
            // same choice of images, so a change here must be made in both of them.
            if (i == 1 || i == 2 || i == 7) {
                for (int tone = 0; tone < TONES; ++tone)
                    set.textures[side][i][tone] = textureof(image, size, set.rows[rowof(side, tone)].ids[0]);
            } else if (i == 0) {
                // A side's own helmet is the shared page drawn in the side's uniform colours.
                // Otherwise image 0 brings its own palette behind its pixels, which row -1 asks
                // for.
                set.textures[side][i][0] = customhelmet(side) ? textureof(set.sharedpage, set.sharedsize, set.rows[home].ids[0])
                                                              : maketeamtexture(image, size, -1);
            } else {
                set.textures[side][i][0] = textureof(image, size, set.rows[home].ids[0]);
            }
        }
        return;
    }
    uint8_t* uniform = skinpalette(side == 2 ? MODELART_OFFICIALPAL2 : MODELART_OFFICIALPAL3);
    const uint32_t skins[2] = {MODELART_SKINTONE0, MODELART_SKINTONE1};
    for (int tone = 0; tone < 2; ++tone) {
        PaletteRow& row = set.rows[rowof(side, tone)];
        freerow(row);
        uint8_t* skin = skinpalette(skins[tone]);
        row.ids[0] = composite(uniform, skin, false);
        release(skin);
    }
    release(uniform);
    // Starts at 1 because image 0 of the officials is the template that maketeamowntexture paints
    // on, so its texture slots stay null.
    for (int i = 1; i < int(OFFICIALIMAGES); ++i) {
        const uint8_t* image = set.images[side][i];
        const uint32_t size = set.imagesizes[side][i];
        // The class sits in the shared set, where textureof reads it. It is chosen again for each
        // image and put back to the exact class after the loop, so later textures are not rounded
        // up.
        set.memoryclass = i == 1 || i == 3 ? CLASS_ROUNDED : CLASS_EXACT;
        if (i == 2 || i == 5) {
            for (int tone = 0; tone < 2; ++tone)
                set.textures[side][i][tone] = textureof(image, size, set.rows[rowof(side, tone)].ids[0]);
        } else {
            set.textures[side][i][0] = textureof(image, size, set.rows[rowof(side, 0)].ids[0]);
        }
    }
    set.memoryclass = CLASS_EXACT;
}

// Reloads the glyphs for the team ids now in the set, so it runs after a side changes team. A
// glyph block too short for its full character set is dropped, and the painters then skip that
// kind of glyph. The paint buffer is allocated once and kept until freeteamtextures.
void loadglyphs() {
    uint32_t size;
    release(set.letters);
    release(set.small);
    set.letters = loadcopy(set.mesharchive, MODELART_LETTERS, &size);
    if (set.letters && size < GLYPH_LETTERS * GLYPH_LETTERW * GLYPH_LETTERH) release(set.letters);
    set.small = loadcopy(set.mesharchive, MODELART_SMALLDIGITS, &size);
    if (set.small && size < 10 * GLYPH_SMALLW * GLYPH_SMALLH) release(set.small);
    for (int side = 0; side < 2; ++side) {
        release(set.large[side]);
        const uint16_t teamid = set.teamids[side];
        set.large[side] = loadcopy(set.mesharchive, iscustomteam(teamid) ? MODELART_LARGEDIGITS : largedigits(teamid), &size);
        if (set.large[side] && size < 10 * GLYPH_LARGEW * GLYPH_LARGEH) release(set.large[side]);
    }
    if (!set.paint) set.paint = static_cast<uint8_t*>(MEM_alloc(0, PAINTBUFFER));
}

}  // namespace

// ---- mesh entries ----

bool checkteamimage(const uint8_t* image, uint32_t size, uint32_t* w, uint32_t* h) { return imageview(image, size, w, h); }

// The gate for loadmeshentry, which reads tables, indexes and commands with no tests of its own. A
// new field read there needs its check here.
bool checkmodelmesh(const uint8_t* data, uint32_t size) {
    if (!data || size < MESH_HEADER) return false;
    const uint32_t vertices = rd32(data + MESH_VERTEXCOUNT), groups = rd32(data + MESH_GROUPCOUNT);
    const uint32_t triangles = rd32(data + MESH_TRICOUNT), shadows = rd32(data + MESH_SHADOWCOUNT);
    const uint32_t variants = rd32(data + MESH_VARIANTCOUNT), joints = rd32(data + MESH_JOINTCOUNT);
    // Skin commands hold a vertex start in 16 bits, so a mesh with more than 65535 vertices could
    // not be addressed.
    if (vertices > 0xFFFF || joints > SKEL_JOINTS) return false;
    if (!table(data, size, MESH_POSITIONS, vertices, 12) || !table(data, size, MESH_NORMALS, vertices, 12) ||
        !table(data, size, MESH_GROUPS, groups, MESH_GROUPBYTES) || !table(data, size, MESH_TRIS, triangles, MESH_TRIBYTES) ||
        !table(data, size, MESH_SHADOWS, shadows, 12) || !table(data, size, MESH_RESTANGLES, joints, 8) ||
        (variants && !table(data, size, MESH_VARIANTS, variants, MESH_VARIANTBYTES)))
        return false;
    const uint8_t* group = data + rd32(data + MESH_GROUPS);
    for (uint32_t g = 0; g < groups; ++g, group += MESH_GROUPBYTES) {
        const int32_t first = int32_t(rd32(group + 8)), count = int32_t(rd32(group + 12));
        // First and count are added in 64 bits; with both near the 32-bit limit, the sum would
        // otherwise overflow and slip under the triangle count.
        if (first < 0 || count < 0 || int64_t{first} + count > int64_t{triangles}) return false;
    }
    const uint8_t* tri = data + rd32(data + MESH_TRIS);
    for (uint32_t t = 0; t < triangles; ++t, tri += MESH_TRIBYTES)
        for (int k = 0; k < 3; ++k)
            if (rd32(tri + 4 * k) >= vertices) return false;
    const uint8_t* shadow = data + rd32(data + MESH_SHADOWS);
    for (uint32_t t = 0; t < 3 * shadows; ++t)
        if (rd32(shadow + 4 * t) >= vertices) return false;
    // The command list: inside the entry up to its end command, joints and runs in range.
    uint64_t at = rd32(data + MESH_COMMANDS);
    if (at < MESH_HEADER) return false;
    // The list has no stored length. The walk goes on in steps of 4 until the end command, and a
    // list that reaches the end of the entry without one is refused, so the loop ends in either
    // case.
    for (;; at += 4) {
        if (at + 4 > size) return false;
        const uint8_t code = data[at], b = data[at + 1];
        const uint16_t value = rd16(data + at + 2);
        if (code == SKIN_END && b == 0 && value == 0) break;
        switch (code & 0xF0) {
            case SKIN_SELECT:
                if (b >= SKEL_JOINTS || b >= joints) return false;
                break;
            case SKIN_TRANSFORM:
                // A run may end exactly at the last vertex: start 90 with count 10 is accepted for
                // 100 vertices, start 91 is not.
                if (uint32_t{value} + b > vertices) return false;
                break;
            default: break;
        }
    }
    return true;
}

// Shortens a command list: disabled commands go, bend weights are rounded to whole steps, repeated
// weights are dropped and adjoining runs are joined. out needs room for the kept commands plus the
// end command, and must not be the input, which is read again for the group spans. A return of 0
// means there was no memory and nothing was written.
uint32_t compactskincommands(const SkinCommand* in, uint32_t count, SkinCommand* out) {
    // newat[i]: commands written before input i, for the group spans.
    uint32_t written = 0;
    int32_t weight = -1;
    auto* newat = static_cast<uint32_t*>(MEM_alloc(0, 4 * (count + 1)));
    if (!newat) return 0;
    uint32_t end = count;
    for (uint32_t i = 0; i < count; ++i) {
        newat[i] = written;
        SkinCommand c = in[i];
        const uint8_t op = c.code & 0xF0;
        if (op == SKIN_END) {
            end = i;
            break;
        }
        if (op == SKIN_DISABLED) continue;
        // Forgets the last weight at a joint change, so the first bend after a select is written
        // even when its weight equals the previous one.
        if (op == SKIN_SELECT) {
            weight = -1;
        } else if (op == SKIN_BEND) {
            // Rounds to the nearest multiple of 4096, capped at MESH_FULLBEND. A weight of 1000
            // gives 3048 / 4096 = 0 and becomes 0; 3000 gives 5048 / 4096 = 1 and becomes 4096.
            c.value = uint16_t(std::min<uint32_t>(MESH_FULLBEND, (uint32_t{c.value} + 2048) / 4096 * 4096));
            if (int32_t(c.value) == weight) continue;
            weight = c.value;
        } else if (op == SKIN_TRANSFORM && written > 0) {
            // Two runs join when the second starts where the first ends and no written command
            // lies between them. Start 10 count 5 followed by start 15 count 3 becomes start 10
            // count 8. The sum is tested because the count has 16 bits.
            SkinCommand& last = out[written - 1];
            if ((last.code & 0xF0) == SKIN_TRANSFORM && uint32_t{last.value} + last.count == c.value &&
                uint32_t{last.count} + c.count <= 0xFFFF) {
                last.count = uint16_t(last.count + c.count);
                continue;
            }
        }
        out[written++] = c;
    }
    // Inputs from the end command on map to the end of the output, so a group span that reaches
    // that far can still be looked up.
    for (uint32_t i = end; i <= count; ++i) newat[i] = written;
    // Group commands span the commands after them: the span over the compacted list.
    for (uint32_t i = 0; i < end; ++i) {
        if ((in[i].code & 0xF0) != SKIN_GROUP) continue;
        // The new span is the number of commands written between the two input positions. A group
        // at input 0 spanning 3 commands, of which the first is disabled, has newat[1] = 1 and
        // newat[4] = 3, so its span becomes 2.
        const uint32_t from = std::min(i + 1, end), to = std::min<uint32_t>(i + 1 + in[i].value, end);
        out[newat[i]].value = uint16_t(newat[to] - newat[from]);
    }
    out[written++] = SkinCommand{SKIN_END, 0, 0};
    MEM_free(0, newat);
    return written;
}

// Moves vertices apart so that each transform run starts on a multiple of g, and fills vertexmap
// with the new place of each old vertex. Commands are changed in place and keep their positions in
// the list, which leaves the group spans valid. Returns the new vertex count, gaps included.
uint32_t relayoutskin(SkinCommand* commands, uint32_t count, uint32_t vertices, uint32_t g, uint32_t* vertexmap) {
    auto* runof = static_cast<int32_t*>(MEM_alloc(0, 4 * (vertices + 1)));
    auto* runcommand = static_cast<uint32_t*>(MEM_alloc(0, 4 * (count + 1)));
    // Without memory, or with g of 0, the commands stay untouched and the map is the identity, so
    // the caller can go on with the old layout.
    if (!runof || !runcommand || g == 0) {
        if (runof) MEM_free(0, runof);
        if (runcommand) MEM_free(0, runcommand);
        for (uint32_t v = 0; v < vertices; ++v) vertexmap[v] = v;
        return vertices;
    }
    for (uint32_t v = 0; v < vertices; ++v) runof[v] = -1;
    int32_t runs = 0;
    for (uint32_t i = 0; i < count; ++i) {
        SkinCommand& c = commands[i];
        if ((c.code & 0xF0) == SKIN_END) break;
        if ((c.code & 0xF0) != SKIN_TRANSFORM || c.count == 0) continue;
        uint32_t lo = c.value, hi = std::min<uint32_t>(vertices, uint32_t{c.value} + c.count);
        // Grow to the union of every run it touches (their whole spans, neighbours of the same run).
        bool grown = true;
        bool overlaps = false;
        // Repeats until a pass no longer widens the span, because the wider span may touch further
        // runs. With 10-19 taken and a new run 15-24, vertex 15 leads back to 10, and the run
        // becomes 10-24. Runs that merely adjoin are left separate.
        while (grown) {
            grown = false;
            for (uint32_t v = lo; v < hi; ++v) {
                if (runof[v] < 0) continue;
                overlaps = true;
                const int32_t r = runof[v];
                uint32_t a = v, b = v + 1;
                while (a > 0 && runof[a - 1] == r) --a;
                while (b < vertices && runof[b] == r) ++b;
                if (a < lo || b > hi) {
                    lo = std::min(lo, a);
                    hi = std::max(hi, b);
                    grown = true;
                }
            }
        }
        // An earlier command inside the merged span is switched off, not removed, so the indexes
        // held in runcommand stay right. Each vertex then belongs to one active run.
        if (overlaps)
            for (int32_t r = 0; r < runs; ++r) {
                SkinCommand& earlier = commands[runcommand[r]];
                if ((earlier.code & 0xF0) == SKIN_TRANSFORM && earlier.value < hi && uint32_t{earlier.value} + earlier.count > lo)
                    earlier.code = SKIN_DISABLED;
            }
        c.value = uint16_t(lo);
        c.count = uint16_t(hi - lo);
        for (uint32_t v = lo; v < hi; ++v) runof[v] = runs;
        runcommand[runs++] = i;
    }
    // Gap vertices so that each run starts on a multiple of g.
    uint32_t total = 0;
    // The shift only grows, and only at the first vertex of a run, so order is kept and a run
    // stays in one piece. With g = 4 and runs 0-4 and 5-7, vertex 5 moves to 8, 6 to 9 and 7 to
    // 10, and the count returned is 11.
    for (uint32_t v = 0; v < vertices; ++v) {
        const bool starts = runof[v] >= 0 && (v == 0 || runof[v - 1] != runof[v]);
        if (starts && (v + total) % g) total += g - (v + total) % g;
        vertexmap[v] = v + total;
    }
    // Moving the start is enough, since the shift is the same throughout a run and its count does
    // not change.
    for (int32_t r = 0; r < runs; ++r) {
        SkinCommand& c = commands[runcommand[r]];
        if ((c.code & 0xF0) == SKIN_TRANSFORM && c.value < vertices) c.value = uint16_t(vertexmap[c.value]);
    }
    MEM_free(0, runof);
    MEM_free(0, runcommand);
    return vertices ? vertexmap[vertices - 1] + 1 : 0;
}

// Frees the blocks the record owns and resets it, so a second call finds nothing to free. The
// entry bytes behind data are not owned here; freemodelmesh gives those back to the archive.
void freemeshrecord(ModelMesh* mesh) {
    freearray(&mesh->positions);
    freearray(&mesh->normals);
    freearray(&mesh->shadowpoints);
    for (void* block : {static_cast<void*>(mesh->commands), static_cast<void*>(mesh->groups), static_cast<void*>(mesh->triangles),
                        static_cast<void*>(mesh->shadowmap), static_cast<void*>(mesh->shadowtriangles)})
        if (block) MEM_free(0, block);
    *mesh = ModelMesh{};
}

// Turns an entry into the arrays the skinning works on. The record keeps the data pointer, so the
// entry's bytes must outlive the mesh. What the record held before is freed at the start, even
// when the new entry is then refused.
bool loadmeshentry(ModelMesh* mesh, const uint8_t* data, uint32_t size, uint32_t granularity) {
    freemeshrecord(mesh);
    if (!checkmodelmesh(data, size)) {
        dprint("loadmodelmesh - BAD MESH ENTRY\n");
        return false;
    }
    const uint32_t vertices = rd32(data + MESH_VERTEXCOUNT);
    const uint32_t triangles = rd32(data + MESH_TRICOUNT), groups = rd32(data + MESH_GROUPCOUNT);
    const uint32_t shadows = rd32(data + MESH_SHADOWCOUNT), joints = rd32(data + MESH_JOINTCOUNT);
    // The command list in memory.
    uint32_t count = 0;
    const uint8_t* list = data + rd32(data + MESH_COMMANDS);
    while (rd32(list + 4 * count)) ++count;
    auto* raw = static_cast<SkinCommand*>(MEM_alloc(0, sizeof(SkinCommand) * (count + 1)));
    mesh->commands = static_cast<SkinCommand*>(MEM_alloc(0, sizeof(SkinCommand) * (count + 1)));
    auto* vertexmap = static_cast<uint32_t*>(MEM_alloc(0, 4 * (vertices + 1)));
    mesh->triangles = static_cast<MeshTriangle*>(MEM_alloc(0, sizeof(MeshTriangle) * (triangles + 1)));
    mesh->groups = static_cast<RenderGroup*>(MEM_alloc(0, sizeof(RenderGroup) * (groups + 1)));
    // The blocks in the record are freed by freemeshrecord; raw and vertexmap are locals and need
    // their own release on each way out.
    if (!raw || !mesh->commands || !vertexmap || !mesh->triangles || !mesh->groups) {
        if (raw) MEM_free(0, raw);
        if (vertexmap) MEM_free(0, vertexmap);
        freemeshrecord(mesh);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) raw[i] = SkinCommand{list[4 * i], list[4 * i + 1], rd16(list + 4 * i + 2)};
    raw[count] = SkinCommand{SKIN_END, 0, 0};
    uint32_t laid = vertices;
    // With vertices handled in groups, runs are aligned and the list keeps its length, disabled
    // commands included. With a granularity of 1 there is nothing to align, so the vertices stay
    // in place and the command list is shortened instead.
    if (granularity > 1) {
        laid = relayoutskin(raw, count + 1, vertices, granularity, vertexmap);
        std::memcpy(mesh->commands, raw, sizeof(SkinCommand) * (count + 1));
        mesh->commandcount = count + 1;
    } else {
        for (uint32_t v = 0; v < vertices; ++v) vertexmap[v] = v;
        mesh->commandcount = compactskincommands(raw, count + 1, mesh->commands);
    }
    MEM_free(0, raw);
    mesh->data = data;
    // Both counts are kept because the laid-out one includes the gap vertices. Arrays are sized by
    // the laid-out count, while the entry's own tables have the smaller one.
    mesh->entryvertices = vertices;
    mesh->vertices = laid;
    initarray(&mesh->positions, 0, laid);
    initarray(&mesh->normals, 0, laid);
    if (laid && (!mesh->positions.data || !mesh->normals.data)) {
        MEM_free(0, vertexmap);
        freemeshrecord(mesh);
        return false;
    }
    const uint8_t* positions = data + rd32(data + MESH_POSITIONS);
    const uint8_t* normals = data + rd32(data + MESH_NORMALS);
    // Walks the entry's vertices and writes through the map, so the gap vertices are not filled
    // here.
    for (uint32_t v = 0; v < vertices; ++v) {
        float* p = mesh->positions.data + 3 * vertexmap[v];
        float* n = mesh->normals.data + 3 * vertexmap[v];
        for (int k = 0; k < 3; ++k) {
            p[k] = rdf(positions + 12 * v + 4 * k) * MESH_POSITIONSCALE;
            n[k] = rdf(normals + 12 * v + 4 * k);
        }
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // Normals are brought to unit length. A zero or non-finite one is left as it is, which
        // avoids a division by zero.
        if (length > 0 && std::isfinite(length))
            for (int k = 0; k < 3; ++k) n[k] /= length;
    }
    markarraydirty(&mesh->positions);
    markarraydirty(&mesh->normals);
    const uint8_t* tri = data + rd32(data + MESH_TRIS);
    // Triangles keep the entry's order, because the groups name them by first index and count. The
    // vertex indexes go through the map, since the positions have moved.
    for (uint32_t t = 0; t < triangles; ++t, tri += MESH_TRIBYTES) {
        MeshTriangle& out = mesh->triangles[t];
        for (int k = 0; k < 3; ++k) {
            out.v[k] = vertexmap[rd32(tri + 4 * k)];
            out.uv[k][0] = rdf(tri + 12 + 8 * k);
            out.uv[k][1] = rdf(tri + 16 + 8 * k);
        }
    }
    mesh->trianglecount = triangles;
    const uint8_t* group = data + rd32(data + MESH_GROUPS);
    for (uint32_t g = 0; g < groups; ++g, group += MESH_GROUPBYTES)
        mesh->groups[g] = RenderGroup{int32_t(rd32(group)), rd32(group + 8), rd32(group + 12)};
    mesh->groupcount = groups;
    mesh->variantcount = rd32(data + MESH_VARIANTCOUNT);
    if (mesh->variantcount) {
        const uint8_t* variant = data + rd32(data + MESH_VARIANTS);
        mesh->variant[0] = uint64_t{rd32(variant)} | uint64_t{rd32(variant + 4)} << 32;
        mesh->variant[1] = uint64_t{rd32(variant + 8)} | uint64_t{rd32(variant + 12)} << 32;
    }
    mesh->jointcount = joints;
    const uint8_t* rest = data + rd32(data + MESH_RESTANGLES);
    // Rest angles are signed 12-bit turns made into radians: 1024 of 4096 gives about 1.571, a
    // quarter turn. Joints the mesh does not have get 0, so the whole array is filled.
    for (uint32_t j = 0; j < SKEL_JOINTS; ++j)
        for (int k = 0; k < 3; ++k)
            mesh->restangles[j][k] = j < joints ? float(int16_t(rd16(rest + 8 * j + 2 * k)) * 2.0 * std::numbers::pi / 4096.0) : 0.0f;
    // Shadow vertices: every vertex a shadow triangle uses, in ascending order.
    const uint8_t* shadow = data + rd32(data + MESH_SHADOWS);
    // Numbers the shadow vertices compactly: 0 first marks a vertex as used, then the marks become
    // running numbers. If the triangles use vertices 3, 7 and 9, these become 0, 1 and 2, and
    // shadowmap holds 3, 7, 9. The numbers fit 16 bits because the entry has at most 65535
    // vertices.
    auto* used = static_cast<int32_t*>(MEM_alloc(0, 4 * (laid + 1)));
    if (used) {
        for (uint32_t v = 0; v < laid; ++v) used[v] = -1;
        for (uint32_t i = 0; i < 3 * shadows; ++i) used[vertexmap[rd32(shadow + 4 * i)]] = 0;
        uint32_t n = 0;
        for (uint32_t v = 0; v < laid; ++v)
            if (used[v] == 0) used[v] = int32_t(n++);
        mesh->shadowmap = static_cast<uint32_t*>(MEM_alloc(0, 4 * (n + 1)));
        mesh->shadowtriangles = static_cast<uint16_t*>(MEM_alloc(0, 2 * (3 * shadows + 1)));
        // The shadow counts are set only when both blocks exist. A lack of memory here costs the
        // shadow, and the mesh itself still loads.
        if (mesh->shadowmap && mesh->shadowtriangles) {
            for (uint32_t v = 0; v < laid; ++v)
                if (used[v] >= 0) mesh->shadowmap[used[v]] = v;
            for (uint32_t i = 0; i < 3 * shadows; ++i) mesh->shadowtriangles[i] = uint16_t(used[vertexmap[rd32(shadow + 4 * i)]]);
            mesh->shadowvertices = n;
            mesh->shadowcount = shadows;
            initarray(&mesh->shadowpoints, 0, n);
        }
        MEM_free(0, used);
    }
    MEM_free(0, vertexmap);
    return true;
}

// ---- painting ----

void paintglyph(uint8_t* image, uint32_t pitch, uint32_t height, int32_t x, int32_t y, const uint8_t* glyph, uint32_t w, uint32_t h) {
    if (!image || !glyph) return;
    for (uint32_t gy = 0; gy < h; ++gy)
        for (uint32_t gx = 0; gx < w; ++gx) {
            const uint8_t g = glyph[gy * w + gx];
            const int64_t px = int64_t{x} + gx, py = int64_t{y} + gy;
            if ((g != 1 && g != 2) || px < 0 || py < 0 || px >= int64_t{pitch} || py >= int64_t{height}) continue;
            uint8_t& pixel = image[py * pitch + px];
            // Keeps the folds of the cloth visible under the number: a jersey pixel's place in its
            // shade ramp is carried over to the number's ramp. Low bits 1011 give shade 5. Pixels
            // outside the jersey range take shade 7.
            const uint32_t s = pixel >= PAL_JERSEY && pixel < PAL_JERSEYEND ? (pixel >> 1) & 7 : 7;
            pixel = uint8_t(g == 1 ? s + PAL_NUMBERFILL : s + PAL_NUMBEREDGE);
        }
}

// Paints straight into an image that must be OWNTEX_W by OWNTEX_H. Missing glyph sets are skipped
// one by one, and a null name leaves the numbers alone.
void paintjersey(uint8_t* image, const GlyphSets& glyphs, uint32_t number, const char* name) {
    const uint32_t n = number % 100;   // three digits would index past the ten glyphs
    const uint32_t t = n / 10, u = n % 10;
    const uint32_t large = GLYPH_LARGEW * GLYPH_LARGEH, small = GLYPH_SMALLW * GLYPH_SMALLH;
    auto big = [&](uint32_t digit, int32_t x, int32_t y) {
        if (glyphs.large) paintglyph(image, OWNTEX_W, OWNTEX_H, x, y, glyphs.large + digit * large, GLYPH_LARGEW, GLYPH_LARGEH);
    };
    auto little = [&](uint32_t digit, int32_t x, int32_t y) {
        if (glyphs.small) paintglyph(image, OWNTEX_W, OWNTEX_H, x, y, glyphs.small + digit * small, GLYPH_SMALLW, GLYPH_SMALLH);
    };
    // One digit is placed in the middle, two side by side. 7 paints a single 7, 23 paints 2 and 3,
    // and 0 goes to the second branch and paints 00.
    if (t == 0 && n != 0) {
        big(u, 54, 27);
        little(u, 9, 52);
    } else {
        big(t, 39, 27);
        big(u, 68, 27);
        little(t, 5, 52);
        little(u, 13, 52);
    }
    if (!name) return;
    const int32_t length = int32_t(std::strlen(name));
    // Centres the name on a 96-pixel field that starts at 18, at 8 pixels a letter. Five letters
    // start at (96 - 40) / 2 + 18 = 46. A long name gets a negative start and is clipped by
    // paintglyph.
    int32_t x = (96 - 8 * length) / 2 + 18;
    for (const char* c = name; *c; ++c) {
        if (*c == ' ') {
            x += 4;
            continue;
        }
        // The letter set starts at the full stop, code 46, so '.' is glyph 0 and 'A' is glyph 19.
        // A character outside the set is not painted but still takes its 8 pixels. The cast keeps
        // bytes above 127 valid for toupper.
        const int32_t glyph = std::toupper(static_cast<unsigned char>(*c)) - 46;
        if (glyphs.letters && glyph >= 0 && glyph < int32_t(GLYPH_LETTERS))
            paintglyph(image, OWNTEX_W, OWNTEX_H, x, 9, glyphs.letters + uint32_t(glyph) * GLYPH_LETTERW * GLYPH_LETTERH, GLYPH_LETTERW,
                       GLYPH_LETTERH);
        x += 8;
    }
}

void paintofficial(uint8_t* image, const GlyphSets& glyphs, uint32_t number) {
    if (!glyphs.small) return;
    const uint32_t n = number % 100, t = n / 10, u = n % 10, small = GLYPH_SMALLW * GLYPH_SMALLH;
    auto little = [&](uint32_t digit, int32_t x) {
        paintglyph(image, OFFICIALTEX_W, OFFICIALTEX_H, x, 89, glyphs.small + digit * small, GLYPH_SMALLW, GLYPH_SMALLH);
    };
    // Two digits stand at 25 and 33, and a single one halfway at 29. As on the jerseys, 0 is
    // painted as 00.
    if (t != 0 || n == 0) {
        little(t, 25);
        little(u, 33);
    } else {
        little(u, 29);
    }
}

// Copies the side's template to the paint buffer, paints on the copy and uploads it, so the
// template stays blank for the next player. The new texture is not stored in the set: the caller
// frees it. Null comes back when the set is not ready, or the template or palette is missing.
TexRect* maketeamowntexture(int32_t side, uint16_t, uint32_t number, const char* name) {
    if (!set.ready || side < 0 || side >= SIDES || !set.paint) return nullptr;
    const bool official = side >= 2;
    const uint8_t* image = set.images[side][official ? 0 : 6];
    uint32_t w, h;
    // The copy below takes a fixed PAINTBUFFER bytes, so a template of another size is refused.
    if (!imageview(image, set.imagesizes[side][official ? 0 : 6], &w, &h) || w * h != PAINTBUFFER) return nullptr;
    std::memcpy(set.paint, image + IMAGE_HEADER, PAINTBUFFER);
    const GlyphSets glyphs{official ? nullptr : set.large[side], set.small, set.letters};
    int32_t row;
    if (official) {
        paintofficial(set.paint, glyphs, number);
        row = side == 2 ? 14 : 16;
    } else {
        // A special team's template is used as it stands, with no number or name.
        if (!special(set.teamids[side])) paintjersey(set.paint, glyphs, number, name);
        row = side == 0 ? 9 : 10;
    }
    const uint32_t tw = official ? OFFICIALTEX_W : OWNTEX_W, th = official ? OFFICIALTEX_H : OWNTEX_H;
    PixFormat format = pixformat8;
    format.paletteid = set.rows[row].ids[0];
    format.flags &= ~PIXF_KEYED;
    if (format.paletteid < 0) return nullptr;
    TexRect* texture = createtexture(tw, th, CLASS_EXACT, &format);
    if (texture) uploadtexture(texture, set.paint, tw, &format);
    return texture;
}

// ---- the set ----

int32_t getuniformslotkind(uint16_t teamid) { return teamid < UNIFORM_ARTTEAMS ? int32_t(teamid) : 2; }

// With a row of 0 or more the image takes that row's first palette. With a negative row the entry
// must carry its own palette right after the pixels, and the size test covers those extra bytes.
TexRect* maketeamtexture(const uint8_t* image, uint32_t size, int32_t row) {
    if (row >= 0) return row < ROWS ? textureof(image, size, set.rows[row].ids[0]) : nullptr;
    uint32_t w, h;
    if (!imageview(image, size, &w, &h) || IMAGE_HEADER + uint64_t{w} * h + PALETTE_BYTES > size) return nullptr;
    const int32_t id = registerpalette(image + IMAGE_HEADER + w * h);
    TexRect* texture = textureof(image, size, id);
    if (id >= 0) PIX_releasepalette(id);   // the texture's page keeps its own reference
    return texture;
}

// The archive entry stays held while the mesh lives, because the record points into it; a refused
// entry is given back at once. Free a filled slot with freemodelmesh before loading it again,
// since the reload itself does not give back the old entry.
void loadmodelmesh(uint16_t archive, int32_t side, int32_t build, int32_t level) {
    if (level < 0 || level >= int32_t(MESH_LEVELS)) return;
    ModelMesh& mesh = set.meshes[meshset(side, build)][level];
    const uint32_t entry = meshentryof(side, build, level, set.teamids[std::clamp(side, 0, 3)]);
    if (archive == ARC_NONE || entry >= ARC_entrycount(archive)) return;
    const uint32_t size = ARC_entrysize(archive, entry);
    auto* data = static_cast<const uint8_t*>(size ? ARC_getentry(archive, entry) : nullptr);
    if (!data) return;
    if (!loadmeshentry(&mesh, data, size, std::max<uint32_t>(1, MATH_groupsize()))) {
        ARC_releaseentry(archive, entry);
        return;
    }
    set.maxvertices = std::max(set.maxvertices, mesh.vertices);
}

// The same slot filled from bytes the caller holds, with no archive involved. Those bytes must
// stay in place as long as the mesh is used.
bool setteammeshbytes(int32_t side, int32_t build, int32_t level, const uint8_t* data, uint32_t size) {
    if (level < 0 || level >= int32_t(MESH_LEVELS)) return false;
    ModelMesh& mesh = set.meshes[meshset(side, build)][level];
    if (!loadmeshentry(&mesh, data, size, std::max<uint32_t>(1, MATH_groupsize()))) return false;
    set.maxvertices = std::max(set.maxvertices, mesh.vertices);
    set.ready = true;
    return true;
}

void freemodelmesh(uint16_t archive, int32_t side, int32_t build, int32_t level) {
    if (level < 0 || level >= int32_t(MESH_LEVELS)) return;
    ModelMesh& mesh = set.meshes[meshset(side, build)][level];
    // The entry is released before the record is cleared, because the data pointer is what tells
    // that one was held.
    if (mesh.data && archive != ARC_NONE)
        ARC_releaseentry(archive, meshentryof(side, build, level, set.teamids[std::clamp(side, 0, 3)]));
    freemeshrecord(&mesh);
}

void loadteamtexslots(uint16_t mesharchive, uint16_t igt, int32_t side, uint16_t teamid, uint16_t uniform) {
    freesideimages(side);
    // A custom team shows the images of its base team. Only the local id is replaced; the set
    // keeps the custom one, which the palette and helmet choices still need.
    if (side < 2 && iscustomteam(teamid)) teamid = getuniformteam(teamid);
    // Where each image comes from: 0 is the mesh archive, bit 15 marks a pair of images per team
    // chosen by the uniform, and a plain value is one image per team. For slot kind 5 and uniform
    // 1, image 1 is read 11 entries past its first, image 0 only 5 past.
    static const uint16_t TEAMTABLE[TEAMIMAGES] = {IGTART_IMAGE0, 0x8000 | IGTART_IMAGE1, 0, 0, IGTART_IMAGE4, 0, IGTART_IMAGE6, 0};
    const uint32_t count = side < 2 ? TEAMIMAGES : OFFICIALIMAGES;
    const uint32_t a = uint32_t(getuniformslotkind(teamid));
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t w = side < 2 ? TEAMTABLE[i] : 0;
        uint32_t size = 0;
        uint8_t* image;
        if (side < 2 && special(teamid)) image = loadcopy(mesharchive, specialfirst(teamid) + i, &size);
        else if (w == 0) image = loadcopy(mesharchive, (side < 2 ? MODELART_SHAREDIMAGES : MODELART_OFFICIALIMAGES) + i, &size);
        else if (w & 0x8000) image = loadcopy(igt, 2 * a + (uniform & 1) + (w & 0x7FFF), &size);
        else image = loadcopy(igt, a + w, &size);
        set.images[side][i] = image;
        set.imagesizes[side][i] = size;
    }
}

void initteamtextures(uint16_t mesharchive, int32_t lightingset, const uint16_t teamids[4], const uint16_t uniforms[4]) {
    // The old set goes first, while the old archive and team ids are still stored, because the
    // entries to release are worked out from them.
    freeteamtextures();
    set.mesharchive = mesharchive;
    set.lightingset = lightingset;
    for (int s = 0; s < SIDES; ++s) {
        set.teamids[s] = teamids[s];
        set.uniforms[s] = uniforms[s];
    }
    int opened = 0;
    const uint16_t igt = ARC_openshared("igt.dat", 76368, &opened);
    release(set.sharedpage);
    // Loaded ahead of the sides, since buildside makes the texture of a side's own helmet from
    // this page.
    set.sharedpage = loadcopy(igt, IGTART_SHAREDPAGE, &set.sharedsize);
    for (PaletteRow& row : set.rows) freerow(row);
    setlighting(lightingset);
    // Meshes: the special sets of special teams, the standard builds unless both are special.
    const bool homespecial = special(teamids[0]), awayspecial = special(teamids[1]);
    for (int32_t level = 0; level < int32_t(MESH_LEVELS); ++level) {
        if (homespecial) loadmodelmesh(mesharchive, 0, 3, level);
        if (awayspecial) loadmodelmesh(mesharchive, 1, 4, level);
        // Builds 0-2 do not depend on the team, so one load serves both sides. With two special
        // teams nobody wears them and they are left out.
        if (!(homespecial && awayspecial))
            for (int32_t build = 0; build < 3; ++build) loadmodelmesh(mesharchive, homespecial ? 1 : 0, build, level);
        loadmodelmesh(mesharchive, 2, 0, level);
    }
    for (int32_t side = 0; side < SIDES; ++side) {
        loadteamtexslots(mesharchive, igt, side, teamids[side], uniforms[side]);
        buildside(igt, side);
    }
    loadglyphs();
    initbreath(mesharchive, BREATH_ENTRY);
    set.ready = true;
    // Closes the archive only when this call opened it, so another user of the shared archive
    // keeps it.
    if (opened) ARC_close(igt);
}

void loadteamtextures(uint16_t mesharchive) {
    // The officials get an id one past the last custom team, so they are not taken for one. A side
    // without team data falls back to team 0 or 1, with the uniform of the same number.
    const uint16_t officials = uint16_t(lastcustomteamid() + 1);
    const uint16_t ids[4] = {uint16_t(TEAM_data(0) ? TEAM_data(0)->header.teamid : 0), uint16_t(TEAM_data(1) ? TEAM_data(1)->header.teamid : 1),
                             officials, officials};
    const uint16_t uniforms[4] = {TEAM_data(0) ? TEAM_data(0)->uniform : uint16_t(0), TEAM_data(1) ? TEAM_data(1)->uniform : uint16_t(1), 0, 1};
    initteamtextures(mesharchive, 5, ids, uniforms);
}

// Swaps the images, palettes, textures and digits of one side; meshes and lighting stay as loaded.
// Texture pointers taken earlier for this side must be fetched again.
void setteamtextures(int32_t side, uint16_t teamid, uint16_t uniform) {
    if (side < 0 || side >= SIDES || !set.ready) return;
    set.teamids[side] = teamid;
    set.uniforms[side] = uniform;
    int opened = 0;
    const uint16_t igt = ARC_openshared("igt.dat", 76368, &opened);
    loadteamtexslots(set.mesharchive, igt, side, teamid, uniform);
    buildside(igt, side);
    loadglyphs();
    if (opened) ARC_close(igt);
}

void freeteamtextures() {
    freebreath();
    for (int s = 0; s < SETS; ++s)
        for (uint32_t level = 0; level < MESH_LEVELS; ++level) {
            ModelMesh& mesh = set.meshes[s][level];
            // A record without data holds no archive entry, so it is cleared directly.
            if (!mesh.data) {
                freemeshrecord(&mesh);
                continue;
            }
            // Turns the set index back into the side and build it was loaded with, so the same
            // entry number comes out: set 4 is side 1 with build 4, and set 3 is side 0 with build
            // 3.
            const int32_t side = s == OFFICIALSET ? 2 : s == 4 ? 1 : 0;
            freemodelmesh(set.mesharchive, side, s == OFFICIALSET ? 0 : s, int32_t(level));
        }
    for (int side = 0; side < SIDES; ++side) {
        freesidetextures(side);
        freesideimages(side);
    }
    for (PaletteRow& row : set.rows) freerow(row);
    release(set.large[0]);
    release(set.large[1]);
    release(set.small);
    release(set.letters);
    release(set.paint);
    release(set.sharedpage);
    set.maxvertices = 0;
    set.ready = false;
}

// Maps a kind of surface to the side's image, which differs between teams and officials: kind 1 is
// image 1 for a team and image 2 for an official. The result stays owned by the set. Null stands
// for a kind the side lacks or a texture that could not be made.
TexRect* getteamtexture(int32_t side, int32_t kind, int32_t tone) {
    if (side < 0 || side >= SIDES) return nullptr;
    const bool official = side >= 2;
    const int32_t t = std::clamp(tone, 0, official ? 1 : 2);
    switch (kind) {
        case 0: return set.textures[side][0][0];
        case 1: return official ? set.textures[side][2][t] : set.textures[side][1][t];
        case 2: return official ? nullptr : set.textures[side][2][t];
        case 3: return official ? set.textures[side][4][0] : nullptr;
        case 4: return official ? nullptr : set.textures[side][4][0];
        case 5: return official ? set.textures[side][1][0] : set.textures[side][5][0];
        case 7: return official ? set.textures[side][5][t] : set.textures[side][7][t];
        default: return nullptr;
    }
}

// Gives null for a level out of range or a slot with no mesh loaded, so the caller needs no
// separate check of the level.
const ModelMesh* teammesh(int32_t side, int32_t build, int32_t level) {
    if (level < 0 || level >= int32_t(MESH_LEVELS)) return nullptr;
    const ModelMesh* mesh = &set.meshes[meshset(side, build)][level];
    return mesh->data ? mesh : nullptr;
}
uint32_t teammaxvertices() { return set.maxvertices; }
bool teamtexturesready() { return set.ready; }

// The side's texture from image i for the model slots (the tone for the images made per tone).
TexRect* teamslottexture(int32_t side, int32_t image, int32_t tone) {
    if (side < 0 || side >= SIDES || image < 0 || image >= int32_t(TEAMIMAGES)) return nullptr;
    const bool official = side >= 2;
    // The same per-tone images as in buildside. The other images have their texture under tone 0
    // alone, so the tone must be ignored for them or the result would be null.
    const bool pertone = official ? (image == 2 || image == 5) : (image == 1 || image == 2 || image == 7);
    return set.textures[side][image][pertone ? std::clamp(tone, 0, official ? 1 : 2) : 0];
}
