// Animated image objects: the builder's FLIC animations of the picture archive shown frame by frame
// through the timed countdown, a continued animation across two archive entries, the palette kept from
// the first upload, rewinding, and picture-strip frames.
#include "image_fixture.h"

#include "engine/memory.h"
#include "mkdata/flicwriter.h"
#include "mkdata/picturewriter.h"
#include "render/flic.h"
#include "render/pix01anims.h"
#include "render/timedobjects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Whether the display pixel shows the 24-bit colour (within the rounding to 5-6-5).
bool showsrgb(uint16_t pixel, const uint8_t* rgb) {
    const int r = pixel >> 11, g = (pixel >> 5) & 63, b = pixel & 31;
    return std::abs(r - (rgb[0] >> 3)) <= 1 && std::abs(g - (rgb[1] >> 2)) <= 2 && std::abs(b - (rgb[2] >> 3)) <= 1;
}

class FlicImage : public ImageFrame {
protected:
    void SetUp() override {
        ImageFrame::SetUp();
        open();
        ASSERT_NE(openpicturearchive(0, "pix01.dat", 6408), ARC_NONE);
    }
    // Pixels of the frame that do not show the animation frame's colours at (x0, y0).
    static int wrongpixels(const std::vector<uint16_t>& screen, const MkFlic& flic, size_t frame, int x0, int y0) {
        int wrong = 0;
        for (int y = 0; y < flic.height; y++)
            for (int x = 0; x < flic.width; x++) {
                const uint8_t index = flic.frames[frame].pixels[size_t(y) * flic.width + size_t(x)];
                if (index == 0) continue;  // the colour key
                wrong += !showsrgb(at(screen, x0 + x, y0 + y), &flic.palette[3 * index]);
            }
        return wrong;
    }
};

TEST_F(FlicImage, SpinningBallPlaysAtTheObjectsPeriodAndLoops) {
    const MkFlic flic = MKFLIC_spinningball();
    ImageDecl decl{};
    decl.source = PIX01_SPINNINGBALL;
    decl.x = 100;
    decl.y = 50;
    ObjRecord* object = make(decl);
    ImageObj* image = imagedata(object);
    ASSERT_NE(image->anim, nullptr);
    EXPECT_NE(image->flags & IMAGEF_FLIC, 0u);
    EXPECT_EQ(image->layoutwidth, flic.width);
    EXPECT_EQ(image->layoutheight, flic.height);
    EXPECT_EQ(image->bits, 8);
    EXPECT_EQ(timedobjectcount(), 1u);
    setobjectbyte(object, FLIC_LOOP);
    setanimperiod(object, TIMER_SECOND / 10);  // ten frames a second

    // Frame 1 until the countdown has run out; each draw after that shows the next frame.
    updateframe();
    EXPECT_EQ(wrongpixels(front(), flic, 0, 100, 50), 0);
    ticktimers(3);  // 180 of 360 units
    updateframe();
    EXPECT_EQ(wrongpixels(front(), flic, 0, 100, 50), 0);
    EXPECT_EQ(image->anim->index, 0);
    ticktimers(3);
    updateframe();  // drawn as frame 1, then stepped
    updateframe();
    EXPECT_EQ(image->anim->index, 1);
    EXPECT_EQ(wrongpixels(front(), flic, 1, 100, 50), 0);
    for (size_t k = 2; k < flic.frames.size() + 3; k++) {
        ticktimers(6);
        updateframe();
        updateframe();
        ASSERT_EQ(image->anim->index, k % flic.frames.size()) << k;
        ASSERT_EQ(wrongpixels(front(), flic, k % flic.frames.size(), 100, 50), 0) << "frame " << k;
    }
    rewindanim(object);
    EXPECT_EQ(object->vel[0], TIMER_SECOND / 10);
    updateframe();
    EXPECT_EQ(wrongpixels(front(), flic, 0, 100, 50), 0);
    OBJ_destroy(scene, object);
    EXPECT_EQ(timedobjectcount(), 0u);
}

TEST_F(FlicImage, LoadingAnimationContinuesIntoItsSecondEntryAndStops) {
    const MkFlic flic = MKFLIC_loadinganim();
    ImageDecl decl{};
    decl.source = PIX01_LOADINGANIM;
    decl.flags = IMAGEF_FLICPAIR;
    ObjRecord* object = make(decl);
    ImageObj* image = imagedata(object);
    ASSERT_NE(image->anim, nullptr);
    ASSERT_NE(image->buffer2, nullptr);
    size_t shown = 0;
    for (int draw = 0; draw < 100 && image->anim->index != FLIC_STOPPED; draw++) {
        updateframe();  // every draw steps (period 0)
        if (image->anim->index == FLIC_STOPPED) break;
        ASSERT_EQ(image->anim->index, ++shown) << draw;
    }
    EXPECT_EQ(shown, flic.frames.size() - 1);
    EXPECT_EQ(image->anim->index, FLIC_STOPPED);
    EXPECT_EQ(image->picture, nullptr);  // the first entry's buffer went at the switch
    // The last frame stays on screen.
    updateframe();
    EXPECT_EQ(wrongpixels(front(), flic, flic.frames.size() - 1, 0, 0), 0);
}

TEST_F(FlicImage, DestroyedWhileTheSecondEntryLoads) {
    ImageDecl decl{};
    decl.source = PIX01_LOADINGANIM;
    decl.flags = IMAGEF_FLICPAIR;
    ObjRecord* object = make(decl);
    OBJ_destroy(scene, object);  // waits for the load before freeing its buffer
    EXPECT_EQ(timedobjectcount(), 0u);
}

TEST_F(FlicImage, PaletteChangesAfterTheFirstUploadAreNotApplied) {
    MkFlic first{8, 4, 50, std::vector<uint8_t>(768, 0), {{std::vector<uint8_t>(32, 5)}}};
    first.palette[15] = 200;  // entry 5 red
    MkFlic second = first;
    second.palette[15] = 0;
    second.palette[17] = 200;  // entry 5 blue
    std::vector<uint8_t> file = MKFLIC_file(first);
    // Frame 2: the same picture with the other palette.
    std::vector<uint8_t> frame2 = MKFLIC_frame(second, nullptr, second.frames[0].pixels, true, nullptr);
    file.insert(file.end(), frame2.begin(), frame2.end());
    file[6] = 2;
    ImageDecl decl{};
    decl.flags = IMAGEF_POINTER;
    decl.data = file.data();
    decl.datasize = uint32_t(file.size());
    ObjRecord* object = make(decl);
    ImageObj* image = imagedata(object);
    ASSERT_NE(image->anim, nullptr);
    updateframe();  // steps to frame 2 after drawing frame 1
    EXPECT_EQ(image->anim->index, 1);
    EXPECT_EQ(image->anim->palette[17], 200);
    updateframe();
    const uint8_t red[3] = {200, 0, 0};
    EXPECT_TRUE(showsrgb(at(front(), 3, 2), red));
}

TEST_F(FlicImage, StripFramesGoIntoTheFirstPiece) {
    // A 4 x 2 picture and a strip of three frames of it, each one colour.
    std::vector<uint16_t> colours(256, 0);
    colours[1] = 0xFC00;  // red
    colours[2] = 0x83E0;  // green
    colours[3] = 0x801F;  // blue
    const std::vector<uint8_t> record = MKPIC_record(4, 2, 8, std::vector<uint8_t>(8, 1), colours);
    ImageDecl decl{};
    decl.flags = IMAGEF_POINTER;
    decl.data = record.data();
    decl.datasize = uint32_t(record.size());
    decl.x = 10;
    decl.y = 10;
    ObjRecord* object = make(decl);
    std::vector<uint8_t> strip;
    for (uint8_t k = 1; k <= 3; k++) strip.insert(strip.end(), 8, k);
    EXPECT_EQ(uploadframe(strip.data(), uint32_t(strip.size()), object, 2), 1);
    updateframe();
    EXPECT_TRUE(near(at(front(), 11, 11), 0x801F));
    EXPECT_EQ(uploadframe(strip.data(), uint32_t(strip.size()), object, 3), 0);  // past the strip
    EXPECT_EQ(uploadframe(strip.data(), uint32_t(strip.size()) - 1, object, 2), 0);
}

}  // namespace
