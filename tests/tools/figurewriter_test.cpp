// The sideline figures rendered from the player model: whole figures standing on the pictures' last
// row, in the palette ramps of their look, seen differently from each side; and the figure palette
// the game fills with a team's colours.
#include "mkdata/figurewriter.h"
#include "mkdata/playerartwriter.h"

#include "scene/teamtextures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Census {
    int count = 0, top = MKFIG_HEIGHT, bottom = -1, left = MKFIG_WIDTH, right = -1;
    int jersey = 0, skin = 0, pants = 0, khaki = 0, helmet = 0;
};

Census census(const MkFigurePicture& pic) {
    Census c;
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            const uint8_t v = pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)];
            if (!v) continue;
            ++c.count;
            c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
            c.left = std::min(c.left, x), c.right = std::max(c.right, x);
            c.jersey += v >= PAL_JERSEY && v < PAL_JERSEYEND;
            c.skin += v >= PAL_SKIN;
            c.pants += v >= ARTRAMP_PANTS && v < ARTRAMP_PANTS + 8;
            c.khaki += v >= FIGRAMP_KHAKI && v < FIGRAMP_KHAKI + 8;
            c.helmet += v >= ARTRAMP_HELMET && v < ARTRAMP_HELMET + 8;
        }
    return c;
}

TEST(FigureWriter, EveryLookIsAWholeFigureOnTheGroundInItsOwnColours) {
    MkFigureLook player, kneeling, coach, official;
    coach.helmet = false;
    coach.cap = coach.headset = coach.clipboard = coach.khaki = true;
    official.official = true;
    const struct {
        const char* what;
        MkFigureLook look;
        MkPoseKind pose;
        bool jersey, pants, khaki, helmet;
    } rows[] = {
        {"a player standing", player, POSE_STAND, true, true, false, true},
        {"a player kneeling", kneeling, POSE_KNEEL, true, true, false, true},
        {"a player with arms crossed", player, POSE_ARMSCROSSED, true, true, false, true},
        {"a player clapping", player, POSE_CLAP, true, true, false, true},
        {"a coach", coach, POSE_STAND, true, false, true, false},
        // The officials' art keeps the team layout: the striped shirt on the jersey ramp, the cap on the helmet's.
        {"an official", official, POSE_STAND, true, true, false, true},
    };
    for (const auto& row : rows)
        for (int view = 0; view < 5; ++view) {
            SCOPED_TRACE(std::string(row.what) + ", view " + std::to_string(view));
            const MkFigurePicture pic = MKFIG_render(row.look, row.pose, 0, 1, view);
            ASSERT_EQ(pic.pixels.size(), size_t(MKFIG_WIDTH) * MKFIG_HEIGHT);
            const Census c = census(pic);
            // Standing on the last row (its outline), inside the picture on every other side.
            EXPECT_EQ(c.bottom, MKFIG_HEIGHT - 1);
            EXPECT_GT(c.top, 0);
            EXPECT_GT(c.left, 0);
            EXPECT_LT(c.right, MKFIG_WIDTH - 1);
            // Tall enough to read: a standing man is over four fifths of the picture, kneeling less.
            const int tall = c.bottom - c.top;
            if (row.pose == POSE_KNEEL) {
                EXPECT_LT(tall, MKFIG_HEIGHT * 3 / 4);
            } else {
                EXPECT_GT(tall, MKFIG_HEIGHT * 4 / 5);
            }
            EXPECT_GT(c.count, 350);
            EXPECT_EQ(c.jersey > 20, row.jersey);
            EXPECT_EQ(c.pants > 10, row.pants);
            EXPECT_EQ(c.khaki > 10, row.khaki);
            EXPECT_EQ(c.helmet > 10, row.helmet);
        }
}

TEST(FigureWriter, TheViewsShowDifferentSidesAndTheFaceOnlyFromTheFront) {
    MkFigureLook bare;
    bare.helmet = false;
    MkFigurePicture pics[5];
    for (int view = 0; view < 5; ++view) pics[view] = MKFIG_render(bare, POSE_ARMSCROSSED, 0, 1, view);
    for (int a = 0; a < 5; ++a)
        for (int b = a + 1; b < 5; ++b) EXPECT_NE(pics[a].pixels, pics[b].pixels) << a << " " << b;
    // Seen from the side the figure is narrower than from the front.
    const Census side = census(pics[2]), front = census(pics[4]), back = census(pics[0]);
    EXPECT_LT(side.right - side.left, front.right - front.left);
    // The crossed forearms' skin shows in front of the chest, not from behind.
    EXPECT_GT(front.skin, back.skin + 20);
}

TEST(FigureWriter, TheFigurePaletteIsTheArtsWithTheFiguresOwnRamps) {
    const std::vector<uint8_t> team = MKART_palette(ARTPAL_TEAM, 7, 0), skin = MKART_palette(ARTPAL_SKIN, 0, 0);
    const std::vector<uint16_t> pal = MKFIG_palette(7, false);
    ASSERT_EQ(pal.size(), 256u);
    auto entry = [](const std::vector<uint8_t>& p, size_t i) { return uint16_t(p[2 * i] | p[2 * i + 1] << 8); };
    for (size_t i = 1; i < ARTRAMP_END; ++i) EXPECT_EQ(pal[i], entry(team, i)) << i;
    for (size_t i = PAL_SKIN; i < 256; ++i) EXPECT_EQ(pal[i], entry(skin, i)) << i;
    // The figures' ramps run from dark to light.
    for (uint32_t first : {FIGRAMP_KHAKI, FIGRAMP_HEADSET, FIGRAMP_BOARD, FIGRAMP_HAIR}) {
        auto red = [&](size_t i) { return pal[i] >> 10 & 31; };
        EXPECT_GT(pal[first], 0) << first;
        EXPECT_GT(red(first + 7), red(first)) << first;
    }
    // Another team: other colours on the same indices.
    EXPECT_NE(MKFIG_palette(8, false)[PAL_JERSEY + 14], pal[PAL_JERSEY + 14]);
}

}  // namespace
