// The match's object type table.
#pragma once

struct ObjTypeTable;

extern const ObjTypeTable* matchobjtypes;

// Type numbers the match creates.
enum : int { OBJTYPE_SPRITE = 6, OBJTYPE_PLAYER = 7, OBJTYPE_MODEL = 8 };
