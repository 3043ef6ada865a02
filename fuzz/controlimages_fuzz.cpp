// Arbitrary bytes as an image-set entry, used as both the current and the common set: every image id
// the tables can name (up to 64 of each) becomes a graphic object that is made a slider, the display
// of a scrolling grid (with scroll bars from its children 11 to 14, cells and headers over its child
// ids) that is scrolled both ways, and the cursor of a text entry whose cursor bar is sized. The ids
// of the screen kit's dialog, pop-up and panel frames are built as the kit builds them: their row
// parts put in every state, the buttons and close parts bound, the pop-up placed for every row
// count, the panel put out on every side, and the whole frame drawn.
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/imageobjects.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"
#include "render/views.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/graphicobjects.h"
#include "ui/grid.h"
#include "ui/imagelib.h"
#include "ui/pointer.h"
#include "ui/popups.h"
#include "ui/screenkit.h"
#include "ui/slider.h"
#include "ui/textentry.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

ObjList* scene;
constexpr uint32_t SLOTS = 48;

uint32_t wordcount(const std::vector<uint8_t>& set) {
    if (set.size() < 4) return 0;
    uint32_t first;
    std::memcpy(&first, set.data(), 4);
    uint32_t words = first / 4;
    return words < 64 ? words : 64;
}

void cell(int32_t row, int32_t column, void* buffer, uint32_t size, void*) {
    if (size) std::snprintf(static_cast<char*>(buffer), size, "%d.%d", int(row), int(column));
}

void exercise(uint16_t id) {
    const char* texts[SLOTS] = {};
    const TextList textlist{SLOTS, texts};
    ObjRecord* pictures[SLOTS] = {};
    const PictureTable picturetable{SLOTS, pictures};
    GObjDecl decl{id, &textlist, &picturetable, 0, 10};
    ObjRecord* object = OBJ_create(scene, OBJTYPE_GOBJ, &decl);
    if (!object) return;
    GObj* root = GOBJ_data(object);

    int16_t value = 3;
    SliderDecl sliderdecl{&root->item, &value, -2, 9, SLIDER_HORIZONTAL, nullptr, nullptr, 1, nullptr, 2, nullptr};
    Slider* slider = SLIDER_create(&sliderdecl);
    if (slider) {
        value = 40;
        SLIDER_update(slider);
        SLIDER_placethumb(slider, 0x00100020);
        SLIDER_valuefromthumb(slider);
        SLIDER_stepto(slider, 2);
        SLIDER_free(slider);
    }

    static const GridCellFn routines[12] = {cell, cell, cell, cell, cell, cell, cell, cell, cell, cell, cell, cell};
    static const uint8_t widths[4] = {5, 0, 9, 9};
    static const uint8_t bases[4] = {1, 11, 21, 31};
    static const char* const headers[3] = {"A", "B", "C"};
    GridState grid;
    GRID_init(&grid, 6, 4, 30);
    grid.columncount = 12;
    grid.fixedcolumns = 2;
    grid.cellroutines = routines;
    grid.widths = widths;
    grid.slotbases = bases;
    grid.headerslot = 41;
    grid.headers = headers;
    grid.headercount = 3;
    grid.flags = GRID_WRAP | GRID_MARGIN | GRID_COLUMNARG;
    grid.display = root;
    Control control{nullptr, nullptr, CONTROLTYPE_GRID, 0, nullptr, nullptr};
    GRID_create(&control, &grid);
    for (int n = 0; n < 14; n++) GRID_down(&grid), GRID_right(&grid);
    GRID_pagedown(&grid);
    GRID_up(&grid);
    GRID_left(&grid);
    LIST_setcount(&grid, 3, 1);
    LIST_setcount(&grid, 0, 0);
    GRID_destroy(&control);

    char text[9] = "AB";
    TextEntry entry{};
    entry.display = root;
    entry.cursor = &root->item;
    entry.text = text;
    entry.maxlength = 8;
    entry.allowed = EDIT_DEFAULTSET;
    EDIT_placecursor(&entry);
    for (GObjItem* child = root->item.firstchild; child; child = child->next) {
        entry.cursor = child;
        EDIT_placecursor(&entry);
    }
    OBJ_destroy(scene, object);
}

// The current-set ids of the kit's frames: the wait frame, the entry cursor, the box, text-entry and
// message frames, the value pop-up, the kit's menu and list panels, the hub's drop-down, panel and pane.
const uint16_t kitframes[] = {104, 144, 752, 760, 776, 1480, 1484, 1488, 1344, 1492, 1496};

void exercisekit(uint16_t id) {
    const char* texts[181] = {};
    KitTexts kittexts{TextList{181, texts}, texts};
    ObjRecord* pictures[35] = {};
    KitPictures kitpictures{PictureTable{35, pictures}, pictures};
    GObjDecl decl{id, &kittexts.list, &kitpictures.table, 0, KIT_PANELLAYER};
    ObjRecord* frame = OBJ_create(scene, OBJTYPE_GOBJ, &decl);
    if (!frame) return;
    GObj* root = GOBJ_data(frame);
    GS_bindpanelclick(frame);
    DLG_bindbuttons(frame);
    POPUP_bindclose(frame, nullptr, 0);
    for (uint32_t part : {0u, 19u, 20u, 21u, 22u, 23u, 24u, 25u, 30u, 44u, 50u, 99u, 100u, 110u, 121u})
        for (uint32_t state = 0; state < 14; state++) GS_drawrowstate(frame, part, state, false);
    for (int32_t rows = 0; rows <= 12; rows++) POPUP_place(frame, 40, int16_t(460 - rows * 19), rows, 19, 480, 44, 0);
    for (uint32_t side = 0; side <= SLIDE_OUTLEFT + 1; side++) GS_setslideoffset(frame, side);
    frame->pos[0] = frame->pos[1] = 0;
    GOBJ_drawcommands(&root->item, 0, 0, 0);
    MOUSE_removehotarea(&root->item);
    OBJ_destroy(scene, frame);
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
    scene = OBJ_newlist(0, 0, nullptr);
    PIX_start(400, 0xFFFF);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 0x20000) return 0;
    // Copies: lists are edited in place, and each run starts from the input.
    std::vector<uint8_t> current(data, data + size), common(data, data + size);
    PIX_usesets(current.data(), uint32_t(current.size()), common.data(), uint32_t(common.size()));
    for (uint32_t w = 0; w < wordcount(current); w++) exercise(uint16_t(w * 4));
    for (uint32_t d = 0; d < wordcount(common) / 2; d++) exercise(uint16_t(0x8000 | d << 3));
    for (uint16_t id : kitframes) exercisekit(id);
    PIX_usesets(nullptr, 0, nullptr, 0);
    return 0;
}
