// Arbitrary bytes as the image sets of graphic objects: a 32-bit length, that many bytes of a current
// set, the rest a common set. Every image id the tables can name (up to 64 of each set) is created
// as a graphic object, built, drawn, stepped through every state of every item, recoloured, shifted,
// given its own list copy, drawn again and destroyed.
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/imageobjects.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"
#include "render/views.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

ViewRec* view;
ObjList* scene;

uint32_t wordcount(const std::vector<uint8_t>& set) {
    if (set.size() < 4) return 0;
    uint32_t first;
    std::memcpy(&first, set.data(), 4);
    uint32_t words = first / 4;
    return words < 64 ? words : 64;
}

int32_t everystate(GObjItem* item, void*) {
    for (uint32_t n = 0; n < 8; n++) GOBJ_setstate(item, n);
    GOBJ_setstate(item, 0);
    return 1;
}

void drawscene() {
    resetcommandarena();
    resetdrawpool();
    emptylayers(view->table);
    OBJ_drawall(scene, view->table);
    drawordertable(view->table);
}

void exercise(uint16_t id) {
    GObjDecl decl{id, nullptr, nullptr, 0, 10};
    ObjRecord* object = OBJ_create(scene, OBJTYPE_GOBJ, &decl);
    if (!object) return;
    GObjItem* root = &GOBJ_data(object)->item;
    drawscene();
    GOBJ_walk(root, everystate, nullptr);
    for (int32_t n = 0; GOBJ_nthchild(root, n); n++) {
        GObjItem* child = GOBJ_nthchild(root, n);
        GOBJ_owndrawlist(child);
        GOBJ_setcolour(child, 0x405060);
        GOBJ_shiftcommands(child, 30, 4);
        GOBJ_shiftcommands(child, 30, 5);
    }
    GOBJ_owndrawlist(root);
    GOBJ_setcolour(root, 0x102030);
    GOBJ_shiftcommands(root, 500, 5);
    drawscene();
    OBJ_destroy(scene, object);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const MemStartup startup = {0, 8u << 20, 2048, 8};
    MEM_init(&startup);
    startrender(3);
    setrendermode(640, 480, 16);
    static ObjTypeTable types{};
    types.objectpoolsize = 300;
    types.listpoolsize = 80;
    types.rows[OBJTYPE_IMAGE] = ObjTypeRow{200, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, drawimageobject};
    types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    OBJ_init(&types);
    initviews();
    view = createview(4, 11);
    setviewport(view, 640, 480);
    scene = OBJ_newlist(0, 0, nullptr);
    PIX_start(400, 0xFFFF);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 0x20000) return 0;
    uint32_t split;
    std::memcpy(&split, data, 4);
    if (split > size - 4) split = uint32_t(size - 4);
    // Copies: lists are edited in place, and each run starts from the input.
    std::vector<uint8_t> current(data + 4, data + 4 + split), common(data + 4 + split, data + size);
    PIX_usesets(current.empty() ? nullptr : current.data(), uint32_t(current.size()),
                common.empty() ? nullptr : common.data(), uint32_t(common.size()));
    for (uint32_t w = 0; w < wordcount(current); w++) exercise(uint16_t(w * 4));
    for (uint32_t d = 0; d < wordcount(common) / 2; d++) exercise(uint16_t(0x8000 | d << 3));
    exercise(0xFFFF);
    PIX_usesets(nullptr, 0, nullptr, 0);
    return 0;
}
