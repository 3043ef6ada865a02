// Picture caches: the pictures of one data archive by id (the team logos of "tmsmlogo.dat"). Each
// call makes a new unlinked picture object, so that two slots never share one; the caller may pin
// the node it added, and a purge destroys every unpinned picture.
#pragma once
#include <cstdint>

struct ObjRecord;

constexpr uint32_t PICCACHE_PINNED = 0x1;

struct PicCacheNode {
    PicCacheNode* prev;
    PicCacheNode* next;
    uint32_t flags;
    uint32_t id;
    ObjRecord* picture;
};

struct PicCache {
    uint32_t tablesize;         // of the archive's entry table, in bytes
    uint16_t archive;
    PicCacheNode* first;
    PicCacheNode* last;
    char name[64];
};

// Opens the archive (a missing one asks for the disc as every archive does); null without memory.
PicCache* PICCACHE_create(const char* name, uint32_t tablesize);
// Picture `id` of the archive, unlinked and marked changed; null for an id beyond the entry table.
ObjRecord* PICCACHE_get(PicCache* cache, uint32_t id);
ObjRecord* PICCACHE_getpinned(PicCache* cache, uint32_t id);
void PICCACHE_purge(PicCache* cache);
void PICCACHE_destroy(PicCache* cache);
