/*
 * Checks and prepares model files held in archives, builds drawable instances from them and
 * changes those instances afterwards. createmodelobject either shares an existing instance's data
 * or goes through loadmodeldata, which checks, prepares and checks again, and then
 * createmodelinstance, which registers palettes before it makes textures. Two counts control
 * lifetime: ModelShare counts the instances on one block of textures, palette ids and work
 * buffers, and the held list counts the blocks on one archive entry. killmodelobject lowers the
 * first and, at zero, the second. The accessors test no range, so they rely on checkmodeldata
 * having accepted the data.
 */
#include "render/model.h"

#include "engine/archive.h"
#include "engine/bmp8.h"
#include "engine/debug.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "platform/files.h"
#include "platform/system.h"
#include "render/modeldraw.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/vram.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

// ---- Accessors ------------------------------------------------------------------------------------

uint32_t MD_u32(const ModelData& model, uint32_t offset) {
    uint32_t v;
    // Copied rather than read through a cast pointer, because file offsets need not be aligned.
    std::memcpy(&v, model.base + offset, 4);
    return v;
}

uint16_t MD_u16(const ModelData& model, uint32_t offset) {
    uint16_t v;
    std::memcpy(&v, model.base + offset, 2);
    return v;
}

float MD_f32(const ModelData& model, uint32_t offset) { return std::bit_cast<float>(MD_u32(model, offset)); }

void MD_putf32(const ModelData& model, uint32_t offset, float value) { std::memcpy(model.base + offset, &value, 4); }

namespace {

void put32(const ModelData& model, uint32_t offset, uint32_t value) { std::memcpy(model.base + offset, &value, 4); }

// An empty model reports 0, which makes the element and joint lookups below return null.
uint32_t kindof(const ModelData& model) { return model.base ? MD_u32(model, MD_VERSION) : 0; }

// Floats per joint record: 24 bytes in version 1, 36 in versions 2 and 3.
uint32_t jointfloats(uint32_t kind) { return kind == 1 ? 6 : (kind == 2 || kind == 3) ? 9 : 0; }

}  // namespace

uint32_t modelelementsize(const ModelData& model) {
    uint32_t kind = kindof(model);
    return kind == 1 ? 40 : (kind == 2 || kind == 3) ? 52 : 0;
}

uint8_t* modelelement(const ModelData& model, uint32_t n) {
    uint32_t size = modelelementsize(model);
    if (!size) return nullptr;
    // n is not compared with the face count; that is left to the caller.
    return model.base + MD_u32(model, MD_FACES) + size_t(n) * size;
}

const uint8_t* modeljoint(const ModelData& model, uint32_t n) {
    uint32_t floats = jointfloats(kindof(model));
    if (!floats) return nullptr;
    // Computed in 64 bits so that a large n cannot wrap round to an offset inside the data.
    uint64_t at = uint64_t(MD_u32(model, MD_JOINTS)) + uint64_t(n) * floats * 4;
    // 24 bytes are the two points getmodeljoint reads; the rest of a 36-byte record is not
    // required to fit.
    if (at + 24 > model.size) return nullptr;
    return model.base + at;
}

// ---- Checks ---------------------------------------------------------------------------------------

namespace {

// Compares by subtraction, which cannot overflow once offset <= size holds: size 100, offset 90
// and 20 bytes fail because only 10 remain.
bool fits(uint32_t size, uint64_t offset, uint64_t bytes) { return offset <= size && bytes <= size - offset; }

bool reject(const char* why) {
    format_message("checkmodeldata - BAD MODEL: %s\n", why);
    return false;
}

// Bits per pixel of a texture kind, with 0 for an unknown kind.
uint32_t texturebits(uint32_t kind) {
    switch (kind) {
        case 1: return 8;
        case 2:
        case 3: return 16;
        case 4:
        case 5: return 32;
        default: return 0;
    }
}

// A material index counts as valid when its whole record lies inside the data, hence the + 1.
bool materialfits(const ModelData& m, uint32_t material) {
    return fits(m.size, MD_u32(m, MD_MATERIALS), (uint64_t(material) + 1) * MD_MATERIALBYTES);
}

// These three offsets are computed in 32 bits and are meaningful only for an index that has
// already been checked.
uint32_t materialoffset(const ModelData& m, uint32_t material) { return MD_u32(m, MD_MATERIALS) + material * MD_MATERIALBYTES; }
uint32_t textureoffset(const ModelData& m, uint32_t texture) { return MD_u32(m, MD_TEXTURES) + texture * MD_TEXTUREBYTES; }
uint32_t paletteoffset(const ModelData& m, uint32_t palette) { return MD_u32(m, MD_PALETTES) + palette * MD_PALETTEBYTES; }

}  // namespace

// Each table is shown to fit before its entries are read, and each entry before anything it points
// to, so the order of the tests matters. Counts tested early serve as bounds for later indices:
// palettes for textures, textures and vertices for faces.
bool checkmodeldata(const uint8_t* data, uint32_t size) {
    if (!data || size < MD_HEADERBYTES) return reject("no header");
    ModelData m{const_cast<uint8_t*>(data), size};
    uint32_t version = MD_u32(m, MD_VERSION);
    if (version < 1 || version > 3) return reject("version");
    uint32_t palettes = MD_u32(m, MD_PALETTECOUNT), textures = MD_u32(m, MD_TEXTURECOUNT);
    uint32_t vertices = MD_u32(m, MD_VERTEXCOUNT), faces = MD_u32(m, MD_FACECOUNT);
    if (!fits(size, MD_u32(m, MD_PALETTES), uint64_t(palettes) * MD_PALETTEBYTES)) return reject("palette table");
    for (uint32_t p = 0; p < palettes; ++p) {
        uint32_t e = paletteoffset(m, p);
        uint32_t count = MD_u32(m, e + 4);
        // At most 256 entries of four bytes, as many as an 8-bit pixel can address.
        if (count > 256) return reject("palette entries above 256");
        if (!fits(size, MD_u32(m, e + 8), uint64_t(count) * 4)) return reject("palette entries");
    }
    if (!fits(size, MD_u32(m, MD_TEXTURES), uint64_t(textures) * MD_TEXTUREBYTES)) return reject("texture table");
    for (uint32_t t = 0; t < textures; ++t) {
        uint32_t e = textureoffset(m, t);
        uint32_t width = MD_u32(m, e + 4), height = MD_u32(m, e + 8), bits = MD_u32(m, e + 12), kind = MD_u32(m, e + 16);
        if (width == 0 || height == 0 || width > 256 || height > 256) return reject("texture size");
        // The stored bit depth must agree with the kind, because size and row length are later
        // computed from the bit depth.
        if (texturebits(kind) == 0 || bits != texturebits(kind)) return reject("texture kind");
        // Only kind 1 is indexed, so the palette field of other kinds is not examined.
        if (kind == 1 && MD_u32(m, e + 24) >= palettes) return reject("texture palette");
        // A 128 x 80 texture of 8 bits needs 10240 bytes.
        if (!fits(size, MD_u32(m, e + 40), uint64_t(width) * height * bits / 8)) return reject("texture pixels");
    }
    // Three floats per vertex, and the normal table has one entry for each vertex.
    if (!fits(size, MD_u32(m, MD_VERTICES), uint64_t(vertices) * 12) ||
        !fits(size, MD_u32(m, MD_NORMALS), uint64_t(vertices) * 12))
        return reject("vertices");
    uint32_t facesize = version == 1 ? 40 : 52;
    if (!fits(size, MD_u32(m, MD_FACES), uint64_t(faces) * facesize) ||
        !fits(size, MD_u32(m, MD_FACENORMALS), uint64_t(faces) * 12))
        return reject("faces");
    for (uint32_t f = 0; f < faces; ++f) {
        uint32_t e = MD_u32(m, MD_FACES) + f * facesize;
        uint32_t material = MD_u16(m, e);
        if (!materialfits(m, material)) return reject("face material");
        uint32_t mo = materialoffset(m, material);
        // The texture index means something only when the textured bit is set; an untextured
        // material may hold any value there.
        if ((MD_u32(m, mo) & MAT_TEXTURED) && MD_u32(m, mo + 36) >= textures) return reject("material texture");
        for (int c = 0; c < 3; ++c)
            if (MD_u32(m, e + 4 + 4 * c) >= vertices) return reject("face vertex");
    }
    if (version >= 2) {
        uint32_t parts = MD_u32(m, MD_PARTCOUNT);
        if (!fits(size, MD_u32(m, MD_PARTS), uint64_t(parts) * MD_PARTBYTES)) return reject("part table");
    }
    // The board's material must be textured, because installsponsorboard follows it to a texture
    // and on to that texture's palette.
    if (version == 3 && MD_u32(m, MD_SPONSOR) != 0) {
        uint32_t record = MD_u32(m, MD_SPONSORRECORD);
        if (!fits(size, record, 4)) return reject("sponsor record");
        uint32_t material = MD_u16(m, record + 2);
        if (!materialfits(m, material)) return reject("sponsor material");
        uint32_t mo = materialoffset(m, material);
        if (!(MD_u32(m, mo) & MAT_TEXTURED) || MD_u32(m, mo + 36) >= textures) return reject("sponsor texture");
    }
    return true;
}

// ---- Preparation ----------------------------------------------------------------------------------

namespace {

void unit(float v[3]) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Written as a negated test so that a NaN length also leaves the vector as it is.
    if (!(length > 0.0f)) return;   // a zero normal stays zero
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void readvec(const ModelData& m, uint32_t at, float v[3]) {
    for (int i = 0; i < 3; ++i) v[i] = MD_f32(m, at + 4 * i);
}
void writevec(const ModelData& m, uint32_t at, const float v[3]) {
    for (int i = 0; i < 3; ++i) MD_putf32(m, at + 4 * i, v[i]);
}

std::string sponsorfolderoverride;

// The sponsor board: a bitmap beside the program, else the default board of "holding.dat".
void installsponsorboard(const ModelData& m) {
    // The header as checked: the board's writes below may land on it in a malformed file.
    const uint32_t faces = MD_u32(m, MD_FACECOUNT), facesat = MD_u32(m, MD_FACES), facesize = modelelementsize(m);
    uint32_t material = MD_u16(m, MD_u32(m, MD_SPONSORRECORD) + 2);
    uint32_t texture = MD_u32(m, materialoffset(m, material) + 36);
    uint32_t to = textureoffset(m, texture);
    // With bit 1 cleared, createmodeltextures asks for this texture with base flags 0 instead of
    // 3.
    put32(m, to, MD_u32(m, to) & ~2u);
    // The fixed-size copies below depend on this test: the target must be 8-bit and exactly the
    // board's size.
    bool board = MD_u32(m, to + 16) == 1 && MD_u32(m, to + 4) == BOARDWIDTH && MD_u32(m, to + 8) == BOARDHEIGHT;
    uint32_t po = paletteoffset(m, MD_u32(m, to + 24));
    uint8_t* pixels = m.base + MD_u32(m, to + 40);
    uint32_t entries = MD_u32(m, po + 4);
    uint8_t* palette = m.base + MD_u32(m, po + 8);
    std::string path = findsponsorbitmap();
    // The choice depends on whether a bitmap was found, not on whether it could be used: if it
    // fails a test below, the model keeps its own board pixels and the default is not tried.
    if (!path.empty()) {
        int fd = PLAT_open(path.c_str(), PLATFILE_READ);
        int64_t size = fd >= 0 ? PLAT_filesize(fd) : -1;
        // Bounds the allocation below to files under 1 MiB.
        if (fd >= 0 && size > 0 && size < (1 << 20)) {
            std::vector<uint8_t> file(static_cast<size_t>(size));
            std::span<const uint8_t> bytes(file);
            if (PLAT_pread(fd, file.data(), uint32_t(size), 0) == size && board && bmpwidth(bytes) == BOARDWIDTH &&
                bmpheight(bytes) == BOARDHEIGHT) {
                uint8_t colours[BMP8_PALETTEBYTES];
                std::vector<uint8_t> picture(BOARDWIDTH * BOARDHEIGHT);
                // Decodes into temporary buffers first, so a bitmap that fails halfway leaves the
                // model's pixels and palette unchanged.
                if (readbmp8(bytes, picture.data(), uint32_t(picture.size()), colours, sizeof colours)) {
                    std::memcpy(pixels, picture.data(), picture.size());
                    // The model's palette may have fewer than 256 entries; copying only its own
                    // count keeps the write inside its block.
                    std::memcpy(palette, colours, std::min<uint32_t>(entries, 256) * 4);
                }
            }
        }
        if (fd >= 0) PLAT_close(fd);
    } else if (board) {
        int opened = 0;
        uint16_t archive = ARC_findopen(SPONSORARCHIVE);
        // Opens the archive only when it is not open already; opened records this, so that an
        // archive in use elsewhere is not closed at the end.
        if (archive == ARC_NONE) archive = ARC_openshared(SPONSORARCHIVE, (SPONSORENTRY + 2) * 12, &opened);
        if (archive != ARC_NONE && SPONSORENTRY < ARC_entrycount(archive)) {
            uint32_t size = ARC_entrysize(archive, SPONSORENTRY);
            const auto* entry = static_cast<const uint8_t*>(ARC_getentry(archive, SPONSORENTRY));
            uint32_t offset = 0;
            if (entry && size >= 10 + BOARDWIDTH * BOARDHEIGHT) std::memcpy(&offset, entry, 4);
            // The entry starts with a 32-bit offset, has its pixels from byte 10, and its 256
            // two-byte colours 10 bytes past that offset.
            if (entry && size >= 10 + BOARDWIDTH * BOARDHEIGHT && fits(size, uint64_t(offset) + 10, 512)) {
                for (uint32_t i = 0; i < std::min<uint32_t>(entries, 256); ++i) {
                    uint16_t c = uint16_t(entry[10 + offset + 2 * i] | entry[11 + offset + 2 * i] << 8);
                    // Widens 5 bits to 8 by shifting, so full red, 0x7C00, becomes 248 rather than
                    // 255.
                    palette[4 * i] = uint8_t(((c >> 10) & 31) << 3);
                    palette[4 * i + 1] = uint8_t(((c >> 5) & 31) << 3);
                    palette[4 * i + 2] = uint8_t((c & 31) << 3);
                    palette[4 * i + 3] = 255;
                }
                std::memcpy(pixels, entry + 10, BOARDWIDTH * BOARDHEIGHT);
            } else if (entry) {
                dprint("installsponsorboard - BAD DEFAULT BOARD\n");
            }
            if (entry) ARC_releaseentry(archive, SPONSORENTRY);
        }
        if (opened) ARC_close(archive);
    } else {
        dprint("installsponsorboard - THE BOARD TEXTURE IS NOT 128 X 80 8-BIT\n");
    }
    // Sets the second 16-bit word of every face that uses the board's material. The later sort
    // reads only the first word of version 3 faces, so their order is not affected.
    for (uint32_t f = 0; f < faces; ++f) {
        uint8_t* face = m.base + facesat + size_t(f) * facesize;
        uint16_t faced;
        std::memcpy(&faced, face, 2);
        if (faced == material) {
            const uint16_t one = 1;
            std::memcpy(face + 2, &one, 2);
        }
    }
}

}  // namespace

void setsponsorfolder(const std::string& folder) { sponsorfolderoverride = folder; }

std::string findsponsorbitmap() {
    // An override set by setsponsorfolder wins over the folder beside the program.
    std::string folder = sponsorfolderoverride.empty() ? PLAT_resolvepath(std::string(PLAT_programfolder()) + SPONSORFOLDER)
                                                       : sponsorfolderoverride;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::vector<PlatDirEntry> listing;
    if (!PLAT_listdir(folder.c_str(), &listing)) return {};
    std::vector<std::string> names;
    for (const PlatDirEntry& e : listing) {
        // Five characters is the shortest useful name, one before ".bmp"; this also keeps the
        // substr below in range.
        if (e.directory || e.name.size() < 5) continue;
        std::string tail = e.name.substr(e.name.size() - 4);
        // Only the copied tail is lowered, so the name keeps its case for opening. The unsigned
        // char matters because tolower is undefined for negative values.
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (tail == ".bmp") names.push_back(e.name);
    }
    if (names.empty()) return {};
    // Sorted, so the pick is the same whatever order the file system lists the folder in.
    std::sort(names.begin(), names.end());
    uint32_t pick = RAND_range(6, uint32_t(names.size()), RAND_HERE);
    // The index is held to the last name, so the random result can never pass the end of the list.
    return folder + names[std::min<size_t>(pick, names.size() - 1)];
}

// Changes the data in place and expects it to have passed checkmodeldata. It installs the board,
// makes normals unit length, computes face normals and sorts faces by material.
void preparemodeldata(uint8_t* data, uint32_t size) {
    ModelData m{data, size};
    // Every header value is read once, as checked: in a malformed file the tables may overlap the
    // header, and the writes below must stay where the check put them.
    const uint32_t version = MD_u32(m, MD_VERSION), facesize = modelelementsize(m), facesat = MD_u32(m, MD_FACES);
    const uint32_t vertices = MD_u32(m, MD_VERTEXCOUNT), faces = MD_u32(m, MD_FACECOUNT);
    const uint32_t normals = MD_u32(m, MD_NORMALS), points = MD_u32(m, MD_VERTICES);
    const uint32_t facenormals = MD_u32(m, MD_FACENORMALS);
    if (version == 3 && MD_u32(m, MD_SPONSOR) != 0) installsponsorboard(m);
    put32(m, MD_FLAGS, MD_u32(m, MD_FLAGS) & ~1u);
    auto faceat = [&](uint32_t f) { return m.base + facesat + size_t(f) * facesize; };
    for (uint32_t v = 0; v < vertices; ++v) {
        float n[3];
        readvec(m, normals + 12 * v, n);
        unit(n);
        writevec(m, normals + 12 * v, n);
    }
    for (uint32_t f = 0; f < faces; ++f) {
        const uint8_t* face = faceat(f);
        float p[3][3];
        for (int c = 0; c < 3; ++c) {
            uint32_t index;
            std::memcpy(&index, face + 4 + 4 * c, 4);
            // Tables that overlap in a malformed file may have changed the index since the check;
            // loadmodeldata checks the prepared data again.
            if (index >= vertices) index = 0;
            readvec(m, points + 12 * index, p[c]);
        }
        // Two edges from the first corner; their cross product is the face normal. Corners
        // (0,0,0), (1,0,0), (0,1,0) give (0,0,1), so the winding decides the side. A face without
        // area keeps a zero normal.
        float e[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        float g[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        float n[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
        unit(n);
        writevec(m, facenormals + 12 * f, n);
    }
    // A stable bubble sort by material: each pass carries the smallest remaining key forward from
    // the end; version 1 compares the face's whole first word, the others its 16-bit material.
    auto key = [&](uint32_t f) { return version == 1 ? MD_u32(m, facesat + f * facesize) : MD_u16(m, facesat + f * facesize); };
    // Holds the largest face record, 52 bytes, and is used again for the 12-byte normals.
    uint8_t temporary[52];
    // Written as pass + 1 < faces because faces - 1 would wrap round for a model without faces.
    for (uint32_t pass = 0; pass + 1 < faces; ++pass) {
        bool swapped = false;
        for (uint32_t f = faces - 1; f > pass; --f) {
            // Equal keys are not exchanged, which is what keeps the sort stable.
            if (key(f) >= key(f - 1)) continue;
            uint8_t* a = faceat(f - 1);
            uint8_t* b = faceat(f);
            std::memcpy(temporary, a, facesize);
            std::memcpy(a, b, facesize);
            std::memcpy(b, temporary, facesize);
            // A face and its normal are matched by index alone, so the normals must move together
            // with the faces.
            uint8_t* na = m.base + facenormals + 12 * (f - 1);
            std::memcpy(temporary, na, 12);
            std::memcpy(na, na + 12, 12);
            std::memcpy(na + 12, temporary, 12);
            swapped = true;
        }
        // A pass without an exchange means the faces are in order, so sorted input costs a single
        // pass.
        if (!swapped) break;
    }
}

// ---- Loading: one record per entry held by instances ----------------------------------------------

namespace {

// One reference stands for one successful loadmodeldata. Instances made by sharing are counted in
// ModelShare instead and do not appear here.
struct HeldEntry {
    uint16_t archive;
    uint32_t entry;
    uint8_t* data;
    uint32_t references;
};
std::vector<HeldEntry> held;

// The pointer goes into the vector, so it is good only until the next push_back or erase.
HeldEntry* findheld(uint16_t archive, uint32_t entry) {
    for (HeldEntry& h : held)
        if (h.archive == archive && h.entry == entry) return &h;
    return nullptr;
}

// One reference less; the last releases the archive entry.
void releaseheld(uint16_t archive, uint32_t entry) {
    HeldEntry* h = findheld(archive, entry);
    if (!h) return;
    if (--h->references == 0) {
        // Released before the erase, since h points into the vector being changed.
        ARC_releaseentry(archive, entry);
        held.erase(held.begin() + (h - held.data()));
    }
}

}  // namespace

uint32_t modelentriesheld() { return uint32_t(held.size()); }

ModelData loadmodeldata(const ModelCreateArgs* args) {
    // Read before ARC_getentry so that it tells whether the entry was loaded ahead of this call.
    bool loaded = (ARC_entryflags(args->archive, args->entry) & ARCF_LOADED) != 0;
    auto* data = static_cast<uint8_t*>(ARC_getentry(args->archive, args->entry));
    if (!data) return {};
    uint32_t size = ARC_entrysize(args->archive, args->entry);
    HeldEntry* h = findheld(args->archive, args->entry);
    if (h && (h->data != data || !loaded)) {   // the entry was released and loaded again behind our back
        held.erase(held.begin() + (h - held.data()));
        h = nullptr;
    }
    if (!h) {
        // A new load: checked, then prepared once.
        if (!checkmodeldata(data, size)) {
            format_message("loadmodeldata - ENTRY %u OF ARCHIVE %u IS NO MODEL\n", args->entry, args->archive);
            // On failure the entry is given back only if this call loaded it; otherwise it belongs
            // to another user.
            if (!loaded) ARC_releaseentry(args->archive, args->entry);
            return {};
        }
        // Preparation writes normals, flags and the board; in a file whose tables overlap that can
        // break what was checked, so the prepared data is checked again.
        if (!loaded) {
            preparemodeldata(data, size);
            if (!checkmodeldata(data, size)) {
                format_message("loadmodeldata - ENTRY %u OF ARCHIVE %u BREAKS IN PREPARATION\n", args->entry, args->archive);
                ARC_releaseentry(args->archive, args->entry);
                return {};
            }
        }
        // Starts at zero because the shared increment below counts this caller, for new and known
        // entries alike.
        held.push_back({args->archive, args->entry, data, 0});
        h = &held.back();
    }
    ++h->references;
    return ModelData{data, size};
}

// ---- Palettes and textures ------------------------------------------------------------------------

namespace {

// Makes no type test, so it is for the create, kill and draw paths; the operations go through
// modelof, which accepts any object and may return null.
ModelInstance* instanceof(const ObjRecord* object) { return static_cast<ModelInstance*>(object->data); }

// The instance of a live model object, or null (another type, or no object).
ModelInstance* modelof(const ObjRecord* object) {
    return object && object->data && object->type == MODEL_OBJTYPE ? instanceof(object) : nullptr;
}

void registermodelpalettes(ModelInstance* mi) {
    const ModelData& m = mi->model;
    uint32_t count = MD_u32(m, MD_PALETTECOUNT);
    for (uint32_t p = 0; p < count; ++p) {
        uint32_t e = paletteoffset(m, p);
        // Four bytes per colour with red in the lowest. The descriptor points straight at the
        // entries in the model data.
        PaletteDesc desc{0xFF, 0xFF00, 0xFF0000, 0, MD_u32(m, e + 4), 32, m.base + MD_u32(m, e + 8)};
        mi->paletteids[p] = PIX_registerpalette(&desc);
    }
}

void releasemodelpalettes(ModelInstance* mi) {
    uint32_t count = MD_u32(mi->model, MD_PALETTECOUNT);
    for (uint32_t p = 0; p < count; ++p) {
        // Any id from 0 up counts as registered. Resetting it to -1 afterwards makes a second call
        // harmless.
        if (mi->paletteids[p] >= 0) PIX_releasepalette(mi->paletteids[p]);
        mi->paletteids[p] = -1;
    }
}

// The pixel format a texture entry's pixels are stored in.
PixFormat storedformat(const ModelInstance* mi, uint32_t texture) {
    const ModelData& m = mi->model;
    uint32_t e = textureoffset(m, texture);
    PixFormat format{};
    switch (MD_u32(m, e + 16)) {
        case 1: {
            format = pixformat8;
            uint32_t palette = MD_u32(m, e + 24);
            format.paletteid = mi->paletteids[palette];
            // The keyed flag comes from the model's palette alone, so whatever the base format
            // holds is cleared first. Bit 0 of the palette entry makes index 0 the transparent
            // one.
            format.flags &= ~PIXF_KEYED;
            if (MD_u32(m, paletteoffset(m, palette)) & 1) {
                format.flags |= PIXF_KEYED;
                format.colourkey = 0;
            }
            return format;
        }
        case 2: format = {16, PIXF_DIRECT, 0, 0, 0, 0xF800, 0x07E0, 0x001F, 0, -1}; break;
        case 3: format = {16, PIXF_DIRECT, 0, 0, 0, 0x7C00, 0x03E0, 0x001F, 0x8000, -1}; break;
        case 4: format = {32, PIXF_DIRECT, 0, 0, 0, 0xFF0000, 0xFF00, 0xFF, 0, -1}; break;
        default: format = {32, PIXF_DIRECT, 0, 0, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, -1}; break;
    }
    return format;
}

// The format the texture is made in: a colour-keyed palette becomes "a1 r5 g5 b5" on a board with
// 4 MB of texture memory or more.
PixFormat createformat(const ModelInstance* mi, uint32_t texture) {
    PixFormat format = storedformat(mi, texture);
    if ((format.flags & PIXF_INDEXED) && (format.flags & PIXF_KEYED) && texturememory() >= 0x400000)
        return pixformat1555;
    return format;
}

void uploadmodeltexture(const ModelInstance* mi, uint32_t texture) {
    const ModelData& m = mi->model;
    uint32_t e = textureoffset(m, texture);
    PixFormat format = storedformat(mi, texture);
    // The pixels are described in their stored format, which can differ from the one the texture
    // was made in. The row length is in bytes: 16 bits at width 64 gives 128.
    uploadtexture(mi->textures[texture], m.base + MD_u32(m, e + 40), MD_u32(m, e + 12) * MD_u32(m, e + 4) / 8, &format);
}

void createmodeltextures(ModelInstance* mi, uint32_t options) {
    const ModelData& m = mi->model;
    uint32_t count = MD_u32(m, MD_TEXTURECOUNT);
    for (uint32_t t = 0; t < count; ++t) {
        uint32_t e = textureoffset(m, t);
        // Bit 1 of the texture entry selects base flags 3; the LOD option adds 8 to that.
        uint32_t flags = (MD_u32(m, e) & 2) ? 3 : 0;
        if (options & MODEL_LOD) {
            flags |= 8;
            mi->flags |= MODEL_LOD;
        }
        PixFormat format = createformat(mi, t);
        mi->textures[t] = createtexture(MD_u32(m, e + 4), MD_u32(m, e + 8), flags, &format);
        // A texture that could not be made leaves a null slot and the loop goes on; patching and
        // freeing both test for it.
        if (mi->textures[t]) uploadmodeltexture(mi, t);
    }
}

void freemodeltextures(ModelInstance* mi) {
    uint32_t count = MD_u32(mi->model, MD_TEXTURECOUNT);
    for (uint32_t t = 0; t < count; ++t) {
        if (mi->textures[t]) freetexture(mi->textures[t]);
        mi->textures[t] = nullptr;
    }
}

// The shared block: the reference count, palette ids, texture handles and work buffers in one
// allocation.
void* allocshared(ModelInstance* mi) {
    const ModelData& m = mi->model;
    uint32_t palettes = MD_u32(m, MD_PALETTECOUNT), textures = MD_u32(m, MD_TEXTURECOUNT);
    uint32_t vertices = MD_u32(m, MD_VERTEXCOUNT), faces = MD_u32(m, MD_FACECOUNT);
    // Per vertex there are 36 bytes for three arrays of three floats and one byte for a near flag;
    // each face has one light byte. The last 16 bytes cover the rounding up to 8 below.
    uint64_t bytes = sizeof(ModelShare) + 8ull * textures + 4ull * palettes + 36ull * vertices + faces + vertices + 16;
    // Summed in 64 bits and limited here, so the narrowing to 32 bits in the allocation loses
    // nothing.
    if (bytes > 0x7FFFFFFF) return nullptr;
    auto* block = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(bytes)));
    if (!block) return nullptr;
    std::memset(block, 0, size_t(bytes));
    uint8_t* at = block;
    mi->share = reinterpret_cast<ModelShare*>(at);
    at += sizeof(ModelShare);
    // The order of the parts keeps them aligned: 8-byte texture slots first, then 4-byte ids and
    // floats, and single bytes last.
    at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(at) + 7) & ~uintptr_t(7));
    mi->textures = reinterpret_cast<TexRect**>(at);
    at += 8ull * textures;
    mi->paletteids = reinterpret_cast<int32_t*>(at);
    at += 4ull * palettes;
    // The cleared block would read as id 0, which releasemodelpalettes would take for a registered
    // palette.
    for (uint32_t p = 0; p < palettes; ++p) mi->paletteids[p] = -1;
    if (vertices) {
        mi->flatworld = reinterpret_cast<float*>(at);
        mi->flateye = mi->flatworld + 3 * vertices;
        mi->shadow = mi->flateye + 3 * vertices;
        at += 36ull * vertices;
        mi->nearflags = at;
        at += vertices;
    }
    if (faces) mi->facelight = at;
    return block;
}

}  // namespace

// ---- Object type 8 --------------------------------------------------------------------------------

namespace {
void finishmodelobject(ObjRecord* object);
}

void createmodelobject(ObjRecord* object, const void* argument) {
    ModelInstance* mi = instanceof(object);
    const auto* args = static_cast<const ModelCreateArgs*>(argument);
    ModelInstance* source = args && args->sharefrom && args->sharefrom->data ? instanceof(args->sharefrom) : nullptr;
    // Sharing needs a source that really loaded. If it did not, the model is loaded from the
    // archive named in the arguments.
    if (source && source->model.base && source->share) {
        *mi = *source;
        mi->flags |= MODEL_SHARED;
        // The copy points at the same block, so it must be counted before anything can fail and
        // run killmodelobject.
        ++mi->share->references;
    } else {
        *mi = ModelInstance{};
        if (!args) return;
        // Kept so that killmodelobject can name the held entry to release.
        mi->archive = args->archive;
        mi->entry = args->entry;
        ModelData model = loadmodeldata(args);
        // The object stays an empty instance with a null model base, which drawmodelobject skips.
        if (!model.base) return;
        // Zero means that no shared block exists, so the loaded entry has to be released here.
        // Later failures release it through killmodelobject, and the result is still 1.
        if (!createmodelinstance(object, model, args->options)) releaseheld(args->archive, args->entry);
        return;
    }
    finishmodelobject(object);
}

int createmodelinstance(ObjRecord* object, const ModelData& model, uint32_t options) {
    ModelInstance* mi = instanceof(object);
    mi->model = model;
    mi->flags = options & MODEL_OPTIONS;
    mi->layer = 23;
    mi->alpha = 1.0f;
    if (!allocshared(mi)) {
        dprint("createmodelobject - NO MEMORY FOR THE WORK BUFFERS\n");
        // Without a model base the instance counts as empty for drawing and for destruction.
        mi->model = {};
        return 0;
    }
    // Set before finishmodelobject, whose failure path lowers this count and frees everything at
    // zero.
    mi->share->references = 1;
    // Must come before the textures, because storedformat copies the palette ids into their
    // formats.
    registermodelpalettes(mi);
    createmodeltextures(mi, options);
    finishmodelobject(object);   // on failure it destroys the instance, releasing what it took
    return 1;
}

namespace {

// Both kinds of creation: the instance's own vertex arrays and the defaults.
void finishmodelobject(ObjRecord* object) {
    ModelInstance* mi = instanceof(object);
    uint32_t vertices = MD_u32(mi->model, MD_VERTEXCOUNT);
    initarray(&mi->vertices, 0, vertices);
    initarray(&mi->eye, 0, vertices);
    initarray(&mi->screen, 0, vertices);
    if (vertices && !mi->vertices.data) {
        dprint("createmodelobject - NO MEMORY FOR THE VERTICES\n");
        killmodelobject(object);
        return;
    }
    // A private copy of the positions, so changing one instance's vertices leaves the model data
    // and its sharers alone.
    if (vertices) std::memcpy(mi->vertices.data, mi->model.base + MD_u32(mi->model, MD_VERTICES), size_t(vertices) * 12);
    markarraydirty(&mi->vertices);
    mi->scale[0] = mi->scale[1] = mi->scale[2] = 1.0f;
    mi->flags |= MODEL_CULL;
    mi->bias = -0.5f;
}

}  // namespace

void killmodelobject(ObjRecord* object) {
    ModelInstance* mi = instanceof(object);
    freearray(&mi->vertices);
    freearray(&mi->eye);
    freearray(&mi->screen);
    // The last of the instances sharing the data frees it, whichever was made first.
    if (mi->model.base && mi->share && --mi->share->references == 0) {
        // Textures and palettes go first: their counts are read from the model data and their
        // handles live in the shared block, so the block and the archive entry may be released
        // only after them.
        freemodeltextures(mi);
        releasemodelpalettes(mi);
        MEM_free(0, mi->share);
        releaseheld(mi->archive, mi->entry);
    }
    *mi = ModelInstance{};
}

int32_t drawmodelobject(ObjRecord* object, void* table) {
    if (instanceof(object)->model.base) adddraw(static_cast<OrderTable*>(table), drawmodelcallback, object, instanceof(object)->layer);
    return 0;
}

// ---- Operations -----------------------------------------------------------------------------------

void setmodelrotation(ObjRecord* object, const int16_t angles[3]) {
    ModelInstance* mi = modelof(object);
    if (!mi) return;
    // 4096 units make a turn: 1024 becomes pi / 2.
    for (int i = 0; i < 3; ++i) mi->rotation[i] = float(angles[i] * (2.0 * std::numbers::pi / 4096.0));
}

void getmodelrotation(const ObjRecord* object, int16_t angles[3]) {
    const ModelInstance* mi = modelof(object);
    if (!mi) {
        angles[0] = angles[1] = angles[2] = 0;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        double turns = std::nearbyint(mi->rotation[i] * (4096.0 / (2.0 * std::numbers::pi)));
        int64_t whole = std::isfinite(turns) ? int64_t(turns) : 0;
        // The mask brings negative angles into 0..4095: a rotation set as -1024 reads back as
        // 3072.
        angles[i] = int16_t(whole & 0xFFF);
    }
}

void setmodelscale(ObjRecord* object, const int32_t scale[3]) {
    ModelInstance* mi = modelof(object);
    if (!mi) return;
    // 16.16 to float: 0x18000 becomes 1.5.
    for (int i = 0; i < 3; ++i) mi->scale[i] = float(scale[i] / 65536.0);
}

void getmodelscale(const ObjRecord* object, int32_t scale[3]) {
    const ModelInstance* mi = modelof(object);
    for (int i = 0; i < 3; ++i) {
        if (!mi) {
            scale[i] = 0;
            continue;
        }
        double v = std::nearbyint(double(mi->scale[i]) * 65536.0);
        // Clamped before the cast, because converting a double outside the int32_t range is
        // undefined. NaN and infinity give 0.
        scale[i] = std::isfinite(v) ? int32_t(std::clamp(v, -2147483648.0, 2147483647.0)) : 0;
    }
}

void setmodelalpha(ObjRecord* object, uint8_t alpha) {
    if (ModelInstance* mi = modelof(object)) mi->alpha = alpha / 255.0f;
}
void setmodelflags(ObjRecord* object) {
    if (ModelInstance* mi = modelof(object)) mi->flags |= MODEL_FIELDUNITS;
}
void clearmodelflags(ObjRecord* object, uint32_t bits) {
    if (ModelInstance* mi = modelof(object)) mi->flags &= ~bits;
}
void setmodellayer(ObjRecord* object, uint32_t layer) {
    if (ModelInstance* mi = modelof(object)) mi->layer = layer;
}
void setmodelbias(ObjRecord* object, uint32_t bits) {
    // The argument carries the bits of a float, not a number to convert: 0xBF000000 is -0.5, the
    // default bias.
    if (ModelInstance* mi = modelof(object)) mi->bias = std::bit_cast<float>(bits);
}

int getmodeljoint(const ObjRecord* object, uint32_t joint, int32_t first[3], int32_t second[3]) {
    const ModelInstance* mi = modelof(object);
    const uint8_t* at = mi ? modeljoint(mi->model, joint) : nullptr;
    // On failure both output points keep what the caller had in them.
    if (!at) return 0;
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 3; ++i) {
            float v;
            std::memcpy(&v, at + 12 * p + 4 * i, 4);
            // Applies the instance's scale for that axis, divides by 4.8 and rounds to 16.16: 9.6
            // at scale 1 gives 131072, which is 2.0.
            double fixed = std::nearbyint(double(v) * mi->scale[i] * (1.0 / 4.8) * 65536.0);
            int32_t out = std::isfinite(fixed) ? int32_t(std::clamp(fixed, -2147483648.0, 2147483647.0)) : 0;
            (p ? second : first)[i] = out;
        }
    return 1;
}

namespace {

// The texture slot of a part's material; -1 for a part, material or texture outside the data.
int32_t parttexture(const ModelInstance* mi, uint32_t part) {
    const ModelData& m = mi->model;
    // Version 1 has no part table, so those header fields must not be read for it.
    if (!m.base || MD_u32(m, MD_VERSION) < 2 || part >= MD_u32(m, MD_PARTCOUNT)) return -1;
    uint32_t material = MD_u16(m, MD_u32(m, MD_PARTS) + part * MD_PARTBYTES + 2);
    // checkmodeldata tests the size of the part table but not the materials its parts name, so
    // they are tested here at each use.
    if (!materialfits(m, material)) return -1;
    uint32_t texture = MD_u32(m, materialoffset(m, material) + 36);
    return texture < MD_u32(m, MD_TEXTURECOUNT) ? int32_t(texture) : -1;
}

}  // namespace

// The slot lies in the shared block, so every instance sharing the model gets the new texture. The
// slot also takes over ownership: a texture left in it is freed on replacement or with the last
// sharer, so a caller who wants to keep one must first call clearmodeltexture.
void setmodeltexture(ObjRecord* object, uint32_t part, TexRect* texture) {
    ModelInstance* mi = modelof(object);
    if (!mi) return;
    int32_t slot = parttexture(mi, part);
    if (slot < 0) return;
    // Setting the same texture again must not free it.
    if (mi->textures[slot] && mi->textures[slot] != texture) freetexture(mi->textures[slot]);
    mi->textures[slot] = texture;
    mi->flags |= MODEL_CALLERTEXTURE;
}

void clearmodeltexture(ObjRecord* object, uint32_t part) {
    ModelInstance* mi = modelof(object);
    if (!mi) return;
    int32_t slot = parttexture(mi, part);
    if (slot < 0) return;
    // Emptied without freeing, which hands the texture back to the caller.
    mi->textures[slot] = nullptr;
    mi->flags &= ~MODEL_CALLERTEXTURE;
}

int patchmodeltexture(ObjRecord* object, uint32_t part, uint32_t image, uint16_t archive, uint32_t entry) {
    ModelInstance* mi = modelof(object);
    if (!mi) return 0;
    int32_t slot = parttexture(mi, part);   // a part index equal to the count is refused too
    // The image entry holds three offsets, at bytes 12, 16 and 20, so image may be 0 to 2.
    if (slot < 0 || image > 2 || !mi->textures[slot]) return 0;
    const ModelData& m = mi->model;
    uint32_t po = MD_u32(m, MD_PARTS) + part * MD_PARTBYTES;
    // The length byte holds one less than the bytes per row, so 31 means 32 bytes. The column is
    // in pixels and the row count is stored plainly.
    uint32_t row = m.base[po], column = m.base[po + 1], length = m.base[po + 4] + 1u, rows = m.base[po + 5];
    uint32_t to = textureoffset(m, uint32_t(slot));
    uint32_t width = MD_u32(m, to + 4), height = MD_u32(m, to + 8), bytes = MD_u32(m, to + 12) / 8;
    // Column and length are compared in bytes: at width 64 and 2 bytes a pixel, column 60 with 16
    // bytes ends at 136, past 128, and is refused.
    if (column * bytes + length > width * bytes || row + rows > height) {
        dprint("patchmodeltexture - THE PART LIES OUTSIDE ITS TEXTURE\n");
        return 0;
    }
    const auto* source = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
    if (!source) return 0;
    uint32_t size = ARC_entrysize(archive, entry);
    uint32_t offset = 0;
    // The offset itself must lie inside the entry before it is read; the next test covers all the
    // rows it leads to.
    bool ok = fits(size, 12 + 4 * image, 4);
    if (ok) std::memcpy(&offset, source + 12 + 4 * image, 4);
    ok = ok && fits(size, offset, uint64_t(length) * rows);
    if (!ok) {
        dprint("patchmodeltexture - THE IMAGE LIES OUTSIDE ITS ENTRY\n");
        return 0;
    }
    // Writes into the model data, so the patch shows for all sharers and is still there at a later
    // upload. Row 2, column 3, width 64 and 2 bytes a pixel give byte 262.
    uint8_t* destination = m.base + MD_u32(m, to + 40) + (size_t(row) * width + column) * bytes;
    // Source rows are packed one after another, while the destination advances by a full texture
    // row.
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(destination + size_t(r) * width * bytes, source + offset + size_t(r) * length, length);
    // Uploads the whole texture again, not just the patched rectangle.
    uploadmodeltexture(mi, uint32_t(slot));
    return 1;
}

void rotatemodelpalette(ObjRecord* object, uint32_t a, uint32_t b) {
    ModelInstance* mi = modelof(object);
    if (!mi) return;
    if (!mi->model.base || MD_u32(mi->model, MD_PALETTECOUNT) == 0) return;
    // Only the model's first palette is changed, and its id is shared by every instance on the
    // same block.
    int32_t id = mi->paletteids[0];
    const PaletteDesc* desc = PIX_getpalette(id);
    if (!desc || a >= desc->count || b >= desc->count) return;
    // Works on a copy, so the registered palette changes only through PIX_setpaletteentries.
    std::vector<uint32_t> entries(static_cast<const uint32_t*>(desc->entries), static_cast<const uint32_t*>(desc->entries) + desc->count);
    // For a < b, entry a moves to b and those between move down one: with a 1 and b 3, k0 k1 k2 k3
    // becomes k0 k2 k3 k1. Otherwise entry a is copied over entry b and nothing else moves.
    if (a < b) std::rotate(entries.begin() + a, entries.begin() + a + 1, entries.begin() + b + 1);
    else entries[b] = entries[a];
    const PaletteDesc changed{0xFF0000, 0xFF00, 0xFF, 0xFF000000, uint32_t(entries.size()), 32, entries.data()};
    PIX_setpaletteentries(id, 0, uint32_t(entries.size()), &changed);
    markpalettekey(id);
}
