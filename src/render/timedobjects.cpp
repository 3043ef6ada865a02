/*
 * Keeps pointers to the timed objects in an array that ends at the first null. No count is stored:
 * adding, removing, ticking and counting each scan for that null, and before inittimedobjects has
 * run they do nothing.
 */
#include "render/timedobjects.h"

#include "engine/debug.h"
#include "engine/memory.h"
#include "engine/objects.h"

static ObjRecord** store;   // capacity + 1 entries, ended by null
static uint32_t capacity;

void inittimedobjects(uint32_t n) {
    freetimedobjects();
    store = static_cast<ObjRecord**>(MEM_alloc(0, (n + 1) * sizeof(ObjRecord*)));
    for (uint32_t i = 0; i <= n; i++) store[i] = nullptr;
    capacity = n;
}

void freetimedobjects() {
    if (store) MEM_free(0, store);
    store = nullptr;
    capacity = 0;
}

uint32_t timedobjectcount() {
    uint32_t n = 0;
    while (store && store[n]) n++;
    return n;
}

ObjRecord* timedobject(uint32_t index) { return index < timedobjectcount() ? store[index] : nullptr; }

int addtimedobject(ObjRecord* object) {
    if (!store || !object) return 0;
    uint32_t n = timedobjectcount();
    if (n >= capacity) {
        dprint("addtimedobject - STORE FULL\n");
        return 0;
    }
    store[n] = object;
    // The extra entry allocated beyond capacity leaves room for this null even when the last slot
    // is taken.
    store[n + 1] = nullptr;
    return 1;
}

void removetimedobject(ObjRecord* object) {
    if (!store || !object) return;
    uint32_t i = 0;
    while (store[i] && store[i] != object) i++;
    // The shift copies the ending null down too; without a match the loop starts at the null and
    // moves nothing.
    for (; store[i]; i++) store[i] = store[i + 1];
}

void ticktimers(int32_t ticks) {
    if (!store) return;
    // Unsigned subtraction wraps instead of overflowing. A countdown of 100 becomes -20 after 2
    // ticks; nothing here reloads it.
    for (uint32_t i = 0; store[i]; i++)
        if (store[i]->flags & 1) store[i]->vel[0] = int32_t(uint32_t(store[i]->vel[0]) - uint32_t(60 * ticks));
}

const char* textordefault(const char* text) { return text && *text ? text : " "; }

uint32_t mergelowword(uint32_t value) { return value & 0xFFFF; }
