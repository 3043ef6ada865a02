// Portrait entries: any bytes of any size as a load leaves them in the display's portrait buffer,
// made into the portrait object and freed; entries larger than the buffer are refused.
#include "engine/memory.h"
#include "engine/objects.h"
#include "presentation/display.h"
#include "render/imageobjects.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/vram.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        static const MemStartup startup = {0, 24u << 20, 1024, 8};
        MEM_init(&startup);
        PIX_initpalettes();
        initpixformats(3);
        inittextures(0x400000);
        static ObjTypeTable types{};
        types.objectpoolsize = 4;
        types.listpoolsize = 2;
        types.rows[OBJTYPE_IMAGE] = ObjTypeRow{4, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, nullptr};
        OBJ_init(&types);
        DISP_allocbuffer();
        started = true;
    }
    if (size > UINT32_MAX) return 0;
    DISP_portraitrecord(data, uint32_t(size));
    DISP_endportrait();
    return 0;
}
