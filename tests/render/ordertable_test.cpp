#include "render/ordertable.h"

#include "engine/environment.h"
#include "engine/frameclock.h"
#include "messages.h"
#include "recordingbackend.h"
#include "render/rendermode.h"
#include "render/views.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

using recording::log;

void nodraw(ObjRecord*) {}

class OrderTables : public RecordingTest {
protected:
    OrderTable* table = nullptr;
    void SetUp() override {
        RecordingTest::SetUp();
        TEST_collectmessages();
        TEST_clearmessages();
        initviews();
        table = createordertable(2048, 30);
        resetdrawpool();
        envconditions = EnvConditions{};
    }
    void TearDown() override {
        killordertable(table);
        killallviews();
        DBG_setsink(nullptr);
        RecordingTest::TearDown();
    }
};

// A flat quad whose colour names it: red = id.
CommandBytes tagged(uint8_t id, uint16_t key = 0) {
    return CommandBytes(9, 0, key).point(0, 0, 0x10000).point(4, 0, 0x10000).point(4, 4, 0x10000).point(0, 4, 0x10000).colour(
        uint32_t(id) << 24 | 0xFF);
}

// The ids of the quads drawn, in order.
std::vector<int> drawnids() {
    std::vector<int> ids;
    std::vector<RenderVertex> all = recording::vertices();
    for (size_t i = 0; i < all.size(); i += 6) ids.push_back(int(all[i].colour >> 16 & 0xFF));
    return ids;
}

// Callbacks go in front of their layer; a layer outside the table or a used-up pool is refused
// without touching any layer, until the pool is reset.
TEST_F(OrderTables, AddDrawQueuesNewestFirstWithinThePool) {
    std::vector<ObjRecord> objects(DRAWPOOL_ENTRIES + 1);
    for (uint32_t i = 0; i < DRAWPOOL_ENTRIES; ++i) adddraw(table, nodraw, &objects[i], i % 2);
    EXPECT_TRUE(TEST_nomessages());
    uint32_t count = 0;
    for (uint32_t layer = 0; layer < 2; ++layer) {
        uint32_t expected = DRAWPOOL_ENTRIES - 2 + layer;  // the newest of the layer first, then every second
        for (const DrawEntry* entry = table->layers[layer].first; entry; entry = entry->next, expected -= 2, ++count) {
            EXPECT_EQ(entry->object, &objects[expected]);
            EXPECT_EQ(entry->callback, nodraw);
        }
    }
    EXPECT_EQ(count, DRAWPOOL_ENTRIES);

    const DrawEntry* heads[2] = {table->layers[0].first, table->layers[1].first};
    adddraw(table, nodraw, &objects[DRAWPOOL_ENTRIES], 0);
    EXPECT_EQ(TEST_countmessages("adddraw - DRAW POOL FULL\n"), 1u);
    resetdrawpool();
    adddraw(table, nodraw, &objects[0], 30);
    adddraw(nullptr, nodraw, &objects[0], 0);
    EXPECT_EQ(TEST_countmessages("adddraw - NO LAYER 30\n"), 1u);
    EXPECT_EQ(TEST_countmessages("adddraw - NO LAYER 0\n"), 1u);
    EXPECT_EQ(table->layers[0].first, heads[0]);
    EXPECT_EQ(table->layers[1].first, heads[1]);
}

TEST_F(OrderTables, CreationDefaultsAndLayerSettings) {
    EXPECT_EQ(table->flags, uint32_t(OT_BUCKETS));
    for (uint32_t i = 0; i < 2048; i++) ASSERT_EQ(table->buckets[i], emptybucketmarker());
    for (uint32_t i = 0; i < 30; i++) {
        EXPECT_EQ(table->layers[i].flags, 1u);
        EXPECT_EQ(table->layers[i].compare, 4u);
    }
    setlistentry(table, 24, 0x81, 5);
    setlistentry(table, 30, 0x40, 2);   // outside the table: ignored
    setlistentry(table, -1, 0x40, 2);
    setlistentry(nullptr, 0, 0x40, 2);
    EXPECT_EQ(table->layers[24].flags, 0x81u);
    EXPECT_EQ(table->layers[24].compare, 5u);
    EXPECT_EQ(table->layers[29].flags, 1u);
    EXPECT_EQ(table->layers[0].flags, 1u);
    EXPECT_EQ(emptybucketmarker()->type, DRAWCMD_MARKERTYPE);
    EXPECT_EQ(emptybucketmarker()->key, 0);
}

// Buckets are drawn from the farthest; inside one, by descending key and newest first among equals;
// a depth past the table goes to the last bucket.
TEST_F(OrderTables, BucketsDrawFarthestFirstByKey) {
    const struct {
        uint8_t id;
        uint16_t key;
        int32_t depth;
    } queued[] = {{1, 0, 3}, {2, 3, 3}, {3, 10, 3}, {4, 3, 3}, {5, 0, 5000}, {6, 0, -1}, {7, 0, 0}, {8, 0, 2047}};
    for (const auto& q : queued) tagged(q.id, q.key).queue(table, q.depth);
    EXPECT_EQ(table->flags & OT_QUEUED, uint32_t(OT_QUEUED));
    EXPECT_NE(table->buckets[2047], emptybucketmarker());
    drawbuckets(table);
    flushbuffers();  // the flush comes before each command: the last one is still queued
    // 2047 holds 5000, -1 (as unsigned) and 2047: newest first among equal keys.
    EXPECT_EQ(drawnids(), (std::vector<int>{8, 6, 5, 3, 4, 2, 1, 7}));
    // A flush before every command: one batch each.
    EXPECT_EQ(log.batches.size(), 8u);
    emptybuckets(table);
    EXPECT_EQ(table->flags & OT_QUEUED, 0u);
    log = {};
    drawbuckets(table);
    EXPECT_TRUE(log.batches.empty());
}

// With bucket drawing off the command is drawn at once, before anything waiting in the buckets.
TEST_F(OrderTables, ImmediateDrawWhileBucketsAreOff) {
    tagged(1).queue(table, 10);
    table->flags &= ~OT_BUCKETS;
    tagged(2).queue(table, 10);
    flushbuffers();
    EXPECT_EQ(drawnids(), (std::vector<int>{2}));
    table->flags |= OT_BUCKETS;
    drawbuckets(table);
    flushbuffers();
    EXPECT_EQ(drawnids(), (std::vector<int>{2, 1}));
}

TEST_F(OrderTables, ExhaustedArenaAndBadTypesAreRefusedSafely) {
    uint32_t before = commandarenaleft();
    EXPECT_EQ(before, COMMANDARENA_BYTES);
    DrawCmd* bad = alloccommand(table, 31);
    EXPECT_EQ(TEST_countmessages("alloccommand - BAD TYPE 31\n"), 1u);
    EXPECT_TRUE(isrefusedcommand(bad));
    EXPECT_EQ(commandarenaleft(), before);
    addcommand(table, bad, 0);
    drawcommand(bad);
    EXPECT_EQ(table->buckets[0], emptybucketmarker());

    // Fill the arena with type 94-byte commands, then one more.
    DrawCmd* last = nullptr;
    uint32_t count = 0;
    while (commandarenaleft() >= drawcmdsize[20]) {
        last = alloccommand(table, 20);
        count++;
    }
    EXPECT_EQ(count, COMMANDARENA_BYTES / 94);
    EXPECT_EQ(last->type, 20);
    EXPECT_EQ(last->flags, 0u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(last)[4], 0xAA) << "filled with 0xAA, flags, type and key set";
    EXPECT_TRUE(TEST_countmessages("alloccommand - ARENA FULL\n") == 0);
    DrawCmd* over = alloccommand(table, 20);
    EXPECT_EQ(TEST_countmessages("alloccommand - ARENA FULL\n"), 1u);
    EXPECT_TRUE(isrefusedcommand(over));
    addcommand(table, over, 0);
    EXPECT_EQ(table->buckets[0], emptybucketmarker());
    resetcommandarena();
    EXPECT_EQ(commandarenaleft(), COMMANDARENA_BYTES);
    EXPECT_FALSE(isrefusedcommand(alloccommand(table, 20)));
}

// The walk: layers from the last to 0, pending clears carried to the next processed layer, depth
// states per layer, bucket drawing per flags, and everything emptied at the end.
OrderTable* walked;
void queuecallback(ObjRecord* object) {
    uint8_t id = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(object));
    recording::log.events.push_back("callback " + std::to_string(id) + " write " +
                                    std::to_string(getrenderstate(RS_DEPTHWRITE)) + " compare " +
                                    std::to_string(getrenderstate(RS_DEPTHCOMPARE)));
    tagged(id).queue(walked, 1);
}
ObjRecord* idobject(uintptr_t id) { return reinterpret_cast<ObjRecord*>(id); }

TEST_F(OrderTables, WalkCarriesClearsAndDrawsBucketsPerLayerFlags) {
    walked = table;
    setviewcolor(mainview(), 1, 2, 3);
    setlistentry(table, 29, 0x40, 1);              // a clear with no callbacks: carried down
    setlistentry(table, 25, 0x21, 4);              // processed: gets both clears
    setlistentry(table, 20, 0x4 | 0x8, 1);         // buckets on, but kept: no bucket drawing after it
    setlistentry(table, 10, 0x4, 7);               // buckets drawn after its callbacks
    setlistentry(table, 5, 0x100, 1);              // no callbacks, still processed, buckets drawn
    setlistentry(table, 0, 0, 1);                  // immediate drawing
    adddraw(table, queuecallback, idobject(25), 25);
    adddraw(table, queuecallback, idobject(20), 20);
    adddraw(table, queuecallback, idobject(10), 10);
    adddraw(table, queuecallback, idobject(1), 0);
    tagged(50).queue(table, 100);                  // waiting before the walk: drawn with layer 10's
    log = {};
    drawordertable(table);
    // Layer 29 is not processed, but bucket drawing is on, so 50 is drawn there; its clear waits
    // for layer 25, which turns bucket drawing off and draws 25 at once, then flushes. Layer 20 keeps
    // its queue past itself (no flush, no bucket drawing); layer 19 draws the buckets (20), layer 10
    // queues 10 and draws it after its flush; layer 5 (0x100) is processed without callbacks and
    // flushes; layer 0 draws at once.
    const std::vector<std::string> want = {
        "clear 3 FF010203", "callback 25 write 1 compare 4", "draw 2", "draw 2",
        "callback 20 write 0 compare 1", "callback 10 write 0 compare 7", "draw 2", "draw 2",
        "callback 1 write 0 compare 1", "draw 2",
    };
    EXPECT_EQ(log.events, want);
    EXPECT_EQ(drawnids(), (std::vector<int>{50, 25, 20, 10, 1}));
    EXPECT_EQ(table->flags & OT_QUEUED, 0u);
    EXPECT_EQ(commandarenaleft(), COMMANDARENA_BYTES);
}

TEST_F(OrderTables, FogFromTheEnvironmentOrTheBackgroundColour) {
    walked = table;
    setviewcolor(mainview(), 9, 8, 7);
    setlistentry(table, 3, 0x80 | 0x40, 1);
    adddraw(table, queuecallback, idobject(3), 3);
    struct {
        uint8_t on, level;
        uint32_t mode;
        float density;
        const char* clear;
    } cases[] = {
        {1, 64, 2, 1.0f, "clear 1 FF405060"},
        {1, 0, 2, 4.0f, "clear 1 FF405060"},
        {0, 64, 0, -1, "clear 1 FF090807"},
    };
    for (const auto& c : cases) {
        envconditions.fog[0] = c.on;
        envconditions.fog[1] = 0x40;
        envconditions.fog[2] = 0x50;
        envconditions.fog[3] = 0x60;
        envconditions.foglevel = c.level;
        log = {};
        drawordertable(table);
        ASSERT_FALSE(log.events.empty());
        EXPECT_EQ(log.events[0], c.clear);
        EXPECT_EQ(getrenderstate(RS_FOGMODE), c.mode);
        if (c.mode) {
            EXPECT_EQ(getrenderstate(RS_FOGCOLOUR), 0xFF405060u);
            EXPECT_EQ(std::bit_cast<float>(getrenderstate(RS_FOGDENSITY)), c.density);
            EXPECT_EQ(std::bit_cast<float>(getrenderstate(RS_FOGEND)), 0.8f);
        }
        adddraw(table, queuecallback, idobject(3), 3);
    }
}

// Clipping is on for a layer's callbacks unless it has 0x200; the clip rectangle cuts what they draw.
void widetriangle(ObjRecord*) {
    begindraw(PRIM_TRIANGLE);
    vertexptr[0] = RenderVertex{10, 10, 1, 0xFFFFFFFF, 0, 0, 1};
    vertexptr[1] = RenderVertex{300, 10, 1, 0xFFFFFFFF, 0, 0, 1};
    vertexptr[2] = RenderVertex{10, 60, 1, 0xFFFFFFFF, 0, 0, 1};
    commitdraw();
}

TEST_F(OrderTables, NoClipLayerLeavesItsCallbacksUnclipped) {
    for (uint32_t flags : {0x0u, 0x200u}) {
        setcliprect(0, 0, 100, 100);
        setlistentry(table, 4, flags, 1);
        resetdrawpool();
        emptylayers(table);
        adddraw(table, widetriangle, nullptr, 4);
        log = {};
        drawordertable(table);
        float maxx = 0;
        for (const RenderVertex& v : recording::vertices()) maxx = std::max(maxx, v.x);
        if (flags)
            EXPECT_FLOAT_EQ(maxx, 300.0f);
        else
            EXPECT_LE(maxx, 100.0f);
    }
}

// The meter goes into layer 0 of the application's main 3D view while it is on: "1000" (every
// time stamp equal) as four glyph quads from (10, 444), 8 pixels apart.
TEST_F(OrderTables, MeterDrawsIntoLayerZeroOfTheMain3DView) {
    hardwareservices = HardwareServices{};
    setdisplaymode(640, 480, 16, 0);
    hardwareservices.drawquad = drawmeterquad;
    for (int i = 0; i < 12; i++) noteframetime(5000);
    ViewRec* view = createview(4, 11);
    for (bool on : {false, true}) {
        setmeterview(view);
        setframeratemeter(on);
        log = {};
        drawordertable(view->table);
        drawordertable(table);  // not the main 3D view's table
        flushbuffers();
        std::vector<RenderVertex> all = recording::vertices();
        ASSERT_EQ(all.size(), on ? 24u : 0u);
        // One bucket, equal keys: the newest glyph is drawn first, so the quads come right to left.
        for (size_t quad = 0; quad < all.size() / 6; quad++) {
            size_t glyph = all.size() / 6 - 1 - quad;
            // Window coordinates: the command's whole pixel coordinates plus half a pixel.
            EXPECT_FLOAT_EQ(all[6 * quad].x, 10.5f + 8 * glyph);
            EXPECT_FLOAT_EQ(all[6 * quad].y, 444.5f);
            EXPECT_FLOAT_EQ(all[6 * quad + 2].x, 17.5f + 8 * glyph);
            EXPECT_FLOAT_EQ(all[6 * quad + 2].y, 455.5f);
            EXPECT_FLOAT_EQ(all[6 * quad].u, (glyph == 0 ? 8.0f : 0.0f) + 0.5f);
            EXPECT_FLOAT_EQ(all[6 * quad].q, 65536.0f / (600 * 65536.0f));
        }
    }
    setframeratemeter(false);
    setmeterview(nullptr);
    hardwareservices = HardwareServices{};
}

}  // namespace
