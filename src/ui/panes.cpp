#include "ui/panes.h"

// PLACEHOLDER: no pane manager: none ever exists, so the help box takes the plain backdrop frame.
PaneManager* PANE_manager() { return nullptr; }
