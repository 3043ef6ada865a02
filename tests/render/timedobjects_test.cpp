// The store of timed display objects and the image objects' two small helpers.
#include "messages.h"

#include "engine/memory.h"
#include "engine/objects.h"
#include "render/timedobjects.h"

#include <gtest/gtest.h>

namespace {

// The store gets room for three, while five zeroed records stand ready, enough for one that
// overflows it and one that is never added. TearDown frees the store before shutting down the
// memory system.
class TimedObjects : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 1u << 20, 256, 8};
        MEM_init(&startup);
        inittimedobjects(3);
        for (ObjRecord& o : objects) o = ObjRecord{};
        TEST_clearmessages();
        TEST_collectmessages();
    }
    void TearDown() override {
        DBG_setsink(nullptr);
        freetimedobjects();
        MEM_shutdown();
    }
    // Reads by index from 0 up to the count, so one comparison checks content, order and the
    // absence of gaps.
    std::vector<ObjRecord*> stored() {
        std::vector<ObjRecord*> out;
        for (uint32_t i = 0; i < timedobjectcount(); i++) out.push_back(timedobject(i));
        return out;
    }
    ObjRecord objects[5];
};

TEST_F(TimedObjects, AddRemoveKeepOrderCloseGapsAndRefuseBeyondTheSize) {
    ObjRecord *a = &objects[0], *b = &objects[1], *c = &objects[2], *d = &objects[3];
    for (ObjRecord* o : {a, b, c}) EXPECT_EQ(addtimedobject(o), 1);
    EXPECT_EQ(addtimedobject(d), 0);  // the fourth of three
    EXPECT_EQ(TEST_countmessages("addtimedobject - STORE FULL\n"), 1u);
    EXPECT_EQ(stored(), (std::vector<ObjRecord*>{a, b, c}));
    removetimedobject(&objects[4]);  // not in the store
    EXPECT_EQ(stored(), (std::vector<ObjRecord*>{a, b, c}));
    // Removing the first entry moves b and c down, which leaves the last place free for d.
    removetimedobject(a);
    EXPECT_EQ(stored(), (std::vector<ObjRecord*>{b, c}));
    EXPECT_EQ(addtimedobject(d), 1);
    EXPECT_EQ(stored(), (std::vector<ObjRecord*>{b, c, d}));
}

TEST_F(TimedObjects, TicksLowerTheCountdownOfObjectsWithFlagBitZero) {
    objects[0].flags = 1;
    objects[0].vel[0] = 3600;
    objects[0].vel[1] = 3600;  // the reload value is left alone
    objects[1].flags = 8;
    objects[1].vel[0] = 500;
    addtimedobject(&objects[0]);
    addtimedobject(&objects[1]);
    ticktimers(2);
    ticktimers(3);
    // Each tick takes 60 from the countdown: calls of 2 and 3 ticks make 3600 - 300 = 3300. The
    // second object has flags 8, bit zero clear, and keeps its 500.
    EXPECT_EQ(objects[0].vel[0], 3600 - 60 * 5);
    EXPECT_EQ(objects[0].vel[1], 3600);
    EXPECT_EQ(objects[1].vel[0], 500);
    // TearDown frees the store again, so freeing must also work when there is none.
    freetimedobjects();
    ticktimers(2);  // no store: nothing
    EXPECT_EQ(objects[0].vel[0], 3600 - 60 * 5);
}

TEST(TimedObjectHelpers, TextOrDefaultAndLowWord) {
    EXPECT_STREQ(textordefault(""), " ");
    EXPECT_STREQ(textordefault(nullptr), " ");
    EXPECT_STREQ(textordefault("HI"), "HI");
    EXPECT_EQ(mergelowword(0x12345678u), 0x5678u);
}

}  // namespace
