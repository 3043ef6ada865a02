#include "ui/panes.h"

// PLACEHOLDER: no pane manager: none ever exists, so the help box takes the plain backdrop frame,
// the focus never moves between panes and panels are not placed for a controller.
PaneManager* PANE_manager() { return nullptr; }
PaneManager* PANE_get() { return nullptr; }
ScreenDef* PANE_hub() { return nullptr; }
void PANE_nextfocus() {}
void PANE_togglefocus(int) {}
int PANE_focus(ScreenDef*) { return 0; }
void GS_placeforpad(ObjRecord*, int16_t) {}
