#include "engine/objects.h"

#include <list>
#include <memory>
#include <vector>

// PLACEHOLDER: no pools, type rows, run or draw passes yet; objects and lists are only counted.
struct ObjRecord {
    ObjList* list;
    int type;
};

struct ObjList {
    std::vector<std::unique_ptr<ObjRecord>> objects;
};

static std::list<ObjList> lists;

void OBJ_init(const ObjTypeTable*) { lists.clear(); }

void OBJ_shutdown() { lists.clear(); }

ObjList* OBJ_newlist(uint16_t count, int type, const void* argument) {
    ObjList* list = &lists.emplace_front();
    for (uint16_t i = 0; i < count; i++) OBJ_create(list, type, argument);
    return list;
}

ObjRecord* OBJ_create(ObjList* list, int type, const void*) {
    if (!list) return nullptr;
    list->objects.push_back(std::make_unique<ObjRecord>(ObjRecord{list, type}));
    return list->objects.back().get();
}

void OBJ_destroy(ObjRecord* object) {
    if (!object) return;
    auto& objects = object->list->objects;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        if (it->get() == object) {
            objects.erase(it);
            return;
        }
    }
}
