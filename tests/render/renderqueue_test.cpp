/*
 * Drives the vertex queue through its public calls against a back end that only writes down what
 * it is asked, so most expectations are exact lists of device calls. A test starts the queue, sets
 * a mode, fills vertexptr between begindraw and commitdraw, looks at the buffers through
 * vertexbuffer, and flushes to make states and triangles reach the recorder. The recorder's data
 * lives in one global, which the fixture renews before each test. Clipping is checked first
 * against results worked by hand, then against a separate polygon cutter in double precision. The
 * last tests cover the device states, clears, the render lock and a failed start.
 */
#include "render/renderqueue.h"

#include "platform/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <chrono>
#include <cstring>
#include <future>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- a back end that records what the queue asks of it ----

struct Recorder {
    std::vector<std::string> calls;       // every slot in order; setstate as "setstate n=v"
    // Copies of the vertices, taken during the draw, because the queue empties and refills its
    // buffers afterwards.
    std::vector<std::vector<RenderVertex>> draws;
    // The address each draw was given, which tells the buffer it came from. It is only compared,
    // not read through.
    std::vector<const RenderVertex*> drawmemory;
    // A nonzero fail switch makes its slot return 0; checkresult is handed back as it is.
    int failinit = 0, failtextures = 0, failsetmode = 0, checkresult = 1;
    // Runs inside the flip slot, so a test can act while fliprender is still under way.
    void (*onflip)() = nullptr;
};
// Global because the slots are plain function pointers and have no argument through which a
// recorder could be passed.
Recorder rec;

int recinit() {
    // Logged before the result is chosen, so a failed attempt still shows in the list; the other
    // slots that can fail do the same.
    rec.calls.push_back("init");
    return rec.failinit ? 0 : 1;
}
int recshutdown() {
    rec.calls.push_back("shutdown");
    return 1;
}
int recopentextures() {
    rec.calls.push_back("opentextures");
    return rec.failtextures ? 0 : 1;
}
int recclosetextures() {
    rec.calls.push_back("closetextures");
    return 1;
}
int reccheckmode(int w, int h, int d) {
    rec.calls.push_back("checkmode " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(d));
    return rec.checkresult;
}
int recsetmode(const RenderMode* m) {
    rec.calls.push_back("setmode " + std::to_string(m->kind) + " " + std::to_string(m->width) + " " +
                        std::to_string(m->height) + " " + std::to_string(m->depth));
    return rec.failsetmode ? 0 : 1;
}
int recclosemode() {
    rec.calls.push_back("closemode");
    return 1;
}
void recsetstate(uint32_t s, uint32_t v) { rec.calls.push_back("setstate " + std::to_string(s) + "=" + std::to_string(v)); }
void recclear(uint32_t colour, uint32_t flags) {
    rec.calls.push_back("clear " + std::to_string(colour) + " " + std::to_string(flags));
}
void recflip() {
    rec.calls.push_back("flip");
    if (rec.onflip) rec.onflip();
}
void recdraw(RenderVertex* v, uint32_t triangles) {
    rec.calls.push_back("draw " + std::to_string(triangles));
    rec.draws.emplace_back(v, v + 3 * triangles);
    rec.drawmemory.push_back(v);
}
// The slots are filled by position and must keep the order of RenderOps; the eleventh is left
// null.
const RenderOps recops = {recinit,   recshutdown, recopentextures, recclosetextures, reccheckmode, recsetmode,
                          recclosemode, recsetstate, recclear,      recflip,          nullptr,      recdraw};

// Runs of setstate calls shortened to "states N", so device sequences read at a glance.
std::vector<std::string> shortcalls() {
    std::vector<std::string> out;
    for (const std::string& call : rec.calls) {
        // rfind with position 0 can only match at the start, which makes it a prefix test.
        if (call.rfind("setstate", 0) == 0) {
            // A run's count is kept in the text itself: "states 63" is cut after its
            // seven-character prefix, read as 63 and written back as 64. Any other call ends the
            // run, so a later setstate starts again at 1.
            if (!out.empty() && out.back().rfind("states ", 0) == 0)
                out.back() = "states " + std::to_string(std::stoi(out.back().substr(7)) + 1);
            else
                out.push_back("states 1");
        } else {
            out.push_back(call);
        }
    }
    return out;
}

// State values are 32-bit words, so a float state is compared by its bits: 1.0f is 0x3F800000.
uint32_t fbits(float f) { return std::bit_cast<uint32_t>(f); }

// Puts the recorder into back end slot 3 for one test and restores the slot afterwards. The queue
// is not started here, so tests of the stopped queue can use the fixture as well; the others call
// run first.
class RenderQueue : public ::testing::Test {
protected:
    const RenderOps* saved = nullptr;
    void SetUp() override {
        saved = renderbackends[3];
        renderbackends[3] = &recops;
        rec = Recorder{};
    }
    void TearDown() override {
        // Stopped while the recorder is still in the slot, before the old back end returns. This
        // also holds for tests that never started the queue, since stopping while off makes no
        // calls and returns 1.
        stoprender();
        renderbackends[3] = saved;
    }
    // Started, 640x480x16 set, the recorder emptied.
    void run() {
        ASSERT_EQ(startrender(3), 1);
        ASSERT_EQ(setrendermode(640, 480, 16), 1);
        // Drops the init, opentextures, setmode and 64 setstate calls, so a test's list begins
        // with its own work.
        rec.calls.clear();
    }
};

RenderVertex vert(float x, float y, uint32_t colour = 0xFFFFFFFF, float q = 1.0f, float u = 0.0f, float v = 0.0f) {
    // q fills both the third field and the last, w, so the two start out equal.
    return RenderVertex{x, y, q, colour, u, v, q};
}

// Sends one triangle by the sequence each primitive needs: begindraw points vertexptr at room for
// the type, the caller fills it, and commitdraw accepts or drops it. Nothing reaches the back end
// before a flush, unless all the buffers are taken.
void triangle(const RenderVertex& a, const RenderVertex& b, const RenderVertex& c) {
    begindraw(PRIM_TRIANGLE);
    vertexptr[0] = a;
    vertexptr[1] = b;
    vertexptr[2] = c;
    commitdraw();
}

std::vector<RenderVertex> drawn() {
    std::vector<RenderVertex> all;
    // Joins the draws in call order, so tests can index vertices without regard to how the queue
    // split them.
    for (const auto& d : rec.draws) all.insert(all.end(), d.begin(), d.end());
    return all;
}

// Vertices, not triangles, now held in a buffer. The queue must be running and the index below
// VERTEXBUFFERS, as vertexbuffer returns null otherwise.
uint32_t used(int buffer) { return vertexbuffer(buffer)->capacity - vertexbuffer(buffer)->room; }

// ---- vertex memory and the default states ----

TEST_F(RenderQueue, BuffersShareOnePageRegion) {
    run();
    const VertexBuffer* first = vertexbuffer(0);
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < VERTEXBUFFERS; ++i) {
        const VertexBuffer* b = vertexbuffer(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(b->memory) - reinterpret_cast<const uint8_t*>(first->memory),
                  ptrdiff_t(i) * 0x2000);
        // A vertex is seven 4-byte fields, 28 bytes, and 292 of them take 8176 of the 0x2000
        // (8192) bytes between buffers. The 16 left over cannot hold another.
        EXPECT_EQ(b->capacity, 292u);
        EXPECT_EQ(b->room, 292u);
        EXPECT_EQ(b->flags, VB_EMPTY);
    }
    // One past the last index and a negative index both give null instead of a neighbouring
    // address.
    EXPECT_EQ(vertexbuffer(VERTEXBUFFERS), nullptr);
    EXPECT_EQ(vertexbuffer(-1), nullptr);
    stoprender();
    // Stopping gives up the buffers, so pointers such as first must not be used from here on.
    EXPECT_EQ(vertexbuffer(0), nullptr);
}

TEST_F(RenderQueue, DefaultListHasOnePairPerStateInItsOrder) {
    run();
    const RenderStateList* list = defaultstatelist();
    ASSERT_EQ(list->count, 64u);
    EXPECT_EQ(list->capacity, 64u);
    std::vector<RenderStatePair> expected;
    // One value for each of the 13 groups, the same for all four stages. State 4 * g + s is group
    // g of stage s, so group 9 at stage 0 is state 36, the number RS_TEXTURE has in the device
    // calls below.
    const uint32_t perstage[13] = {1, 1, 0, 1, 255, 0, fbits(-0.5f), 1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, fbits(1.0f), fbits(1.0f)};
    // The stage is the outer loop, so the list runs 0, 4, 8 up to 48, then 1, 5, 9 and so on, not
    // in rising state numbers.
    for (uint32_t s = 0; s < 4; ++s)
        for (uint32_t g = 0; g < 13; ++g) expected.push_back({4 * g + s, perstage[g]});
    // The 4 * 13 = 52 stage states are followed by these 12, which makes 64. Their order is the
    // list's own: 59 and 60 come before 56, and 63 to 61 run downwards.
    const RenderStatePair tail[12] = {{52, 1}, {53, 4}, {54, 1}, {55, 0}, {59, 0}, {60, 0xFFFFFFFFu},
                                      {56, 0}, {57, 1}, {58, 1}, {63, fbits(1.0f)}, {62, fbits(1.0f)}, {61, 0}};
    expected.insert(expected.end(), tail, tail + 12);
    for (uint32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(list->pairs[i].state, expected[i].state) << "pair " << i;
        EXPECT_EQ(list->pairs[i].value, expected[i].value) << "pair " << i;
    }
}

// resetrenderstates sends all 64 current values in state order and the device block then holds them,
// with its checksum the XOR of the values.
TEST_F(RenderQueue, ResetSendsEveryStateInOrderAndKeepsTheChecksum) {
    run();
    // Two states are moved off their defaults first, so that the reset has something to undo.
    setrenderstate(RS_FOGMODE, 2);
    setrenderstatef(RS_FOGEND, 0.8f);
    resetrenderstates();
    // Unlike a flush, a reset also sends the values the device already holds; that is why there
    // are 64 calls and not two.
    ASSERT_EQ(rec.calls.size(), 64u);
    const RenderStateBlock* device = devicestateblock();
    uint32_t xorall = 0;
    for (uint32_t s = 0; s < 64; ++s) {
        EXPECT_EQ(rec.calls[s], "setstate " + std::to_string(s) + "=" + std::to_string(getrenderstate(s)));
        EXPECT_EQ(device->values[s], getrenderstate(s));
        xorall ^= device->values[s];
    }
    EXPECT_EQ(getrenderstate(RS_FOGMODE), 0u);
    EXPECT_EQ(getrenderstate(RS_FOGEND), fbits(1.0f));
    EXPECT_EQ(device->checksum, xorall);
}

TEST_F(RenderQueue, StatesPastTheBlockAreIgnored) {
    run();
    triangle(vert(1, 1), vert(5, 1), vert(1, 5));
    // The block holds states 0 to 63, so 64 is the first number past it, and 0xFFFFFFFF is the
    // largest a caller can pass.
    setrenderstate(64, 7);
    setrenderstate(0xFFFFFFFFu, 7);
    setrenderstatef(100, 2.0f);
    // Reading past the block gives 0, whatever was written to that number.
    EXPECT_EQ(getrenderstate(64), 0u);
    EXPECT_EQ(getrenderstate(1000), 0u);
    triangle(vert(1, 1), vert(5, 1), vert(1, 5));
    EXPECT_EQ(used(0), 6u);  // nothing was marked changed
    EXPECT_EQ(vertexbuffer(1)->flags, VB_EMPTY);
}

TEST_F(RenderQueue, TextureStagesPushAndPop) {
    run();
    // Gives stage 0 a different value in each group, 100 to 112, so a value copied into the wrong
    // group would show.
    for (uint32_t g = 0; g < 13; ++g) setrenderstate(4 * g, 100 + g);
    uint32_t stage3[13];
    // Two pushes from a count of one reach stage 2 at most, so stage 3 must keep these values.
    for (uint32_t g = 0; g < 13; ++g) stage3[g] = getrenderstate(4 * g + 3);
    pushtexturestage();
    pushtexturestage();
    // Each push moves the stages up by one and leaves stage 0 as it was, so after two of them
    // stages 0, 1 and 2 all hold 100 + g.
    EXPECT_EQ(getrenderstate(RS_STAGES), 3u);
    for (uint32_t g = 0; g < 13; ++g) {
        EXPECT_EQ(getrenderstate(4 * g + 1), 100 + g);
        EXPECT_EQ(getrenderstate(4 * g + 2), 100 + g);
        EXPECT_EQ(getrenderstate(4 * g + 3), stage3[g]);
    }
    // Marks stage 2 alone, so the mark can be followed down. The first pop moves 9 to stage 1 and
    // the old 109 to stage 0; the second brings 9 to stage 0, and the third changes nothing.
    setrenderstate(RS_TEXTURE + 2, 9);
    poptexturestage();
    EXPECT_EQ(getrenderstate(RS_STAGES), 2u);
    EXPECT_EQ(getrenderstate(RS_TEXTURE), 100u + 9);
    EXPECT_EQ(getrenderstate(RS_TEXTURE + 1), 9u);
    poptexturestage();
    poptexturestage();  // one stage stays
    EXPECT_EQ(getrenderstate(RS_STAGES), 1u);
    EXPECT_EQ(getrenderstate(RS_TEXTURE), 9u);

    setrenderstate(RS_STAGES, 4);
    pushtexturestage();  // four is the most
    EXPECT_EQ(getrenderstate(RS_STAGES), 4u);
    // A stage count past four copies no state of one group into another.
    setrenderstate(RS_STAGES, 40);
    // Depth write is state 57, past the 52 stage states. A pop that moved as many stages as a
    // count of 40 asks for would run over it. The count itself still goes down by one.
    uint32_t before = getrenderstate(RS_DEPTHWRITE);
    poptexturestage();
    EXPECT_EQ(getrenderstate(RS_STAGES), 39u);
    EXPECT_EQ(getrenderstate(RS_DEPTHWRITE), before);
}

// ---- batching ----

TEST_F(RenderQueue, UnchangedStatesSplitNothing) {
    run();
    triangle(vert(1, 1), vert(5, 1), vert(1, 5));
    // Writing the value a state already has must not send the next triangle to another buffer.
    setrenderstate(RS_DEPTHCOMPARE, getrenderstate(RS_DEPTHCOMPARE));
    setrenderstatef(RS_FOGEND, 1.0f);
    triangle(vert(2, 2), vert(6, 2), vert(2, 6));
    // a change and its undoing lead back to the same buffer
    setrenderstate(RS_TEXTURE, 3);
    setrenderstate(RS_TEXTURE, 0xFFFFFFFFu);
    triangle(vert(3, 3), vert(7, 3), vert(3, 7));
    // All three triangles are in buffer 0, so one draw of three follows, with no states before it.
    EXPECT_EQ(used(0), 9u);
    EXPECT_EQ(vertexbuffer(1)->flags, VB_EMPTY);
    flushbuffers();
    EXPECT_EQ(shortcalls(), (std::vector<std::string>{"draw 3"}));  // the device already has every state
}

// A change puts the next primitive into another buffer; a flush sends only the states that differ
// from the device's, and draws every buffer of the same states in a row.
TEST_F(RenderQueue, ChangedStatesBatchAndFlushTogether) {
    run();
    // buffer 0 filled to its last free vertex
    for (int i = 0; i < 97; ++i) triangle(vert(1, 1), vert(5, 1), vert(1, 5));
    // 97 triangles take 291 of the 292 vertices. A primitive is not split between buffers, so the
    // last vertex stays unused.
    EXPECT_EQ(vertexbuffer(0)->room, 1u);
    triangle(vert(2, 2), vert(6, 2), vert(2, 6));  // same states, no room: buffer 1
    setrenderstate(RS_TEXTURE, 7);
    setrenderstate(RS_FOGMODE, 3);
    triangle(vert(3, 3), vert(7, 3), vert(3, 7));  // buffer 2
    setrenderstate(RS_TEXTURE, 0xFFFFFFFFu);
    setrenderstate(RS_FOGMODE, 0);
    triangle(vert(4, 4), vert(8, 4), vert(4, 8));  // joins buffer 1
    EXPECT_EQ(used(1), 6u);
    EXPECT_EQ(used(2), 3u);
    EXPECT_EQ(vertexbuffer(3)->flags, VB_EMPTY);
    // Buffers 0 and 1 hold the default states, which the device already has, so they are drawn
    // with no setstate. Buffer 2 differs in states 36 and 59 only, and just those two are sent
    // before it.
    flushbuffers();
    // Same-state buffers in the order they were filled: the overflow lands over buffer 0's triangles.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"draw 97", "draw 2", "setstate 36=7", "setstate 59=3", "draw 1"}));
    EXPECT_EQ(rec.drawmemory[0], vertexbuffer(0)->memory);
    EXPECT_EQ(rec.drawmemory[1], vertexbuffer(1)->memory);
    EXPECT_EQ(rec.drawmemory[2], vertexbuffer(2)->memory);
    EXPECT_EQ(devicestateblock()->values[RS_TEXTURE], 7u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vertexbuffer(i)->flags, VB_EMPTY);

    // the device now differs from the current states: the next flush sends them back
    rec.calls.clear();
    triangle(vert(1, 1), vert(5, 1), vert(1, 5));
    // The flip flushes first, so the waiting triangle is drawn before the picture is shown.
    fliprender();
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"setstate 36=4294967295", "setstate 59=0", "draw 1", "flip"}));
}

// Buffers with equal checksums but different values are not shared, yet are flushed together.
TEST_F(RenderQueue, ChecksumsCompareFirstValuesDecide) {
    run();
    // States 8 and 9 get 1 and 2. The checksum is the XOR of all values, so swapping the two later
    // gives the same sum, 1 ^ 2 = 2 ^ 1 = 3, while 5 ^ 2 = 7 changes it.
    setrenderstate(RS_ANTIALIAS, 1);
    setrenderstate(RS_ANTIALIAS + 1, 2);
    triangle(vert(1, 1), vert(5, 1), vert(1, 5));  // buffer 0
    setrenderstate(RS_ANTIALIAS, 5);
    triangle(vert(1, 1), vert(5, 1), vert(1, 5));  // buffer 1, another checksum
    setrenderstate(RS_ANTIALIAS, 2);
    setrenderstate(RS_ANTIALIAS + 1, 1);  // the XOR of buffer 0 again
    triangle(vert(1, 1), vert(5, 1), vert(1, 5));  // buffer 2
    // An equal checksum alone is not enough to share a buffer: if it were, the third triangle
    // would have joined buffer 0 and been drawn with states 8 and 9 swapped.
    EXPECT_EQ(vertexbuffer(0)->block.checksum, vertexbuffer(2)->block.checksum);
    for (int b = 0; b < 3; ++b) {
        uint32_t xorall = 0;
        for (uint32_t value : vertexbuffer(b)->block.values) xorall ^= value;
        EXPECT_EQ(vertexbuffer(b)->block.checksum, xorall) << "buffer " << b;
    }
    EXPECT_EQ(used(2), 3u);
    flushbuffers();
    // The first-filled buffer first, then the one sharing its checksum, then the other.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"setstate 8=1", "setstate 9=2", "draw 1", "setstate 8=2", "setstate 9=1",
                                                   "draw 1", "setstate 8=5", "setstate 9=2", "draw 1"}));
    // The drawing order is 0, 2, 1: grouping by checksum lets a later buffer overtake one filled
    // before it when their states differ.
    EXPECT_EQ(rec.drawmemory[0], vertexbuffer(0)->memory);
    EXPECT_EQ(rec.drawmemory[1], vertexbuffer(2)->memory);
}

// With every buffer taken, the one with the least room left is drawn and reused.
TEST_F(RenderQueue, ExhaustedBuffersFlushTheFullestOne) {
    run();
    for (uint32_t i = 0; i < VERTEXBUFFERS; ++i) {
        setrenderstate(RS_UNUSED40, i);
        // Buffers 5 and 9 tie with nine vertices each; the expected draw below shows that the
        // lower index is taken.
        int triangles = i == 5 ? 3 : i == 9 ? 3 : 1;
        for (int t = 0; t < triangles; ++t) triangle(vert(1, 1), vert(5, 1), vert(1, 5));
    }
    EXPECT_TRUE(rec.calls.empty());
    // A state value that no buffer holds, so the triangle can neither join one nor find an empty
    // one.
    setrenderstate(RS_UNUSED40, 1000);
    triangle(vert(2, 2), vert(6, 2), vert(2, 6));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"setstate 40=5", "draw 3"}));
    EXPECT_EQ(used(5), 3u);
    EXPECT_EQ(vertexbuffer(5)->block.values[RS_UNUSED40], 1000u);
    // The new triangle starts at the front of the buffer, over the vertices just drawn.
    EXPECT_EQ(vertexbuffer(5)->memory[0].x, 2.0f);
}

// ---- primitives ----

// Buffers far into the set are found again by their states, the first empty one past them is taken
// next, and a flush draws them all in the order they were filled; a buffer emptied by the flush is
// taken again before any later one.
TEST_F(RenderQueue, BuffersPastTheFirstSixtyFourAreFoundAgainAndDrawnInOrder) {
    run();
    // Each pass uses a new state value, so triangle i goes alone into buffer i, with three
    // vertices.
    for (uint32_t i = 0; i < 70; ++i) {
        setrenderstate(RS_UNUSED40, i);
        triangle(vert(1, 1), vert(5, 1), vert(1, 5));
    }
    struct Step {
        uint32_t state;
        int buffer;     // where the triangle goes
        uint32_t used;  // that buffer's vertices after it
    } steps[] = {{66, 66, 6}, {3, 3, 6}, {1000, 70, 3}, {69, 69, 6}, {1001, 71, 3}, {64, 64, 6}};
    // State 66 is found again in buffer 66, which grows from 3 to 6 vertices, while 1000 is new
    // and takes buffer 70, the first empty one. State 1001 then takes 71, although older buffers
    // were used in between.
    for (const Step& s : steps) {
        setrenderstate(RS_UNUSED40, s.state);
        triangle(vert(2, 2), vert(6, 2), vert(2, 6));
        EXPECT_EQ(used(s.buffer), s.used) << "state " << s.state;
    }
    EXPECT_EQ(vertexbuffer(72)->flags, VB_EMPTY);
    flushbuffers();
    // The 70 buffers of the loop and the two taken by states 1000 and 1001.
    ASSERT_EQ(rec.drawmemory.size(), 72u);
    for (int b = 0; b < 72; ++b) {
        EXPECT_EQ(rec.drawmemory[b], vertexbuffer(b)->memory) << b;
        EXPECT_EQ(vertexbuffer(b)->flags, VB_EMPTY) << b;
    }
    setrenderstate(RS_UNUSED40, 5);
    triangle(vert(1, 1), vert(5, 1), vert(1, 5));
    // State 5 was in buffer 5 before the flush and now goes to buffer 0: an emptied buffer is not
    // kept for its old states.
    EXPECT_EQ(used(0), 3u);
}

TEST_F(RenderQueue, QuadBecomesTwoTriangles) {
    run();
    begindraw(PRIM_QUAD);
    // Each vertex carries its index in x and in the colour, so the order after the split can be
    // read from either. The quad needs four vertices written but takes six in the buffer.
    for (int i = 0; i < 4; ++i) vertexptr[i] = vert(float(10 * i), float(i), 0xFF000000u | uint32_t(i));
    commitdraw();
    EXPECT_EQ(used(0), 6u);
    flushbuffers();
    std::vector<RenderVertex> v = drawn();
    ASSERT_EQ(v.size(), 6u);
    // The triangles are 0, 1, 2 and 3, 0, 2; they share the diagonal from 0 to 2.
    const int order[6] = {0, 1, 2, 3, 0, 2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, float(10 * order[i]));
        EXPECT_EQ(v[i].colour, 0xFF000000u | uint32_t(order[i]));
    }
}

TEST_F(RenderQueue, LineBecomesAQuadAroundIt) {
    struct Case {
        float x0, y0, x1, y1;
        float corners[4][2];  // quad corners 0..3
    };
    // c is 0.4 times the square root of 2, the distance the quad reaches past the line's ends and
    // to each side. For the line (0, 0) to (3, 4) the direction is (0.6, 0.8), so a corner offset
    // adds or subtracts the two parts: a = 1.4 * c = 0.79196 and b = 0.2 * c = 0.11314.
    const float c = 0.5656854f, a = 0.7919596f, b = 0.1131371f;
    const Case cases[] = {
        {10, 10, 20, 10, {{10 - c, 10 - c}, {20 + c, 10 - c}, {20 + c, 10 + c}, {10 - c, 10 + c}}},
        {20, 10, 10, 10, {{20 + c, 10 + c}, {10 - c, 10 + c}, {10 - c, 10 - c}, {20 + c, 10 - c}}},
        {0, 0, 3, 4, {{b, -a}, {3 + a, 4 + b}, {3 - b, 4 + a}, {-a, -b}}},
        // a zero-length line is a dot, widened as if it ran along +x
        {5, 5, 5, 5, {{5 - c, 5 - c}, {5 + c, 5 - c}, {5 + c, 5 + c}, {5 - c, 5 + c}}},
    };
    run();
    for (const Case& k : cases) {
        rec.draws.clear();
        begindraw(PRIM_LINE);
        vertexptr[0] = vert(k.x0, k.y0, 0xFF0000FFu, 0.5f, 1, 2);
        vertexptr[1] = vert(k.x1, k.y1, 0xFF00FF00u, 0.25f, 3, 4);
        commitdraw();
        flushbuffers();
        std::vector<RenderVertex> v = drawn();
        ASSERT_EQ(v.size(), 6u);
        const int order[6] = {0, 1, 2, 3, 0, 2};
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(v[i].x, k.corners[order[i]][0], 1e-4) << k.x0 << "," << k.y0 << " corner " << order[i];
            EXPECT_NEAR(v[i].y, k.corners[order[i]][1], 1e-4) << k.x0 << "," << k.y0 << " corner " << order[i];
            // Corners 0 and 3 lie at the line's first vertex, 1 and 2 at its second. Each takes
            // colour and texture coordinates from its own end unchanged, although it lies a little
            // beyond it.
            bool start = order[i] == 0 || order[i] == 3;
            EXPECT_EQ(v[i].colour, start ? 0xFF0000FFu : 0xFF00FF00u);
            EXPECT_EQ(v[i].u, start ? 1.0f : 3.0f);
        }
    }
}

// A primitive that cannot be drawn is given scratch room and dropped at commit; the buffers stay as
// they were and the next primitive takes its place.
TEST_F(RenderQueue, UndrawablePrimitivesAreDropped) {
    struct Case {
        const char* name;
        uint32_t type;
        int vertex;  // which vertex gets the bad value, -1 none
        int field;   // 0 x, 1 y, 2 q, 3 u, 4 v
        float bad;
    };
    const float nan = std::nanf(""), inf = INFINITY;
    const Case cases[] = {
        {"type 4", 4, -1, 0, 0},          {"type 5", 5, -1, 0, 0},          {"type 99", 99, -1, 0, 0},
        {"triangle x NaN", 0, 0, 0, nan}, {"triangle y inf", 0, 2, 1, inf}, {"triangle q NaN", 0, 1, 2, nan},
        {"quad u -inf", 2, 3, 3, -inf},   {"quad v NaN", 2, 1, 4, nan},     {"line x inf", 3, 1, 0, inf},
        {"line y NaN", 3, 0, 1, nan},     {"line q inf", 3, 0, 2, inf},
    };
    run();
    // Run with clipping off and on, so that a bad value is caught on both paths.
    for (bool clip : {false, true}) {
        setclipflag(QUEUE_CLIP, clip);
        setcliprect(0, 0, 100, 100);
        for (const Case& k : cases) {
            rec.calls.clear();
            rec.draws.clear();
            begindraw(k.type);
            // Even an unknown type must get writable room for four vertices, because callers fill
            // vertexptr without checking.
            ASSERT_NE(vertexptr, nullptr);
            for (int i = 0; i < 4; ++i) vertexptr[i] = vert(float(10 + i), float(10 + 3 * i));
            if (k.vertex >= 0) {
                // Pointers into the vertices just filled, in the order of Case::field, so one
                // table column can spoil any of the five checked fields.
                float* fields[5] = {&vertexptr[k.vertex].x, &vertexptr[k.vertex].y, &vertexptr[k.vertex].q,
                                    &vertexptr[k.vertex].u, &vertexptr[k.vertex].v};
                *fields[k.field] = k.bad;
            }
            commitdraw();
            commitdraw();  // a second commit without begindraw adds nothing either
            // The write pointer still at the start shows that the dropped primitive took no room,
            // not merely that it was not drawn.
            for (int i = 0; i < 3; ++i) EXPECT_EQ(vertexbuffer(i)->write, vertexbuffer(i)->memory) << k.name;
            triangle(vert(1, 1), vert(5, 1), vert(1, 5));
            flushbuffers();
            EXPECT_EQ(rec.calls, (std::vector<std::string>{"draw 1"})) << k.name;
            // x = 1 belongs to the good triangle; the spoiled primitives start at x = 10.
            EXPECT_EQ(drawn()[0].x, 1.0f) << k.name;
        }
    }
}

// Only x, y, q, u and v are checked: a colour word or a w whose bits read as infinity or NaN keeps
// the primitive, at any vertex.
TEST_F(RenderQueue, ColourAndWBitsKeepAPrimitive) {
    run();
    // As floats, 0x7F800000 is infinity and the other two are NaN. A check that ran over all the
    // words of a vertex would drop these triangles, and 0xFFFFFFFF is a common colour: the default
    // of vert.
    const uint32_t colours[] = {0x7F800000u, 0xFF800001u, 0xFFFFFFFFu};
    for (int vertex = 0; vertex < 3; ++vertex)
        for (uint32_t colour : colours) {
            rec.draws.clear();
            begindraw(PRIM_TRIANGLE);
            for (int i = 0; i < 3; ++i) vertexptr[i] = vert(float(10 + i), float(10 + 3 * i));
            vertexptr[vertex].colour = colour;
            vertexptr[vertex].w = std::nanf("");
            commitdraw();
            flushbuffers();
            ASSERT_EQ(rec.draws.size(), 1u) << "vertex " << vertex << " colour " << colour;
            EXPECT_EQ(rec.draws[0][vertex].colour, colour);
        }
}

TEST_F(RenderQueue, NothingQueuesWithoutAStartedQueue) {
    stoprender();
    begindraw(PRIM_QUAD);
    // Without buffers there is still scratch room to write to, so drawing code need not ask
    // whether the queue runs.
    ASSERT_NE(vertexptr, nullptr);
    for (int i = 0; i < 4; ++i) vertexptr[i] = vert(1, 1);
    commitdraw();
    flushbuffers();
    // With nothing started the flip reports success without reaching the back end.
    EXPECT_EQ(fliprender(), 1);
    EXPECT_TRUE(rec.calls.empty());
}

// ---- the clipper ----

struct Tri {
    float p[3][2];
};

std::vector<Tri> drawntriangles() {
    std::vector<RenderVertex> v = drawn();
    std::vector<Tri> out;
    // i + 2 is compared, not size() - 2, which would wrap round to a huge number when nothing was
    // drawn.
    for (size_t i = 0; i + 2 < v.size(); i += 3)
        out.push_back(Tri{{{v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, {v[i + 2].x, v[i + 2].y}}});
    return out;
}

TEST_F(RenderQueue, ClipperRemovesAndSplitsAndGivesRoomBack) {
    struct Case {
        const char* name;
        uint32_t type;
        float in[4][2];
        std::vector<Tri> out;  // in buffer order
    };
    // In "one outside" the edges from (-10, 10) to (10, 0) and to (10, 20) cross x = 0 half way,
    // at y 5 and y 15. What remains has four corners, so it takes two triangles. The last case
    // also shows that pieces without area stay: two of its three triangles have none, yet they
    // count in the buffer.
    const Case cases[] = {
        {"wholly left", PRIM_TRIANGLE, {{-10, 0}, {-1, 5}, {-5, 9}}, {}},
        {"wholly below", PRIM_TRIANGLE, {{10, 101}, {20, 150}, {5, 120}}, {}},
        {"inside", PRIM_TRIANGLE, {{0, 0}, {100, 0}, {0, 100}}, {Tri{{{0, 0}, {100, 0}, {0, 100}}}}},
        // one corner outside: the old triangle keeps the near part, the new one is appended
        {"one outside", PRIM_TRIANGLE, {{-10, 10}, {10, 0}, {10, 20}},
         {Tri{{{0, 5}, {10, 0}, {10, 20}}}, Tri{{{0, 5}, {10, 20}, {0, 15}}}}},
        // two corners outside: one triangle remains
        {"two outside", PRIM_TRIANGLE, {{-10, 0}, {-10, 20}, {10, 10}}, {Tri{{{0, 5}, {0, 15}, {10, 10}}}}},
        // the quad's first triangle goes, the second is moved over it and clipped
        {"quad half out", PRIM_QUAD, {{-10, 0}, {-20, 10}, {-10, 20}, {10, 10}}, {Tri{{{10, 10}, {0, 5}, {0, 15}}}}},
        // a split on the left whose new triangle is split again at the top, and the quad's second
        // triangle wholly above: the last appended triangle fills its hole
        {"split and removed", PRIM_QUAD, {{10, -10}, {-10, 10}, {30, -10}, {20, -20}},
         {Tri{{{0, 0}, {0, 0}, {0, 0}}}, Tri{{{0, 0}, {0, 5}, {10, 0}}}, Tri{{{0, 0}, {0, 0}, {0, 5}}}}},
    };
    run();
    setcliprect(0, 0, 100, 100);
    setclipflag(QUEUE_CLIP, 1);
    for (const Case& k : cases) {
        rec.draws.clear();
        begindraw(k.type);
        // Only as many vertices are written as the type has; the triangle cases leave their fourth
        // input at zero.
        int n = k.type == PRIM_QUAD ? 4 : 3;
        for (int i = 0; i < n; ++i) vertexptr[i] = vert(k.in[i][0], k.in[i][1]);
        commitdraw();
        // A quad takes six vertices at first, so for "quad half out" three of them must have been
        // returned.
        EXPECT_EQ(used(0), 3 * k.out.size()) << k.name;  // room given back to the buffer
        // The lock is held only while the clipper works; it must be off by the end of the commit.
        EXPECT_EQ(vertexbuffer(0)->flags & VB_LOCKED, 0u) << k.name;
        flushbuffers();
        std::vector<Tri> got = drawntriangles();
        ASSERT_EQ(got.size(), k.out.size()) << k.name;
        for (size_t t = 0; t < got.size(); ++t)
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(got[t].p[i][0], k.out[t].p[i][0], 1e-4) << k.name << " triangle " << t << " vertex " << i;
                EXPECT_NEAR(got[t].p[i][1], k.out[t].p[i][1], 1e-4) << k.name << " triangle " << t << " vertex " << i;
            }
    }
}

// New vertices take rounded colours and perspective-weighted texture coordinates.
TEST_F(RenderQueue, ClippedVerticesInterpolateInPerspective) {
    run();
    setcliprect(0, 0, 100, 100);
    setclipflag(QUEUE_CLIP, 1);
    // Texture coordinates are linear only when multiplied by q. Half way from a to b, u is (1 * 0
    // + 3 * 1) / (1 + 3) = 0.75 and v is (1 * 8 + 3 * 0) / 4 = 2, where plain halves would give
    // 0.5 and 4.
    RenderVertex a = vert(-10, 10, 0x00000000u, 1.0f, 0.0f, 8.0f);
    RenderVertex b = vert(10, 0, 0x80FF01FFu, 3.0f, 1.0f, 0.0f);
    RenderVertex c = vert(10, 20, 0xFF000000u, 1.0f, 4.0f, 8.0f);
    triangle(a, b, c);
    flushbuffers();
    std::vector<RenderVertex> v = drawn();
    ASSERT_EQ(v.size(), 6u);
    // (a, b) at half way: q 2, weights 1/4 and 3/4
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[0].y, 5.0f);
    EXPECT_EQ(v[0].q, 2.0f);
    EXPECT_EQ(v[0].w, 2.0f);
    EXPECT_FLOAT_EQ(v[0].u, 0.75f);
    EXPECT_FLOAT_EQ(v[0].v, 2.0f);
    EXPECT_EQ(v[0].colour, 0x40800180u);  // 64, 127.5 -> 128, 0.5 -> 1, 127.5 -> 128
    // (a, c) at half way: equal q, plain halves
    EXPECT_EQ(v[5].y, 15.0f);
    EXPECT_EQ(v[5].q, 1.0f);
    EXPECT_FLOAT_EQ(v[5].u, 2.0f);
    EXPECT_FLOAT_EQ(v[5].v, 8.0f);
    EXPECT_EQ(v[5].colour, 0x80000000u);
    // v[3] is the same cut point as v[0], used again by the appended triangle. The two must match,
    // or a seam would show along the shared edge.
    EXPECT_EQ(v[3].colour, v[0].colour);
    // Corner c was inside and keeps its colour unrounded.
    EXPECT_EQ(v[4].colour, c.colour);
}

// A rectangle of the whole screen lets primitives reach 2 pixels past it; any other is exact.
TEST_F(RenderQueue, WholeScreenClipRectangleIsWidened) {
    struct Case {
        float rect[4];
        float left, top, right, bottom;  // the clipped big triangle's extent
    };
    const Case cases[] = {
        {{0, 0, 640, 480}, -2, -2, 642, 482},
        {{0, 0, 320, 240}, 0, 0, 320, 240},
        {{1, 0, 640, 480}, 1, 0, 640, 480},
        {{10, 20, 630, 470}, 10, 20, 630, 470},
    };
    run();
    setclipflag(QUEUE_CLIP, 1);
    for (const Case& k : cases) {
        rec.draws.clear();
        setcliprect(k.rect[0], k.rect[1], k.rect[2], k.rect[3]);
        // The long side runs along x + y = 2000, far past the corner (642, 482), so the triangle
        // covers each rectangle and the extent of the result is the clip rectangle itself.
        triangle(vert(-1000, -1000), vert(3000, -1000), vert(-1000, 3000));
        flushbuffers();
        std::vector<RenderVertex> v = drawn();
        ASSERT_FALSE(v.empty());
        // Starts beyond any possible result, so the first vertex replaces all four.
        float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
        for (const RenderVertex& p : v) {
            minx = std::min(minx, p.x);
            miny = std::min(miny, p.y);
            maxx = std::max(maxx, p.x);
            maxy = std::max(maxy, p.y);
        }
        EXPECT_FLOAT_EQ(minx, k.left);
        EXPECT_FLOAT_EQ(miny, k.top);
        EXPECT_FLOAT_EQ(maxx, k.right);
        EXPECT_FLOAT_EQ(maxy, k.bottom);
    }
}

TEST_F(RenderQueue, ClipFlagAndClipBox) {
    run();
    setcliprect(0, 0, 100, 100);
    struct Case {
        float box[4];
        bool clipping;
    };
    // A box that touches the rectangle's edge is still inside and leaves clipping off; half a
    // pixel past any side turns it on.
    const Case cases[] = {
        {{0, 0, 100, 100}, false}, {{10, 10, 20, 20}, false}, {{-1, 10, 20, 20}, true},
        {{10, -0.5f, 20, 20}, true}, {{10, 10, 100.5f, 20}, true}, {{10, 10, 20, 101}, true},
    };
    for (const Case& k : cases) {
        rec.draws.clear();
        // The queue goes by the box alone. The triangle below is outside the rectangle in every
        // case, yet it is drawn whenever the box lies within.
        setclipbox(k.box[0], k.box[1], k.box[2], k.box[3]);
        triangle(vert(-10, 0), vert(-1, 5), vert(-5, 9));  // wholly left
        flushbuffers();
        EXPECT_EQ(rec.draws.size(), k.clipping ? 0u : 1u) << k.box[0] << " " << k.box[1];
    }
    setclipflag(QUEUE_CLIP, 1);
    // The last call decides: clearing the flag brings the outside triangle back.
    setclipflag(QUEUE_CLIP, 0);
    rec.draws.clear();
    triangle(vert(-10, 0), vert(-1, 5), vert(-5, 9));
    flushbuffers();
    EXPECT_EQ(rec.draws.size(), 1u);
}

// When the buffer has no room for the clipper's new triangles they go to another buffer; the
// clipped buffer is locked meanwhile and nothing of it is lost.
TEST_F(RenderQueue, SplitsOverflowIntoAnotherBuffer) {
    run();
    setcliprect(0, 0, 100, 100);
    // 288 vertices, which leaves room for 4: enough for the next triangle, but not for the second
    // one its clipping makes.
    for (int i = 0; i < 96; ++i) triangle(vert(1, 1), vert(5, 1), vert(1, 5));
    setclipflag(QUEUE_CLIP, 1);
    triangle(vert(-10, 10), vert(10, 0), vert(10, 20));  // leaves 1 vertex of room: the split goes on
    EXPECT_EQ(used(0), 291u);
    EXPECT_EQ(used(1), 3u);
    // Neither empty nor locked: the buffer is open again after the commit and only remembers that
    // it holds clipped triangles.
    EXPECT_EQ(vertexbuffer(0)->flags, VB_CLIPPED);
    flushbuffers();
    std::vector<Tri> t = drawntriangles();
    // 96 whole triangles, the clipped one and the one split from it.
    ASSERT_EQ(t.size(), 98u);
    EXPECT_EQ(t[96].p[0][0], 0.0f);   // the old one, clipped in place
    EXPECT_EQ(t[97].p[2][1], 15.0f);  // the new triangle, from buffer 1 (same states, filled later, drawn after)
}

// ---- property: random triangles against random rectangles ----

struct P {
    double x, y;
};

// The triangle cut by the rectangle, computed edge by edge on a polygon.
std::vector<P> intersection(std::vector<P> poly, double x0, double y0, double x1, double y1) {
    // Keeps the part of the polygon on one side of a line and writes it back to poly, so each cut
    // works on the result of the one before. The captured poly is the function's own copy; the
    // caller's triangle stays whole.
    auto cut = [&](auto inside, auto cross) {
        std::vector<P> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            // The index wraps, so the first point is paired with the last and the closing edge is
            // cut too. With an empty polygon the loop body does not run, so there is no remainder
            // by zero.
            P cur = poly[i], prev = poly[(i + poly.size() - 1) % poly.size()];
            if (inside(cur)) {
                // On entering, the crossing goes in before the point itself, which keeps the
                // outline in order.
                if (!inside(prev)) out.push_back(cross(prev, cur));
                out.push_back(cur);
            } else if (inside(prev)) {
                out.push_back(cross(prev, cur));
            }
        }
        poly = out;
    };
    auto atx = [](double x) {
        // Called only when one point is inside and the other is not, so a.x and b.x differ and the
        // division is by a nonzero value. aty relies on the same for y.
        return [x](P a, P b) { return P{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
    };
    auto aty = [](double y) {
        return [y](P a, P b) { return P{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
    };
    cut([&](P p) { return p.x >= x0; }, atx(x0));
    cut([&](P p) { return p.x <= x1; }, atx(x1));
    cut([&](P p) { return p.y >= y0; }, aty(y0));
    cut([&](P p) { return p.y <= y1; }, aty(y1));
    return poly;
}

double polyarea(const std::vector<P>& poly) {
    double s = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P& a = poly[i];
        const P& b = poly[(i + 1) % poly.size()];
        s += a.x * b.y - b.x * a.y;
    }
    // The sum is negative for one winding, hence the absolute value. Fewer than three points give
    // 0, which is the area expected of a triangle wholly outside.
    return std::fabs(s) / 2;
}

// Twice the signed area of a, b, c: (0, 0), (1, 0), (0, 1) gives 1, and swapping two points gives
// -1.
double cross(P a, P b, P c) { return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y); }

TEST_F(RenderQueue, ClippedTrianglesStayInsideAndKeepTheArea) {
    run();
    setclipflag(QUEUE_CLIP, 1);
    // A fixed seed repeats the same rounds on each run of a build, so a failing round number can
    // be found again.
    std::mt19937 gen(12345);
    // Points reach 300 pixels past a 640 by 480 screen on all sides, and q stays at 0.05 or above
    // so that dividing by it keeps its precision.
    std::uniform_real_distribution<float> xs(-300.0f, 940.0f), ys(-300.0f, 780.0f), qs(0.05f, 4.0f);
    std::uniform_real_distribution<float> uvs(-64.0f, 320.0f);
    std::uniform_int_distribution<uint32_t> channel(0, 255);
    for (int round = 0; round < 3000; ++round) {
        float rx0 = std::floor(xs(gen) * 0.4f + 100), ry0 = std::floor(ys(gen) * 0.4f + 80);
        // The added 1 keeps the rectangle at least one pixel wide and high, even when the random
        // part rounds down to 0.
        float rx1 = rx0 + 1 + std::floor(std::fabs(xs(gen)) * 0.5f), ry1 = ry0 + 1 + std::floor(std::fabs(ys(gen)) * 0.5f);
        if (rx0 == 0 && ry0 == 0 && rx1 == 640 && ry1 == 480) continue;  // would be widened
        setcliprect(rx0, ry0, rx1, ry1);
        RenderVertex in[3];
        for (RenderVertex& v : in) {
            uint32_t colour = channel(gen) << 24 | channel(gen) << 16 | channel(gen) << 8 | channel(gen);
            v = vert(xs(gen), ys(gen), colour, qs(gen), uvs(gen), uvs(gen));
        }
        rec.draws.clear();
        triangle(in[0], in[1], in[2]);
        flushbuffers();
        std::vector<RenderVertex> out = drawn();
        ASSERT_EQ(out.size() % 3, 0u);

        std::vector<P> tri = {{in[0].x, in[0].y}, {in[1].x, in[1].y}, {in[2].x, in[2].y}};
        double expected = polyarea(intersection(tri, rx0, ry0, rx1, ry1));
        // Together with the bounds check below, the sum catches both kinds of error: a missing
        // piece makes it too small, overlapping pieces make it too large.
        double area = 0;
        double whole = cross(tri[0], tri[1], tri[2]);
        for (size_t i = 0; i < out.size(); i += 3)
            area += std::fabs(cross({out[i].x, out[i].y}, {out[i + 1].x, out[i + 1].y}, {out[i + 2].x, out[i + 2].y})) / 2;
        // The tolerance is a thousandth of the area, but not below 0.001, since small areas would
        // leave no space for float rounding.
        ASSERT_NEAR(area, expected, 1e-3 * std::max(1.0, expected)) << "round " << round;

        for (const RenderVertex& v : out) {
            ASSERT_GE(v.x, rx0 - 1e-3f) << "round " << round;
            ASSERT_LE(v.x, rx1 + 1e-3f) << "round " << round;
            ASSERT_GE(v.y, ry0 - 1e-3f) << "round " << round;
            ASSERT_LE(v.y, ry1 + 1e-3f) << "round " << round;
            // The weights below divide by whole, so for a sliver they would enlarge rounding
            // errors past any useful tolerance. Its area and bounds have been checked by then.
            if (std::fabs(whole) < 1.0) continue;
            // every attribute as the original triangle gives it at this point: colour and q linear on
            // the screen, u and v perspective-correct
            double l1 = cross(tri[0], {v.x, v.y}, tri[2]) / whole, l2 = cross(tri[0], tri[1], {v.x, v.y}) / whole;
            // The weights of the three corners add up to 1; at corner 1 they are 0, 1, 0. Each
            // attribute of the original triangle at this point follows from them.
            double l[3] = {1 - l1 - l2, l1, l2};
            double q = 0, uq = 0, vq = 0;
            for (int k = 0; k < 3; ++k) {
                q += l[k] * in[k].q;
                uq += l[k] * in[k].q * in[k].u;
                vq += l[k] * in[k].q * in[k].v;
            }
            ASSERT_NEAR(v.q, q, 1e-3 * std::max(1.0, q)) << "round " << round;
            // Exact equality holds because the input sets w to q and the clipper must keep the two
            // the same.
            ASSERT_EQ(v.w, v.q);
            ASSERT_NEAR(v.u, uq / q, 0.05 + 1e-3 * std::fabs(uq / q)) << "round " << round;
            ASSERT_NEAR(v.v, vq / q, 0.05 + 1e-3 * std::fabs(vq / q)) << "round " << round;
            for (int shift = 0; shift < 32; shift += 8) {
                double c = 0;
                for (int k = 0; k < 3; ++k) c += l[k] * double((in[k].colour >> shift) & 0xFF);
                // Colours are rounded to whole steps at each cut, and a vertex may come from
                // several cuts in a row, so the error can exceed half a step.
                ASSERT_NEAR(double((v.colour >> shift) & 0xFF), c, 2.5) << "round " << round;
            }
        }
    }
}

// ---- the device states ----

TEST_F(RenderQueue, DeviceStateTransitions) {
    // The state a case begins in; the switch below reaches each one through the public calls.
    enum Setup { OFF, DRIVER, TEXTURES, RUNNING, SUSPENDED };
    enum Call { START, START0, START9, MODE, MODE800, SUSPEND, RESUME, STOP };
    struct Case {
        const char* name;
        Setup from;
        Call call;
        int failinit, failtextures, failsetmode;
        int result;
        RenderDevState state;
        std::vector<std::string> calls;
    };
    // After a failed setmode the textures stay open, so "mode from textures" does not open them
    // again. A running mode is closed before the next is set, and when that fails the queue falls
    // back to textures, not to the old mode. A failed resume stays suspended and can be tried
    // again.
    const Case cases[] = {
        {"start", OFF, START, 0, 0, 0, 1, RDS_DRIVER, {"init"}},
        {"start, init fails", OFF, START, 1, 0, 0, 0, RDS_OFF, {"init"}},
        {"start without a back end", OFF, START0, 0, 0, 0, 0, RDS_OFF, {}},
        {"start past the list", OFF, START9, 0, 0, 0, 0, RDS_OFF, {}},
        {"mode from driver", DRIVER, MODE, 0, 0, 0, 1, RDS_RUNNING, {"opentextures", "setmode 1 640 480 16", "states 64"}},
        {"mode, textures fail", DRIVER, MODE, 0, 1, 0, 0, RDS_DRIVER, {"opentextures"}},
        {"mode, setmode fails", DRIVER, MODE, 0, 0, 1, 0, RDS_TEXTURES, {"opentextures", "setmode 1 640 480 16"}},
        {"mode from textures", TEXTURES, MODE, 0, 0, 0, 1, RDS_RUNNING, {"setmode 1 640 480 16", "states 64"}},
        {"mode change", RUNNING, MODE800, 0, 0, 0, 1, RDS_RUNNING, {"closemode", "setmode 1 800 600 16", "states 64"}},
        {"mode change fails", RUNNING, MODE800, 0, 0, 1, 0, RDS_TEXTURES, {"closemode", "setmode 1 800 600 16"}},
        {"mode while off", OFF, MODE, 0, 0, 0, 0, RDS_OFF, {}},
        {"mode while suspended", SUSPENDED, MODE, 0, 0, 0, 0, RDS_SUSPENDED, {}},
        {"suspend running", RUNNING, SUSPEND, 0, 0, 0, 1, RDS_SUSPENDED, {"closemode"}},
        {"suspend with textures", TEXTURES, SUSPEND, 0, 0, 0, 1, RDS_SUSPENDED, {}},
        {"suspend with the driver", DRIVER, SUSPEND, 0, 0, 0, 1, RDS_DRIVER, {}},
        {"suspend twice", SUSPENDED, SUSPEND, 0, 0, 0, 1, RDS_SUSPENDED, {}},
        {"resume running", RUNNING, RESUME, 0, 0, 0, 1, RDS_RUNNING, {}},
        {"resume", SUSPENDED, RESUME, 0, 0, 0, 1, RDS_RUNNING, {"setmode 1 640 480 16", "states 64"}},
        {"resume, setmode fails", SUSPENDED, RESUME, 0, 0, 1, 0, RDS_SUSPENDED, {"setmode 1 640 480 16"}},
        {"resume with the driver", DRIVER, RESUME, 0, 0, 0, 0, RDS_DRIVER, {}},
        {"resume with textures", TEXTURES, RESUME, 0, 0, 0, 0, RDS_TEXTURES, {}},
        {"stop running", RUNNING, STOP, 0, 0, 0, 1, RDS_OFF, {"closemode", "closetextures", "shutdown"}},
        {"stop suspended", SUSPENDED, STOP, 0, 0, 0, 1, RDS_OFF, {"closetextures", "shutdown"}},
        {"stop with textures", TEXTURES, STOP, 0, 0, 0, 1, RDS_OFF, {"closetextures", "shutdown"}},
        {"stop with the driver", DRIVER, STOP, 0, 0, 0, 1, RDS_OFF, {"shutdown"}},
        {"stop while off", OFF, STOP, 0, 0, 0, 1, RDS_OFF, {}},
    };
    for (const Case& k : cases) {
        // Every case starts from off, whatever state the last one left.
        stoprender();
        rec = Recorder{};
        switch (k.from) {
        case OFF: break;
        case DRIVER: startrender(3); break;
        case TEXTURES:
            startrender(3);
            // There is no call that stops at this state, so the mode is made to fail after the
            // textures have been opened.
            rec.failsetmode = 1;
            setrendermode(640, 480, 16);
            break;
        case RUNNING:
        case SUSPENDED:
            startrender(3);
            setrendermode(640, 480, 16);
            if (k.from == SUSPENDED) suspendrender();
            break;
        }
        // Forgets the calls and failures of the setup, so that only the call under test is logged
        // and only this case's failures apply.
        rec = Recorder{};
        rec.failinit = k.failinit;
        rec.failtextures = k.failtextures;
        rec.failsetmode = k.failsetmode;
        int result = 0;
        switch (k.call) {
        case START: result = startrender(3); break;
        case START0: result = startrender(0); break;
        case START9: result = startrender(9); break;
        case MODE: result = setrendermode(640, 480, 16); break;
        case MODE800: result = setrendermode(800, 600, 16); break;
        case SUSPEND: result = suspendrender(); break;
        case RESUME: result = resumerender(); break;
        case STOP: result = stoprender(); break;
        }
        EXPECT_EQ(result, k.result) << k.name;
        EXPECT_EQ(renderdevicestate(), k.state) << k.name;
        EXPECT_EQ(shortcalls(), k.calls) << k.name;
        if (k.state == RDS_OFF) {
            // Off also means that the vertex memory is gone.
            EXPECT_EQ(vertexbuffer(0), nullptr) << k.name;
        }
    }
}

TEST_F(RenderQueue, ModeQueryAndClears) {
    EXPECT_EQ(checkrendermode(640, 480, 16), 0);  // no back end yet
    run();
    rec.checkresult = 0;
    EXPECT_EQ(checkrendermode(1600, 1200, 16), 0);
    rec.checkresult = 1;
    EXPECT_EQ(checkrendermode(800, 600, 32), 1);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"checkmode 1600 1200 16", "checkmode 800 600 32"}));

    struct Case {
        uint32_t depthwrites;  // in the device block before the clear
        uint32_t flags;
        std::vector<std::string> calls;
    };
    // A depth clear needs depth writes on in the device. With writes off, flags 2 and 3 therefore
    // send state 57 first, while flag 1, colour only, leaves the state alone.
    const Case cases[] = {
        {1, 3, {"clear 255 3"}},
        {0, 1, {"clear 255 1"}},
        {0, 2, {"setstate 57=1", "clear 255 2"}},
        {0, 3, {"setstate 57=1", "clear 255 3"}},
    };
    for (const Case& k : cases) {
        setrenderstate(RS_DEPTHWRITE, k.depthwrites);
        // setrenderstate changes only the current states; a triangle has to be flushed before the
        // value reaches the device block that clearbuffers looks at.
        triangle(vert(1, 1), vert(5, 1), vert(1, 5));
        flushbuffers();
        ASSERT_EQ(devicestateblock()->values[RS_DEPTHWRITE], k.depthwrites);
        rec.calls.clear();
        clearbuffers(k.flags, 255);
        EXPECT_EQ(rec.calls, k.calls);
        // a buffer that needs depth writes off sends state 57 again
        rec.calls.clear();
        triangle(vert(1, 1), vert(5, 1), vert(1, 5));
        flushbuffers();
        // The clear left depth writes on in the device but did not touch the current states, so
        // the next flush must turn them off again. In the other cases the device still agrees and
        // the draw comes first.
        bool resend = k.depthwrites == 0 && (k.flags & CLEAR_DEPTH);
        EXPECT_EQ(rec.calls.front(), resend ? "setstate 57=0" : "draw 1");
    }
    rec.calls.clear();
    setrenderstate(RS_FOGMODE, 2);
    // Resets every state to its default, sending all 64, and then clears both colour and depth
    // with colour 0.
    clearrender();
    EXPECT_EQ(shortcalls(), (std::vector<std::string>{"states 64", "clear 0 3"}));
    EXPECT_EQ(getrenderstate(RS_FOGMODE), 0u);
}

// Device calls from another thread wait while the flip holds the render lock.
std::future<int> lockedquery;
TEST_F(RenderQueue, TheFlipHoldsTheRenderLock) {
    run();
    rec.onflip = [] {
        // The future is kept in a global because the destructor of one from std::async waits for
        // its thread. That thread waits for the flip to end, so a future local to this function
        // would never let the flip return.
        lockedquery = std::async(std::launch::async, [] { return checkrendermode(640, 480, 16); });
        // A timeout is the wanted result: the query has not got through after 100 ms.
        EXPECT_EQ(lockedquery.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    };
    EXPECT_EQ(fliprender(), 1);
    // get waits until the query is done, which can only be after fliprender has let go of the
    // lock.
    EXPECT_EQ(lockedquery.get(), 1);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"flip", "checkmode 640 480 16"}));
}

TEST_F(RenderQueue, StartFailsWithoutVertexMemory) {
    // Makes page allocation fail for the whole process, so it is turned on again right after the
    // call under test.
    PLAT_setpagesavailable(false);
    EXPECT_EQ(startrender(3), 0);
    PLAT_setpagesavailable(true);
    EXPECT_EQ(renderdevicestate(), RDS_OFF);
    // Vertex memory is taken before the back end is asked for anything, so a failure there leaves
    // no init to undo.
    EXPECT_TRUE(rec.calls.empty());
    begindraw(PRIM_TRIANGLE);
    ASSERT_NE(vertexptr, nullptr);
    commitdraw();
    // A failed start leaves nothing behind that blocks the next one.
    EXPECT_EQ(startrender(3), 1);
}

}  // namespace
