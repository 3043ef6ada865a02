// The 2D list primitives drawn into a frame (each one's corner colours), their geometry on plain and
// virtual screens and under rotation, and picture commands.
#include "image_fixture.h"

#include "mkdata/picturewriter.h"
#include "render/drawcommands.h"
#include "render/listdraw.h"
#include "render/ordertable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Rgb {
    int r, g, b;
};

// Words go out low byte first: 164 becomes A4 00.
void putword(std::vector<uint8_t>& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(uint32_t(v) >> 8));
}
void putrgb(std::vector<uint8_t>& out, Rgb c) {
    out.push_back(uint8_t(c.r));
    out.push_back(uint8_t(c.g));
    out.push_back(uint8_t(c.b));
}

constexpr Rgb RED{240, 0, 0}, BLUE{0, 0, 240}, GREEN{0, 240, 0}, WHITE{240, 240, 240}, BLACK{0, 0, 0};

struct Case {
    const char* name;
    uint8_t command;
    ListPrimitive primitive;
    std::vector<Rgb> colours;
    std::vector<uint8_t> alphas;
    Rgb tl, tr, bl, br;  // expected over black
};

// The box from (100, 100) to (164, 164), as a rectangle or as four points in the order TL, TR, BR, BL.
std::vector<uint8_t> operands(const Case& c) {
    // The order is the one the primitives read: colours, alphas, then positions as words. Bit 4 of
    // the command selects four points; without it the second pair is the opposite corner, not a
    // size.
    std::vector<uint8_t> out;
    for (const Rgb& colour : c.colours) putrgb(out, colour);
    out.insert(out.end(), c.alphas.begin(), c.alphas.end());
    if (c.command & 0x10)
        for (int v : {100, 100, 164, 100, 164, 164, 100, 164}) putword(out, v);
    else
        for (int v : {100, 100, 164, 164}) putword(out, v);
    return out;
}

// White 240 becomes 60, far enough from black for the tolerance of 28 in close to tell them apart.
Rgb half(Rgb c) { return {c.r / 4, c.g / 4, c.b / 4}; }  // halved, then drawn at alpha 128

class ListDraw : public ImageFrame {
protected:
    void TearDown() override {
        // The virtual screen and the rotation table are global and outlive a test, so both go back
        // to their plain state here.
        setvirtualscreenfor(640, 480);
        setlisttable(nullptr);
        ImageFrame::TearDown();
    }
    // Within the display's rounding and the fades' slope one pixel in from the corner.
    static bool close(uint16_t pixel, Rgb want) {
        // Unpacks 5-6-5, so a full red of 31 reads 248, not 255. Across the 64-pixel box a fade
        // from 240 changes by less than 4 a pixel.
        int r = (pixel >> 11) << 3, g = ((pixel >> 5) & 63) << 2, b = (pixel & 31) << 3;
        return std::abs(r - want.r) <= 28 && std::abs(g - want.g) <= 28 && std::abs(b - want.b) <= 28;
    }
};

// The view's layer callback draws the case's command.
const Case* drawing;
void drawcase(ObjRecord*) {
    // This has to come before the primitive, since it sets the origin and the table to draw with;
    // a null origin counts as (0, 0).
    beginlistdraw(nullptr, currentview->table, 0);
    std::vector<uint8_t> bytes = operands(*drawing);
    const uint8_t* end = drawing->primitive(drawing->command, bytes.data(), 0, nullptr);
    // The returned cursor must sit just past the operands, or the next command of a list would be
    // read out of step.
    EXPECT_EQ(end, bytes.data() + bytes.size()) << drawing->name;
}
// Installed in the object's type row, so updateframe reaches it; it merely queues drawcase, and
// the primitive runs when the queued callbacks do.
int32_t queuecase(ObjRecord* object, void* table) {
    adddraw(static_cast<OrderTable*>(table), drawcase, object, 0);
    return 0;
}

TEST_F(ListDraw, EachPrimitivePutsItsColoursOnItsCorners) {
    open();
    // None of these commands sets bit 5 or 6, so every colour is in the stream. The plain fades
    // read a second colour too, though it does not show. Op 9 on a rectangle takes its colours as
    // TL, TR, BL, BR, while op 10, and the forms with points, go round as TL, TR, BR, BL.
    const Case cases[] = {
        {"box", 0, listbox, {RED}, {}, RED, RED, RED, RED},
        {"box, four points", 16, listbox, {GREEN}, {}, GREEN, GREEN, GREEN, GREEN},
        {"fade down", 1, listfadev, {RED, BLUE}, {}, RED, RED, BLACK, BLACK},
        {"fade across", 2, listfadeh, {RED, BLUE}, {}, RED, BLACK, RED, BLACK},
        {"fade across, reversed", 3, listfadehrev, {RED, BLUE}, {}, BLACK, RED, BLACK, RED},
        {"fade down, reversed", 4, listfadevrev, {RED, BLUE}, {}, BLACK, BLACK, RED, RED},
        {"half box", 5, listhalfbox, {WHITE}, {}, half(WHITE), half(WHITE), half(WHITE), half(WHITE)},
        {"gradient down", 6, listgradv, {RED, BLUE}, {}, RED, RED, BLUE, BLUE},
        {"gradient across", 7, listgradh, {RED, BLUE}, {}, RED, BLUE, RED, BLUE},
        {"gradient across, op 8", 8, listgradh, {GREEN, BLUE}, {}, GREEN, BLUE, GREEN, BLUE},
        {"four colours with alphas", 9, listquadboxa, {RED, GREEN, BLUE, WHITE}, {255, 255, 255, 0}, RED, GREEN, BLUE, BLACK},
        {"four colours with alphas, points", 25, listquadboxa, {RED, GREEN, BLUE, WHITE}, {255, 255, 255, 255}, RED, GREEN, WHITE, BLUE},
        {"four colours", 10, listquadbox, {RED, GREEN, BLUE, WHITE}, {}, RED, GREEN, WHITE, BLUE},
        {"four colours, points", 29, listquadbox, {RED, GREEN, BLUE, WHITE}, {}, RED, GREEN, WHITE, BLUE},
        {"four colours halved", 11, listhalfquadbox, {RED, GREEN, BLUE, WHITE}, {}, half(RED), half(GREEN), half(WHITE), half(BLUE)},
    };
    // Static, so the table outlasts the test body and still exists while the fixture is torn down.
    static ObjTypeTable types{};
    types.objectpoolsize = 4;
    types.listpoolsize = 4;
    types.rows[1] = ObjTypeRow{4, 4, nullptr, nullptr, nullptr, queuecase};
    for (const Case& c : cases) {
        // The old list is freed before OBJ_init sets the object system up again, and the view must
        // then be given the new list. Each case so draws a single object on its own.
        OBJ_freelist(scene);
        OBJ_init(&types);
        scene = OBJ_newlist(0, 0, nullptr);
        setviewscene(view, scene);
        OBJ_create(scene, 1, nullptr);
        drawing = &c;
        updateframe();
        std::vector<uint16_t> frame = front();
        // The samples lie one pixel inside the box, at 101 and 162, where the blend is still close
        // to the corner colour; 99 and 165 below lie outside.
        EXPECT_TRUE(close(at(frame, 101, 101), c.tl)) << c.name << " top left " << at(frame, 101, 101);
        EXPECT_TRUE(close(at(frame, 162, 101), c.tr)) << c.name << " top right " << at(frame, 162, 101);
        EXPECT_TRUE(close(at(frame, 101, 162), c.bl)) << c.name << " bottom left " << at(frame, 101, 162);
        EXPECT_TRUE(close(at(frame, 162, 162), c.br)) << c.name << " bottom right " << at(frame, 162, 162);
        EXPECT_EQ(at(frame, 99, 130), 0) << c.name;
        EXPECT_EQ(at(frame, 165, 130), 0) << c.name;
    }
}

TEST_F(ListDraw, OmittedColoursReuseTheRegisters) {
    std::vector<uint8_t> first;
    putrgb(first, RED);
    putrgb(first, BLUE);
    // The result is the new read position: three bytes on when a colour was read, unmoved when the
    // command omits it.
    const uint8_t* after = GOBJ_readcolour(first.data(), 0, 0);
    after = GOBJ_readcolour(after, 0, 1);
    EXPECT_EQ(after, first.data() + 6);
    // A register holds red in the top byte, then green, then blue, and 0 in the low byte.
    EXPECT_EQ(listcolours[0], 0xF0000000u);
    EXPECT_EQ(listcolours[1], 0x0000F000u);
    // Bit 6 omits c1, bit 5 omits c2; registers 2 and 3 are always read.
    std::vector<uint8_t> next;
    putrgb(next, GREEN);
    EXPECT_EQ(GOBJ_readcolour(next.data(), 0x40, 0), next.data());
    EXPECT_EQ(GOBJ_readcolour(next.data(), 0x20, 1), next.data());
    EXPECT_EQ(GOBJ_readcolour(next.data(), 0x60, 2), next.data() + 3);
    // The stream held green, so a register 0 that is still red shows that an omitted colour keeps
    // the earlier value.
    EXPECT_EQ(listcolours[0], 0xF0000000u);
    EXPECT_EQ(listcolours[2], 0x00F00000u);
}

// The vertices of a rectangle at origin (10, 20) and offset (1, 2).
struct Vertices {
    int32_t p[4][3];
};
// Runs readlistgeometry on a lone command in local storage and copies out the four vertices that
// follow its header, each three 16.16 values. The origin, scale and rotation are those last set by
// beginlistdraw, setvirtualscreenfor and setlisttable, so a test sets them first.
Vertices geometry(uint8_t command, std::vector<int> words, int32_t dx, int32_t dy) {
    std::vector<uint8_t> bytes;
    for (int w : words) putword(bytes, w);
    alignas(8) uint8_t block[128] = {};
    auto* draw = reinterpret_cast<DrawCmd*>(block);
    const uint8_t* end = readlistgeometry(draw, dx, dy, command, bytes.data());
    EXPECT_EQ(end, bytes.data() + bytes.size());
    Vertices v;
    std::memcpy(v.p, block + sizeof(DrawCmd), sizeof v.p);
    return v;
}

TEST_F(ListDraw, GeometryOnPlainAndVirtualScreens) {
    ObjRecord origin{};
    origin.pos[0] = 10;
    origin.pos[1] = 20;
    beginlistdraw(&origin, nullptr, 0);
    struct Row {
        int width, height;
        bool scaled;
        int32_t factorx, factory;
        int virtualw;
    };
    // The factors are the display size over 640 x 480 in 16.16 with the rest cut off: 1024 / 480 x
    // 65536 = 139810.13 gives 139810, and 512 / 640 x 65536 = 52428.8 gives 52428. The two
    // unscaled sizes are their own virtual size.
    const Row rows[] = {
        {640, 480, false, 0x10000, 0x10000, 640},
        {800, 600, false, 0x10000, 0x10000, 800},
        {1024, 768, true, 104857, 104857, 640},  // 1.6 rounded toward zero
        {1280, 1024, true, 131072, 139810, 640},
        {512, 384, true, 52428, 52428, 640},
    };
    for (const Row& row : rows) {
        setvirtualscreenfor(row.width, row.height);
        EXPECT_EQ(isvirtualscreen(), row.scaled) << row.width;
        EXPECT_EQ(virtualscalex(), row.factorx) << row.width;
        EXPECT_EQ(virtualscaley(), row.factory) << row.width;
        EXPECT_EQ(virtualwidth(), row.virtualw) << row.width;
        EXPECT_EQ(virtualheight(), row.scaled ? 480 : row.height) << row.width;
    }
    // The last row left a factor of 0.8 in force, which would shrink the plain coordinates below.
    setvirtualscreenfor(640, 480);
    // Origin, operand and offset add up: x is 10 + 5 + 1 = 16 and 10 + 50 + 1 = 61, y is 20 + 6 +
    // 2 = 28 and 20 + 60 + 2 = 82.
    Vertices v = geometry(0, {5, 6, 50, 60}, 1, 2);
    const int32_t plain[4][2] = {{16, 28}, {61, 28}, {61, 82}, {16, 82}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(v.p[i][0], plain[i][0] << 16) << i;
        EXPECT_EQ(v.p[i][1], plain[i][1] << 16) << i;
        EXPECT_EQ(v.p[i][2], 600 << 16) << i;
    }
    Vertices points = geometry(0x10, {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0);
    // The points are not reordered: the second, (3, 4), lands at (13, 24).
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(points.p[i][0], (10 + 1 + 2 * i) << 16) << "stream order " << i;
        EXPECT_EQ(points.p[i][1], (20 + 2 + 2 * i) << 16) << "stream order " << i;
    }
    // On a 1024x768 display the whole virtual screen covers the whole display.
    beginlistdraw(nullptr, nullptr, 0);
    setvirtualscreenfor(1024, 768);
    Vertices full = geometry(0, {0, 0, 640, 480}, 0, 0);
    EXPECT_EQ(full.p[2][0], 640 * 104857);
    EXPECT_EQ(full.p[2][1], 480 * 104857);
    // The cut factor leaves the far edge a little short, 640 x 104857 / 65536 = 1023.994, hence
    // the tolerance.
    EXPECT_NEAR(full.p[2][0] / 65536.0, 1024.0, 0.01);
    EXPECT_NEAR(full.p[2][1] / 65536.0, 768.0, 0.01);
}

TEST_F(ListDraw, RotationTurnsTheQuadAboutItsCentre) {
    beginlistdraw(nullptr, nullptr, 0);
    // The centre, then the angle in 4096ths of a turn, so 1024 is a quarter. The record is a
    // local, so it is taken out of use before the test ends.
    ListRotation quarter{100, 100, 1024};
    setlisttable(&quarter);
    Vertices v = geometry(0, {90, 80, 110, 120}, 0, 0);
    // A quarter turn takes (-10, -20) about the centre to (20, -10) or (-20, 10) by its sense: the
    // quad stays 20 by 40 turned to 40 by 20, about (100, 100).
    for (int i = 0; i < 4; i++) {
        double x = v.p[i][0] / 65536.0 - 100, y = v.p[i][1] / 65536.0 - 100;
        EXPECT_NEAR(std::abs(x), 20.0, 0.01) << i;
        EXPECT_NEAR(std::abs(y), 10.0, 0.01) << i;
    }
    setlisttable(nullptr);
    Vertices still = geometry(0, {90, 80, 110, 120}, 0, 0);
    EXPECT_EQ(still.p[0][0], 90 << 16);
}

// A picture command draws an image object at the command's place and puts it back as it was.
ObjRecord* commandpicture = nullptr;
ObjRecord* picturefor(void*, uint32_t index) { return index == 3 ? commandpicture : nullptr; }
std::vector<uint8_t> picturecommand;
void drawpicturecommand(ObjRecord*) {
    // beginlistdraw hands out the context, so the lookup can be set only after it, and must be set
    // before listtext asks for picture 3.
    ListContext* context = beginlistdraw(nullptr, currentview->table, 7);
    context->picture = picturefor;
    // The command byte is passed apart from its operands. The offset holds y in the high half and
    // x in the low half: 0x00050004 is 4 across and 5 down.
    const uint8_t* end = listtext(picturecommand[0], picturecommand.data() + 1, 0x00050004, context);
    EXPECT_EQ(end, picturecommand.data() + picturecommand.size());
}
int32_t queuepicture(ObjRecord* object, void* table) {
    adddraw(static_cast<OrderTable*>(table), drawpicturecommand, object, 0);
    return 0;
}

TEST_F(ListDraw, PictureCommandDrawsItsPictureInPlace) {
    open();
    std::vector<uint16_t> colours(256, 0);
    colours[1] = 0x8000 | 0x7C00;  // red
    std::vector<uint8_t> record = MKPIC_record(4, 4, 8, std::vector<uint8_t>(16, 1), colours);
    ImageDecl decl{};
    // The declaration carries the address of the record, so record must stay alive and unmoved
    // while the image is in use.
    decl.flags = IMAGEF_POINTER;
    decl.data = record.data();
    decl.datasize = uint32_t(record.size());
    decl.x = 300;
    commandpicture = OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
    showobject(commandpicture);
    // Op 14 with bit 5: at (20, 30) plus the offset (4, 5), picture 3, drawn 8 x 6.
    picturecommand = {0x2E};
    putword(picturecommand, 20);
    putword(picturecommand, 30);
    picturecommand.push_back(3);
    putword(picturecommand, 8);
    putword(picturecommand, 6);
    static ObjTypeTable types{};
    types.objectpoolsize = 8;
    types.listpoolsize = 4;
    types.rows[0] = ObjTypeRow{4, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, nullptr};
    types.rows[1] = ObjTypeRow{4, 4, nullptr, nullptr, nullptr, queuepicture};
    // The picture and the scene were made under the earlier type table, so both go before OBJ_init
    // installs the new one; the same declaration then makes the picture again.
    OBJ_destroyunlinked(commandpicture);
    OBJ_freelist(scene);
    OBJ_init(&types);
    commandpicture = OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
    // The picture is in no scene list, so only the command can bring it to the screen.
    showobject(commandpicture);
    scene = OBJ_newlist(0, 0, nullptr);
    setviewscene(view, scene);
    OBJ_create(scene, 1, nullptr);
    updateframe();
    std::vector<uint16_t> frame = front();
    EXPECT_TRUE(close(at(frame, 24, 35), {248, 0, 0}));
    // The last column is 24 + 8 - 1 = 31 and the last row 35 + 6 - 1 = 40; column 32 is the first
    // one outside.
    EXPECT_TRUE(close(at(frame, 31, 40), {248, 0, 0})) << "8 x 6";
    EXPECT_EQ(at(frame, 32, 40), 0);
    EXPECT_EQ(at(frame, 300, 0), 0) << "not at its own place";
    ImageObj* image = imagedata(commandpicture);
    // The command borrows the object for one draw, so its position, width flag and layer must read
    // as they did before.
    EXPECT_EQ(image->x, 300) << "put back";
    EXPECT_EQ(image->flags & IMAGEF_WIDTH, 0u);
    EXPECT_EQ(image->layer, 0);
    OBJ_destroyunlinked(commandpicture);
}

}  // namespace
