// Image objects: pictures from records (stored, packed, bad), their texture pieces, copies, alpha,
// flips and size overrides, drawn into a frame and read back pixel by pixel.
#include "image_fixture.h"

#include "engine/memory.h"
#include "mkdata/picturewriter.h"
#include "platform/pngwrite.h"
#include "platform/present.h"
#include "render/ordertable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// An 8-bit picture whose pixel (x, y) has index 1 + (x + 3y) % 200, and a table of distinct colours.
struct Picture {
    uint16_t width, height;
    std::vector<uint8_t> pixels;
    // Indexed by pixel value; each entry is an a1r5g5b5 word.
    std::vector<uint16_t> colours;
    std::vector<uint8_t> record;
    // The colour expected on screen for a picture pixel, before conversion to the display's
    // format; near does that conversion.
    uint16_t colourat(int x, int y) const { return colours[pixels[size_t(y) * width + size_t(x)]]; }
};

// Pixels use indices 1 to 200, so entry 0 stays unused. Each colour formula depends on i modulo 32
// and none of the used entries is black, so a missing pixel or one shifted by a column shows up
// against the black background. Pixel (3, 2) has index 1 + 9 = 10, whose red, green and blue are
// 6, 2 and 27, giving 0x985B.
Picture picture8(uint16_t width, uint16_t height) {
    Picture p{width, height, {}, std::vector<uint16_t>(256, 0), {}};
    for (int i = 1; i < 256; i++) p.colours[size_t(i)] = uint16_t(0x8000 | ((i * 7) & 31) << 10 | ((i * 13) & 31) << 5 | ((i * 5 + 9) & 31));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) p.pixels.push_back(uint8_t(1 + (x + 3 * y) % 200));
    p.record = MKPIC_record(width, height, 8, p.pixels, p.colours);
    return p;
}

// The declaration holds only the record's address, so the vector must stay alive while the
// declaration is used; do not pass a temporary.
ImageDecl fromdata(const std::vector<uint8_t>& record, uint16_t x, uint16_t y, uint32_t flags = 0) {
    ImageDecl decl{};
    decl.flags = IMAGEF_POINTER | flags;
    decl.data = record.data();
    decl.datasize = uint32_t(record.size());
    decl.x = x;
    decl.y = y;
    return decl;
}

// Copies the linked list in its own order, so tests can check order by index. An object without
// pieces gives an empty vector. The texture pointers in the copies still refer to the object's
// textures.
std::vector<TexPiece> piecesof(ObjRecord* object) {
    std::vector<TexPiece> out;
    for (const TexPiece* piece = imagedata(object)->pieces; piece; piece = piece->next) out.push_back(*piece);
    return out;
}

// A piece is at most 256 wide, so 300 columns split into 256 and 44. The frame check then covers
// the seam between them as well as the outer edges.
TEST_F(ImageFrame, PictureIsCutIntoPiecesAndDrawnTexelForPixel) {
    open();
    Picture p = picture8(300, 20);
    ObjRecord* object = make(fromdata(p.record, 20, 30));
    std::vector<TexPiece> pieces = piecesof(object);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].x, 0);
    EXPECT_EQ(pieces[0].width, 256);
    EXPECT_EQ(pieces[1].x, 256);
    EXPECT_EQ(pieces[1].width, 44);
    EXPECT_EQ(pieces[1].height, 20);
    EXPECT_EQ(imagedata(object)->layoutwidth, 300);
    // An 8-bit picture is drawn through a palette.
    EXPECT_NE(imagedata(object)->flags & IMAGEF_PALETTE, 0u);
    updateframe();
    std::vector<uint16_t> frame = front();
    int wrong = 0;
    // Mismatches are counted so that a broken picture gives one failure instead of up to 6000. The
    // picture covers x 20 to 319 and y 30 to 49, which is why the checks below probe 19, 320 and
    // 50.
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 300; x++) wrong += !near(at(frame, 20 + x, 30 + y), p.colourat(x, y));
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(at(frame, 19, 30), 0) << "nothing left of the picture";
    EXPECT_EQ(at(frame, 320, 30), 0) << "nothing right of it";
    EXPECT_EQ(at(frame, 20, 50), 0) << "nothing below it";
}

// Both sides exceed 256, so the cut runs in two directions: 260 is 256 + 4 and 300 is 256 + 44.
// Only the layout is tested here; no frame is drawn.
TEST_F(ImageFrame, BandsRunTopDownAndPiecesLeftToRight) {
    open();
    Picture p = picture8(260, 300);
    ObjRecord* object = make(fromdata(p.record, 0, 0));
    std::vector<TexPiece> pieces = piecesof(object);
    ASSERT_EQ(pieces.size(), 4u);
    // Each row is x, y, width, height, in the order the list must have.
    const uint16_t expect[4][4] = {{0, 0, 256, 256}, {256, 0, 4, 256}, {0, 256, 256, 44}, {256, 256, 4, 44}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(pieces[i].x, expect[i][0]) << i;
        EXPECT_EQ(pieces[i].y, expect[i][1]) << i;
        EXPECT_EQ(pieces[i].width, expect[i][2]) << i;
        EXPECT_EQ(pieces[i].height, expect[i][3]) << i;
    }
}

// The declaration carries no flag saying that the data is packed, so the record itself has to
// reveal it. The one flag that forbids unpacking is covered in BadRecordsDrawNothing.
TEST_F(ImageFrame, PackedRecordIsUnpackedWhateverTheFlags) {
    open();
    Picture p = picture8(40, 10);
    std::vector<uint8_t> packed = MKPIC_packrecord(p.record);
    // Makes sure the packer really shortened the record; otherwise the test could pass on data
    // stored plainly.
    ASSERT_LT(packed.size(), p.record.size());
    ObjRecord* object = make(fromdata(packed, 0, 0));
    ASSERT_EQ(piecesof(object).size(), 1u);
    updateframe();
    std::vector<uint16_t> frame = front();
    int wrong = 0;
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 40; x++) wrong += !near(at(frame, x, y), p.colourat(x, y));
    EXPECT_EQ(wrong, 0);
}

// Records that lie about their size, bits or packing make an object with no pieces that draws
// nothing.
TEST_F(ImageFrame, BadRecordsDrawNothing) {
    open();
    Picture good = picture8(16, 8);
    // Every case starts from a fresh copy of the good record, so one case's damage never reaches
    // the next.
    auto with = [&](auto change) {
        std::vector<uint8_t> r = good.record;
        change(r);
        return r;
    };
    // The edits rely on the record's layout: width in bytes 4 and 5, height in 6 and 7, bits in 8,
    // pixels from 10. Height 200 would need 16 x 200 = 3200 pixel bytes where 128 are stored. The
    // missing table case keeps 100 of the 512 bytes that 256 colours take.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"width 0", with([](std::vector<uint8_t>& r) { r[4] = r[5] = 0; })},
        {"height past the data", with([](std::vector<uint8_t>& r) { r[6] = 200; })},
        {"7 bits", with([](std::vector<uint8_t>& r) { r[8] = 7; })},
        {"no colour table", with([](std::vector<uint8_t>& r) { r.resize(10 + 16 * 8 + 100); })},
        {"header cut", with([](std::vector<uint8_t>& r) { r.resize(8); })},
        {"packed stream cut", with([&](std::vector<uint8_t>& r) {
             r = MKPIC_packrecord(good.record);
             r.resize(r.size() / 2);
         })},
        {"packed stream of a bad record", with([&](std::vector<uint8_t>& r) {
             // This stream unpacks without trouble, but the result claims 12 bits, so the header
             // must be checked again after unpacking.
             std::vector<uint8_t> bad = good.record;
             bad[8] = 12;
             r = MKPIC_packrecord(bad);
         })},
    };
    for (const auto& [name, record] : cases) {
        // make also expects a non-null object, so a bad record must still yield an object, just
        // one without pieces.
        ObjRecord* object = make(fromdata(record, 0, 0));
        EXPECT_EQ(imagedata(object)->pieces, nullptr) << name;
    }
    std::vector<uint8_t> packed = MKPIC_packrecord(good.record);
    // The record is good and merely packed, so the flag alone is what leaves this object empty.
    ObjRecord* forbidden = make(fromdata(packed, 0, 0, IMAGEF_NOUNPACK));
    EXPECT_EQ(imagedata(forbidden)->pieces, nullptr) << "a packed record that may not be unpacked";
    updateframe();
    std::vector<uint16_t> frame = front();
    // All the objects above are shown, so a fully black frame proves that none of them drew
    // anything.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), 640 * 480);
}

TEST_F(ImageFrame, CopySharesTexturesAndFreesNone) {
    open();
    Picture p = picture8(32, 16);
    ObjRecord* source = make(fromdata(p.record, 0, 0));
    ImageDecl decl{};
    // Without IMAGEF_POINTER or a record, the picture comes from the source object; position still
    // belongs to the copy.
    decl.flags = IMAGEF_COPY;
    decl.sourceobject = source;
    decl.x = 100;
    decl.y = 50;
    ObjRecord* copy = make(decl);
    ASSERT_NE(imagedata(copy)->pieces, nullptr);
    EXPECT_NE(imagedata(copy)->pieces, imagedata(source)->pieces) << "the copy's own piece records";
    EXPECT_EQ(imagedata(copy)->pieces->texture->page, imagedata(source)->pieces->texture->page);
    // The link runs one way: the source stores the copy's handle, while the copy itself holds -1.
    EXPECT_EQ(imagedata(copy)->copymarker, -1);
    EXPECT_EQ(imagedata(source)->copymarker, OBJ_handle(copy));
    updateframe();
    std::vector<uint16_t> frame = front();
    // Screen (105, 53) less the copy's position (100, 50) is picture pixel (5, 3).
    EXPECT_TRUE(near(at(frame, 105, 53), p.colourat(5, 3)));
    // Counted before the copy is destroyed, so that a palette released along with it would show as
    // a lower number.
    uint32_t palettes = PIX_palettecount();
    OBJ_destroy(scene, copy);
    EXPECT_EQ(PIX_palettecount(), palettes) << "the copy releases no palette";
    // The page must still resolve after the copy is gone, because the source draws from the same
    // one.
    ASSERT_NE(texturepage(imagedata(source)->pieces->texture->page), nullptr);
    updateframe();
    frame = front();
    EXPECT_TRUE(near(at(frame, 5, 3), p.colourat(5, 3))) << "the source draws on";
    EXPECT_EQ(at(frame, 105, 53), 0);
    EXPECT_TRUE(TEST_nomessages());
}

// The four objects stand apart on one frame, so each can be read without overlap; the stretched
// one covers x 40 to 55.
TEST_F(ImageFrame, AlphaFlipAndSizeOverride) {
    open();
    Picture p = picture8(8, 8);
    ObjRecord* blended = make(fromdata(p.record, 0, 0));
    setspritealpha(blended, 128);
    EXPECT_NE(imagedata(blended)->flags & IMAGEF_ALPHA, 0u);
    make(fromdata(p.record, 20, 0, IMAGEF_FLIP));
    ObjRecord* stretched = make(fromdata(p.record, 40, 0));
    setobjectsizeoverride(stretched, 16, 24);
    ObjRecord* opaque = make(fromdata(p.record, 80, 0));
    // Blending is switched on first, so the check below shows that 255 clears the flag and not
    // merely that it was never set.
    setspritealpha(opaque, 100);
    setspritealpha(opaque, 255);
    EXPECT_EQ(imagedata(opaque)->flags & IMAGEF_ALPHA, 0u) << "255 stops blending";
    updateframe();
    std::vector<uint16_t> frame = front();
    // Half of the colour over black.
    uint16_t full = rgb565of1555(p.colourat(3, 2));
    // Alpha 128 of 255 over black leaves about half. Pixel (3, 2) has red 6 in full, so about 3 is
    // expected.
    uint16_t half = at(frame, 3, 2);
    EXPECT_NEAR(half >> 11, (full >> 11) / 2, 1);
    EXPECT_NEAR((half >> 5) & 63, ((full >> 5) & 63) / 2, 2);
    EXPECT_TRUE(near(at(frame, 20 + 3, 2), p.colourat(3, 7 - 2))) << "rows bottom-up";
    EXPECT_TRUE(near(at(frame, 40 + 6, 10), p.colourat(3, 3))) << "8x8 drawn as 16x24: rows 9-11 show texel row 3";
    // Column 55 is the last one inside the 16-wide override and column 56 the first outside, so
    // this pair pins the right edge.
    EXPECT_NE(at(frame, 40 + 15, 23), 0);
    EXPECT_EQ(at(frame, 40 + 16, 23), 0);
    EXPECT_TRUE(near(at(frame, 80 + 3, 2), p.colourat(3, 2)));
}

TEST_F(ImageFrame, HiddenAndMovedObjects) {
    open();
    Picture p = picture8(8, 8);
    ObjRecord* object = make(fromdata(p.record, 0, 0));
    setobjectxy(object, 200, 100);
    EXPECT_EQ(getobjectxy(object)[0], 200);
    EXPECT_EQ(getobjectxy(object)[1], 100);
    // The sum is 200 + 10 = 210 across, while y stays at 100.
    object->pos[0] = 10;  // the record's position adds to the image's
    updateframe();
    std::vector<uint16_t> frame = front();
    EXPECT_TRUE(near(at(frame, 210, 100), p.colourat(0, 0)));
    hideobject(object);
    updateframe();
    frame = front();
    // Black again because the view clears each frame, so the earlier drawing cannot linger.
    EXPECT_EQ(at(frame, 210, 100), 0);
}

// Pictures of the current picture archive: the builder's start-up picture tiles.
TEST_F(ImageFrame, ArchiveEntriesAreReleasedUnlessKept) {
    open();
    uint16_t archive = openpicturearchive(0, "pix01.dat", 6408);
    ASSERT_NE(archive, ARC_NONE);
    EXPECT_EQ(getpicturearchive(), archive);
    ImageDecl decl{};
    // With no pointer or copy flag, the source number selects an entry of the current picture
    // archive.
    decl.source = 262;
    ObjRecord* object = make(decl);
    EXPECT_EQ(imagedata(object)->layoutwidth, 160);
    EXPECT_EQ(imagedata(object)->layoutheight, 240);
    EXPECT_EQ(imagedata(object)->bits, 8);
    // The object no longer needs the archive's copy once it is made, so the entry is not left
    // loaded.
    EXPECT_EQ(ARC_entryflags(archive, 262) & ARCF_LOADED, 0u);
    decl.source = 263;
    // The same kind of tile with the keep flag; its entry must still be loaded after the object is
    // made.
    decl.flags = IMAGEF_KEEPENTRY;
    make(decl);
    EXPECT_NE(ARC_entryflags(archive, 263) & ARCF_LOADED, 0u);
    closepicturearchive();
    EXPECT_EQ(getpicturearchive(), ARC_NONE);
}

}  // namespace

namespace {

// The game's first frame is the start-up picture: its eight tiles in place, each pixel the colour the
// builder gave it.
TEST_F(ImageFrame, StartPictureFrameShowsTheBuildersTiles) {
    std::filesystem::path frames = root / "frames";
    std::filesystem::create_directories(frames);
    // The game runs as a separate process and std::system waits for it, so the frame file can be
    // read straight afterwards.
    std::string line = TOLVAR_BUILD_DIR + "/tolvar --headless --seed 1 --frames " + frames.string() + " --data " + TOLVAR_BUILD_DIR +
                       "/data > /dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
    std::vector<uint8_t> rgb(640 * 480 * 3);
    ASSERT_TRUE(PLAT_readpng((frames / "frame-000000.png").c_str(), rgb.data(), 640, 480));
    uint16_t archive = openpicturearchive(0, "pix01.dat", 6408);
    ASSERT_NE(archive, ARC_NONE);
    // The expected frame from the tiles, shown through the display's gamma as the frames are written.
    std::vector<uint16_t> expected(640 * 480);
    for (uint32_t tile = 0; tile < 8; tile++) {
        // The tiles are read directly from the archive, not through image objects, so the expected
        // picture does not depend on the drawing code being tested.
        const auto* record = static_cast<const uint8_t*>(ARC_getentry(archive, 262 + tile));
        ASSERT_NE(record, nullptr);
        // The loops below step by a fixed 160 x 240, so any other size has to stop the test here.
        ASSERT_EQ(record[4] | record[5] << 8, 160);
        ASSERT_EQ(record[6] | record[7] << 8, 240);
        const uint8_t* pixels = record + 10;
        const uint8_t* table = pixels + 160 * 240;
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 160; x++) {
                uint8_t index = pixels[y * 160 + x];
                // Table entries are two bytes, low byte first.
                uint16_t colour = uint16_t(table[2 * index] | table[2 * index + 1] << 8);
                // Tiles lie four across and two down. Tile 5 falls in column 1 of row 1, so its
                // corner is at (160, 240).
                expected[size_t((int(tile / 4) * 240 + y) * 640 + int(tile % 4) * 160 + x)] = rgb565of1555(colour);
            }
        ARC_releaseentry(archive, 262 + tile);
    }
    std::vector<uint8_t> want(640 * 480 * 3);
    PLAT_frametorgb(expected.data(), 640, 480, 1.2f, want.data());
    int wrong = 0;
    // Compares single 8-bit channels, not whole pixels. One step of a five-bit channel is about 8
    // of 255, so a limit of 12 leaves room for a rounding step.
    for (size_t i = 0; i < want.size(); i++) wrong += std::abs(int(want[i]) - int(rgb[i])) > 12;
    EXPECT_EQ(wrong, 0);
}

}  // namespace
