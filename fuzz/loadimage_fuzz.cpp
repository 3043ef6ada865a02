// Loading-screen pictures: a texture made from an image entry as the loading screen reads it from
// "loaddata.dat", whatever the entry's width, height, depth and size say. Input: the entry's bytes.
#include "engine/memory.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/vram.h"
#include "scene/loadingscreen.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        static const MemStartup startup = {0, 24u << 20, 1024, 8};
        MEM_init(&startup);
        PIX_initpalettes();
        initpixformats(3);
        inittextures(0x400000);
        started = true;
    }
    // A copy of exactly the input's size, so reads past the entry are caught.
    std::vector<uint8_t> entry(data, data + size);
    if (TexRect* texture = loadingtexture(entry.empty() ? nullptr : entry.data(), uint32_t(entry.size()))) freetexture(texture);
    return 0;
}
