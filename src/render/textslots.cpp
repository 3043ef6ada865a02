#include "render/textslots.h"

#include "engine/debug.h"

// PLACEHOLDER: no fonts are read: a slot only remembers its entry and flags, and no text is drawn.

struct TextSlot {
    bool used;
    int32_t entry;
    uint32_t flags;
};

static TextSlot slots[TEXTSLOTS];

void inittext(ObjList*, int32_t, int32_t, const char*, uint32_t)
{
    for (TextSlot& slot : slots)
        slot = TextSlot{};
}

void killtext() { inittext(nullptr, 0, 0, nullptr, 0); }

int32_t alloctextslot(int32_t entry)
{
    for (int32_t n = 0; n < TEXTSLOTS; n++) {
        if (!slots[n].used) {
            slots[n] = TextSlot{true, entry, 0};
            return n;
        }
    }
    return -1;
}

void freetextslot(int32_t slot)
{
    if (slot >= 0 && slot < TEXTSLOTS)
        slots[slot] = TextSlot{};
}

void settextslotflags(int32_t slot, uint32_t flags)
{
    if (slot < 0 || slot >= TEXTSLOTS) {
        dprint("settextslotflags - BAD SLOT\n");
        return;
    }
    slots[slot].flags |= flags;
}

int32_t textslotentry(int32_t slot) { return slot >= 0 && slot < TEXTSLOTS && slots[slot].used ? slots[slot].entry : -1; }
uint32_t textslotflags(int32_t slot) { return slot >= 0 && slot < TEXTSLOTS ? slots[slot].flags : 0; }
