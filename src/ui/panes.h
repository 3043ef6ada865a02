// The multi-controller pane manager as other parts of the kit ask after it.
#pragma once

struct PaneManager;

// The pane manager of the open hub, null when none exists.
PaneManager* PANE_manager();
