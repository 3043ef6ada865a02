// Field strips and the measuring chain: the hidden word, near-plane clipping into a triangle and a
// quad, screen strips as commands, and the chain's jitter (stream 2 only) around its straight line.
#include "render/poly.h"

#include "engine/fixmatrix.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "engine/random.h"
#include "recordingbackend.h"
#include "render/views.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One unit in 16.16 fixed point; object positions and strip corners are given as multiples of it,
// so 10 * U is 655360.
constexpr int32_t U = 1 << 16;

class PolyTest : public RecordingTest {
protected:
    ObjList* list = nullptr;
    // Static because the static runlayer reads its table; SetUp puts a new view here for each
    // test.
    static inline ViewRec* view = nullptr;
    void SetUp() override {
        RecordingTest::SetUp();
        // Static, so the address given to OBJ_init stays valid after SetUp returns.
        static ObjTypeTable types{};
        types.objectpoolsize = 16;
        types.listpoolsize = 4;
        // Row 0 has no callbacks: its objects only lend the chain a position to hang from.
        types.rows[0] = ObjTypeRow{8, 4, nullptr, nullptr, nullptr, nullptr};
        types.rows[9] = ObjTypeRow{4, POLYSTRIP_DATASIZE, createpolystrip, nullptr, nullptr, drawpolystrip};
        types.rows[10] = ObjTypeRow{1, CHAINLINE_DATASIZE, createchainline, killchainline, nullptr, drawchainline};
        list = OBJ_init(&types);
        initviews();
        view = createview(4, 11);
        setviewport(view, 640, 480);
        currentview = view;
        MATH_setview(256, 640, 480);
        PROJ_setnear(1, 1.0f);
        initmathdll();
        RAND_init(4);
    }
    void TearDown() override {
        // The reverse of SetUp, with the base class last because it shuts down the arena.
        RAND_shutdown();
        killallviews();
        OBJ_shutdown();
        RecordingTest::TearDown();
    }
    // A strip facing the camera (identity camera: z is depth), corners in field units.
    static PolyStripArgs square(int32_t z0, int32_t z1, uint32_t flags = 0) {
        PolyStripArgs a{};
        // Corners 0 and 1 share y = -10, corners 2 and 3 share y = +10. The outline therefore runs
        // 0, 1, 3, 2, and corner 3 sits at outline position 2.
        const int32_t c[4][3] = {{-10 * U, -10 * U, z0}, {10 * U, -10 * U, z0}, {-10 * U, 10 * U, z1}, {10 * U, 10 * U, z1}};
        std::memcpy(a.corners, c, sizeof c);
        a.red = 200, a.green = 100, a.blue = 50;
        a.flags = flags;
        return a;
    }
    // Runs the callbacks queued in a layer (clipping off) and sends what they drew.
    static void runlayer(uint32_t layer) {
        OrderLayer& l = view->table->layers[layer];
        for (DrawEntry* e = l.first; e; e = e->next) e->callback(e->object);
        // Emptied so that a second call for the same layer does not run the old entries again.
        l.first = nullptr;
        flushbuffers();
    }
    static int commands(OrderTable* table, uint32_t bucket) {
        int n = 0;
        // A bucket's list ends at a shared marker, not at null.
        for (const DrawCmd* c = table->buckets[bucket]; c != emptybucketmarker(); c = nextcommand(c)) n++;
        return n;
    }
};

TEST_F(PolyTest, AHiddenStripDrawsNothingUntilItsWordClears) {
    PolyStripArgs args = square(100 * U, 100 * U);
    args.hidden = 1;
    ObjRecord* object = OBJ_create(list, 9, &args);
    ASSERT_NE(object, nullptr);
    auto* s = static_cast<PolyStrip*>(object->data);
    // 0x4CCCC is just under 4.8 in 16.16: 655360 becomes 3145720, where exactly 48 units would be
    // 3145728. The product needs 64 bits.
    EXPECT_EQ(s->corners[1][0], int32_t((int64_t(10 * U) * 0x4CCCC) >> 16)) << "corners times 4.8";
    drawpolystrip(object, view->table);
    runlayer(26);
    EXPECT_TRUE(recording::log.batches.empty());
    // The record holds its own hidden word, so it is cleared there and not in args.
    s->hidden = 0;
    drawpolystrip(object, view->table);
    runlayer(26);
    std::vector<RenderVertex> v = recording::vertices();
    ASSERT_EQ(v.size(), 6u) << "one quad: two triangles";
    // 200, 100, 50 are C8, 64, 32 in hex, under a full alpha of FF.
    EXPECT_EQ(v[0].colour, 0xFFC86432u);
    EXPECT_EQ(recording::log.batches[0].states[RS_TEXTURE], 0xFFFFFFFFu);
}

TEST_F(PolyTest, ACornerBehindTheNearPlaneGivesATriangleAndAQuad) {
    // Corner 3 (its outline position 2) behind the eye: the clipped outline has five points.
    PolyStripArgs args = square(50 * U, 50 * U, STRIP_HALFALPHA | STRIP_HALFCOLOUR);
    // Three corners remain, and the two edges meeting at corner 3 each add a crossing point: 3 + 2
    // = 5.
    args.corners[3][2] = -50 * U;
    ObjRecord* object = OBJ_create(list, 9, &args);
    drawpolystrip(object, view->table);
    // With these flags the strip is queued in layer 21, not in the plain strip's 26.
    runlayer(21);
    std::vector<RenderVertex> v = recording::vertices();
    ASSERT_EQ(v.size(), 9u) << "a triangle, then a quad of two triangles";
    // C8, 64, 32 halved are 64, 32, 19.
    EXPECT_EQ(v[0].colour, 0x80643219u) << "half alpha, halved colour";
}

TEST_F(PolyTest, AScreenStripIsACommandInItsBucket) {
    PolyStripArgs args = square(5 * U, 5 * U, STRIP_SCREEN);
    args.bucket = 7;
    ObjRecord* object = OBJ_create(list, 9, &args);
    auto* s = static_cast<PolyStrip*>(object->data);
    EXPECT_EQ(s->corners[1][0], 10 * U) << "screen points are copied";
    drawpolystrip(object, view->table);
    runlayer(23);
    EXPECT_EQ(commands(view->table, 7), 1);
}

TEST_F(PolyTest, TheChainJittersOnStreamTwoWithinThreeUnitsAndSettlesStraight) {
    ObjRecord* a = OBJ_create(list, 0, nullptr);
    ObjRecord* b = OBJ_create(list, 0, nullptr);
    // Both ends share one place, so the straight line has the same x and y at each point and
    // straight[axis] of point 0 can stand for all of them below.
    a->pos[0] = b->pos[0] = 5 * U;
    a->pos[1] = b->pos[1] = 100 * U;
    ObjRecord* const ends[2] = {a, b};
    ObjRecord* object = OBJ_create(list, 10, ends);
    ASSERT_NE(object, nullptr);
    auto* c = static_cast<ChainLine*>(object->data);
    uint32_t stream0 = RAND_drawcount();
    uint32_t stream2 = RandStreams[2];
    for (int frame = 0; frame < 50; frame++) {
        drawchaincallback(object);
        for (int k = 0; k < CHAIN_POINTS; k++)
            for (int axis = 0; axis < 2; axis++)
                EXPECT_LE(std::abs(c->jitter[k * 3 + axis] - c->straight[axis]), 3) << "point " << k;
    }
    EXPECT_EQ(RAND_drawcount(), stream0) << "the chain never draws stream 0";
    EXPECT_NE(RandStreams[2], stream2) << "its jitter comes from stream 2";
    // Laid straight: no coordinate changes, so nothing is drawn from stream 2 and it stays straight.
    b->pos[0] = 40 * U;
    // Called before the copy so that straight is read after b has moved.
    drawchaincallback(object);
    for (int k = 0; k < CHAIN_POINTS * 3; k++) c->jitter[k] = c->straight[k];
    // Taken again, since the calls above may have advanced the stream.
    stream2 = RandStreams[2];
    for (int frame = 0; frame < 5; frame++) drawchaincallback(object);
    for (int k = 0; k < CHAIN_POINTS * 3; k++) EXPECT_EQ(c->jitter[k], c->straight[k]);
    EXPECT_EQ(RandStreams[2], stream2);
    // Seen from a camera turned to look along +y, its segments go into bucket 1 as lines.
    initmathdll();
    rotatematrixx(1024);
    // The ends' y of 100 units times the field scale of 4.8 is 480.
    const int32_t ahead[3] = {0, 480 * U, 0};
    int32_t camera[3];
    transformpoint(ahead, camera);
    ASSERT_GT(camera[2], 0) << "the chain lies in front of the camera";
    drawchaincallback(object);
    // The count is exact, so the calls made before the camera turned left nothing in this bucket.
    EXPECT_EQ(commands(view->table, 1), CHAIN_POINTS - 1);
}

TEST_F(PolyTest, AChainWithoutEndsDrawsNothing) {
    ObjRecord* object = OBJ_create(list, 10, nullptr);
    ASSERT_NE(object, nullptr);
    uint32_t stream2 = RandStreams[2];
    drawchaincallback(object);
    // An unchanged stream shows that no jitter is made when there are no ends.
    EXPECT_EQ(RandStreams[2], stream2);
    EXPECT_EQ(commands(view->table, 1), 0);
}

}  // namespace
