// The object system: pooled objects in lists, driven by a table of object types.
#pragma once
#include <cstdint>

struct ObjTypeTable;
struct ObjList;
struct ObjRecord;

void OBJ_init(const ObjTypeTable* table);
void OBJ_shutdown();
ObjList* OBJ_newlist(uint16_t count, int type, const void* argument);
ObjRecord* OBJ_create(ObjList* list, int type, const void* argument);
void OBJ_destroy(ObjRecord* object);
