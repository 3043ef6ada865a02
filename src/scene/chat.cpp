/*
 * Turns the message ring into image objects in the overlay list and keeps each one until its text
 * has to change. chatcreate must run first, since it records the overlay list the other code draws
 * into. At each draw, chatdrawhook queues chatdraw, which drops the objects marked stale by the
 * rebuild flags and asks CHAT_line for the text of every empty slot. CHAT_top supplies the
 * scrolled position those lines count back from.
 */
#include "scene/chat.h"

#include <cstring>

#include "engine/objects.h"
#include "render/imageobjects.h"
#include "render/ordertable.h"
#include "render/poly.h"

namespace {

constexpr uint32_t CHAT_LAYER = 22;
constexpr int32_t LINEX = 2, BOTTOMY = 464, LINESTEP = 12;

ChatRing ring;
ObjRecord* chatobject;
ObjList* overlay;

// The mask works because CHAT_ENTRIES is a power of two, and it also folds negative differences:
// with write 3 and oldest 250, -247 becomes 9, the number of stored entries.
int32_t wrap(int32_t i) { return i & (CHAT_ENTRIES - 1); }

// The message text of an entry: empty when its offset lies outside the text area.
const char* entrytext(const ChatEntry& entry) {
    if (entry.offset >= CHAT_TEXTBYTES) return "";
    const char* text = ring.text + entry.offset;
    // An unterminated message is cut at the end of the area.
    if (!std::memchr(text, 0, CHAT_TEXTBYTES - entry.offset)) return "";
    return text;
}

void release(ObjRecord*& object) {
    if (object && object->list) OBJ_destroy(object->list, object);
    object = nullptr;
}

}  // namespace

ChatRing* CHAT_ring() { return &ring; }

void chatcreate(ObjRecord* object, const void* argument) {
    if (!object) return;
    OBJ_activate(object);
    chatobject = object;
    overlay = object->list;
    if (argument) ring.fontslot = *static_cast<const uint16_t*>(argument);
    // An existing backing is kept, so a repeated create does not add a second one.
    if (!ring.backing && overlay) {
        PolyStripArgs box{};
        box.hidden = 1;
        const int32_t w = 640 << 16, h = 480 << 16;
        const int32_t corners[4][3] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
        std::memcpy(box.corners, corners, sizeof corners);
        box.red = 5;
        box.green = 2;
        box.flags = STRIP_SCREEN;
        ring.backing = OBJ_create(overlay, 9, &box);
    }
    ring.entries[0].offset = 0;
    ring.input[0] = 0;
    for (ObjRecord*& line : ring.lines) line = nullptr;
}

void chatfree() {
    for (ObjRecord*& line : ring.lines) release(line);
    release(ring.backing);
}

void chatdestroy(ObjRecord* object) {
    // Only the object recorded by chatcreate may tear down the shared state.
    if (object != chatobject) return;
    chatfree();
    chatobject = nullptr;
    overlay = nullptr;
}

int32_t chatdrawhook(ObjRecord* object, void* table) {
    if (table) adddraw(static_cast<OrderTable*>(table), chatdraw, object, CHAT_LAYER);
    return 0;
}

int32_t CHAT_top() {
    const int32_t write = wrap(ring.write), oldest = wrap(ring.oldest);
    if (!ring.scrollback) return write;
    // How far back the ring reaches from the write index.
    const int32_t stored = wrap(write - oldest);
    if (ring.scrollback < stored) return wrap(write - ring.scrollback);
    return wrap(oldest + 1);
}

ChatLine CHAT_line(int32_t i) {
    if (i == 0) return ChatLine{ring.scrollback ? "^^^^^^" : ring.input, 0};
    if (i < 0 || i >= CHAT_LINES) return ChatLine{nullptr, 0};
    const int32_t write = wrap(ring.write), oldest = wrap(ring.oldest);
    if (write == oldest) return ChatLine{nullptr, 0};
    // Entry top - i while it is not older than the oldest entry.
    const int32_t top = CHAT_top();
    const int32_t back = wrap(write - top) + i;   // entries back from the write index
    if (back > wrap(write - oldest)) return ChatLine{nullptr, 0};
    const ChatEntry& entry = ring.entries[wrap(top - i)];
    const uint16_t colour = entry.kind == 2 || entry.kind == 3 ? entry.kind : 0;
    return ChatLine{entrytext(entry), colour};
}

void chatdraw(ObjRecord*) {
    if (ring.rebuildall) {
        for (ObjRecord*& line : ring.lines) release(line);
    } else if (ring.rebuildinput) {
        release(ring.lines[0]);
    }
    ring.rebuildall = ring.rebuildinput = 0;
    if (!overlay) return;
    for (int32_t i = 0; i < CHAT_LINES; i++) {
        // A live object keeps its old text, so changed text appears only after a rebuild flag has
        // released the slot.
        if (ring.lines[i]) continue;
        const ChatLine line = CHAT_line(i);
        if (!line.text || !*line.text) continue;
        ImageDecl decl{};
        decl.flags = IMAGEF_TEXT;
        decl.text = line.text;
        decl.fontslot = ring.fontslot;
        decl.x = LINEX;
        decl.y = uint16_t(BOTTOMY - LINESTEP * i);
        ObjRecord* object = OBJ_create(overlay, OBJTYPE_IMAGE, &decl);
        // The slot stays null, so the next draw tries again.
        if (!object) continue;
        settextcolour(object, line.colour);
        setobjectdirty(object);
        showobject(object);
        ring.lines[i] = object;
    }
}
