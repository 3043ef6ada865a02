// Arbitrary bytes as a model archive entry: checked, prepared when the checks pass (as a first load
// does), then made into a model object and drawn into the render queue (no back end: the queue drops
// what it is given), and destroyed. The entry lies in a block of exactly its size, so a read past it
// is caught.
#include "engine/archive.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/mathops.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "render/model.h"
#include "render/modeldraw.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/rendermode.h"
#include "render/views.h"
#include "render/vram.h"

#include <cstring>
#include <memory>

namespace {
ViewRec view{};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 64u << 20, 4096, 8};
    MEM_init(&startup);
    PIX_initpalettes();
    initpixformats(RENDERKIND_GLIDE);
    inittextures(0x400000);
    RAND_init(10);
    initmathops();
    setsponsorfolder("/nonexistent-sponsor-folder");
    view.focal = 600;
    view.width = 640;
    view.height = 480;
    currentview = &view;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    auto* entry = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(size ? size : 1)));
    std::memcpy(entry, data, size);
    // As loadmodeldata: checked, prepared, and used only when it still passes its checks.
    bool usable = checkmodeldata(entry, uint32_t(size));
    if (usable) {
        preparemodeldata(entry, uint32_t(size));
        usable = checkmodeldata(entry, uint32_t(size));
    }
    if (usable) {
        // An instance made on the entry (palettes, textures, buffers), a second sharing it, the
        // operations that read the data, and both destroyed (the entry is not an archive's, so the
        // release finds nothing to release).
        ModelInstance instance{}, sharer{};
        ObjRecord object{}, other{};
        object.data = &instance;
        object.type = other.type = MODEL_OBJTYPE;
        other.data = &sharer;
        instance.archive = ARC_NONE;
        if (createmodelinstance(&object, ModelData{entry, uint32_t(size)}, 0x3F00)) {
            ModelCreateArgs share{0, &object, 0, ARC_NONE};
            createmodelobject(&other, &share);
            int32_t first[3], second[3];
            getmodeljoint(&object, 0, first, second);
            getmodeljoint(&object, 1000, first, second);
            rotatemodelpalette(&object, 2, 5);
            rotatemodelpalette(&object, 5, 2);
            patchmodeltexture(&object, 0, 0, ARC_NONE, 0);
            killmodelobject(&object);
            killmodelobject(&other);
        }
    }
    MEM_free(0, entry);
    return 0;
}
