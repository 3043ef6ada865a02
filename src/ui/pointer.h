// The mouse pointer manager as the match starts, switches and stops it.
#pragma once
#include <cstdint>

void MOUSE_init();
void MOUSE_shutdown();
void MOUSE_setmode(int32_t mode);
// Leaves a cursor mode (16: whatever mode is current).
void MOUSE_leavemode(int32_t mode);
// The current cursor mode, -1 when none.
int32_t MOUSE_currentmode();
// Whether the current cursor mode drags.
bool MOUSE_isdragmode();
// A graphic object's hot areas and its place in the pointer's tables.
void MOUSE_removehotarea(void* object);
void MOUSE_removeobject(void* object);
void MOUSE_forgetobject(void* object);
// Hides the pointer and forgets the hovered items (a pane set is being switched).
void MOUSE_hideall();
// The control manager's per-frame pointer refresh.
void MOUSE_refresh();
// Button bits of the pointer record: 0x10000 left held, 0x20000 right held, 0x40000 left changed.
uint32_t MOUSE_pointerbuttons();
