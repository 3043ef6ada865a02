#include "match/snapshot.h"

#include "engine/arena_fixture.h"
#include "engine/environment.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "match/state.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const uint32_t SAV1 = SNAP_id("sav1");
const uint32_t SAV2 = SNAP_id("sav2");
const uint32_t SAV3 = SNAP_id("sav3");

int comparecalls;
int32_t countingcompare(const void*, const void*) {
    ++comparecalls;
    return 0;
}

ObjTypeTable maketable() {
    ObjTypeTable table{};
    table.objectpoolsize = 8;
    table.listpoolsize = 2;
    table.rows[0] = {8, sizeof(int), nullptr, nullptr, nullptr, nullptr};
    return table;
}
const ObjTypeTable testtable = maketable();

class Snapshot : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        TEST_clearmessages();
        TEST_collectmessages();
        RAND_fixseed(true, 12345);
        RAND_init(1);
        list = OBJ_init(&testtable);
        ASSERT_NE(list, nullptr);
        std::memset(&gamestate, 0, sizeof(gamestate));
        comparecalls = 0;
    }
    void TearDown() override {
        OBJ_shutdown();
        RAND_shutdown();
        RAND_fixseed(false, 0);
        DBG_setsink(nullptr);
        ArenaTest::TearDown();
    }
    // A one-region descriptor over `word` and a set of `slots` slots over it, enabled.
    SnapSet* wordset(int32_t& word, uint32_t slots) {
        SnapDesc* desc = SNAP_createdesc(4);
        SNAP_addregion(desc, &word, sizeof(word), nullptr);
        SnapSet* set = SNAP_create(desc, slots);
        SNAP_enable(set, 1);
        return set;
    }
    static std::vector<uint8_t> bytes(const void* address, size_t size) {
        const auto* p = static_cast<const uint8_t*>(address);
        return {p, p + size};
    }
    ObjList* list = nullptr;
};

// The match's two sets saved as the network menus do and restored in reverse order: every region
// comes back byte for byte, and stream 0 repeats its draws.
TEST_F(Snapshot, EveryRegionAndStreamZeroComeBackAfterReverseRestores) {
    ObjRecord* body = OBJ_create(list, 0, nullptr);
    ASSERT_NE(body, nullptr);
    body->pos[0] = 0x123456;
    body->vel[1] = -77;
    body->flags |= OBJF_GRAVITY;

    // Recognisable contents in every region.
    auto* head = reinterpret_cast<uint8_t*>(&gamestate);
    for (size_t i = 0; i < sizeof(gamestate); ++i) head[i] = uint8_t(i * 7 + 1);
    PlayFlags = 0x10004800;
    framecounter = 98765;
    envconditions.windspeed = 321;
    envconditions.temperature = 55;

    struct Region {
        void* address;
        size_t size;
    };
    const std::vector<Region> first = {
        {&gamestate, GAMESTATE_HEADSIZE},
        {head + GAMESTATE_CARRIERFIRST, GAMESTATE_CARRIERSIZE},
        {&PlayFlags, sizeof(PlayFlags)},
        {&framecounter, sizeof(framecounter)},
        {&RandStreams[0], sizeof(uint32_t)},
        {&envconditions, sizeof(envconditions)},
        {reinterpret_cast<uint8_t*>(body) + OBJ_STATEOFFSET, OBJ_STATESIZE},
    };
    const Region downphase = {head + GAMESTATE_DOWNFIRST, GAMESTATE_DOWNSIZE};

    SnapDesc* desc1 = SNAP_createdesc(150);
    for (const Region& r : first)
        SNAP_addregion(desc1, r.address, uint32_t(r.size), r.address == first.back().address ? OBJ_comparestate
                                                                                                : countingcompare);
    SnapDesc* desc2 = SNAP_createdesc(50);
    SNAP_addregion(desc2, downphase.address, uint32_t(downphase.size), nullptr);
    SnapSet* set1 = SNAP_create(desc1, 1);
    SnapSet* set2 = SNAP_create(desc2, 1);
    ASSERT_NE(set1, nullptr);
    ASSERT_NE(set2, nullptr);
    EXPECT_EQ(set1->recordsize, SNAP_totalsize(desc1));
    EXPECT_EQ(GAMESTATE_DOWNSIZE, 4u);

    std::vector<std::vector<uint8_t>> before;
    for (const Region& r : first) before.push_back(bytes(r.address, r.size));
    const std::vector<uint8_t> downbefore = bytes(downphase.address, downphase.size);

    SNAP_enable(set1, 1);
    EXPECT_EQ(SNAP_save(set1, SAV1), 0u);
    SNAP_enable(set2, 1);
    EXPECT_EQ(SNAP_save(set2, SAV2), 0u);

    std::vector<uint32_t> draws;
    for (int i = 0; i < 5; ++i) draws.push_back(RAND_next(0, RAND_HERE));
    for (const Region& r : first)
        if (r.address != &RandStreams[0]) std::memset(r.address, 0xA5, r.size);
    std::memset(downphase.address, 0xA5, downphase.size);

    EXPECT_EQ(SNAP_restore(set2, SAV2), 0u);
    SNAP_enable(set2, 0);
    EXPECT_EQ(SNAP_restore(set1, SAV1), 0u);
    SNAP_enable(set1, 0);

    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(bytes(first[i].address, first[i].size), before[i]) << "region " << i;
    EXPECT_EQ(bytes(downphase.address, downphase.size), downbefore);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RAND_next(0, RAND_HERE), draws[size_t(i)]) << "draw " << i;

    // The compare routines are kept with their regions and never called.
    EXPECT_EQ(desc1->regions[6].compare, &OBJ_comparestate);
    EXPECT_EQ(desc1->regions[0].compare, &countingcompare);
    EXPECT_EQ(comparecalls, 0);
    EXPECT_EQ(set1->ids[0], SNAP_FREEID);
    EXPECT_EQ(set1->used, 0);

    SNAP_destroy(set1, true);
    SNAP_destroy(set2, true);
    EXPECT_TRUE(TEST_nomessages());
}

// What a save or restore does in each state of a one-slot set, seen through its one word.
TEST_F(Snapshot, OneSlotSetRefusesWhatItCannotHold) {
    struct Step {
        char action;        // 's' save, 'r' restore, 'e' enable, 'w' write the word
        int32_t argument;   // id index (1..3), enable value, or the word
        uint32_t result;    // of save and enable
        int32_t word;       // the word afterwards
    };
    const uint32_t ids[] = {0, SAV1, SAV2, SAV3};
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a save while disabled changes nothing and reports the free slot",
         {{'e', 0, 0, 1}, {'s', 1, 1, 1}, {'w', 5, 0, 5}, {'e', 1, 1, 5}, {'r', 1, 0, 5}}},
        {"enable with a negative byte only reads",
         {{'e', -1, 1, 1}, {'e', 0, 0, 1}, {'e', -1, 0, 1}, {'e', 0x1FF, 0, 1}, {'e', 0x101, 1, 1},
          {'e', 0x180, 1, 1}}},
        {"a second save is refused and the first image survives",
         {{'s', 1, 0, 1}, {'w', 2, 0, 2}, {'s', 2, 0, 2}, {'w', 3, 0, 3}, {'r', 2, 0, 3}, {'r', 1, 0, 1}}},
        {"restoring an unsaved id changes nothing",
         {{'s', 1, 0, 1}, {'w', 4, 0, 4}, {'r', 3, 0, 4}, {'r', 1, 0, 1}, {'w', 6, 0, 6}, {'r', 1, 0, 6}}},
        {"a restored slot is free again", {{'s', 1, 0, 1}, {'r', 1, 0, 1}, {'w', 7, 0, 7}, {'s', 2, 0, 7},
                                           {'w', 8, 0, 8}, {'r', 2, 0, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t word = 1;
        SnapSet* set = wordset(word, 1);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(i);
            switch (step.action) {
            case 's': EXPECT_EQ(SNAP_save(set, ids[step.argument]), step.result); break;
            case 'r': EXPECT_EQ(SNAP_restore(set, ids[step.argument]), 0u); break;
            case 'e': EXPECT_EQ(SNAP_enable(set, step.argument), step.result); break;
            case 'w': word = step.argument; break;
            }
            EXPECT_EQ(word, step.word);
        }
        SNAP_destroy(set, true);
    }
}

// Two slots restored out of save order each give back their own image, and a save made after that
// goes into the freed slot, not over the image still held.
TEST_F(Snapshot, TwoSlotSetRestoredOutOfOrderKeepsEveryImage) {
    int32_t word = 1;
    SnapSet* set = wordset(word, 2);
    EXPECT_EQ(SNAP_save(set, SAV1), 1u);
    word = 2;
    EXPECT_EQ(SNAP_save(set, SAV2), 0u);
    word = 3;
    EXPECT_EQ(SNAP_save(set, SAV3), 0u);   // full: refused

    SNAP_restore(set, SAV1);
    EXPECT_EQ(word, 1);
    word = 4;
    EXPECT_EQ(SNAP_save(set, SAV3), 0u);
    word = 9;
    SNAP_restore(set, SAV2);
    EXPECT_EQ(word, 2);
    SNAP_restore(set, SAV3);
    EXPECT_EQ(word, 4);
    SNAP_restore(set, SAV1);   // already restored: nothing
    EXPECT_EQ(word, 4);
    EXPECT_EQ(set->used, 0);
    SNAP_destroy(set, true);
}

TEST_F(Snapshot, RegionsPastCapacityOrUnderALiveSetAreRefused) {
    int32_t a = 1, b = 2, c = 3;
    SnapDesc* desc = SNAP_createdesc(2);
    SNAP_addregion(desc, &a, 4, nullptr);
    SNAP_addregion(desc, &b, 4, nullptr);
    SNAP_addregion(desc, &c, 4, nullptr);
    EXPECT_EQ(desc->count, 2);
    EXPECT_EQ(TEST_countmessages("SNAP_addregion - DESCRIPTOR FULL (2 regions)\n"), 1u);

    SnapDesc* open = SNAP_createdesc(4);
    SNAP_addregion(open, &a, 4, nullptr);
    SnapSet* set = SNAP_create(open, 1);
    SNAP_addregion(open, &b, 4, nullptr);
    EXPECT_EQ(open->count, 1);
    EXPECT_EQ(SNAP_totalsize(open), 4u);
    EXPECT_EQ(TEST_countmessages("SNAP_addregion - DESCRIPTOR IN USE BY 1 SETS\n"), 1u);

    // The set still saves and restores only what it was made for.
    SNAP_enable(set, 1);
    SNAP_save(set, SAV1);
    a = 10;
    b = 20;
    SNAP_restore(set, SAV1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 20);

    // Once the set is gone the descriptor takes regions again.
    SNAP_destroy(set, false);
    SNAP_addregion(open, &b, 4, nullptr);
    EXPECT_EQ(open->count, 2);
    SNAP_destroy(SNAP_create(open, 1), true);
    MEM_free(0, desc);
}

// A body's region leaves the list links live: objects linked and destroyed in its list while the
// menu runs are neither lost nor brought back.
TEST_F(Snapshot, BodyRestoreKeepsItsListIntact) {
    ObjList* own = list;
    ObjRecord* tail = OBJ_create(own, 0, nullptr);
    ObjRecord* body = OBJ_create(own, 0, nullptr);
    ObjRecord* head = OBJ_create(own, 0, nullptr);
    ASSERT_TRUE(tail && body && head);
    body->pos[1] = 4 << 20;

    SnapDesc* desc = SNAP_createdesc(4);
    SNAP_addregion(desc, reinterpret_cast<uint8_t*>(body) + OBJ_STATEOFFSET, OBJ_STATESIZE, OBJ_comparestate);
    SnapSet* set = SNAP_create(desc, 1);
    SNAP_enable(set, 1);
    SNAP_save(set, SAV1);

    // The menu session: the body's neighbours change on both sides and the body moves.
    OBJ_destroy(own, head);
    ObjRecord* fresh = OBJ_create(own, 0, nullptr);
    OBJ_destroy(own, tail);
    body->pos[1] = 0;
    SNAP_restore(set, SAV1);

    EXPECT_EQ(body->pos[1], 4 << 20);
    std::vector<const ObjRecord*> walked;
    const ObjRecord* prev = nullptr;
    for (const ObjRecord* object = own->first; object && walked.size() < 8; object = object->next) {
        EXPECT_EQ(object->prev, prev);
        EXPECT_EQ(object->list, own);
        walked.push_back(object);
        prev = object;
    }
    EXPECT_EQ(own->last, prev);
    EXPECT_EQ(walked, (std::vector<const ObjRecord*>{fresh, body}));
    SNAP_destroy(set, true);
    EXPECT_TRUE(TEST_nomessages());
}

}  // namespace
