#include "render/ordertable.h"

#include "messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void nodraw(ObjRecord*) {}

// Callbacks go in front of their layer; a layer outside the table or a used-up pool is refused
// without touching any layer, until the pool is reset.
TEST(OrderTable, AddDrawQueuesNewestFirstWithinThePool) {
    TEST_collectmessages();
    TEST_clearmessages();
    resetdrawpool();
    OrderLayer layers[2] = {};
    OrderTable table{OT_BUCKETS, 2, 2, layers, nullptr};
    std::vector<ObjRecord> objects(DRAWPOOL_ENTRIES + 1);
    for (uint32_t i = 0; i < DRAWPOOL_ENTRIES; ++i) adddraw(&table, nodraw, &objects[i], i % 2);
    EXPECT_TRUE(TEST_nomessages());
    uint32_t count = 0;
    for (uint32_t layer = 0; layer < 2; ++layer) {
        uint32_t expected = DRAWPOOL_ENTRIES - 2 + layer;  // the newest of the layer first, then every second
        for (const DrawEntry* entry = layers[layer].first; entry; entry = entry->next, expected -= 2, ++count) {
            EXPECT_EQ(entry->object, &objects[expected]);
            EXPECT_EQ(entry->callback, nodraw);
        }
    }
    EXPECT_EQ(count, DRAWPOOL_ENTRIES);

    const DrawEntry* heads[2] = {layers[0].first, layers[1].first};
    adddraw(&table, nodraw, &objects[DRAWPOOL_ENTRIES], 0);
    EXPECT_EQ(TEST_countmessages("adddraw - DRAW POOL FULL\n"), 1u);
    resetdrawpool();
    adddraw(&table, nodraw, &objects[0], 2);
    adddraw(nullptr, nodraw, &objects[0], 0);
    EXPECT_EQ(TEST_countmessages("adddraw - NO LAYER 2\n"), 1u);
    EXPECT_EQ(TEST_countmessages("adddraw - NO LAYER 0\n"), 1u);
    EXPECT_EQ(layers[0].first, heads[0]);
    EXPECT_EQ(layers[1].first, heads[1]);
    DBG_setsink(nullptr);
}

}  // namespace
