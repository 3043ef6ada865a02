/*
 * Checks a background of tiles and the nine overlay pictures that fade in and out above it. The
 * opacity is first tested as a plain function of the elapsed ticks. The fixture then shows, hides
 * and animates backgrounds for screens that differ in their image number. The row shown, the tiles
 * and the elapsed time are kept between calls, so each fixture test starts and ends with a reset.
 */
#include "dressing_fixture.h"

#include "engine/frameclock.h"
#include "engine/random.h"
#include "ui/backgrounds.h"

#include <vector>

namespace {

TEST(BackgroundOverlays, OpacityRisesWithinAGroupAndTheGroupFadesOutTogether) {
    const OverlayRow& row = backgroundrows[0];   // maxima 0.4, 0.45, 0.4, 0.4, 0.6, 0.7, 0.4, 0.35, 0.4
    struct Case {
        uint32_t elapsed;
        // -1 is a picture not shown; 0 is one at the very start of its fade.
        int32_t alpha[9];
    };
    // A period is 120 ticks, so nine pictures make a cycle of 1080. Values round to the nearest:
    // at 300, half way through a period, 0.45 x 255 x 60 / 120 = 57.4 gives 57, and at 1079, 0.4 x
    // 255 x 1 / 120 = 0.85 gives 1.
    const Case cases[] = {
        // 100 ticks in: the first at its maximum, the second at 100/120 of its own.
        {100, {102, 96, -1, -1, -1, -1, -1, -1, -1}},
        {120, {102, 115, 0, -1, -1, -1, -1, -1, -1}},
        {240, {102, 115, 102, 0, -1, -1, -1, -1, -1}},
        // The group's last period: all three fade out while the next group's first fades in.
        {300, {51, 57, 51, 51, -1, -1, -1, -1, -1}},
        {360, {-1, -1, -1, 102, 0, -1, -1, -1, -1}},
        // The last group hands over to the first picture of the cycle.
        {1079, {101, -1, -1, -1, -1, -1, 1, 1, 1}},
        {1080 + 100, {102, 96, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases)
        for (int n = 0; n < 9; n++) EXPECT_EQ(BG_overlayalpha(row, n, c.elapsed), c.alpha[n]) << c.elapsed << " picture " << n;
    EXPECT_EQ(BG_overlayalpha(row, 9, 0), -1);
    EXPECT_EQ(BG_overlayalpha(row, -1, 0), -1);
}

class Backgrounds : public DressingFrame {
protected:
    ScreenDef random{nullptr, nullptr, nullptr, nullptr, nullptr, 0, {11, 0}, 255, 0};
    // A second screen with the image of random, to tell a change of screen from a change of image.
    ScreenDef same{nullptr, nullptr, nullptr, nullptr, nullptr, 0, {11, 0}, 255, 0};
    ScreenDef night{nullptr, nullptr, nullptr, nullptr, nullptr, 0, {19, 0}, 255, 0};
    ScreenDef unset{nullptr, nullptr, nullptr, nullptr, nullptr, 0, {255, 255}, 255, 0};
    // Set when SetUp made the random streams, so that TearDown leaves streams made elsewhere
    // alone.
    bool ownstreams = false;
    void SetUp() override {
        DressingFrame::SetUp();
        resetbackground();
        if (!RandStreams) {
            RAND_init(10);
            ownstreams = true;
        }
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, while the base class's frame still stands.
        hidebackground(SCR_active(), SCR_curpane(), nullptr);
        resetbackground();
        if (ownstreams) RAND_shutdown();
        DressingFrame::TearDown();
    }
    // Opacity as drawn: -1 for a missing or hidden overlay, 255 for one without the alpha flag.
    static int32_t shownalpha(int n) {
        ImageObj* image = imagedata(BG_overlay(n));
        if (!image || !image->shown) return -1;
        return (image->flags & IMAGEF_ALPHA) ? image->alpha : 255;
    }
};

TEST_F(Backgrounds, ImageElevenIsOneOfFourSetsDrawnOnStreamOneAndTheSameImageKeepsIt) {
    EXPECT_EQ(BG_imageof(&unset), -1);
    EXPECT_EQ(BG_imageof(&random), 11);
    const uint32_t stream0 = RandStreams[0], stream1 = RandStreams[1];
    showbackground(SCR_active(), &random);
    // The draw must leave stream 0 alone, or showing a background would shift the numbers its
    // other users get.
    EXPECT_EQ(RandStreams[0], stream0);
    EXPECT_NE(RandStreams[1], stream1);
    const int row = BG_rowshown();
    ASSERT_GE(row, 0);
    ASSERT_LT(row, BG_ROWS);
    for (int i = 0; i < BG_TILES; i++) {
        ImageObj* tile = imagedata(BG_tile(i));
        ASSERT_NE(tile, nullptr) << i;
        EXPECT_EQ(tile->source, uint32_t(backgroundrows[row].base + i));
        EXPECT_EQ(tile->layer, BG_TILELAYER);
        // Four tiles a row, each step 160 across and 240 down: tile 5 is at 160, 240.
        EXPECT_EQ(tile->x, 160 * (i % 4));
        EXPECT_EQ(tile->y, 240 * (i / 4));
    }
    for (int i = 0; i < 9; i++) {
        ImageObj* overlay = imagedata(BG_overlay(i));
        ASSERT_NE(overlay, nullptr) << i;
        EXPECT_EQ(overlay->source, backgroundrows[row].list[i].image);
        EXPECT_EQ(overlay->layer, BG_OVERLAYLAYER);
    }
    ObjRecord* first = BG_tile(0);
    // The hide is told which screen comes next. As that one has the same image, the tiles stay,
    // the same objects, and no new set is drawn; night has another image, so the later hide
    // removes them.
    hidebackground(SCR_active(), &random, &same);
    showbackground(SCR_active(), &same);
    EXPECT_EQ(BG_tile(0), first);
    EXPECT_EQ(BG_rowshown(), row);
    hidebackground(SCR_active(), &same, &night);
    EXPECT_EQ(BG_tile(0), nullptr);
    showbackground(SCR_active(), &night);
    EXPECT_EQ(BG_rowshown(), 1);
    // The row's base is 19, so its eighth tile is 19 + 7.
    EXPECT_EQ(imagedata(BG_tile(7))->source, 26u);
}

TEST_F(Backgrounds, TheAnimationStepsWithTheFrameCounterAndFreezesOverAGap) {
    showbackground(SCR_active(), &night);
    const uint32_t start = uint32_t(clockframes);
    for (uint32_t t = start; t <= start + 100; t += 2) animatebackground(t);
    EXPECT_EQ(BG_elapsed(), 100u);
    EXPECT_EQ(shownalpha(0), 115);   // 0.45 x 255
    EXPECT_EQ(shownalpha(1), 85);    // 0.4 x 255 x 100 / 120
    EXPECT_EQ(shownalpha(2), -1);
    animatebackground(start + 400);  // a pause: nothing moves
    EXPECT_EQ(BG_elapsed(), 100u);
    // The pause was dropped but its counter value was kept, so this step is 5 ticks from 400 and
    // counts. Five is the longest step that does; the six ticks below are a gap.
    animatebackground(start + 405);
    EXPECT_EQ(BG_elapsed(), 105u);
    animatebackground(start + 411);  // six ticks: frozen again
    EXPECT_EQ(BG_elapsed(), 105u);
}

TEST_F(Backgrounds, AFrameCounterThatWrapsKeepsTheAnimationGoing) {
    showbackground(SCR_active(), &night);
    uint32_t t = 0xFFFFFFF0u;
    animatebackground(t);             // a gap from the start: the animation is taken up here
    const uint32_t before = BG_elapsed();
    // The counter passes zero on the eighth step. The unsigned difference is still 2 there, so 20
    // steps add 40.
    for (int i = 0; i < 20; i++) animatebackground(t += 2);
    EXPECT_EQ(BG_elapsed(), before + 40);
}

}  // namespace
