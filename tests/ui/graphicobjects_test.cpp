// Graphic objects and the sprite image library over the builder's screen kit ("holding.dat" entries
// 73, 74, 76 and "pixlib.dat") and over image sets of the test's own: trees, states, text slots,
// list edits, malformed lists, library picture counts, saved states, and the menu panel drawn into a
// frame and read back.
#include "render/image_fixture.h"

#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "engine/memory.h"
#include "mkdata/drawlistwriter.h"
#include "mkdata/screenkit.h"
#include "platform/pngwrite.h"
#include "render/listdraw.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint16_t common(uint16_t d) { return uint16_t(0x8000 | d << 3); }

const char* const menutexts[] = {"MAIN MENU", "PLAY", "SETUP", "QUIT"};
const TextList menulist{4, menutexts};

class GObjFrame : public ImageFrame {
protected:
    uint16_t holding = ARC_NONE;
    int32_t font = -1;

    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    }
    void SetUp() override {
        ImageFrame::SetUp();
        for (const char* name : {"pixlib.dat", "holding.dat"})
            std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / name, teams() / name);
        inittext("fonts01.dat", 180);
        font = alloctextslot(0);
        ASSERT_GE(font, 0);
        GOBJ_setfonts(uint16_t(font), uint16_t(font), uint16_t(font), uint16_t(font));
        PIX_init(200);
        ASSERT_NE(PIX_libraryarchive(), ARC_NONE);
        holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
        ASSERT_NE(holding, ARC_NONE);
        PIX_selectimageset(holding, KIT_FRONTENDSET, KIT_COMMONSET);
    }
    void TearDown() override {
        while (scene && scene->first) OBJ_destroy(scene, scene->first);
        PIX_shutdown();
        if (holding != ARC_NONE) ARC_close(holding);
        ImageFrame::TearDown();
    }

    ObjRecord* makegobj(uint16_t image, const TextList* texts = nullptr, const PictureTable* pictures = nullptr) {
        GObjDecl decl{image, texts, pictures, 0, 10};
        ObjRecord* object = OBJ_create(scene, OBJTYPE_GOBJ, &decl);
        EXPECT_NE(object, nullptr);
        return object;
    }
    // An archive of the test's own image sets (entry 0 current, 1 common), selected.
    void useset(const std::vector<MkImage>& current, const std::vector<MkImage>& commonset) {
        PIX_releaseimageset();
        putarchive("kit.dat", {{MKDL_currentset(current), false}, {MKDL_commonset(commonset), false}}, 2);
        uint16_t kit = ARC_open("kit.dat", 24);
        ASSERT_NE(kit, ARC_NONE);
        PIX_selectimageset(kit, 0, 1);
    }
    static MkImage img(const MkDrawList& list, std::vector<MkHot> hot = {}) { return MkImage{list.bytes(), std::move(hot)}; }
    static int inkpixels(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1, uint16_t background) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += at(frame, x, y) != background;
        return n;
    }
};

TEST_F(GObjFrame, ImageIdsReachOnlyWholeImagesOfTheSets) {
    EXPECT_NE(PIX_image(KIT_MENUPANELID), nullptr);
    EXPECT_NE(PIX_image(KIT_HELPBOXID), nullptr);
    EXPECT_NE(PIX_image(common(KIT_BUTTON)), nullptr);
    EXPECT_EQ(GOBJ_hotcount(common(KIT_BUTTON)), 1);
    const HotItem* hot = GOBJ_hotitems(common(KIT_BUTTON));
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ(hot->width, KIT_BUTTONW);
    // Words beyond either table give no list.
    EXPECT_EQ(PIX_image(uint16_t((KIT_LASTCURRENTID / 4 + 1) * 4)), nullptr);
    EXPECT_EQ(PIX_image(common(KIT_COMMONCOUNT)), nullptr);
    EXPECT_EQ(PIX_image(0xFFFF), nullptr);
    // An object of a bad id is made empty and draws nothing.
    ObjRecord* object = makegobj(common(KIT_COMMONCOUNT + 5));
    GObj* root = GOBJ_data(object);
    EXPECT_EQ(root->item.list, nullptr);
    EXPECT_EQ(root->item.childcount, 0u);
    updateframe();
    EXPECT_EQ(inkpixels(front(), 0, 0, 640, 480, 0), 0);
}

TEST_F(GObjFrame, MenuPanelTreeAndButtonStates) {
    ObjRecord* object = makegobj(KIT_MENUPANELID, &menulist);
    GObjItem* root = &GOBJ_data(object)->item;
    ASSERT_EQ(root->childcount, 3u);
    EXPECT_EQ(GOBJ_nthchild(root, -1), root);
    EXPECT_EQ(GOBJ_nthchild(root, 3), nullptr);
    for (uint32_t id = 1; id <= 3; id++) {
        GObjItem* button = GOBJ_findchild(root, id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(GOBJ_nthchild(root, int32_t(id - 1)), button);
        EXPECT_EQ(GOBJ_depth(button), id);
        ASSERT_NE(button->statechild, nullptr);
        EXPECT_EQ(button->statechild->image, common(KIT_BUTTONNORMAL));
        EXPECT_NE(button->binding, nullptr) << "the button's hot item gets a binding";
        EXPECT_EQ(GOBJ_extent(button), uint32_t(uint16_t(KIT_MENUY + KIT_BUTTONY[id - 1])) << 16 | uint16_t(KIT_MENUX + KIT_BUTTONX));
    }
    GObjItem* play = GOBJ_findchild(root, 1);
    EXPECT_EQ(GOBJ_setstate(play, 1), play->statechild);
    EXPECT_EQ(play->statechild->image, common(KIT_BUTTONHIGHLIGHT));
    EXPECT_EQ(GOBJ_setstate(play, 1), nullptr) << "the image already shown";
    EXPECT_EQ(GOBJ_setstate(play, 4), nullptr) << "beyond the count";
    EXPECT_EQ(GOBJ_setstate(play, 0), play->statechild);
    EXPECT_EQ(play->statechild->image, common(KIT_BUTTONNORMAL));
    // The walk goes children last to first, then the object, and stops at the first other result.
    std::vector<GObjItem*> order;
    GOBJ_walk(root, [](GObjItem* item, void* user) {
        static_cast<std::vector<GObjItem*>*>(user)->push_back(item);
        return int32_t(1);
    }, &order);
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order.front(), GOBJ_findchild(root, 3)->statechild);
    EXPECT_EQ(order.back(), root);
    EXPECT_EQ(GOBJ_walk(root, [](GObjItem*, void*) { return int32_t(7); }, nullptr), 7);
}

TEST_F(GObjFrame, StateListNoneAndEdgeLists) {
    MkDrawList empty, boxes, states, own, subloop, fanout;
    // A box that omits c1 draws in the previous register 0.
    const MkRgb red{200, 10, 10}, green{10, 200, 10};
    boxes.box(&red, {10, 10, 20, 20});
    boxes.gradv(green, green, {30, 10, 40, 20});
    boxes.raw({0x40, 50, 0, 10, 0, 60, 0, 20, 0});
    states.statelist(4, 0, 0, {0xFFFF, 1});
    states.subimage(2, 255, 0, 0);
    own.owntext(7, 100, 100, MKALIGN_LEFT, 0);
    subloop.subimage(3, 9, 0, 0);  // image 3 names itself
    // Image 4 names itself eight times, as children and as plain sub-images: 8^16 lists unbounded.
    for (uint8_t n = 0; n < 8; n++) fanout.subimage(4, n % 2 ? 255 : n, 0, 0);
    std::vector<MkImage> commonset = {img(empty), img(boxes), img(states), img(subloop), img(fanout)};
    useset({img(empty), img(own)}, commonset);

    // 0xFF right after the header: no child, nothing drawn.
    ObjRecord* none = makegobj(common(0));
    EXPECT_EQ(GOBJ_data(none)->item.childcount, 0u);

    ObjRecord* drawn = makegobj(common(1));
    updateframe();
    std::vector<uint16_t> frame = front();
    EXPECT_EQ(at(frame, 55, 15), at(frame, 35, 15)) << "the omitted colour kept the gradient's register 0";
    EXPECT_EQ(listcolours[0], uint32_t(10) << 24 | uint32_t(200) << 16 | uint32_t(10) << 8);
    OBJ_destroy(scene, drawn);

    ObjRecord* withstates = makegobj(common(2));
    GObjItem* item = &GOBJ_data(withstates)->item;
    ASSERT_NE(item->statechild, nullptr);
    const uint16_t shown = item->statechild->image;
    EXPECT_EQ(GOBJ_setstate(item, 0), nullptr) << "0xFFFF";
    EXPECT_EQ(item->statechild->image, shown);

    // An own index beyond the count shows entry 1.
    ObjRecord* texts = makegobj(4, &menulist);
    updateframe();
    GObj* root = GOBJ_data(texts);
    EXPECT_NE(root->ownflags[1] & 0x80, 0);
    EXPECT_NE(root->ownobjects[1], nullptr);
    EXPECT_EQ(std::string(imagedata(root->ownobjects[1])->text), "MAIN MENU");

    // A self-referencing sub-image builds and draws to the nesting bound and stops.
    ObjRecord* loop = makegobj(common(3));
    EXPECT_EQ(GOBJ_data(loop)->item.childcount, 1u);
    uint32_t depth = 0;
    for (GObjItem* at = &GOBJ_data(loop)->item; at->firstchild; at = at->firstchild) depth++;
    EXPECT_LE(depth, uint32_t(GOBJ_MAXDEPTH));
    updateframe();

    // A list naming itself many times opens a bounded number of lists when built, drawn and freed.
    ObjRecord* fan = makegobj(common(4));
    EXPECT_GT(GOBJ_data(fan)->item.childcount, 0u);
    updateframe();
    OBJ_destroy(scene, fan);
}

TEST_F(GObjFrame, TruncatedCommandsStopTheList) {
    MkDrawList list;
    const MkRgb blue{0, 0, 255};
    list.box(&blue, {0, 0, 8, 8});
    std::vector<uint8_t> bytes = list.bytes();
    bytes.pop_back();                         // no end byte: ends at the entry's end
    bytes.insert(bytes.end(), {0x06, 1, 2});  // a gradient cut in its colours
    std::vector<uint8_t> text = {0x80, 0, 0, 0, 0, 200, 'A'};  // inline text longer than the list
    MkImage cut{bytes, {}}, cuttext{std::vector<uint8_t>{0, 0, 0, 0}, {}};
    cuttext.list.insert(cuttext.list.end(), text.begin(), text.end());
    useset({img(MkDrawList{})}, {cut, cuttext});
    ObjRecord* a = makegobj(common(0));
    ObjRecord* b = makegobj(common(1));
    GOBJ_owndrawlist(&GOBJ_data(a)->item);
    EXPECT_TRUE(GOBJ_hasowndrawlist(&GOBJ_data(a)->item));
    EXPECT_EQ(size_t(GOBJ_data(a)->item.listend - GOBJ_data(a)->item.list), 4u + 1u + 3u + 8u)
        << "the copy is the measured list: header and the whole box";
    updateframe();
    std::vector<uint16_t> frame = front();
    EXPECT_NE(at(frame, 4, 4), 0) << "the box before the cut command is drawn";
    EXPECT_EQ(GOBJ_data(b)->objects->first, nullptr) << "no text from a cut inline text";
}

TEST_F(GObjFrame, RecolourAndShiftEditTheOwnCopy) {
    MkDrawList list;
    const MkRgb black{0, 0, 0}, white{255, 255, 255}, red{200, 0, 0};
    list.box(&black, {0, 0, 5, 5});
    list.fade(MKFADE_V, &white, &red, {0, 0, 5, 5});
    list.box(&red, {30, 0, 10, 5});
    useset({img(MkDrawList{})}, {img(list)});
    ObjRecord* object = makegobj(common(0));
    GObjItem* item = &GOBJ_data(object)->item;
    const uint8_t* shared = item->list;
    GOBJ_owndrawlist(item);
    ASSERT_NE(item->list, shared);
    GOBJ_setcolour(item, 0x102030);
    const uint8_t* p = item->list + 4;
    EXPECT_EQ(std::vector<uint8_t>(p + 1, p + 4), (std::vector<uint8_t>{0, 0, 0})) << "black kept";
    p += 12;
    EXPECT_EQ(std::vector<uint8_t>(p + 1, p + 4), (std::vector<uint8_t>{255, 255, 255})) << "white kept";
    EXPECT_EQ(std::vector<uint8_t>(p + 4, p + 7), (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    p += 15;
    EXPECT_EQ(std::vector<uint8_t>(p + 1, p + 4), (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    GOBJ_shiftcommands(item, 20, 5);
    EXPECT_EQ(GOBJ_readword(p + 4), 0) << "right 10 - 20 is below 0";
    EXPECT_EQ(std::memcmp(shared + 4, "\x00\x00\x00\x00", 4), 0) << "the set's own list is unchanged";
}

TEST_F(GObjFrame, LibraryPicturesAreCountedAndFreedAtFrameEnd) {
    ImageTable* table = PIX_imagetable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 221u);
    setpicturearchive(PIX_libraryarchive());
    PIX_addimage(40, 5, 0);
    PIX_addimage(40, 5, 0);
    ObjRecord* picture = table->images[40];
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(PIX_imagerefs(40), 2u);
    PIX_releaseimage(40);
    EXPECT_EQ(table->images[40], picture);
    PIX_releaseimage(40);
    EXPECT_EQ(table->images[40], nullptr);
    EXPECT_EQ(picture->list, frameobjects) << "destroyed at the frame's end";
    PIX_releaseimages(0);
    PIX_addimage(221, 5, 0);  // ignored
    PIX_addimages(23);
    for (int i = 0; i < 23; i++) EXPECT_NE(table->images[i], nullptr) << i;
    EXPECT_EQ(getpicturearchive(), PIX_libraryarchive()) << "the previous archive is current again";
    PIX_releaseimages(23);
    for (int i = 0; i < 23; i++) EXPECT_EQ(table->images[i], nullptr) << i;
}

TEST_F(GObjFrame, CommonSetStaysLockedAndStatesRestore) {
    // Selecting releases both sets while a current one exists; a common set locked on its own stays.
    PIX_releaseimageset();
    PIX_lockentry(holding, KIT_COMMONSET);
    const uint8_t* button = PIX_image(common(KIT_BUTTON));
    PIX_selectimageset(holding, KIT_FRONTENDSET, KIT_MATCHSET);
    EXPECT_EQ(PIX_image(common(KIT_BUTTON)), button) << "the locked common set is kept";

    ObjRecord* panel = makegobj(KIT_MENUPANELID, &menulist);
    EXPECT_EQ(PIX_objectcount(), 1u);
    PixState* state = PIX_savestate();
    EXPECT_EQ(PIX_objectcount(), 0u);
    ObjRecord* nested = makegobj(KIT_BACKDROPID);
    OBJ_destroy(scene, nested);
    GObjItem* root = &GOBJ_data(panel)->item;
    root->list = nullptr;
    GOBJ_findchild(root, 2)->list = nullptr;
    PIX_restorestate(state);
    EXPECT_EQ(PIX_objectcount(), 1u);
    EXPECT_EQ(PIX_object(0), panel);
    EXPECT_EQ(root->list, PIX_image(KIT_MENUPANELID));
    EXPECT_EQ(GOBJ_findchild(root, 2)->list, PIX_image(common(KIT_BUTTON)));
}

TEST_F(GObjFrame, ThirtyThirdRootIsDrawnUnregistered) {
    std::vector<ObjRecord*> objects;
    for (int i = 0; i < 33; i++) objects.push_back(makegobj(KIT_BACKDROPID));
    EXPECT_EQ(PIX_objectcount(), 32u);
    EXPECT_EQ(GOBJ_data(objects[32])->regindex, UINT32_MAX);
    OBJ_destroy(scene, objects[32]);
    EXPECT_EQ(PIX_objectcount(), 32u);
    OBJ_destroy(scene, objects[0]);
    EXPECT_EQ(PIX_objectcount(), 31u);
    EXPECT_EQ(PIX_object(0), objects[31]) << "the last registered object moves into the freed index";
    EXPECT_EQ(GOBJ_data(objects[31])->regindex, 0u);
}

TEST_F(GObjFrame, ClipRectangleHoldsTheListsDrawingAndIsLiftedAfter) {
    MkDrawList list;
    const MkRgb red{255, 0, 0};
    list.box(&red, {0, 0, 640, 480});
    useset({img(MkDrawList{})}, {img(list)});
    makegobj(common(0));
    GOBJ_setclip(100, 50, 200, 100);
    updateframe();
    std::vector<uint16_t> frame = front();
    GOBJ_setclip(0, 0, 0, 0);
    EXPECT_EQ(inkpixels(frame, 100, 50, 300, 150, 0), 200 * 100);
    EXPECT_EQ(inkpixels(frame, 0, 0, 640, 480, 0), 200 * 100) << "nothing outside the rectangle";
    updateframe();
    EXPECT_EQ(inkpixels(front(), 0, 0, 640, 480, 0), 640 * 480) << "no clip: the whole screen";
}

TEST_F(GObjFrame, MenuPanelDrawsIntoTheFrame) {
    ObjRecord* object = makegobj(KIT_MENUPANELID, &menulist);
    GOBJ_setstate(GOBJ_findchild(&GOBJ_data(object)->item, 2), 1);
    updateframe();
    updateframe();
    std::vector<uint16_t> frame = front();
    std::vector<uint8_t> rgb(640 * 480 * 3);
    for (size_t i = 0; i < frame.size(); i++) {
        rgb[3 * i] = uint8_t((frame[i] >> 11) << 3);
        rgb[3 * i + 1] = uint8_t(((frame[i] >> 5) & 63) << 2);
        rgb[3 * i + 2] = uint8_t((frame[i] & 31) << 3);
    }
    const std::string png = std::string(TOLVAR_BUILD_DIR) + "/gobj_menupanel.png";
    EXPECT_TRUE(PLAT_writepng(png.c_str(), rgb.data(), 640, 480));

    auto rgbat = [&](int x, int y) {
        uint16_t p = at(frame, x, y);
        return std::array<int, 3>{(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
    };
    // The panel's frame is gold at its top-left, its body a vertical gradient from navy to blue.
    auto top = rgbat(KIT_MENUX + 1, KIT_MENUY + 1);
    EXPECT_NEAR(top[0], 230, 12);
    EXPECT_NEAR(top[1], 180, 12);
    auto upper = rgbat(KIT_MENUX + 20, KIT_MENUY + 60), lower = rgbat(KIT_MENUX + 20, KIT_MENUY + KIT_MENUH - 20);
    EXPECT_LT(upper[2], lower[2]) << "the body brightens downwards";
    EXPECT_NEAR(lower[2], 140, 20);
    // Nothing outside the panel.
    EXPECT_EQ(inkpixels(frame, 0, 0, 640, KIT_MENUY, 0), 0);
    EXPECT_EQ(inkpixels(frame, 0, KIT_MENUY + KIT_MENUH + 1, 640, 480, 0), 0);
    EXPECT_EQ(inkpixels(frame, 0, 0, KIT_MENUX, 480, 0), 0);
    EXPECT_EQ(inkpixels(frame, KIT_MENUX + KIT_MENUW + 1, 0, 640, 480, 0), 0);
    // The highlighted button is gold, the others blue.
    auto normal = rgbat(KIT_MENUX + KIT_BUTTONX + 10, KIT_MENUY + KIT_BUTTONY[0] + 6);
    auto lit = rgbat(KIT_MENUX + KIT_BUTTONX + 10, KIT_MENUY + KIT_BUTTONY[1] + 6);
    EXPECT_GT(normal[2], normal[0]);
    EXPECT_GT(lit[0], lit[2]);
    // Each button holds caption ink (white) in its middle.
    for (int b = 0; b < 3; b++) {
        int white = 0;
        for (int y = KIT_MENUY + KIT_BUTTONY[b] + 6; y < KIT_MENUY + KIT_BUTTONY[b] + KIT_BUTTONH - 4; y++)
            for (int x = KIT_MENUX + KIT_BUTTONX + 40; x < KIT_MENUX + KIT_BUTTONX + KIT_BUTTONW - 40; x++) {
                auto c = rgbat(x, y);
                white += c[0] > 220 && c[1] > 220 && c[2] > 220;
            }
        EXPECT_GT(white, 20) << "caption of button " << b;
    }
    // The emblem is the library picture's pixels, scaled to 24 x 24 at its place.
    ImageObj* emblem = imagedata(PIX_imagetable()->images[KIT_MENUEMBLEM]);
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->width, 64);
    int emblemink = inkpixels(frame, KIT_MENUX + KIT_EMBLEMX, KIT_MENUY + KIT_EMBLEMY, KIT_MENUX + KIT_EMBLEMX + 24,
                              KIT_MENUY + KIT_EMBLEMY + 24, at(frame, KIT_MENUX + KIT_EMBLEMX - 2, KIT_MENUY + 20));
    EXPECT_GT(emblemink, 100);
}

}  // namespace

namespace {

TEST_F(GObjFrame, AHotTableOnAnOddAddressReadsTheSame) {
    // The hot items are read in place from the set, which may put the table on any byte: a copy of
    // the set one byte further on gives the same items (under the sanitizers, without a misaligned
    // read).
    MkDrawList list;
    const std::vector<uint8_t> set = MKDL_currentset({img(list, {MkHot{7, 1, 2, 30, 40}})});
    std::vector<uint8_t> storage(set.size() + 2);
    for (size_t shift : {size_t(0), size_t(1)}) {
        uint8_t* at = storage.data() + shift;
        std::copy(set.begin(), set.end(), at);
        PIX_usesets(at, uint32_t(set.size()), nullptr, 0);
        SCOPED_TRACE("shifted by " + std::to_string(shift));
        EXPECT_NE(PIX_image(0), nullptr);
        EXPECT_EQ(GOBJ_hotcount(0), 1);
        const HotItem* hot = GOBJ_hotitems(0);
        ASSERT_NE(hot, nullptr);
        // Read by value: the expectations would bind a reference to the packed (odd) field.
        EXPECT_EQ(int(hot->id), 7);
        EXPECT_EQ(int(hot->y), 2);
        EXPECT_EQ(int(hot->width), 30);
        EXPECT_EQ(int(hot->height), 40);
    }
    PIX_usesets(nullptr, 0, nullptr, 0);
}

}  // namespace

namespace {

// Primitives land in the order they are listed, however many a layer draws: a list longer than one
// vertex buffer (48 boxes), and two objects in one layer each of which fills a buffer just short of
// its end before a background and a box over it (a menu drawn after a list).
TEST_F(GObjFrame, LaterPrimitivesOfALayerLandOverEarlierOnes) {
    const MkRgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    const uint16_t r = 0xF800, g = 0x07E0, b = 0x001F;
    // The long list: a red background, 120 small blue boxes over it, a green box over the background.
    MkDrawList list;
    list.box(&red, {0, 0, 320, 200});
    for (int i = 0; i < 120; i++) {
        const int16_t x = int16_t(4 + (i % 15) * 20), y = int16_t(4 + (i / 15) * 20);
        list.box(i == 0 ? &blue : nullptr, {x, y, int16_t(x + 8), int16_t(y + 8)});
    }
    list.box(&green, {10, 170, 60, 195});
    // Two panels: 47 small blue boxes, then a red background and a green box over it.
    auto panel = [&](int16_t left) {
        MkDrawList l;
        for (int i = 0; i < 47; i++) {
            const int16_t x = int16_t(left + (i % 10) * 10), y = int16_t(220 + (i / 10) * 10);
            l.box(i == 0 ? &blue : nullptr, {x, y, int16_t(x + 6), int16_t(y + 6)});
        }
        l.box(&red, {left, 300, int16_t(left + 100), 400});
        l.box(&green, {int16_t(left + 20), 320, int16_t(left + 80), 380});
        return l;
    };
    useset({img(MkDrawList{})}, {img(list), img(panel(340)), img(panel(480))});
    makegobj(common(0));
    for (int pass = 0; pass < 2; pass++) {
        if (pass == 1) {
            // The panels alone, both in one layer.
            while (scene->first) OBJ_destroy(scene, scene->first);
            makegobj(common(1));
            makegobj(common(2));
        }
        updateframe();
        std::vector<uint16_t> frame = front();
        auto count = [&](int x0, int y0, int x1, int y1, uint16_t colour) {
            int n = 0;
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++) n += at(frame, x, y) == colour;
            return n;
        };
        if (pass == 0) {
            for (int i = 0; i < 120; i++) {
                const int x = 4 + (i % 15) * 20, y = 4 + (i / 15) * 20;
                ASSERT_EQ(count(x, y, x + 8, y + 8, b), 64) << "small box " << i;
            }
            EXPECT_EQ(count(10, 170, 60, 195, g), 50 * 25) << "the list's last box over its background";
            EXPECT_EQ(count(200, 170, 300, 195, r), 100 * 25) << "the background elsewhere";
            continue;
        }
        for (int left : {340, 480}) {
            for (int i = 0; i < 47; i++) {
                const int x = left + (i % 10) * 10, y = 220 + (i / 10) * 10;
                ASSERT_EQ(count(x, y, x + 6, y + 6, b), 36) << "panel " << left << " box " << i;
            }
            EXPECT_EQ(count(left + 20, 320, left + 80, 380, g), 60 * 60) << "panel " << left << ": the box over its background";
            EXPECT_EQ(count(left, 300, left + 100, 320, r), 100 * 20) << "panel " << left << ": its background";
        }
    }
}

}  // namespace
