// The scene lighting sets through the light hook, and the outline box's line commands.
#include "render/lighting.h"

#include "engine/frameclock.h"
#include "engine/objects.h"
#include "render/ordertable.h"
#include "render/views.h"
#include "recordingbackend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct HookCall {
    int32_t index;
    uint8_t red, green, blue;
    bool on;
};
// The hook is a plain function with no context argument, so its calls are gathered here and the
// list is emptied before each count.
std::vector<HookCall> hookcalls;

void recordhook(int32_t index, const LightColour& colour, const int32_t*, bool on) {
    hookcalls.push_back({index, colour.red, colour.green, colour.blue, on});
}

class Lighting : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        hookcalls.clear();
        setlighthook(recordhook);
    }
    void TearDown() override {
        // Lighting is freed while the hook is still installed; the hook then goes, so recordhook
        // stays out of later tests.
        freelighting();
        setlighthook(nullptr);
        RecordingTest::TearDown();
    }
};

TEST_F(Lighting, SetsPassTheirLightsOnAndTheRestOff) {
    struct Case {
        int32_t set;
        uint8_t ambient[3];
        int on;   // lights handed on, from light 0
    } cases[] = {{0, {0, 0, 0}, 1}, {1, {0, 0, 0}, 1}, {2, {176, 176, 184}, 1}, {3, {16, 16, 16}, 0}};
    for (const Case& c : cases) {
        hookcalls.clear();
        setlighting(c.set);
        // One call for the ambient colour, with index -1, then one for each of the lights 0 to 6,
        // on or off. The indexing below relies on all eight, hence the ASSERT.
        ASSERT_EQ(hookcalls.size(), 8u) << c.set;
        EXPECT_EQ(hookcalls[0].index, -1);
        EXPECT_EQ((std::vector<uint8_t>{hookcalls[0].red, hookcalls[0].green, hookcalls[0].blue}),
                  (std::vector<uint8_t>{c.ambient[0], c.ambient[1], c.ambient[2]}));
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(hookcalls[size_t(i) + 1].index, i);
            // Unused lights are passed as off rather than left out, so a light of the set before
            // cannot stay lit.
            EXPECT_EQ(hookcalls[size_t(i) + 1].on, i < c.on) << c.set << " light " << i;
        }
        EXPECT_EQ(getlighting()->count, uint32_t(c.on));
    }
    setlighting(1);
    const SceneLight* light = getlight(0);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->colour.red, 38);
    EXPECT_EQ(light->colour.green, 38);
    EXPECT_EQ(light->colour.blue, 28);
    EXPECT_EQ(light->x, 35840);
    EXPECT_EQ(getlight(7), nullptr);
    EXPECT_EQ(getlight(-1), nullptr);
    // A set outside the table changes nothing.
    hookcalls.clear();
    // The table ends at set 3, so 4 makes no hook call and set 1 stays in force, as its red of 38
    // shows.
    setlighting(4);
    EXPECT_TRUE(hookcalls.empty());
    EXPECT_EQ(getlight(0)->colour.red, 38);
}

// One line command in whole pixels, the fraction of its 16.16 coordinates dropped, with the
// colours of its two ends.
struct Line {
    int32_t x0, y0, x1, y1;
    uint32_t c0, c1;
};

class OutlineBoxTest : public RecordingTest {
protected:
    OrderTable* table = nullptr;
    ViewRec view{};
    ObjRecord object{};
    OutlineBox box{};
    void SetUp() override {
        RecordingTest::SetUp();
        initviews();
        table = createordertable(8, 4);
        view.table = table;
        currentview = &view;
        // The code under test reaches the box through object.data, so a test can read the phase
        // from box after a run.
        object.data = &box;
    }
    void TearDown() override {
        // view is a member of the fixture, so currentview must leave it before the fixture is
        // destroyed.
        currentview = mainview();
        killordertable(table);
        killallviews();
        frameticks = 0;
        RecordingTest::TearDown();
    }
    // Runs the callbacks the box queued into layer 2 and reads back the line commands of its bucket.
    std::vector<Line> run(const OutlineBox& made) {
        createoutlinebox(&object, &made);
        EXPECT_EQ(object.flags, OBJF_ACTIVE);
        // A test may call run several times; without emptying these, lines of the previous run
        // would be read again.
        emptylayers(table);
        emptybuckets(table);
        resetdrawpool();
        drawoutlinebox(&object, table);
        std::vector<Line> lines;
        // Drawing has two stages: drawoutlinebox queues callbacks in the layer, and these put the
        // line commands into the bucket.
        for (DrawEntry* e = table->layers[OUTLINEBOX_LAYER].first; e; e = e->next) e->callback(e->object);
        for (DrawCmd* c = table->buckets[made.bucket]; c->type != DRAWCMD_MARKERTYPE; c = nextcommand(c)) {
            EXPECT_EQ(c->type, 0);
            // The payload follows the header: two points of three 16.16 values, 24 bytes, then two
            // packed colours.
            const uint8_t* at = reinterpret_cast<const uint8_t*>(c) + sizeof(DrawCmd);
            int32_t p[6];
            std::memcpy(p, at, sizeof p);
            EXPECT_EQ(p[2], 600 << 16);
            uint32_t c0, c1;
            std::memcpy(&c0, at + 24, 4);
            std::memcpy(&c1, at + 28, 4);
            lines.insert(lines.begin(), Line{p[0] >> 16, p[1] >> 16, p[3] >> 16, p[4] >> 16, c0, c1});  // newest first
        }
        return lines;
    }
};

TEST_F(OutlineBoxTest, SolidRunsCounterClockwiseFromColourAToB) {
    OutlineBox made{0, {255, 0, 0}, {0, 0, 255}, 100, 50, 200, 80, 0, 0, 0, 3, 12345};
    std::vector<Line> lines = run(made);
    // The last value given above is 12345, yet the phase reads 0 after a solid draw.
    EXPECT_EQ(int32_t{box.phase}, 0);
    ASSERT_EQ(lines.size(), 4u);
    // A 640 x 480 display: no offset.
    const int32_t expected[4][4] = {{300, 50, 100, 50}, {100, 50, 100, 130}, {100, 130, 300, 130}, {300, 130, 300, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ((std::vector<int32_t>{lines[size_t(i)].x0, lines[size_t(i)].y0, lines[size_t(i)].x1, lines[size_t(i)].y1}),
                  (std::vector<int32_t>(expected[i], expected[i] + 4)))
            << i;
        EXPECT_EQ(lines[size_t(i)].c0, 0xFF0000FFu);   // bytes red, green, blue, alpha 255
        EXPECT_EQ(lines[size_t(i)].c1, 0xFFFF0000u);
    }
    // Other modes draw nothing.
    made.mode = 2;
    EXPECT_TRUE(run(made).empty());
}

TEST_F(OutlineBoxTest, DashedPatternMovesWithTheTicksAndWraps) {
    OutlineBox made{1, {255, 255, 255}, {255, 255, 255}, 0, 0, 40, 40, 3, 2, 20, 1, 0};
    frameticks = 0;
    std::vector<Line> still = run(made);
    // Each 20-pixel dash length draws 10 pixels: two dashes per 40-pixel edge.
    ASSERT_EQ(still.size(), 8u);
    // The top edge runs from right to left, so its dashes are 40 to 30 and, after a gap of 10, 20
    // to 10.
    EXPECT_EQ(still[0].x0, 40);
    EXPECT_EQ(still[0].x1, 30);
    // 4 ticks at 3 per 2 ticks: the phase grows by 6 pixels; the first (top) edge starts 6 pixels on.
    frameticks = 4;
    std::vector<Line> moved = run(made);
    EXPECT_EQ(int32_t{box.phase}, 6 << 16);
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved[0].x0, 40);
    // Six pixels of the first 10-pixel dash have already passed, so 4 remain.
    EXPECT_EQ(moved[0].x1, 36);
    // 14 ticks: 21 pixels, wrapped by the dash length to 1.
    frameticks = 14;
    run(made);
    // run makes the box anew, so the phase counts from 0: 14 x 3 / 2 = 21, less 20 leaves 1. Going
    // on from 6 would give 27, wrapped to 7.
    EXPECT_EQ(int32_t{box.phase}, 1 << 16);
}

}  // namespace
