// Frame transitions over the recording back end: the captured picture, the grid of tiles and pieces,
// the timing of every kind, and the refusals.
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "platform/rasterizer.h"
#include "render/frametransitions.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/vram.h"

#include "recordingbackend.h"

#include <algorithm>
#include <set>

namespace {

const VramDevice nodevice = {[] { return 1; }, [] {}, [] { return 0u; }, [](TexPage*) { return 1; },
                             [](TexPage*) {}, [](TexPage*, uint32_t, uint32_t) {}, [](TexPage*) {}, nullptr};

bool insession;
int sessiontest(int state) { return state == 1 && insession; }

// The front buffer's test picture: each 8 x 8 block a colour of its own.
uint16_t patternpixel(int x, int y) { return uint16_t((x / 8) * 37 + (y / 8) * 1009); }

// The recording back end on an arena with room for a 50 x 50 grid of tiles and the captured picture.
class FrameTransition : public ::testing::Test {
protected:
    ObjTypeTable types{};
    ObjList* list = nullptr;
    OrderTable* table = nullptr;
    HardwareServices savedservices{};
    const RenderOps* savedrender = nullptr;

    void SetUp() override {
        static const MemStartup startup = {0, 16 * 1024 * 1024, 1024, 8};
        MEM_init(&startup);
        savedrender = renderbackends[3];
        renderbackends[3] = &recording::ops;
        ASSERT_EQ(startrender(3), 1);
        ASSERT_EQ(setrendermode(640, 480, 16), 1);
        setcliprect(0, 0, 640, 480);
        setclipflag(QUEUE_CLIP, 0);
        recording::log = {};
        savedservices = hardwareservices;
        hardwareservices = HardwareServices{};
        PIX_initpalettes();
        renderkind = RENDERKIND_GLIDE;
        initpixformats(renderkind);
        setvramdevice(RENDERKIND_GLIDE, &nodevice);
        ASSERT_EQ(inittextures(0x600000), 1);
        RAND_fixseed(true, 5);
        RAND_init(3);
        TASK_init(16);
        types.objectpoolsize = 4;
        types.listpoolsize = 2;
        types.rows[21] = {1, TRANSITION_DATASIZE, createtransition, killtransition, nullptr, drawtransition};
        list = OBJ_init(&types);
        createcommandarena();
        table = createordertable(16, 4);
        setdisplaymode(640, 480, 16, 0);
        RAST_init();
        ASSERT_NE(RAST_open(RAST_RES_640x480, 0, 0, 0, 2, 1), 0u);
        std::vector<uint16_t> picture(640 * 480);
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) picture[size_t(y) * 640 + x] = patternpixel(x, y);
        RAST_writeregion(RAST_BUFFER_FRONT, 0, 0, 640, 480, 1280, picture.data());
        insession = false;
        settransitionsessiontest(sessiontest);
    }
    void TearDown() override {
        endtransition();
        settransitionsessiontest(nullptr);
        killordertable(table);
        freecommandarena();
        OBJ_shutdown();
        TASK_shutdown();
        RAND_shutdown();
        RAST_shutdown();
        killtextures();
        setvramdevice(RENDERKIND_GLIDE, nullptr);
        PIX_killpalettes();
        hardwareservices = savedservices;
        stoprender();
        renderbackends[3] = savedrender;
        MEM_shutdown();
    }

    // One drawn frame; the triangles it sent.
    std::vector<RenderVertex> frame() {
        recording::log = {};
        resetdrawpool();
        emptylayers(table);
        OBJ_drawall(list, table);
        drawordertable(table);
        flushbuffers();
        return recording::vertices();
    }
    // Frames drawn until the transition is done (at most limit); the frames that sent triangles.
    int drawnframes(int limit, int* draws) {
        int drawn = 0;
        for (*draws = 0; *draws < limit && !transitiondone();) {
            ++*draws;
            if (!frame().empty()) drawn++;
        }
        return drawn;
    }
    const TransitionState& state() { return *transitionstate(); }
    const TransitionTile& tile(uint32_t r, uint32_t c) { return state().grid[r * state().columns + c]; }
    static float minof(const std::vector<RenderVertex>& v, float RenderVertex::*f) {
        float m = 1e9f;
        for (const RenderVertex& x : v) m = std::min(m, x.*f);
        return m;
    }
    static float maxof(const std::vector<RenderVertex>& v, float RenderVertex::*f) {
        float m = -1e9f;
        for (const RenderVertex& x : v) m = std::max(m, x.*f);
        return m;
    }
};

TEST_F(FrameTransition, CapturesTheFrontBufferAsTexturesOfAtMost256) {
    ASSERT_EQ(starttransition(4, 0, 42, 0, 0, 10, 15, 0, list), 1);
    const TileSet* set = state().tiles;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->width, 640);
    EXPECT_EQ(set->height, 480);
    ASSERT_EQ(set->columns, 3);
    ASSERT_EQ(set->rows, 2);
    const uint32_t widths[3] = {256, 256, 128}, heights[2] = {256, 224};
    for (uint32_t r = 0; r < 2; r++)
        for (uint32_t c = 0; c < 3; c++) {
            const TexRect* t = set->textures[r * 3 + c];
            EXPECT_EQ(t->width, widths[c]);
            EXPECT_EQ(t->height, heights[r]);
            // The texture holds the picture at its place on the screen, as "r5 g6 b5".
            const TexPage* page = texturepage(t->page);
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(PIX_sameformat(&page->format, &pixformat565));
            const auto* texels = reinterpret_cast<const uint16_t*>(page->memory);
            for (uint32_t y : {0u, heights[r] - 1})
                for (uint32_t x : {0u, 77u, widths[c] - 1})
                    EXPECT_EQ(texels[(t->y + y) * page->width + t->x + x],
                              patternpixel(int(c * 256 + x), int(r * 256 + y)));
        }
}

TEST_F(FrameTransition, StartIsRefusedForASecondOneALateStartAndANetworkSession) {
    struct Case {
        const char* name;
        bool session;
        uint16_t duration, delay, start;
        int expected;
    } cases[] = {
        {"start below duration + delay", false, 42, 2, 43, 1},
        {"start at duration + delay", false, 42, 2, 44, 0},
        {"start past it", false, 10, 0, 12, 0},
        {"network session", true, 42, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        insession = c.session;
        EXPECT_EQ(starttransition(4, 0, c.duration, c.delay, c.start, 10, 15, 0, list), c.expected);
        EXPECT_EQ(transitionrunning(), c.expected == 1);
        if (c.expected) {
            EXPECT_EQ(starttransition(5, 0, 42, 0, 0, 10, 15, 0, list), 0) << "second transition";
        }
        endtransition();
        EXPECT_TRUE(transitiondone());
        EXPECT_FALSE(transitionrunning());
        EXPECT_EQ(transitionstate(), nullptr);
    }
}

TEST_F(FrameTransition, RandomKindDrawsTheScreenStreamNeverTheMatchStream) {
    const uint32_t before = RAND_drawcount();
    insession = true;
    EXPECT_EQ(starttransition(15, 0, 42, 2, 0, 10, 15, 0, list), 0);
    insession = false;
    std::set<int> kinds;
    for (int i = 0; i < 40; i++) {
        ASSERT_EQ(starttransition(15, 0, 42, 2, 0, 10, 15, 0, list), 1);
        const TransitionState& s = state();
        kinds.insert(s.kind);
        ASSERT_LE(s.kind, 14);
        if (s.kind == 12) {
            EXPECT_EQ(s.columns, 1);
        }
        if (s.kind == 13) {
            EXPECT_EQ(s.rows, 1);
        }
        EXPECT_TRUE(s.columns >= 1 && s.columns <= 50 && s.rows >= 1 && s.rows <= 50);
        endtransition();
    }
    EXPECT_GT(kinds.size(), 5u);
    EXPECT_EQ(RAND_drawcount(), before);
}

TEST_F(FrameTransition, WipeTimingAndDelay) {
    int draws = 0;
    // Kind 4, duration 42, no delay: 20 drawn frames, done at the 21st draw (time 42).
    ASSERT_EQ(starttransition(4, 0, 42, 0, 0, 10, 15, 0, list), 1);
    EXPECT_EQ(drawnframes(100, &draws), 20);
    EXPECT_EQ(draws, 21);
    EXPECT_EQ(state().time, 42);
    endtransition();

    // Delay 2: the first frame is the captured picture unchanged (every piece whole), then time starts at 0.
    ASSERT_EQ(starttransition(4, 0, 42, 2, 0, 10, 15, 0, list), 1);
    std::vector<RenderVertex> first = frame();
    EXPECT_EQ(first.size(), 10u * 15 * 6);  // one quad a tile, two triangles each
    EXPECT_EQ(minof(first, &RenderVertex::x), 0.0f);
    EXPECT_EQ(maxof(first, &RenderVertex::x), 640.0f);
    EXPECT_EQ(state().time, 2);
    EXPECT_EQ(state().position, 0);
    frame();
    EXPECT_EQ(state().time, 0);
    EXPECT_EQ(state().delay, 0);
    EXPECT_EQ(state().position, 0);  // 640 − 640 × 42² / 42²
    frame();
    EXPECT_EQ(state().time, 2);
    EXPECT_EQ(state().position, 640 - 640 * 40 * 40 / (42 * 42));
    EXPECT_EQ(drawnframes(100, &draws), 19);
}

TEST_F(FrameTransition, FirstDrawFlushesAndClearsToBlack) {
    ASSERT_EQ(starttransition(14, 0, 60, 2, 0, 10, 15, 0, list), 1);
    frame();
    ASSERT_FALSE(recording::log.events.empty());
    EXPECT_EQ(recording::log.events.front(), "clear 3 00000000");
    frame();
    EXPECT_EQ(std::count(recording::log.events.begin(), recording::log.events.end(), "clear 3 00000000"), 0);
}

TEST_F(FrameTransition, SevenColumnsLeaveTheRemainderUndrawn) {
    ASSERT_EQ(starttransition(4, 0, 42, 2, 0, 7, 1, 0, list), 1);
    EXPECT_EQ(tile(0, 0).x1 - tile(0, 0).x0, 91);
    EXPECT_EQ(tile(0, 6).x1, 640);
    EXPECT_EQ(tile(0, 6).width, 640 - 6 * 91);
    std::vector<RenderVertex> v = frame();
    EXPECT_EQ(maxof(v, &RenderVertex::x), 637.0f);
    // Cut across texture edges: the piece of the second column that ends in the first texture maps its
    // last texel, the one after it starts at the next texture's first.
    int pieces = 0;
    for (const TransitionPiece* p = tile(0, 2).first; p; p = p->next) pieces++;
    EXPECT_EQ(pieces, 4);  // cell [182, 273) crosses the 256 column in both texture rows
}

TEST_F(FrameTransition, ZeroColumnsOrRowsCountAsOne) {
    ASSERT_EQ(starttransition(2, 0, 42, 0, 0, 0, 0, 0, list), 1);
    EXPECT_EQ(state().columns, 1);
    EXPECT_EQ(state().rows, 1);
    EXPECT_EQ(tile(0, 0).x1, 640);
    EXPECT_EQ(tile(0, 0).y1, 480);
}

TEST_F(FrameTransition, SlidesLastTenAt1070AndReverseStartsAtTheLastColumn) {
    for (uint8_t kind = 8; kind <= 13; kind++) {
        SCOPED_TRACE(int(kind));
        ASSERT_EQ(starttransition(kind, 0, 42, 0, 0, 4, 4, 0, list), 1);
        EXPECT_EQ(state().duration, TRANS_SLIDEDURATION);
        int draws = 0;
        drawnframes(1000, &draws);
        EXPECT_EQ(draws, 1070 / 2);  // time 1070 at the 535th draw
        endtransition();
    }
    // Kind 9 reversed: at time 40 only the last of 4 columns has its own time ≥ 0.
    ASSERT_EQ(starttransition(9, 0, 42, 0, 0, 4, 1, TRANSF_REVERSE, list), 1);
    for (int i = 0; i < 21; i++) frame();
    EXPECT_EQ(state().time, 42);
    EXPECT_LT(tile(0, 3).position, 0);  // up: −480 × 2 / 70
    EXPECT_EQ(tile(0, 3).position, -(480 * 2 / 70));
    for (uint32_t c = 0; c < 3; c++) EXPECT_EQ(tile(0, c).position, 0) << c;
    // Without the flag the first column starts first.
    endtransition();
    ASSERT_EQ(starttransition(8, 0, 42, 0, 0, 4, 1, 0, list), 1);
    for (int i = 0; i < 11; i++) frame();
    EXPECT_EQ(tile(0, 0).position, 480 * 22 / 70);
    EXPECT_EQ(tile(0, 1).position, 480 * 2 / 70);
    EXPECT_EQ(tile(0, 2).position, 0);
}

TEST_F(FrameTransition, WipesMoveTheirEdgeAndCutTheTexture) {
    struct Case {
        uint8_t kind;
        int16_t start;      // the tile's position before the first draw
        int16_t afterone;   // after one frame at time 2 of 42
    } cases[] = {
        {0, 0, int16_t(32 - 32 * 40 * 40 / (42 * 42))},
        {1, 32, int16_t(32 * 40 * 40 / (42 * 42))},
        {2, 0, int16_t(64 - 64 * 40 * 40 / (42 * 42))},
        {3, 64, int16_t(64 * 40 * 40 / (42 * 42))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ASSERT_EQ(starttransition(c.kind, 0, 42, 0, 0, 10, 15, 0, list), 1);
        EXPECT_EQ(tile(0, 0).position, c.start);
        std::vector<RenderVertex> v = frame();
        EXPECT_EQ(tile(0, 0).position, c.afterone);
        // Tile (0, 0) is the first quad drawn: its cut edge moved the texture coordinate by as much.
        ASSERT_GE(v.size(), 6u);
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(v[size_t(i)].u - v[size_t(i)].x, 0.0f);
            EXPECT_EQ(v[size_t(i)].v - v[size_t(i)].y, 0.0f);
        }
        const float lo = c.kind < 2 ? minof({v.begin(), v.begin() + 6}, &RenderVertex::y)
                                    : minof({v.begin(), v.begin() + 6}, &RenderVertex::x);
        const float hi = c.kind < 2 ? maxof({v.begin(), v.begin() + 6}, &RenderVertex::y)
                                    : maxof({v.begin(), v.begin() + 6}, &RenderVertex::x);
        if (c.kind == 0 || c.kind == 2) EXPECT_EQ(lo, float(c.afterone));
        else EXPECT_EQ(hi, float(c.afterone));
        endtransition();
    }
}

TEST_F(FrameTransition, EdgeBarAndFade) {
    // Kind 2 with the bar: after time 5 each tile gets two untextured quads 2b wide before its edge.
    ASSERT_EQ(starttransition(2, 0, 42, 0, 0, 10, 15, TRANSF_EDGEBAR, list), 1);
    frame();
    frame();
    EXPECT_TRUE(std::all_of(recording::log.batches.begin(), recording::log.batches.end(),
                            [](const recording::Batch& b) { return b.states[RS_TEXTURE] != 0xFFFFFFFFu; }));
    frame();  // time 6
    std::vector<RenderVertex> bars;
    for (const recording::Batch& b : recording::log.batches)
        if (b.states[RS_TEXTURE] == 0xFFFFFFFFu && b.states[RS_COLOUROP] == 0)
            bars.insert(bars.end(), b.vertices.begin(), b.vertices.end());
    ASSERT_EQ(bars.size(), 10u * 15 * 12);
    // Tile (0, 0)'s bar: b = max(3, 64 / 220), from its edge − 2b to the edge, over the tile's height.
    const int16_t edge = tile(0, 0).position;
    std::vector<RenderVertex> first;
    for (const RenderVertex& v : bars)
        if (v.y < 32.0f && v.x < 64.0f) first.push_back(v);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(minof(first, &RenderVertex::x), float(edge - 6));
    EXPECT_EQ(maxof(first, &RenderVertex::x), float(edge));
    std::set<uint32_t> colours;
    for (const RenderVertex& v : bars) colours.insert(v.colour);
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFF020508u, 0xFF8E7B55u}));
    endtransition();

    // Kind 14: the alpha of every vertex falls from 255 with the time.
    ASSERT_EQ(starttransition(14, 0, 60, 0, 0, 10, 15, 0, list), 1);
    std::vector<RenderVertex> v = frame();
    EXPECT_EQ(state().position, 255 - 2 * 255 / 60);
    for (const RenderVertex& x : v) EXPECT_EQ(x.colour, uint32_t(255 - 2 * 255 / 60) << 24 | 0xFFFFFF);
}

TEST_F(FrameTransition, TaskEndsItWhenDoneAndNoPictureMeansDoneAtOnce) {
    ASSERT_EQ(starttransition(4, 1, 4, 0, 0, 10, 15, 0, list), 1);
    frame();
    frame();
    EXPECT_TRUE(transitiondone());
    EXPECT_TRUE(transitionrunning());
    TASK_tickby(2);  // a task of period 1 is due every second tick
    TASK_run();
    EXPECT_FALSE(transitionrunning());
    EXPECT_EQ(transitionstate(), nullptr);

    // The software display has no readable front buffer: nothing is drawn and the wait ends at once.
    renderkind = RENDERKIND_SOFTWARE;
    ASSERT_EQ(starttransition(4, 0, 42, 2, 0, 10, 15, 0, list), 1);
    EXPECT_TRUE(transitiondone());
    EXPECT_TRUE(frame().empty());
    endtransition();
}

}  // namespace
