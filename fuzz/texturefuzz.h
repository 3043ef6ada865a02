// The start-up the picture and texture fuzz targets share: the arena, the palette registry, the
// accelerator's pixel formats and the texture manager on a device side that holds every page; and
// the object table with the image-object row for targets that make image objects.
#pragma once
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/imageobjects.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/vram.h"

#include <cstdint>

inline void FUZZ_starttextures(uint32_t arena, uint16_t descriptors, uint32_t budget) {
    static const VramDevice device = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    static MemStartup startup{};
    startup = MemStartup{0, arena, descriptors, 8};
    MEM_init(&startup);
    PIX_initpalettes();
    renderkind = RENDERKIND_GLIDE;
    initpixformats(renderkind);
    setvramdevice(RENDERKIND_GLIDE, &device);
    if (!inittextures(budget)) __builtin_trap();
}

inline void FUZZ_startimageobjects() {
    static ObjTypeTable types{};
    types.objectpoolsize = 4;
    types.listpoolsize = 2;
    types.rows[OBJTYPE_IMAGE] = ObjTypeRow{4, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, nullptr};
    OBJ_init(&types);
}
