// Sprite objects: run-length unpacking and its bounds, the viewing direction, the palette slots and
// the builder's banks as the sprite module reads them.
#include "render/sprite.h"

#include "engine/objects.h"
#include "mkdata/spritebankwriter.h"
#include "render/sceneservices.h"
#include "pixel_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Codes two a byte, the first low.
std::vector<uint8_t> codes(std::vector<uint8_t> c) {
    // An odd count gets a padding code of 0, because the loop below always reads c[i + 1]. The 23
    // literal codes built further down rely on this.
    if (c.size() % 2) c.push_back(0);
    std::vector<uint8_t> out;
    // Codes {12, 0, 2, 5} become the bytes 0x0C and 0x52.
    for (size_t i = 0; i < c.size(); i += 2) out.push_back(uint8_t(c[i] | c[i + 1] << 4));
    return out;
}

// Unpacked pixels are read high nibble first, the opposite of the packed order codes() writes. The
// count must not exceed twice the size of bytes, as nothing here checks it.
std::vector<uint8_t> nibbles(const std::vector<uint8_t>& bytes, size_t count) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; i++) out.push_back((i & 1) ? bytes[i / 2] & 15 : bytes[i / 2] >> 4);
    return out;
}

TEST(SpriteFrames, RunLengthCodes) {
    std::vector<uint8_t> out(32, 0xEE);
    // (12, 0) ends at once.
    std::vector<uint8_t> end = codes({12, 0, 2, 5});
    // The return value is the number of bytes written, so the codes 2, 5 after the end pair must
    // add nothing.
    EXPECT_EQ(unpackspriteframe(end.data(), uint32_t(end.size()), out.data(), uint32_t(out.size())), 0u);
    // (2, 5): five nibbles of 5; then (12, 3): three transparent ones; an odd last nibble is dropped.
    std::vector<uint8_t> run = codes({2, 5, 12, 3, 12, 0});
    // Five nibbles and three more make eight, which fill four bytes.
    ASSERT_EQ(unpackspriteframe(run.data(), uint32_t(run.size()), out.data(), uint32_t(out.size())), 4u);
    EXPECT_EQ(nibbles(out, 8), (std::vector<uint8_t>{5, 5, 5, 5, 5, 0, 0, 0}));
    // (9, 3): 19 literal codes follow.
    std::vector<uint8_t> literal = {9, 3};
    // The values run from 1 to 15 and then start again, so no literal is 0 and a skipped one would
    // shift the pattern visibly.
    for (uint8_t i = 0; i < 19; i++) literal.push_back(uint8_t(i % 15 + 1));
    literal.push_back(12);
    literal.push_back(0);
    std::vector<uint8_t> l = codes(literal);
    // 19 nibbles fill nine whole bytes, and the nineteenth has no partner and is not counted. That
    // is why only 18 are compared below.
    ASSERT_EQ(unpackspriteframe(l.data(), uint32_t(l.size()), out.data(), uint32_t(out.size())), 9u);
    std::vector<uint8_t> got = nibbles(out, 18);
    for (uint8_t i = 0; i < 18; i++) EXPECT_EQ(got[i], i % 15 + 1);
}

TEST(SpriteFrames, UnpackingStopsAtBothEnds) {
    // A run of 63 transparent nibbles, many times, into 8 bytes: nothing past the buffer.
    std::vector<uint8_t> data = codes({15, 15, 15, 15, 15, 15, 15, 15});
    // The buffer is twice the capacity passed in. Bytes 8 to 15 keep the 0xEE fill as a guard that
    // shows any overrun.
    std::vector<uint8_t> out(16, 0xEE);
    EXPECT_EQ(unpackspriteframe(data.data(), uint32_t(data.size()), out.data(), 8), 8u);
    for (size_t i = 8; i < 16; i++) EXPECT_EQ(out[i], 0xEE);
    // Literals promised past the data's end: the unpacking stops where the data does.
    std::vector<uint8_t> cut = codes({11, 15, 1, 2});
    // Only the literals 1 and 2 follow the count pair, and together they make the single byte
    // reported.
    EXPECT_EQ(unpackspriteframe(cut.data(), uint32_t(cut.size()), out.data(), 16), 1u);
}

TEST(SpriteFrames, ThePackerRoundTrips) {
    std::vector<uint8_t> pixels;
    // Seven pixels in every 21 are a transparent stretch. Elsewhere i * 7 / 5 grows by 1 or 2 a
    // step, so neighbours differ, and the data mixes long runs with stretches that do not repeat.
    for (int i = 0; i < 400; i++) pixels.push_back(uint8_t((i / 7) % 3 == 0 ? 0 : (i * 7 / 5) % 16));
    std::vector<uint8_t> packed = MKSPRITE_pack(pixels);
    std::vector<uint8_t> out(200, 0);
    // 400 pixels at two a byte need exactly 200 bytes, so a short or failed unpacking shows in the
    // count before the pixels are compared.
    ASSERT_EQ(unpackspriteframe(packed.data(), uint32_t(packed.size()), out.data(), uint32_t(out.size())), 200u);
    EXPECT_EQ(nibbles(out, 400), pixels);
}

// A full turn is 4096 units and each direction covers 512. The unmirrored rows fit ((facing -
// camera + 255) & 4095) >> 9: camera 255 gives 0, camera 256 wraps to 4095 >> 9 = 7, and -256 is
// still 0 while -257 gives 1. The mirrored rows come out four directions further round, so 0
// becomes 4 and 7 becomes 3.
TEST(SpriteDirections, EightDirectionsCentredOnTheFacing) {
    const struct {
        int32_t camera, facing;
        bool mirrored;
        int32_t direction;
    } rows[] = {
        {0, 0, false, 0},      {255, 0, false, 0},     {256, 0, false, 7},     {-256, 0, false, 0},
        {-257, 0, false, 1},   {1024, 0, false, 6},    {2048, 0, false, 4},    {3072, 0, false, 2},
        {1000, 1000, false, 0}, {0, 1024, false, 2},   {0, 0, true, 4},        {256, 0, true, 3},
    };
    for (const auto& r : rows)
        EXPECT_EQ(spritedirection(r.camera, r.facing, r.mirrored), r.direction)
            << "camera " << r.camera << " facing " << r.facing << (r.mirrored ? " mirrored" : "");
}

class SpritePalettes : public PixelTest {};

TEST_F(SpritePalettes, MasksBySizeAndNoFreeSlot) {
    // A pool of two slots is filled by the next two allocations, so the third has to be refused
    // with -1.
    initspritepalettes(2);
    std::vector<uint16_t> sixteen(16, 0x001F), all(256, 0x001F);   // the low five bits set
    int32_t a = allocspritepalette(16, sixteen.data());
    int32_t b = allocspritepalette(256, all.data());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(allocspritepalette(16, sixteen.data()), -1) << "no slot free";
    // The slot number is not the palette's own number, so spritepaletteid() translates it before
    // the lookup. The comparisons below mask off the top byte and look at colour only.
    const uint32_t* e16 = static_cast<const uint32_t*>(PIX_getpalette(spritepaletteid(a))->entries);
    const uint32_t* e256 = static_cast<const uint32_t*>(PIX_getpalette(spritepaletteid(b))->entries);
    EXPECT_EQ(e16[0] & 0x00FFFFFF, 0xF80000u) << "16 entries: red in the low five bits";
    EXPECT_EQ(e256[0] & 0x00FFFFFF, 0x0000F8u) << "256 entries: red in bits 10-14, so these are blue";
    // The count is taken with both slots in use. Freeing one gives before - 1, the new allocation
    // brings it back, and killing both leaves before - 2.
    uint32_t before = PIX_palettecount();
    freespritepalette(a);
    EXPECT_EQ(PIX_palettecount(), before - 1);
    EXPECT_EQ(spritepaletteid(a), -1);
    // The freed slot 0 is handed out again, while slot 1 stays taken.
    EXPECT_EQ(allocspritepalette(16, sixteen.data()), 0);
    killspritepalettes();
    EXPECT_EQ(PIX_palettecount(), before - 2);
    EXPECT_EQ(spritepaletteid(0), -1);
}

}  // namespace

namespace {

// Sprites made through the object system on a bank of two steps whose frames number step x 8 +
// direction; no texture manager runs, so only the frame choice is seen.
class SpriteObjects : public PixelTest {
protected:
    // The bank is made from these bytes, so they are held in the fixture for as long as the tests
    // use it.
    std::vector<uint8_t> bytes;
    const SeqBank* bank = nullptr;
    ObjList* list = nullptr;
    void SetUp() override {
        PixelTest::SetUp();
        MkSpriteBank b;
        b.palettes.push_back({});
        for (uint16_t step = 0; step < 2; step++) {
            std::array<uint16_t, 8> row{};
            for (uint16_t d = 0; d < 8; d++) {
                MkSpriteFrame f;
                f.width = 4;
                f.height = 2;
                // Eight pixels fill the 4 by 2 frame. The colour d + 1 is never 0, the transparent
                // value.
                f.pixels.assign(8, uint8_t(d + 1));
                b.frames.push_back(f);
                // Step 1, direction 3 is frame 11. This holds only while frames are pushed in the
                // same order as the rows.
                row[d] = uint16_t(step * 8 + d);
            }
            b.directions.push_back(row);
        }
        b.sequences = {{4, 0, {0, 1, 0x8100}}};
        bytes = MKSPRITE_build(b);
        bank = ANIM_relocate(bytes.data(), uint32_t(bytes.size()));
        // Static, so the address given to OBJ_init stays valid after SetUp returns.
        static ObjTypeTable types{};
        types.objectpoolsize = 8;
        types.listpoolsize = 2;
        // Types 6 and 11 share their create and kill routines and differ only in how they are
        // drawn.
        types.rows[6] = ObjTypeRow{4, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawspriteobject};
        types.rows[11] = ObjTypeRow{4, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawgroundspriteobject};
        list = OBJ_init(&types);
    }
    void TearDown() override {
        OBJ_shutdown();
        ANIM_forgetbanks();
        // A test may have pointed lightangles at an array on its own stack, which is gone by now,
        // so the services are cleared before the next test.
        sceneservices = SceneServices{};
        PixelTest::TearDown();
    }
};

// At creation the facing is used directly as a column, not as an angle: the frame is step * 8 plus
// the facing held to 0 to 7. Facing 1024 at step 1 gives 8 + 7 = 15, and -5 at step 0 gives 0.
TEST_F(SpriteObjects, TheCreationFrameTakesTheFacingColumnClampedToTheRow) {
    const struct {
        int16_t facing;
        uint16_t step;
        uint16_t frame;
    } cases[] = {{3, 0, 3}, {0, 1, 8}, {7, 1, 15}, {1024, 1, 15}, {-5, 0, 0}};
    for (const auto& c : cases) {
        SpriteCreateArgs args{};
        args.bank = bank;
        args.facing = c.facing;
        args.step = c.step;
        // Counting from the current number keeps the check independent of sprites that already
        // exist.
        int32_t live = livesprites();
        ObjRecord* sprite = OBJ_create(list, 6, &args);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(spriteinstance(sprite)->frame, c.frame) << "facing " << c.facing;
        EXPECT_EQ(spriteinstance(sprite)->width, 4);
        EXPECT_EQ(livesprites(), live + 1);
        OBJ_destroy(list, sprite);
        EXPECT_EQ(livesprites(), live);
    }
}

TEST_F(SpriteObjects, ScalesGroundSerialsAndTheLightAngleRepair) {
    int16_t angles[7] = {5, 1, 2, 3, 4, 5, 6};
    // The pointer must be in place before resetsprites(), which repairs the angles through it.
    sceneservices.lightangles = angles;
    resetsprites();
    EXPECT_EQ(angles[0], 1);
    EXPECT_EQ(angles[1], 768);
    EXPECT_EQ(angles[4], 256);
    SpriteCreateArgs args{};
    args.bank = bank;
    // Type 11 is the ground sprite, and the first two made after the reset are numbered 0 and 1.
    ObjRecord* a = OBJ_create(list, 11, &args);
    ObjRecord* b = OBJ_create(list, 11, &args);
    EXPECT_EQ(spriteinstance(a)->serial, 0u);
    EXPECT_EQ(spriteinstance(b)->serial, 1u);
    setspritescaleh(a, -0x8000);
    setspritescalev(a, 0x10000);
    // The sign of the horizontal scale is dropped and 0x8000 / 256 gives 128. The vertical scale
    // keeps one bit more: 0x10000 / 128 gives 512.
    EXPECT_EQ(spriteinstance(a)->scaleh, 128);
    EXPECT_EQ(spriteinstance(a)->scalev, 512);
}

}  // namespace
