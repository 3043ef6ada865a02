// The records of graphic objects (object type 1), their child items, hot items, event bindings and
// text lists. The sprite image library pools the items and bindings; the graphic objects fill them.
#pragma once
#include <cstdint>

struct ObjRecord;
struct ObjList;
struct ListRotation;

// A counted list of strings; entries are numbered from 1 (strings[0] is entry 1).
struct TextList {
    uint32_t count;
    const char* const* strings;
};

// A picture table of a screen: count image objects.
struct PictureTable {
    uint32_t count;
    ObjRecord* const* images;
};

// A rectangle the pointer can hit, relative to the object's position (10 bytes in an image).
// Hot items are read in place from the image sets, where a table may lie on any byte: packed, so the
// compiler reads the fields byte-safely.
struct __attribute__((packed)) HotItem {
    uint16_t id;
    int16_t x, y, width, height;
};
static_assert(sizeof(HotItem) == 10, "a hot item is 10 bytes in the image sets");

// The binding of an object to the pointer manager: the hot item it answers for, then the block
// copied as a whole when a screen binds an index.
struct EventBindingBlock {
    void* callbacks[6];
    uint32_t flags;  // bit 0: inactive; bit 2: a slider's track
    void* user;
};
struct EventBinding {
    const HotItem* hot;
    EventBindingBlock block;
};

constexpr uint8_t GOBJF_TEXTSMADE = 0x01;
constexpr uint8_t GOBJF_VISIBLE = 0x02;
constexpr uint8_t GOBJF_PICTUREPOS = 0x08;
constexpr uint8_t GOBJF_DEPTHINDEX = 0x20;
constexpr uint8_t GOBJF_OWNLIST = 0x80;

// What a root and a child item share: the tree, the image and its list, the state and the binding.
struct GObjItem {
    uint16_t image;
    uint8_t childid;            // 255 on a root
    uint8_t flags;              // GOBJF_*
    int16_t x, y;               // item: offset from the parent; root: the record's position at the last draw
    uint16_t layer;
    const uint8_t* list;        // the draw-command list (image data or the private copy); null = none
    const uint8_t* listend;     // the end of the bytes the list may use
    uint32_t stateoffset;       // offset in the list of the state-list command's count byte
    GObjItem* parent;           // null on a root
    GObjItem* statechild;
    uint32_t childcount;
    GObjItem* firstchild;
    GObjItem* next;
    uint8_t state;              // 255 on a root
    EventBinding* binding;
    uint32_t spare;
};

// A root: the item fields, then what only a root carries.
struct GObj {
    GObjItem item;
    ObjRecord* record;          // the object that carries this data
    ListRotation* rotation;
    uint32_t regindex;
    const TextList* owntexts;
    const PictureTable* pictures;
    ObjList* objects;           // the text display objects
    uint32_t ownslots, sharedslots;  // slot counts (entries 1..count)
    uint8_t* ownflags;          // count + 1 each
    uint8_t* sharedflags;
    ObjRecord** sharedobjects;
    ObjRecord** ownobjects;
    uint8_t textsection;
    int16_t centrex, centrey;
};
