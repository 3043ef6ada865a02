// The multi-controller pane manager as other parts of the kit ask after it.
#pragma once
#include <cstdint>

struct PaneManager;
struct ObjRecord;
struct ScreenDef;

// The pane manager of the open hub, null when none exists.
PaneManager* PANE_manager();
PaneManager* PANE_get();
// The hub's pane of the manager, null when none.
ScreenDef* PANE_hub();
// Focus the next open slot after the current one.
void PANE_nextfocus();
// 1 to the hub, 0 to the last pane.
void PANE_togglefocus(int tohub);
// 1 moved (or already there), 0 refused.
int PANE_focus(ScreenDef* pane);
// Places a pane's panel for a placement message (48-55).
void GS_placeforpad(ObjRecord* panel, int16_t code);
