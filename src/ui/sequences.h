// Sprite sequences as the match switches them.
#pragma once
#include <cstdint>

struct ObjRecord;

// Switches a sprite or body to animation sequence n.
void ANIM_select(ObjRecord* object, int32_t sequence);
struct ObjList;
// Advances every sprite-animated object of the list by the ticks.
void ANIM_advancelist(ObjList* list, int32_t ticks);
