/*
 * Turns byte-coded draw-command lists into graphic objects on the screen. Creating a root acquires
 * the pictures its list names, then builds a tree of child items from the sub-image and state-list
 * commands; each draw walks the same list again and matches those commands with the children in
 * order. Drawing is queued first and done later in a callback, which clips, runs the primitives,
 * makes text objects where they are missing and then draws the texts. The list walks share one
 * cursor, which stops at the end byte or at a command that does not fit. The fonts, the clip and
 * the current drawing are file-wide state, so fonts must be set before the texts that use them are
 * made.
 */
#include "ui/graphicobjects.h"

#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/flic.h"
#include "render/imageobjects.h"
#include "render/listdraw.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"
#include "render/textslots.h"
#include "render/views.h"
#include "ui/imagelib.h"
#include "ui/pointer.h"

#include <cstring>

namespace {

// These two opcodes name other images instead of drawing, so the walks handle them before the
// primitive table is consulted.
constexpr uint8_t OP_SUBIMAGE = 12;
constexpr uint8_t OP_STATELIST = 13;
// Bits of a text slot's flag byte. MADE says the text object exists, PLACE asks the next draw to
// put it at its list position again, and COLOUR says the low four bits override the list's colour.
constexpr uint8_t SLOT_MADE = 0x80;
constexpr uint8_t SLOT_PLACE = 0x40;
constexpr uint8_t SLOT_COLOUR = 0x20;

// Indexed by the low two bits of a text command.
uint16_t fonts[4];
// Held in unscaled coordinates; a width or height of 0 or less means no clipping, which is also
// the state at start.
struct Clip {
    int32_t x, y, width, height;
} clip;

// Bit 7 changes the meaning of all the other bits, so this is tested before opcode() is applied to
// a command.
bool istext(uint8_t command) { return command & 0x80; }
// Bits 5 and 6 are options that change the operand length: 0x6C is opcode 12 with both options
// set.
uint8_t opcode(uint8_t command) { return command & 0x1F; }
// Low byte first and one byte at a time, because operands may lie on odd addresses.
uint16_t readu16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Colours a primitive carries: c1, c2 (two-colour commands), c3 and c4 (four-colour commands).
int colourcount(uint8_t op) {
    // The count also decides the operand length in GOBJ_commandlength, and 0 marks an opcode that
    // is no primitive, so a wrong entry here would put every later command of a list out of step.
    switch (op) {
        case 0: case 16: case 5: case 21: return 1;
        case 9: case 10: case 11: case 25: case 26: case 29: return 4;
        case 12: case 13: case 14: case 15: case 27: case 28: case 30: case 31: return 0;
        default: return 2;
    }
}
// Text commands must be excluded by the caller, since their low five bits can look like any
// opcode.
bool isprimitive(uint8_t op) { return colourcount(op) > 0; }

// Each walk of a list through its sub-images (build, acquire, draw) may open at most GOBJ_MAXLISTS
// lists: a list that names itself several times would otherwise open lists without end long before
// the depth limit. A walk starts when no list of its kind is open.
struct ListBudget {
    uint32_t left = 0;
    int open = 0;
};
struct OpenList {
    ListBudget& budget;
    bool allowed;
    explicit OpenList(ListBudget& b) : budget(b) {
        // The count goes up even for a list that is refused, because the destructor takes it down
        // in either case. The outermost list refills the budget; nested lists use up what is left.
        if (budget.open++ == 0) budget.left = GOBJ_MAXLISTS;
        allowed = budget.left > 0;
        if (allowed) budget.left--;
    }
    ~OpenList() { budget.open--; }
    // A copy would run the destructor twice for one opened list and make the open count wrong.
    OpenList(const OpenList&) = delete;
    OpenList& operator=(const OpenList&) = delete;
};
// One budget for each kind of walk, so that a walk started inside another kind has its own full
// allowance.
ListBudget buildbudget, acquirebudget, drawbudget;

// The list's commands, from after the 4 header bytes to 0xFF or the end. `at` is the command byte,
// `operands` the byte after it, `next` the following command.
struct Cursor {
    const uint8_t* at;
    const uint8_t* end;
    const uint8_t* operands;
    const uint8_t* next;
    uint8_t command;
    bool step() {
        // A false result leaves `at` on the end byte or on the command that does not fit;
        // GOBJ_owndrawlist measures a list by that position.
        if (!at || at >= end || *at == 0xFF) return false;
        command = *at;
        operands = at + 1;
        next = GOBJ_commandlength(operands, command, end);
        return next != nullptr;
    }
    void advance() { at = next; }
};
Cursor listcursor(const uint8_t* list, const uint8_t* end) {
    Cursor c{};
    // A missing list or one shorter than its 4 header bytes gives a null position, so the first
    // step() returns false and callers need no test of their own.
    c.at = list && end && end - list >= 4 ? list + 4 : nullptr;
    c.end = end;
    return c;
}

const uint8_t* imageend(uint16_t id, const uint8_t** list) {
    PixSetImage image;
    // Both the list and the returned end are null when the image is not found, which the list
    // walks treat as an empty list.
    if (id == GOBJ_NOIMAGE || !PIX_findimage(id, &image)) {
        *list = nullptr;
        return nullptr;
    }
    *list = image.list;
    return image.end;
}

GObjItem* newitem() {
    FixedPool* pool = PIX_itempool();
    GObjItem* item = pool ? static_cast<GObjItem*>(MEM_poolget(pool)) : nullptr;
    // The zeroing matters: appendchild relies on a null `next`, and additem and GOBJ_makebinding
    // on a null binding.
    if (item) std::memset(item, 0, sizeof *item);
    return item;
}

void appendchild(GObjItem* parent, GObjItem* child) {
    // Children go at the tail because drawlist pairs them with the sub-image commands in list
    // order; adding at the head would break that pairing.
    GObjItem** link = &parent->firstchild;
    while (*link) link = &(*link)->next;
    *link = child;
    child->parent = parent;
    parent->childcount++;
}

// The parent must not be null. The layer is copied from it now, so the parent's layer has to be
// set before its children are added.
GObjItem* additem(GObjItem* parent, uint16_t image, uint8_t childid, int16_t x, int16_t y, uint8_t state) {
    GObjItem* item = newitem();
    if (!item) return nullptr;
    item->image = image;
    GOBJ_pointatimage(item);
    item->childid = childid;
    item->x = x, item->y = y;
    item->state = state;
    item->flags = GOBJF_VISIBLE;
    item->layer = parent->layer;
    appendchild(parent, item);
    // The binding comes from the image's hot items, so the image number must already be in place.
    GOBJ_makebinding(item);
    return item;
}

void freebinding(GObjItem* item) {
    if (item->binding && PIX_bindingpool()) MEM_poolput(PIX_bindingpool(), item->binding);
    item->binding = nullptr;
}

void freeownlist(GObjItem* item) {
    // Image data belongs to the image sets and is not freed here; the flag tells a private copy
    // from it. The list pointer is left unchanged, so the caller must repoint or discard the item
    // next.
    if (item->flags & GOBJF_OWNLIST) MEM_free(0, const_cast<uint8_t*>(item->list));
    item->flags &= uint8_t(~GOBJF_OWNLIST);
}

// Frees every child of the item (recursively) back to the pool.
void freeitems(GObjItem* item) {
    GObjItem* child = item->firstchild;
    while (child) {
        // The next link is read before the child goes back to the pool, as its memory may not be
        // read after that.
        GObjItem* next = child->next;
        freeitems(child);
        freebinding(child);
        freeownlist(child);
        MEM_poolput(PIX_itempool(), child);
        child = next;
    }
    item->firstchild = nullptr;
    // The state child is one of the children just freed. Clearing the pointer also lets GOBJ_build
    // choose a new state child for this item.
    item->statechild = nullptr;
    item->childcount = 0;
}

void maxcounts(GObjCounts* into, const GObjCounts& other) {
    // Treats the counts as seven consecutive 32-bit fields starting at `total`. A field added to
    // the record needs the 7 changed here and in GOBJ_build.
    uint32_t* a = &into->total;
    const uint32_t* b = &other.total;
    for (int i = 0; i < 7; i++) a[i] = a[i] > b[i] ? a[i] : b[i];
}

void countcommand(GObjCounts* counts, uint8_t command) {
    // The total takes every command, including sub-images and state lists, which belong to no
    // other count.
    counts->total++;
    if (istext(command)) {
        counts->texts++;
        return;
    }
    const uint8_t op = opcode(command);
    if (op == 0 || op == 5 || op == 16 || op == 21)
        counts->boxes++;
    else if ((op >= 1 && op <= 4) || (op >= 17 && op <= 20))
        counts->fades++;
    else if (op == 14 || op == 15) {
        counts->pictures++;
        // An alpha picture is counted twice, once among the pictures and once here.
        if (command & 0x40) counts->alphapictures++;
    } else if (isprimitive(op))
        counts->primitives++;
}

// Entries are numbered from 1, so one extra element is allocated and index 0 stays unused: 3 texts
// need 4 flags and 4 pointers. Either result may be null, and callers then set their slot count to
// 0.
void allocslots(uint32_t count, uint8_t** flags, ObjRecord*** objects) {
    *flags = static_cast<uint8_t*>(MEM_alloc(0, count + 1));
    *objects = static_cast<ObjRecord**>(MEM_alloc(0, (count + 1) * uint32_t(sizeof(ObjRecord*))));
    if (*flags) std::memset(*flags, 0, count + 1);
    if (*objects) std::memset(*objects, 0, (count + 1) * sizeof(ObjRecord*));
}

void freeslots(uint8_t** flags, ObjRecord*** objects, uint32_t* count) {
    // Frees the arrays alone; the text objects they point to belong to the root's object list.
    MEM_free(0, *flags);
    MEM_free(0, *objects);
    *flags = nullptr;
    *objects = nullptr;
    *count = 0;
}


// The drawing of one root (static: one list is drawn at a time).
struct DrawState {
    // Carries the root and depth to picturefor, which receives no pointer to them through its own
    // arguments.
    GObj* root;
    ObjRecord* record;
    uint32_t depth;  // GOBJ_depth of the item being drawn
};
DrawState drawing;

ObjRecord* picturefor(void*, uint32_t index) {
    // Low indexes name pictures of the shared library; the rest count from 0 in the root's own
    // table.
    if (index < uint32_t(PIX_LIBRARYPICTURES)) {
        ImageTable* table = PIX_imagetable();
        return table ? table->images[index] : nullptr;
    }
    const PictureTable* pictures = drawing.root ? drawing.root->pictures : nullptr;
    if (!pictures || !pictures->images) return nullptr;
    uint32_t n = index - PIX_LIBRARYPICTURES;
    // Lets repeated items with the same image show different pictures: index PIX_LIBRARYPICTURES +
    // 2 at depth 3 gives entry 5.
    if (drawing.root->item.flags & GOBJF_DEPTHINDEX) n += drawing.depth;
    return n < pictures->count ? pictures->images[n] : nullptr;
}

using Primitive = ListPrimitive;
// Indexed by the five-bit opcode, so it must keep 32 entries in this order. Primitives from 16 up
// use the same functions as lower ones but carry 16 bytes of geometry instead of 8; listquadbox is
// at 10 and 29, listhalfquadbox at 11 and 26. A null entry draws nothing.
const Primitive primitives[32] = {
    listbox,     listfadev,       listfadeh,   listfadehrev, listfadevrev, listhalfbox, listgradv, listgradh,
    listgradh,   listquadboxa,    listquadbox, listhalfquadbox, nullptr,  nullptr,     listtext,  listtext,
    listbox,     listfadev,       listfadeh,   listfadehrev, listfadevrev, listhalfbox, listgradv, listgradh,
    listgradh,   listquadboxa,    listhalfquadbox, nullptr,  nullptr,      listquadbox, nullptr,   nullptr,
};

// Places a text object: its top at y - height, aligned by its width, scaled on a virtual screen.
void placetext(ObjRecord* text, uint32_t alignment, int32_t x, int32_t y, uint16_t colour) {
    ImageObj* image = imagedata(text);
    if (!image) return;
    const int32_t width = image->width, height = image->height;
    // Alignment 1 centres on x and 2 ends at x; other values start there. With x 200 and width 80
    // the text begins at 160, 120 or 200.
    const int32_t offset = alignment == 1 ? -width / 2 : alignment == 2 ? -width : 0;
    int32_t px = x + offset, py = y - height;
    if (isvirtualscreen()) {
        const int32_t sx = virtualscalex(), sy = virtualscaley();
        // With text scale 0 the glyphs keep their size, so the anchor alone is scaled and the
        // alignment applied afterwards. Otherwise the whole box is scaled. At scale 2.0, a centred
        // text 40 wide at x 100 starts at 200 - 20 = 180 in the first case and at (100 - 20) * 2 =
        // 160 in the second.
        if (gettextscale() == 0) {
            // The scales are 16.16 fixed point; the 64-bit product keeps a large coordinate from
            // overflowing before the shift.
            px = int32_t(int64_t(x) * sx >> 16) + offset;
            py = int32_t(int64_t(y) * sy >> 16) - height;
        } else {
            px = int32_t(int64_t(x + offset) * sx >> 16);
            py = int32_t(int64_t(y - height) * sy >> 16);
            image->xscale = uint32_t(sx);
            image->yscale = uint32_t(sy);
        }
    }
    settextcolour(text, colour);
    setobjectxy(text, px, py);
    showobject(text);
}

ObjRecord* maketext(GObj* root, const char* text, uint16_t font) {
    if (!root->objects) return nullptr;
    ImageDecl decl{};
    decl.flags = IMAGEF_TEXT;
    decl.text = text;
    decl.fontslot = font;
    decl.layer = root->item.layer;
    // The new object belongs to the root's list, so freeing that list also disposes of the text.
    return OBJ_create(root->objects, OBJTYPE_IMAGE, &decl);
}

// A text command at the cursor (after the command byte), drawn at origin offset (ox, oy).
void drawtext(GObj* root, uint8_t command, const uint8_t* cursor, int32_t ox, int32_t oy, uint32_t depth) {
    uint16_t colour = 0;
    // Bit 4 says that a colour byte precedes the position; without it the colour is 0.
    if (command & 0x10) colour = *cursor++;
    // The result is a position on the screen: the word in the list, the offsets of the items above
    // it and the record's own position.
    const int32_t x = GOBJ_readword(cursor) + ox + (root->record ? root->record->pos[0] : 0);
    const int32_t y = GOBJ_readword(cursor + 2) + oy + (root->record ? root->record->pos[1] : 0);
    cursor += 4;
    // Bits 5 and 6 give the alignment, bits 2 and 3 the source of the text and bits 0 and 1 the
    // font. For 0xB9 that is alignment 1, a colour byte, source 8 (the root's own list) and font
    // 1.
    const uint32_t alignment = (command >> 5) & 3;
    const uint16_t font = fonts[command & 3];
    const uint8_t kind = command & 0x0C;
    if (kind == 12) return;
    if (kind == 0) {
        // An inline text has no slot to remember its object. This flag, set after the first full
        // draw, keeps later draws from adding another copy each time.
        if (root->item.flags & GOBJF_TEXTSMADE) return;
        char text[256];
        // A length byte is at most 255, so the text and its terminator fit the 256-byte buffer.
        const uint8_t length = *cursor;
        std::memcpy(text, cursor + 1, length);
        text[length] = 0;
        if (ObjRecord* object = maketext(root, text, font)) placetext(object, alignment, x, y, colour);
        return;
    }
    const bool own = kind == 8;
    const TextList* list = own ? root->owntexts : PIX_texttable();
    uint8_t* flags = own ? root->ownflags : root->sharedflags;
    ObjRecord** objects = own ? root->ownobjects : root->sharedobjects;
    const uint32_t slots = own ? root->ownslots : root->sharedslots;
    if (!list || !flags || !objects || list->count == 0) return;
    // The operand counts from 0 and entries from 1. The depth makes repeated items show successive
    // entries: operand 4 at depth 2 gives entry 7.
    uint32_t n = *cursor + depth + 1;
    if (n > list->count) {
        // Past the end, the root's own list falls back to its first entry, while a shared text is
        // skipped.
        if (!own) return;
        n = 1;
    }
    // The slot arrays are sized separately from the list being read, so the entry is checked
    // against them too.
    if (n > slots) return;
    uint8_t& slot = flags[n];
    if (slot & SLOT_COLOUR) {
        const uint8_t override = slot & 0x0F;
        // For an own slot 15 keeps the list's colour; for a shared slot 15 is a colour like the
        // others.
        if (!own || override != 15) colour = override;
    }
    // A slot's text is created at the first draw that reaches it. After that it stays where it is
    // unless PLACE is set, and GOBJ_draw moves it along with the object. If creation fails the
    // slot stays unmade, so the next draw tries again.
    if (!(slot & SLOT_MADE)) {
        ObjRecord* object = maketext(root, list->strings[n - 1] ? list->strings[n - 1] : "", font);
        if (!object) return;
        objects[n] = object;
        slot |= SLOT_MADE;
        placetext(object, alignment, x, y, colour);
    } else if (slot & SLOT_PLACE) {
        placetext(objects[n], alignment, x, y, colour);
        slot &= uint8_t(~SLOT_PLACE);
    }
}

// Draws one list: `children` is the item whose child items the list's sub-images stand for (null when
// the list is drawn in place of a sub-image without an item).
void drawlist(GObjItem* children, const uint8_t* list, const uint8_t* end, int32_t dx, int32_t dy, uint32_t depth,
              int nesting) {
    // Opened before the depth test so that the refused levels are also counted and closed.
    const OpenList opened(drawbudget);
    if (nesting >= GOBJ_MAXDEPTH || !opened.allowed) return;
    GObj* root = drawing.root;
    // Made at the first primitive, so a list of just texts and sub-images starts no list drawing
    // of its own.
    ListContext* context = nullptr;
    // Moves forward in step with the sub-image commands, relying on GOBJ_build having appended the
    // children in the same order.
    GObjItem* nextchild = children ? children->firstchild : nullptr;
    const int32_t ox = dx + root->centrex, oy = dy + root->centrey;
    for (Cursor c = listcursor(list, end); c.step(); c.advance()) {
        if (istext(c.command)) {
            drawtext(root, c.command, c.operands, ox, oy, depth);
            continue;
        }
        const uint8_t op = opcode(c.command);
        if (op == OP_SUBIMAGE) {
            GObjImageRef ref;
            GOBJ_readimageref(c.operands, c.command, &ref);
            uint32_t saved[4];
            // Colours set inside the sub-image must not reach the commands that follow it in this
            // list, so they are put back afterwards.
            std::memcpy(saved, listcolours, sizeof saved);
            // If the child was not created, the ids differ here; the image is then drawn straight
            // from its reference and the waiting child is kept for its own command.
            if (ref.childid != 255 && nextchild && nextchild->childid == ref.childid) {
                GObjItem* child = nextchild;
                // The step is taken before the visibility test, since a hidden child must still
                // use up its command or the later ones would not match.
                nextchild = nextchild->next;
                if (child->flags & GOBJF_VISIBLE)
                    drawlist(child, child->list, child->listend, dx + child->x, dy + child->y, depth + child->childid,
                             nesting + 1);
            } else if (ref.reference != GOBJ_NOIMAGE) {
                const uint8_t* sub;
                const uint8_t* subend = imageend(GOBJ_referenceid(ref.reference), &sub);
                // No item stands for this image, so its sub-images find no children either and the
                // depth stays as it is.
                drawlist(nullptr, sub, subend, dx + ref.x, dy + ref.y, depth, nesting + 1);
            }
            std::memcpy(listcolours, saved, sizeof saved);
            continue;
        }
        if (op == OP_STATELIST) {
            GObjItem* state = children ? children->statechild : nullptr;
            if (state) {
                // The state child sits among the ordinary children; without this step it would
                // block the matching of the sub-images after it.
                if (nextchild == state) nextchild = nextchild->next;
                if (state->flags & GOBJF_VISIBLE)
                    drawlist(state, state->list, state->listend, dx + state->x, dy + state->y, depth + state->childid,
                             nesting + 1);
            }
            continue;
        }
        Primitive draw = primitives[op];
        if (!draw) continue;
        if (!context) {
            context = beginlistdraw(drawing.record, currentview ? currentview->table : nullptr, root->item.layer);
            context->picture = picturefor;
            context->addposition = (root->item.flags & GOBJF_PICTUREPOS) != 0;
        }
        setlisttable(root->rotation);
        const uint32_t saveddepth = drawing.depth;
        // picturefor reads the depth from here. `depth` is that of the list being drawn, which may
        // be a child's, not that of the item the drawing started with.
        drawing.depth = depth;
        // The origin goes in as two 16-bit halves, x low and y high, with negative values in two's
        // complement: (-2, 3) becomes 0x0003FFFE.
        draw(c.command, c.operands, uint32_t(uint16_t(ox)) | uint32_t(uint16_t(oy)) << 16, context);
        drawing.depth = saveddepth;
    }
}

void applyclip() {
    if (clip.width <= 0 || clip.height <= 0) return;
    float sx = isvirtualscreen() ? float(virtualscalex()) / 65536.0f : 1.0f;
    float sy = isvirtualscreen() ? float(virtualscaley()) / 65536.0f : 1.0f;
    // Takes corners, not a size: x 10 and width 100 at scale 2.0 give 20 to 220.
    setcliprect(float(clip.x) * sx, float(clip.y) * sy, float(clip.x + clip.width) * sx,
                float(clip.y + clip.height) * sy);
}

void restoreclip() {
    // The same test as in applyclip, so the rectangle is left alone when it was not changed.
    if (clip.width <= 0 || clip.height <= 0) return;
    setcliprect(0.0f, 0.0f, float(screenwidth()), float(screenheight()));
}

// The layer callback: the list, then the text objects.
void drawcallback(ObjRecord* object) {
    GObj* root = GOBJ_data(object);
    if (!root) return;
    applyclip();
    // This must come before the texts are drawn, because it is the walk that creates them.
    GOBJ_drawcommands(&root->item, 0, 0, 0);
    restoreclip();
    drawobjecttexts(root->objects);
    // Set after the walk, as drawtext makes inline texts while it is clear.
    root->item.flags |= GOBJF_TEXTSMADE;
    // Remembers the position the texts were placed for; GOBJ_draw moves them by the difference
    // from it.
    root->item.x = int16_t(object->pos[0]);
    root->item.y = int16_t(object->pos[1]);
}

bool hastexts(const uint8_t* list, const uint8_t* end) {
    // Looks at this list alone and does not follow its sub-images.
    for (Cursor c = listcursor(list, end); c.step(); c.advance())
        if (istext(c.command)) return true;
    return false;
}

// A root may be passed as well, because its item is the first member of GObj.
GObjItem* asitem(void* object) { return static_cast<GObjItem*>(object); }

// Walks every primitive of an item's list with its colour operands.
template <typename Fn>
void eachprimitive(GObjItem* item, Fn fn) {
    if (!item) return;
    // Sub-images are not entered. The callback may overwrite operands, as the next position is
    // already known when it runs.
    for (Cursor c = listcursor(item->list, item->listend); c.step(); c.advance())
        if (!istext(c.command) && isprimitive(opcode(c.command))) fn(c);
}

}  // namespace

GObj* GOBJ_data(ObjRecord* object) {
    // Null for a missing object or another type, so the public functions can use it as their
    // check.
    return object && object->type == OBJTYPE_GOBJ ? static_cast<GObj*>(object->data) : nullptr;
}

void GOBJ_pointatimage(GObjItem* item) { item->listend = imageend(item->image, &item->list); }

void GOBJ_create(ObjRecord* object, const void* declaration) {
    GObj* root = static_cast<GObj*>(object->data);
    const GObjDecl* decl = static_cast<const GObjDecl*>(declaration);
    std::memset(root, 0, sizeof *root);
    root->record = object;
    root->item.image = decl ? decl->image : GOBJ_NOIMAGE;
    root->item.childid = 255;
    root->item.state = 255;
    root->owntexts = decl ? decl->owntexts : nullptr;
    root->pictures = decl ? decl->pictures : nullptr;
    GOBJ_pointatimage(&root->item);
    const int32_t index = PIX_register(object);
    // UINT32_MAX marks a root that was not registered, and GOBJ_destroy then skips the
    // unregistering.
    root->regindex = index < 0 ? UINT32_MAX : uint32_t(index);
    object->flags = OBJF_ACTIVE;
    root->objects = OBJ_newlist(0, 0, nullptr);
    // Set before the build, because each child copies the layer when it is made.
    root->item.layer = decl ? decl->layer : 0;
    root->item.flags = GOBJF_VISIBLE;
    // Pictures are acquired before the build, since the build itself works on library images
    // through GOBJ_setimagegrey.
    GOBJ_acquireimages(root->item.list, root->item.listend, true, 0);
    GObjCounts counts{};
    GOBJ_build(&root->item, root->item.list, root->item.listend, &counts, 0);
    GOBJ_makebinding(&root->item);
    if (const TextList* shared = PIX_texttable()) {
        allocslots(shared->count, &root->sharedflags, &root->sharedobjects);
        // If either array is missing the count becomes 0, which keeps slot access within what was
        // allocated.
        root->sharedslots = root->sharedflags && root->sharedobjects ? shared->count : 0;
    }
    if (root->owntexts) {
        allocslots(root->owntexts->count, &root->ownflags, &root->ownobjects);
        root->ownslots = root->ownflags && root->ownobjects ? root->owntexts->count : 0;
    }
    root->item.x = root->item.y = 0;
    // Centres a 640 by 480 layout when the screen is not virtual: a width of 800 gives 80 and a
    // height of 600 gives 60. On a virtual screen the scaling does this work, so the offset is 0.
    root->centrex = isvirtualscreen() ? 0 : int16_t((virtualwidth() - 640) / 2);
    root->centrey = isvirtualscreen() ? 0 : int16_t((virtualheight() - 480) / 2);
}

void GOBJ_destroy(ObjRecord* object) {
    GObj* root = GOBJ_data(object);
    if (!root) return;
    // The order from here on matters: the registry and the pointer manager let go of the object
    // before its memory is released.
    if (root->regindex != UINT32_MAX) PIX_unregister(object, root->regindex);
    if (root->objects) OBJ_freelist(root->objects);
    root->objects = nullptr;
    MOUSE_removehotarea(&root->item);
    MOUSE_removeobject(&root->item);
    MOUSE_forgetobject(&root->item);
    freebinding(&root->item);
    // Releases what creation acquired by walking the same list, so it has to run before
    // freeownlist can free that list.
    GOBJ_acquireimages(root->item.list, root->item.listend, false, 0);
    freeitems(&root->item);
    freeownlist(&root->item);
    freeslots(&root->sharedflags, &root->sharedobjects, &root->sharedslots);
    freeslots(&root->ownflags, &root->ownobjects, &root->ownslots);
}

int32_t GOBJ_draw(ObjRecord* object, void* table) {
    GObj* root = GOBJ_data(object);
    if (!root) return 0;
    // The drawing happens later, when the table is run. With a null table nothing is queued, but
    // the texts below still follow the object.
    if (table) adddraw(static_cast<OrderTable*>(table), drawcallback, object, uint32_t(root->item.layer) + 2);
    const int32_t mx = object->pos[0] - root->item.x, my = object->pos[1] - root->item.y;
    // Made texts are not placed again at each draw, so they are shifted by how far the record has
    // moved. Before TEXTSMADE is set there is no remembered position to measure from.
    if ((root->item.flags & GOBJF_TEXTSMADE) && (mx || my) && root->objects) {
        // Texts stand in screen coordinates, so the movement needs the same scaling: 10 units at
        // scale 1.5 move a text by 15.
        const int32_t sx = isvirtualscreen() ? int32_t(int64_t(mx) * virtualscalex() >> 16) : mx;
        const int32_t sy = isvirtualscreen() ? int32_t(int64_t(my) * virtualscaley() >> 16) : my;
        for (ObjRecord* text = root->objects->first; text; text = text->next)
            if (ImageObj* image = imagedata(text)) setobjectxy(text, image->x + sx, image->y + sy);
        // Without the new reference position the next call would apply the same movement again.
        root->item.x = int16_t(object->pos[0]);
        root->item.y = int16_t(object->pos[1]);
    }
    return 0;
}

void GOBJ_drawcommands(GObjItem* object, int32_t dx, int32_t dy, int depth) {
    if (!object || !(object->flags & GOBJF_VISIBLE)) return;
    GObj* root = GOBJ_root(object);
    // Saved and restored so that one item can be drawn while another is being drawn.
    const DrawState saved = drawing;
    drawing = DrawState{root, root->record, GOBJ_depth(object)};
    // The item's own x and y are not added; the caller includes them in dx and dy if they are
    // wanted.
    drawlist(object, object->list, object->listend, dx, dy, drawing.depth, depth);
    drawing = saved;
}

// Stays in force for each root drawn after it until it is set again, and is read when the callback
// runs, not when the object is queued.
void GOBJ_setclip(int32_t x, int32_t y, int32_t width, int32_t height) { clip = Clip{x, y, width, height}; }

// Tree.

GObjItem* GOBJ_findchild(GObjItem* object, uint32_t id) {
    // Searches direct children only; with duplicate ids the first in list order wins.
    for (GObjItem* child = object ? object->firstchild : nullptr; child; child = child->next)
        if (child->childid == id) return child;
    return nullptr;
}

GObjItem* GOBJ_nthchild(GObjItem* object, int32_t n) {
    if (!object) return nullptr;
    // Index -1 stands for the object itself; other negative numbers and those past the last child
    // give null.
    if (n == -1) return object;
    if (n < 0 || uint32_t(n) >= object->childcount) return nullptr;
    GObjItem* child = object->firstchild;
    while (child && n-- > 0) child = child->next;
    return child;
}

GObj* GOBJ_root(GObjItem* object) {
    if (!object) return nullptr;
    while (object->parent) object = object->parent;
    // Valid because the topmost item is the first member of its GObj, so the tree must end in a
    // root.
    return reinterpret_cast<GObj*>(object);
}

bool GOBJ_isshown(const GObjItem* object) {
    // An item is shown only if every ancestor is visible too. Null counts as shown.
    for (; object; object = object->parent)
        if (!(object->flags & GOBJF_VISIBLE)) return false;
    return true;
}

uint32_t GOBJ_depth(const GObjItem* object) {
    uint32_t depth = 0;
    // Adds the child ids up the tree and leaves out the root's 255: child 3 inside child 2 has
    // depth 5. Texts and pictures use this sum to choose their entry.
    for (; object && object->parent; object = object->parent) depth += object->childid;
    return depth;
}

bool GOBJ_notgreyed(const GObjItem* object) {
    for (; object; object = object->parent)
        if (object->flags & 0x80) return false;
    return true;
}

static int32_t walkdepth(GObjItem* object, GObjWalkFn fn, void* user, int depth) {
    if (!object) return 1;
    if (depth < GOBJ_MAXDEPTH) {
        GObjItem* children[256];
        uint32_t n = 0;
        // The pointers are gathered first so that the children can be visited from last to first
        // along a one-way list; at most 256 are taken.
        for (GObjItem* child = object->firstchild; child && n < 256; child = child->next) children[n++] = child;
        while (n-- > 0) {
            const int32_t result = walkdepth(children[n], fn, user, depth + 1);
            // A result of 1 means go on; another value ends the whole walk and is returned to the
            // caller.
            if (result != 1) return result;
        }
    }
    // The object comes after its children. At the depth limit it is still visited, but its
    // children are not.
    return fn(object, user);
}

int32_t GOBJ_walk(GObjItem* object, GObjWalkFn fn, void* user) { return walkdepth(object, fn, user, 0); }

void GOBJ_setvisible(GObjItem* object, uint32_t id, bool on) {
    // Changes the child's own flag alone; GOBJ_isshown and the drawing take the ancestors into
    // account.
    if (GObjItem* child = GOBJ_findchild(object, id)) {
        if (on)
            child->flags |= GOBJF_VISIBLE;
        else
            child->flags &= uint8_t(~GOBJF_VISIBLE);
    }
}

GObjItem* GOBJ_setchildstate(GObjItem* object, uint32_t id, uint32_t n, bool destroy) {
    return GOBJ_selectstate(GOBJ_findchild(object, id), n, destroy);
}

void GOBJ_setflags(GObjItem* object, uint8_t bits) {
    if (object) object->flags |= bits;
}

GObjItem* GOBJ_selectstate(GObjItem* object, uint32_t n, bool destroy) {
    if (!object || !object->statechild || !object->list) return nullptr;
    // Computed from an offset, so it holds both for image data and for a private copy of the list.
    const uint8_t* count = object->list + object->stateoffset;
    if (count >= object->listend) return nullptr;
    // Both the count and the bytes must cover entry n: for n = 2 the count byte and three
    // references, 7 bytes, have to lie before the end.
    if (n >= *count || count + 1 + 2 * (n + 1) > object->listend) return nullptr;
    const uint16_t reference = readu16(count + 1 + 2 * n);
    if (reference == GOBJ_NOIMAGE) return nullptr;
    const uint16_t id = GOBJ_referenceid(reference);
    GObjItem* state = object->statechild;
    // Null therefore also means that the state is already selected; a pointer is returned only
    // when something changed.
    if (state->image == id) return nullptr;
    // The pointer manager drops the item before its children, list and binding are released, since
    // it may still refer to them.
    MOUSE_removehotarea(state);
    MOUSE_forgetobject(state);
    freeitems(state);
    freeownlist(state);
    // GOBJ_makebinding keeps an existing binding, so without this the new image would answer with
    // the old hot item.
    freebinding(state);
    // The state item is reused in place, keeping its id, offset, layer and position among the
    // children.
    state->image = id;
    GOBJ_pointatimage(state);
    GObjCounts counts{};
    GOBJ_build(state, state->list, state->listend, &counts, 1);
    GOBJ_makebinding(state);
    // Texts already made would stay on the screen or keep their old places, so they are all
    // destroyed and the next draw makes them anew.
    if (destroy && hastexts(state->list, state->listend)) GOBJ_destroychildren(&GOBJ_root(object)->item);
    return state;
}

GObjItem* GOBJ_setstate(GObjItem* object, uint32_t n) { return GOBJ_selectstate(object, n, true); }

uint32_t GOBJ_extent(const GObjItem* object) {
    if (!object) return 0;
    int32_t x = 0, y = 0;
    const GObjItem* top = object;
    // For the root, x and y are the record's position at its last draw, so the result follows a
    // move only once that has been updated.
    for (; object; object = object->parent) {
        x += object->x, y += object->y;
        top = object;
    }
    const GObj* root = reinterpret_cast<const GObj*>(top);
    x += root->centrex, y += root->centrey;
    // y goes in the high half and x in the low half, the form GOBJ_setabsolute takes.
    return uint32_t(uint16_t(y)) << 16 | uint16_t(x);
}

void GOBJ_setabsolute(GObjItem* object, uint32_t packed) {
    if (!object) return;
    const int16_t x = int16_t(packed & 0xFFFF), y = int16_t(packed >> 16);
    if (!object->parent) {
        object->x = x, object->y = y;
        return;
    }
    // A child stores an offset, so the parent's position is taken off: (130, 40) under a parent at
    // (100, 50) is stored as (30, -10).
    const uint32_t parent = GOBJ_extent(object->parent);
    object->x = int16_t(x - int16_t(parent & 0xFFFF));
    object->y = int16_t(y - int16_t(parent >> 16));
}

void GOBJ_setposition(GObjItem* object, int32_t x, int32_t y) {
    // Any item of the tree will do; the origin of the whole root is changed, not the offset of
    // that item.
    if (GObj* root = GOBJ_root(object)) root->centrex = int16_t(x), root->centrey = int16_t(y);
}

uint16_t GOBJ_textfont(uint16_t image) {
    const uint8_t* list = nullptr;
    const uint8_t* end = imageend(image, &list);
    for (Cursor c = listcursor(list, end); c.step(); c.advance())
        if (istext(c.command)) return fonts[c.command & 3];
    return fonts[0];
}

void GOBJ_setfonts(uint16_t f0, uint16_t f1, uint16_t f2, uint16_t f3) {
    // Read when a text object is created, so texts that already exist keep the font they were made
    // with.
    fonts[0] = f0, fonts[1] = f1, fonts[2] = f2, fonts[3] = f3;
}

// Lists.

const uint8_t* GOBJ_commandlength(const uint8_t* cursor, uint8_t command, const uint8_t* end) {
    // The result is the following command, or null when the operands run past the end, which stops
    // the walk before incomplete data is read.
    auto fits = [&](const uint8_t* p, size_t n) { return p <= end && size_t(end - p) >= n; };
    if (istext(command)) {
        // An optional colour byte and two position words. Kinds 4 and 8 add an index byte; kind 0
        // adds a length byte and its characters, so an inline text of 2 characters with a colour
        // takes 1 + 4 + 1 + 2 = 8 bytes.
        size_t n = (command & 0x10 ? 1 : 0) + 4;
        const uint8_t kind = command & 0x0C;
        if (kind == 4 || kind == 8) n += 1;
        if (kind == 0) {
            // The length byte itself must be inside the list before it is read.
            if (!fits(cursor, n + 1)) return nullptr;
            n += 1 + cursor[n];
        }
        return fits(cursor, n) ? cursor + n : nullptr;
    }
    const uint8_t op = opcode(command);
    size_t n = 0;
    switch (op) {
        // One or two bytes of reference, the child id, two words of offset and an optional state
        // byte.
        case OP_SUBIMAGE: n = (command & 0x20 ? 2 : 1) + 5 + (command & 0x40 ? 1 : 0); break;
        case OP_STATELIST:
            if (!fits(cursor, 6)) return nullptr;
            // The sixth byte counts the references that follow, two bytes each: 3 states take 12
            // bytes.
            n = 6 + 2 * size_t(cursor[5]);
            break;
        case 14: case 15: n = 5 + (command & 0x40 ? 1 : 0) + (command & 0x20 ? 4 : 0); break;
        case 27: case 28: case 30: case 31: n = 0; break;
        default: {
            const int colours = colourcount(op);
            // Three bytes for each colour, less those left out: bit 6 drops the first, and bit 5
            // the second where there is one. Opcode 1 with bit 5 has 3 colour bytes and 8 of
            // geometry, 11 in all.
            n = size_t(colours) * 3 - (command & 0x40 ? 3 : 0) - (colours > 1 && (command & 0x20) ? 3 : 0);
            if (op == 9 || op == 25) n += 4;
            n += op & 0x10 ? 16 : 8;
            if (!fits(cursor, n)) return nullptr;
            const uint8_t* p = cursor;
            // Placed after the fit test, so the colour bytes are known to be present; the length
            // itself comes from n and not from p.
            for (int reg = 0; reg < colours; reg++) p = GOBJ_readcolour(p, command, reg);
            break;
        }
    }
    return fits(cursor, n) ? cursor + n : nullptr;
}

void GOBJ_writeword(uint8_t* cursor, int16_t value) {
    cursor[0] = uint8_t(uint16_t(value) & 0xFF);
    cursor[1] = uint8_t(uint16_t(value) >> 8);
}

const uint8_t* GOBJ_readimageref(const uint8_t* cursor, uint8_t command, GObjImageRef* ref) {
    // Bit 5 selects a two-byte reference. No length is checked here, so the command must already
    // have passed the cursor's step().
    if (command & 0x20) {
        ref->reference = readu16(cursor);
        cursor += 2;
    } else
        ref->reference = *cursor++;
    ref->childid = cursor[0];
    ref->x = GOBJ_readword(cursor + 1);
    ref->y = GOBJ_readword(cursor + 3);
    cursor += 5;
    // 255 stands for no state given.
    ref->state = 255;
    if (command & 0x40) ref->state = *cursor++;
    return cursor;
}

uint16_t GOBJ_referenceid(uint16_t reference) {
    // Shifts the low 12 bits into place under the top bit: reference 5 becomes 0x8028.
    // GOBJ_NOIMAGE passes through, so it cannot turn into a real image number.
    return reference == GOBJ_NOIMAGE ? GOBJ_NOIMAGE : uint16_t(0x8000 | (reference & 0xFFF) << 3);
}

const uint8_t* GOBJ_skipto(const uint8_t* position, const uint8_t* end, uint32_t mask) {
    // The position must be a command byte, not the start of a list, because no header is skipped
    // here. Bit n of the mask accepts opcode n, and a match at the position itself counts.
    Cursor c{position, end, nullptr, nullptr, 0};
    for (; c.step(); c.advance())
        if (!istext(c.command) && (mask >> opcode(c.command) & 1)) return c.at;
    return nullptr;
}

const uint8_t* GOBJ_nextcommand(const uint8_t* position, const uint8_t* end, uint32_t mask) {
    Cursor c{position, end, nullptr, nullptr, 0};
    // Steps over the current command first, so repeated calls move on from one match to the next.
    return c.step() ? GOBJ_skipto(c.next, end, mask) : nullptr;
}

bool GOBJ_hasowndrawlist(void* object) { return object && (asitem(object)->flags & GOBJF_OWNLIST); }

void GOBJ_owndrawlist(void* object) {
    GObjItem* item = asitem(object);
    // Gives the item its own copy, so that later changes of colour or geometry do not reach other
    // items with the same image. A second call keeps the first copy and its changes.
    if (!item || !item->list || (item->flags & GOBJF_OWNLIST)) return;
    // The measured length: the header, every whole command and the end byte when there is one.
    Cursor c = listcursor(item->list, item->listend);
    if (!c.at) return;
    while (c.step()) c.advance();
    // Stops at the last whole command; trailing bytes that form no complete command are left out
    // of the copy.
    const uint8_t* stop = c.at;
    if (stop < item->listend && *stop == 0xFF) stop++;
    const uint32_t length = uint32_t(stop - item->list);
    uint8_t* copy = static_cast<uint8_t*>(MEM_alloc(0, length));
    if (!copy) return;
    std::memcpy(copy, item->list, length);
    // The item's state offset stays right, because the copy has the same layout from its first
    // byte.
    item->list = copy;
    item->listend = copy + length;
    item->flags |= GOBJF_OWNLIST;
}

void GOBJ_setcolour(void* object, uint32_t colour) {
    eachprimitive(asitem(object), [&](const Cursor& c) {
        const uint8_t op = opcode(c.command);
        // The other primitives keep their colours, in particular the four-colour ones apart from
        // opcode 9.
        if (!(op <= 9 || (op >= 16 && op <= 24))) return;
        const int colours = colourcount(op);
        const int recoloured = op == 9 ? 4 : colours > 2 ? 2 : colours;
        // Writes into the list in place. Without a private list this is the image data, and every
        // item using that image changes.
        uint8_t* p = const_cast<uint8_t*>(c.operands);
        for (int reg = 0; reg < recoloured; reg++) {
            // A colour left out by its option bit has no bytes in the list, so the pointer must
            // not move for it.
            if ((reg == 0 && (c.command & 0x40)) || (reg == 1 && (c.command & 0x20))) continue;
            const int sum = p[0] + p[1] + p[2];
            // Pure black and pure white (3 * 255 = 765) are kept; other colours are replaced, red
            // from bits 16 to 23, then green, then blue.
            if (sum != 0 && sum != 765) {
                p[0] = uint8_t(colour >> 16), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour);
            }
            p += 3;
        }
    });
}

void GOBJ_shiftcommands(void* object, int32_t amount, uint32_t flags) {
    // Bit 2 must be set for anything to happen; bit 0 then chooses the edge that moves.
    if (!(flags & 4)) return;
    eachprimitive(asitem(object), [&](const Cursor& c) {
        const uint8_t op = opcode(c.command);
        if (op > 9) return;
        // The geometry is the last 8 bytes: left, top, right, bottom.
        uint8_t* geometry = const_cast<uint8_t*>(c.next) - 8;
        int32_t value;
        // Sets one edge at a fixed distance from the other: with left 20 and amount 50 the right
        // edge becomes 70, whatever it was. With bit 0 the left edge is derived from the right.
        // Negative results become 0.
        if (flags & 1) {
            value = GOBJ_readword(geometry + 4) - amount;
            GOBJ_writeword(geometry, int16_t(value < 0 ? 0 : value));
        } else {
            value = GOBJ_readword(geometry) + amount;
            GOBJ_writeword(geometry + 4, int16_t(value < 0 ? 0 : value));
        }
    });
}

void GOBJ_setimagegrey(void*, uint32_t picture, bool grey) {
    ImageTable* table = PIX_imagetable();
    if (!table || picture >= uint32_t(PIX_LIBRARYPICTURES)) return;
    // This is the shared library image, so the change shows in every object that uses the picture.
    ImageObj* image = imagedata(table->images[picture]);
    if (!image || !(image->flags & IMAGEF_FLIC) || !image->anim) return;
    // The play flags are the first byte of the animation record, and this cast depends on that
    // layout.
    uint8_t* playflags = reinterpret_cast<uint8_t*>(image->anim);
    rewindanim(table->images[picture]);
    setobjectsizeoverride(table->images[picture], grey ? 360 : 240, grey ? 360 : 240);
    if (grey)
        *playflags &= uint8_t(~1);
    else
        *playflags |= 1;
}

void GOBJ_build(GObjItem* item, const uint8_t* list, const uint8_t* end, GObjCounts* counts, int depth) {
    const OpenList opened(buildbudget);
    // Beyond the depth limit or the list budget a branch is simply left out, with no items and no
    // counts.
    if (depth >= GOBJ_MAXDEPTH || !opened.allowed) return;
    for (Cursor c = listcursor(list, end); c.step(); c.advance()) {
        countcommand(counts, c.command);
        if (istext(c.command)) continue;
        const uint8_t op = opcode(c.command);
        if (op == OP_SUBIMAGE) {
            GObjImageRef ref;
            GOBJ_readimageref(c.operands, c.command, &ref);
            const uint16_t id = GOBJ_referenceid(ref.reference);
            // With id 255, or under a branch that has no item, no child is made; the walk still
            // goes on below to count commands and prepare pictures.
            GObjItem* child = ref.childid != 255 && item ? additem(item, id, ref.childid, ref.x, ref.y, ref.state) : nullptr;
            const uint8_t* sub;
            const uint8_t* subend = imageend(id, &sub);
            GOBJ_build(child, sub, subend, counts, depth + 1);
        } else if (op == OP_STATELIST && item) {
            // An offset to the count byte instead of a pointer, so it survives GOBJ_owndrawlist.
            // When there is an item, `list` must be its own list for this to hold.
            item->stateoffset = uint32_t(c.operands + 5 - item->list);
            const uint8_t childid = c.operands[0];
            const int16_t x = GOBJ_readword(c.operands + 1), y = GOBJ_readword(c.operands + 3);
            // One state is shown at a time, so the largest of each count is added instead of the
            // sum: states with 3 and 5 boxes add 5.
            GObjCounts most{};
            for (uint32_t i = 0; i < c.operands[5]; i++) {
                const uint16_t reference = readu16(c.operands + 6 + 2 * i);
                if (reference == GOBJ_NOIMAGE) continue;
                const uint16_t id = GOBJ_referenceid(reference);
                const uint8_t* sub;
                const uint8_t* subend = imageend(id, &sub);
                GObjCounts alternative{};
                GObjItem* state = nullptr;
                // The first usable reference becomes the state child. The other states are walked
                // with a null item, so they are counted without creating children.
                if (!item->statechild && (state = additem(item, id, childid, x, y, 255))) item->statechild = state;
                GOBJ_build(state, sub, subend, &alternative, depth + 1);
                maxcounts(&most, alternative);
            }
            uint32_t* into = &counts->total;
            const uint32_t* add = &most.total;
            for (int i = 0; i < 7; i++) into[i] += add[i];
        } else if (op == 14 || op == 15) {
            // Opcode 14 greys the picture and 15 restores it, so the last command naming a picture
            // settles its state.
            GOBJ_setimagegrey(item, c.operands[4], op == 14);
        }
    }
}

void GOBJ_acquireimages(const uint8_t* list, const uint8_t* end, bool acquire, int depth) {
    const OpenList opened(acquirebudget);
    if (depth >= GOBJ_MAXDEPTH || !list || !opened.allowed) return;
    const uint16_t previous = getpicturearchive();
    // The outermost call alone switches the archive and puts it back; nested calls work inside
    // that setting.
    if (depth == 0) setpicturearchive(PIX_libraryarchive());
    for (Cursor c = listcursor(list, end); c.step(); c.advance()) {
        if (istext(c.command)) continue;
        const uint8_t op = opcode(c.command);
        const uint8_t* sub;
        if (op == OP_SUBIMAGE) {
            GObjImageRef ref;
            GOBJ_readimageref(c.operands, c.command, &ref);
            const uint8_t* subend = imageend(GOBJ_referenceid(ref.reference), &sub);
            GOBJ_acquireimages(sub, subend, acquire, depth + 1);
        } else if (op == OP_STATELIST) {
            // Takes the pictures of all states, not just the one selected, so GOBJ_selectstate can
            // switch without acquiring anything.
            for (uint32_t i = 0; i < c.operands[5]; i++) {
                const uint8_t* subend = imageend(GOBJ_referenceid(readu16(c.operands + 6 + 2 * i)), &sub);
                GOBJ_acquireimages(sub, subend, acquire, depth + 1);
            }
        } else if (op == 14 || op == 15) {
            const uint32_t picture = c.operands[4];
            // Acquiring and releasing follow the same path, so each picture command gives one call
            // of each kind and they balance.
            if (acquire)
                PIX_addimage(picture, 5, 0);
            else
                PIX_releaseimage(picture);
        }
    }
    if (depth == 0) setpicturearchive(previous);
}

// Hot items and bindings.

uint16_t GOBJ_hotcount(uint16_t image) {
    PixSetImage found;
    return PIX_findimage(image, &found) ? found.hotcount : 0;
}

const HotItem* GOBJ_hotitems(uint16_t image) {
    PixSetImage found;
    // Points into the image set itself, so the result is not to be freed or written.
    return PIX_findimage(image, &found) && found.hotcount ? reinterpret_cast<const HotItem*>(found.hot) : nullptr;
}

void GOBJ_makebinding(GObjItem* object) {
    // An existing binding is kept, so it must be freed first when the image changes.
    if (!object || object->binding) return;
    const HotItem* hot = GOBJ_hotitems(object->image);
    if (!hot || !PIX_bindingpool()) return;
    EventBinding* binding = static_cast<EventBinding*>(MEM_poolget(PIX_bindingpool()));
    if (!binding) return;
    GOBJ_clearrecord(binding);
    // Starts at the image's first hot item with no callbacks and no flags; GOBJ_bindindex fills in
    // the rest.
    binding->hot = hot;
    object->binding = binding;
}

void GOBJ_clearrecord(EventBinding* binding) {
    if (binding) std::memset(binding, 0, sizeof *binding);
}

void GOBJ_bindindex(GObjItem* object, int32_t index, const EventBinding* binding) {
    if (!object || !object->binding || !binding) return;
    // An object has a single binding, so every positive index is brought down to 0. Negative
    // indexes and images without hot items are refused below.
    if (index > 0) index = 0;
    if (index < 0 || index >= int32_t(GOBJ_hotcount(object->image))) return;
    // The hot item is replaced only when one is given; the callback block is replaced as a whole
    // either way.
    if (binding->hot) object->binding->hot = binding->hot;
    object->binding->block = binding->block;
}

void GOBJ_bind(GObjItem* object, uint16_t hotid, const EventBinding* binding) {
    if (!object) return;
    const uint8_t* hot = reinterpret_cast<const uint8_t*>(GOBJ_hotitems(object->image));
    const uint16_t count = GOBJ_hotcount(object->image);
    // Reads the id at the start of each 10-byte entry; the first match is bound, and an unknown id
    // changes nothing.
    for (uint16_t i = 0; hot && i < count; i++)
        if (readu16(hot + 10 * i) == hotid) return GOBJ_bindindex(object, i, binding);
}

uint32_t GOBJ_hotposition(GObjItem* object, uint32_t key) {
    if (!object || !object->binding || !object->binding->hot) return 0;
    const uint16_t id = readu16(reinterpret_cast<const uint8_t*>(object->binding->hot));
    // The low 16 bits of the key must be the bound id. Ids from 100 up and inactive bindings also
    // give 0.
    if (id != (key & 0xFFFF) || id >= 100 || (object->binding->block.flags & 1)) return 0;
    return GOBJ_extent(object);
}

// Text slots.

const char* GOBJ_textentry(GObj* object, uint32_t n) {
    // A null object selects the shared table instead of failing.
    const TextList* list = object ? object->owntexts : PIX_texttable();
    return list && n >= 1 && n <= list->count ? list->strings[n - 1] : nullptr;
}

static void freeslotof(GObj* root, uint8_t* flags, ObjRecord** objects, uint32_t slots, uint32_t n) {
    if (!root || !flags || !objects || n > slots || !(flags[n] & SLOT_MADE)) return;
    if (objects[n] && root->objects) OBJ_destroy(root->objects, objects[n]);
    objects[n] = nullptr;
    // The colour bits remain, so when the next draw makes the text again it has the same override.
    flags[n] &= uint8_t(~SLOT_MADE);
}

void GOBJ_freeslot(GObj* object, uint32_t n) {
    if (object) freeslotof(object, object->ownflags, object->ownobjects, object->ownslots, n);
}

void GOBJ_freeslot2(GObj* object, uint32_t n) {
    if (object) freeslotof(object, object->sharedflags, object->sharedobjects, object->sharedslots, n);
}

void GOBJ_freeslotinall(uint32_t n) {
    // Used for shared entries, which each registered root displays through a text object of its
    // own.
    for (uint32_t i = 0; i < PIX_objectcount(); i++) GOBJ_freeslot2(GOBJ_data(PIX_object(i)), n);
}

void GOBJ_setslotflags(GObj* object, uint32_t n, uint8_t colour) {
    if (!object || !object->ownflags || n > object->ownslots) return;
    // The upper bits survive: flags 0x80 with colour 3 become 0xA3.
    object->ownflags[n] = uint8_t((object->ownflags[n] & 0xF0) | SLOT_COLOUR | (colour & 0x0F));
    // A text that already exists is recoloured at once, because drawtext does not touch a made
    // slot unless PLACE is set.
    if ((object->ownflags[n] & SLOT_MADE) && object->ownobjects[n]) settextcolour(object->ownobjects[n], colour & 0x0F);
}

uint32_t GOBJ_slotpos(GObj* object, uint32_t n, int32_t* out) {
    // A slot whose text has not been made yet gives 0 and leaves `out` unchanged.
    if (!object || !object->ownobjects || n > object->ownslots || !object->ownobjects[n]) return 0;
    ImageObj* image = imagedata(object->ownobjects[n]);
    if (!image) return 0;
    if (out) out[0] = image->x, out[1] = image->y;
    return uint32_t(uint16_t(image->y)) << 16 | uint16_t(image->x);
}

void GOBJ_destroyall(GObj* object) {
    if (!object) return;
    if (object->objects) {
        while (object->objects->first) OBJ_destroy(object->objects, object->objects->first);
    }
    // With the flag clear and the slots emptied, the next draw creates every text again, inline
    // ones included.
    object->item.flags &= uint8_t(~GOBJF_TEXTSMADE);
    // Colour overrides are lost along with the made bits, while the arrays keep their size.
    if (object->ownflags) std::memset(object->ownflags, 0, object->ownslots + 1);
    if (object->ownobjects) std::memset(object->ownobjects, 0, (object->ownslots + 1) * sizeof(ObjRecord*));
    if (object->sharedflags) std::memset(object->sharedflags, 0, object->sharedslots + 1);
    if (object->sharedobjects) std::memset(object->sharedobjects, 0, (object->sharedslots + 1) * sizeof(ObjRecord*));
}

// Despite taking any item, it clears the texts of the whole root, since they are kept there and
// not by item.
void GOBJ_destroychildren(GObjItem* object) { GOBJ_destroyall(GOBJ_root(object)); }

void GOBJ_setsharedtexts(ObjRecord* object, const TextList* list) {
    GObj* root = GOBJ_data(object);
    if (!root) return;
    // Done while the old slot arrays still exist, because it clears them along with the objects
    // they point to.
    GOBJ_destroyall(root);
    freeslots(&root->sharedflags, &root->sharedobjects, &root->sharedslots);
    // A null list leaves no shared slots, so the draws skip shared texts.
    if (!list) return;
    // The list serves to size the slots and is not stored; drawtext takes the strings from
    // PIX_texttable.
    allocslots(list->count, &root->sharedflags, &root->sharedobjects);
    root->sharedslots = root->sharedflags && root->sharedobjects ? list->count : 0;
}
