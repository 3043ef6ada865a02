// Graphic objects' draw-command lists: a private copy of an object's list, and moving the edges of
// its primitives (bars and slider fills).
#pragma once
#include <cstdint>

// Whether the object already draws from its own copy of its list (flag 0x80).
bool GOBJ_hasowndrawlist(void* object);
// Gives the object its own copy of its draw-command list, so that the list may be changed.
void GOBJ_owndrawlist(void* object);
// Moves an edge of every primitive of the object's list by `amount` (flag 4), from the other edge
// when flag 1 is set; negative results become 0.
void GOBJ_shiftcommands(void* object, int32_t amount, uint32_t flags);
