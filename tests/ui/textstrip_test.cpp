/*
 * Steps a scrolling text strip by hand and inspects its tiles, states and pixels. step() sets the
 * global frameticks and calls STRIP_step, which asks the source() callback for texts and copies
 * them into a row of tiles moving left. The callback's texts and counters are globals that SetUp
 * resets, so a test fills texts before the first step. The order array tells which tile leads the
 * row, and most position checks go through it.
 */
#include "dressing_fixture.h"

#include "engine/frameclock.h"
#include "render/textslots.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> texts;   // what the callback gives, in order; then nothing
size_t given;
// Counts calls that gave nothing too, so it can exceed given.
int calls;
void source(StripText* record) {
    calls++;
    // The pointer leads into texts, so that vector must stay unchanged while a strip may still
    // read from it.
    record->text = given < texts.size() ? texts[given++].c_str() : nullptr;
}

class Strip : public DressingFrame {
protected:
    ObjRecord* strip = nullptr;
    // frameticks is global and step() overwrites it; TearDown puts this value back.
    int32_t savedticks = 0;

    void SetUp() override {
        DressingFrame::SetUp();
        texts.clear();
        given = 0;
        calls = 0;
        savedticks = frameticks;
    }
    void TearDown() override {
        // A test that destroys its strip itself sets the pointer to null, which prevents a second
        // destroy here.
        if (strip) OBJ_destroy(scene, strip);
        frameticks = savedticks;
        DressingFrame::TearDown();
    }
    void make(uint8_t period, uint8_t step, uint32_t wait) {
        StripDecl decl;
        // Has to come before the assignments, which replace some of the values it fills in.
        inittickerrec(&decl);
        decl.width = 300;
        decl.height = glyphheight(font);
        decl.textslot = font;
        decl.colouroffset = 0;
        decl.period = period;
        decl.step = step;
        decl.wait = wait;
        decl.layer = 6;
        decl.x = 100;
        decl.y = 200;
        decl.source = source;
        strip = OBJ_create(scene, OBJTYPE_STRIP, &decl);
        ASSERT_NE(strip, nullptr);
    }
    StripData* data() { return STRIP_data(strip); }
    // One step of the strip with the frame's ticks.
    void step(int32_t ticks) {
        frameticks = ticks;
        STRIP_step(strip);
    }
};

TEST_F(Strip, ScrollMovesOneStepAFrameOnceThePeriodIsExceeded) {
    struct Case {
        uint8_t period, step;
        std::vector<int32_t> ticks;
        // Ticks add up until they exceed the period. With period 5, the first 3 ticks do nothing
        // and the next 3 make 6, which moves the row; 12 ticks at once still move it by one step
        // only.
        std::vector<int32_t> moved;   // pixels the tiles move in each frame
    };
    const Case cases[] = {
        {1, 3, {2, 1, 1, 3, 2, 0, 2}, {3, 0, 3, 3, 3, 0, 3}},
        {5, 1, {3, 3, 3, 6, 12}, {0, 1, 0, 1, 1}},   // one step a frame at most; the remainder stays
        {0, 2, {1, 1}, {2, 2}},
    };
    for (const Case& c : cases) {
        texts = {"SCROLL"};
        // The previous case used up the text, so the callback is rewound.
        given = 0;
        make(c.period, c.step, 0);
        step(0);   // start
        ASSERT_EQ(STRIP_state(strip), STRIP_STREAM);
        for (size_t i = 0; i < c.ticks.size(); i++) {
            // Looked up through order, since the leading tile need not be tile 0. The row moves
            // left, so the earlier x less the later one is positive.
            const int32_t before = data()->tiles[data()->order[0]].x;
            step(c.ticks[i]);
            EXPECT_EQ(before - data()->tiles[data()->order[0]].x, c.moved[i]) << "period " << int(c.period) << " frame " << i;
        }
        OBJ_destroy(scene, strip);
        strip = nullptr;
    }
}

TEST_F(Strip, TextsScrollInWaitScrollOutAndTheStripFreesItsTextures) {
    texts = {"FIRST TEXT", "SECOND TEXT"};
    make(1, 8, 20);
    std::vector<uint8_t> states;
    int32_t waited = 0;
    bool filled = false;
    // The empty check lets the first step run whatever state a new strip reports, and the 2000
    // frames stop a strip that never becomes idle.
    for (int frame = 0; frame < 2000 && (states.empty() || STRIP_state(strip) != STRIP_IDLE); frame++) {
        // The state before the step is the one its ticks are spent in, so waiting time is counted
        // by it.
        const uint8_t before = STRIP_state(strip);
        step(2);
        if (before == STRIP_WAIT) waited += 2;
        if (STRIP_state(strip) == STRIP_STREAM)
            for (const StripTile& tile : data()->tiles) filled = filled || tile.filled > 0;
        if (states.empty() || states.back() != STRIP_state(strip)) states.push_back(STRIP_state(strip));
    }
    EXPECT_EQ(states, (std::vector<uint8_t>{STRIP_STREAM, STRIP_WAIT, STRIP_FINISH, STRIP_CLOSED, STRIP_IDLE}));
    EXPECT_TRUE(filled);
    EXPECT_EQ(given, 2u);
    EXPECT_EQ(calls, 3);   // two texts, then the call that gave none
    EXPECT_GE(waited, 20);
    // By the time it is idle, the strip has let go of its buffer, textures and palettes without
    // being destroyed.
    EXPECT_EQ(data()->buffer, nullptr);
    for (const StripTile& tile : data()->tiles) {
        EXPECT_EQ(tile.texture, nullptr);
        EXPECT_EQ(tile.palette, -1);
    }
}

TEST_F(Strip, BothTextsReachTheTilesEndToEnd) {
    texts = {"AB", "CD"};
    make(1, 1, 0);
    step(0);   // start: the first text rendered
    step(0);   // stream: both copied into the tiles
    // Each text takes up its width rounded up to a multiple of 8: 13 pixels would fill 16 columns,
    // and 16 would stay 16.
    const int32_t a = (textwidth(font, "AB") + 7) & ~7, c = (textwidth(font, "CD") + 7) & ~7;
    EXPECT_EQ(data()->tiles[data()->order[0]].filled, a + c);
    // Set within the same step, because the source had nothing left after the second text.
    EXPECT_TRUE(data()->flags & STRIPF_NOMORE);
}

TEST_F(Strip, ATextTooLongOrTooWideIsCut) {
    texts = {std::string(100, 'W')};
    make(1, 1, 0);
    step(0);
    EXPECT_LE(std::string(data()->text).size(), size_t(STRIP_MAXTEXT));
    EXPECT_LE(data()->textwidth, STRIP_MAXTEXTWIDTH);
    EXPECT_GT(data()->textwidth, 0);
}

TEST_F(Strip, ALeadingTileThatLeftTheWindowGoesBehindTheLast) {
    texts = {"ONE", "TWO", "THREE"};
    make(1, 16, 0);
    step(0);
    // This is the tile's index, which stays the same while its place in order changes.
    const uint8_t first = data()->order[0];
    // The window is 300 wide at x 100; the row starts at its right edge and moves left 16 a frame.
    int frames = 0;
    while (data()->order[0] == first && frames < 200) step(2), frames++;
    ASSERT_LT(frames, 200);
    const StripTile& moved = data()->tiles[first];
    EXPECT_EQ(data()->order[STRIP_TILES - 1], first);
    // The tile joins the row without a gap, one tile width behind the former last one, and is
    // emptied to take new text.
    EXPECT_EQ(moved.x, data()->tiles[data()->order[STRIP_TILES - 2]].x + STRIP_TILECOLUMNS);
    EXPECT_EQ(moved.filled, 0);
}

TEST_F(Strip, FollowsItsObjectAndDrawsOnlyInsideItsWindow) {
    texts = {"MMMMMMMMMMMMMMMMMMMM", "MMMMMMMMMMMMMMMMMMMM"};
    make(1, 40, 0);
    updateframe();
    // Taken before the strip is activated, so each later difference must come from the strip.
    const std::vector<uint16_t> without = front();
    OBJ_activate(strip);
    for (int i = 0; i < 6; i++) step(2);
    strip->pos[1] = 220;   // the object moved down: the tiles follow
    step(2);
    EXPECT_EQ(data()->tiles[0].y, 220);
    updateframe();   // the steps above drew into the frame being made: it is not looked at
    updateframe();
    const std::vector<uint16_t> frame = front();
    int inside = 0, outside = 0, minx = 999, maxx = -1, miny = 999, maxy = -1;
    // The start values lie beyond the screen, so the first stray pixel sets all four; they only
    // serve the failure message.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            if (at(frame, x, y) == at(without, x, y)) continue;
            const bool in = x >= 100 && x < 400 && y >= 220 && y < 220 + glyphheight(font);
            (in ? inside : outside)++;
            if (!in) minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
        }
    // Without this a strip that drew nothing would pass the check for pixels outside.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0) << minx << " " << maxx << " " << miny << " " << maxy;
}

TEST_F(Strip, ANullSourceClosesARunningStripAndRestartStartsAgain) {
    texts = {"TEXT"};
    make(1, 1, 0);
    step(0);
    STRIP_setsource(strip, nullptr, 0);
    // Takes effect at once, while reaching the idle state needs one more step.
    EXPECT_EQ(STRIP_state(strip), STRIP_CLOSED);
    step(1);
    EXPECT_EQ(STRIP_state(strip), STRIP_IDLE);
    STRIP_setsource(strip, source, 1);
    EXPECT_EQ(STRIP_state(strip), STRIP_START);
}

}  // namespace
