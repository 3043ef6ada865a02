/*
 * Keeps one archive open for the life of a cache and records each picture object made from it in a
 * doubly linked list, oldest first. A get appends a node at the tail; purge and destroy unlink and
 * free nodes through the same helper, which also destroys the picture. The cache therefore owns
 * the pictures it hands out, and their pointers end with their nodes.
 */
#include "ui/piccache.h"

#include "engine/archive.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/imageobjects.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t ENTRYBYTES = 12;

void unlinknode(PicCache* cache, PicCacheNode* node) {
    (node->prev ? node->prev->next : cache->first) = node->next;
    (node->next ? node->next->prev : cache->last) = node->prev;
}

void dropnode(PicCache* cache, PicCacheNode* node) {
    unlinknode(cache, node);
    if (node->picture) OBJ_destroyunlinked(node->picture);
    MEM_free(0, node);
}

}  // namespace

PicCache* PICCACHE_create(const char* name, uint32_t tablesize) {
    if (!name) return nullptr;
    const uint16_t archive = ARC_open(name, tablesize);
    if (archive == ARC_NONE) return nullptr;
    auto* cache = static_cast<PicCache*>(MEM_alloc(0, sizeof(PicCache)));
    if (!cache) {
        ARC_close(archive);
        return nullptr;
    }
    *cache = PicCache{};
    cache->tablesize = tablesize;
    cache->archive = archive;
    std::snprintf(cache->name, sizeof cache->name, "%s", name);
    return cache;
}

ObjRecord* PICCACHE_get(PicCache* cache, uint32_t id) {
    // Entries take 12 bytes, so a 48-byte table admits ids 0 to 3.
    if (!cache || id >= cache->tablesize / ENTRYBYTES) return nullptr;
    const uint16_t previous = getpicturearchive();
    // The current picture archive is shared state, so it is switched for this one creation and put
    // back even when that fails.
    setpicturearchive(cache->archive);
    ObjRecord* picture = makepictureobject(id, 0, 0, nullptr);
    setpicturearchive(previous);
    if (!picture) return nullptr;
    setobjectdirty(picture);
    auto* node = static_cast<PicCacheNode*>(MEM_alloc(0, sizeof(PicCacheNode)));
    if (!node) {
        OBJ_destroyunlinked(picture);
        return nullptr;
    }
    *node = PicCacheNode{cache->last, nullptr, 0, id, picture};
    (cache->last ? cache->last->next : cache->first) = node;
    cache->last = node;
    return picture;
}

ObjRecord* PICCACHE_getpinned(PicCache* cache, uint32_t id) {
    ObjRecord* picture = PICCACHE_get(cache, id);
    // A successful get has just appended its node, so last belongs to this picture.
    if (picture) cache->last->flags |= PICCACHE_PINNED;
    return picture;
}

void PICCACHE_purge(PicCache* cache) {
    if (!cache) return;
    for (PicCacheNode* node = cache->first; node;) {
        // Read before dropnode frees the node.
        PicCacheNode* next = node->next;
        if (!(node->flags & PICCACHE_PINNED)) dropnode(cache, node);
        node = next;
    }
}

void PICCACHE_destroy(PicCache* cache) {
    if (!cache) return;
    while (cache->first) dropnode(cache, cache->first);
    if (cache->archive != ARC_NONE) ARC_close(cache->archive);
    MEM_free(0, cache);
}
