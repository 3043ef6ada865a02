/*
 * Builds, draws and destroys image objects: archive or in-memory pictures, animations, text
 * rendered to a bitmap, and copies that borrow another image's textures. createimageobject picks
 * the path from the declaration's flags; still pictures and text both end in makeimagetextures,
 * which registers a palette and cuts the pixels into a list of texture pieces. drawimageobject
 * only queues drawtextobject, which walks that list and issues one command per piece. Most setters
 * just change fields that drawing reads. The current picture archive is shared state and must be
 * set before an archive picture is created.
 */
#include "render/imageobjects.h"

#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/texttables.h"
#include "render/flic.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/textslots.h"
#include "render/timedobjects.h"
#include "render/views.h"
#include "render/vram.h"

#include <algorithm>
#include <cstring>

// Pictures are read from picturearchive, while openedarchive remembers the one this module opened.
// setpicturearchive changes only the first, so closing never closes an archive that was merely
// selected.
static uint16_t picturearchive = ARC_NONE;
static uint16_t openedarchive = ARC_NONE;

static constexpr int32_t IMAGEDEPTH = 600 << 16;
static constexpr uint32_t SCALEONE = 0x10000;
static constexpr uint32_t PICTUREHEADER = 10;
static constexpr uint32_t POINTERCAPACITY = 10240;
static constexpr uint32_t TEXTSTACKBYTES = 8192;

uint16_t openpicturearchive(int, const char* name, uint32_t tablesize) {
    // Closing comes first because it also frees the timed objects, which the next line sets up
    // again.
    closepicturearchive();
    inittimedobjects(40);
    openedarchive = ARC_open(name, tablesize);
    picturearchive = openedarchive;
    return openedarchive;
}

void closepicturearchive() {
    freetimedobjects();
    if (openedarchive != ARC_NONE) ARC_close(openedarchive);
    openedarchive = ARC_NONE;
    picturearchive = ARC_NONE;
}

void setpicturearchive(uint16_t archive) { picturearchive = archive; }
uint16_t getpicturearchive() { return picturearchive; }

// Gives null for a null object or one of another type; the accessors below rely on this to ignore
// such objects.
ImageObj* imagedata(ObjRecord* object) {
    return object && object->type == OBJTYPE_IMAGE ? static_cast<ImageObj*>(object->data) : nullptr;
}

int32_t getpicturepalette(ObjRecord* object) {
    const ImageObj* image = imagedata(object);
    return image && (image->flags & IMAGEF_PALETTE) ? image->palette : -1;
}

static uint16_t le16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }

// The format pieces of the image are uploaded from.
static PixFormat imageformat(const ImageObj* image) {
    if (image->bits == 16) return pixformat1555;
    // Formats of 4 and 8 bits start from the 8-bit one and differ in depth and palette; pixel
    // value 0 is the colour key. The palette must therefore be registered before this is called.
    PixFormat format = pixformat8;
    format.bits = image->bits;
    format.flags = PIXF_INDEXED | PIXF_KEYED;
    format.colourkey = 0;
    format.paletteid = image->palette;
    return format;
}

// Returns 0 on unusable input or when a palette or texture cannot be had. Pieces made before a
// failure stay on the image's list, where freeimagepieces finds them.
int makeimagetextures(ImageObj* image, const uint8_t* pixels, const uint16_t* colours) {
    if (!image || !pixels || image->width == 0 || image->height == 0) return 0;
    if (image->bits != 4 && image->bits != 8 && image->bits != 16) return 0;
    const bool flic = (image->flags & IMAGEF_FLIC) && image->anim;
    if (flic) {
        // An animation's palette: its 256 colours of red, green, blue bytes.
        PaletteDesc desc{0xFF, 0xFF00, 0xFF0000, 0, 256, 24, image->anim->palette};
        image->palette = PIX_registerpalette(&desc);
        // The flag records that a palette is held and has to be released. An animation carries on
        // without one, whereas an indexed picture gives up.
        if (image->palette >= 0) image->flags |= IMAGEF_PALETTE;
    } else if (image->bits != 16) {
        if (!colours) return 0;
        PaletteDesc desc{0x7C00, 0x03E0, 0x001F, 0x8000, image->bits == 4 ? 16u : 256u, 16,
                         const_cast<uint16_t*>(colours)};
        image->palette = PIX_registerpalette(&desc);
        if (image->palette < 0) return 0;
        image->flags |= IMAGEF_PALETTE;
    }
    PixFormat format = imageformat(image);
    // The stride counts pixels and the pitch bytes: a stride of 64 is 32, 64 or 128 bytes at 4, 8
    // or 16 bits.
    uint32_t pitch = image->bits == 4 ? image->stride / 2u : image->bits == 8 ? image->stride : image->stride * 2u;
    uint32_t texflags = (image->flags & IMAGEF_ON16BIT) ? uint32_t(TEX_ON16BIT) : 0u;
    if (!flic && (image->flags & IMAGEF_WIDTH)) texflags |= 1;
    if (!flic && (image->flags & IMAGEF_HEIGHT)) texflags |= 2;
    if (image->bits == 8) texflags |= TEX_OWNPAGE;
    // New pieces go after those already listed, so a caller that wants to replace the textures
    // must free the old pieces first.
    TexPiece** tail = &image->pieces;
    while (*tail) tail = &(*tail)->next;
    // Tiles run row by row, and the last of each row or column takes the remainder: a picture one
    // pixel wider than MAXPAGESIDE gets a second column one pixel wide.
    for (uint32_t top = 0; top < image->height; top += MAXPAGESIDE) {
        uint32_t rows = std::min<uint32_t>(MAXPAGESIDE, image->height - top);
        for (uint32_t left = 0; left < image->width; left += MAXPAGESIDE) {
            uint32_t columns = std::min<uint32_t>(MAXPAGESIDE, image->width - left);
            TexRect* texture = createtexture(columns, rows, texflags, &format);
            if (!texture) return 0;
            const uint8_t* at = pixels + size_t(top) * pitch + size_t(left) * image->bits / 8;
            uploadtexture(texture, at, pitch, &format);
            auto* piece = static_cast<TexPiece*>(MEM_alloc(0, sizeof(TexPiece)));
            *piece = TexPiece{texture, uint16_t(left), uint16_t(top), uint16_t(columns), uint16_t(rows), nullptr};
            *tail = piece;
            tail = &piece->next;
        }
    }
    return 1;
}

// With textures false only the TexRect records are freed, as a copy owns its records but not the
// textures they name. Each piece is unlinked before it is freed, so the list ends up empty.
void freeimagepieces(ImageObj* image, bool textures) {
    while (TexPiece* piece = image->pieces) {
        image->pieces = piece->next;
        if (textures) freetexture(piece->texture);
        else MEM_free(0, piece->texture);
        MEM_free(0, piece);
    }
}

// Makes the text image of the string: its 4-bit bitmap, laid out at the declared place, the font's
// colour table as its palette.
static void maketextimage(ImageObj* image, const char* text) {
    int32_t slot = image->fontslot;
    const FontSlot* font = textslot(slot);
    if (!font) return;
    // Null or empty text becomes one space, so measuring and rendering have a character to work
    // on.
    if (!text || !*text) text = " ";
    int32_t width = textwidth(slot, text), height = textheight(slot, text);
    image->layoutwidth = uint16_t(width);
    image->layoutheight = uint16_t(height);
    image->width = uint16_t(width);
    image->height = uint16_t(height);
    image->bits = 4;
    // Rows are padded to a multiple of 8 pixels: a width of 13 gives a stride of 16, which is 8
    // bytes a row at 4 bits.
    image->stride = uint16_t((width + 7) & ~7);
    // The colour table is borrowed from the font; IMAGEF_TEXT keeps destroyimageobject from
    // freeing it.
    image->colours = const_cast<uint16_t*>(font->colours);
    image->flags |= IMAGEF_MADE;
    // Texts of a line or two render on the stack (the textures copy the pixels); larger ones in
    // the arena, with the room an allocating render asks.
    uint8_t local[TEXTSTACKBYTES];
    // The estimate allows 8 spare pixels a row: stride 16 and height 20 need (16 + 8) * 20 / 2 =
    // 240 bytes, which fits on the stack.
    const uint64_t bytes = (uint64_t(image->stride) + 8) * uint64_t(height) / 2;
    int32_t start = 0;
    uint8_t* bitmap = bytes <= sizeof local ? rendertextbitmap(slot, &start, text, 0, local)
                                            : rendertextbitmap(slot, &start, text, RENDERTEXT_ALLOCATE, nullptr);
    if (!bitmap) return;
    makeimagetextures(image, bitmap, image->colours);
    if (bitmap != local) MEM_free(0, bitmap);
}

// Clearing the flag and the number makes a second call harmless, and getpicturepalette then
// reports -1.
static void releasepalette(ImageObj* image) {
    if (image->flags & IMAGEF_PALETTE) PIX_releasepalette(image->palette);
    image->flags &= ~IMAGEF_PALETTE;
    image->palette = -1;
}

// The record's header and data checked: sizes and bits, pixels and colour table inside it.
static bool checkpicture(const uint8_t* record, uint32_t size) {
    if (!record || size < PICTUREHEADER) return false;
    uint32_t width = le16(record + 4), height = le16(record + 6), bits = le16(record + 8);
    if (width == 0 || height == 0 || (bits != 4 && bits != 8 && bits != 16)) return false;
    // An odd width at 4 bits would end each row in the middle of a byte.
    if (bits == 4 && (width & 1)) return false;
    // Header, pixels and, below 16 bits, a table of two-byte colours: a 4-bit picture of 64 x 32
    // needs 10 + 1024 + 32 = 1066 bytes. The 64-bit sum cannot overflow with 16-bit sizes.
    uint64_t need = PICTUREHEADER + uint64_t(width) * height * bits / 8;
    if (bits != 16) need += 2u << bits;
    return need <= size;
}

// Takes the data from the caller's memory or the current archive, hands an animation to
// openimageanim, and otherwise unpacks, checks and uploads the picture. Data that fails the check
// leaves the object without pieces and prints a message.
static void makepicture(ObjRecord* object, ImageObj* image, const ImageDecl* decl) {
    const uint8_t* data;
    uint32_t size;
    // Kept in a local so that the entry is released to the same archive it was fetched from.
    uint16_t archive = picturearchive;
    bool pointer = (image->flags & IMAGEF_POINTER) != 0;
    if (pointer) {
        data = decl->data;
        size = data ? decl->datasize : 0;
        image->source = reinterpret_cast<uintptr_t>(data);
    } else {
        data = archive == ARC_NONE ? nullptr : static_cast<const uint8_t*>(ARC_getentry(archive, decl->source));
        size = data ? ARC_entrysize(archive, decl->source) : 0;
    }
    bool flic = (image->flags & IMAGEF_FLIC) || isflicfile(data, size);
    if (flic) {
        image->flags |= IMAGEF_FLIC;
        openimageanim(object, archive, decl->source, data, size, pointer);
    }
    uint8_t* unpacked = nullptr;
    const uint8_t* record = data;
    // A first word of zero marks packed data, which starts right after that word.
    if (!flic && size >= 2 && le16(data) == 0) {
        // A packed record is unpacked whatever the flags say (never read as a header), unless the
        // caller forbids unpacking, which leaves a record that cannot be shown.
        record = nullptr;
        if (!(image->flags & IMAGEF_NOUNPACK)) {
            // Archive entries get twice their packed size, rounded up to 4: 1001 bytes give 2002,
            // then 2004. The cap keeps the doubling within 32 bits. Data from the caller's memory
            // gets a fixed room instead.
            uint32_t capacity = pointer ? POINTERCAPACITY : (uint32_t(std::min<uint64_t>(2ull * size, 0x7FFFFFF0)) + 3) & ~3u;
            unpacked = static_cast<uint8_t*>(MEM_alloc(0, capacity));
            int32_t length = unpacked ? unpacklz(data + 2, size - 2, unpacked, capacity) : -1;
            // The size becomes the unpacked length, because checkpicture must measure the buffer
            // that is read from here on.
            if (length >= 0) record = unpacked, size = uint32_t(length);
        }
    }
    if (!flic && checkpicture(record, size)) {
        image->width = image->layoutwidth = le16(record + 4);
        image->height = image->layoutheight = le16(record + 6);
        image->bits = le16(record + 8);
        image->stride = image->width;
        const uint8_t* pixels = record + PICTUREHEADER;
        const uint8_t* table = pixels + size_t(image->width) * image->height * image->bits / 8;
        // With IMAGEF_COLOURS the caller's table is used in place of the record's, and the image
        // does not own it.
        if (image->bits != 16 && !(image->flags & IMAGEF_COLOURS)) {
            // The image owns a copy of its colour table: the record goes when the textures are made.
            uint32_t bytes = 2u << image->bits;
            image->colours = static_cast<uint16_t*>(MEM_alloc(0, bytes));
            if (image->colours) std::memcpy(image->colours, table, bytes);
        }
        // The upload reads straight from the record, so it has to come before the unpacked buffer
        // is freed and the entry released.
        makeimagetextures(image, pixels, image->colours);
    } else if (!flic) {
        format_message("createimageobject - BAD PICTURE %u\n", unsigned(decl->source));
    }
    if (unpacked) MEM_free(0, unpacked);
    if (data && !pointer && !(image->flags & IMAGEF_KEEPENTRY)) ARC_releaseentry(archive, decl->source);
}

void createimageobject(ObjRecord* object, const void* declaration) {
    auto* image = static_cast<ImageObj*>(object->data);
    // Clearing comes first so that an early return leaves a hidden image with no pieces, which can
    // still be drawn and destroyed.
    std::memset(image, 0, sizeof *image);
    object->flags = OBJF_ACTIVE;
    object->pos[0] = object->pos[1] = 0;
    object->pos[2] = IMAGEDEPTH;
    image->palette = -1;
    image->xscale = image->yscale = SCALEONE;
    const auto* decl = static_cast<const ImageDecl*>(declaration);
    if (!decl) return;
    image->flags = decl->flags;
    image->source = decl->source;
    if (decl->flags & IMAGEF_SCALE) image->xscale = decl->xscale, image->yscale = decl->yscale;
    // The declaration holds a pointer to the table pointer, hence the extra dereference.
    if ((decl->flags & IMAGEF_COLOURS) && decl->colours) image->colours = *decl->colours;

    if (decl->flags & IMAGEF_COPY) {
        ImageObj* source = imagedata(decl->sourceobject);
        if (!source) return;
        *image = *source;
        source->copymarker = OBJ_handle(object);
        // The marker -1 means a copy: destroyimageobject then leaves the shared resources alone,
        // and remaketext does nothing.
        image->copymarker = -1;
        image->flags = decl->flags;
        image->x = int16_t(decl->x);
        image->y = int16_t(decl->y);
        // The string stays with the source, so it is not shared and is freed once.
        image->text = nullptr;
        if ((decl->flags & IMAGEF_COLOURS) && decl->colours) image->colours = *decl->colours;
        // The copy's own pieces and texture records name the source's textures.
        image->pieces = nullptr;
        TexPiece** tail = &image->pieces;
        for (const TexPiece* piece = source->pieces; piece; piece = piece->next) {
            auto* copy = static_cast<TexPiece*>(MEM_alloc(0, sizeof(TexPiece)));
            // The record is duplicated but the texture is not, so the copy depends on the source
            // keeping its textures.
            auto* texture = static_cast<TexRect*>(MEM_alloc(0, sizeof(TexRect)));
            *texture = *piece->texture;
            *copy = *piece;
            copy->texture = texture;
            copy->next = nullptr;
            *tail = copy;
            tail = &copy->next;
        }
        return;
    }

    image->x = int16_t(decl->x);
    image->y = int16_t(decl->y);
    image->layer = decl->layer;
    if (decl->flags & IMAGEF_WIDTH) image->widthoverride = decl->width;
    if (decl->flags & IMAGEF_HEIGHT) image->heightoverride = decl->height;
    if (decl->flags & IMAGEF_ALPHA) image->alpha = decl->alpha;

    if (decl->flags & IMAGEF_TEXT) {
        // The text field holds either a string pointer or a reference number cast to one. Only a
        // string fetched for a reference is freed here, after it has been copied.
        bool reference = TEXT_isref(decl->text);
        char* text = reference ? TEXT_get(TextRef(reinterpret_cast<uintptr_t>(decl->text))) : nullptr;
        const char* string = reference ? text : decl->text;
        image->fontslot = decl->fontslot;
        if (!string) string = "";
        size_t length = std::strlen(string);
        // The image keeps its own string because remaketext renders from it long after the
        // declaration has gone.
        image->text = static_cast<char*>(MEM_alloc(0, uint32_t(length + 1)));
        if (image->text) std::memcpy(image->text, string, length + 1);
        maketextimage(image, string);
        if (text) MEM_free(0, text);
        return;
    }
    makepicture(object, image, decl);
}

void destroyimageobject(ObjRecord* object) {
    ImageObj* image = imagedata(object);
    if (!image) return;
    // A copy gives back only its pieces and records; animation, colours and palette are the
    // source's to release.
    if (image->copymarker == -1) {
        freeimagepieces(image, false);
        return;
    }
    if (image->text) MEM_free(0, image->text);
    image->text = nullptr;
    closeimageanim(object);
    // Only a picture using its own record's table owns its colours: text borrows the font's, and
    // the two colour flags mark a table that must survive.
    bool owncolours = !(image->flags & (IMAGEF_TEXT | IMAGEF_COLOURS | IMAGEF_KEEPCOLOURS));
    // IMAGEF_KEEPTEXTURES takes effect only when the colours are not owned; otherwise the pieces
    // are freed regardless.
    if (!(image->flags & IMAGEF_KEEPTEXTURES) || owncolours) freeimagepieces(image, true);
    if (owncolours && image->colours) MEM_free(0, image->colours);
    image->colours = nullptr;
    releasepalette(image);
}

// Nothing is drawn here: drawtextobject is entered in the table under the image's layer. Hidden
// images are entered too and turned away in the callback.
int32_t drawimageobject(ObjRecord* object, void* table) {
    ImageObj* image = imagedata(object);
    if (image) adddraw(static_cast<OrderTable*>(table), drawtextobject, object, image->layer);
    return 0;
}

// A text image whose data changed makes its textures again from its kept text, in its colour row.
static void remaketext(ImageObj* image) {
    // Cleared before the tests, so an image that cannot be remade drops the request instead of
    // repeating it at every draw.
    image->changed = 0;
    if (!(image->flags & IMAGEF_TEXT) || image->copymarker == -1) return;
    // The old pieces and palette must go before the new ones are made, since makeimagetextures
    // appends to the list and overwrites the palette number.
    freeimagepieces(image, true);
    releasepalette(image);
    maketextimage(image, image->text);
    uint16_t row = image->colourrow;
    // Row 0 is what maketextimage has just registered, so only another row needs loading: row 3
    // starts at colour 48.
    if (row && image->palette >= 0) {
        PaletteDesc desc{0x7C00, 0x03E0, 0x001F, 0x8000, 16, 16, image->colours + 16 * (row & 15)};
        PIX_setpaletteentries(image->palette, 0, 16, &desc);
    }
}

// Writes one 16-byte corner: x and y at 0 and 4, the 16-bit u and v at 8 and 10, z at 12. Copying
// bytes avoids any alignment demand, as the corners may start two bytes into the payload.
static void putcorner(uint8_t* at, int64_t x, int64_t y, int32_t u, int32_t v, int32_t z) {
    int32_t xs = int32_t(x), ys = int32_t(y);
    int16_t us = int16_t(u), vs = int16_t(v);
    std::memcpy(at, &xs, 4);
    std::memcpy(at + 4, &ys, 4);
    std::memcpy(at + 8, &us, 2);
    std::memcpy(at + 10, &vs, 2);
    std::memcpy(at + 12, &z, 4);
}

// Draws each kind of image, not only text, as one textured command per piece, and remakes changed
// text first so that the loop sees the new pieces.
void drawtextobject(ObjRecord* object) {
    ImageObj* image = imagedata(object);
    if (!image || !image->shown) return;
    if (image->changed) remaketext(image);
    int64_t sx = image->xscale, sy = image->yscale;
    // Text ignores its own scale whenever the text scale is not 1.
    if ((image->flags & IMAGEF_TEXT) && gettextscale() != 1) sx = sy = SCALEONE;
    OrderTable* table = currentview ? currentview->table : nullptr;
    bool alpha = (image->flags & IMAGEF_ALPHA) != 0;
    // Positions are 16.16 fixed point: x 10 and object offset 5 give 15 * 65536. At scale 0x8000,
    // a piece starting at pixel 256 then lies 128 pixels further right.
    int64_t originx = int64_t(image->x + object->pos[0]) * 65536, originy = int64_t(image->y + object->pos[1]) * 65536;
    // Draw commands put pixel centres at whole coordinates and type 17 centres its texels, so texel n
    // falls on pixel n; turned upside down, the first row starts on the last texel, one row in.
    bool centred = !alpha;
    for (const TexPiece* piece = image->pieces; piece; piece = piece->next) {
        const TexRect* texture = piece->texture;
        int64_t x0 = originx + sx * piece->x, y0 = originy + sy * piece->y;
        // An override sets the drawn size of each piece. The texture coordinates keep the piece's
        // real size, so the pixels are stretched, not cropped.
        int64_t w = (image->flags & IMAGEF_WIDTH) ? image->widthoverride : piece->width;
        int64_t h = (image->flags & IMAGEF_HEIGHT) ? image->heightoverride : piece->height;
        int64_t x1 = x0 + sx * w, y1 = y0 + sy * h;
        // The row is taken within a block of 256: a texture at y 300 starts at v 44.
        int32_t u0 = texture->x, v0 = texture->y % 256;
        int32_t u1 = u0 + piece->width, v1 = v0 + piece->height;
        if (image->flags & IMAGEF_FLIP) {
            std::swap(v0, v1);
            // For 64 rows from v 0, the swap gives 64 to 0 and the shift makes it 63 to -1.
            if (centred) v0--, v1--;
        }
        DrawCmd* command = alloccommand(table, alpha ? 20 : 17);
        // A refused command ends the whole draw, so the remaining pieces are skipped and the
        // animation does not advance either.
        if (isrefusedcommand(command)) return;
        if (image->flags & IMAGEF_FILTER) command->flags |= 0x1000;
        uint8_t* payload = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
        std::memcpy(payload, &texture->page, 2);
        // Type 17 has two zero bytes between page and corners; type 20 has none, but adds four
        // corner colours after the 64 bytes of corners.
        uint8_t* corners = payload + (alpha ? 2 : 4);
        if (!alpha) std::memset(payload + 2, 0, 2);
        int32_t z = object->pos[2];
        putcorner(corners, x0, y0, u0, v0, z);
        putcorner(corners + 16, x1, y0, u1, v0, z);
        putcorner(corners + 32, x1, y1, u1, v1, z);
        putcorner(corners + 48, x0, y1, u0, v1, z);
        if (alpha) {
            const uint8_t colour[4] = {255, 255, 255, image->alpha};
            for (int i = 0; i < 4; i++) std::memcpy(corners + 64 + 4 * i, colour, 4);
        }
        drawcommand(command);
    }
    // Advancing last means the current frame is drawn first. A hidden animation stands still,
    // because the function has returned by now.
    advanceimageanim(object);
}

// Images other than copies start hidden, so they need this call before they appear.
void showobject(ObjRecord* object) {
    if (ImageObj* image = imagedata(object)) image->shown = 1;
}
void hideobject(ObjRecord* object) {
    if (ImageObj* image = imagedata(object)) image->shown = 0;
}

void setobjectxy(ObjRecord* object, int32_t x, int32_t y) {
    if (ImageObj* image = imagedata(object)) image->x = int16_t(x), image->y = int16_t(y);
}

// The result points to one static pair that the next call overwrites, so callers must copy values
// they want to keep.
const int32_t* getobjectxy(ObjRecord* object) {
    static int32_t pair[2];
    ImageObj* image = imagedata(object);
    pair[0] = image ? image->x : 0;
    pair[1] = image ? image->y : 0;
    return pair;
}

void setobjectpriority(ObjRecord* object, uint16_t layer) {
    if (ImageObj* image = imagedata(object)) image->layer = layer;
}
uint16_t getobjectpriority(ObjRecord* object) {
    ImageObj* image = imagedata(object);
    return image ? image->layer : 0;
}

// Rows above 15 are ignored. The row is stored even without a palette, so a later remaketext can
// apply it. The colour table must reach the chosen row: row 3 reads colours 48 to 63.
void settextcolour(ObjRecord* object, uint16_t row) {
    ImageObj* image = imagedata(object);
    if (!image || row > 15) return;
    image->colourrow = row;
    if (image->palette < 0 || !image->colours) return;
    PaletteDesc desc{0x7C00, 0x03E0, 0x001F, 0x8000, 16, 16, image->colours + 16 * row};
    PIX_setpaletteentries(image->palette, 0, 16, &desc);
}

// Values from 255 up switch blending off, so drawing uses type 17; 254 and below select type 20. A
// value of 300 is stored as 255.
void setspritealpha(ObjRecord* object, uint32_t alpha) {
    ImageObj* image = imagedata(object);
    if (!image) return;
    if (alpha > 254) image->flags &= ~IMAGEF_ALPHA;
    else image->flags |= IMAGEF_ALPHA;
    image->alpha = uint8_t(std::min<uint32_t>(alpha, 255));
}

// Each side is handled separately; zero or less clears that side's flag and returns it to the
// piece's own size.
void setobjectsizeoverride(ObjRecord* object, int32_t width, int32_t height) {
    ImageObj* image = imagedata(object);
    if (!image) return;
    if (width > 0) image->widthoverride = int16_t(width), image->flags |= IMAGEF_WIDTH;
    else image->flags &= ~IMAGEF_WIDTH;
    if (height > 0) image->heightoverride = int16_t(height), image->flags |= IMAGEF_HEIGHT;
    else image->flags &= ~IMAGEF_HEIGHT;
}

void setobjectbyte(ObjRecord* object, uint8_t value) {
    ImageObj* image = imagedata(object);
    // Writes the first byte of the animation's state, so whatever this sets must remain that
    // structure's first member.
    if (image && image->anim) *reinterpret_cast<uint8_t*>(image->anim) = value;
}

void setimagelayout(ObjRecord* object, uint16_t width, uint16_t height, int16_t x, int16_t y, uint16_t layer,
                    uint16_t bits) {
    ImageObj* image = imagedata(object);
    if (!image) return;
    // The image's own size becomes 1 x 1 while the layout size carries the given values; no
    // texture is made or changed.
    image->width = image->height = 1;
    image->layoutwidth = width;
    image->layoutheight = height;
    image->x = x;
    image->y = y;
    image->layer = layer;
    image->bits = bits;
}

// Only marks the image; the textures are remade at its next draw while shown.
void setobjectdirty(ObjRecord* object) {
    if (ImageObj* image = imagedata(object)) image->changed = 1;
}

// Fields not set here stay zero, so the image is placed at (0, 0). The source matters only with
// IMAGEF_COPY, and flags that need other fields, such as IMAGEF_POINTER, would find them null.
ObjRecord* makepictureobject(uint32_t picture, uint16_t layer, uint32_t flags, ObjRecord* source) {
    ImageDecl decl{};
    decl.source = picture;
    decl.layer = layer;
    decl.flags = flags;
    decl.sourceobject = source;
    return OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
}
