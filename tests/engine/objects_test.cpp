#include "engine/objects.h"

#include "engine/debug.h"
#include "engine/arena_fixture.h"
#include "frontend/frontend.h"
#include "messages.h"
#include "render/ordertable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every type routine of the test table records what it was called with. An object's data block
// holds the tag it was created with (the argument points at an int).
struct Event {
    char what;      // 'c' create, 'd' destroy, 'u' update, 'w' draw, 'b' before hook, 'a' after hook
    int tag;
    const ObjRecord* object;
};
std::vector<Event> events;
ObjRecord* victim;  // destroyed by the draw or update of a TYPE_KILLER object

int tagof(const ObjRecord* object) { return *static_cast<const int*>(object->data); }

void reccreate(ObjRecord* object, const void* argument) {
    *static_cast<int*>(object->data) = argument ? *static_cast<const int*>(argument) : -1;
    events.push_back({'c', tagof(object), object});
}
void recdestroy(ObjRecord* object) { events.push_back({'d', tagof(object), object}); }
void recupdate(ObjRecord* object) { events.push_back({'u', tagof(object), object}); }
int32_t recdraw(ObjRecord* object, void*) {
    events.push_back({'w', tagof(object), object});
    return 100 + tagof(object);
}
void recbefore() { events.push_back({'b', 0, nullptr}); }
int32_t recafter(ObjList*, void*) {
    events.push_back({'a', 0, nullptr});
    return 42;
}

// Destroys itself from its update and draw routines.
void selfupdate(ObjRecord* object) {
    recupdate(object);
    OBJ_destroy(object->list, object);
}
int32_t selfdraw(ObjRecord* object, void* context) {
    recdraw(object, context);
    return OBJ_destroy(object->list, object);
}
// Destroys the victim from its update and draw routines.
void killerupdate(ObjRecord* object) {
    recupdate(object);
    if (victim) OBJ_destroy(victim->list, victim);
    victim = nullptr;
}
int32_t killerdraw(ObjRecord* object, void* context) {
    killerupdate(object);
    return recdraw(object, context);
}

enum : int { TYPE_PLAIN = 0, TYPE_SMALL = 1, TYPE_NOPOOL = 2, TYPE_GROUP = 3, TYPE_SELF = 4, TYPE_KILLER = 5 };
constexpr uint16_t OBJECTS = 8, LISTS = 4, SMALLPOOL = 2;

ObjTypeTable maketable() {
    ObjTypeTable table{};
    table.objectpoolsize = OBJECTS;
    table.listpoolsize = LISTS;
    table.rows[TYPE_PLAIN] = {OBJECTS, sizeof(int), reccreate, recdestroy, nullptr, recdraw};
    table.rows[TYPE_SMALL] = {SMALLPOOL, sizeof(int), reccreate, recdestroy, nullptr, recdraw};
    table.rows[TYPE_NOPOOL] = {0, sizeof(int), reccreate, recdestroy, nullptr, recdraw};
    table.rows[TYPE_GROUP] = {2, OBJ_GROUPDATASIZE, OBJ_groupcreate, OBJ_groupdestroy, nullptr, OBJ_groupdraw};
    table.rows[TYPE_SELF] = {4, sizeof(int), reccreate, recdestroy, nullptr, selfdraw};
    table.rows[TYPE_KILLER] = {4, sizeof(int), reccreate, recdestroy, nullptr, killerdraw};
    return table;
}
const ObjTypeTable testtable = maketable();

std::string trace() {
    std::string text;
    for (const Event& e : events) text += e.what + std::to_string(e.tag) + " ";
    return text;
}

// The tags of a list from first to last, checking the back links on the way.
std::vector<int> tags(const ObjList* list) {
    std::vector<int> result;
    const ObjRecord* prev = nullptr;
    for (const ObjRecord* object = list->first; object; object = object->next) {
        EXPECT_EQ(object->prev, prev);
        EXPECT_EQ(object->list, list);
        result.push_back(tagof(object));
        prev = object;
    }
    EXPECT_EQ(list->last, prev);
    return result;
}

class ObjectsTest : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        events.clear();
        TEST_clearmessages();
        victim = nullptr;
        TEST_collectmessages();
        defaultlist = OBJ_init(&testtable);
        ASSERT_NE(defaultlist, nullptr);
    }
    void TearDown() override {
        OBJ_shutdown();
        DBG_setsink(nullptr);
        ArenaTest::TearDown();
    }
    ObjRecord* make(ObjList* list, int tag, int type = TYPE_PLAIN) { return OBJ_create(list, type, &tag); }
    bool said(const char* text) const {
        for (const std::string& message : testmessages::texts)
            if (message.find(text) != std::string::npos) return true;
        return false;
    }
    ObjList* defaultlist = nullptr;
};

TEST_F(ObjectsTest, InitMakesTheDefaultListAtTheHeadOfTheChain) {
    EXPECT_EQ(OBJ_defaultlist(), defaultlist);
    EXPECT_EQ(defaultlist->first, nullptr);
    ObjList* second = OBJ_newlist(0, 0, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->next, defaultlist);
    EXPECT_EQ(defaultlist->prev, second);
    EXPECT_EQ(second->prev, nullptr);
}

TEST_F(ObjectsTest, NewListCreatesItsObjectsNewestFirst) {
    int tag = 7;
    ObjList* list = OBJ_newlist(3, TYPE_PLAIN, &tag);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(trace(), "c7 c7 c7 ");
    // Each create links at the head: the first object is the last one made, the last the first.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(list->first, events[2].object);
    EXPECT_EQ(list->first->next, events[1].object);
    EXPECT_EQ(list->last, events[0].object);
    EXPECT_EQ(tags(list), (std::vector<int>{7, 7, 7}));

    // Order of creation shows in the tags when made one by one.
    ObjList* other = OBJ_newlist(0, 0, nullptr);
    for (int i = 1; i <= 3; i++) make(other, i);
    EXPECT_EQ(tags(other), (std::vector<int>{3, 2, 1}));
}

TEST_F(ObjectsTest, CreateStartsTheRecord) {
    ObjRecord* object = make(defaultlist, 5);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->flags, OBJF_ACTIVE);
    EXPECT_EQ(object->type, TYPE_PLAIN);
    EXPECT_EQ(object->owner, nullptr);
    EXPECT_EQ(object->update, nullptr);
    EXPECT_NE(object->data, nullptr);
    EXPECT_EQ(object->list, defaultlist);
    EXPECT_EQ(trace(), "c5 ");
}

TEST_F(ObjectsTest, DrawAllCallsHooksAndDrawsVisibleObjectsFirstToLast) {
    // An empty list still runs both hooks and returns the after hook's result.
    OBJ_setlisthooks(defaultlist, recbefore, recafter);
    EXPECT_EQ(OBJ_drawall(defaultlist, nullptr), 42);
    EXPECT_EQ(trace(), "b0 a0 ");

    // Without hooks the result is 0.
    OBJ_setlisthooks(defaultlist, nullptr, nullptr);
    events.clear();
    EXPECT_EQ(OBJ_drawall(defaultlist, nullptr), 0);
    EXPECT_EQ(trace(), "");

    struct Case {
        uint32_t flags;
        bool drawn;
    };
    const Case cases[] = {{0, false}, {1, true}, {8, true}, {9, true}, {2, false}, {0x10, false}, {0xFFFFFFF6, false}};
    ObjList* list = OBJ_newlist(0, 0, nullptr);
    OBJ_setlisthooks(list, recbefore, recafter);
    std::string expected = "b0 ";
    int tag = 0;
    for (const Case& c : cases) make(list, tag++)->flags = c.flags;
    for (int i = tag - 1; i >= 0; i--)
        if (cases[i].drawn) expected += "w" + std::to_string(i) + " ";
    expected += "a0 ";
    events.clear();
    EXPECT_EQ(OBJ_drawall(list, nullptr), 42);
    EXPECT_EQ(trace(), expected);

    // OBJ_message reaches one object under the same rule and returns the draw result.
    for (ObjRecord* object = list->first; object; object = object->next) {
        const int i = tagof(object);
        EXPECT_EQ(OBJ_message(object, nullptr), cases[i].drawn ? 100 + i : 0) << "case " << i;
    }
}

TEST_F(ObjectsTest, ActivateAndDeactivateTouchOnlyBitZero) {
    ObjRecord* object = make(defaultlist, 1);
    object->flags = 0x208;
    EXPECT_EQ(OBJ_activate(object), object);
    EXPECT_EQ(object->flags, 0x209u);
    EXPECT_EQ(OBJ_deactivate(object), object);
    EXPECT_EQ(object->flags, 0x208u);
}

TEST_F(ObjectsTest, ObjectsMayDestroyThemselvesDuringAPass) {
    // Draw pass: 1, self 2, 3 (newest first), each pass over what is left.
    make(defaultlist, 3);
    make(defaultlist, 2, TYPE_SELF);
    make(defaultlist, 1);
    events.clear();
    OBJ_drawall(defaultlist, nullptr);
    EXPECT_EQ(trace(), "w1 w2 d2 w3 ");
    EXPECT_EQ(tags(defaultlist), (std::vector<int>{1, 3}));

    // Run pass: the object's own update routine destroys it; the same for the only object and the last.
    ObjList* list = OBJ_newlist(0, 0, nullptr);
    ObjRecord* last = make(list, 12);
    last->update = selfupdate;
    make(list, 11)->update = recupdate;
    ObjRecord* first = make(list, 10);
    first->update = selfupdate;
    events.clear();
    OBJ_runall(list);
    EXPECT_EQ(trace(), "u10 d10 u11 u12 d12 ");
    EXPECT_EQ(tags(list), (std::vector<int>{11}));

    // The records went back to their pools: the whole pool can be taken again.
    OBJ_freelist(list);
    OBJ_freelist(defaultlist);
    ObjList* refill = OBJ_newlist(0, 0, nullptr);
    for (int i = 0; i < OBJECTS; i++) EXPECT_NE(make(refill, i), nullptr) << i;
}

TEST_F(ObjectsTest, DestroyingTheNextObjectDuringAPassSkipsIt) {
    // Order killer, victim, other: the victim is gone before the walk reaches it.
    make(defaultlist, 3);
    victim = make(defaultlist, 2);
    ObjRecord* killer = make(defaultlist, 1, TYPE_KILLER);
    events.clear();
    OBJ_drawall(defaultlist, nullptr);
    EXPECT_EQ(trace(), "u1 d2 w1 w3 ");

    // The same in the run pass: 4, killer 1, victim 3.
    killer->update = killerupdate;
    victim = killer->next;
    make(defaultlist, 4)->update = recupdate;
    events.clear();
    OBJ_runall(defaultlist);
    EXPECT_EQ(trace(), "u4 u1 d3 ");
    EXPECT_EQ(tags(defaultlist), (std::vector<int>{4, 1}));
}

TEST_F(ObjectsTest, DestroyIsRefusedForDeadObjectsAndForeignLists) {
    ObjList* other = OBJ_newlist(0, 0, nullptr);
    ObjRecord* object = make(defaultlist, 1);
    ObjRecord* loose = OBJ_createunlinked(TYPE_PLAIN, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->list, nullptr);
    events.clear();

    struct Case {
        const char* name;
        int32_t (*call)(ObjList*, ObjRecord*, ObjRecord*, ObjList*);
        const char* message;
    };
    const Case refused[] = {
        {"wrong list", [](ObjList*, ObjRecord* o, ObjRecord*, ObjList* other) { return OBJ_destroy(other, o); },
         "OBJ_destroy - "},
        {"null list", [](ObjList*, ObjRecord* o, ObjRecord*, ObjList*) { return OBJ_destroy(nullptr, o); },
         "OBJ_destroy - "},
        {"unlinked through a list", [](ObjList* d, ObjRecord*, ObjRecord* l, ObjList*) { return OBJ_destroy(d, l); },
         "OBJ_destroy - "},
        {"linked as unlinked", [](ObjList*, ObjRecord* o, ObjRecord*, ObjList*) { return OBJ_destroyunlinked(o); },
         "OBJ_destroyunlinked - "},
        {"null object", [](ObjList* d, ObjRecord*, ObjRecord*, ObjList*) { return OBJ_destroy(d, nullptr); },
         "IS NO LIVE OBJECT"},
        {"no record", [](ObjList* d, ObjRecord* o, ObjRecord*, ObjList*) {
             return OBJ_destroy(d, reinterpret_cast<ObjRecord*>(reinterpret_cast<uint8_t*>(o) + 4));
         },
         "IS NO LIVE OBJECT"},
    };
    for (const Case& c : refused) {
        TEST_clearmessages();
        EXPECT_EQ(c.call(defaultlist, object, loose, other), -1) << c.name;
        EXPECT_TRUE(said(c.message)) << c.name;
    }
    EXPECT_EQ(trace(), "");
    EXPECT_EQ(tags(defaultlist), (std::vector<int>{1}));

    // The first destroy works, the second is refused and does not call the type again.
    EXPECT_EQ(OBJ_destroy(defaultlist, object), 0);
    EXPECT_EQ(OBJ_destroyunlinked(loose), 0);
    TEST_clearmessages();
    EXPECT_EQ(OBJ_destroy(defaultlist, object), -1);
    EXPECT_EQ(OBJ_destroyunlinked(loose), -1);
    EXPECT_TRUE(said("IS NO LIVE OBJECT"));
    EXPECT_EQ(trace(), "d1 d-1 ");
    EXPECT_EQ(defaultlist->first, nullptr);
    EXPECT_EQ(defaultlist->last, nullptr);

    // Each record went back once: the pool gives exactly its size again, then refuses.
    for (int i = 0; i < OBJECTS; i++) EXPECT_NE(make(defaultlist, i), nullptr) << i;
    EXPECT_EQ(make(defaultlist, 99), nullptr);
}

TEST_F(ObjectsTest, ExhaustedPoolsAndBadTypesAreRefused) {
    // The type's data pool runs out first; the object taken for the failed create is returned.
    EXPECT_NE(make(defaultlist, 1, TYPE_SMALL), nullptr);
    EXPECT_NE(make(defaultlist, 2, TYPE_SMALL), nullptr);
    EXPECT_EQ(make(defaultlist, 3, TYPE_SMALL), nullptr);
    EXPECT_TRUE(said("OBJ_create - OUT OF DATA BLOCKS OF TYPE 1"));
    EXPECT_EQ(OBJ_createunlinked(TYPE_SMALL, nullptr), nullptr);

    struct Case {
        int type;
        const char* message;
    };
    const Case badtypes[] = {{OBJ_TYPECOUNT, "BAD OBJECT TYPE 23"},
                             {-1, "BAD OBJECT TYPE -1"},
                             {1000, "BAD OBJECT TYPE 1000"},
                             {TYPE_NOPOOL, "OBJECT TYPE 2 HAS NO POOL"},
                             {22, "OBJECT TYPE 22 HAS NO POOL"}};
    for (const Case& c : badtypes) {
        TEST_clearmessages();
        EXPECT_EQ(make(defaultlist, 9, c.type), nullptr) << c.type;
        EXPECT_TRUE(said(c.message)) << c.type;
        TEST_clearmessages();
        EXPECT_EQ(OBJ_createunlinked(c.type, nullptr), nullptr) << c.type;
        EXPECT_TRUE(said(c.message)) << c.type;
    }
    EXPECT_EQ(make(nullptr, 9), nullptr);
    EXPECT_EQ(trace(), "c1 c2 ");

    // The object pool: 2 taken, 6 more fit, the next is refused.
    for (int i = 0; i < OBJECTS - 2; i++) EXPECT_NE(make(defaultlist, 10 + i), nullptr) << i;
    TEST_clearmessages();
    EXPECT_EQ(make(defaultlist, 99), nullptr);
    EXPECT_TRUE(said("OBJ_create - OUT OF OBJECTS"));
    EXPECT_EQ(tags(defaultlist).size(), size_t{OBJECTS});

    // The list pool: the default list is one of four.
    for (int i = 1; i < LISTS; i++) EXPECT_NE(OBJ_newlist(0, 0, nullptr), nullptr);
    TEST_clearmessages();
    EXPECT_EQ(OBJ_newlist(0, 0, nullptr), nullptr);
    EXPECT_TRUE(said("OBJ_newlist - OUT OF LISTS"));

    // Nothing works before a start.
    OBJ_shutdown();
    TEST_clearmessages();
    EXPECT_EQ(OBJ_createunlinked(TYPE_PLAIN, nullptr), nullptr);
    EXPECT_TRUE(said("NO OBJECT TYPE TABLE"));
    EXPECT_EQ(OBJ_newlist(0, 0, nullptr), nullptr);
}

TEST_F(ObjectsTest, NewListStopsWhenItsTypeRunsOut) {
    int tag = 4;
    ObjList* list = OBJ_newlist(5, TYPE_SMALL, &tag);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(tags(list), (std::vector<int>{4, 4}));
}

TEST_F(ObjectsTest, LinkTailCases) {
    ObjList* list = OBJ_newlist(0, 0, nullptr);
    ObjRecord* only = make(list, 1);
    OBJ_linktail(list, only);
    EXPECT_EQ(list->first, only);
    EXPECT_EQ(list->last, only);
    EXPECT_EQ(only->prev, nullptr);
    EXPECT_EQ(only->next, nullptr);

    make(list, 2);
    make(list, 3);  // 3 2 1
    struct Case {
        int tag;                // the object moved to the tail; 0 = a null object
        bool nulllist;
        std::vector<int> after;
    };
    const Case cases[] = {
        {1, false, {3, 2, 1}},  // already last: unchanged
        {2, false, {3, 1, 2}},  // from the middle
        {3, false, {1, 2, 3}},  // from the head
        {0, false, {1, 2, 3}},  // null object: nothing
        {1, true, {1, 2, 3}},   // null list: nothing
    };
    for (const Case& c : cases) {
        ObjRecord* object = nullptr;
        for (ObjRecord* o = list->first; o; o = o->next)
            if (tagof(o) == c.tag) object = o;
        OBJ_linktail(c.nulllist ? nullptr : list, object);
        EXPECT_EQ(tags(list), c.after) << "tag " << c.tag;
    }

    // An object of another list stays where it is.
    ObjRecord* stranger = make(defaultlist, 9);
    OBJ_linktail(list, stranger);
    EXPECT_TRUE(said("OBJ_linktail - "));
    EXPECT_EQ(tags(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(tags(defaultlist), (std::vector<int>{9}));
}

TEST_F(ObjectsTest, LinkAndUnlinkKeepTheListWhole) {
    make(defaultlist, 3);
    ObjRecord* middle = make(defaultlist, 2);
    make(defaultlist, 1);
    EXPECT_EQ(OBJ_unlink(defaultlist, middle), middle);
    EXPECT_EQ(middle->prev, nullptr);
    EXPECT_EQ(middle->next, nullptr);
    EXPECT_EQ(middle->list, nullptr);
    EXPECT_EQ(tags(defaultlist), (std::vector<int>{1, 3}));

    // Unlinking again, from any list, is refused and changes nothing.
    ObjList* other = OBJ_newlist(0, 0, nullptr);
    EXPECT_EQ(OBJ_unlink(defaultlist, middle), nullptr);
    EXPECT_EQ(OBJ_unlink(other, defaultlist->first), nullptr);
    EXPECT_EQ(tags(defaultlist), (std::vector<int>{1, 3}));

    OBJ_link(other, middle);
    EXPECT_EQ(tags(other), (std::vector<int>{2}));
    // A linked object can't be linked a second time.
    TEST_clearmessages();
    OBJ_link(defaultlist, middle);
    EXPECT_TRUE(said("OBJ_link - "));
    EXPECT_EQ(tags(defaultlist), (std::vector<int>{1, 3}));
    EXPECT_EQ(tags(other), (std::vector<int>{2}));

    // Unlinking the ends fixes first and last.
    ObjRecord* head = defaultlist->first;
    ObjRecord* tail = defaultlist->last;
    OBJ_unlink(defaultlist, tail);
    EXPECT_EQ(tags(defaultlist), (std::vector<int>{1}));
    OBJ_unlink(defaultlist, head);
    EXPECT_EQ(defaultlist->first, nullptr);
    EXPECT_EQ(defaultlist->last, nullptr);
    OBJ_destroyunlinked(head);
    OBJ_destroyunlinked(tail);
}

TEST_F(ObjectsTest, CreateUnlinkedKeepsWhatThePoolLeft) {
    ObjRecord* object = make(defaultlist, 1);
    object->pos[0] = 11;
    object->vel[2] = -5;
    object->friction = 150;
    object->gravity = 0x2000;
    object->stopspeed = 0x1800;
    object->owner = object;
    object->update = recupdate;
    object->flags = 0x235;
    OBJ_destroy(defaultlist, object);

    // The pool hands the same record back first.
    ObjRecord* loose = OBJ_createunlinked(TYPE_SMALL, nullptr);
    ASSERT_EQ(loose, object);
    EXPECT_EQ(loose->pos[0], 11);
    EXPECT_EQ(loose->vel[2], -5);
    EXPECT_EQ(loose->friction, 150);
    EXPECT_EQ(loose->gravity, 0x2000);
    EXPECT_EQ(loose->stopspeed, 0x1800u);
    EXPECT_EQ(loose->owner, nullptr);
    EXPECT_EQ(loose->update, nullptr);
    EXPECT_EQ(loose->flags, OBJF_ACTIVE);
    EXPECT_EQ(loose->type, TYPE_SMALL);
    EXPECT_EQ(loose->prev, nullptr);
    EXPECT_EQ(loose->next, nullptr);
    OBJ_destroyunlinked(loose);

    ObjRecord* fresh = make(defaultlist, 2);
    ASSERT_EQ(fresh, object);
    EXPECT_EQ(fresh->pos[0], 0);
    EXPECT_EQ(fresh->vel[2], 0);
    EXPECT_EQ(fresh->friction, 0);
    EXPECT_EQ(fresh->gravity, 0);
    EXPECT_EQ(fresh->stopspeed, 0u);
}

TEST_F(ObjectsTest, GroupRunsDrawsAndDestroysItsOwnList) {
    ObjRecord* group = OBJ_create(defaultlist, TYPE_GROUP, nullptr);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->update, OBJ_groupupdate);
    auto* inner = static_cast<ObjList*>(group->data);
    EXPECT_EQ(inner->first, nullptr);
    EXPECT_EQ(inner->next, nullptr);  // not in the global chain
    make(inner, 3)->update = recupdate;
    make(inner, 2, TYPE_SELF)->update = selfupdate;
    make(inner, 1)->update = recupdate;
    make(defaultlist, 9);  // 9, group
    OBJ_setlisthooks(inner, recbefore, recafter);

    events.clear();
    OBJ_runall(defaultlist);
    EXPECT_EQ(trace(), "u1 u2 d2 u3 ");
    EXPECT_EQ(tags(inner), (std::vector<int>{1, 3}));

    make(inner, 4, TYPE_SELF);
    events.clear();
    OBJ_drawall(defaultlist, nullptr);
    EXPECT_EQ(trace(), "w9 b0 w4 d4 w1 w3 a0 ");
    EXPECT_EQ(OBJ_message(group, nullptr), 42);  // the group's draw returns the inner after hook's

    events.clear();
    EXPECT_EQ(OBJ_destroy(defaultlist, group), 0);
    EXPECT_EQ(trace(), "d1 d3 ");
    EXPECT_EQ(tags(defaultlist), (std::vector<int>{9}));

    // A freed list or one that is no list of the pool is not freed.
    TEST_clearmessages();
    ObjList own{};
    OBJ_freelist(&own);
    EXPECT_TRUE(said("OBJ_freelist - "));
}

TEST_F(ObjectsTest, FreeListDestroysItsObjectsAndReturnsTheList) {
    ObjList* list = OBJ_newlist(0, 0, nullptr);
    make(list, 2);
    make(list, 1);
    events.clear();
    OBJ_freelist(list);
    EXPECT_EQ(trace(), "d1 d2 ");
    EXPECT_EQ(defaultlist->prev, nullptr);  // out of the chain
    TEST_clearmessages();
    OBJ_freelist(list);
    EXPECT_TRUE(said("IS NO LIVE LIST"));
    EXPECT_EQ(trace(), "d1 d2 ");
    // Freeing the default list forgets it.
    OBJ_freelist(defaultlist);
    EXPECT_EQ(OBJ_defaultlist(), nullptr);
    for (int i = 0; i < LISTS; i++) EXPECT_NE(OBJ_newlist(0, 0, nullptr), nullptr) << i;
}

TEST_F(ObjectsTest, SecondInitDestroysEverythingOfTheFirst) {
    make(defaultlist, 1);
    ObjList* list = OBJ_newlist(0, 0, nullptr);
    make(list, 2);
    make(list, 3, TYPE_SMALL);
    ObjRecord* group = OBJ_create(list, TYPE_GROUP, nullptr);
    make(static_cast<ObjList*>(group->data), 4);
    events.clear();

    ObjList* second = OBJ_init(&testtable);
    ASSERT_NE(second, nullptr);
    std::vector<int> destroyed;
    for (const Event& e : events) {
        EXPECT_EQ(e.what, 'd');
        destroyed.push_back(e.tag);
    }
    std::sort(destroyed.begin(), destroyed.end());
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(OBJ_defaultlist(), second);
    EXPECT_EQ(second->next, nullptr);  // the old chain is gone

    // The new pools are whole.
    for (int i = 0; i < SMALLPOOL; i++) EXPECT_NE(make(second, i, TYPE_SMALL), nullptr);
    for (int i = SMALLPOOL; i < OBJECTS; i++) EXPECT_NE(make(second, i), nullptr);
    EXPECT_EQ(make(second, 99), nullptr);
}

TEST_F(ObjectsTest, InitRefusesANullTableAndAGroupRowTooSmall) {
    EXPECT_EQ(OBJ_init(nullptr), nullptr);
    EXPECT_TRUE(said("OBJ_init - NO OBJECT TYPE TABLE"));
    EXPECT_EQ(OBJ_defaultlist(), nullptr);

    ObjTypeTable table = maketable();
    table.rows[TYPE_GROUP].datasize = 24;
    table.rows[TYPE_PLAIN].poolsize = 0x10003;  // read as a 16-bit count: 3
    TEST_clearmessages();
    ASSERT_NE(OBJ_init(&table), nullptr);
    EXPECT_TRUE(said("OBJ_init - BAD DATA SIZE 24 OF TYPE 3"));
    EXPECT_EQ(OBJ_create(OBJ_defaultlist(), TYPE_GROUP, nullptr), nullptr);
    for (int i = 0; i < 3; i++) EXPECT_NE(make(OBJ_defaultlist(), i), nullptr);
    EXPECT_EQ(make(OBJ_defaultlist(), 3), nullptr);
    OBJ_shutdown();
}

TEST_F(ObjectsTest, CompareStateCountsDifferingItems) {
    ObjRecord base{};
    base.flags = 0x235;
    base.value = 3;
    base.pos[0] = 0x100000;
    base.vel[1] = 0x800;
    base.friction = 150;
    base.physics2 = 7;
    base.gravity = 0x2000;
    base.stopspeed = 0x1800;
    EXPECT_EQ(OBJ_comparestate(&base, &base), 0);

    struct Case {
        const char* name;
        void (*change)(ObjRecord&);
        int32_t count;
    };
    const Case cases[] = {
        {"flags", [](ObjRecord& o) { o.flags ^= 0x40000; }, 1},
        {"value", [](ObjRecord& o) { o.value++; }, 1},
        {"position near", [](ObjRecord& o) { o.pos[2] += 0x100000; }, 0},
        {"position far", [](ObjRecord& o) { o.pos[1] += 0x2000000; }, 1},
        {"position one less", [](ObjRecord& o) { o.pos[0] -= 1; }, 1},
        {"velocity one less", [](ObjRecord& o) { o.vel[0] -= 1; }, 1},
        {"stop speed", [](ObjRecord& o) { o.stopspeed = 0; }, 1},
        {"gravity", [](ObjRecord& o) { o.gravity = -1; }, 1},
        {"physics word", [](ObjRecord& o) { o.physics2 = 8; }, 1},
        {"friction", [](ObjRecord& o) { o.friction = 70; }, 1},
        {"not compared", [](ObjRecord& o) { o.posword = 5; o.velword = 5; o.type = 7; o.owner = &o; }, 0},
        {"everything", [](ObjRecord& o) {
             o.flags = 0; o.value = 0; o.pos[0] -= 1; o.vel[0] -= 1; o.stopspeed = 1; o.gravity = 1;
             o.physics2 = 0; o.friction = 0;
         }, 8},
    };
    // The changed copy goes first: a component 1 smaller than the other's reads as far apart.
    for (const Case& c : cases) {
        ObjRecord changed = base;
        c.change(changed);
        EXPECT_EQ(OBJ_comparestate(&changed, &base), c.count) << c.name;
    }
}

// The marker object of the front end's table: while it lives the match's display bit 0x2 stands;
// its destroy clears that bit alone, and its draw queues a routine into layer 0 of the ordering table.
TEST_F(ObjectsTest, MarkerClearsTheDisplayBitAndDrawsIntoLayerZero) {
    ASSERT_NE(OBJ_init(frontendobjtypes), nullptr);
    objservices = ObjServices{adddraw};
    resetdrawpool();
    ObjList* list = OBJ_newlist(0, 0, nullptr);
    ObjRecord* first = OBJ_create(list, OBJTYPE_MARKER, nullptr);
    ObjRecord* second = OBJ_create(list, OBJTYPE_MARKER, nullptr);
    ObjRecord* hidden = OBJ_deactivate(OBJ_create(list, OBJTYPE_MARKER, nullptr));
    ASSERT_NE(hidden, nullptr);

    // Drawn first to last (hidden is not drawn); each queue goes in front, so layer 0 runs first last.
    OrderLayer layers[3] = {};
    OrderTable table{OT_BUCKETS, 2, 3, layers, nullptr};
    OBJ_drawall(list, &table);
    std::vector<const ObjRecord*> queued;
    for (const DrawEntry* entry = layers[0].first; entry; entry = entry->next) {
        EXPECT_NE(entry->callback, nullptr);
        queued.push_back(entry->object);
    }
    EXPECT_EQ(queued, (std::vector<const ObjRecord*>{first, second}));
    EXPECT_EQ(layers[1].first, nullptr);
    EXPECT_EQ(layers[2].first, nullptr);
    layers[0].first->callback(first);  // the queued routine draws nothing
    // Drawn at once (no table) or without the renderer's service, nothing is queued.
    EXPECT_EQ(OBJ_message(first, nullptr), 0);
    objservices = {};
    OrderLayer spare[1] = {};
    OrderTable other{OT_BUCKETS, 2, 1, spare, nullptr};
    OBJ_drawall(list, &other);
    EXPECT_EQ(spare[0].first, nullptr);

    MatchDisplayFlags = 0xFF;
    EXPECT_EQ(OBJ_destroy(list, second), 0);
    EXPECT_EQ(MatchDisplayFlags, 0xFDu);
    MatchDisplayFlags = 0x2;
    OBJ_freelist(list);  // the two left go through their destroy too
    EXPECT_EQ(MatchDisplayFlags, 0u);
    EXPECT_TRUE(TEST_nomessages());
}

}  // namespace
