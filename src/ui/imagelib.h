// The sprite image library and the global menu-list options.
#pragma once
#include <cstdint>

struct ObjRecord;

// The image table: the image object of each library picture (null when it has none).
static constexpr int PIX_LIBRARYPICTURES = 221;
struct ImageTable {
    uint32_t count;  // PIX_LIBRARYPICTURES
    ObjRecord* images[PIX_LIBRARYPICTURES];
};

void PIX_init(uint32_t recordcount);
void PIX_shutdown();
void LIST_setoptions(uint32_t bits);
// The image table; null while the library has none.
ImageTable* PIX_imagetable();
