// The sprite image library: the image sets graphic objects are made from (a current and a common
// set, archive entries of draw-command lists and hot-item tables), the 221 reference-counted library
// pictures of "pixlib.dat", the pools of child items and event bindings, the registration table of
// graphic objects and the shared text list.
#pragma once
#include <cstdint>

struct ObjRecord;
struct TextList;
struct FixedPool;

// The image table: the image object of each library picture (null when it has none).
static constexpr int PIX_LIBRARYPICTURES = 221;
static constexpr uint32_t PIX_LIBRARYTABLE = PIX_LIBRARYPICTURES * 12;
static constexpr uint32_t PIX_MAXREGISTERED = 32;
static constexpr uint16_t PIX_BINDINGS = 400;
struct ImageTable {
    uint32_t count;  // PIX_LIBRARYPICTURES
    ObjRecord* images[PIX_LIBRARYPICTURES];
};

// A saved library state (a nested screen's).
struct PixState {
    ObjRecord** registered;  // a copy of the registration table
    uint32_t count;
    const TextList* texts;
    ImageTable* table;
};

// An image of a set, every part checked to lie inside its entry.
struct PixSetImage {
    const uint8_t* header;   // 12 bytes: not read, list offset, hot-item table offset
    const uint8_t* list;     // the draw-command list
    const uint8_t* end;      // the end of the entry that holds the image
    const uint8_t* hot;      // the first hot item (10 bytes each); null when none
    uint16_t hotcount;
    uint32_t length;         // common set: the length recorded in the offset table; 0 for the current set
};

void PIX_init(uint32_t itemcount);
void PIX_start(uint32_t itemcount, uint16_t pixlib);
void PIX_shutdown();
// The global menu-list options (ui/menulist.cpp).
void LIST_setoptions(uint32_t bits);

void PIX_selectimageset(uint16_t archive, uint32_t entry, uint32_t commonentry);
void PIX_lockentry(uint16_t archive, uint32_t entry);
// Sets held in memory in place of archive entries (tests and fuzzing); the caller keeps the bytes.
void PIX_usesets(const uint8_t* current, uint32_t currentsize, const uint8_t* common, uint32_t commonsize);
void PIX_lockset();
void PIX_unlockset();
bool PIX_hasimageset();
void PIX_releaseimageset();
// Recomputes the virtual-screen rule for the display.
void PIX_updatescreen();

// The image of an id (bit 15: the common set); false when the id names no whole image.
bool PIX_findimage(uint16_t id, PixSetImage* image);
// Its draw-command list and header; null when the id names no whole image.
const uint8_t* PIX_image(uint16_t id);
const uint8_t* PIX_imageheader(uint16_t id);

// Registered graphic objects. PIX_register gives the index, or -1 when the table is full (the object
// is then drawn but not registered); PIX_unregister frees the index only when the object sits there.
uint32_t PIX_objectcount();
ObjRecord* PIX_object(uint32_t n);
int32_t PIX_register(ObjRecord* object);
void PIX_unregister(ObjRecord* object, uint32_t index);
void PIX_setregisteredindex(ObjRecord* object, uint32_t index);

// The image table; null while the library has none.
ImageTable* PIX_imagetable();
uint32_t PIX_imagerefs(uint32_t n);
void PIX_addimage(uint32_t n, uint16_t layer, uint32_t flags);
void PIX_releaseimage(uint32_t n);
// Creates / releases the display objects of library pictures 0..n-1.
void PIX_addimages(int32_t count);
void PIX_releaseimages(int32_t count);
uint16_t PIX_libraryarchive();

// The pools of child items and event bindings.
FixedPool* PIX_itempool();
FixedPool* PIX_bindingpool();

const TextList* PIX_texttable();
void PIX_settexttable(const TextList* list);
PixState* PIX_savestate();
void PIX_restorestate(PixState* state);
