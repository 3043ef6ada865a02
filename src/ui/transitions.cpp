/*
 * Slides objects along x or y to a target, at a speed counted per tick. TRANS_node takes a node
 * from a fixed pool and appends it to a linked list; TRANS_stepall moves each node's object and
 * gives finished nodes back to the pool. TRANS_running steps the whole list before it reports, so
 * asking twice in a frame moves everything twice. TRANS_init has to come first, as without the
 * list the other calls do nothing.
 */
#include "ui/transitions.h"

#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"

static TransList* translist;

TransList* TRANS_list() { return translist; }

void TRANS_init() {
    if (translist) TRANS_shutdown();
    translist = static_cast<TransList*>(MEM_alloc(0, sizeof(TransList)));
    if (!translist) return;
    MEM_fill(0, translist, sizeof(TransList), 0);
    translist->pool = static_cast<TransNode*>(MEM_alloc(0, sizeof(TransNode) * TRANS_POOLSIZE));
    if (!translist->pool) {
        MEM_free(0, translist);
        translist = nullptr;
    }
}

void TRANS_shutdown() {
    if (!translist) return;
    MEM_free(0, translist->pool);
    MEM_free(0, translist);
    translist = nullptr;
}

static bool movesx(uint8_t kind) { return kind <= TRANSKIND_XDOWN || kind == TRANSKIND_XUPBOUNCE || kind == TRANSKIND_XDOWNBOUNCE; }

static int32_t* coordinate(TransNode* node) { return &node->object->pos[movesx(node->kind) ? 0 : 1]; }

TransNode* TRANS_node(const TransDesc* desc) {
    if (!translist || !desc || !desc->object) return nullptr;
    // One slide per object: a second request returns the slide under way, and its own target, kind
    // and speed are ignored.
    for (TransNode* node = translist->first; node; node = node->next)
        if (node->object == desc->object) return node;
    int free = 0;
    while (free < TRANS_POOLSIZE && translist->used[free]) free++;
    if (free == TRANS_POOLSIZE) {
        // No slide can run: the object goes straight to where the slide would have left it.
        dprint("TRANS_node - POOL FULL\n");
        desc->object->pos[movesx(desc->kind) ? 0 : 1] = desc->target;
        return nullptr;
    }
    translist->used[free] = 1;
    TransNode* node = &translist->pool[free];
    *node = TransNode{nullptr, nullptr, desc->object, desc->target, TRANS_PHASESTART, desc->kind, desc->speed};
    TransNode** link = &translist->first;
    while (*link) {
        node->prev = *link;
        link = &(*link)->next;
    }
    *link = node;
    return node;
}

void TRANS_start(int) {
    if (translist && translist->first) translist->running = 1;
}

void TRANS_remove(TransNode* node) {
    if (!translist || !node) return;
    const ptrdiff_t index = node - translist->pool;
    // A node removed twice is stopped here by its used flag, before its stale links are followed.
    if (index < 0 || index >= TRANS_POOLSIZE || !translist->used[index]) return;
    if (node->prev) node->prev->next = node->next;
    else translist->first = node->next;
    if (node->next) node->next->prev = node->prev;
    translist->used[index] = 0;
}

// Moves a coordinate toward the target (direction 0 increasing, 1 decreasing) by speed x frameticks;
// true when it reached or passed the target, which it is then set on.
static bool approach(int32_t speed, int32_t* coord, int32_t target, int direction) {
    // 64 bits keep a large step, or a coordinate near the limit, from overflowing before the
    // comparison with the target.
    const int64_t step = int64_t(speed) * frameticks;
    const int64_t moved = direction == 0 ? *coord + step : *coord - step;
    if (direction == 0 ? moved >= target : moved <= target) {
        *coord = target;
        return true;
    }
    *coord = int32_t(moved);
    return false;
}

bool TRANS_stepmove(TransNode* node) {
    int32_t* coord = coordinate(node);
    const int32_t target = node->target;
    switch (node->kind) {
    case TRANSKIND_XUP:
    case TRANSKIND_YUP: return approach(node->speed, coord, target, 0);
    case TRANSKIND_XDOWN:
    case TRANSKIND_YDOWN: return approach(node->speed, coord, target, 1);
    case TRANSKIND_XUPBOUNCE:
    case TRANSKIND_XDOWNBOUNCE:
    case TRANSKIND_YUPBOUNCE: break;
    default: return true;  // an unknown kind finishes at once
    }
    const int first = node->kind == TRANSKIND_XDOWNBOUNCE ? 1 : 0;
    // The phase doubles as the length of the rebound. A YUPBOUNCE at speed 5 to target 100, with
    // one tick a frame, reaches 100, stores 15 and backs off to 85, its speed halved to 2 and then
    // 1 on the way. From there it returns to 100, gaining 1 in speed with each step that falls
    // short.
    if (node->phase == TRANS_PHASESTART) {
        if (approach(node->speed, coord, target, first))
            node->phase = int16_t(node->speed * (node->kind == TRANSKIND_XDOWNBOUNCE ? 2 : 3));
        return false;
    }
    if (node->phase == TRANS_PHASEFINAL) {
        if (approach(node->speed, coord, target, first)) return true;
        if (node->speed < 255) node->speed++;
        return false;
    }
    const int32_t away = first == 0 ? target - node->phase : target + node->phase;
    if (approach(node->speed, coord, away, 1 - first)) node->phase = TRANS_PHASEFINAL;
    else if (node->speed > 1) node->speed = uint8_t(node->speed / 2);
    return false;
}

void TRANS_stepall() {
    if (!translist) return;
    if (!translist->first) {
        // The flag falls on the first call that finds the list empty, one call after the last
        // slide ended.
        translist->running = 0;
        return;
    }
    for (TransNode* node = translist->first; node;) {
        // Read before the step, since a finished node gives up its pool slot.
        TransNode* next = node->next;
        if (TRANS_stepmove(node)) TRANS_remove(node);
        node = next;
    }
}

uint8_t TRANS_running() {
    TRANS_stepall();
    return translist ? translist->running : 0;
}
