/*
 * Finds images inside locked archive entries, counts the holders of library pictures and keeps the
 * table of registered graphic objects, with its state in one static Library. PIX_start or PIX_init
 * sets up the tables and pools, and PIX_shutdown gives them back. An image id goes to
 * PIX_findimage, which picks a set, reads an offset from the table at its start and checks the
 * image's parts against the set's size before handing out pointers. Those pointers lead into the
 * set's own bytes, so they end with the set. PIX_savestate and PIX_restorestate bracket a nested
 * screen.
 */
#include "ui/imagelib.h"

#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/imageobjects.h"
#include "render/listdraw.h"
#include "render/views.h"
#include "ui/gobjrecords.h"
#include "ui/graphicobjects.h"

#include <cstring>

namespace {

// An archive other than ARC_NONE marks an entry that is locked and must be released. Bytes handed
// in through PIX_usesets keep ARC_NONE and stay the caller's.
struct ImageSet {
    uint16_t archive = ARC_NONE;
    uint32_t entry = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

struct Library {
    uint16_t pixlib = ARC_NONE;
    // Wider than a byte: a 256th holder must not free a picture in use.
    uint32_t refs[PIX_LIBRARYPICTURES];
    ImageTable* table;
    FixedPool* items;
    FixedPool* bindings;
    ImageSet current, common;
    bool locked;
    ObjRecord* registered[PIX_MAXREGISTERED];
    uint32_t count;
    const TextList* texts;
};

Library library;

uint32_t readu32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void lockset(ImageSet* set, uint16_t archive, uint32_t entry) {
    set->archive = archive;
    set->entry = entry;
    set->data = static_cast<const uint8_t*>(ARC_lockentry(archive, entry));
    set->size = set->data ? ARC_entrysize(archive, entry) : 0;
    // A failed lock leaves nothing to give back, so the set must not look like a locked entry to
    // releaseset.
    if (!set->data) set->archive = ARC_NONE;
}

void releaseset(ImageSet* set) {
    if (set->data && set->archive != ARC_NONE) ARC_releaseentry(set->archive, set->entry);
    *set = ImageSet{};
}

// Table word n of a set, false when the table (its length is word 0 / 4) does not reach it.
bool tableword(const ImageSet& set, uint32_t n, uint32_t* word) {
    if (!set.data || set.size < 4) return false;
    uint32_t words = readu32(set.data) / 4;
    // The table's claimed length is checked before it is used. A first word of 40 means 10 words,
    // so n may be 0 to 9 and the set must hold at least 40 bytes.
    if (words > set.size / 4 || n >= words) return false;
    *word = readu32(set.data + 4 * n);
    return true;
}

}  // namespace

void PIX_start(uint32_t itemcount, uint16_t pixlib) {
    std::memset(library.refs, 0, sizeof library.refs);
    library.table = static_cast<ImageTable*>(MEM_alloc(0, sizeof(ImageTable)));
    if (library.table) {
        std::memset(library.table, 0, sizeof(ImageTable));
        library.table->count = PIX_LIBRARYPICTURES;
    }
    library.pixlib = pixlib;
    // The pool's count is 16 bits wide: 70000 items are cut to 65535 and do not wrap round to
    // 4464.
    library.items = MEM_poolcreate(0, uint16_t(itemcount > 0xFFFF ? 0xFFFF : itemcount), sizeof(GObjItem));
    library.bindings = MEM_poolcreate(0, PIX_BINDINGS, sizeof(EventBinding));
    library.count = 0;
    library.texts = nullptr;
}

void PIX_init(uint32_t itemcount) { PIX_start(itemcount, ARC_open("pixlib.dat", PIX_LIBRARYTABLE)); }

void PIX_shutdown() {
    PIX_releaseimageset();
    if (library.items) MEM_pooldestroy(library.items);
    if (library.bindings) MEM_pooldestroy(library.bindings);
    if (library.table) MEM_free(0, library.table);
    if (library.pixlib != ARC_NONE) ARC_close(library.pixlib);
    library = Library{};
    library.pixlib = ARC_NONE;
}

void PIX_selectimageset(uint16_t archive, uint32_t entry, uint32_t commonentry) {
    // With a current set held, both sets go, so the common one is locked again below. Without one,
    // a common set locked earlier by PIX_lockentry is kept and commonentry is not used.
    if (library.current.data) PIX_releaseimageset();
    lockset(&library.current, archive, entry);
    // Registrations are dropped without touching the objects. A later PIX_unregister from one of
    // them finds its index past the count, or another object there, and does nothing.
    library.count = 0;
    library.texts = nullptr;
    if (!library.common.data) PIX_lockentry(archive, commonentry);
    PIX_updatescreen();
}

void PIX_lockentry(uint16_t archive, uint32_t entry) {
    releaseset(&library.common);
    lockset(&library.common, archive, entry);
}

void PIX_usesets(const uint8_t* current, uint32_t currentsize, const uint8_t* common, uint32_t commonsize) {
    PIX_releaseimageset();
    library.current.data = current;
    library.current.size = current ? currentsize : 0;
    library.common.data = common;
    library.common.size = common ? commonsize : 0;
    library.count = 0;
}

void PIX_lockset() { library.locked = true; }
void PIX_unlockset() { library.locked = false; }
bool PIX_hasimageset() { return library.current.data != nullptr; }

void PIX_releaseimageset() {
    releaseset(&library.current);
    releaseset(&library.common);
}

void PIX_updatescreen() { setvirtualscreen(); }

bool PIX_findimage(uint16_t id, PixSetImage* image) {
    *image = PixSetImage{};
    const bool common = id & 0x8000;
    const ImageSet& set = common ? library.common : library.current;
    // An id without bit 15 is a byte offset into the table, cut to whole words. Id 0x8014 reads
    // word 5 of the common set, and word 6 for the length.
    const uint32_t word = common ? uint32_t(id & 0x7FFF) >> 2 : uint32_t(id) >> 2;
    uint32_t offset = 0;
    if (!tableword(set, word, &offset)) return false;
    if (common && !tableword(set, word + 1, &image->length)) image->length = 0;
    // The offset is compared first so that the subtraction cannot wrap; 12 bytes are needed for
    // the header.
    if (offset > set.size || set.size - offset < 12) return false;
    const uint8_t* header = set.data + offset;
    const uint32_t listoffset = readu32(header + 4), hotoffset = readu32(header + 8);
    uint32_t room = set.size - offset;
    // A common-set image ends at its recorded length when that lies inside the entry.
    if (common && image->length >= 12 && image->length <= room) room = image->length;
    // The list needs its 4 header bytes at least.
    if (listoffset > room || room - listoffset < 4) return false;
    image->header = header;
    image->list = header + listoffset;
    image->end = header + room;
    // A hot-item table that does not fit leaves the image found but without hot items. The table
    // has 6 bytes before its items, so 3 items of 10 bytes need 36.
    if (hotoffset <= room && room - hotoffset >= 6) {
        const uint8_t* hot = header + hotoffset;
        const uint16_t count = uint16_t(hot[4] | hot[5] << 8);
        if (uint32_t(count) * 10 <= room - hotoffset - 6) {
            image->hot = hot + 6;
            image->hotcount = count;
        }
    }
    return true;
}

const uint8_t* PIX_image(uint16_t id) {
    PixSetImage image;
    return PIX_findimage(id, &image) ? image.list : nullptr;
}

const uint8_t* PIX_imageheader(uint16_t id) {
    PixSetImage image;
    return PIX_findimage(id, &image) ? image.header : nullptr;
}

uint32_t PIX_objectcount() { return library.count; }
ObjRecord* PIX_object(uint32_t n) { return n < library.count ? library.registered[n] : nullptr; }

int32_t PIX_register(ObjRecord* object) {
    if (library.count >= PIX_MAXREGISTERED) {
        format_message("PIX_register - ALL %u GRAPHIC OBJECTS REGISTERED; ONE MORE IS DRAWN UNREGISTERED.\n",
                       PIX_MAXREGISTERED);
        return -1;
    }
    library.registered[library.count] = object;
    return int32_t(library.count++);
}

// Fills the gap with the last object to keep the table dense. With 5 registered, removing index 1
// moves the object at 4 to 1, tells it its new index and leaves a count of 4.
void PIX_unregister(ObjRecord* object, uint32_t index) {
    if (index >= library.count || library.registered[index] != object) return;
    ObjRecord* last = library.registered[--library.count];
    library.registered[index] = last;
    library.registered[library.count] = nullptr;
    if (last != object) PIX_setregisteredindex(last, index);
}

void PIX_setregisteredindex(ObjRecord* object, uint32_t index) {
    if (object && object->data) static_cast<GObj*>(object->data)->regindex = index;
}

ImageTable* PIX_imagetable() { return library.table; }
uint32_t PIX_imagerefs(uint32_t n) { return n < PIX_LIBRARYPICTURES ? library.refs[n] : 0; }
uint16_t PIX_libraryarchive() { return library.pixlib; }

// The first holder creates and shows the object; later holders only raise the count, and their
// layer and flags are ignored. When creation fails the count stays as it was, so a matching
// release does nothing.
void PIX_addimage(uint32_t n, uint16_t layer, uint32_t flags) {
    if (n >= PIX_LIBRARYPICTURES || !library.table) return;
    if (!library.table->images[n]) {
        ImageDecl decl{};
        decl.source = n;
        decl.layer = layer;
        decl.flags = flags;
        ObjRecord* object = OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
        if (!object) return;
        showobject(object);
        library.table->images[n] = object;
    }
    library.refs[n]++;
}

void PIX_releaseimage(uint32_t n) {
    if (n >= PIX_LIBRARYPICTURES || !library.table || library.refs[n] == 0) return;
    if (--library.refs[n]) return;
    ObjRecord* object = library.table->images[n];
    library.table->images[n] = nullptr;
    if (!object) return;
    // Its pieces may still be queued for this frame: it goes at the frame's end.
    if (frameobjects)
        OBJ_link(frameobjects, object);
    else
        OBJ_destroyunlinked(object);
}

void PIX_addimages(int32_t count) {
    if (library.pixlib == ARC_NONE) return;
    // The picture archive is a shared setting, so the caller's choice is put back after the loop.
    const uint16_t previous = getpicturearchive();
    setpicturearchive(library.pixlib);
    for (int32_t i = 0; i < count; i++) PIX_addimage(uint32_t(i), 5, 0);
    setpicturearchive(previous);
}

void PIX_releaseimages(int32_t count) {
    for (int32_t i = count - 1; i >= 0; i--) PIX_releaseimage(uint32_t(i));
}

FixedPool* PIX_itempool() { return library.items; }
FixedPool* PIX_bindingpool() { return library.bindings; }

const TextList* PIX_texttable() { return library.texts; }

void PIX_settexttable(const TextList* list) {
    library.texts = list;
    for (uint32_t i = library.count; i-- > 0;) GOBJ_setsharedtexts(library.registered[i], list);
}

// Copies the whole registration table and empties the live one by its count. On failure it returns
// null and the library is unchanged. The state belongs to the caller until PIX_restorestate frees
// it.
PixState* PIX_savestate() {
    PixState* state = static_cast<PixState*>(MEM_alloc(0, sizeof(PixState)));
    ObjRecord** copy = static_cast<ObjRecord**>(MEM_alloc(0, sizeof library.registered));
    if (!state || !copy) {
        MEM_free(0, state);
        MEM_free(0, copy);
        return nullptr;
    }
    std::memcpy(copy, library.registered, sizeof library.registered);
    *state = PixState{copy, library.count, library.texts, library.table};
    library.count = 0;
    return state;
}

static int32_t repoint(GObjItem* item, void*) {
    // An item with a list of its own keeps it; the others are pointed at their image again, since
    // the sets may have been locked anew in the meantime.
    if (!(item->flags & GOBJF_OWNLIST)) GOBJ_pointatimage(item);
    return 1;
}

// Brings back no image set: the sets the saved objects draw from must be selected before this
// call, because the items are pointed at their images here.
void PIX_restorestate(PixState* state) {
    if (!state) return;
    std::memcpy(library.registered, state->registered, sizeof library.registered);
    library.count = state->count;
    library.texts = state->texts;
    library.table = state->table;
    MEM_free(0, state->registered);
    MEM_free(0, state);
    for (uint32_t i = 0; i < library.count; i++)
        if (library.registered[i] && library.registered[i]->data)
            GOBJ_walk(static_cast<GObjItem*>(library.registered[i]->data), repoint, nullptr);
}
